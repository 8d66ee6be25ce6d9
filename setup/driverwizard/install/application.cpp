/*
 * Installs and removes one application of the setup and links it with printer drivers and queues.
 * The constructor runs Init, which fills the object from the registry for a removal or an
 * installed application, and from the script otherwise. Install queues the script's files, commits
 * them and then writes the registry records; Uninstall works from such records and deletes what
 * nothing else uses. The flags word carries the state between these steps and is also read by
 * other applications' removals. The options object is shared by all of them and holds the lists of
 * applications, printers and removed files.
 */
#include "setup/driverwizard/install/application.h"

#include <algorithm>

#include "platform/color/color_profile.h"
#include "platform/text.h"
#include "platform/ui/window/messages.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/cmn_func.h"
#include "setup/driverwizard/install/cabinet_operation.h"
#include "setup/driverwizard/install/printer.h"
#include "setup/driverwizard/log/log_file.h"
#include "setup/driverwizard/registry/registry_if.h"
#include "setup/driverwizard/remove/uninstall_records.h"
#include "setup/driverwizard/script/script_file_if.h"
#include "setup/driverwizard/spooler/printer_func.h"

namespace driverwizard {
namespace {

namespace ui = zel::ui;
constexpr const char* kClass = "CApplication";
constexpr unsigned kMsgInfoText = 11024;
constexpr unsigned kMsgInfoShow = 11026;
constexpr unsigned kMsgInfoHide = 11027;
constexpr unsigned kMsgKeepResponsive = 11066;

std::string U8(std::u16string_view t) { return zel::ToUtf8(t); }

bool Exists(std::u16string_view path) { return PathExists(path, false) || PathExists(path, true); }

// A present queue of a driver: flag 0x20 set, 0x4 clear.
bool IsPresentQueue(const CPrinter& p) { return (p.flags & kPrnPresent) && !(p.flags & kPrnDriverOnly); }

// Cuts at the first comma only: un.exe,/a,/b gives the program un.exe and the options /a,/b.
// Without a comma the options are emptied, so no old text stays in them.
std::u16string ProgramPart(std::u16string_view module, std::u16string* options) {
  const auto comma = module.find(u',');
  if (comma == std::u16string_view::npos) {
    if (options) options->clear();
    return std::u16string(module);
  }
  if (options) *options = std::u16string(module.substr(comma + 1));
  return std::u16string(module.substr(0, comma));
}

}  // namespace

// The options must not be null, as Init reads them at once. The log, the script and the main
// window may be null; the methods test for them.
CApplication::CApplication(CSetupOptions* options, CLogFile* log, CScriptFileIF* script, void* main_window,
                           std::u16string key, std::uint16_t index, std::uint16_t script_idx, std::uint16_t app_flags)
    : flags(app_flags),
      script_index(script_idx),
      app_index(index),
      key_name(std::move(key)),
      options_(options),
      log_(log),
      script_(script),
      main_window_(main_window) {
  if (log_)
    log_->PublicIn(kClass, "CApplication", "lpszAppKey=%s, wAppIdx=%d, wEifIdx=%d, wFlags=%d", U8(key_name).c_str(),
                   app_index, script_index, flags);
  Init();
}

CApplication::~CApplication() = default;

// SendMessage returns only after the window has handled the message, so the text is in place
// before the display is shown. Without a main window nothing happens.
void CApplication::Info(std::uint32_t text, std::uint32_t function, std::uint32_t animation) {
  if (main_window_ == nullptr) return;
  auto* w = static_cast<ui::HWND>(main_window_);
  ui::SendMessageW(w, kMsgInfoText, text, 0);
  ui::SendMessageW(w, kMsgInfoShow, function, animation);
}

void CApplication::HideInfo(std::uint32_t function) {
  if (main_window_ != nullptr) ui::SendMessageW(static_cast<ui::HWND>(main_window_), kMsgInfoHide, function, 1000);
}

// Called inside the long loops, so that the main window can handle its messages while files are
// worked on.
void CApplication::Pump() {
  if (main_window_ != nullptr) ui::SendMessageW(static_cast<ui::HWND>(main_window_), kMsgKeepResponsive, 0, 0);
}

void CApplication::Init() {
  if (log_) log_->PublicIn(kClass, "Init");
  if (options_->Removal() || (flags & kAppInstalled)) {
    CRegistryIF reg(options_, log_);
    AppRegInfo info;
    if (reg.GetApplicationInfo(options_->company, key_name, &info)) {
      // Replaces the whole flags word, so it has to come before the lines below that add single
      // bits.
      if (info.invisible == 1) flags = kAppNeverRemove;
      display_name = info.caption;
      explanation = info.description;
      install_folder = info.path;
      registry_name = key_name;
      registry_path = info.path_key;
      uninstall_module = info.uninstall_string;
      for (const auto& f : info.installed_files) AddStringTo(f, &installed_files);
      if (info.has_version && info.version[0] == 7 && info.version[1] == 5 && info.version[3] == 0)
        flags |= kAppExempt;
      if (info.flags & 1) flags |= kAppIndepend;
    }
  } else if (script_ != nullptr) {
    AppRecord record;
    if (script_->GetSetupApp(&record, key_name, script_index)) {
      // The script's mode replaces the flags the constructor was given.
      flags = record.mode;
      if (record.pre_uninstall) {
        uninstall_module = record.pre_uninstall->first;
        // Joined in the form that ProgramPart takes apart: the program, a comma, the options.
        if (!record.pre_uninstall->second.empty()) uninstall_module += u"," + record.pre_uninstall->second;
      }
      if (!script_->GetAppExpress(record.description_key, script_index, &explanation)) explanation.clear();
      display_name = record.caption;
      install_folder = record.folder;
      registry_path = record.registry_path;
      registry_name = record.registry_name;
      icon_file = record.field7;
    }
    std::uint32_t mode = 2;
    // The application's own copy mode comes before the setup's general one. When neither is found
    // the mode is set to 2 again, whatever the failed lookups left in the variable.
    if (script_->GetAppCopyMode(key_name, script_index, &mode) || script_->GetSetupCopyMode(script_index, &mode))
      copy_mode = mode;
    else
      copy_mode = 2;
    auto names = std::make_unique<CPtrArrayEx>();
    if (script_->EnumAppSectionKey(key_name, script_index, names.get()) && !names->IsEmpty())
      item_names = std::move(names);
    auto drivers = std::make_unique<CPtrArrayEx>();
    // One present queue with any of the listed drivers is enough. The list is kept even when none
    // is present, since LinkDependentDriver and SetDependentDriver read it later.
    if (script_->GetAppDepDriver(key_name, script_index, drivers.get())) {
      bool present = false;
      for (std::size_t i = 0; i < drivers->GetSize() && !present; ++i)
        for (const auto& p : options_->printers)
          if (IsPresentQueue(*p) && p->driver_name == drivers->StringAt(i)) {
            present = true;
            break;
          }
      if (!present) result = kAppResNoDependentDriver;
      dependent_drivers = std::move(drivers);
    }
    // The condition of every item must hold, and the first failure ends the loop. Without item
    // names nothing is tested here.
    bool conditions = true;
    if (item_names)
      for (std::size_t i = 0; i < item_names->GetSize() && conditions; ++i)
        conditions = IsConditionFileExist(std::u16string(item_names->StringAt(i)).c_str());
    // With the install bit cleared, a later Install returns at its first test and copies nothing.
    // A missing driver takes precedence over a missing condition file in the result.
    if (result == kAppResNoDependentDriver || !conditions) {
      flags &= static_cast<std::uint16_t>(~(kAppNo | kAppInstall));
      if (result != kAppResNoDependentDriver) result = kAppResConditionMissing;
    }
  }
  if (log_) log_->PublicOut(kClass, "Init", "%d", flags);
}

// Tests the item's own condition and then the application's general one; both must hold. A
// condition the script does not have is passed over, so with neither the answer is true.
bool CApplication::IsConditionFileExist(const char16_t* item) {
  if (script_ == nullptr) return true;
  bool answer = true;
  auto test = [&](const char16_t* which, bool* found) {
    CPtrArrayEx paths;
    std::uint32_t mode = 0;
    if (!script_->GetAppConFileExist(key_name, which, script_index, &paths, &mode)) {
      *found = false;
      return true;
    }
    *found = true;
    // Mode 0 asks for at least one existing path, any other mode for all of them. With one path
    // present and one missing, mode 0 gives true and mode 1 false; an empty list gives false in
    // mode 0 and true otherwise.
    if (mode == 0) {
      for (std::size_t i = 0; i < paths.GetSize(); ++i)
        if (Exists(paths.StringAt(i))) return true;
      return false;
    }
    for (std::size_t i = 0; i < paths.GetSize(); ++i)
      if (!Exists(paths.StringAt(i))) return false;
    return true;
  };
  bool found = false;
  const bool with_item = test(item, &found);
  if (found) answer = with_item;
  // The general condition can only turn a true answer into false, so it is not looked up after a
  // failure.
  if (answer) {
    bool general_found = false;
    const bool general = test(nullptr, &general_found);
    if (general_found) answer = general;
  }
  if (log_) log_->Step(kClass, "IsConditionFileExist", "%s:%d", item ? U8(item).c_str() : "", answer ? 1 : 0);
  return answer;
}

// The item's records come before the general ones, so they are also queued first. The rename
// lookup gets the same list as the file lookup and therefore follows it. False means the list is
// still empty at the end.
bool CApplication::GetInstallFiles(const char16_t* item, std::vector<InstallFileRecord>* list) {
  if (script_ == nullptr || list == nullptr) return false;
  if (item) {
    script_->GetApplication(key_name, item, script_index, list);
    script_->GetAppRename(key_name, item, script_index, list);
  }
  script_->GetApplication(key_name, nullptr, script_index, list);
  script_->GetAppRename(key_name, nullptr, script_index, list);
  return !list->empty();
}

// Returns 1 when the files were installed and also when there was nothing to do; only a failure
// gives 0. The result field tells the cases apart.
int CApplication::Install(const char16_t* item) {
  if (log_) log_->PublicIn(kClass, "Install", "%s", item ? U8(item).c_str() : "(null)");
  if (!(flags & kAppInstall)) {
    result = kAppResNotSelected;
    if (log_) log_->PublicOut(kClass, "Install", "1");
    return 1;
  }
  std::vector<InstallFileRecord> records;
  if (!GetInstallFiles(item, &records)) {
    result = kAppResNoFiles;
    if (log_) log_->PublicOut(kClass, "Install", "1");
    return 1;
  }
  // Mode 0 gives 0, mode 1 gives 0x1000 and any other mode 0x2000, which is also the outcome of
  // the default mode 2.
  const std::uint32_t style = copy_mode == 0 ? 0 : copy_mode == 1 ? 0x1000 : 0x2000;
  // The application's index goes into the upper 16 bits: index 3 gives 0x30006. HideInfo at the
  // end gets the same number.
  const std::uint32_t function = static_cast<std::uint32_t>(app_index) << 16 | 6;
  Info(602, function, 1);
  const std::u16string& source_folder = options_->program_folder;
  CCabinetOperation queue(log_);
  bool source_error = false, folder_error = false;
  int queued = 0;
  CRegistryIF reg(options_, log_);
  for (const InstallFileRecord& r : records) {
    // After an error nothing more is queued and the commit below is not reached, so no file is
    // copied.
    if (source_error || folder_error) break;
    const std::u16string base = install_folder.empty() ? source_folder : install_folder;
    std::u16string destination;
    // No destination means the base folder. One leading backslash means a folder below the base,
    // so \bin goes under it. Two backslashes or any other beginning are taken as a full path,
    // unchanged.
    if (!r.destination || r.destination->empty()) {
      destination = base;
    } else if (r.destination->front() == u'\\' && !(r.destination->size() > 1 && (*r.destination)[1] == u'\\')) {
      destination = base;
      AppendPath(&destination, *r.destination);
    } else {
      destination = *r.destination;
    }
    for (const InstallItem& it : r.items) {
      if (source_error || folder_error) break;
      Pump();
      std::u16string source = source_folder;
      if (!r.source.empty()) AppendPath(&source, r.source);
      // For *.* the source stays the folder itself and no target name is passed, as one new name
      // cannot serve many files.
      const bool whole = it.file == u"*.*";
      if (!whole) AppendPath(&source, it.file);
      const std::u16string target = whole ? std::u16string() : (it.rename && !it.rename->empty() ? *it.rename : it.file);
      std::u16string description;
      if (!script_->GetDiskSection(script_index, static_cast<std::uint8_t>(it.disk), &description)) description.clear();
      const int n = queue.QueueCopy(source, description, nullptr, 2, destination,
                                    whole ? nullptr : target.c_str(), style);
      // The return value is the number of files queued; zero or less is taken as a missing source
      // and stops the installation.
      if (n <= 0) {
        if (log_) log_->Message("ソースファイルが見つからない為処理を中断します。%s", U8(source).c_str());
        source_error = true;
        break;
      }
      queued += n;
      CPtrArrayEx created;
      // The folder is made before the commit. Each folder really created is recorded at once, so
      // the record exists even if a later record or the commit fails.
      if (!CreateFolderPath(destination, &created)) {
        if (log_) log_->Message("フォルダが作成できない為処理を中断します。%s", U8(destination).c_str());
        folder_error = true;
        break;
      }
      for (std::size_t i = 0; i < created.GetSize(); ++i)
        reg.EntryCreatedDirectory(std::u16string(created.StringAt(i)), options_->uninstall_key);
    }
  }
  int res = 0;
  if (source_error) {
    result = kAppResSourceMissing;
  } else if (folder_error) {
    result = kAppResFolderFailed;
  } else if (queued == 0) {
    // No error and nothing queued happens when the records hold no items; that counts as nothing
    // to do, so the return value is 1.
    result = kAppResNotSelected;
    res = 1;
  } else {
    void* progress = (options_->switch_flags & kSwNoDispOnly) ? reinterpret_cast<void*>(static_cast<std::intptr_t>(-1))
                                                               : main_window_;
    const std::uint32_t commit = queue.CommitQueue(main_window_, progress, kMsgKeepResponsive, 1);
    if (commit == 0) {
      // The flag and the file list must be complete before the calls below: EntryInstalleFiles
      // returns 0 when either is missing, and the application would not be entered in the
      // registry.
      flags |= kAppInstalledNow;
      for (const std::u16string& f : queue.CopiedFiles()) {
        Pump();
        AddStringTo(f, &installed_files);
        if (log_) log_->Step(kClass, "Install", "%s", U8(f).c_str());
      }
      EntryInstalleFiles();
      EntryUninstallFilesEx();
      EntryUninstallSettings();
      result = kAppResInstalled;
      res = 1;
    } else {
      if (log_) log_->Message("ファイルがコピーできない為処理を中断します。%u", commit);
      result = kAppResCommitFailed;
    }
  }
  // The paths after Info all meet here, so the display is hidden and the queue closed after a
  // failure as well.
  HideInfo(function);
  queue.CloseQueue();
  if (log_) log_->PublicOut(kClass, "Install", "%d", res);
  return res;
}

int CApplication::EntryInstalleFiles() {
  if (!installed_files || !(flags & kAppInstalledNow)) return 0;
  AppRegInfo r;
  // Init turns this value back into kAppNeverRemove when it reads the record.
  r.invisible = (flags & kAppNeverRemove) ? 1 : 0;
  for (std::size_t i = 0; i < installed_files->GetSize(); ++i)
    r.installed_files.emplace_back(installed_files->StringAt(i));
  // An independent application gets a fixed version and flag 1, by which Init knows it again. Any
  // other gets the version of the setup program, or none if that cannot be read.
  if (flags & kAppIndepend) {
    r.has_version = true;
    r.version[0] = 7, r.version[1] = 5, r.version[2] = 0, r.version[3] = 0;
    r.flags = 1;
  } else {
    VersionNumbers v;
    if (GetFileVersionNumbers(nullptr, &v, options_->program_path)) {
      r.has_version = true;
      r.version[0] = v.major, r.version[1] = v.minor, r.version[2] = v.build, r.version[3] = v.revision;
    }
  }
  r.caption = display_name;
  r.description = explanation;
  r.path = install_folder;
  r.key_name = registry_name;
  r.path_key = registry_path;
  std::u16string module = uninstall_module;
  if (!module.empty()) {
    std::u16string opts;
    const std::u16string program = ProgramPart(module, &opts);
    const std::u16string wanted = LastComponent(program);
    for (const auto& f : r.installed_files) {
      if (!zel::EqualsNoCase(LastComponent(f), wanted)) continue;
      module = f;
      // Leading blanks are dropped, and options made up only of blanks add no comma.
      const auto start = opts.find_first_not_of(u' ');
      if (start != std::u16string::npos) module += u"," + opts.substr(start);
      break;
    }
  }
  r.uninstall_string = module;
  CRegistryIF reg(options_, log_);
  return reg.EntryApplication(r, options_->uninstall_key);
}

int CApplication::EntryUninstallFilesEx() {
  int res = 0;
  std::vector<UninstallFileRecord> list;
  // Recorded under the key name: the removal reads them under it.
  if (script_ != nullptr && script_->GetUninstallFiles(key_name, script_index, &list)) {
    CRegistryIF reg(options_, log_);
    res = reg.EntryUninstallFiles(list, key_name, options_->uninstall_key, true);
  }
  return res;
}

// Stored under the key name too, the name ExecUninstallSetting passes on at removal. 0 means there
// was no script or it had no settings to record.
int CApplication::EntryUninstallSettings() {
  int res = 0;
  std::vector<UninstallSettingRecord> list;
  if (script_ != nullptr && script_->GetUninstallSettings(key_name, script_index, &list)) {
    CRegistryIF reg(options_, log_);
    res = reg.EntryUninstallSettings(list, key_name, options_->uninstall_key, true);
  }
  return res;
}

// A profile counts only when it lies directly in the system's colour folder; an .icm file
// elsewhere is handled as an ordinary file. An empty colour folder gives false.
bool CApplication::IsColorProfileExt(std::u16string_view path) const {
  if (!HasExtension(path, u"icm") && !HasExtension(path, u"icc")) return false;
  std::u16string folder(path);
  RemoveLastComponent(&folder);
  std::u16string colour = options_->color_folder;
  while (!colour.empty() && (colour.back() == u'\\' || colour.back() == u'/')) colour.pop_back();
  // The folders are compared as text, so both get the same separators first: C:/Color and c:\color
  // are then equal.
  auto normal = [](std::u16string t) {
    for (char16_t& c : t)
      if (c == u'/') c = u'\\';
    return t;
  };
  return !colour.empty() && zel::EqualsNoCase(normal(folder), normal(colour));
}

void CApplication::SetColorProfile(std::u16string_view driver_name) {
  if (script_ == nullptr) return;
  std::uint32_t mode = 0;
  if (!script_->GetSetupColorProfile(&mode, script_index)) return;
  // Only files copied in this run are associated; for an application that was already installed
  // nothing is done.
  if (!installed_files || !(flags & kAppInstalledNow)) return;
  CPrinterFunc func(log_, options_, main_window_);
  for (std::size_t i = 0; i < installed_files->GetSize(); ++i) {
    const std::u16string file(installed_files->StringAt(i));
    if (IsColorProfileExt(file)) func.InstallAndAssociateColorProfile(driver_name, file, static_cast<int>(mode));
  }
}

int CApplication::LinkPrinterDriver(std::u16string_view driver_name) {
  CRegistryIF reg(options_, log_);
  return reg.EntryLinkedApp(registry_name, std::u16string(driver_name), options_->uninstall_key);
}

// The driver must be on the script's list, where case is ignored. The link is set once for each
// present queue of the driver, and 1 means that at least one of these calls succeeded.
int CApplication::LinkDependentDriver(std::u16string_view driver_name) {
  if (!dependent_drivers || !dependent_drivers->FindString(driver_name, true)) return 0;
  int res = 0;
  CPrinterFunc func(log_, options_, main_window_);
  for (const auto& p : options_->printers) {
    if (!IsPresentQueue(*p) || p->driver_name != driver_name) continue;
    const int ok = func.SetLinkedAppName(p->driver_name, registry_name);
    if (ok) res = 1;
    if (log_)
      log_->Step(kClass, "LinkDependentDriver", "%s, %s, %s: %d", U8(p->driver_name).c_str(), U8(p->queue_name).c_str(),
                 U8(registry_name).c_str(), ok);
  }
  return res;
}

void CApplication::ExecUninstallFile() {
  if (log_) log_->PublicIn(kClass, "ExecUninstallFile");
  ExecRecordedFiles(options_, log_, main_window_, key_name, true);
  if (log_) log_->PublicOut(kClass, "ExecUninstallFile", "%s", "");
}

void CApplication::ExecUninstallSetting() {
  if (log_) log_->PublicIn(kClass, "ExecUninstallSetting");
  ExecRecordedSettings(options_, log_, main_window_, key_name, true);
  if (log_) log_->PublicOut(kClass, "ExecUninstallSetting", "%s", "");
}

// The queue's list and the driver's list are looked up apart, since the application may be linked
// with either or with both.
void CApplication::RemoveLinkePrinter() {
  if (log_) log_->PublicIn(kClass, "RemoveLinkePrinter");
  for (const auto& p : options_->printers) {
    if (p->queue_apps && p->queue_apps->FindString(key_name, true)) p->RemoveLinkedAppWithQueue(key_name);
    if (p->driver_apps && p->driver_apps->FindString(key_name, true)) p->RemoveLinkedAppWithDriver(key_name);
  }
  if (log_) log_->PublicOut(kClass, "RemoveLinkePrinter", "%s", "");
}

// The order matters: the module runs while its files still exist, then the files and links go,
// then the registry entries. The return value is 0 in every case.
int CApplication::Uninstall() {
  const std::uint32_t function = static_cast<std::uint32_t>(app_index) << 16 | 0xF;
  Info(607, function, 0x50001);
  if (log_) log_->PublicIn(kClass, "Uninstall", "%s", U8(key_name).c_str());
  if (!uninstall_module.empty()) {
    std::u16string options;
    const std::u16string program = ProgramPart(uninstall_module, &options);
    // Single quotes stand for double ones in the stored options: /f 'a b' is passed on as /f "a
    // b".
    std::replace(options.begin(), options.end(), u'\'', u'"');
    if (script_ != nullptr) script_->SetW32Handle(&options);
    if (log_) log_->Step(kClass, "Uninstall", "%s %s", U8(program).c_str(), U8(options).c_str());
    // Waits for the program to end, with the main window kept responsive, so its files are not
    // deleted while it still runs.
    if (const pid_t pid = StartProcess(program, options); pid > 0) WaitProcessWithPump(pid, main_window_);
  }
  if (installed_files) {
    if (main_window_ != nullptr) ui::SendMessageW(static_cast<ui::HWND>(main_window_), kMsgInfoText, 605, 0);
    CPrinterFunc func(log_, options_, main_window_);
    for (std::size_t i = 0; i < installed_files->GetSize(); ++i) {
      const std::u16string file(installed_files->StringAt(i));
      // A file another application or an installed driver still uses stays.
      bool shared = false;
      // Applications already removed in this run no longer count. If A and B both list a file, A's
      // removal leaves it for B, and B's removal, finding A flagged, deletes it.
      for (const auto& other : options_->applications)
        if (other.get() != this && !(other->flags & kAppRemovedNow) && other->installed_files &&
            other->installed_files->FindString(file, true))
          shared = true;
      for (const auto& p : options_->printers)
        if ((p->flags & kPrnPresent) && p->IsDriverFile(file)) shared = true;
      // A file that is already gone is skipped, so it does not appear among the removed files.
      if (shared || !Exists(file)) continue;
      bool removed = false;
      if (IsColorProfileExt(file)) {
        // Without this switch an installed colour profile stays on the system, even when nothing
        // else uses it.
        if (!(options_->switch_flags & kSwRcp)) continue;
        CPtrArrayEx queues;
        // The profile is detached from every queue that has it before it is uninstalled, so that
        // no queue keeps a reference to a deleted profile.
        func.EnumPrintersEx(&queues);
        for (std::size_t q = 0; q < queues.GetSize(); ++q) {
          Pump();
          CPtrArrayEx associated;
          func.GetAssociateColorProfile(queues.StringAt(q), &associated);
          // The association may be listed with the full path or with the bare file name, so both
          // are looked for.
          if (!associated.FindString(file, true) && !associated.FindString(LastComponent(file), true)) continue;
          zel::color::DisassociateColorProfileFromDevice(nullptr, file, queues.StringAt(q));
          if (log_) log_->Step(kClass, "Uninstall", "disassociated %s %s", U8(file).c_str(),
                               U8(queues.StringAt(q)).c_str());
        }
        removed = zel::color::UninstallColorProfile(nullptr, file, true);
        // When the profile call is refused for lack of access, the file is deleted directly
        // instead.
        if (!removed && zel::color::ColorLastError() == zel::color::kColorErrorAccessDenied)
          removed = FileRemoveEx(file, nullptr, true) != kRemoveScheduled;
      } else {
        removed = FileRemoveEx(file, nullptr, true) != kRemoveScheduled;
      }
      // A file whose removal was only scheduled is still there, so it is neither logged nor
      // entered in the shared list of removed files.
      if (removed) {
        options_->removed_files.AddString(file);
        if (log_) log_->Step(kClass, "Uninstall", "removed %s", U8(file).c_str());
      }
    }
    RemoveLinkePrinter();
  }
  Info(611, function, 0x50001);
  CRegistryIF reg(options_, log_);
  reg.RemoveApplication(options_->company, key_name);
  // The recorded files and settings are carried out first, because the call after them removes the
  // application's entry under the uninstall key.
  ExecUninstallFile();
  ExecUninstallSetting();
  reg.RemoveUninstallApplication(key_name, options_->uninstall_key);
  // From here on the removal of other applications treats this one's files as no longer in use.
  flags |= kAppRemovedNow;
  HideInfo(function);
  if (log_) log_->PublicOut(kClass, "Uninstall", "0");
  return 0;
}

// Compares without regard to case and gives the first match, or null. The options keep ownership,
// so the pointer is valid only while the application stays in their list.
CApplication* FindApplication(CSetupOptions* options, std::u16string_view key_name) {
  for (const auto& a : options->applications)
    if (zel::EqualsNoCase(a->key_name, key_name)) return a.get();
  return nullptr;
}

int SetDependentDriver(CSetupOptions* options, CLogFile* log) {
  // The selected printer is an index into the list; a negative one or one past the end means that
  // none is selected.
  if (options->selected_printer < 0 || static_cast<std::size_t>(options->selected_printer) >= options->printers.size())
    return 0;
  CPrinter& e = *options->printers[static_cast<std::size_t>(options->selected_printer)];
  if (log) log->PublicIn("CPrinter", "SetDependentDriver", "%s", U8(e.driver_name).c_str());
  int res = 0;
  // One present queue of any driver is enough here; LinkDependentDriver picks out the queues of
  // the right driver itself.
  const bool any_queue = std::any_of(options->printers.begin(), options->printers.end(),
                                     [](const auto& p) { return IsPresentQueue(*p); });
  if (e.driver_apps) {
    for (std::size_t i = 0; i < e.driver_apps->GetSize(); ++i) {
      if (options->main_window) ui::SendMessageW(static_cast<ui::HWND>(options->main_window), kMsgKeepResponsive, 0, 0);
      CApplication* app = FindApplication(options, e.driver_apps->StringAt(i));
      // Names without a loaded application are passed over, as are applications that depend on no
      // driver.
      if (app == nullptr || !app->dependent_drivers || app->dependent_drivers->IsEmpty() || !any_queue) continue;
      app->LinkDependentDriver(e.driver_name);
      app->SetColorProfile(e.driver_name);
      // Says that an application was handled, not that a link was made, as the results of the two
      // calls are not looked at.
      res = 1;
    }
  }
  if (log) log->PublicOut("CPrinter", "SetDependentDriver", "%d", res);
  return res;
}

}  // namespace driverwizard
