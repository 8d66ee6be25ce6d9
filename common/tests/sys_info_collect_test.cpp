/*
 * Runs the collectors of system information and checks the files they write, list and remove. Each
 * collector follows the same path: `Execute` writes into the temporary folder, `GetCollectedFiles`
 * reports the paths and `RemoveCollectFiles` cleans up. The tests read real data of the machine,
 * such as its processes, drives and journal, so some expectations depend on what it offers. The
 * last test sends the collected files through the archiver and compares the unpacked content with
 * what was collected.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/data_archiver_ex.h"
#include "common/sys_info_collect_basic.h"
#include "common/sys_info_collect_crush_log.h"
#include "common/sys_info_collect_evt_log.h"
#include "platform/eventlog.h"
#include "platform/process.h"
#include "platform/root.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using zel::test::ReadFile;
using zel::test::WriteFile;

namespace {

fs::path P(const std::u16string& s) { return fs::path(zel::ToUtf8(s)); }

std::vector<std::u16string> Collected(CZELSysInfoCollect& c) {
  std::vector<std::u16string> v;
  EXPECT_EQ(c.GetCollectedFiles(v), 0);
  return v;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Moves on by one character after a hit, so overlapping hits count too: `aa` is found twice in
  // `aaa`.
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Formats local time the way the event log lines hold it, so the tests can both write entries and
// predict the exported text.
std::string Stamp(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// The system log export depends on `journalctl`; this decides whether a second event file is
// expected.
bool HaveJournal() { return zel::RunProcess({"journalctl", "--version"}) == 0; }

class SysInfoCollectTest : public ::testing::Test {
 protected:
  zel::test::TempRoot root_;
  // Members are initialised in order of declaration, so the folder is worked out once `root_` is
  // in place. Swapping the two would ask for it too early.
  fs::path temp_ = zel::ProgramDataFolder() / "Norvo" / "Norvo QM-8200" / "Temporary";
};

TEST_F(SysInfoCollectTest, BasicWritesSystemTasksAndDrives) {
  // The argument picks the file prefix: 1 gives `ZEL_S_`, as here, and 0 gives `ZEL_C_`.
  CZELSysInfoCollectBasic basic(1);
  ASSERT_EQ(basic.Execute(), 0);
  auto files = Collected(basic);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(P(files[0]), temp_ / "ZEL_S_SysInfo.txt");
  std::string text = ReadFile(P(files[0]));

  EXPECT_NE(text.find("Host Name:"), std::string::npos);
  std::smatch m;
  std::string os = ReadFile("/etc/os-release");
  // The name is compared only if the system file gives it in quotes; otherwise there is nothing to
  // compare with.
  if (std::regex_search(os, m, std::regex("PRETTY_NAME=\"([^\"]*)\""))) {
    EXPECT_NE(text.find("OS Name:                   " + m[1].str()), std::string::npos);
  }
  EXPECT_NE(text.find("Total Physical Memory:"), std::string::npos);
  EXPECT_TRUE(std::regex_search(text, std::regex("\nImage Name +PID +PPID")));
  // This test program is in the task list under its own process id.
  EXPECT_TRUE(std::regex_search(text, std::regex("\ncommon_tests +" + std::to_string(getpid()) + " ")));
  auto drives = text.find("Drive Information ==============================================\n");
  // Stops the test here if the heading is missing, since `substr` would throw for `npos`.
  ASSERT_NE(drives, std::string::npos);
  EXPECT_TRUE(std::regex_search(
      text.substr(drives),
      std::regex("\nDrive\\[/\\]\\(DRIVE_[A-Z]+/[a-z0-9]+\\)\\[AvailableFree:\\d+Byte, TotalFree:\\d+Byte, Total:[1-9]\\d*Byte\\]\n")));
  // Kernel file systems such as `/proc` are mounted as well but hold no drive space, so they must
  // not be listed.
  EXPECT_EQ(text.find("Drive[/proc]"), std::string::npos);
}

TEST_F(SysInfoCollectTest, TheTaskListNamesProcessesWithoutTheirCommandLines) {
  // A process whose arguments carry a secret.
  const std::string secret = "zel-secret-" + std::to_string(getpid());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);  // its sleep goes with it
    // The secret becomes `$0` of the script, so it shows in the command line but not in the
    // process name. The closing `exit 0` gives the shell something to do after `sleep`; a shell
    // may otherwise replace itself with its last command, and the name would no longer be `sh`.
    execlp("sh", "sh", "-c", "sleep 30; exit 0", secret.c_str(), static_cast<char*>(nullptr));
    // Reached only when `execlp` fails. `_exit` ends the child without running the exit handlers
    // or flushing the buffers it inherited from the test program.
    _exit(127);
  }
  // Until the child runs sh under its own name.
  for (int i = 0; i < 100 && ReadFile(fs::path("/proc") / std::to_string(child) / "comm") != "sh\n"; ++i)
    usleep(20000);
  CZELSysInfoCollectBasic basic(1);
  ASSERT_EQ(basic.Execute(), 0);
  const std::string text = ReadFile(temp_ / "ZEL_S_SysInfo.txt");
  // The first call ends the whole group, `sleep` included; the second covers a child that has not
  // formed its own group. `waitpid` then clears the dead process away. All this comes before the
  // checks, so a failure leaves no process running.
  kill(-child, SIGKILL);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(text.find(secret), std::string::npos);
  EXPECT_EQ(text.find("exit 0"), std::string::npos);
  EXPECT_EQ(text.find("Command Line"), std::string::npos);
  // Name, id, parent and user.
  EXPECT_TRUE(std::regex_search(text, std::regex("\nsh +" + std::to_string(child) + " +" + std::to_string(getpid()) +
                                                 " +[^ ]+ ")))
      << text.substr(0, 2000);
}

TEST_F(SysInfoCollectTest, SecondRunStartsAfresh) {
  CZELSysInfoCollectBasic client(0);
  ASSERT_EQ(client.Execute(), 0);
  fs::path file = temp_ / "ZEL_C_SysInfo.txt";
  WriteFile(file, "OLD CONTENT\n");
  CZELSysInfoCollectBasic again(0);
  ASSERT_EQ(again.Execute(), 0);
  std::string text = ReadFile(file);
  EXPECT_EQ(text.find("OLD CONTENT"), std::string::npos);
  // One heading each shows that the second run did not add its output to that of the first.
  EXPECT_EQ(Count(text, "Drive Information"), 1u);
  EXPECT_EQ(Count(text, "Host Name:"), 1u);
}

TEST_F(SysInfoCollectTest, BasicStepsNeedAPath) {
  CZELSysInfoCollectBasic basic(1);
  EXPECT_EQ(basic.CollectSystemInfo(u""), -1004);
  EXPECT_EQ(basic.CollectTaskList(u""), -1004);
  EXPECT_EQ(basic.CollectDriveInfo(u""), -1004);
}

// Path generation replaced, as a caller's failure or an empty answer.
class PathBasic : public CZELSysInfoCollectBasic {
 public:
  PathBasic(int rc) : CZELSysInfoCollectBasic(1), rc_(rc) {}
  // Leaves the path empty and answers the given code, so a test can choose between a failure and a
  // success without a path.
  int GenerateCollectFilePath(std::u16string& out) override {
    out.clear();
    return rc_;
  }
  int rc_;
};

TEST_F(SysInfoCollectTest, BasicPathFailures) {
  // A failure code comes out of `Execute` unchanged. An empty path with code 0 is no error, yet no
  // file is listed either.
  PathBasic failing(-1012);
  EXPECT_EQ(failing.Execute(), -1012);
  EXPECT_TRUE(Collected(failing).empty());
  PathBasic empty(0);
  EXPECT_EQ(empty.Execute(), 0);
  EXPECT_TRUE(Collected(empty).empty());
}

TEST_F(SysInfoCollectTest, EventLogsOfTheLastWeek) {
  std::time_t now = std::time(nullptr);
  // One entry lies ten days back, outside the seven-day window, and one an hour back, inside it.
  // In the export each line gains the source name, which here is the log file's name without its
  // ending.
  WriteFile(zel::EventLogFolder() / "PrintHub.log",
            Stamp(now - 10 * 86400) + "\tError\t7\told entry\n" + Stamp(now - 3600) + "\tWarning\t8\trecent entry\n");
  zel::ReportEvent("EventRelay", zel::EventType::Information, 9, "reported now");

  CZELSysInfoCollectEvtLog evt(1);
  ASSERT_EQ(evt.Execute(), 0);
  auto files = Collected(evt);
  fs::path app = temp_ / "ZEL_S_SysInfoAppEvt.evtx";
  fs::path sys = temp_ / "ZEL_S_SysInfoSysEvt.evtx";
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(P(files[0]), app);
  std::string text = ReadFile(app);
  EXPECT_NE(text.find("PrintHub\t" + Stamp(now - 3600) + "\tWarning\t8\trecent entry\n"), std::string::npos);
  EXPECT_NE(text.find("EventRelay\t"), std::string::npos);
  EXPECT_NE(text.find("reported now"), std::string::npos);
  EXPECT_EQ(text.find("old entry"), std::string::npos);
  // The application log comes first in the list. The system log is added only where a journal can
  // be read, and without one no empty file may remain.
  if (HaveJournal()) {
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(P(files[1]), sys);
  } else {
    EXPECT_EQ(files.size(), 1u);
    EXPECT_FALSE(fs::exists(sys));
  }

  // The unbounded save keeps every entry.
  fs::path all = temp_ / "all.evt";
  // With `false` the limit of 7 days is passed but not applied, so the ten-day-old entry appears.
  ASSERT_EQ(evt.SaveEventLog(CZELSysInfoCollectEvtLog::kApplication, false, 7, zel::ToUtf16(all.string())), 0);
  EXPECT_NE(ReadFile(all).find("old entry"), std::string::npos);
  EXPECT_EQ(evt.BackupEventLog(0, 7, u""), -1004);
  EXPECT_EQ(evt.ExportEventLogByCommand(0, 7, u""), -1004);

  std::u16string old_format;
  // Here `false` selects the `.evt` ending in place of `.evtx`, and 1 selects the system log.
  ASSERT_EQ(evt.GenerateEventLogFilePath(1, false, old_format), 0);
  EXPECT_EQ(P(old_format), temp_ / "ZEL_S_SysInfoSysEvt.evt");
}

TEST_F(SysInfoCollectTest, RemovalDeletesOnlyOwnTemporaryFiles) {
  CZELSysInfoCollectBasic basic(0);
  CZELSysInfoCollectEvtLog evt(0);
  ASSERT_EQ(basic.Execute(), 0);
  ASSERT_EQ(evt.Execute(), 0);
  std::vector<std::u16string> files;
  basic.GetCollectedFiles(files);
  // Both collectors add to the same vector, so `files` keeps the paths after the collectors have
  // forgotten theirs.
  evt.GetCollectedFiles(files);
  ASSERT_GE(files.size(), 2u);
  EXPECT_EQ(basic.RemoveCollectFiles(), 0);
  EXPECT_EQ(evt.RemoveCollectFiles(), 0);
  for (const auto& f : files) EXPECT_FALSE(fs::exists(P(f))) << P(f);
  EXPECT_TRUE(Collected(basic).empty());
  EXPECT_TRUE(Collected(evt).empty());

  // Outside the temporary folder, and folders, nothing is deleted.
  fs::path outside = root_.path() / "keep.txt";
  WriteFile(outside, "x");
  // Skipping a file is also answered with 0, so the code does not tell whether anything was
  // deleted; the file itself has to be checked.
  EXPECT_EQ(basic.RemoveCollectFile(zel::ToUtf16(outside.string())), 0);
  EXPECT_TRUE(fs::exists(outside));
  fs::create_directories(temp_ / "folder");
  EXPECT_EQ(basic.RemoveCollectFile(zel::ToUtf16((temp_ / "folder").string())), 0);
  EXPECT_TRUE(fs::exists(temp_ / "folder"));
  EXPECT_EQ(basic.RemoveCollectFile(u""), 0);
}

// A crash-log collector that found a system file.
class FoundCrash : public CZELSysInfoCollectCrushLog {
 public:
  using CZELSysInfoCollectCrushLog::CZELSysInfoCollectCrushLog;
  // Opens the list to the test, because `Execute` of this collector finds nothing by itself.
  void Found(const std::u16string& p) { collected_.push_back(p); }
};

TEST_F(SysInfoCollectTest, CrashLogListsNothingAndKeepsSystemFiles) {
  CZELSysInfoCollectCrushLog crash(1);
  EXPECT_EQ(crash.Execute(), 0);
  EXPECT_TRUE(Collected(crash).empty());

  FoundCrash found(1);
  fs::path dump = temp_ / "user.dmp";  // even inside the temporary folder
  WriteFile(dump, "dump");
  found.Found(zel::ToUtf16(dump.string()));
  EXPECT_EQ(Collected(found).size(), 1u);
  // Unlike the other collectors, this one only empties its list. The dump belongs to the system
  // and stays, whatever folder it is in.
  EXPECT_EQ(found.RemoveCollectFiles(), 0);
  EXPECT_TRUE(Collected(found).empty());
  EXPECT_TRUE(fs::exists(dump));
}

TEST(SysInfoCollect, DebugLogPackageHoldsTheCollectedFiles) {
  zel::test::StagedRoot root_;
  fs::path temp_ = root_.DataFolder() / "Temporary";
  WriteFile(zel::EventLogFolder() / "PrintHub.log", Stamp(std::time(nullptr)) + "\tError\t1\tpaper jam\n");
  fs::path logs = root_.path() / "Log";
  WriteFile(logs / "trace_1.log", "trace lines\n");

  std::vector<std::unique_ptr<CZELSysInfoCollect>> collectors;
  collectors.push_back(std::make_unique<CZELSysInfoCollectBasic>(1));
  collectors.push_back(std::make_unique<CZELSysInfoCollectEvtLog>(1));
  collectors.push_back(std::make_unique<CZELSysInfoCollectCrushLog>(1));
  std::vector<std::u16string> files;
  for (auto& c : collectors)
    if (c->Execute() == 0) c->GetCollectedFiles(files);
  ASSERT_GE(files.size(), 2u);
  std::map<std::string, std::string> saved;
  // The contents are read now because the files are deleted before unpacking. The keys are the
  // names expected in the archive: a single file under its bare name, a folder's file under the
  // folder name, as in `Log/trace_1.log`.
  for (const auto& f : files) saved[P(f).filename().string()] = ReadFile(P(f));
  saved["Log/trace_1.log"] = "trace lines\n";
  files.push_back(zel::ToUtf16(logs.string()));

  fs::path zip = root_.path() / "DebugLog_S.zip";
  CZELDataArchiverEx archiver(1);
  ASSERT_EQ(archiver.Archive(zel::ToUtf16(zip.string()), files, true), 0);
  // Removing the sources before `Extract` makes sure that the unpacked content can come only from
  // the archive.
  collectors[0]->RemoveCollectFiles();
  collectors[1]->RemoveCollectFiles();
  EXPECT_FALSE(fs::exists(temp_ / "ZEL_S_SysInfo.txt"));

  fs::path out = root_.path() / "unpacked";
  ASSERT_EQ(archiver.Extract(zel::ToUtf16(zip.string()), zel::ToUtf16(out.string())), 0);
  std::map<std::string, std::string> got;
  for (const auto& e : fs::recursive_directory_iterator(out))
    if (e.is_regular_file()) got[fs::relative(e.path(), out).string()] = ReadFile(e.path());
  // Comparing whole maps catches a missing file, a changed one and an extra one alike.
  EXPECT_EQ(got, saved);
  EXPECT_NE(got["ZEL_S_SysInfoAppEvt.evtx"].find("paper jam"), std::string::npos);
}

}  // namespace
