// The print job's handling of a printer event after printing, on a unit
// started against the printer emulator: a product that is gone by the time
// the event is handled, and the waits without time limit that only the
// client, the printer or the unit's stop end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "printhub/products/job_waiter.h"
#include "printhub/products/print_job.h"
#include "printhub/tests/helper/started_unit.h"

namespace {

using namespace std::chrono_literals;
using printhub_test::WaitFor;

class AfterPrintEvent : public printhub_test::StatusMonitorUnit {
 protected:
  void SetUp() override {
    CJobWaiter::SetWaitFunction([](std::chrono::milliseconds d) { return d / 20; });
    StatusMonitorUnit::SetUp();
    // The faults decide the printer's status from here on.
    ASSERT_TRUE(Emulator().SetStatus(std::nullopt));
  }
  // The fault ends and the printer is idle.
  void Recover() {
    Emulator().Update([](qm_emu::ControlSettings& s) {
      s.paper_end = qm_emu::PaperEnd::kNone;
      s.status = 0;
    });
  }
  void TearDown() override {
    Emulator().ClearFaults();
    StatusMonitorUnit::TearDown();
  }
  bool HeldEvent(std::int32_t id) { return printhub_test::Has(HeldEvents(), id); }
};

TEST_F(AfterPrintEvent, AProductGoneBeforeItsEventIsHandledStillGetsTheNoticeAndRecovery) {
  // The status monitor watches an ID whose product has been removed.
  EXPECT_EQ(monitor_->SetPrintMonitoring(u"GONE", 0), -1999);
  ASSERT_EQ(monitor_->GetMonitoringProductID(), u"GONE");
  // A paper end stops the printer; this unit's table lets 2111 recover by itself.
  ASSERT_TRUE(Emulator().SetPaperEnd(qm_emu::PaperEnd::kUpper));
  ASSERT_TRUE(WaitFor([&] { return HeldEvent(2111); }));
  std::atomic<bool> done{false};
  std::thread printer([&] {
    // The operator loads paper once the handling waits for the recovery.
    WaitFor([&] { return printhub_test::Has(printhub_test::NotifiedEvents(), 2111) || done; }, 60s);
    Recover();
  });
  CPrintJob job;
  bool cancelled = false;
  std::u16string resume;
  EXPECT_NO_THROW(job.AfterErrorHandling(&unit_, u"GONE", printhub_test::kOperatorPc, false, false, 0, &cancelled,
                                         &resume));
  done = true;
  printer.join();
  EXPECT_FALSE(cancelled);
  EXPECT_TRUE(resume.empty());
  // Answered as the server's own reply once the printer was ready again.
  EXPECT_FALSE(HeldEvent(2111));
  PSReplyRecord reply{};
  ASSERT_EQ(unit_.GetLastReply(&reply), 0);
  EXPECT_EQ(reply.nEventID, 2111);
}

TEST_F(AfterPrintEvent, WaitsWithoutTimeLimitEndOnTheUnitsStop) {
  ASSERT_TRUE(Emulator().SetPaperEnd(qm_emu::PaperEnd::kUpper));
  ASSERT_TRUE(WaitFor([&] { return unit_.GetPrinterInnerStatus(false) == 14; }));
  struct Case {
    const char* name;
    std::function<void(CPrintJob&)> wait;
  } const cases[] = {
      {"the client's reply to a paper end",
       [&](CPrintJob& job) { job.WaitingReplyAndAutoRecovery(&unit_, printhub_test::kOperatorPc, 2111); }},
      {"the long-print message's reply",
       [&](CPrintJob& job) { job.WaitingReplyAndAutoRecovery(&unit_, printhub_test::kOperatorPc, -8151); }},
      {"the idle printer", [&](CPrintJob& job) { job.WaitingIdlePrinter(&unit_); }},
  };
  for (const Case& c : cases) {
    CPrintJob job;
    std::atomic<bool> ended{false};
    std::thread waiter([&] {
      try {
        c.wait(job);
      } catch (const JobStopped&) {
      }
      ended = true;
    });
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(ended) << c.name;
    job.Stop();
    EXPECT_TRUE(WaitFor([&] { return ended.load(); }, 10s)) << c.name;
    waiter.join();
  }
}

}  // namespace
