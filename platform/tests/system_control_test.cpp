/*
 * Tests the calls that set the clock, power off, reboot and keep the machine awake, without the
 * test machine feeling them. Three means hold the real effects back: a forked child stripped of
 * its effective capabilities, a temporary root under which requests end up as files in the run
 * folder, and replacement functions. The plain names go through a replacement when one is
 * installed and otherwise answer like their Real counterparts. Replacements are process-wide
 * state, so the tests that install one remove it before they end.
 */
#include "platform/system_control.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/root.h"
#include "testsupport/temp_root.h"

namespace zel {
namespace {

// Runs `body` in a child whose effective capabilities are all dropped;
// the child's exit code, or -1 when the drop itself failed.
int WithoutRights(int (*body)()) {
  // Forking keeps the drop out of the test process, whose rights other tests ask for. The child's
  // answer comes back as an eight-bit exit status, enough for the small errno values compared
  // here, such as EPERM, which is 1.
  pid_t pid = ::fork();
  if (pid == 0) {
    __user_cap_header_struct header{};
    // Version 3 describes 64 capabilities in two 32-bit halves, hence the array of two below.
    header.version = _LINUX_CAPABILITY_VERSION_3;
    __user_cap_data_struct data[2]{};
    // Reading the current sets first lets the write below clear the effective bits alone and keep
    // permitted and inheritable as they were. Codes 250 to 252 reach the caller unchanged and
    // equal neither 0 nor EPERM, so the expectations fail on them. _exit skips the exit handlers
    // and stream flushing inherited from the parent.
    if (::syscall(SYS_capget, &header, data) != 0) ::_exit(250);
    data[0].effective = data[1].effective = 0;
    if (::syscall(SYS_capset, &header, data) != 0) ::_exit(251);
    // Never reach the real actions while a right is still held.
    if (HasEffectiveCapability(CAP_SYS_TIME) || HasEffectiveCapability(CAP_SYS_BOOT)) ::_exit(252);
    ::_exit(body());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(SystemControl, ClockAndPowerAreRefusedWithoutTheRight) {
  EXPECT_EQ(WithoutRights([] { return SetSystemClockReal(1700000000); }), EPERM);
  EXPECT_EQ(WithoutRights([] { return PowerOffSystemReal(); }), EPERM);
  EXPECT_EQ(WithoutRights([] { return SetSystemClock(1700000000); }), EPERM);
  EXPECT_NE(SystemControlErrorText(EPERM).find("right"), std::string::npos);
}

TEST(SystemControl, UnderAPrivateRootClockAndPowerAreOnlyRecorded) {
  if (!HasEffectiveCapability(CAP_SYS_TIME) || !HasEffectiveCapability(CAP_SYS_BOOT))
    GTEST_SKIP() << "needs the rights of root to show they are not used";
  zel::test::TempRoot root;
  // Never reach the real actions from here unless the root is private.
  ASSERT_TRUE(IsPrivateMachineRoot());
  const auto before = std::chrono::system_clock::now();
  // An hour back: the machine's clock must not follow.
  const std::int64_t wanted =
      std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count() - 3600;
  EXPECT_EQ(SetSystemClockReal(wanted), 0);
  EXPECT_EQ(SetSystemClock(wanted), 0);
  EXPECT_EQ(PowerOffSystemReal(), 0);
  EXPECT_EQ(PowerOffSystem(), 0);
  // Had a call moved the clock, this reading would lie about 3600 seconds before the first one.
  EXPECT_GE(std::chrono::system_clock::now(), before);
  std::ifstream clock(RunFolder() / "clock.request");
  std::string text;
  std::getline(clock, text);
  EXPECT_EQ(text, std::to_string(wanted));
  EXPECT_TRUE(std::filesystem::exists(RunFolder() / "power.request"));
}

TEST(SystemControl, OnlyAnotherRootThanTheSystemsOwnIsPrivate) {
  const char* saved = std::getenv("ZEL_ROOT");
  // Copied because setenv and unsetenv may invalidate what getenv returned; afterwards the pointer
  // is only tested for null.
  const std::string previous = saved ? saved : "";
  unsetenv("ZEL_ROOT");
  EXPECT_FALSE(IsPrivateMachineRoot());
  setenv("ZEL_ROOT", "/var/lib/qm8200", 1);
  EXPECT_FALSE(IsPrivateMachineRoot());
  setenv("ZEL_ROOT", "/var/lib/qm8200/", 1);
  EXPECT_FALSE(IsPrivateMachineRoot());
  setenv("ZEL_ROOT", "/tmp/elsewhere", 1);
  EXPECT_TRUE(IsPrivateMachineRoot());
  if (saved) setenv("ZEL_ROOT", previous.c_str(), 1);
  else unsetenv("ZEL_ROOT");
}

// The answer is EINVAL with or without the right, which lets the replacement test call the real
// setter with -5 and leave the clock alone.
TEST(SystemControl, NegativeTimeIsRefusedBeforeAnythingElse) {
  EXPECT_EQ(SetSystemClockReal(-1), EINVAL);
}

TEST(SystemControl, ReplacementsTakeTheCallsUntilRestored) {
  std::vector<std::int64_t> clocks;
  int powers = 0;
  // The lambdas hold references to this test's locals, so both must be removed before the test
  // returns.
  ReplaceSystemClockSetter([&](std::int64_t s) {
    clocks.push_back(s);
    return 0;
  });
  ReplaceSystemPowerOff([&] {
    ++powers;
    return EPERM;
  });
  EXPECT_EQ(SetSystemClock(1234), 0);
  EXPECT_EQ(PowerOffSystem(), EPERM);
  EXPECT_EQ(clocks, std::vector<std::int64_t>{1234});
  EXPECT_EQ(powers, 1);
  ReplaceSystemClockSetter(nullptr);
  ReplaceSystemPowerOff(nullptr);
  // Restored: the real function answers (refused for a negative time).
  EXPECT_EQ(SetSystemClock(-5), EINVAL);
  EXPECT_EQ(clocks.size(), 1u);
}

TEST(SystemControl, KeepingAwakeAnswersWhetherItWasAskedBefore) {
  std::vector<bool> asked;
  ReplaceSystemAwakeKeeper([&](bool keep) {
    // Answers with the previous request: the first call finds no history and gives false, the
    // second finds true.
    const bool before = !asked.empty() && asked.back();
    asked.push_back(keep);
    return before;
  });
  EXPECT_FALSE(KeepSystemAwake(true));
  EXPECT_TRUE(KeepSystemAwake(false));
  EXPECT_EQ(asked, (std::vector<bool>{true, false}));
  ReplaceSystemAwakeKeeper(nullptr);
  // The real one (an inhibitor only where the login manager runs).
  EXPECT_FALSE(KeepSystemAwake(true));
  // The real keeper follows the same rule, and this sequence ends with nothing kept awake.
  EXPECT_TRUE(KeepSystemAwake(false));
  EXPECT_FALSE(KeepSystemAwake(false));
  EXPECT_EQ(asked.size(), 2u);
}

}  // namespace
}  // namespace zel

namespace zel {
namespace {

std::string RunFile(const char* name) {
  std::ifstream f(RunFolder() / name);
  std::string text;
  std::getline(f, text);
  return text;
}

// Outside the service manager's system mode a restart is only recorded,
// with or without the right to restart.
TEST(SystemControl, RebootOutsideSystemModeIsOnlyRecorded) {
  ::setenv("ZEL_SERVICE_MODE", "root", 1);
  zel::test::TempRoot root;
  struct Case {
    bool force;
    const char* text;
  };
  for (const Case& c : {Case{false, "reboot"}, Case{true, "reboot force"}}) {
    // Removed before each call, so that a file left by the previous one cannot satisfy the check.
    std::filesystem::remove(RunFolder() / "reboot.request");
    EXPECT_EQ(RebootSystemReal(c.force), 0);
    EXPECT_EQ(RunFile("reboot.request"), c.text);
    std::filesystem::remove(RunFolder() / "reboot.request");
    EXPECT_EQ(RebootSystem(c.force), 0);
    EXPECT_EQ(RunFile("reboot.request"), c.text);
  }
  std::filesystem::remove(RunFolder() / "reboot.request");
  // The child writes to the same file system, so its request can be read here after it has exited.
  EXPECT_EQ(WithoutRights([] { return RebootSystemReal(true); }), 0);
  EXPECT_EQ(RunFile("reboot.request"), "reboot force");
  // Unlike a reboot, powering off needs the right even when it would only be recorded.
  EXPECT_EQ(PowerOffSystemReal(), HasEffectiveCapability(CAP_SYS_BOOT) ? 0 : EPERM);
  if (HasEffectiveCapability(CAP_SYS_BOOT)) EXPECT_EQ(RunFile("power.request"), "poweroff");
  ::unsetenv("ZEL_SERVICE_MODE");
}

TEST(SystemControl, RebootCanBeReplaced) {
  zel::test::TempRoot root;
  std::vector<bool> calls;
  ReplaceSystemReboot([&](bool force) {
    calls.push_back(force);
    return EPERM;
  });
  EXPECT_EQ(RebootSystem(true), EPERM);
  EXPECT_EQ(RebootSystem(false), EPERM);
  ReplaceSystemReboot({});
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
  EXPECT_FALSE(std::filesystem::exists(RunFolder() / "reboot.request"));
}

}  // namespace
}  // namespace zel
