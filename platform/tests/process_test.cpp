#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "testsupport/child.h"

namespace zel {
namespace {

TEST(Process, RunsWithArgumentVectorNotShell) {
  std::string out;
  EXPECT_EQ(RunProcess({"echo", "a b", "$HOME", ";", "ls"}, &out), 0);
  EXPECT_EQ(out, "a b $HOME ; ls\n");
}

TEST(Process, ReportsExitCodesAndMissingPrograms) {
  EXPECT_EQ(RunProcess({"false"}), 1);
  EXPECT_EQ(RunProcess({"/nonexistent/program"}), -1);
  EXPECT_EQ(RunProcess({"sh", "-c", "kill -9 $$"}), 128 + 9);
}

TEST(Process, KillsProgramsThatOverrunTheirTime) {
  EXPECT_EQ(RunProcess({"sleep", "30"}, nullptr, std::chrono::milliseconds(100)), -1);
}

TEST(Process, PassesExtraEnvironment) {
  std::string out;
  SpawnOptions so;
  so.extra_env["ZEL_PROBE"] = "x y";
  EXPECT_EQ(RunProcess({"printenv", "ZEL_PROBE"}, &out, std::chrono::milliseconds(-1), so), 0);
  EXPECT_EQ(out, "x y\n");
}

TEST(Process, FeedsStandardInputThenEndOfFile) {
  std::string out;
  SpawnOptions so;
  so.stdin_data = "secret line\nsecond\n";
  so.new_session = true;
  EXPECT_EQ(RunProcess({"cat"}, &out, std::chrono::seconds(10), so), 0);
  EXPECT_EQ(out, "secret line\nsecond\n");

  so.stdin_data = std::string();  // empty: end of file at once
  out.clear();
  EXPECT_EQ(RunProcess({"cat"}, &out, std::chrono::seconds(10), so), 0);
  EXPECT_EQ(out, "");

  // A child that exits without reading does not hurt the parent.
  so.stdin_data = std::string(1000, 'x');
  EXPECT_EQ(RunProcess({"true"}, nullptr, std::chrono::seconds(10), so), 0);

  // More than a pipe holds is refused rather than blocking.
  so.stdin_data = std::string(4 << 20, 'x');
  EXPECT_EQ(SpawnProcess({"cat"}, so), -1);
  EXPECT_EQ(errno, E2BIG);
}

TEST(Process, JoinsStandardErrorToOutput) {
  std::string out;
  SpawnOptions so;
  so.stderr_to_stdout = true;
  EXPECT_EQ(RunProcess({"sh", "-c", "echo out; echo err >&2"}, &out, std::chrono::seconds(10), so), 0);
  EXPECT_EQ(out, "out\nerr\n");
}

TEST(Process, ChildGetsOnlyStandardDescriptors) {
  // Descriptors a library opened without close-on-exec: a socket, a file, a
  // pipe, one of them past the low numbers.
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  const int file = ::open("/dev/null", O_RDONLY);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const int high = ::fcntl(file, F_DUPFD, 200);
  ASSERT_GE(sock, 0);
  ASSERT_GE(file, 0);
  ASSERT_GE(high, 200);
  // Names each of the parent's descriptors that the shell finds open, and
  // the standard ones.
  std::string probe = "for f in 0 1 2";
  for (int fd : {sock, file, fds[0], fds[1], high}) probe += " " + std::to_string(fd);
  probe += "; do [ -e /proc/$$/fd/$f ] && echo $f; done; true";
  for (bool with_input : {false, true}) {
    SpawnOptions so;
    if (with_input) so.stdin_data = "x";
    std::string out;
    EXPECT_EQ(RunProcess({"sh", "-c", probe}, &out, std::chrono::seconds(10), so), 0);
    EXPECT_EQ(out, "0\n1\n2\n") << "with input " << with_input;
  }
  for (int fd : {sock, file, fds[0], fds[1], high}) ::close(fd);
}

// A process that ends and is reaped while its /proc files are read fails
// the read itself: the answers are those of a gone process, never an
// exception.
TEST(Process, QuestionsAboutAProcessReapedMeanwhileAreAnswered) {
  for (int round = 0; round < 100; ++round) {
    const pid_t pid = SpawnProcess({"true"});
    ASSERT_GT(pid, 0);
    std::atomic<bool> reaped{false};
    std::thread reaper([&] {
      WaitProcess(pid);
      reaped = true;
    });
    for (int look = 0; look < 2 || !reaped; ++look) {
      EXPECT_NO_THROW({
        ProcessRunning(pid);
        ProcessCommandLine(pid);
        ProcessEnvironmentValue(pid, "PATH");
      });
    }
    reaper.join();
    EXPECT_FALSE(ProcessRunning(pid));
    EXPECT_TRUE(ProcessCommandLine(pid).empty());
    EXPECT_EQ(ProcessEnvironmentValue(pid, "PATH"), std::nullopt);
  }
}

// A process that has ended is not running, however its reaping falls
// between the looks at it: each question asked once it has ended, while
// another thread reaps it, answers false.
TEST(Process, AnEndedProcessReapedWhileItIsAskedAboutIsNotRunning) {
  int wrong = 0;
  for (int round = 0; round < 200; ++round) {
    const pid_t pid = SpawnProcess({"true"});
    ASSERT_GT(pid, 0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);  // ended, not yet reaped
    std::atomic<bool> go{false}, reaped{false};
    std::thread reaper([&] {
      while (!go) std::this_thread::yield();
      WaitProcess(pid);
      reaped = true;
    });
    go = true;
    for (int look = 0; look < 2 || !reaped; ++look)
      if (ProcessRunning(pid)) ++wrong;
    reaper.join();
  }
  EXPECT_EQ(wrong, 0);
}

TEST(ProcessWait, RunGivesTheExitCodeOfAProgramThatEndsByItself) {
  EXPECT_EQ(RunProcess({"sh", "-c", "exit 0"}, nullptr, std::chrono::seconds(30)), 0);
  EXPECT_EQ(RunProcess({"sh", "-c", "exit 3"}, nullptr, std::chrono::seconds(30)), 3);
  EXPECT_EQ(RunProcess({"sh", "-c", "sleep 0.2; exit 7"}, nullptr, std::chrono::seconds(30)), 7);
  EXPECT_EQ(RunProcess({"sh", "-c", "kill -TERM $$"}, nullptr, std::chrono::seconds(30)), 128 + SIGTERM);
  EXPECT_EQ(RunProcess({"sleep", "600"}, nullptr, std::chrono::milliseconds(50)), -1);
  EXPECT_EQ(RunProcess({"/nonexistent/program"}, nullptr, std::chrono::seconds(30)), -1);
}

TEST(ProcessWait, AProgramThatEndedBeforeTheWaitGivesItsCodeAtTheFirstLook) {
  const pid_t pid = SpawnProcess({"sh", "-c", "exit 5"});
  ASSERT_GT(pid, 0);
  // Ended and not yet reaped.
  ASSERT_TRUE(WaitProcessGone(pid, std::chrono::seconds(30)));
  EXPECT_TRUE(ProcessAlive(pid));
  EXPECT_EQ(WaitProcess(pid, std::chrono::milliseconds(0)), 5);
  EXPECT_FALSE(ProcessAlive(pid));
}

TEST(ProcessWait, AProgramStillRunningAtTheTimeOutRunsOnAndEndsOnItsSignal) {
  test::Child child({"sleep", "600"});
  ASSERT_TRUE(child.Started());
  EXPECT_EQ(WaitProcess(child.Pid(), std::chrono::milliseconds(0)), std::nullopt);
  EXPECT_EQ(child.Wait(std::chrono::milliseconds(0)), std::nullopt);
  EXPECT_EQ(child.Wait(std::chrono::milliseconds(50)), std::nullopt);
  EXPECT_TRUE(ProcessRunning(child.Pid()));
  child.Signal(SIGTERM);
  EXPECT_EQ(child.Wait(std::chrono::seconds(30)), 128 + SIGTERM);
  EXPECT_FALSE(ProcessAlive(child.Pid()));
}

TEST(ProcessWait, TheWaitEndsWithTheProgramWhileItWaits) {
  // Ends after a while of its own, well inside the limit.
  for (const char* pause : {"0", "0.05", "0.3"}) {
    SCOPED_TRACE(pause);
    test::Child child({"sh", "-c", std::string("sleep ") + pause + "; echo done; exit 9"});
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 9);
    EXPECT_EQ(child.ReadLine(std::chrono::seconds(10)), std::optional<std::string>("done"));
  }
}

// A process that is not this one's child is a failure at once. Of two
// threads that wait for the same program, the one that reaps it has the
// code, the other that failure.
TEST(ProcessWait, AProcessThatIsNoChildIsAFailureWithOrWithoutATimeOut) {
  EXPECT_EQ(WaitProcess(1, std::chrono::milliseconds(100)), -1);
  EXPECT_EQ(WaitProcess(1, std::chrono::milliseconds(0)), -1);
  EXPECT_EQ(WaitProcess(1), -1);
  const pid_t pid = SpawnProcess({"sh", "-c", "sleep 0.1; exit 4"});
  ASSERT_GT(pid, 0);
  std::optional<int> first, second;
  std::thread a([&] { first = WaitProcess(pid, std::chrono::seconds(30)); });
  std::thread b([&] { second = WaitProcess(pid, std::chrono::seconds(30)); });
  a.join();
  b.join();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(std::min(*first, *second), -1);
  EXPECT_EQ(std::max(*first, *second), 4);
}

// The end of a process is seen whether it is this one's child (left to be
// reaped) or another's, with or without a time-out left.
TEST(ProcessWait, AProcessGoneIsSeenWhoseverChildItIs) {
  for (const char* pause : {"0", "0.05", "0.3"}) {
    SCOPED_TRACE(pause);
    test::Child child({"sh", "-c", std::string("sleep ") + pause + "; exit 6"});
    ASSERT_TRUE(child.Started());
    EXPECT_TRUE(WaitProcessGone(child.Pid(), std::chrono::seconds(30)));
    EXPECT_TRUE(ProcessAlive(child.Pid())) << "left to be reaped";
    EXPECT_EQ(child.Wait(std::chrono::milliseconds(0)), 6);

    test::Child parent({"sh", "-c", std::string("sleep ") + pause + " & echo $!"});
    const auto line = parent.ReadLine(std::chrono::seconds(10));
    ASSERT_TRUE(line);
    const pid_t other = static_cast<pid_t>(std::stol(*line));
    EXPECT_TRUE(WaitProcessGone(other, std::chrono::seconds(30)));
    EXPECT_FALSE(ProcessRunning(other));
    EXPECT_EQ(parent.Wait(std::chrono::seconds(30)), 0);
  }
  test::Child running({"sleep", "600"});
  ASSERT_TRUE(running.Started());
  EXPECT_FALSE(WaitProcessGone(running.Pid(), std::chrono::milliseconds(0)));
  EXPECT_FALSE(WaitProcessGone(running.Pid(), std::chrono::milliseconds(50)));
  EXPECT_TRUE(ProcessRunning(running.Pid()));
}

}  // namespace
}  // namespace zel
