// The updater run as a program on fresh machine roots, its services under
// the service manager's stand-in in root mode.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fs_redirection.h"
#include "platform/os_version.h"
#include "platform/private_profile.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/service_control.h"
#include "platform/system_control.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"
#include "tools/suitepatcher/optional/kick_process.h"
#include "tools/suitepatcher/options/patch_options.h"
#include "tools/suitepatcher/services/control_service.h"
#include "tools/suitepatcher/suite_patcher.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  test::WriteFile(file, text);
}

std::string VersionIni(const std::string& version) { return "[VERSION_INFO]\r\nVERSION=" + version + "\r\n"; }

// Every file below a folder with its content, for comparing two trees.
std::map<std::string, std::string> Tree(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string rel = fs::relative(e.path(), folder).string();
    files[rel] = e.is_regular_file() ? test::ReadFile(e.path()) : "<dir>";
  }
  return files;
}

class SuitePatcherRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZEL_SERVICE_MODE", "root", 1);
    // The updater polls the services it waits for every 20 ms, not 100.
    ASSERT_EQ(RegCreateKey(RegHive::LocalMachine, patcher::kSuitePatcherSettingsKey), RegResult::Ok);
    ASSERT_EQ(RegSetValue(RegHive::LocalMachine, patcher::kSuitePatcherSettingsKey, u"ServicePollTime",
                          RegValue::DWord(20)),
              RegResult::Ok);
    base_ = root_.path() / "t";
    updater_ = base_ / "Misc" / "Updater" / "SuitePatcher";
    fs::create_directories(updater_.parent_path());
    fs::copy_file(test::BinDir() / "SuitePatcher", updater_);
    source_ = base_ / "Update" / "Controller";
    dest_ = base_ / "Controller";
    data_ = base_ / "ProgramData" / "Controller";
    store_ = base_ / "ProgramData" / "Store";
    Write(source_ / "Version.INI", VersionIni("1.0.1"));
    Write(source_ / "PrintHub", "new hub");
    Write(source_ / "lib" / "added.so", "added");
    Write(dest_ / "Version.INI", VersionIni("1.0.0"));
    Write(dest_ / "PrintHub", "old hub");
    Write(dest_ / "kept.txt", "kept");
    Write(data_ / "PrintHubConfig.ini", "[A]\nB=1\n");
    Write(data_ / "sub" / "log.txt", "log");
    fs::create_directories(store_);
  }
  void TearDown() override {
    for (const std::string& name : services_) {
      pid_t pid = 0;
      StopService(name, &pid);
      if (pid > 0) test::WaitFor([&] { return !ProcessRunning(pid); }, std::chrono::seconds(10));
    }
    for (pid_t pid : children_) ::kill(pid, SIGKILL);
    ::unsetenv("ZEL_SERVICE_MODE");
  }

  // A running service of the stand-in; its process id.
  pid_t AddService(const std::string& name, bool start = true, const char* mode = "service") {
    ServiceDefinition d;
    d.name = name;
    d.argv = {(test::BinDir() / "platform_test_helper").string(), mode, name};
    EXPECT_EQ(CreateService(d), 0);
    services_.push_back(name);
    if (!start) return 0;
    EXPECT_EQ(StartService(name), 0);
    ServiceInfo info;
    EXPECT_TRUE(test::WaitFor([&] { return QueryService(name, &info) == 0 && info.state == ServiceState::Running; },
                              std::chrono::seconds(20)));
    return info.pid;
  }
  ServiceInfo Query(const std::string& name) {
    ServiceInfo info;
    QueryService(name, &info);
    return info;
  }

  std::vector<std::string> Args(std::vector<std::string> extra = {}, bool with_backup = true) {
    std::vector<std::string> a = {updater_.string(), "/s", source_.string(), "/d", dest_.string()};
    if (with_backup) a.insert(a.end(), {"/t", data_.string(), "/b", store_.string()});
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  // Standard error goes to a file: the services it starts keep their copy
  // of the descriptor open after it ended.
  int Run(const std::vector<std::string>& argv) {
    const fs::path log = base_ / "stderr.txt";
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    SpawnOptions so;
    so.stderr_fd = fd;
    so.stdout_fd = fd;
    const pid_t pid = SpawnProcess(argv, so);
    ::close(fd);
    if (pid < 0) return -1;
    const int rc = WaitProcess(pid, std::chrono::seconds(240)).value_or(-1);
    output_ = test::ReadFile(log);
    return rc;
  }
  // The updater's own lines in the order they came.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(output_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void ExpectInOrder(const std::vector<std::string>& wanted) const {
    const auto lines = Lines();
    std::size_t at = 0;
    for (const std::string& w : wanted) {
      while (at < lines.size() && lines[at] != w) ++at;
      ASSERT_LT(at, lines.size()) << "missing or out of order: " << w << "\n" << output_;
      ++at;
    }
  }
  bool Says(const std::string& text) const { return output_.find(text) != std::string::npos; }
  fs::path ExeFolder() const { return updater_.parent_path() / "exe"; }
  void WriteList(const std::string& text) {
    Write(ExeFolder() / "OptionProcessList.ini", text);
    fs::copy_file(test::BinDir() / "suitepatcher_test_helper", ExeFolder() / "helper",
                  fs::copy_options::overwrite_existing);
  }

  test::TempRoot root_;
  fs::path base_, updater_, source_, dest_, data_, store_;
  std::vector<std::string> services_;
  std::vector<pid_t> children_;
  std::string output_;
};

TEST_F(SuitePatcherRun, RebootRunStopsServicesBacksUpAndReplacesTheController) {
  const auto data_before = Tree(data_);
  std::vector<pid_t> pids;
  for (const char* name : {"PrintHubE01", "EventRelayE01", "PrinterInfoE01"}) pids.push_back(AddService(name));
  const int rc = Run(Args({"/v", "PrintHubE01", "/v", "EventRelayE01", "/v", "PrinterInfoE01", "/r", "/f"}));
  EXPECT_EQ(rc, 0) << output_;
  for (std::size_t i = 0; i < services_.size(); ++i) {
    EXPECT_EQ(Query(services_[i]).state, ServiceState::Stopped) << services_[i];
    EXPECT_FALSE(ProcessRunning(pids[i])) << services_[i];
  }
  EXPECT_EQ(test::ReadFile(dest_ / "PrintHub"), "new hub");
  EXPECT_EQ(test::ReadFile(dest_ / "lib" / "added.so"), "added");
  EXPECT_EQ(test::ReadFile(dest_ / "kept.txt"), "kept");  // merged, not replaced whole
  EXPECT_NE(test::ReadFile(dest_ / "Version.INI").find("1.0.1"), std::string::npos);
  EXPECT_EQ(Tree(store_ / "1.0.0"), data_before);
  EXPECT_EQ(Tree(data_), data_before);
  EXPECT_EQ(test::ReadFile(root_.path() / "run" / "reboot.request").substr(0, 12), "reboot force");
  ExpectInOrder({"[SuitePatcher] start", "[SuitePatcher] exe directory not found.", "[SuitePatcher] stop service",
                 "[SuitePatcher] kill process", "[SuitePatcher] copy files", "[SuitePatcher] exe directory not found.",
                 "[SuitePatcher] end"});
  EXPECT_FALSE(Says("start service"));
  // No temporary names are left behind.
  for (const auto& [rel, content] : Tree(dest_)) EXPECT_EQ(rel.find(".~"), std::string::npos) << rel;
  for (const auto& [rel, content] : Tree(store_)) EXPECT_EQ(rel.find(".~"), std::string::npos) << rel;
}

TEST_F(SuitePatcherRun, WithoutRebootTheServicesRunAgainWithNewProcesses) {
  const pid_t hub = AddService("PrintHubE01");
  AddService("IdleE01", false);  // stopped before the update: started afterwards
  const int rc = Run(Args({"/v", "PrintHubE01", "/v", "IdleE01"}));
  EXPECT_EQ(rc, 0) << output_;
  EXPECT_FALSE(ProcessRunning(hub));
  for (const std::string& name : services_) {
    const ServiceInfo info = Query(name);
    EXPECT_EQ(info.state, ServiceState::Running) << name;
    EXPECT_GT(info.pid, 0);
    EXPECT_NE(info.pid, hub);
  }
  ExpectInOrder({"[SuitePatcher] stop service", "[SuitePatcher] copy files", "[SuitePatcher] start service",
                 "[SuitePatcher] end"});
  EXPECT_FALSE(fs::exists(root_.path() / "run" / "reboot.request"));
}

// The same update at polls of the services below, near and above a
// service's start-up, and with no poll time set (the default 100 ms).
TEST_F(SuitePatcherRun, TheServicesRunAgainAtEachPollTime) {
  const std::vector<std::optional<std::uint32_t>> polls = {std::nullopt, 1, 20, 250};
  int round = 0;
  for (const auto& poll : polls) {
    SCOPED_TRACE(poll ? std::to_string(*poll) + " ms" : std::string("not set"));
    if (poll)
      ASSERT_EQ(RegSetValue(RegHive::LocalMachine, patcher::kSuitePatcherSettingsKey, u"ServicePollTime",
                            RegValue::DWord(*poll)),
                RegResult::Ok);
    else
      ASSERT_EQ(RegDeleteValue(RegHive::LocalMachine, patcher::kSuitePatcherSettingsKey, u"ServicePollTime"),
                RegResult::Ok);
    Write(dest_ / "Version.INI", VersionIni("1.0.0"));
    const std::string hub_name = "Hub" + std::to_string(++round), idle_name = "Idle" + std::to_string(round);
    const pid_t hub = AddService(hub_name);
    AddService(idle_name, false);
    EXPECT_EQ(Run(Args({"/v", hub_name, "/v", idle_name})), 0) << output_;
    EXPECT_FALSE(ProcessRunning(hub));
    for (const std::string& name : {hub_name, idle_name}) {
      const ServiceInfo info = Query(name);
      EXPECT_EQ(info.state, ServiceState::Running) << name;
      EXPECT_GT(info.pid, 0) << name;
      EXPECT_NE(info.pid, hub) << name;
    }
    ExpectInOrder({"[SuitePatcher] stop service", "[SuitePatcher] copy files", "[SuitePatcher] start service",
                   "[SuitePatcher] end"});
  }
}

TEST_F(SuitePatcherRun, WithoutSourceOrDestTheUsageGoesToStandardError) {
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{updater_.string()}, {updater_.string(), "/s", source_.string()},
        {updater_.string(), "/d", dest_.string(), "/S", source_.string()}}) {
    EXPECT_EQ(Run(argv), 1);
    EXPECT_TRUE(Says("Usage: SuitePatcher /s source_dir /d dest_dir [/t data_dir /b backup_data_dir] [/v "
                     "service_name] [/p process_name] [/r] [/f]\n /r Reboot system\n /f Force process kill (with "
                     "/r)\n[SuitePatcher] end\n"))
        << output_;
  }
  EXPECT_EQ(test::ReadFile(dest_ / "PrintHub"), "old hub");
}

TEST_F(SuitePatcherRun, EqualVersionsCopyNothingButServicesStillStopAndStart) {
  Write(source_ / "Version.INI", VersionIni("1.0.0"));
  const pid_t hub = AddService("PrintHubE01");
  EXPECT_EQ(Run(Args({"/v", "PrintHubE01"})), 0) << output_;
  EXPECT_EQ(test::ReadFile(dest_ / "PrintHub"), "old hub");
  EXPECT_FALSE(fs::exists(store_ / "1.0.0"));
  const ServiceInfo info = Query("PrintHubE01");
  EXPECT_EQ(info.state, ServiceState::Running);
  EXPECT_NE(info.pid, hub);
}

// Copy cases on folders alone: no service, no reboot.
TEST_F(SuitePatcherRun, BackupAndRestoreByVersion) {
  const auto data_before = Tree(data_);
  struct Case {
    const char* what;
    std::vector<std::string> extra;  // switches instead of /t and /b
    bool old_backup;                 // a stale backup of the installed version
    bool earlier_backup;             // a backup of the version being installed
    bool missing_version;            // Version.INI missing in the update
    const char* version;             // the update's version
    int rc;
    bool copied;
  };
  const std::vector<Case> cases = {
      {"/t without /b", {"/t", data_.string()}, false, false, false, "1.0.1", 0, true},
      {"/b without /t", {"/b", store_.string()}, false, false, false, "1.0.1", 0, true},
      {"old backup replaced", {}, true, false, false, "1.0.1", 0, true},
      {"earlier backup restored", {}, false, true, false, "1.0.1", 0, true},
      {"no Version.INI", {}, false, false, true, "1.0.1", 1, false},
      {"version ..", {}, false, false, false, "..", 1, false},
      {"version empty", {}, false, false, false, "", 1, false},
      {"version with slash", {}, false, false, false, "1/../../x", 1, false},
      {"version .", {}, false, false, false, ".", 1, false},
      {"version with backslash", {}, false, false, false, "1\\..\\x", 1, false},
      {"version with a control character", {}, false, false, false, "1.0\x01", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(base_ / "Controller");
    fs::remove_all(store_);
    fs::remove_all(data_);
    fs::create_directories(store_);
    Write(dest_ / "Version.INI", VersionIni("1.0.0"));
    Write(dest_ / "PrintHub", "old hub");
    Write(data_ / "PrintHubConfig.ini", "[A]\nB=1\n");
    Write(data_ / "sub" / "log.txt", "log");
    fs::remove(source_ / "Version.INI");
    if (!c.missing_version) Write(source_ / "Version.INI", VersionIni(c.version));
    if (c.old_backup) Write(store_ / "1.0.0" / "stale.txt", "stale");
    if (c.earlier_backup) {
      Write(store_ / "1.0.1" / "PrintHubConfig.ini", "[A]\nB=2\n");
      Write(store_ / "1.0.1" / "earlier.txt", "earlier");
    }
    std::vector<std::string> argv = Args(c.extra, c.extra.empty());
    EXPECT_EQ(Run(argv), c.rc) << output_;
    EXPECT_EQ(test::ReadFile(dest_ / "PrintHub"), c.copied ? "new hub" : "old hub");
    if (!c.copied) {
      EXPECT_TRUE(Says("[SuitePatcher] error (copy files)")) << output_;
    }
    const bool backed = c.extra.empty() && c.copied;
    EXPECT_EQ(fs::exists(store_ / "1.0.0"), backed || c.old_backup);
    if (backed) {
      EXPECT_EQ(Tree(store_ / "1.0.0"), data_before);
    }
    if (c.earlier_backup) {
      EXPECT_FALSE(fs::exists(store_ / "1.0.1"));
      EXPECT_EQ(test::ReadFile(data_ / "PrintHubConfig.ini"), "[A]\nB=2\n");
      EXPECT_EQ(test::ReadFile(data_ / "earlier.txt"), "earlier");
      EXPECT_EQ(test::ReadFile(data_ / "sub" / "log.txt"), "log");
    } else {
      EXPECT_EQ(Tree(data_), data_before);
    }
    EXPECT_TRUE(fs::is_directory(data_));
  }
}

TEST_F(SuitePatcherRun, AFailedRestoreCopyPutsTheDataFolderBack) {
  // The earlier backup holds a folder where the data folder holds a file:
  // that copy cannot be made, whatever was copied before it.
  Write(data_ / "clash", "a file");
  const auto data_before = Tree(data_);
  Write(store_ / "1.0.1" / "PrintHubConfig.ini", "[A]\nB=2\n");
  Write(store_ / "1.0.1" / "a.txt", "a");
  Write(store_ / "1.0.1" / "clash" / "inner.txt", "inner");
  Write(store_ / "1.0.1" / "z.txt", "z");
  EXPECT_EQ(Run(Args()), 1) << output_;
  EXPECT_EQ(Tree(data_), data_before);
  EXPECT_EQ(Tree(store_ / "1.0.0"), data_before);
  EXPECT_TRUE(fs::exists(store_ / "1.0.1" / "clash" / "inner.txt"));
  EXPECT_EQ(test::ReadFile(dest_ / "PrintHub"), "new hub");
  EXPECT_TRUE(Says("[SuitePatcher] error SHFileOperation(). ErrorCode=")) << output_;
  EXPECT_TRUE(Says("[SuitePatcher] error (copy files)"));
}

TEST_F(SuitePatcherRun, ElevenServicesOnlyTenAreUsed) {
  std::vector<std::string> extra;
  for (int i = 1; i <= 11; ++i) {
    const std::string name = "Svc" + std::to_string(i);
    AddService(name, i == 11);  // ten stopped; the eleventh runs
    extra.insert(extra.end(), {"/v", name});
  }
  EXPECT_EQ(Run(Args(extra)), 0) << output_;
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(Query("Svc" + std::to_string(i)).state, ServiceState::Running) << i;
  EXPECT_EQ(Query("Svc11").state, ServiceState::Running);  // never stopped
  const pid_t eleventh = Query("Svc11").pid;
  EXPECT_EQ(Run(Args(extra)), 0) << output_;
  EXPECT_EQ(Query("Svc11").pid, eleventh);
}

TEST_F(SuitePatcherRun, AMissingServiceIsReportedAndTheRunGoesOn) {
  EXPECT_EQ(Run(Args({"/v", "NoSuchService"})), 1);
  EXPECT_TRUE(Says("[SuitePatcher] error (ControlService::OpenService())\n[SuitePatcher] error (stop service) "
                   "NoSuchService\n"))
      << output_;
  EXPECT_EQ(test::ReadFile(dest_ / "PrintHub"), "new hub");
  EXPECT_TRUE(Says("[SuitePatcher] error (start service)"));
}

TEST_F(SuitePatcherRun, OptionalProcessesRunByPhaseKeyAndExitCode) {
  const std::string record = (base_ / "record.txt").string();
  auto line = [&](int code, const std::string& tag) {
    return "helper exit " + std::to_string(code) + " " + record + " " + tag;
  };
  WriteList("[common_32_before]\n1=" + line(0, "cb1") + "\n2=" + line(194, "cb2") + "\n2_op=-q,0,3010,0xC2\n3=" +
            line(0, "cb3") + "\n3_op=-q,0,3010\n4=" + line(8, "cb4") + "\n4_op=-q,010 -k\n" +
            "[7_32_before]\n1=" + line(7, "sb1") + "\n1_op=-x -ab -q5\n2=" + line(0, "sb2") +
            "\n4=" + line(0, "never") + "\n" + "[XP_32_before]\n1=" + line(0, "xp") + "\n" +
            "[common_64_before]\n1=" + line(0, "w64") + "\n" + "[common_32_after]\n1=" + line(0, "ca1") +
            "\n1_op=-k\n2=missing-program\n3=" + line(0, "ca3") + "\n");
  AddService("PrintHubE01");
  EXPECT_EQ(Run(Args({"/v", "PrintHubE01"})), 0) << output_;
  test::WaitFor([&] { return test::ReadFile(record).find("ca1") != std::string::npos; }, std::chrono::seconds(10));
  const std::string got = test::ReadFile(record);
  for (const char* tag : {"cb1", "cb2", "cb3", "cb4", "sb1", "sb2", "ca1", "ca3"}) EXPECT_NE(got.find(tag), std::string::npos) << tag;
  for (const char* tag : {"never", "xp", "w64"}) EXPECT_EQ(got.find(tag), std::string::npos) << tag;
  EXPECT_NE(got.find("@exe"), std::string::npos);  // run from the exe folder
  EXPECT_LT(got.find("cb2"), got.find("sb1"));     // the common section first
  EXPECT_TRUE(Says("[SuitePatcher] error an invalid option (-x)\n")) << output_;
  EXPECT_FALSE(Says("invalid option (-ab)"));
  EXPECT_TRUE(Says("exit code c2.\n")) << output_;  // 0xC2 accepted
  EXPECT_TRUE(Says("[SuitePatcher] error CreateProcess() missing-program. ErrorCode="));
  EXPECT_EQ(Query("PrintHubE01").state, ServiceState::Running);
}

TEST_F(SuitePatcherRun, AFailingPhaseEndsTheRun) {
  const std::string record = (base_ / "record.txt").string();
  struct Case {
    const char* what;
    std::string list;
    bool copied;  // the phase "after" failed: files copied, services left stopped
  };
  const std::vector<Case> cases = {
      {"exit code outside the list", "[7_32_before]\n1=helper exit 5 " + record + "\n1_op=-q,0,3010\n", false},
      {"abort on a start failure", "[common_32_before]\n1=missing-program\n1_op=-a\n", false},
      {"program outside the exe folder", "[common_32_before]\n1=/bin/true\n1_op=-a\n", false},
      {"after fails", "[common_32_after]\n1=helper exit 5 " + record + "\n1_op=-q,0\n", true},
  };
  const pid_t hub = AddService("PrintHubE01");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(dest_ / "PrintHub", "old hub");
    WriteList(c.list);
    StartService("PrintHubE01");
    test::WaitFor([&] { return Query("PrintHubE01").state == ServiceState::Running; }, std::chrono::seconds(20));
    EXPECT_EQ(Run(Args({"/v", "PrintHubE01", "/r"})), 1) << output_;
    EXPECT_TRUE(Says("[SuitePatcher] error ExecuteOptionalProcesses()\n")) << output_;
    EXPECT_FALSE(Says("[SuitePatcher] end"));
    EXPECT_EQ(test::ReadFile(dest_ / "PrintHub"), c.copied ? "new hub" : "old hub");
    EXPECT_EQ(Query("PrintHubE01").state, c.copied ? ServiceState::Stopped : ServiceState::Running);
    EXPECT_FALSE(fs::exists(root_.path() / "run" / "reboot.request"));
    Write(dest_ / "Version.INI", VersionIni("1.0.0"));
  }
  (void)hub;
}

TEST_F(SuitePatcherRun, AListOthersMayWriteStartsNothing) {
  const std::string record = (base_ / "record.txt").string();
  WriteList("[common_32_before]\n1=helper exit 0 " + record + "\n");
  fs::permissions(ExeFolder() / "OptionProcessList.ini", fs::perms::others_write, fs::perm_options::add);
  EXPECT_EQ(Run(Args()), 0) << output_;
  EXPECT_FALSE(fs::exists(record));
  EXPECT_TRUE(Says("[SuitePatcher] error CreateProcess() helper exit 0"));
}

TEST_F(SuitePatcherRun, AProgramOfThisRootIsEndedByName) {
  const fs::path program = base_ / "bin" / "QMSpoolWatch";
  fs::create_directories(program.parent_path());
  fs::copy_file(test::BinDir() / "suitepatcher_test_helper", program);
  const pid_t ours = SpawnProcess({program.string(), "sleep"});
  ASSERT_GT(ours, 0);
  children_.push_back(ours);
  // Names compare exactly: another case is another program.
  const fs::path lower = base_ / "bin" / "qmspoolwatch";
  fs::copy_file(test::BinDir() / "suitepatcher_test_helper", lower);
  const pid_t other_case = SpawnProcess({lower.string(), "sleep"});
  ASSERT_GT(other_case, 0);
  children_.push_back(other_case);
  // The same program name under another root is left alone.
  test::TempRoot other;
  const fs::path foreign_program = other.path() / "QMSpoolWatch";
  fs::copy_file(test::BinDir() / "suitepatcher_test_helper", foreign_program);
  SpawnOptions so;
  so.extra_env["ZEL_ROOT"] = other.path().string();
  const pid_t foreign = SpawnProcess({foreign_program.string(), "sleep"}, so);
  ASSERT_GT(foreign, 0);
  children_.push_back(foreign);
  ::setenv("ZEL_ROOT", root_.path().c_str(), 1);
  ASSERT_TRUE(test::WaitFor([&] {
    bool both[2] = {false, false};
    for (const auto& e : ListProcesses()) {
      both[0] = both[0] || (e.pid == ours && e.name == "QMSpoolWatch");
      both[1] = both[1] || (e.pid == other_case && e.name == "qmspoolwatch");
    }
    return both[0] && both[1];
  }, std::chrono::seconds(10)));
  EXPECT_EQ(Run(Args({"/p", "QMSpoolWatch"})), 0) << output_;
  EXPECT_EQ(WaitProcess(ours, std::chrono::seconds(5)).value_or(-1), 128 + SIGKILL);
  EXPECT_TRUE(ProcessRunning(foreign));
  EXPECT_TRUE(ProcessRunning(other_case));
}

// The Controller's Version.INI carries the whole-system version of the
// installation's version file.
TEST(SuitePatcherData, TheControllerVersionIsTheWholeSystemVersion) {
  const fs::path data = test::SourceDir() / "data" / "Controller";
  const auto version = ProfileGet(data / "Version.INI", u"VERSION_INFO", u"VERSION");
  ASSERT_TRUE(version);
  EXPECT_EQ(version, ProfileGet(data / "SoftVersion.ini", u"Version_Info", u"Version"));
}

TEST_F(SuitePatcherRun, AWindowClassOfAServingProgramGetsWmClose) {
  const fs::path record = base_ / "window.txt";
  const pid_t helper =
      SpawnProcess({(test::BinDir() / "suitepatcher_test_helper").string(), "window", "QMSpoolMonitorWnd", record.string()});
  ASSERT_GT(helper, 0);
  children_.push_back(helper);
  ASSERT_TRUE(test::WaitFor([&] { return test::ReadFile(record) == "ready\n"; }, std::chrono::seconds(20)));
  // A class nobody has falls back to program names: nothing runs by that name.
  EXPECT_EQ(Run(Args({"/p", "NoSuchClass", "/p", "QMSpoolMonitorWnd"})), 0) << output_;
  EXPECT_TRUE(test::WaitFor([&] { return test::ReadFile(record) == "ready\nclosed\n"; }, std::chrono::seconds(20)));
  EXPECT_EQ(WaitProcess(helper, std::chrono::seconds(10)).value_or(-1), 0);  // it ended by itself
  ExpectInOrder({"[SuitePatcher] kill process", "[SuitePatcher] copy files", "[SuitePatcher] end"});
}

TEST_F(SuitePatcherRun, AFailedBackupKeepsTheOldBackupAndTheDataFolder) {
  // The data folder cannot be read as a folder: the backup copy fails.
  Write(store_ / "1.0.0" / "old.txt", "old backup");
  fs::remove_all(data_);
  Write(data_, "not a folder");
  EXPECT_NE(Run(Args()), 0) << output_;
  EXPECT_EQ(test::ReadFile(store_ / "1.0.0" / "old.txt"), "old backup");
  EXPECT_EQ(test::ReadFile(data_), "not a folder");
  EXPECT_EQ(test::ReadFile(dest_ / "PrintHub"), "old hub");  // nothing copied after the failed backup
  for (const auto& e : fs::directory_iterator(store_)) EXPECT_EQ(e.path().filename(), "1.0.0");
  EXPECT_TRUE(Says("[SuitePatcher] error SHFileOperation(). ErrorCode="));
}

// The sections a phase reads follow the system's version and whether it has
// a WOW64 system folder: the common one first, then the system's.
TEST(SuitePatcherData, ThePhaseReadsTheSectionsOfTheSystemsVersionAndBits) {
  test::TempRoot root;
  const fs::path exe = root.path() / "exe";
  Write(exe / "OptionProcessList.ini",
        "[common_32_before]\n1=c32\n[common_64_before]\n1=c64\n2=c64b\n[7_32_before]\n1=s7_32\n"
        "[7_64_before]\n1=s7_64\n[XP_32_before]\n1=xp32\n[XP_64_before]\n1=xp64\n[common_64_after]\n1=after64\n");
  struct Case {
    const char* what;
    std::optional<bool> wow64;  // nullopt: the facility is missing, as here
    std::uint32_t major;
    std::vector<std::string> sections;
    std::vector<std::string> commands;
  };
  const Case cases[] = {
      {"no WOW64, 6.1", std::nullopt, 6, {"common_32_before", "7_32_before"}, {"c32", "s7_32"}},
      {"not a WOW64 system, 6.1", false, 6, {"common_32_before", "7_32_before"}, {"c32", "s7_32"}},
      {"a WOW64 system, 6.1", true, 6, {"common_64_before", "7_64_before"}, {"c64", "c64b", "s7_64"}},
      {"a WOW64 system, 5.1", true, 5, {"common_64_before", "XP_64_before"}, {"c64", "c64b", "xp64"}},
      {"no WOW64, 5.1", std::nullopt, 5, {"common_32_before", "XP_32_before"}, {"c32", "xp32"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplaceWow64Answer(c.wow64);
    OsVersion v;
    v.major = c.major;
    SetOsVersion(v);
    EXPECT_EQ(patcher::PhaseSections("before"), c.sections);
    std::vector<patcher::KickEntry> entries;
    EXPECT_EQ(patcher::CKickProcess(exe).ReadList("before", &entries), 0);
    std::vector<std::string> commands;
    for (const auto& e : entries) commands.push_back(e.command);
    EXPECT_EQ(commands, c.commands);
  }
  ReplaceWow64Answer(std::nullopt);
  ResetOsVersion();
  EXPECT_EQ(patcher::PhaseSections("after"), (std::vector<std::string>{"common_32_after", "7_32_after"}));
}

// A replaced file is a new file: a program still running from the old one
// (here a second link to it and an open descriptor) keeps it whole.
TEST_F(SuitePatcherRun, AReplacedFileIsWrittenAsANewFile) {
  const fs::path running = base_ / "running-hub";
  fs::create_hard_link(dest_ / "PrintHub", running);
  const int fd = ::open((dest_ / "PrintHub").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Run(Args()), 0) << output_;
  EXPECT_EQ(test::ReadFile(dest_ / "PrintHub"), "new hub");
  EXPECT_EQ(test::ReadFile(running), "old hub");
  char text[16] = {};
  EXPECT_EQ(::pread(fd, text, sizeof text, 0), 7);
  EXPECT_EQ(std::string(text), "old hub");
  ::close(fd);
  for (const auto& e : fs::recursive_directory_iterator(dest_))
    EXPECT_EQ(e.path().string().find(".~"), std::string::npos) << e.path();  // no temporary left
}

// A service whose start never completes holds the updater only for the
// bounded wait (the settings' ServiceWaitTime, two seconds here instead of
// sixty, ten times a helper service's start); the next service still starts
// and the run reports failure.
TEST_F(SuitePatcherRun, AServiceThatNeverRunsHoldsTheStartOnlyForItsWait) {
  ASSERT_EQ(RegCreateKey(RegHive::LocalMachine, patcher::kSuitePatcherSettingsKey), RegResult::Ok);
  ASSERT_EQ(RegSetValue(RegHive::LocalMachine, patcher::kSuitePatcherSettingsKey, u"ServiceWaitTime",
                        RegValue::DWord(2000)),
            RegResult::Ok);
  AddService("StuckE01", false, "stuck-start-service");
  const pid_t hub = AddService("PrintHubE01");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(Args({"/v", "StuckE01", "/v", "PrintHubE01"})), 1) << output_;
  const auto held = std::chrono::steady_clock::now() - started;
  EXPECT_GE(held, std::chrono::seconds(2));
  EXPECT_LT(held, std::chrono::seconds(60)) << "the wait given, not the default one";
  ExpectInOrder({"[SuitePatcher] start service", "[SuitePatcher] error (ControlService)",
                 "[SuitePatcher] error (start service)", "[SuitePatcher] end"});
  const ServiceInfo info = Query("PrintHubE01");
  EXPECT_EQ(info.state, ServiceState::Running);
  EXPECT_NE(info.pid, hub);
  EXPECT_EQ(test::ReadFile(dest_ / "PrintHub"), "new hub");
  const ServiceInfo stuck = Query("StuckE01");
  EXPECT_EQ(stuck.state, ServiceState::StartPending);
  if (stuck.pid > 0) ::kill(stuck.pid, SIGKILL);
}

// Programs the exe folder only seems to hold, or that others may rewrite,
// are not started: the start fails as the phase treats a failed start.
TEST_F(SuitePatcherRun, OnlyTrustedProgramsOfTheExeFolderAreStarted) {
  const std::string record = (base_ / "record.txt").string();
  struct Case {
    const char* what;
    std::function<void()> lay;  // after the list and the helper are in place
    const char* command;
    bool runs;
  };
  const fs::path outside = base_ / "outside-helper";
  fs::copy_file(test::BinDir() / "suitepatcher_test_helper", outside);
  const std::vector<Case> cases = {
      {"the helper itself", [] {}, "helper", true},
      {"by its absolute path", [] {}, nullptr, true},
      {"writable by others", [&] { fs::permissions(ExeFolder() / "helper", fs::perms::others_write, fs::perm_options::add); },
       "helper", false},
      {"a link out of the folder", [&] { fs::create_symlink(outside, ExeFolder() / "linked"); }, "linked", false},
      {"a path up and out", [] {}, "../../outside-helper", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(ExeFolder());
    fs::remove(record);
    const std::string program = c.command ? c.command : (ExeFolder() / "helper").string();
    WriteList("[common_32_before]\n1=" + program + " exit 0 " + record + "\n1_op=-a\n");
    c.lay();
    EXPECT_EQ(Run(Args()), c.runs ? 0 : 1) << output_;
    EXPECT_EQ(fs::exists(record), c.runs) << output_;
    EXPECT_EQ(Says("[SuitePatcher] error CreateProcess() "), !c.runs) << output_;
  }
}

// The command line as the updater reads it: exact lower-case switches, the
// first of a single switch, /v and /p gathered to ten, and a switch
// without a value taking its own text.
TEST(SuitePatcherOptions, SwitchesAndValuesAreReadAsTheCommandLineGivesThem) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string source, dest, data, backup;  // "-" for none
    std::vector<std::string> services, processes;
    bool reboot, force;
  };
  std::vector<std::string> eleven;
  std::vector<std::string> ten;
  for (int i = 1; i <= 11; ++i) {
    eleven.insert(eleven.end(), {"/p", "P" + std::to_string(i)});
    if (i <= 10) ten.push_back("P" + std::to_string(i));
  }
  const std::vector<Case> cases = {
      {"the print server's switches",
       {"/s", "/u/Controller", "/d", "/i/Controller", "/t", "/data", "/b", "/store", "/v", "A", "/v", "B", "/r", "/f"},
       "/u/Controller", "/i/Controller", "/data", "/store", {"A", "B"}, {}, true, true},
      {"the first of a single switch counts", {"/s", "one", "/s", "two", "/d", "x", "/d", "y"},
       "one", "x", "-", "-", {}, {}, false, false},
      {"upper case is no switch", {"/S", "a", "/D", "b", "/R"}, "-", "-", "-", "-", {}, {}, false, false},
      {"a value that is a switch", {"/s", "/d", "dest"}, "/s", "dest", "-", "-", {}, {}, false, false},
      {"the last switch without a value", {"/d", "dest", "/s"}, "/s", "dest", "-", "-", {}, {}, false, false},
      {"/r and /f take no value", {"/r", "/f", "/s", "src"}, "src", "-", "-", "-", {}, {}, true, true},
      {"/r followed by a word eats it", {"/r", "word", "/d", "dest"}, "-", "dest", "-", "-", {}, {}, true, false},
      {"eleven /p", eleven, "-", "-", "-", "-", {}, ten, false, false},
      {"unknown arguments are skipped", {"-s", "x", "/x", "/v", "S"}, "-", "-", "-", "-", {"S"}, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> storage = {"SuitePatcher"};
    storage.insert(storage.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& a : storage) argv.push_back(a.data());
    const patcher::PatchOptions o = patcher::ParsePatchOptions(static_cast<int>(argv.size()), argv.data());
    const auto text = [](const char* p) { return p ? std::string(p) : std::string("-"); };
    EXPECT_EQ(text(o.source), c.source);
    EXPECT_EQ(text(o.dest), c.dest);
    EXPECT_EQ(text(o.data), c.data);
    EXPECT_EQ(text(o.backup), c.backup);
    EXPECT_EQ(std::vector<std::string>(o.services.begin(), o.services.end()), c.services);
    EXPECT_EQ(std::vector<std::string>(o.processes.begin(), o.processes.end()), c.processes);
    EXPECT_EQ(o.reboot, c.reboot);
    EXPECT_EQ(o.force, c.force);
  }
}

// A reboot the system refuses fails the run; /f makes it forced. Nothing
// starts the services instead.
TEST_F(SuitePatcherRun, ARefusedRebootFailsTheRun) {
  std::vector<bool> calls;
  ReplaceSystemReboot([&](bool force) {
    calls.push_back(force);
    return EPERM;
  });
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "/r /f" : "/r");
    std::vector<std::string> args = Args(force ? std::vector<std::string>{"/r", "/f"} : std::vector<std::string>{"/r"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ::testing::internal::CaptureStderr();
    const int rc = patcher::RunSuitePatcher(static_cast<int>(argv.size()), argv.data(), [](const char*) { return false; });
    output_ = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 1) << output_;
    ExpectInOrder({"[SuitePatcher] copy files", "RAVUzizUra::ShutdownWindows() AdjustTokenPrivileges() error",
                   "[SuitePatcher] end"});
    EXPECT_FALSE(Says("[SuitePatcher] start service")) << output_;
  }
  ReplaceSystemReboot({});
  EXPECT_EQ(calls, (std::vector<bool>{false, true}));
  EXPECT_EQ(test::ReadFile(dest_ / "PrintHub"), "new hub");
  EXPECT_FALSE(fs::exists(RunFolder() / "reboot.request"));
}

}  // namespace
}  // namespace zel
