// The worker threads: their waits, their stop, and rounds that fail.
#include "stationagent/async_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "stationagent/cps_printer.h"
#include "stationagent/printer_rack.h"
#include "stationagent/tests/fake_client_module.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace {

// Polls f every 5 ms. The limit only decides how long a failing test takes, so it can be generous
// for slow machines.
template <class F>
bool Eventually(F f, std::chrono::seconds limit = std::chrono::seconds(30)) {
  return zel::test::WaitFor(f, limit, std::chrono::milliseconds(5));
}

// The fake module's state is global to the process, so it is reset before each test. A test must
// join its thread before it ends, because the worker uses rack_.
class Workers : public ::testing::Test {
 protected:
  void SetUp() override { fakecore::Reset(); }
  zel::test::TempRoot root_;
  CZELCPSPrinterRack rack_;
};

TEST_F(Workers, StopEndsAWaitAtOnceWithoutAnotherRound) {
  CZELCPSASyncMonitor monitor;
  CZELCPSASyncSender sender;
  CZELCPSASyncNotifier notifier;
  for (CZELCPSASyncWorker* w : std::initializer_list<CZELCPSASyncWorker*>{&monitor, &sender, &notifier}) {
    EXPECT_EQ(w->GetWaitTime(), 3000);
    // A wait far longer than any test: only the stop can end it.
    w->SetWaitTime(24 * 3600 * 1000);
    // Stop may come before or after RunThread has begun on the new thread, and the test expects no
    // round in either order.
    std::thread t([&] { w->RunThread(&rack_); });
    w->Stop();
    t.join();
    EXPECT_EQ(w->Rounds(), 0u);
    EXPECT_TRUE(w->IsStopped());
  }
}

TEST_F(Workers, ARoundWithoutWorkSetsTheIdleWait) {
  CZELCPSASyncSender sender;
  // The first wait is cut to 1 ms so that the round comes quickly; 3000 afterwards can then only
  // have been set by the worker.
  sender.SetWaitTime(1);
  std::thread t([&] { sender.RunThread(&rack_); });
  EXPECT_TRUE(Eventually([&] { return sender.Rounds() >= 1; }));
  EXPECT_EQ(sender.GetWaitTime(), 3000);
  sender.Stop();
  t.join();
}

TEST_F(Workers, ARoundWithoutWorkSetsTheIdleWaitGiven) {
  CZELCPSASyncMonitor monitor;
  monitor.SetIdleWaitTime(40);
  EXPECT_EQ(monitor.GetWaitTime(), 3000) << "the wait under way keeps its length";
  monitor.SetWaitTime(1);
  std::thread t([&] { monitor.RunThread(&rack_); });
  // Three rounds mean that the 40 ms wait was really used and not just stored: only the first
  // round follows the 1 ms wait.
  EXPECT_TRUE(Eventually([&] { return monitor.Rounds() >= 3; }));
  EXPECT_EQ(monitor.GetWaitTime(), 40);
  monitor.Stop();
  t.join();
}

TEST_F(Workers, WithoutARackTheLoopDoesNotRun) {
  CZELCPSASyncNotifier notifier;
  notifier.SetWaitTime(1);
  // Called on the test's own thread, so a loop that ran in spite of the null rack would hang the
  // test.
  notifier.RunThread(nullptr);
  EXPECT_EQ(notifier.Rounds(), 0u);
}

// A worker whose first round fails.
class FailingOnce : public CZELCPSASyncMonitor {
 protected:
  // The counter rises before the throw, so the second call passes on to the real round.
  bool RunRound(CZELCPSPrinterRack* rack) override {
    if (++calls_ == 1) throw std::runtime_error("round failed");
    return CZELCPSASyncMonitor::RunRound(rack);
  }
  std::atomic<int> calls_{0};
};

// An exception that left RunThread would end the process through std::terminate, so reaching the
// second round shows that the worker caught it.
TEST_F(Workers, AFailedRoundLeavesTheThreadRunning) {
  FailingOnce worker;
  worker.SetIdleWaitTime(40);
  worker.SetWaitTime(1);
  std::thread t([&] { worker.RunThread(&rack_); });
  // The second round comes after the idle wait, 40 ms here.
  EXPECT_TRUE(Eventually([&] { return worker.Rounds() >= 2; }, std::chrono::seconds(60)));
  worker.Stop();
  t.join();
}

TEST_F(Workers, TheMonitorWalksPrintersWithoutObjectsAndWithoutConnections) {
  fakecore::AddPrinter(1);
  rack_.AddPrinter(1);
  // Printer 2 is in the rack but was not added to the fake, whereas printer 1 is known to both.
  rack_.AddPrinter(2);
  ASSERT_NE(rack_.GetCPSPrinter(1), nullptr);
  CZELCPSASyncMonitor monitor;
  monitor.SetWaitTime(1);
  std::thread t([&] { monitor.RunThread(&rack_); });
  EXPECT_TRUE(Eventually([&] { return monitor.Rounds() >= 1; }));
  EXPECT_EQ(monitor.GetWaitTime(), 3000) << "no client: nothing to do";
  monitor.Stop();
  t.join();
}

}  // namespace
