// Waiting for a program's end on its process descriptor: the exit code of a
// program that ends before the wait, while it waits or on a signal; a
// program still running at the time-out is left running (or, run to its
// end, killed, and one that cannot start gives -1); the end is left to be
// reaped by the program's owner.
#include <signal.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "testsupport/child.h"
#include "testsupport/exit_wait.h"

namespace {

using namespace std::chrono_literals;
using zel::test::AwaitEnd;
using zel::test::Child;
using zel::test::RunToEnd;
using zel::test::WaitEnd;

TEST(ExitWait, RunToEndGivesTheExitCodeOfAProgramThatEndsByItself) {
  EXPECT_EQ(RunToEnd({"sh", "-c", "exit 0"}, 30s), 0);
  EXPECT_EQ(RunToEnd({"sh", "-c", "exit 3"}, 30s), 3);
  EXPECT_EQ(RunToEnd({"sh", "-c", "sleep 0.2; exit 7"}, 30s), 7);
  EXPECT_EQ(RunToEnd({"sh", "-c", "kill -TERM $$"}, 30s), 128 + SIGTERM);
}

TEST(ExitWait, RunToEndKillsAProgramStillRunningAtTheTimeOut) {
  EXPECT_EQ(RunToEnd({"sleep", "600"}, 50ms), -1);
  EXPECT_EQ(RunToEnd({"/nonexistent/program"}, 30s), -1);
}

TEST(ExitWait, AProgramThatEndedBeforeTheWaitGivesItsCode) {
  Child child({"sh", "-c", "exit 5"});
  ASSERT_TRUE(child.Started());
  // Its end is there to be seen and left to the child's owner to reap.
  ASSERT_EQ(AwaitEnd(child.Pid(), 30s), std::optional<bool>(true));
  EXPECT_EQ(AwaitEnd(child.Pid(), 0ms), std::optional<bool>(true));
  EXPECT_TRUE(zel::ProcessAlive(child.Pid()));
  EXPECT_EQ(WaitEnd(child, 30s), 5);
}

TEST(ExitWait, AProgramStillRunningAtTheTimeOutRunsOnAndEndsOnItsSignal) {
  Child child({"sleep", "600"});
  ASSERT_TRUE(child.Started());
  EXPECT_EQ(AwaitEnd(child.Pid(), 0ms), std::optional<bool>(false));
  EXPECT_EQ(WaitEnd(child, 0ms), std::nullopt);
  EXPECT_EQ(WaitEnd(child, 50ms), std::nullopt);
  EXPECT_TRUE(zel::ProcessRunning(child.Pid()));
  child.Signal(SIGTERM);
  EXPECT_EQ(WaitEnd(child, 30s), 128 + SIGTERM);
  EXPECT_FALSE(zel::ProcessAlive(child.Pid()));
}

TEST(ExitWait, TheWaitEndsWithTheProgramWhileItWaits) {
  // Ends after a while of its own, well inside the limit.
  for (const char* pause : {"0", "0.05", "0.3"}) {
    SCOPED_TRACE(pause);
    Child child({"sh", "-c", std::string("sleep ") + pause + "; echo done; exit 9"});
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(WaitEnd(child, 60s), 9);
    EXPECT_EQ(child.ReadLine(10s), std::optional<std::string>("done"));
  }
}

}  // namespace
