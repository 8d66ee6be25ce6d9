// ScheduleRegistrar run as a program on fresh machine roots; its tasks read
// back through systemctl and systemd-analyze.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/root.h"
#include "platform/service_control.h"
#include "services/scheduleregistrar/schedule_registrar.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

class ScheduleRegistrar : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("ZEL_SERVICE_MODE", "root", 1); }
  void TearDown() override { ::unsetenv("ZEL_SERVICE_MODE"); }

  Result Run(const std::vector<std::string>& args) {
    std::vector<std::string> argv{(zel::test::BinDir() / "ScheduleRegistrar").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const fs::path err_file = root_.path() / "stderr.txt";
    const int fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    zel::SpawnOptions so;
    so.stderr_fd = fd;
    Result r;
    r.code = zel::RunProcess(argv, &r.out, std::chrono::seconds(60), so);
    ::close(fd);
    r.err = zel::test::ReadFile(err_file);
    return r;
  }
  fs::path Unit(const std::string& name, const char* suffix) {
    return zel::UnitFolder() / zel::TimerTaskUnitName(name, suffix);
  }
  std::string ExecStart(const std::string& name) {
    zel::UnitFile f;
    if (!zel::ReadUnitFile(Unit(name, ".service"), &f)) return {};
    const auto v = f.Values("Service.ExecStart");
    return v.empty() ? std::string() : v.front();
  }
  std::string IsEnabled(const std::string& name) {
    std::string out;
    zel::RunProcess({"systemctl", "--root=" + zel::MachineRoot().string(), "is-enabled",
                     zel::TimerTaskUnitName(name, ".timer")},
                    &out, std::chrono::seconds(60));
    return out;
  }

  zel::test::TempRoot root_;
};

TEST_F(ScheduleRegistrar, AddsADailyTaskAsAnEnabledTimer) {
  const Result r = Run({"/a", "Nightly clean", "/c", "/bin/true", "/p", "-v \"a b\""});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "\n Success! Task successfully registered. ");
  EXPECT_EQ(IsEnabled("Nightly clean"), "enabled\n");
  EXPECT_EQ(ExecStart("Nightly clean"), "/bin/true -v \"a b\"");
  EXPECT_EQ(Unit("Nightly clean", ".timer").filename(), "qm8200-task-Nightly\\x20clean.timer");
  zel::UnitFile timer, service;
  ASSERT_TRUE(zel::ReadUnitFile(Unit("Nightly clean", ".timer"), &timer));
  ASSERT_TRUE(zel::ReadUnitFile(Unit("Nightly clean", ".service"), &service));
  EXPECT_EQ(timer.Values("Timer.OnCalendar"), std::vector<std::string>{"*-*-* 04:00:00"});
  EXPECT_EQ(service.Values("Service.User"), std::vector<std::string>{"root"});
  EXPECT_EQ(service.Values("Service.Nice"), std::vector<std::string>{"-10"});
  EXPECT_EQ(service.Values("Service.TimeoutStartSec"), std::vector<std::string>{"infinity"});
  std::string out;
  const int rc = zel::RunProcess({"systemd-analyze", "verify", Unit("Nightly clean", ".timer").string(),
                                  Unit("Nightly clean", ".service").string()},
                                 &out, std::chrono::seconds(60));
  EXPECT_EQ(rc, 0) << out;
  // The time the timer names next is four in the morning.
  std::string calendar;
  ASSERT_EQ(zel::RunProcess({"systemd-analyze", "calendar", "*-*-* 04:00:00"}, &calendar, std::chrono::seconds(60)), 0);
  EXPECT_NE(calendar.find("04:00:00"), std::string::npos) << calendar;
}

TEST_F(ScheduleRegistrar, AnotherCommandUnderTheNameReplacesTheTask) {
  ASSERT_EQ(Run({"/a", "Nightly clean", "/c", "/bin/true", "/p", "-v \"a b\""}).code, 0);
  ASSERT_EQ(Run({"/a", "Nightly clean", "/c", "/bin/echo", "/p", "100% $HOME"}).code, 0);
  EXPECT_EQ(ExecStart("Nightly clean"), "/bin/echo 100%% $$HOME");
  EXPECT_EQ(IsEnabled("Nightly clean"), "enabled\n");
  std::vector<std::string> argv;
  ASSERT_TRUE(zel::SplitUnitCommandLine(ExecStart("Nightly clean"), &argv));
  EXPECT_EQ(argv, (std::vector<std::string>{"/bin/echo", "100%", "$HOME"}));
  // One timer and one service for the name.
  int units = 0;
  for (const auto& e : fs::directory_iterator(zel::UnitFolder()))
    if (e.is_regular_file()) ++units;
  EXPECT_EQ(units, 2);
}

TEST_F(ScheduleRegistrar, RemovesATaskAndAMissingOneIsNoFailure) {
  ASSERT_EQ(Run({"/a", "Nightly clean", "/c", "/bin/true"}).code, 0);
  Result r = Run({"/r", "Nightly clean"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(fs::exists(Unit("Nightly clean", ".timer")));
  EXPECT_FALSE(fs::exists(Unit("Nightly clean", ".service")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(zel::UnitFolder() / "timers.target.wants" /
                                             zel::TimerTaskUnitName("Nightly clean", ".timer"))));
  r = Run({"/r", "Nightly clean"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "\n Task not found.");
}

TEST_F(ScheduleRegistrar, AddAndRemoveTogetherOnlyRemove) {
  ASSERT_EQ(Run({"/a", "Keep", "/c", "/bin/true"}).code, 0);
  const Result r = Run({"/a", "Other", "/c", "/bin/true", "/r", "Keep"});
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(zel::TimerTaskExists("Keep"));
  EXPECT_FALSE(zel::TimerTaskExists("Other"));
}

TEST_F(ScheduleRegistrar, WithoutASwitchTheUsageGoesToStandardError) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"/c", "/bin/true"}, {"/A", "x"}}) {
    const Result r = Run(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "usage: ScheduleRegistrar [/a add_taskname /c command [/p parameters]] [/r remove_taskname]\n\n");
  }
  EXPECT_FALSE(fs::exists(zel::UnitFolder()) && !fs::is_empty(zel::UnitFolder()));
}

TEST_F(ScheduleRegistrar, RefusedTasksLeaveNoUnit) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"/a", "Rel", "/c", "true"}, "Failed calling ITask::SetApplicationNamem, error = 0x80070057\n"},
      {{"/a", "NoCommand"}, "Failed calling ITask::SetApplicationNamem, error = 0x80070057\n"},
      {{"/a", "Bad\nname", "/c", "/bin/true"}, "Failed calling NewWorkItem, error = 0x80070057\n"},
      {{"/a", "Ctl", "/c", "/bin/tr\tue"}, "Failed calling ITask::SetApplicationNamem, error = 0x80070057\n"},
      {{"/a", "Par", "/c", "/bin/true", "/p", "a\nExecStartPre=/bin/false"},
       "Failed calling ITask::SetParameters, error = 0x80070057\n"},
      {{"/a", "", "/c", "/bin/true"}, "Failed calling NewWorkItem, error = 0x80070057\n"},
      // Longer than a unit name can be once escaped.
      {{"/a", std::string(80, ' '), "/c", "/bin/true"}, "Failed calling NewWorkItem, error = 0x80070057\n"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, 1) << c.args[1];
    EXPECT_EQ(r.out, c.message) << c.args[1];
  }
  EXPECT_FALSE(fs::exists(zel::UnitFolder()) && !fs::is_empty(zel::UnitFolder()));
  // A refused replacement keeps the task there.
  ASSERT_EQ(Run({"/a", "Kept", "/c", "/bin/true"}).code, 0);
  EXPECT_EQ(Run({"/a", "Kept", "/c", "relative"}).code, 1);
  EXPECT_EQ(ExecStart("Kept"), "/bin/true");
}

TEST_F(ScheduleRegistrar, ANameIsEscapedIntoTheUnitNameNeverAPath) {
  ASSERT_EQ(Run({"/a", "../../etc/evil", "/c", "/bin/true"}).code, 0);
  EXPECT_TRUE(fs::exists(zel::UnitFolder() / "qm8200-task-\\x2e.-..-etc-evil.timer"));
  int units = 0;
  for (const auto& e : fs::recursive_directory_iterator(zel::MachineRoot() / "etc"))
    if (e.is_regular_file()) ++units;
  EXPECT_EQ(units, 2);
  EXPECT_EQ(Run({"/r", "../../etc/evil"}).code, 0);
  EXPECT_FALSE(zel::TimerTaskExists("../../etc/evil"));
}

TEST(ScheduleArguments, SwitchesTakeTheNextArgumentOrTheirOwnText) {
  auto a = ParseScheduleArguments({"/a", "/c", "/c", "x", "/a", "second"});
  EXPECT_EQ(a.add, "/c");
  EXPECT_EQ(a.command, "/c");  // every argument that is a switch takes the next
  a = ParseScheduleArguments({"/a", "n", "/r"});
  EXPECT_EQ(a.remove, "/r");
  a = ParseScheduleArguments({"/R", "n", "-a", "m"});
  EXPECT_FALSE(a.remove);
  EXPECT_FALSE(a.add);
  EXPECT_EQ(ScheduleUsage("/opt/x/ScheduleRegistrar.exe"),
            "usage: ScheduleRegistrar.exe [/a add_taskname /c command [/p parameters]] [/r remove_taskname]\n\n");
}

}  // namespace
