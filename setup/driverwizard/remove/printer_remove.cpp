// CPrinter's removal steps: the queue, then the driver with the files,
// settings, uninstall commands and records the installation left for it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/text.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/messages.h"
#include "setup/driverwizard/app/setup_options.h"
#include "platform/path_contain.h"
#include "platform/ui/window/window.h"
#include "setup/driverwizard/common/cmn_func.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/install/printer.h"
#include "setup/driverwizard/log/log_file.h"
#include "setup/driverwizard/registry/registry_if.h"
#include "setup/driverwizard/remove/uninstall_records.h"
#include "setup/driverwizard/spooler/printer_func.h"

namespace driverwizard {
namespace {

namespace ui = zel::ui;
constexpr const char* kClass = "CPrinter";

std::string U8(std::u16string_view t) { return zel::ToUtf8(t); }

// The length test comes first, so a name shorter than the prefix answers false. Only the leading
// part is compared: "OEM12.inf" starts with "oem".
bool StartsNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && zel::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The information dialog's text alone.
void InfoText(void* window, std::uint32_t text) {
  if (window != nullptr) ui::SendMessageW(static_cast<ui::HWND>(window), 11024, text, 0);
}

}  // namespace

// Deletes the entry's queue and then checks the printer list: a name that is still listed turns a
// successful call into kResQueueNotDeleted and 0. The return value is just 1 or 0; the finer
// outcome is left in result.
int CPrinter::UninstallQueue() {
  if (log_) log_->PublicIn(kClass, "UninstallQueue", "lpszPrnName=%s", U8(queue_name).c_str());
  // A driver-only entry has no queue to delete. It leaves before Info is called, so there is
  // nothing to hide.
  if (flags & kPrnDriverOnly) {
    result = kResNoQueue;
    if (log_) log_->PublicOut(kClass, "UninstallQueue", "%d", 0);
    return 0;
  }
  // The entry's index fills the upper 16 bits and the step the lower ones: index 2 gives 0x20010
  // here and 0x20011 in UninstallDriver. HideInfo must get the same number that Info got.
  const std::uint32_t function = (static_cast<std::uint32_t>(printer_index) << 16) | 0x10;
  Info(613, function, 0x20001);
  // The network flag alone does not decide: with kPrnLocalAttribute also set, the queue is removed
  // as a local one.
  const bool network = (flags & kPrnNetwork) && !(flags & kPrnLocalAttribute);
  int r = 0;
  if (!Func().UninstallPrinterQueue(queue_name, network)) {
    result = kResQueueNotDeleted;
  } else {
    if (log_) log_->Message("プリンタを削除しました。%s", U8(queue_name).c_str());
    CPtrArrayEx printers;
    const bool listed = Func().EnumPrintersEx(&printers) && printers.FindString(queue_name, true) != 0;
    if (!listed) {
      // The outcome is kept twice: in flags for this entry, and in the options' state_flags, which
      // outlive it.
      flags |= kPrnQueueRemoved;
      if (flags & kPrnDefault) options_->state_flags |= kStDefaultPrinterDeleted;
      options_->state_flags |= kStQueueDeleted;
      result = kResQueueDeleted;
      r = 1;
    } else {
      result = kResQueueNotDeleted;
    }
  }
  HideInfo(function);
  if (log_) log_->PublicOut(kClass, "UninstallQueue", "%d", r);
  return r;
}

// Removes the packages, then the driver, and only then what was recorded for it. When the driver
// cannot be removed it returns 0 before the recorded files, settings, uninstall commands and
// registry entry are touched, though its packages have been dealt with by then.
int CPrinter::UninstallDriver() {
  if (log_) log_->PublicIn(kClass, "UninstallDriver", "lpszDrvName=%s", U8(driver_name).c_str());
  const std::uint32_t function = (static_cast<std::uint32_t>(printer_index) << 16) | 0x11;
  Info(604, function, 0x20001);
  RemoveDriverPackages(driver_name);
  // Shown again because RemoveDriverPackages may have replaced the text with 603.
  Info(604, function, 0x20001);
  const int r = Func().UninstallPrinterDriver(driver_name);
  if (r == 0) {
    if (log_) log_->PublicOut(kClass, "UninstallDriver", "%d", 0);
    return 0;
  }
  if (log_) log_->Message("プリンタドライバを削除しました。%s", U8(driver_name).c_str());
  Info(611, function, 0x50001);
  ExecUninstallFile();
  ExecUninstallSetting();
  // The commands are read with the same driver name and uninstall key that RemoveUninstallPrinter
  // gets below, so they have to be collected before that call.
  CollectDriverUninstallCommands();
  CRegistryIF reg(options_, log_);
  reg.RemoveUninstallPrinter(driver_name, options_->uninstall_key);
  flags |= kPrnDriverRemoved;
  HideInfo(function);
  if (log_) log_->PublicOut(kClass, "UninstallDriver", "%d", r);
  return r;
}

void CPrinter::ExecUninstallFile() {
  if (log_) log_->PublicIn(kClass, "ExecUninstallFile");
  ExecRecordedFiles(options_, log_, main_window_, driver_name, false);
  if (log_) log_->PublicOut(kClass, "ExecUninstallFile", "%s", "");
}

void CPrinter::ExecUninstallSetting() {
  if (log_) log_->PublicIn(kClass, "ExecUninstallSetting");
  ExecRecordedSettings(options_, log_, main_window_, driver_name, false);
  if (log_) log_->PublicOut(kClass, "ExecUninstallSetting", "%s", "");
}

// Only gathers the commands: they are appended to the options' list behind those already there,
// and nothing is started here.
void CPrinter::CollectDriverUninstallCommands() {
  if (log_) log_->PublicIn(kClass, "CollectDriverUninstallCommands");
  CRegistryIF reg(options_, log_);
  std::vector<std::u16string> commands;
  reg.EnumDriverUninstallStrings(driver_name, options_->uninstall_key, &commands);
  for (std::u16string& c : commands) options_->uninstall_commands.push_back(std::move(c));
  // Moving the strings out empties them but not the vector, so size() is still the number of
  // commands read.
  if (log_) log_->PublicOut(kClass, "CollectDriverUninstallCommands", "%zu", commands.size());
}

// Takes the application out of each of three list values of the queue. A value that cannot be read
// or does not name it is left as it is.
void CPrinter::RemoveLinkedAppWithQueue(std::u16string_view application) {
  if (log_) log_->PublicIn(kClass, "RemoveLinkedAppWithQueue", "lpszAppName=%s", U8(application).c_str());
  for (const char16_t* value : {u"LinkedAppName", u"NVW3Modules", u"STM3Modules"}) {
    CPtrArrayEx names;
    if (!Func().GetLinkedAppName(queue_name, &names, value) || !names.FindString(application, true)) continue;
    // The old value goes first and is written again only if other names remain, so a list that
    // held just this application disappears.
    Func().RemovePrinterData(queue_name, value);
    std::u16string text;
    for (std::size_t i = 0; i < names.GetSize(); ++i) {
      const std::u16string_view n = names.StringAt(i);
      // Drops every occurrence of the name, unlike RemoveLinkedAppWithDriver, which drops one.
      if (n.empty() || zel::EqualsNoCase(n, application)) continue;
      if (!text.empty()) text += u",";
      // Each name is quoted and joined by a bare comma: Tool, Other and Scan without Other become
      // "Tool","Scan".
      text += u"\"" + std::u16string(n) + u"\"";
    }
    if (text.empty()) continue;
    PrinterDataRecord record;
    record.value_name = value;
    record.type = 1;  // REG_SZ
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.c_str());
    // The data holds two bytes per character and includes the terminating null: a text of 3
    // characters gives (3 + 1) * 2 = 8 bytes.
    record.data.assign(bytes, bytes + (text.size() + 1) * 2);
    Func().SetPrinterExtraData(queue_name, record);
  }
  if (log_) log_->PublicOut(kClass, "RemoveLinkedAppWithQueue", "%s", "");
}

// Rebuilds the driver's list of linked applications: all links are removed, then the kept ones are
// entered again in their old order. If the application is not among them, the registry is not
// changed.
void CPrinter::RemoveLinkedAppWithDriver(std::u16string_view application) {
  if (log_) log_->PublicIn(kClass, "RemoveLinkedAppWithDriver", "lpszAppName=%s", U8(application).c_str());
  CRegistryIF reg(options_, log_);
  std::vector<std::u16string> linked;
  reg.GetLinkedApp(driver_name, options_->uninstall_key, &linked);
  const auto found = std::find_if(linked.begin(), linked.end(),
                                  [&](const std::u16string& n) { return zel::EqualsNoCase(n, application); });
  if (found != linked.end()) {
    std::vector<std::u16string> kept;
    bool skipped = false;
    for (const std::u16string& n : linked) {
      if (n.empty()) continue;
      // Only the first match is left out: removing A from A, B, A keeps B, A.
      if (!skipped && zel::EqualsNoCase(n, application)) {
        skipped = true;
        continue;
      }
      kept.push_back(n);
    }
    reg.RemoveLinkedApp(driver_name, options_->uninstall_key);
    for (const std::u16string& n : kept) reg.EntryLinkedApp(n, driver_name, options_->uninstall_key);
  }
  if (log_) log_->PublicOut(kClass, "RemoveLinkedAppWithDriver", "%s", "");
}

// Removes the driver's stored packages, one INF at a time. A failed lookup of the backup folder or
// package path skips only that step, and the INF's own files are still handed to
// UninstallOemInfFiles last.
void CPrinter::RemoveDriverPackages(std::u16string_view driver) {
  if (log_) log_->PublicIn(kClass, "RemoveDriverPackages", "lpszDrvName=%s", U8(driver).c_str());
  CPtrArrayEx infs;
  if (Func().EnumDriverInformationFilesEx(driver, &infs)) {
    for (std::size_t i = 0; i < infs.GetSize(); ++i) {
      Pump();
      const std::u16string inf(infs.StringAt(i));
      std::u16string name;
      GetFileNameOfPath(&name, inf);
      // Windows publishes added packages as oem*.inf, so INF files under other names, such as
      // those that came with the system, are passed over.
      if (!StartsNoCase(name, u"oem")) continue;
      // The entry's own package, just stored for this run, stays.
      if (!kept_oem_inf_.empty() && zel::EqualsNoCase(inf, kept_oem_inf_)) continue;
      std::u16string backup;
      if (Func().GetDriverBackupDirectroyEx(inf, driver, &backup)) RemoveDirectoryTree(backup, true);
      std::u16string package;
      if (Func().GetPackagePath(inf, &package)) {
        InfoText(main_window_, 603);
        Func().UninstallPackage(package);
      }
      Func().UninstallOemInfFiles(inf);
    }
  }
  if (log_) log_->PublicOut(kClass, "RemoveDriverPackages", "%s", "");
}

// Starts the program named in the queue's printer data and waits for it to end. Its arguments
// travel in a command file in the work folder, whose path is the only thing on the command line.
void CPrinter::ExtraPreKickModule(std::u16string_view value_name) {
  if (log_) log_->PublicIn(kClass, "ExtraPreKickModule", "lpszValueName=%s", U8(value_name).c_str());
  // Every exit goes through this, so that the log's entry line is always paired with its return
  // line.
  auto done = [&] {
    if (log_) log_->PublicOut(kClass, "ExtraPreKickModule", "%s", "");
  };
  std::vector<std::uint8_t> data;
  if (queue_name.empty() || !Func().GetPrinterExtraData(queue_name, value_name, &data)) return done();
  std::u16string value;
  // Reads UTF-16 with the low byte first, up to the first null: 41 00 42 00 00 00 gives "AB". The
  // bound i + 1 leaves out an odd last byte.
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0) break;
    value.push_back(c);
  }
  if (value.empty()) return done();
  // The queue's data names the program: only one inside the driver folders
  // starts, with no ".." to leave them.
  std::u16string path;
  std::u16string root;
  const bool dotdot = value.find(u"..") != std::u16string::npos;
  // A value with a root must lie below the printer driver folder; one without is taken relative to
  // the version folder of this queue's driver.
  if (GetPathRoot(value, &root)) {
    std::u16string drivers;
    if (value.size() > kMaxPath) value.resize(kMaxPath);
    if (!dotdot && Func().GetPrinterDriverDirectoryEx(&drivers) &&
        zel::IsStrictlyInside(FsPath(value).lexically_normal(), FsPath(drivers).lexically_normal()))
      path = value;
  } else {
    std::u16string version;
    if (!dotdot && Func().GetPrinterDrvierVersionDirectory(queue_name, &version)) JoinPath(version, &path, value, kMaxPath);
  }
  // Still empty when either branch refused the value or could not get its folder.
  if (path.empty()) {
    if (log_) log_->Message("プリンタドライバフォルダ外のモジュールは起動しません。%s", U8(value).c_str());
    return done();
  }
  if (!PathExists(path, false)) return done();
  // The command file: one number above the highest tmp???.tmp of the work folder.
  int highest = -1;
  std::error_code ec;
  static const std::regex kName("tmp([0-9]{3})\\.tmp", std::regex::icase);
  // With the error code, a work folder that cannot be opened gives no entries instead of an
  // exception, and highest stays -1.
  for (const auto& e : std::filesystem::directory_iterator(FsPath(options_->work_folder), ec)) {
    std::smatch m;
    const std::string name = e.path().filename().string();
    if (!std::regex_match(name, m, kName)) continue;
    Pump();
    // The pattern guarantees three digits, so stoi has a number to read.
    highest = std::max(highest, std::stoi(m[1].str()));
  }
  char name[16];
  // Gaps are not filled: tmp004.tmp and tmp011.tmp lead to tmp012.tmp, and a folder without such
  // files to tmp000.tmp.
  std::snprintf(name, sizeof name, "tmp%03d.tmp", highest + 1);
  std::u16string command_file;
  JoinPath(options_->work_folder, &command_file, zel::ToUtf16(name), kMaxPath);
  // Stays 0 without a main window, which the file then carries as "/W32:0".
  std::uint32_t handle = 0;
  if (main_window_ != nullptr)
    handle = static_cast<std::uint32_t>(ui::SendMessageW(static_cast<ui::HWND>(main_window_), 11068, 0, 0));
  const std::u16string text = u"/W32:" + zel::ToUtf16(std::to_string(handle)) + u"\r\n/R\r\n";
  {
    // The enclosing block closes the stream, so the file is completely written before the program
    // starts. It holds UTF-16, low byte first, without a byte order mark and ended by a null
    // character.
    std::ofstream out(FsPath(command_file), std::ios::binary | std::ios::trunc);
    for (const char16_t c : text) {
      out.put(static_cast<char>(c & 0xFF));
      out.put(static_cast<char>(c >> 8));
    }
    out.put(0);
    out.put(0);
  }
  // The module reads the file by the file system's spelling of its path.
  const pid_t process = StartProcess(path, u"/F:" + PathText(FsPath(command_file)));
  if (process > 0) {
    void* wait_window = nullptr;
    if (main_window_ != nullptr)
      wait_window = ui::HandleFromId(
          static_cast<std::uint32_t>(ui::SendMessageW(static_cast<ui::HWND>(main_window_), 11068, 1, 0)));
    // Returns only after the program has ended; the window passed along may be null.
    WaitProcessWithPump(process, wait_window);
  }
  done();
}

}  // namespace driverwizard
