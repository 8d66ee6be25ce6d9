// The installation steps of the hidden dialog.
#include "setup/portmonitorinstaller/portmonitor_installer_dlg.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "common/file_utility.h"
#include "platform/resource_bundle.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace zel::portmonitorinstaller {

namespace fs = std::filesystem;
using namespace zel::ui;

namespace {

constexpr UINT kCloseMessage = WM_USER + 1;
constexpr int kValueCapacity = 2048;

#define PMI_TRACE(text) \
  TraceFormatA(512, "%s %s(%d): %s\n", "[ZEL]", "PortmonitorInstallerDlg.cpp", __LINE__, text)

// Hidden tool window: no WS_VISIBLE.
constexpr const char* kTemplate = R"(
100 DIALOGEX 0, 0, 120, 40
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION
EXSTYLE WS_EX_TOOLWINDOW
CAPTION "PortMonitorInstaller"
FONT 8, "MS Shell Dlg"
BEGIN
END
)";

}  // namespace

bool IsPlainFileName(const std::u16string& name) {
  return !name.empty() && name.find_first_of(u"/\\") == std::u16string::npos && name != u"." && name != u"..";
}

PortMonitorSettings ReadPortMonitorSettings(const fs::path& inf) {
  PortMonitorSettings s;
  CZELFileUtility file(inf.u16string().c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
  auto read = [&](const char16_t* key, std::u16string* value) {
    std::vector<char16_t> buf(kValueCapacity, 0);
    if (file.GetString(u"PORTINFO", key, value->c_str(), buf.data(), kValueCapacity) == 0) *value = buf.data();
  };
  read(u"PortmonitorName", &s.monitor_name);
  read(u"PortmonitorServerModuleInstaller", &s.server_module_installer);
  read(u"PortmonitorUiModuleInstaller", &s.ui_module_installer);
  read(u"PortmonitorServerModule", &s.server_module);
  read(u"PortmonitorUiModule", &s.ui_module);
  return s;
}

CPortmonitorInstallerDlg::CPortmonitorInstallerDlg(fs::path program_folder)
    : program_folder_(std::move(program_folder)) {}

bool CPortmonitorInstallerDlg::DisableReadOnlyAttribute(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    PMI_TRACE("File not found.");
    return false;
  }
  const mode_t mode = st.st_mode | S_IWUSR;
  const int set = ::chmod(file.c_str(), mode) == 0 ? 1 : 0;
  char line[128];
  std::snprintf(line, sizeof line, "LastError=%d, set=%d, attribute=%d", set ? 0 : errno, set,
                static_cast<int>(mode & 07777));
  PMI_TRACE(line);
  return set != 0;
}

bool CPortmonitorInstallerDlg::RemovePrevious() {
  const auto ports = spooler::EnumPorts();
  bool in_use = false;
  for (const auto& p : ports) in_use |= p.monitor == settings_.monitor_name;
  if (!in_use) spooler::DeleteMonitor(settings_.monitor_name);
  if (!spooler::StopSpooler()) return false;
  for (const auto* name : {&settings_.server_module, &settings_.ui_module}) {
    const fs::path installed = SystemFolder() / ToUtf8(*name);
    std::error_code ec;
    if (fs::exists(installed, ec)) {
      DisableReadOnlyAttribute(installed);
      fs::remove(installed, ec);
    }
  }
  return spooler::StartSpooler();
}

bool CPortmonitorInstallerDlg::CopyModule(const std::u16string& media_name, const std::u16string& installed_name,
                                          bool checked) {
  const fs::path src = program_folder_.parent_path() / ToUtf8(media_name);
  const fs::path dst = SystemFolder() / ToUtf8(installed_name);
  std::error_code ec;
  if (!EnsureFolder(SystemFolder())) {
    PMI_TRACE("GetSystemDirectory( wstrSysDir, MAX_PATH ) != 0");
    return false;
  }
  if (!checked && fs::exists(dst, ec)) DisableReadOnlyAttribute(dst);
  // Replaced, not written into: a loaded copy keeps its own file.
  fs::remove(dst, ec);
  const bool copied = fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec) && !ec;
  if (!copied) {
    PMI_TRACE("CopyFile( wstrSrcPath.c_str(), wstrDstPath.c_str(), FALSE ) != FALSE");
    return false;
  }
  DisableReadOnlyAttribute(dst);
  return true;
}

bool CPortmonitorInstallerDlg::AddMonitorAndPort() {
  spooler::MonitorInfo info{settings_.monitor_name, u"", settings_.server_module};
  spooler::AddMonitor(info);  // fails harmlessly when it is registered
  if (!spooler::AddPort(static_cast<void*>(m_hWnd), settings_.monitor_name)) {
    PMI_TRACE("AddPort( NULL, m_hWnd, (LPWSTR)m_strPortmonitorName.c_str() ) != FALSE");
    return false;
  }
  return true;
}

bool CPortmonitorInstallerDlg::Install() {
  settings_ = ReadPortMonitorSettings(program_folder_ / "PortMonitorInstaller.INF");
  for (const auto* name : {&settings_.server_module_installer, &settings_.ui_module_installer,
                           &settings_.server_module, &settings_.ui_module}) {
    if (!IsPlainFileName(*name)) {
      PMI_TRACE("A module file name is not a plain file name.");
      return false;
    }
  }
  if (RemovePrevious()) {
    if (!CopyModule(settings_.server_module_installer, settings_.server_module, true)) return false;
    if (!CopyModule(settings_.ui_module_installer, settings_.ui_module, true)) return false;
    return AddMonitorAndPort();
  }
  // The removal failed: copy anyway, unchecked, and go on; the run still
  // counts as failed.
  CopyModule(settings_.server_module_installer, settings_.server_module, false);
  CopyModule(settings_.ui_module_installer, settings_.ui_module, false);
  AddMonitorAndPort();
  return false;
}

INT_PTR CPortmonitorInstallerDlg::DialogProc(HWND dlg, UINT msg, WPARAM, LPARAM l) {
  if (msg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CPortmonitorInstallerDlg*>(l);
    SetWindowLongPtrW(dlg, DWLP_USER, l);
    self->m_hWnd = dlg;
    self->succeeded_ = self->Install();
    PostMessageW(dlg, kCloseMessage, 0, 0);
    return TRUE;
  }
  if (msg == kCloseMessage) {
    EndDialog(dlg, IDOK);
    return TRUE;
  }
  return FALSE;
}

int CPortmonitorInstallerDlg::DoModal() {
  ResourceSources src;
  std::string error;
  if (!src.AddDialogScript(kTemplate, &error)) return 1;
  auto bundle = ResourceBundle::FromBytes(src.Bytes());
  if (!bundle) return 1;
  const INT_PTR r = DialogBoxParamW(bundle.get(), MAKEINTRESOURCEW(100), nullptr, DialogProc,
                                    reinterpret_cast<LPARAM>(this));
  m_hWnd = nullptr;
  return r == IDOK && succeeded_ ? 0 : 1;
}

}  // namespace zel::portmonitorinstaller
