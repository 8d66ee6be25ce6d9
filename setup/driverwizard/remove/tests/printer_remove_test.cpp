// A printer entry's removal steps on private roots: queues through the
// print UI stand-in, the staged driver package with its recorded files,
// settings and uninstall commands, the questions of recorded files answered
// as a user would, and the application names taken out of link values.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/setupapi/driver_store.h"
#include "platform/print_ui/print_ui.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/install/printer.h"
#include "setup/driverwizard/registry/registry_if.h"
#include "setup/driverwizard/spooler/printer_func.h"
#include "setup/driverwizard/spooler/spool_mgr.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace driverwizard {
namespace {

namespace fs = std::filesystem;
namespace sp = zel::spooler;
namespace ui = zel::ui;
using zel::ToUtf8;

// Builds a private machine root, puts queues, driver records, files and registry records into it,
// runs the removal steps of a CPrinter on them and looks at what is left. The root comes first in
// a test, since what is created afterwards lands in it. One CSetupOptions per root is handed by
// pointer to the entry and the helper objects: switches and the uninstall key go in through it,
// and state flags, removed files and collected uninstall commands come back. Return values and the
// entry's own flags and result carry the rest, so the options and the entry both have to live
// until the checks are done.
constexpr char16_t kModel[] = u"NORVO QM-8200";
// Handed over twice in these tests, as options.uninstall_key for the entry and as the key argument
// of the CRegistryIF writers. Both must name the same key, or the entry would look for its records
// elsewhere. The driver's records lie below it under PrinterDrivers and the model name.
constexpr char16_t kKey[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NORVO QM-8200 Setup";

// Puts the print UI resource where the removal command looks for it. It has to run after the root
// is made, and AFailedDriverRemovalLeavesTheRecords leaves it out on purpose to make the command
// fail.
void StageBundle() {
  fs::create_directories(zel::SystemFolder());
  // copy_file creates no folders, which is why the system folder is made first.
  fs::copy_file(zel::test::LibDir() / "printui.res", zel::printui::PrintUIBundle(),
                fs::copy_options::overwrite_existing);
}

// Adds a queue on the null device. The driver is registered only when the spooler does not know it
// yet, so two calls with the same driver, as for Photos and Proofs, give two queues on one driver
// record.
void Queue(const std::u16string& name, const std::u16string& driver = kModel) {
  DriverInfo d;
  if (!sp::GetDriverByName(driver, 2, &d)) {
    d.name = driver;
    // The three file fields share one path, and nothing here creates that file: these tests need
    // the driver's record, not a driver that loads.
    d.driver_path = d.data_file = d.config_file = (sp::PrinterDriverDirectory() / "3" / "none.so").u16string();
    ASSERT_TRUE(sp::AddPrinterDriver(d));
  }
  PrinterInfo p;
  p.name = name;
  p.driver_name = driver;
  p.port_name = u"/dev/null";
  p.attributes = sp::kAttributeLocal;
  // A failed ASSERT in a helper leaves the helper only, and the calling test goes on. The queue
  // name in the message tells which call it was.
  ASSERT_TRUE(sp::AddPrinter(p)) << ToUtf8(name);
}

bool Listed(const std::u16string& queue) {
  for (const auto& p : sp::EnumPrinters())
    if (p.name == queue) return true;
  return false;
}

std::u16string Text(const std::u16string& queue, const std::u16string& value) {
  PrinterHandle h = 0;
  if (!sp::OpenPrinter(queue, &h)) return u"<no queue>";
  std::vector<std::uint8_t> data;
  // Zero means success here. The handle is closed before the result is looked at, so neither
  // outcome leaves it open.
  const bool ok = sp::GetPrinterData(h, value, nullptr, &data) == 0;
  sp::ClosePrinter(h);
  return ok ? TextOfValue(data) : u"<none>";
}

// Writes through the setup's own CPrinterFunc, so the values have the form that the removal reads
// back. Type 1 is REG_SZ, and the call answers 1 on success, unlike GetPrinterData with its 0.
void SetText(const std::u16string& queue, const std::u16string& value, const std::u16string& text) {
  CPrinterFunc f(nullptr, nullptr);
  PrinterDataRecord r{value, 1, ValueOfText(text)};
  ASSERT_EQ(f.SetPrinterExtraData(queue, r), 1);
}

// Makes the entry with only the arguments that matter to removal. It gets a raw pointer to the
// options, which the tests declare earlier so that they are destroyed later. Entries meant for the
// driver alone pass kPrnDriverOnly and an empty queue name.
std::unique_ptr<CPrinter> Entry(CSetupOptions* options, std::uint32_t flags, const std::u16string& queue,
                                const std::u16string& driver = kModel) {
  return std::make_unique<CPrinter>(options, nullptr, nullptr, nullptr, driver, 0, flags, 0, nullptr, queue, u"");
}

TEST(PrinterRemove, UninstallQueueByEntryKind) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    // False only in the last row, where the entry names a queue that the spooler does not have:
    // the answer is 0 and no state bit may be set.
    bool make_queue;
    std::uint16_t result;
    // Return value of UninstallQueue, 1 when the queue was deleted. The same number also decides
    // whether kPrnQueueRemoved is expected in the entry's flags.
    int answer;
    // Compared with the whole of state_flags, not bit by bit, so an extra bit fails the row.
    // Deleting the default printer sets two bits, deleting another queue sets one.
    std::uint32_t states;
    bool queue_after;
  } cases[] = {
      {"driver without queue", kPrnDriverOnly, true, kResNoQueue, 0, 0, true},
      {"the default printer", kPrnDefault, true, kResQueueDeleted, 1, kStDefaultPrinterDeleted | kStQueueDeleted,
       false},
      {"another queue", 0, true, kResQueueDeleted, 1, kStQueueDeleted, false},
      {"a queue that is gone", 0, false, kResQueueNotDeleted, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zel::test::TempRoot root;
    StageBundle();
    if (c.make_queue) Queue(u"Photos");
    // A bystander on the same driver in each case. It must outlive the removal, which shows that
    // the queue is picked by name and not by driver.
    Queue(u"Proofs");
    CSetupOptions options;
    options.switch_flags = kSwR;
    auto e = Entry(&options, c.flags, u"Photos");
    e->flags = c.flags;  // as the run's record has it, whatever the start-time default
    EXPECT_EQ(e->UninstallQueue(), c.answer);
    EXPECT_EQ(e->result, c.result);
    EXPECT_EQ(options.state_flags, c.states);
    EXPECT_EQ((e->flags & kPrnQueueRemoved) != 0, c.answer == 1);
    EXPECT_EQ(Listed(u"Photos"), c.queue_after);
    EXPECT_TRUE(Listed(u"Proofs"));
  }
}

TEST(PrinterRemove, LinkValuesLoseOneName) {
  zel::test::TempRoot root;
  Queue(u"Photos");
  // The three values cover the three outcomes for the name PhotoTool: one of two names, the only
  // name, and not present.
  SetText(u"Photos", u"LinkedAppName", u"\"PhotoTool\",\"OrderTool\"");
  // Written in lower case while the removal is asked for PhotoTool, so the match has to ignore
  // case.
  SetText(u"Photos", u"NVW3Modules", u"\"phototool\"");
  SetText(u"Photos", u"STM3Modules", u"\"OrderTool\"");
  CSetupOptions options;
  auto e = Entry(&options, 0, u"Photos");
  e->RemoveLinkedAppWithQueue(u"PhotoTool");
  // From "PhotoTool","OrderTool" the name goes together with its quotes and the comma after it;
  // the rest keeps its own quotes.
  EXPECT_EQ(Text(u"Photos", u"LinkedAppName"), u"\"OrderTool\"");
  EXPECT_EQ(Text(u"Photos", u"NVW3Modules"), u"<none>");  // held only the name: deleted, not written again
  EXPECT_EQ(Text(u"Photos", u"STM3Modules"), u"\"OrderTool\"");
  // The stored text is REG_SZ with its NUL.
  PrinterHandle h = 0;
  ASSERT_TRUE(sp::OpenPrinter(u"Photos", &h));
  std::vector<std::uint8_t> data;
  std::uint32_t type = 0;
  ASSERT_EQ(sp::GetPrinterData(h, u"LinkedAppName", &type, &data), 0u);
  sp::ClosePrinter(h);
  EXPECT_EQ(type, 1u);
  // OrderTool with its two quotes is 11 characters, and the NUL makes 12, so 24 bytes are
  // expected. A size without the NUL would be 22.
  EXPECT_EQ(data.size(), (std::u16string(u"\"OrderTool\"").size() + 1) * 2);
  // A name that no value holds leaves them all.
  e->RemoveLinkedAppWithQueue(u"Viewer");
  EXPECT_EQ(Text(u"Photos", u"LinkedAppName"), u"\"OrderTool\"");
  EXPECT_EQ(Text(u"Photos", u"STM3Modules"), u"\"OrderTool\"");
}

TEST(PrinterRemove, DriverRecordLosesOneName) {
  zel::test::TempRoot root;
  CSetupOptions options;
  options.uninstall_key = kKey;
  CRegistryIF reg(&options, nullptr);
  // The second call adds to the list instead of replacing it, and the names are read back in the
  // order they were entered.
  reg.EntryLinkedApp(u"PhotoTool", kModel, kKey);
  reg.EntryLinkedApp(u"OrderTool", kModel, kKey);
  auto e = Entry(&options, kPrnDriverOnly, u"");
  // A name that is not recorded must change nothing, neither the names nor their order.
  e->RemoveLinkedAppWithDriver(u"Viewer");
  std::vector<std::u16string> linked;
  reg.GetLinkedApp(kModel, kKey, &linked);
  EXPECT_EQ(linked, (std::vector<std::u16string>{u"PhotoTool", u"OrderTool"}));
  e->RemoveLinkedAppWithDriver(u"phototool");
  // Emptied before the second read, so that the comparison sees only what the registry holds now.
  linked.clear();
  reg.GetLinkedApp(kModel, kKey, &linked);
  EXPECT_EQ(linked, (std::vector<std::u16string>{u"OrderTool"}));
}

// The staged package with its queue, recorded as the installation records
// it, then the driver removed.
TEST(PrinterRemove, UninstallDriverTakesWhatWasRecorded) {
  // A staged root instead of a bare one, because the test needs the driver package under
  // InstallFolder to install from.
  zel::test::StagedRoot root;
  // The root goes with the test: the driver's copies are not forced to disk.
  zel::test::WriteFile(zel::setupapi::DriverCopySettingsFile(), "[Disk]\r\nFlushCopies=0\r\n");
  const fs::path inf = root.InstallFolder() / "Driver" / "QM8200.inf";
  ASSERT_TRUE(sp::AddPort(u"QMPHOTOS", u"/dev/null"));
  CSetupOptions options;
  options.switch_flags = kSwR;
  options.uninstall_key = kKey;
  options.difx_library = (zel::test::LibDir() / "NV_DIFX01.so").u16string();
  CPrinterFunc f(nullptr, &options);
  ASSERT_EQ(f.InstallPackage(inf.u16string()), 0u);
  // The first package stored in a fresh root gets number 0. The queue is then installed from this
  // stored copy, not from the INF on the medium.
  const fs::path oem = root.path() / "Windows/inf/oem0.inf";
  ASSERT_TRUE(fs::exists(oem));
  ASSERT_EQ(f.InstallLocalPrinter(oem.u16string(), kModel, u"QMPHOTOS", u"QM-8200 Photos", false), 1);

  const fs::path logs = root.path() / "ProgramData" / "NORVO" / "QM8200Logs";
  const fs::path kept = root.path() / "ProgramData" / "NORVO" / "QM8200Kept";
  fs::create_directories(logs);
  fs::create_directories(kept);
  zel::test::WriteFile(logs / "a.log", "a");
  zel::test::WriteFile(logs / "b.log", "b");
  zel::test::WriteFile(kept / "c.log", "c");
  CRegistryIF reg(&options, nullptr);
  // Both prompts are empty, so no box comes up and the flags alone decide: the logs are deleted,
  // the kept folder is left as it is.
  reg.EntryUninstallFiles({{kUninstFileYes | kUninstFileDelete, PathText(logs), u"*.log", u""},
                                     {kUninstFileYes | kUninstFileKeep, PathText(kept), u"*.log", u""}},
                                    kModel, kKey, false);
  HKey settings = 0;
  // The key is made for real, so that its absence at the end proves a removal. MakeSubKey hands
  // back an open handle, which is closed at once.
  ASSERT_EQ(reg.MakeSubKey(zel::reg::kCurrentUser, u"Software\\NORVO\\QM8200Test", &settings), 1);
  zel::reg::RegCloseKey(settings);
  UninstallSettingRecord s;
  s.root = zel::reg::kCurrentUser;
  s.name = u"QM8200Test";
  s.subkey = u"Software\\NORVO\\QM8200Test";
  reg.EntryUninstallSettings({s}, kModel, kKey, false);
  HKey command = 0;
  // The command is written by hand below the driver's own record, in the subkey 0\\0, where the
  // removal is expected to pick it up.
  ASSERT_EQ(reg.MakeSubKey(zel::reg::kLocalMachine, std::u16string(kKey) + u"\\PrinterDrivers\\" + kModel + u"\\0\\0",
                           &command),
            1);
  reg.SetText(command, u"UninstallString", u"C:\\Program Files\\NORVO\\Tool.exe,/uninstall");
  zel::reg::RegCloseKey(command);

  auto e = Entry(&options, 0, u"QM-8200 Photos");
  // The only queue on the driver goes before the driver itself is asked for.
  ASSERT_EQ(e->UninstallQueue(), 1);
  EXPECT_NE(e->UninstallDriver(), 0);
  EXPECT_TRUE(e->flags & kPrnDriverRemoved);
  EXPECT_TRUE(sp::EnumPrinterDrivers().empty());
  EXPECT_FALSE(fs::exists(oem));
  EXPECT_FALSE(fs::exists(root.path() / "Windows/System32/CatRoot/oem0.cat"));
  EXPECT_FALSE(fs::exists(logs / "a.log"));
  EXPECT_FALSE(fs::exists(logs / "b.log"));
  EXPECT_TRUE(fs::exists(kept / "c.log"));
  // Two entries, a.log and b.log. The kept c.log is not among them, and neither are the removed
  // INF and catalogue of the package.
  EXPECT_EQ(options.removed_files.GetSize(), 2u);
  EXPECT_TRUE(options.removed_files.FindString(PathText(logs) + u"\\a.log", true));
  EXPECT_FALSE(zel::RegKeyExists(zel::RegHive::CurrentUser, u"Software\\NORVO\\QM8200Test"));
  // The command is collected into the options with its comma and argument unchanged.
  EXPECT_EQ(options.uninstall_commands,
            (std::vector<std::u16string>{u"C:\\Program Files\\NORVO\\Tool.exe,/uninstall"}));
  // The whole record of the model is gone. The command checked above lay below it, so it had to be
  // read before the record was deleted.
  EXPECT_FALSE(zel::RegKeyExists(zel::RegHive::LocalMachine, std::u16string(kKey) + u"\\PrinterDrivers\\" + kModel));
  EXPECT_TRUE(fs::exists(inf));  // the installation's own copy stays
}

TEST(PrinterRemove, AFailedDriverRemovalLeavesTheRecords) {
  zel::test::TempRoot root;
  // No print UI: the command does not run.
  CSetupOptions options;
  options.switch_flags = kSwR;
  options.uninstall_key = kKey;
  const fs::path logs = root.path() / "ProgramData" / "Logs";
  fs::create_directories(logs);
  zel::test::WriteFile(logs / "a.log", "a");
  CRegistryIF reg(&options, nullptr);
  reg.EntryUninstallFiles({{kUninstFileYes | kUninstFileDelete, PathText(logs), u"*.log", u""}}, kModel,
                                    kKey, false);
  auto e = Entry(&options, kPrnDriverOnly, u"");
  // Zero reports the failure. The flag, the log file and the registry record must agree with it:
  // the recorded files are deleted only once the driver is gone, and the records stay for a later
  // attempt.
  EXPECT_EQ(e->UninstallDriver(), 0);
  EXPECT_FALSE(e->flags & kPrnDriverRemoved);
  EXPECT_TRUE(fs::exists(logs / "a.log"));
  EXPECT_TRUE(zel::RegKeyExists(zel::RegHive::LocalMachine, std::u16string(kKey) + u"\\PrinterDrivers\\" + kModel));
}

// The question of a recorded file entry, answered on the box as a user
// does: a click on a button, or Enter on the default button.
int g_click = 0;
// Globals, because a timer callback gets no pointer of the caller's. This one lets the test tell
// an answered box from a box that never came up.
bool g_answered = false;

// Runs from the message loop of the open box, since the test itself is blocked in
// ExecUninstallFile. Ticks that come before the box is visible return early and leave the timer
// running for another try.
void AnswerTimer(ui::HWND, ui::UINT, ui::UINT_PTR id, ui::DWORD) {
  // Found by its title alone, so this text must stay the same as options.caption in the test
  // below.
  ui::HWND box = ui::FindWindowW(nullptr, u"Removal question");
  if (box == nullptr || !ui::IsWindowVisible(box)) return;
  // Stopped before the answer is given, so that a further tick cannot answer a second time.
  ui::KillTimer(nullptr, id);
  g_answered = true;
  if (g_click != 0) {
    ui::SendMessageW(ui::GetDlgItem(box, g_click), ui::BM_CLICK, 0, 0);
  } else {
    // Posted, not sent: the key has to pass through the box's message loop, which turns Enter into
    // the default button. A sent message would go straight to the focused control.
    ui::PostMessageW(ui::GetFocus(), ui::WM_KEYDOWN, ui::VK_RETURN, 0);
  }
}

TEST(PrinterRemove, RecordedFileQuestions) {
  ui::UseTestFont(true);
  ui::RegisterPredefinedClasses();
  struct Case {
    const char* name;
    // Yes or No names the default answer, Delete or Keep what that answer does; the other answer
    // does the opposite. With No and Delete, clicking No or pressing Enter deletes the file, and
    // clicking Yes leaves it.
    std::uint32_t flags;
    int click;  // the button clicked; 0: Enter
    bool deleted;
  } cases[] = {
      {"no-question, delete, No", kUninstFileNo | kUninstFileDelete, ui::IDNO, true},
      {"no-question, delete, Yes", kUninstFileNo | kUninstFileDelete, ui::IDYES, false},
      {"no-question, delete, Enter answers No", kUninstFileNo | kUninstFileDelete, 0, true},
      {"yes-question, delete, Yes", kUninstFileYes | kUninstFileDelete, ui::IDYES, true},
      {"yes-question, delete, Enter answers Yes", kUninstFileYes | kUninstFileDelete, 0, true},
      {"yes-question, keep, No", kUninstFileYes | kUninstFileKeep, ui::IDNO, true},
      {"no-question, keep, Yes", kUninstFileNo | kUninstFileKeep, ui::IDYES, true},
      {"no-question, keep, No", kUninstFileNo | kUninstFileKeep, ui::IDNO, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zel::test::TempRoot root;
    CSetupOptions options;
    options.switch_flags = kSwR;
    options.uninstall_key = kKey;
    options.caption = u"Removal question";
    const fs::path logs = root.path() / "ProgramData" / "Logs";
    fs::create_directories(logs);
    zel::test::WriteFile(logs / "a.log", "a");
    CRegistryIF reg(&options, nullptr);
    reg.EntryUninstallFiles({{c.flags, PathText(logs), u"*.log", u"Delete the logs?"}}, kModel, kKey, false);
    auto e = Entry(&options, kPrnDriverOnly, u"");
    g_click = c.click;
    g_answered = false;
    // Armed before the call that blocks. With no window and id 0 the system chooses the id and
    // passes it to the callback, which needs it for KillTimer.
    ui::SetTimer(nullptr, 0, 1, AnswerTimer);
    e->ExecUninstallFile();
    // Without this check, a row could pass although the question was never asked.
    EXPECT_TRUE(g_answered);
    EXPECT_EQ(!fs::exists(logs / "a.log"), c.deleted);
  }
}

TEST(PrinterRemove, RecordedFilesWithoutAQuestion) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    // An empty prompt means no question, and the recorded default action is carried out directly.
    const char16_t* prompt;
    std::uint32_t states;
    bool deleted;
  } cases[] = {
      {"delete", kUninstFileYes | kUninstFileDelete, u"", 0, true},
      {"keep", kUninstFileYes | kUninstFileKeep, u"", 0, false},
      // Messages suppressed: the box answers nothing, the files stay.
      {"question without messages", kUninstFileYes | kUninstFileDelete, u"Delete?", kStNoMoreMessages, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zel::test::TempRoot root;
    CSetupOptions options;
    options.switch_flags = kSwR;
    options.state_flags = c.states;
    options.uninstall_key = kKey;
    const fs::path logs = root.path() / "ProgramData" / "Logs";
    fs::create_directories(logs);
    zel::test::WriteFile(logs / "a.log", "a");
    CRegistryIF reg(&options, nullptr);
    reg.EntryUninstallFiles({{c.flags, PathText(logs), u"*.log", c.prompt}}, kModel, kKey, false);
    auto e = Entry(&options, kPrnDriverOnly, u"");
    e->ExecUninstallFile();
    EXPECT_EQ(!fs::exists(logs / "a.log"), c.deleted);
    // The list follows the disk: a deleted file is noted once, a file that stays is not noted at
    // all.
    EXPECT_EQ(options.removed_files.GetSize(), c.deleted ? 1u : 0u);
  }
}

}  // namespace
}  // namespace driverwizard

namespace driverwizard {
namespace {

// Splits the record at line ends and gives one argument per line. "a\nb\n" gives a and b; a last
// piece without a line end would be dropped. Empty text gives an empty list, which the refused
// cases count on.
std::vector<std::string> RecordedArgs(const fs::path& record) {
  std::vector<std::string> out;
  std::string text = zel::test::ReadFile(record);
  for (std::size_t start = 0, at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
    out.push_back(text.substr(start, at - start));
  return out;
}

// The program a queue's printer data names, started with its command file
// only from inside the driver folders.
TEST(PrinterRemove, PreUninstallModuleOfTheQueue) {
  struct Case {
    const char* name;
    // A bare name is looked up in the version folder. The row with <v>/../3 leads back to that
    // very folder and is refused all the same, so a path with .. is turned down even when it ends
    // inside.
    std::u16string value;  // "<v>" stands for the driver version folder, "<o>" for one outside
    bool started;
  } cases[] = {
      {"a name in the version folder", u"recorder", true},
      {"a full path in the version folder", u"<v>/recorder", true},
      {"a full path outside the driver folder", u"<o>/recorder", false},
      {"a name reaching out by ..", u"../../../../../../Program Files/recorder", false},
      {"a full path with ..", u"<v>/../3/recorder", false},
      {"a name that does not exist", u"missing", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zel::test::TempRoot root;
    Queue(u"Photos");
    const fs::path version = sp::PrinterDriverDirectory() / "3";
    const fs::path outside = root.path() / "Program Files";
    fs::create_directories(version);
    fs::create_directories(outside);
    fs::copy_file(zel::test::BinDir() / "arg_recorder", version / "recorder");
    // A working program lies outside as well. The refusals there are thus due to its place, not to
    // a missing file; the six steps up from the version folder end at the root.
    fs::copy_file(zel::test::BinDir() / "arg_recorder", outside / "recorder");
    // Lies in this case's own root, so arguments recorded by an earlier case cannot be taken for
    // this one's.
    const fs::path record = root.path() / "args.txt";
    ::setenv("ZEL_ARG_RECORD", record.c_str(), 1);
    std::u16string value = c.value;
    if (value.rfind(u"<v>", 0) == 0) value = PathText(version) + value.substr(3);
    if (value.rfind(u"<o>", 0) == 0) value = PathText(outside) + value.substr(3);
    SetText(u"Photos", u"PreUninstallModule1", value);
    CSetupOptions options;
    options.switch_flags = kSwR;
    options.work_folder = PathText(root.path() / "work");
    fs::create_directories(root.path() / "work");
    // With 004 and 001 present, the command file is expected as tmp005: the highest number plus
    // one, not the first free number 002 and not a count.
    zel::test::WriteFile(root.path() / "work" / "tmp004.tmp", "");
    zel::test::WriteFile(root.path() / "work" / "tmp001.tmp", "");
    auto e = Entry(&options, 0, u"Photos");
    e->ExtraPreKickModule(u"PreUninstallModule1");
    e->ExtraPreKickModule(u"PreUninstallModule2");  // no such value: nothing
    // Read straight after the calls with no wait, so the test depends on the module having
    // finished by the time ExtraPreKickModule returns.
    const auto args = RecordedArgs(record);
    if (!c.started) {
      EXPECT_TRUE(args.empty());
      // A refused module leaves no command file behind either.
      EXPECT_FALSE(fs::exists(root.path() / "work" / "tmp005.tmp"));
      continue;
    }
    const fs::path command = root.path() / "work" / "tmp005.tmp";
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[1], "/F:" + command.string());
    // UTF-16 without byte-order mark, ending in a NUL; no window here.
    const std::string expected("/\0W\0003\0002\0:\0000\0\r\0\n\0/\0R\0\r\0\n\0\0\0", 26);
    // Thirteen UTF-16 units make the 26 bytes: eight for /W32:0 and its line end, four for /R and
    // its line end, one NUL. The length is passed to the string because the text is full of zero
    // bytes, at the first of which it would otherwise stop.
    EXPECT_EQ(zel::test::ReadFile(command), expected);
  }
  ::unsetenv("ZEL_ARG_RECORD");
}

}  // namespace
}  // namespace driverwizard
