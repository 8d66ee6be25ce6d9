#include "setup/driverwizard/spooler/difx_func.h"

#include <algorithm>
#include <string>

#include "platform/module_loader.h"
#include "platform/setupapi/driver_store.h"
#include "platform/text.h"
#include "platform/ui/window/messages.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/log/log_file.h"
#include "setup/driverwizard/spooler/print_ui_func.h"

namespace driverwizard {

namespace ui = zel::ui;

namespace {

constexpr char kClass[] = "CDIFxFunc";
constexpr char16_t kCallbackSource[] = u"CDIFxFunc::LogCallback";
constexpr std::uint32_t kWorkerNotStarted = 0xFFFFFFFFu;
constexpr std::size_t kMaxPathChars = 260;

std::string U8(std::u16string_view s) { return zel::ToUtf8(s); }

}  // namespace

CDIFxFunc::CDIFxFunc(CLogFile* log, const char16_t* library_path, void* log_window)
    : log_(log), log_window_(log_window) {
  const std::u16string path = library_path ? std::u16string(library_path) : std::u16string();
  if (log_)
    log_->PublicIn(kClass, "CDIFxFunc", "lpszDIFxDllPath=%s, hWnd=%#lx", U8(path).c_str(),
                   reinterpret_cast<unsigned long>(log_window));
  if (!path.empty()) module_ = zel::LoadModule(FsPath(path));
  if (module_) {
    if (log_) log_->PrivateIn(kClass, "LoadFunction", "%s", U8(path).c_str());
    preinstall_ = zel::GetModuleFunction<Preinstall>(module_, "DriverPackagePreinstallW");
    install_ = zel::GetModuleFunction<Install>(module_, "DriverPackageInstallW");
    uninstall_ = zel::GetModuleFunction<Install>(module_, "DriverPackageUninstallW");
    get_path_ = zel::GetModuleFunction<GetPath>(module_, "DriverPackageGetPathW");
    set_log_ = zel::GetModuleFunction<SetLog>(module_, "DIFXAPISetLogCallbackW");
    if (log_)
      log_->PrivateOut(kClass, "LoadFunction", "%d", (preinstall_ && install_ && uninstall_ && get_path_) ? 1 : 0);
    if (set_log_) {
      if (log_window_)
        wait_window_ = reinterpret_cast<void*>(
            ui::SendMessageW(static_cast<ui::HWND>(log_window_), kMsgWindowOf, 1, 0));
      set_log_(&CDIFxFunc::LogCallback, this);
    }
  }
}

CDIFxFunc::~CDIFxFunc() {
  if (set_log_) set_log_(nullptr, nullptr);
  if (log_) log_->PublicOut(kClass, "~CDIFxFunc", "%s", "");
  if (module_) zel::FreeModule(module_);
}

template <typename F>
std::uint32_t CDIFxFunc::Guarded(F call) {
  const std::uint32_t saved = zel::setupapi::pSetupGetGlobalFlags();
  const std::uint32_t result = call();
  const std::uint32_t current = zel::setupapi::pSetupGetGlobalFlags();
  zel::setupapi::pSetupSetGlobalFlags(saved);
  if (log_)
    log_->Message("セットアップグローバルフラグ値は%ldから%ldに変更されました.", static_cast<long>(saved),
                  static_cast<long>(current));
  return result;
}

std::uint32_t CDIFxFunc::OnWorker(const std::function<std::uint32_t()>& call) {
  std::uint32_t result = kWorkerNotStarted;
  busy_ = true;
  RunWorkerWithPump([&] { result = call(); }, wait_window_);
  busy_ = false;
  return result;
}

std::uint32_t CDIFxFunc::DriverPackagePreinstallEx(std::u16string_view inf, bool only_if_device_present,
                                                   bool legacy) {
  const std::uint32_t flags = (only_if_device_present ? kDifxOnlyIfDevicePresent : 0) | (legacy ? kDifxLegacyMode : 0);
  if (log_) log_->PublicIn(kClass, "DriverPackagePreinstallEx", "lpszInfPath=%s, dwFlags=%#x", U8(inf).c_str(), flags);
  std::uint32_t r = kDifxNoLibrary;
  if (preinstall_) {
    const std::u16string path(inf);
    r = Guarded([&] { return OnWorker([&] { return preinstall_(path.c_str(), flags); }); });
  }
  if (log_) log_->PublicOut(kClass, "DriverPackagePreinstallEx", "%#x", r);
  return r;
}

std::uint32_t CDIFxFunc::DriverPackageInstallEx(std::u16string_view inf, bool silent, bool only_if_device_present,
                                                bool legacy) {
  std::uint32_t flags = (silent ? kDifxSilent : 0) | (only_if_device_present ? kDifxOnlyIfDevicePresent : 0) |
                        (legacy ? kDifxLegacyMode : 0);
  if (log_) log_->PublicIn(kClass, "DriverPackageInstallEx", "lpszInfPath=%s, dwFlags=%#x", U8(inf).c_str(), flags);
  std::uint32_t r = kDifxNoLibrary;
  if (install_) {
    const std::u16string path(inf);
    int restart = 0;
    auto once = [&] {
      return Guarded([&] { return OnWorker([&] { return install_(path.c_str(), flags, nullptr, &restart); }); });
    };
    r = once();
    if (r == kDifxRequiresInteractive) {
      flags &= ~kDifxSilent;  // once more, where the library may ask
      r = once();
    }
    if (restart && log_window_) ui::PostMessageW(static_cast<ui::HWND>(log_window_), kMsgRestartNeeded, 0, 0);
  }
  if (log_) log_->PublicOut(kClass, "DriverPackageInstallEx", "%#x", r);
  return r;
}

std::uint32_t CDIFxFunc::DriverPackageUninstallEx(std::u16string_view inf, bool silent) {
  const std::uint32_t flags = silent ? kDifxSilent : 0;
  if (log_) log_->PublicIn(kClass, "DriverPackageUninstallEx", "lpszInfPath=%s, dwFlags=%#x", U8(inf).c_str(), flags);
  std::uint32_t r = kDifxNoLibrary;
  if (uninstall_) {
    const std::u16string path(inf);
    int restart = 0;
    r = Guarded([&] { return uninstall_(path.c_str(), flags, nullptr, &restart); });
    if (restart && log_window_) ui::PostMessageW(static_cast<ui::HWND>(log_window_), kMsgRestartNeeded, 0, 0);
  }
  if (log_) log_->PublicOut(kClass, "DriverPackageUninstallEx", "%#x", r);
  return r;
}

std::uint32_t CDIFxFunc::DriverPackageGetPathEx(std::u16string_view oem_inf, std::u16string* path) {
  if (log_) log_->PublicIn(kClass, "DriverPackageGetPathEx", "lpszOemInf=%s", U8(oem_inf).c_str());
  std::uint32_t r = kDifxNoLibrary;
  if (get_path_) {
    const std::u16string oem(oem_inf);
    std::uint32_t length = 0;
    r = get_path_(oem.c_str(), nullptr, &length);
    if (r == 122 && length > 0 && length < 0x10000) {
      std::u16string buffer(length, u'\0');
      r = get_path_(oem.c_str(), buffer.data(), &length);
      if (r == 0) {
        buffer.resize(std::min<std::size_t>(buffer.find(u'\0'), buffer.size()));
        if (path && buffer.size() < kMaxPathChars) *path = buffer;
      }
    }
  }
  if (log_) log_->PublicOut(kClass, "DriverPackageGetPathEx", "%#x", r);
  return r;
}

void CDIFxFunc::LogCallback(int event, std::uint32_t error, const char16_t* description, void* context) {
  auto* self = static_cast<CDIFxFunc*>(context);
  if (!self || self->busy_ || !self->log_window_) return;
  // 11034: wParam the source, lParam the line (UTF-16 texts).
  const std::u16string text =
      zel::ToUtf16("Event=" + std::to_string(static_cast<unsigned>(event)) + ", Error=" + std::to_string(error) +
                   ", EventDescription=") +
      (description ? std::u16string(description) : std::u16string());
  ui::SendMessageW(static_cast<ui::HWND>(self->log_window_), kMsgDifxLog, reinterpret_cast<ui::WPARAM>(kCallbackSource),
                   reinterpret_cast<ui::LPARAM>(text.c_str()));
  if (self->wait_window_) ui::SendMessageW(static_cast<ui::HWND>(self->wait_window_), kMsgKeepResponsive, 0, 0);
}

}  // namespace driverwizard
