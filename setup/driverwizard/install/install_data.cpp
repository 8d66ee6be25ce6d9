#include "setup/driverwizard/install/install_data.h"

#include <algorithm>
#include <filesystem>

#include "platform/text.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/cmn_func.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/common/text_functions.h"
#include "setup/driverwizard/install/application.h"
#include "setup/driverwizard/install/printer.h"
#include "setup/driverwizard/log/log_file.h"
#include "setup/driverwizard/registry/registry_if.h"
#include "setup/driverwizard/script/script_file_if.h"
#include "setup/driverwizard/spooler/printer_func.h"

namespace driverwizard {
namespace {

constexpr const char* kClass = "CSetupApp";

std::string U8(std::u16string_view t) { return zel::ToUtf8(t); }

bool Rooted(std::u16string_view path) {
  return (path.size() >= 2 && path[1] == u':') || (!path.empty() && IsPathSeparator(path[0]));
}

}  // namespace

bool CInstallData::MakerDriver(std::u16string_view driver) const {
  const std::u16string& company = options_->company;
  return !company.empty() && driver.size() >= company.size() &&
         zel::EqualsNoCase(driver.substr(0, company.size()), company);
}

void CInstallData::Add(const std::u16string& driver, std::uint16_t script_index, std::uint32_t flags,
                       const char16_t* inf, const std::u16string& queue, const std::u16string& port) {
  const auto index = static_cast<std::uint16_t>(options_->printers.size());
  options_->printers.push_back(
      std::make_shared<CPrinter>(options_, log_, script_, options_->main_window, driver, script_index, flags, index, inf, queue, port));
}

void CInstallData::AddApplication(const std::u16string& key, std::uint16_t script_index, std::uint16_t flags) {
  const auto index = static_cast<std::uint16_t>(options_->applications.size());
  options_->applications.push_back(
      std::make_shared<CApplication>(options_, log_, script_, options_->main_window, key, index, script_index, flags));
}

void CInstallData::CreateInstalledAppInfo() {
  CRegistryIF reg(options_, log_);
  std::vector<std::u16string> names;
  if (!reg.EnumApplicationName(options_->company, &names, false)) return;
  for (const std::u16string& name : names) AddApplication(name, 0, kAppInstalled);
}

bool CInstallData::CreateInstData() {
  if (log_) log_->PrivateIn(kClass, "CreateInstData");
  CreateInfFileInfo();
  CreateInstalledAppInfo();
  CreateLocalPrnInfo();
  CreateEifItemInfo();
  auto& list = options_->printers;
  const bool plain = std::any_of(list.begin(), list.end(), [](const auto& e) {
    return (e->flags & kPrnScript) && !(e->flags & kPrnAppOnly);
  });
  const bool app_only = std::any_of(list.begin(), list.end(), [](const auto& e) {
    return (e->flags & kPrnScript) && (e->flags & kPrnAppOnly);
  });
  bool ok = false;
  if (plain) {
    SetPrinterSpecific(true, kPrnAppOnly);
    ok = true;
  } else if (app_only) {
    SetPrinterSpecific(true, 0);
    ok = true;
  }
  if (options_->caption.empty()) {
    std::u16string caption;
    if (script_ != nullptr && !script_->IsCustom(&caption)) caption.clear();
    if (caption.empty() && script_ != nullptr) {
      script_->GetScriptMsg(400, &caption);
      ReplaceAll(&caption, u"%1", options_->company);
    }
    options_->caption = caption;
  }
  if (log_) log_->PrivateOut(kClass, "CreateInstData", "%d", ok ? 1 : 0);
  return ok;
}

void CInstallData::CreateInfFileInfo() {
  if (script_ == nullptr) return;
  const OsRecord& os = options_->GetOsVersion();
  for (std::size_t i = 0; i < script_->ScriptCount(); ++i) {
    std::u16string named;
    std::uint32_t is_file = 0;
    if (!script_->GetSetupInfDir(&named, os.major, os.minor, static_cast<std::uint16_t>(i), kMaxPath, &is_file))
      continue;
    std::u16string folder = i < script_->ScriptList().size() ? script_->ScriptList()[i] : std::u16string();
    PathRemoveLastPart(&folder);
    if (!Rooted(folder)) {
      std::u16string base = options_->program_path;
      PathRemoveLastPart(&base);
      PathAppendRelative(&base, folder);
      folder = base;
    }
    std::u16string path = named;
    if (!Rooted(path)) {
      path = folder;
      PathAppendRelative(&path, named);
    }
    InfListRecord record;
    record.script_index = static_cast<std::uint16_t>(i);
    if (PathExists(path, false) && !PathExists(path, true)) {
      GetFolderOfPath(path, &record.folder);
      std::u16string name;
      GetFileNameOfPath(&name, path);
      record.files.push_back(name);
    } else if (PathExists(path, true)) {
      record.folder = path;
      std::error_code ec;
      for (const auto& e : std::filesystem::directory_iterator(FsPath(path), ec)) {
        if (!e.is_regular_file()) continue;
        const std::u16string name = e.path().filename().u16string();
        if (name.size() > 4 && zel::EqualsNoCase(std::u16string_view(name).substr(name.size() - 4), u".inf"))
          record.files.push_back(name);
      }
      std::sort(record.files.begin(), record.files.end());
    }
    if (log_) log_->Step(kClass, "CreateInfFileInfo", "%s:%u", U8(path).c_str(), static_cast<unsigned>(record.files.size()));
    if (!record.files.empty()) inf_list_.push_back(std::move(record));
  }
}

void CInstallData::CreateLocalPrnInfo() {
  CPrinterFunc f(log_, options_);
  f.GetDefaultPrinterEx(&options_->default_printer);
  CPtrArrayEx queues;
  std::vector<std::u16string> used;
  if (f.EnumPrintersEx(&queues)) {
    for (std::size_t i = 0; i < queues.GetSize(); ++i) {
      const std::u16string queue(queues.StringAt(i));
      std::u16string driver;
      f.PrinterQueueToPrinterDriver(queue, &driver);
      used.push_back(driver);
      Add(driver, 0, MakerDriver(driver) ? 0x30 : 0x20, nullptr, queue, u"");
    }
  }
  CPtrArrayEx drivers;
  if (f.EnumPrinterDriversEx(&drivers)) {
    for (std::size_t i = 0; i < drivers.GetSize(); ++i) {
      const std::u16string driver(drivers.StringAt(i));
      if (std::find(used.begin(), used.end(), driver) != used.end()) continue;
      Add(driver, 0, MakerDriver(driver) ? 0x34 : 0x24, nullptr, u"", u"");
    }
  }
}

void CInstallData::CreateEifItemInfo() {
  if (script_ == nullptr) return;
  CPrinterFunc f(log_, options_);
  auto& list = options_->printers;
  for (const InfListRecord& record : inf_list_) {
    // The models the script's application sections name.
    CPtrArrayEx named;
    CPtrArrayEx keys;
    if (script_->EnumSetupAppKey(&keys, record.script_index))
      for (std::size_t k = 0; k < keys.GetSize(); ++k) {
        CPtrArrayEx models;
        if (script_->EnumAppSectionKey(std::u16string(keys.StringAt(k)), record.script_index, &models))
          for (std::size_t m = 0; m < models.GetSize(); ++m) named.AddString(models.StringAt(m));
      }
    for (const std::u16string& file : record.files) {
      std::u16string inf = record.folder;
      PathAppendRelative(&inf, file);
      CPtrArrayEx models;
      if (!f.GetInfPrinterName(inf, &models, nullptr)) continue;
      for (std::size_t m = 0; m < models.GetSize(); ++m) {
        const std::u16string model(models.StringAt(m));
        if (!named.FindString(model, false) || !MakerDriver(model)) continue;
        const bool known = std::any_of(list.begin(), list.end(), [&](const auto& e) {
          return (e->flags & kPrnScript) && e->driver_name == model;
        });
        if (known) continue;
        const std::u16string* port = options_->SwitchPortName();
        const std::u16string* queue = options_->SwitchQueueName();
        Add(model, record.script_index, kPrnScript, inf.c_str(), queue ? *queue : u"", port ? *port : u"");
      }
    }
  }
  // The applications of every script, and the drivers they require.
  for (std::size_t i = 0; i < script_->ScriptCount(); ++i) {
    const auto index = static_cast<std::uint16_t>(i);
    CPtrArrayEx keys;
    if (!script_->EnumSetupAppKey(&keys, index)) continue;
    for (std::size_t k = 0; k < keys.GetSize(); ++k) {
      const std::u16string key(keys.StringAt(k));
      if (zel::EqualsNoCase(key, u"custom")) continue;
      AddApplication(key, index, 0);
      const CApplication& app = *options_->applications.back();
      if (!app.dependent_drivers) continue;
      for (std::size_t d = 0; d < app.dependent_drivers->GetSize(); ++d) {
        const std::u16string driver(app.dependent_drivers->StringAt(d));
        const bool named = std::any_of(list.begin(), list.end(), [&](const auto& e) {
          if ((e->flags & kPrnPresent) || e->driver_name != driver) return false;
          return e->flags != kPrnAppOnly || app.result == kAppResNoDependentDriver;
        });
        if (named) continue;
        const bool missing = app.result == kAppResNoDependentDriver || app.result == kAppResConditionMissing;
        Add(driver, index, missing ? kPrnAppOnly : (kPrnAppOnly | kPrnScript), nullptr, u"", u"");
      }
    }
  }
  for (const auto& e : list) {
    if (!(e->flags & kPrnScript) || (e->flags & kPrnAppOnly)) continue;
    for (const auto& q : list)
      if ((q->flags & kPrnPresent) && !(q->flags & kPrnDriverOnly) && q->driver_name == e->driver_name)
        e->flags |= kPrnQueuePresent;
  }
}

bool CInstallData::SetPrinterSpecific(bool install, std::uint32_t exclusion) {
  if (log_) log_->PrivateIn(kClass, "SetPrinterSpecific", "bInstall=%d", install ? 1 : 0);
  auto& list = options_->printers;
  CSetupOptions& o = *options_;
  if (o.switch_flags & kSwPNoValue) {
    if (install) {
      for (std::size_t i = 0; i < list.size(); ++i)
        if ((list[i]->flags & kPrnScript) && !(list[i]->flags & exclusion)) {
          o.selected_printer = static_cast<std::int32_t>(i);
          o.switch_flags &= ~kSwPValues;
          if (list[i]->flags & kPrnAppOnly) o.state_flags |= kStDependentDriver;
          break;
        }
    } else {
      o.state_flags &= ~kStNoUninstallEntry;
    }
  }
  if (o.switch_flags & kSwPValues) {
    if (install) {
      bool all = true;
      for (std::size_t n = 0; n < o.p_list.GetSize() && all; ++n) {
        std::u16string name(o.p_list.StringAt(n));
        if (name.find(u'%') != std::u16string::npos && name.find(u'%') != name.rfind(u'%'))
          script_->FindMacroValueEx(&name);
        bool found = false;
        for (const auto& e : list)
          if ((e->flags & kPrnScript) && !(e->flags & exclusion) && e->driver_name == name) {
            e->flags |= kPrnSelected;
            found = true;
            break;
          }
        all = found;
      }
      if (!all) {
        for (const auto& e : list) e->flags &= ~kPrnSelected;
        o.switch_flags &= ~kSwPValues;
      }
    }
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i]->flags & kPrnSelected) {
        o.selected_printer = static_cast<std::int32_t>(i);
        if (list[i]->flags & kPrnAppOnly) o.state_flags |= kStDependentDriver;
        break;
      }
  }
  if (log_) log_->PrivateOut(kClass, "SetPrinterSpecific", "%d", o.selected_printer);
  return true;
}

}  // namespace driverwizard
