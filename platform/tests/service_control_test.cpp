#include "platform/service_control.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/root.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

// Every test works on a fresh private root in root mode: never the
// machine's systemd.
class ServiceControl : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("ZEL_SERVICE_MODE", "root", 1); }
  void TearDown() override {
    for (const std::string& name : started_) {
      pid_t pid = 0;
      StopService(name, &pid);
      if (pid > 0) WaitProcessGone(pid, std::chrono::seconds(10));
    }
    ::unsetenv("ZEL_SERVICE_MODE");
  }
  ServiceDefinition HelperService(const std::string& name, std::vector<std::string> extra = {}) {
    ServiceDefinition d;
    d.name = name;
    d.argv = {(test::BinDir() / "platform_test_helper").string(), "service", name};
    d.argv.insert(d.argv.end(), extra.begin(), extra.end());
    return d;
  }
  std::vector<std::string> started_;
  test::TempRoot root_;
};

std::string RunTool(const std::vector<std::string>& argv, int* rc = nullptr) {
  std::string out;
  SpawnOptions so;
  so.stderr_to_stdout = true;
  const int code = RunProcess(argv, &out, std::chrono::seconds(60), so);
  if (rc) *rc = code;
  return out;
}

TEST_F(ServiceControl, NeverTakesSystemModeOnAPrivateRoot) {
  EXPECT_FALSE(ServiceSystemMode());
  ::unsetenv("ZEL_SERVICE_MODE");
  EXPECT_FALSE(ServiceSystemMode());  // the root is private
  EXPECT_EQ(UnitFolder(), MachineRoot() / "etc" / "systemd" / "system");
}

TEST_F(ServiceControl, EscapesNamesAsSystemdEscapeDoes) {
  for (const std::string name : {"PrintHubE01", "Nightly clean", "a/b", ".hidden", "x-y", "50%$", "a.b:c_d",
                                 "Grüße", "tab\tname"}) {
    std::string expected = RunTool({"systemd-escape", "--", name});
    while (!expected.empty() && expected.back() == '\n') expected.pop_back();
    EXPECT_EQ(SystemdEscape(name), expected) << name;
  }
  EXPECT_EQ(ServiceUnitName("PrintHubE01"), "qm8200-PrintHubE01.service");
  EXPECT_EQ(ServiceUnitName(""), "");
  EXPECT_EQ(TimerTaskUnitName("Nightly clean", ".timer"), "qm8200-task-Nightly\\x20clean.timer");
}

TEST_F(ServiceControl, CommandLinesRoundTrip) {
  const std::vector<std::vector<std::string>> cases = {
      {"/bin/true"},
      {"/bin/true", "-v", "a b"},
      {"/opt/Norvo QM-8200/prog", "50%", "$HOME", "back\\slash", "quo\"te", "it's", ""},
      {"/bin/echo", ";", "x;y"},
  };
  for (const auto& argv : cases) {
    const std::string text = UnitCommandLine(argv);
    ASSERT_FALSE(text.empty());
    std::vector<std::string> back;
    ASSERT_TRUE(SplitUnitCommandLine(text, &back)) << text;
    EXPECT_EQ(back, argv) << text;
  }
  EXPECT_EQ(UnitCommandLine({"/bin/true", "-v", "a b"}), "/bin/true -v \"a b\"");
  EXPECT_EQ(UnitCommandLine({"/bin/echo", "100%", "$x"}), "/bin/echo 100%% $$x");
  EXPECT_EQ(UnitCommandLine({"/bin/echo", "a\nb"}), "");
  std::vector<std::string> argv;
  EXPECT_FALSE(SplitUnitCommandLine("/bin/true \"open", &argv));
}

TEST_F(ServiceControl, CreatedUnitVerifiesAndEnablesAsSystemctlSees) {
  ASSERT_EQ(CreateService(HelperService("PrintHubE01", {"with blank", "50%"})), 0);
  const fs::path unit = UnitFolder() / "qm8200-PrintHubE01.service";
  ASSERT_TRUE(fs::exists(unit));
  const std::string text = test::ReadFile(unit);
  EXPECT_NE(text.find("Type=simple\n"), std::string::npos);
  EXPECT_NE(text.find("KillMode=process\n"), std::string::npos);
  EXPECT_NE(text.find("WantedBy=multi-user.target\n"), std::string::npos);
  EXPECT_NE(text.find("Environment=\"ZEL_ROOT=" + MachineRoot().string() + "\"\n"), std::string::npos);
  int rc = -1;
  const std::string verify = RunTool({"systemd-analyze", "verify", unit.string()}, &rc);
  EXPECT_EQ(rc, 0) << verify;

  EXPECT_TRUE(ServiceInstalled("PrintHubE01"));
  EXPECT_FALSE(ServiceEnabled("PrintHubE01"));
  ASSERT_EQ(EnableService("PrintHubE01"), 0);
  EXPECT_TRUE(ServiceEnabled("PrintHubE01"));
  const std::string root_arg = "--root=" + MachineRoot().string();
  EXPECT_EQ(RunTool({"systemctl", root_arg, "is-enabled", "qm8200-PrintHubE01.service"}), "enabled\n");
  EXPECT_TRUE(fs::is_symlink(UnitFolder() / "multi-user.target.wants" / "qm8200-PrintHubE01.service"));
  ASSERT_EQ(DisableService("PrintHubE01"), 0);
  EXPECT_FALSE(ServiceEnabled("PrintHubE01"));
  EXPECT_EQ(RunTool({"systemctl", root_arg, "is-enabled", "qm8200-PrintHubE01.service"}), "disabled\n");
}

TEST_F(ServiceControl, WithoutSystemctlTheSameLinksAreMade) {
  ASSERT_EQ(CreateService(HelperService("LinkE01")), 0);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const fs::path empty = MachineRoot() / "empty-path";
  fs::create_directories(empty);
  ::setenv("PATH", empty.c_str(), 1);
  const int enabled = EnableService("LinkE01");
  const bool seen = ServiceEnabled("LinkE01");
  ::setenv("PATH", path.c_str(), 1);
  ASSERT_EQ(enabled, 0);
  EXPECT_TRUE(seen);
  const fs::path link = UnitFolder() / "multi-user.target.wants" / "qm8200-LinkE01.service";
  EXPECT_EQ(fs::read_symlink(link), "/etc/systemd/system/qm8200-LinkE01.service");
  // ... which systemctl takes for its own.
  EXPECT_EQ(RunTool({"systemctl", "--root=" + MachineRoot().string(), "is-enabled", "qm8200-LinkE01.service"}),
            "enabled\n");
  ::setenv("PATH", empty.c_str(), 1);
  const int disabled = DisableService("LinkE01");
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(disabled, 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST_F(ServiceControl, RefusesWhatAUnitCannotHold) {
  ServiceDefinition d = HelperService("Svc");
  d.argv[0] = "platform_test_helper";
  EXPECT_EQ(CreateService(d), EINVAL);
  d = HelperService("Svc", {"line\nExecStartPre=/bin/false"});
  EXPECT_EQ(CreateService(d), EINVAL);
  d = HelperService("Svc\n[Service]");
  EXPECT_EQ(CreateService(d), EINVAL);
  EXPECT_EQ(CreateService(HelperService("")), EINVAL);
  EXPECT_EQ(CreateService(HelperService(std::string(250, 'a'))), EINVAL);  // unit name over 255
  EXPECT_EQ(CreateTimerTask({std::string(60, '-'), {"/bin/true"}}), EINVAL);
  EXPECT_FALSE(fs::exists(UnitFolder()) && !fs::is_empty(UnitFolder()));
  EXPECT_EQ(EnableService("Svc"), ENOENT);
  EXPECT_EQ(StartService("Svc"), ENOENT);
  ServiceInfo info;
  EXPECT_EQ(QueryService("Svc", &info), ENOENT);
  EXPECT_EQ(DeleteService("Svc"), ENOENT);
}

TEST_F(ServiceControl, StartRunsTheUnitsCommandInANewSessionAndStopEndsIt) {
  const ServiceDefinition d = HelperService("TraceCollectorE01", {"a b", "100%"});
  ASSERT_EQ(CreateService(d), 0);
  ServiceInfo info;
  ASSERT_EQ(QueryService("TraceCollectorE01", &info), 0);
  EXPECT_TRUE(info.installed);
  EXPECT_EQ(info.state, ServiceState::Stopped);
  EXPECT_EQ(info.pid, 0);

  pid_t pid = 0;
  ASSERT_EQ(StartService("TraceCollectorE01", &pid), 0);
  started_.push_back("TraceCollectorE01");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(test::WaitFor([&] {
    return QueryService("TraceCollectorE01", &info) == 0 && info.state == ServiceState::Running;
  }));
  EXPECT_EQ(info.pid, pid);
  EXPECT_EQ(ProcessCommandLine(pid), d.argv);
  EXPECT_EQ(ProcessEnvironmentValue(pid, "ZEL_ROOT"), MachineRoot().string());
  EXPECT_EQ(::getsid(pid), pid);
  EXPECT_EQ(StartService("TraceCollectorE01"), EALREADY);

  pid_t stopped = 0;
  ASSERT_EQ(StopService("TraceCollectorE01", &stopped), 0);
  EXPECT_EQ(stopped, pid);
  ASSERT_TRUE(WaitProcessGone(pid, std::chrono::seconds(30)));
  ASSERT_EQ(QueryService("TraceCollectorE01", &info), 0);
  EXPECT_EQ(info.state, ServiceState::Stopped);
  EXPECT_EQ(info.pid, 0);
  EXPECT_EQ(StopService("TraceCollectorE01"), ESRCH);
}

TEST_F(ServiceControl, AKilledServiceCountsAsStopped) {
  ASSERT_EQ(CreateService(HelperService("Killed")), 0);
  pid_t pid = 0;
  ASSERT_EQ(StartService("Killed", &pid), 0);
  ServiceInfo info;
  ASSERT_TRUE(test::WaitFor([&] { return QueryService("Killed", &info) == 0 && info.state == ServiceState::Running; }));
  ::kill(pid, SIGKILL);
  ASSERT_TRUE(WaitProcessGone(pid, std::chrono::seconds(30)));
  ASSERT_EQ(QueryService("Killed", &info), 0);
  EXPECT_EQ(info.state, ServiceState::Stopped);
  EXPECT_EQ(info.pid, 0);
  // ... and it starts again.
  ASSERT_EQ(StartService("Killed", &pid), 0);
  started_.push_back("Killed");
  ASSERT_TRUE(test::WaitFor([&] { return QueryService("Killed", &info) == 0 && info.pid == pid; }));
}

TEST_F(ServiceControl, DeleteStopsDisablesAndRemoves) {
  ASSERT_EQ(CreateService(HelperService("EventRelayE01")), 0);
  ASSERT_EQ(EnableService("EventRelayE01"), 0);
  pid_t pid = 0;
  ASSERT_EQ(StartService("EventRelayE01", &pid), 0);
  ServiceInfo info;
  ASSERT_TRUE(
      test::WaitFor([&] { return QueryService("EventRelayE01", &info) == 0 && info.state == ServiceState::Running; }));
  ASSERT_EQ(DeleteService("EventRelayE01"), 0);
  EXPECT_FALSE(ProcessRunning(pid));
  EXPECT_FALSE(fs::exists(UnitFolder() / "qm8200-EventRelayE01.service"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(UnitFolder() / "multi-user.target.wants" / "qm8200-EventRelayE01.service")));
  EXPECT_FALSE(ServiceInstalled("EventRelayE01"));
}

TEST_F(ServiceControl, AServiceStuckInItsStartIsStartPendingAndKilledAtItsRemoval) {
  ServiceDefinition d = HelperService("Stuck");
  d.argv[1] = "stuck-start-service";
  ASSERT_EQ(CreateService(d), 0);
  pid_t pid = 0;
  ASSERT_EQ(StartService("Stuck", &pid), 0);
  ServiceInfo info;
  ASSERT_TRUE(test::WaitFor([&] { return ReadServiceStatus("Stuck").has_value(); }));
  ASSERT_EQ(QueryService("Stuck", &info), 0);
  EXPECT_EQ(info.state, ServiceState::StartPending);
  EXPECT_EQ(info.pid, pid);
  EXPECT_EQ(StartService("Stuck"), EALREADY);
  // The stop signal waits unread: killed at the time-out.
  EXPECT_EQ(StopServiceAndWait("Stuck", std::chrono::milliseconds(300)), 0);
  EXPECT_FALSE(ProcessRunning(pid));
  // Killed in its start: its last report says start pending, it is stopped.
  ASSERT_EQ(ReadServiceStatus("Stuck")->state, ServiceState::StartPending);
  ASSERT_EQ(QueryService("Stuck", &info), 0);
  EXPECT_EQ(info.state, ServiceState::Stopped);
  EXPECT_EQ(info.pid, 0);
  std::filesystem::remove(RunFolder() / "services" / "Stuck.status");
  ASSERT_EQ(StartService("Stuck", &pid), 0);
  ASSERT_TRUE(test::WaitFor([&] { return ReadServiceStatus("Stuck").has_value(); }));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(DeleteService("Stuck", std::chrono::milliseconds(500)), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_FALSE(ProcessRunning(pid));
  EXPECT_FALSE(ServiceInstalled("Stuck"));
}

TEST_F(ServiceControl, AStopWithinTheTimeOutKillsNothing) {
  ASSERT_EQ(CreateService(HelperService("Quick")), 0);
  pid_t pid = 0;
  ASSERT_EQ(StartService("Quick", &pid), 0);
  ServiceInfo info;
  ASSERT_TRUE(test::WaitFor([&] { return QueryService("Quick", &info) == 0 && info.state == ServiceState::Running; }));
  EXPECT_EQ(StopServiceAndWait("Quick", std::chrono::seconds(20)), 0);
  EXPECT_FALSE(ProcessRunning(pid));
  // The host reported its own stop: the service ended by itself.
  EXPECT_EQ(ReadServiceStatus("Quick")->state, ServiceState::Stopped);
  EXPECT_EQ(StopServiceAndWait("Quick"), ESRCH);
}

TEST_F(ServiceControl, TimerTaskIsATimerAndAOneshotService) {
  ASSERT_EQ(CreateTimerTask({"Nightly clean", {"/bin/true", "-v", "a b"}}), 0);
  const fs::path timer = UnitFolder() / "qm8200-task-Nightly\\x20clean.timer";
  const fs::path service = UnitFolder() / "qm8200-task-Nightly\\x20clean.service";
  ASSERT_TRUE(fs::exists(timer));
  ASSERT_TRUE(fs::exists(service));
  EXPECT_TRUE(TimerTaskExists("Nightly clean"));
  UnitFile t, s;
  ASSERT_TRUE(ReadUnitFile(timer, &t));
  ASSERT_TRUE(ReadUnitFile(service, &s));
  EXPECT_EQ(t.Values("Timer.OnCalendar"), std::vector<std::string>{"*-*-* 04:00:00"});
  EXPECT_EQ(t.Values("Install.WantedBy"), std::vector<std::string>{"timers.target"});
  EXPECT_EQ(s.Values("Service.Type"), std::vector<std::string>{"oneshot"});
  EXPECT_EQ(s.Values("Service.ExecStart"), std::vector<std::string>{"/bin/true -v \"a b\""});
  EXPECT_EQ(s.Values("Service.User"), std::vector<std::string>{"root"});
  EXPECT_EQ(s.Values("Service.Nice"), std::vector<std::string>{"-10"});
  EXPECT_EQ(s.Values("Service.TimeoutStartSec"), std::vector<std::string>{"infinity"});
  int rc = -1;
  const std::string verify = RunTool({"systemd-analyze", "verify", timer.string(), service.string()}, &rc);
  EXPECT_EQ(rc, 0) << verify;
  const std::string root_arg = "--root=" + MachineRoot().string();
  EXPECT_EQ(RunTool({"systemctl", root_arg, "is-enabled", timer.filename().string()}), "enabled\n");

  // The same name again replaces it.
  ASSERT_EQ(CreateTimerTask({"Nightly clean", {"/bin/false"}}), 0);
  ASSERT_TRUE(ReadUnitFile(service, &s));
  EXPECT_EQ(s.Values("Service.ExecStart"), std::vector<std::string>{"/bin/false"});
  EXPECT_EQ(RunTool({"systemctl", root_arg, "is-enabled", timer.filename().string()}), "enabled\n");

  ASSERT_EQ(DeleteTimerTask("Nightly clean"), 0);
  EXPECT_FALSE(fs::exists(timer));
  EXPECT_FALSE(fs::exists(service));
  EXPECT_FALSE(fs::exists(fs::symlink_status(UnitFolder() / "timers.target.wants" / timer.filename())));
  EXPECT_EQ(DeleteTimerTask("Nightly clean"), ENOENT);
  EXPECT_EQ(CreateTimerTask({"Bad", {"true"}}), EINVAL);
  EXPECT_FALSE(TimerTaskExists("Bad"));
}

TEST(ProcessList, ListsThisProcessAndAChildByProgramName) {
  const auto list = ListProcesses();
  bool self = false;
  for (const auto& e : list)
    if (e.pid == ::getpid()) self = e.name == fs::read_symlink("/proc/self/exe").filename().string();
  EXPECT_TRUE(self);
  const pid_t child = SpawnProcess({"sleep", "30"});
  ASSERT_GT(child, 0);
  bool found = false;
  for (const auto& e : ListProcesses())
    if (e.pid == child) found = e.name == "sleep";
  EXPECT_TRUE(found);
  EXPECT_EQ(ProcessCommandLine(child), (std::vector<std::string>{"sleep", "30"}));
  EXPECT_TRUE(ProcessRunning(child));
  ::kill(child, SIGKILL);
  // Killed and not yet reaped: alive to kill(), no longer running.
  ASSERT_TRUE(WaitProcessGone(child, std::chrono::seconds(30)));
  EXPECT_TRUE(ProcessAlive(child));
  WaitProcess(child);
  EXPECT_FALSE(ProcessAlive(child));
}

}  // namespace
}  // namespace zel
