#include "platform/service_host.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/root.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace zel {
namespace {

void BlockStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TEST(ServiceHost, ReportsEachStateAndStopsOnSigterm) {
  test::TempRoot root;
  BlockStopSignals();
  std::vector<ServiceState> seen;
  ServiceCallbacks cb;
  cb.start = [&] {
    seen.push_back(ReadServiceStatus("Svc")->state);
    return 0;
  };
  std::atomic<bool> running{false};
  cb.running = [&] {
    seen.push_back(ReadServiceStatus("Svc")->state);
    running = true;
  };
  cb.stop = [&] { seen.push_back(ReadServiceStatus("Svc")->state); };
  int rc = -1;
  std::thread host([&] { rc = RunService("Svc", cb); });
  while (!running)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::kill(::getpid(), SIGTERM);
  host.join();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(seen, (std::vector<ServiceState>{ServiceState::StartPending, ServiceState::Running,
                                             ServiceState::Running}));
  EXPECT_EQ(ReadServiceStatus("Svc")->state, ServiceState::Stopped);
  EXPECT_FALSE(std::filesystem::exists(ServicePidFile("Svc")));
}

// A thread started before the host never blocked the stop signals; the
// signal must still stop the service instead of ending the process.
TEST(ServiceHost, SigtermStopsAServiceWhoseThreadsStartedFirst) {
  test::TempRoot root;
  test::Child c({(test::BinDir() / "platform_test_helper").string(), "early-thread-service", "Early"});
  ASSERT_TRUE(c.WaitFor("ready"));
  c.Signal(SIGTERM);
  EXPECT_EQ(c.Wait(), 0);
  auto s = ReadServiceStatus("Early");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->state, ServiceState::Stopped);
  EXPECT_FALSE(std::filesystem::exists(ServicePidFile("Early")));
}

// The host's stop control reaches the service's process.
TEST(ServiceHost, TheStopControlStopsARunningService) {
  test::TempRoot root;
  pid_t pid = 0;
  EXPECT_EQ(SendServiceStop("Early", &pid), ESRCH);  // not running
  test::Child c({(test::BinDir() / "platform_test_helper").string(), "early-thread-service", "Early"});
  ASSERT_TRUE(c.WaitFor("ready"));
  ASSERT_EQ(SendServiceStop("Early", &pid), 0);
  EXPECT_EQ(pid, c.Pid());
  EXPECT_EQ(c.Wait(), 0);
  EXPECT_EQ(ReadServiceStatus("Early")->state, ServiceState::Stopped);
}

// The same in one process: the test's own thread keeps the signals unblocked.
TEST(ServiceHost, SigtermReachingAnUnblockedThreadStopsTheService) {
  test::TempRoot root;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ServiceCallbacks cb;
  std::atomic<bool> running{false};
  cb.running = [&] { running = true; };
  int rc = -1;
  std::thread host([&] { rc = RunService("Svc", cb); });
  while (!running) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::kill(::getpid(), SIGTERM);
  host.join();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(ReadServiceStatus("Svc")->state, ServiceState::Stopped);
}

TEST(ServiceHost, FailedStartStopsWithItsCode) {
  test::TempRoot root;
  ServiceCallbacks cb;
  cb.start = [] { return 42; };
  bool ran = false;
  cb.running = [&] { ran = true; };
  EXPECT_EQ(RunService("Svc", cb), 42);
  EXPECT_FALSE(ran);
  auto s = ReadServiceStatus("Svc");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->state, ServiceState::Stopped);
  EXPECT_EQ(s->exit_code, 42);
}

TEST(ServiceHost, PlainProcessReportsNoStatus) {
  test::TempRoot root;
  ServiceCallbacks cb;
  cb.start = [] { return 3; };
  cb.report_status = false;
  EXPECT_EQ(RunService("Svc", cb), 3);
  EXPECT_FALSE(ReadServiceStatus("Svc"));
}

}  // namespace
}  // namespace zel
