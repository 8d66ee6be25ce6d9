#include "setup/driverwizard/install/printer.h"

#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/user_locale.h"
#include "platform/ui/dialogs/shell_open.h"
#include "platform/ui/window/messages.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/cmn_func.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/common/text_functions.h"
#include "setup/driverwizard/install/application.h"
#include "setup/driverwizard/log/log_file.h"
#include "setup/driverwizard/registry/registry_if.h"
#include "setup/driverwizard/script/script_file_if.h"
#include "setup/driverwizard/spooler/difx_func.h"
#include "setup/driverwizard/spooler/print_ui_func.h"
#include "setup/driverwizard/spooler/printer_func.h"

namespace driverwizard {
namespace {

namespace ui = zel::ui;
constexpr const char* kClass = "CPrinter";

// Messages of the information dialog relays of the main window.
constexpr unsigned kMsgInfoText = 11024;
constexpr unsigned kMsgInfoShow = 11026;
constexpr unsigned kMsgInfoHide = 11027;

std::string U8(std::u16string_view t) { return zel::ToUtf8(t); }

bool HasDrive(std::u16string_view path) {
  return (path.size() >= 2 && path[1] == u':') || (!path.empty() && (path[0] == u'\\' || path[0] == u'/'));
}

}  // namespace

CPrinter::CPrinter(CSetupOptions* options, CLogFile* log, CScriptFileIF* script, void* main_window,
                   std::u16string driver, std::uint16_t script_idx, std::uint32_t item_flags,
                   std::uint16_t prn_idx, const char16_t* inf, std::u16string queue, std::u16string port)
    : printer_index(prn_idx),
      script_index(script_idx),
      flags(item_flags),
      driver_name(std::move(driver)),
      queue_name(std::move(queue)),
      port_name(std::move(port)),
      options_(options),
      log_(log),
      script_(script),
      main_window_(main_window) {
  if (log_)
    log_->PublicIn(kClass, "CPrinter",
                   "lpszDrvName=%s, wEifIdx=%d, wFlag=%d, wPrnIdx=%d, lpszInfFilePath=%s, lpszQueueName=%s, "
                   "lpszPortName=%s",
                   U8(driver_name).c_str(), script_index, static_cast<int>(flags), printer_index,
                   inf ? U8(inf).c_str() : "(null)", U8(queue_name).c_str(), U8(port_name).c_str());
  if (inf != nullptr) {
    const std::u16string_view given(inf);
    // A path longer than the buffer is not used.
    if (given.size() < kMaxPath) {
      if (HasDrive(given) || options_->program_folder.empty()) {
        inf_path = std::u16string(given);
      } else {
        std::u16string joined;
        if (JoinPath(options_->program_folder, &joined, given, kMaxPath)) inf_path = joined;
      }
    }
  }
  Init();
}

CPrinter::~CPrinter() = default;

CPrinterFunc& CPrinter::Func() {
  if (!func_) func_ = std::make_unique<CPrinterFunc>(log_, options_, main_window_);
  return *func_;
}

void CPrinter::Info(std::uint32_t text, std::uint32_t function, std::uint32_t animation) {
  if (main_window_ == nullptr) return;
  auto* w = static_cast<ui::HWND>(main_window_);
  ui::SendMessageW(w, kMsgInfoText, text, 0);
  ui::SendMessageW(w, kMsgInfoShow, function, animation);
}

void CPrinter::HideInfo(std::uint32_t function) {
  if (main_window_ != nullptr) ui::SendMessageW(static_cast<ui::HWND>(main_window_), kMsgInfoHide, function, 1000);
}

void CPrinter::Pump() {
  if (main_window_ != nullptr) ui::SendMessageW(static_cast<ui::HWND>(main_window_), kMsgKeepResponsive, 0, 0);
}

void CPrinter::Init() {
  if (log_) log_->PublicIn(kClass, "Init");
  if (options_->Removal() || (flags & kPrnMaker)) {
    CRegistryIF reg(options_, log_);
    std::vector<std::u16string> linked;
    if (reg.GetLinkedApp(driver_name, options_->uninstall_key, &linked))
      for (const std::u16string& name : linked) {
        AddStringTo(name, &driver_apps);
        if (CApplication* app = FindApplication(options_, name)) app->flags |= kAppLinkedDriver;
      }
    if (!(flags & kPrnDriverOnly) && !queue_name.empty()) {
      EnumLinkedAppWithQueue();
      if (Func().IsNetworkPrinter(queue_name) == 1) {
        flags |= kPrnNetwork;
        if (Func().IsLocalPrinter(queue_name) == 1) flags |= kPrnLocalAttribute;
      }
      if (!options_->default_printer.empty() && zel::EqualsNoCase(options_->default_printer, queue_name))
        flags |= kPrnDefault;
      std::u16string port;
      if (Func().GetPrinterUsePort(queue_name, &port)) port_name = port;
    }
  } else if ((flags & (kPrnScript | kPrnAppOnly)) && script_ != nullptr) {
    CPtrArrayEx keys;
    if (script_->EnumSetupAppKey(&keys, script_index)) {
      for (std::size_t i = 0; i < keys.GetSize(); ++i) {
        const std::u16string key(keys.StringAt(i));
        if (zel::EqualsNoCase(key, u"custom")) continue;
        CPtrArrayEx models;
        if (script_->EnumAppSectionKey(key, script_index, &models) && models.FindString(driver_name, true))
          AddStringTo(key, &driver_apps);
      }
    }
  }
  LoadDriverFiles();
  if (log_) log_->PublicOut(kClass, "Init", "%u", flags);
}

void CPrinter::EnumLinkedAppWithQueue() {
  for (const char16_t* value : {u"LinkedAppName", u"NVW3Modules", u"STM3Modules"}) {
    CPtrArrayEx names;
    if (!Func().GetLinkedAppName(queue_name, &names, value)) continue;
    for (std::size_t i = 0; i < names.GetSize(); ++i) {
      const std::u16string name(names.StringAt(i));
      AddStringTo(name, &queue_apps);
      if (CApplication* app = FindApplication(options_, name)) app->flags |= kAppLinkedQueue;
    }
  }
}

std::u16string CPrinter::GetPrinterName() const {
  if (!ideal_name.empty()) return ideal_name;
  if (!queue_name.empty()) return queue_name;
  return driver_name;
}

bool CPrinter::GetLAFilePath(std::u16string* path) {
  if (path == nullptr || script_ == nullptr) return false;
  path->clear();
  const bool ok = script_->GetLicenseAgreement(driver_name, script_index, path);
  if (ok && !path->empty() && !HasDrive(*path)) {
    std::u16string joined;
    if (JoinPath(options_->program_folder, &joined, *path, kMaxPath)) *path = joined;
  }
  return ok;
}

void CPrinter::SetSourceFolder() {
  if (script_ == nullptr || script_index >= script_->ScriptList().size()) return;
  std::u16string folder = script_->ScriptList()[script_index];
  PathRemoveLastPart(&folder);
  if (!HasDrive(folder)) {
    std::u16string base = options_->program_path;
    PathRemoveLastPart(&base);
    PathAppendRelative(&base, folder);
    folder = base;
  }
  options_->program_folder = folder;
  if (log_) log_->Step(kClass, "SetSourceFolder", "%s", U8(folder).c_str());
}

void CPrinter::LoadDriverFiles() {
  driver_files.clear();
  zel::spooler::DriverInfo info;
  bool found = false;
  if (flags & kPrnDriverOnly) {
    found = zel::spooler::GetDriverByName(driver_name, 3, &info);
  } else if ((flags & (kPrnNetwork | kPrnPresent)) && !queue_name.empty()) {
    zel::spooler::PrinterHandle h = 0;
    if (zel::spooler::OpenPrinter(queue_name, &h)) {
      found = zel::spooler::GetPrinterDriver(h, 3, &info);
      zel::spooler::ClosePrinter(h);
    }
  }
  if (!found) return;
  for (const std::u16string* f : {&info.config_file, &info.data_file, &info.driver_path, &info.help_file})
    if (!f->empty()) driver_files.push_back(*f);
  for (const std::u16string& f : info.dependent_files)
    if (!f.empty()) driver_files.push_back(f);
}

bool CPrinter::IsDriverFile(std::u16string_view path) const {
  if (path.empty()) return false;
  for (const std::u16string& f : driver_files)
    if (zel::EqualsNoCase(f, path)) return true;
  return false;
}

int CPrinter::InstallDriver() {
  if (log_) log_->PublicIn(kClass, "InstallDriver");
  if (flags & kPrnAppOnly) {
    result = kResNothingToInstall;
  } else if (options_->switch_flags & kSwNdi) {
    result = kResNoDriverInstall;
  } else {
    const std::uint32_t function = (static_cast<std::uint32_t>(printer_index) << 16) | 7;
    Info(600, function, 1);
    Func().GetIdealPrinterName(queue_name.empty() ? driver_name : queue_name, &ideal_name);
    if (!options_->ChoiceMode() && !(options_->state_flags & kStCustomPageOffered)) {
      result = DIFxInstall();
    } else {
      const std::uint32_t r = Func().InstallPackage(inf_path);
      options_->state_flags |= kStDifxAttempted;
      if (log_) log_->Message("ドライバパッケージインストール:%s", U8(inf_path).c_str());
      std::u16string store;
      if (Func().GetPackagePath(inf_path, &store)) package_path = store;
      if (r == 0) {
        result = PrintUIInstall();
      } else if (r == 183) {
        result = FindUseInstallDriverPrinter() ? kResAlreadyInstalled : PrintUIInstall();
      } else if (r == 259) {
        result = kResAlreadyInstalled;
      } else {
        result = kResPackageFailed;
      }
    }
    HideInfo(function);
  }
  if (log_) log_->PublicOut(kClass, "InstallDriver", "%u", result);
  return 0;
}

std::uint16_t CPrinter::DIFxInstall() {
  if (log_) log_->PrivateIn(kClass, "DIFxInstall");
  if (main_window_) ui::SendMessageW(static_cast<ui::HWND>(main_window_), kMsgInfoText, 601, 0);
  std::uint16_t res = kResPackageFailed;
  std::u16string store;
  const std::uint32_t r = Func().InstallDriver(inf_path, true);
  options_->state_flags |= kStDifxAttempted;
  auto take_package = [&]() {
    if (Func().GetPackagePath(inf_path, &store)) {
      package_path = store;
      return true;
    }
    return false;
  };
  // Without a queue the device side installs later; absent devices are
  // marked so that they pick up the driver.
  auto device_side = [&]() {
    if (InstallByAlternativeDriver()) return kResAlternativeQueue;
    Func().InstallDriver(inf_path, false);
    take_package();
    Func().SetConfigFlagReinstall(inf_path, driver_name);
    return kResInstalled;
  };
  if (r == 0) {
    take_package();
    if (log_) log_->Message("DIFxでドライバをインストールしました。%s", U8(driver_name).c_str());
    res = kResInstalled;
  } else if (r == 259) {
    if (log_) log_->Message("同等以上のドライバがインストール済みです。%s", U8(driver_name).c_str());
    res = kResAlreadyInstalled;
    if (!take_package()) {
      if (InstallByAlternativeDriver()) {
        res = kResAlternativeQueue;
      } else {
        Func().InstallDriver(inf_path, false);
        take_package();
      }
    }
  } else if (r == kDifxNoSuchDevinst) {
    const std::uint32_t s = Func().InstallPackage(inf_path);
    take_package();
    if (s == 0) {
      if (FindUseInstallDriverPrinter()) {
        FindInstalledOemInf();
        const std::u16string& inf = oem_inf_path.empty() ? package_path : oem_inf_path;
        res = Func().InstallLocalPrinter(inf, driver_name) ? kResNoDevice : kResPackageFailed;
      } else {
        res = device_side();
      }
      if (log_)
        log_->Message("プリンタがオフラインのためパッケージのみインストールしました。デバイス側のインストールを開始します。%s",
                      U8(driver_name).c_str());
    } else if (s == 183) {
      res = device_side();
      if (log_)
        log_->Message("プリンタがオフラインのためパッケージのみインストールしました。デバイス側のインストールを開始します。%s",
                      U8(driver_name).c_str());
    } else if (s == 259) {
      res = FindUseInstallDriverPrinter() ? kResAlreadyInstalled : kResInstalled;
      if (log_) log_->Message("キューが無い場合のみデバイス側のインストールを開始します。%s", U8(driver_name).c_str());
    } else {
      if (log_) log_->Step(kClass, "DIFxInstall", "未処理の結果 %#x(%u)", s, s);
      res = kResPackageFailed;
    }
  } else {
    if (log_) log_->Step(kClass, "DIFxInstall", "未処理の結果 %#x(%u)", r, r);
    res = kResPackageFailed;
  }
  if (log_) log_->PrivateOut(kClass, "DIFxInstall", "%u", res);
  return res;
}

std::uint16_t CPrinter::PrintUIInstall() {
  if (log_) log_->PrivateIn(kClass, "PrintUIInstall");
  std::uint16_t res = kResPackageFailed;
  if (!package_path.empty()) {
    FindInstalledOemInf();
    if (main_window_) ui::SendMessageW(static_cast<ui::HWND>(main_window_), kMsgInfoText, 601, 0);
    const std::u16string inf = oem_inf_path.empty() ? package_path : oem_inf_path;
    const std::uint32_t sw = options_->switch_flags;
    const char16_t* port = (sw & kSwPpn) ? options_->port_name.c_str() : nullptr;
    int ok = 0;
    if (options_->ChoiceMode()) {
      if ((sw & kSwApcValue) && !options_->SeveralPrinters()) {
        ok = Func().InstallLocalPrinter(inf, driver_name, port, options_->queue_name.c_str(), false);
      } else if (sw & (kSwApcNoValue | kSwApcValue)) {
        ok = Func().InstallLocalPrinter(inf, driver_name, port, ideal_name.c_str(), false);
      } else {
        ok = Func().InstallLocalPrinter(inf, driver_name);
      }
    } else if (flags & kPrnNetwork) {
      ok = Func().InstallNetworkPrinter(inf, driver_name, port_name, queue_name.c_str());
    } else {
      ok = Func().InstallLocalPrinter(inf, driver_name, port_name.empty() ? nullptr : port_name.c_str(),
                                      queue_name.empty() ? nullptr : queue_name.c_str(), false);
    }
    res = ok ? kResInstalled : kResPrintUIFailed;
    if (log_) log_->Message("PrintUIでドライバをインストールしました。%s", U8(driver_name).c_str());
    if (res == kResInstalled && (flags & kPrnDefault)) Func().SetDefaultPrinterEx(ideal_name);
  }
  if (log_) log_->PrivateOut(kClass, "PrintUIInstall", "%u", res);
  return res;
}

int CPrinter::InstallByAlternativeDriver() {
  if (log_) log_->PrivateIn(kClass, "InstallByAlternativeDriver");
  int res = 0;
  std::u16string other;
  const std::uint32_t r = Func().InstallAlternativeDriver(inf_path, driver_name, &other);
  if (r == 259 || r == 0 || r == 183) {
    if (log_) log_->Message("DIFxで代替ドライバをインストールしました。%s", U8(other).c_str());
    std::u16string store;
    if (Func().GetPackagePath(inf_path, &store) && !zel::EqualsNoCase(store, package_path)) {
      package_path = store;
      oem_inf_path.clear();
      FindInstalledOemInf();
    }
    bool own_used = false;
    for (const auto& e : options_->printers)
      if ((e->flags & kPrnPresent) && e->driver_name == driver_name) own_used = true;
    if (!own_used) {
      for (const auto& e : options_->printers) {
        if (!(e->flags & kPrnPresent) || e->driver_name != other) continue;
        std::u16string port = e->port_name;
        if (port.empty()) Func().GetPrinterUsePort(e->queue_name, &port);
        const std::u16string name = GetPrinterName();
        Func().InstallLocalPrinter(oem_inf_path.empty() ? inf_path : oem_inf_path, driver_name,
                                   port.empty() ? nullptr : port.c_str(), name.c_str(), false);
        Func().SetDefaultPrinterEx(name);
        flags |= kPrnDone | kPrnInstalled;
        res = 1;
        break;
      }
    }
  }
  if (log_) log_->PrivateOut(kClass, "InstallByAlternativeDriver", "%d", res);
  return res;
}

void CPrinter::FindInstalledOemInf() {
  if (!oem_inf_path.empty()) return;
  CPtrArrayEx infs;
  if (!Func().EnumDriverInformationFilesEx(driver_name, &infs)) return;
  for (std::size_t i = 0; i < infs.GetSize(); ++i) {
    const std::u16string inf(infs.StringAt(i));
    std::u16string name;
    GetFileNameOfPath(&name, inf);
    if (name.size() < 3 || !zel::EqualsNoCase(std::u16string_view(name).substr(0, 3), u"oem")) continue;
    std::u16string store;
    if (Func().GetPackagePath(inf, &store) && zel::EqualsNoCase(store, package_path)) {
      oem_inf_path = inf;
      break;
    }
  }
  if (log_) log_->Step(kClass, "FindInstalledOemInf", "%s", U8(oem_inf_path).c_str());
}

int CPrinter::FindUseInstallDriverPrinter() {
  for (const auto& e : options_->printers)
    if ((e->flags & kPrnPresent) && !(e->flags & kPrnDriverOnly) && e->driver_name == driver_name) return 1;
  return 0;
}

void CPrinter::OtherDriverInstall() {
  if (log_) log_->PublicIn(kClass, "OtherDriverInstall");
  CPtrArrayEx list;
  if (script_ != nullptr && script_->GetDriverStore(driver_name, script_index, &list)) {
    for (std::size_t i = 0; i < list.GetSize(); ++i) {
      Pump();
      std::u16string path;
      if (!JoinPath(options_->program_folder, &path, list.StringAt(i), kMaxPath)) continue;
      if (log_) log_->Message("関連ドライバインストール:%s", U8(path).c_str());
      Func().InstallDriver(path, false);
    }
  }
  if (log_) log_->PublicOut(kClass, "OtherDriverInstall", "%u", 0u);
}

int CPrinter::SetPrinterData() {
  if (log_) log_->PublicIn(kClass, "SetPrinterData");
  int res = 0;
  std::vector<PrinterDataRecord> records;
  if ((flags & kPrnDone) && script_ != nullptr && script_->GetPrinterSetData(driver_name, script_index, &records)) {
    for (std::size_t i = 0; i < options_->printers.size(); ++i) {
      Pump();
      const CPrinter& e = *options_->printers[i];
      const bool queue_installed = !(e.flags & kPrnDriverOnly) && (e.flags & kPrnPresent);
      if (!(queue_installed || i == printer_index) || e.driver_name != driver_name) continue;
      const std::u16string name = e.GetPrinterName();
      for (const PrinterDataRecord& r : records)
        if (!r.value_name.empty() && Func().SetPrinterExtraData(name, r)) res = 1;
    }
  }
  if (log_) log_->PublicOut(kClass, "SetPrinterData", "%u", res);
  return res;
}

int CPrinter::AddRegistry(std::uint16_t timing) {
  if (log_) log_->PublicIn(kClass, "AddRegistry", "%u", timing);
  const std::uint32_t function = (static_cast<std::uint32_t>(timing & 0xFF) << 16) | 11;
  Info(610, function, 0x40001);
  int res = 0;
  CRegistryIF reg(options_, log_);
  auto write = [&](const std::u16string& key) {
    std::vector<AddRegRecord> records;
    if (script_ == nullptr || !script_->GetAddReg(key, script_index, &records)) return;
    for (const AddRegRecord& r : records)
      if (r.timing == timing) res = reg.EntryAddReg(r);
  };
  write(driver_name);
  if (driver_apps) {
    for (std::size_t i = 0; i < driver_apps->GetSize(); ++i) {
      Pump();
      write(std::u16string(driver_apps->StringAt(i)));
    }
  }
  HideInfo(function);
  if (log_) log_->PublicOut(kClass, "AddRegistry", "%d", res);
  return res;
}

int CPrinter::EntryUninstallFilesEx() {
  if (log_) log_->PublicIn(kClass, "EntryUninstallFilesEx");
  int res = 0;
  std::vector<UninstallFileRecord> list;
  if (script_ != nullptr && script_->GetUninstallFiles(driver_name, script_index, &list)) {
    CRegistryIF reg(options_, log_);
    res = reg.EntryUninstallFiles(list, driver_name, options_->uninstall_key, false);
    for (std::size_t i = 0; i < list.size(); ++i) Pump();
  }
  if (log_) log_->PublicOut(kClass, "EntryUninstallFilesEx", "%d", res);
  return res;
}

int CPrinter::EntryUninstallSettings() {
  if (log_) log_->PublicIn(kClass, "EntryUninstallSettings");
  int res = 0;
  std::vector<UninstallSettingRecord> list;
  if (script_ != nullptr && script_->GetUninstallSettings(driver_name, script_index, &list)) {
    CRegistryIF reg(options_, log_);
    res = reg.EntryUninstallSettings(list, driver_name, options_->uninstall_key, false);
    for (std::size_t i = 0; i < list.size(); ++i) Pump();
  }
  if (log_) log_->PublicOut(kClass, "EntryUninstallSettings", "%d", res);
  return res;
}

int CPrinter::SetProgman(int type) {
  if (log_) log_->PublicIn(kClass, "SetProgman", "%d", type);
  int res = 0;
  std::vector<ShortcutGroupRecord> groups;
  if (script_ != nullptr && script_->GetProgman(driver_name, script_index, &groups, type)) {
    CRegistryIF reg(options_, log_);
    std::vector<std::u16string> opened;
    for (const ShortcutGroupRecord& g : groups) {
      for (const ShortcutEntry& s : g.shortcuts) {
        if (!s.target || s.target->empty() || !s.name || s.name->empty()) continue;
        std::u16string program;
        GetFirstWord(*s.target, &program);
        const std::u16string arguments =
            s.target->size() > program.size() + 1 ? s.target->substr(program.size() + 1) : std::u16string();
        const bool has_app = s.app_key && !s.app_key->empty();
        // The applications' own entries are not part of this program yet,
        // so a shortcut of an application finds no installed file.
        if (type == 2 || has_app) continue;
        std::u16string target;
        if (!JoinPath(options_->printer_driver_folder, &target, program, kMaxPath) || !PathExists(target, false))
          continue;
        std::u16string folder = g.base_folder;
        if (!g.group.empty()) PathAppendRelative(&folder, g.group);
        CPtrArrayEx created;
        CreateFolderPath(folder, &created);
        for (std::size_t i = 0; i < created.GetSize(); ++i)
          reg.EntryCreatedDirectory(std::u16string(created.StringAt(i)), options_->uninstall_key);
        std::u16string file = folder;
        PathAppendRelative(&file, *s.name);
        ReplaceExtension(&file, u".lnk");
        res = CreateShortcut(target, arguments.empty() ? nullptr : arguments.c_str(), file,
                             s.description ? s.description->c_str() : nullptr,
                             s.icon_file ? s.icon_file->c_str() : nullptr, static_cast<int>(s.icon_index));
        if (log_) log_->Step(kClass, "SetProgman", "%s:%d", U8(file).c_str(), res);
        if (res && !(options_->switch_flags & kSwNoPopup)) {
          bool seen = false;
          for (const std::u16string& o : opened) seen = seen || zel::EqualsNoCase(o, folder);
          if (!seen) {
            opened.push_back(folder);
            const std::u16string shown = PathText(FsPath(folder));
            ui::ShellExecuteW(nullptr, u"open", shown.c_str(), nullptr, nullptr, ui::SW_SHOW);
          }
        }
      }
    }
  }
  if (log_) log_->PublicOut(kClass, "SetProgman", "%d", res);
  return res;
}

void CPrinter::FillKickOptions(std::u16string* text) {
  if (text == nullptr) return;
  // The text after a keyword up to the first blank outside quotes.
  auto cut_value = [&](std::size_t from) {
    bool quoted = false;
    std::size_t end = from;
    for (; end < text->size(); ++end) {
      const char16_t c = (*text)[end];
      if (c == u'"') quoted = !quoted;
      if (!quoted && (c == u' ' || c == u'\t')) break;
    }
    text->erase(from, end - from);
  };
  auto insert = [&](const char16_t* keyword, bool replace, const std::u16string& value) {
    const std::size_t at = text->find(keyword);
    if (at == std::u16string::npos) return;
    const std::size_t after = at + std::char_traits<char16_t>::length(keyword);
    if (replace) cut_value(after);
    text->insert(after, value);
  };
  char hex[32];
  insert(u"/DRV", false, u":\"" + driver_name + u"\"");
  if (text->find(u"/INF") != std::u16string::npos) {
    FindInstalledOemInf();
    insert(u"/INF", true, u":\"" + (oem_inf_path.empty() ? package_path : oem_inf_path) + u"\"");
  }
  insert(u"/DEV", false, u":\"" + GetPrinterName() + u"\"");
  const unsigned language = (options_->switch_flags & kSwLid) ? options_->language : zel::UserLanguageId();
  std::snprintf(hex, sizeof hex, "%#x", language);
  insert(u"/LANG", false, u":" + zel::ToUtf16(hex));
  const auto handle = main_window_ ? static_cast<unsigned>(ui::SendMessageW(static_cast<ui::HWND>(main_window_),
                                                                            kMsgWindowOf, 0, 0))
                                   : 0u;
  std::snprintf(hex, sizeof hex, "%#x", handle);
  insert(u"/W32", true, u":" + zel::ToUtf16(hex));
  if (log_) log_->Step(kClass, "FillKickOptions", "%s", U8(*text).c_str());
}

}  // namespace driverwizard
