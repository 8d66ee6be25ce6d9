// A started printer unit's status thread against the printer emulator:
// the status record follows the printer, injected faults become the unit's
// events and reach the operator PCs through the notifier, a paper end is
// kept but not sent, a lost printer goes off line and comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "emulator/emulator_control.h"
#include "link/linkhost/zel_com_server.h"
#include "link/standin/recording_com_server.h"
#include "printhub/notification/event_handler.h"
#include "printhub/notification/notify_status.h"
#include "printhub/unit/printer_status_ctrl.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/status_monitor.h"
#include "printhub/tests/helper/started_unit.h"

namespace fs = std::filesystem;
using linkhost_standin::Recorder;
using namespace std::chrono_literals;

namespace {

using printhub_test::EventIds;
using printhub_test::Has;
using printhub_test::kOperatorPc;
using printhub_test::NotifiedEvents;
using printhub_test::StatusMonitorUnit;
using printhub_test::WaitFor;

struct FaultCase {
  const char* name;
  std::function<void(const qm_emu::EmulatorControl&)> inject;
  std::int32_t inner;
  std::vector<std::int32_t> events;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class StatusFollowsPrinter : public StatusMonitorUnit, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(StatusFollowsPrinter, WithinOnePollingRound) {
  const FaultCase& c = GetParam();
  c.inject(Emulator());
  WaitPollRound();
  PSPrinterStatus rec = Status();
  EXPECT_EQ(rec.nInnerState, c.inner);
  std::vector<std::int32_t> held = HeldEvents();
  for (std::int32_t id : c.events) EXPECT_TRUE(Has(held, id)) << id;
  if (c.events.empty()) {
    EXPECT_TRUE(held.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StatusFollowsPrinter,
    ::testing::Values(
        FaultCase{"Idle", [](const auto& e) { e.SetStatus(0); }, 0, {}},
        FaultCase{"Busy", [](const auto& e) { e.SetStatus(11); }, 11, {}},
        FaultCase{"Update", [](const auto& e) { e.SetStatus(0xF0); }, 0xF0, {}},
        FaultCase{"Standby", [](const auto& e) { e.SetStatus(0xF2); }, 0xF2, {}},
        FaultCase{"UnknownCode", [](const auto& e) { e.SetStatus(99); }, -1, {}},
        FaultCase{"ErrorCode21", [](const auto& e) { e.SetStatus(std::nullopt), e.SetErrors({21}, 2); }, 2, {2132}},
        FaultCase{"TwoErrors", [](const auto& e) { e.SetStatus(std::nullopt), e.SetErrors({16, 23}, 2); }, 2,
                  {2131, 2105}},
        FaultCase{"CoverOpen", [](const auto& e) { e.SetStatus(std::nullopt), e.SetCoverOpen({32}); }, 2, {2001}},
        FaultCase{"PaperEndUpper", [](const auto& e) { e.SetStatus(std::nullopt), e.SetPaperEnd(qm_emu::PaperEnd::kUpper); },
                  14, {2111}},
        FaultCase{"PaperEndBoth", [](const auto& e) { e.SetStatus(std::nullopt), e.SetPaperEnd(qm_emu::PaperEnd::kBoth); },
                  14, {2111, 2112}},
        FaultCase{"Warning", [](const auto& e) { e.SetWarnings({2}); }, 0, {1313}}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// The unit's status thread polls on the configuration's period (the
// fixture's quick one), and on a period set later from its next round.
TEST_F(StatusMonitorUnit, PollsOnTheConfiguredPeriod) {
  EXPECT_EQ(monitor_->PollPeriod(), std::chrono::milliseconds(kUnitPollMs));
  EXPECT_EQ(CStatusMonitor().PollPeriod(), std::chrono::milliseconds(kUnitPollMs));
  printhub_test::QuickStatusPolls(2000);
  EXPECT_EQ(CStatusMonitor().PollPeriod(), std::chrono::milliseconds(2000));
  monitor_->SetPollPeriod(std::chrono::milliseconds(100));
  EXPECT_EQ(monitor_->PollPeriod(), std::chrono::milliseconds(100));
  WaitPollRound();
  ASSERT_TRUE(Emulator().SetStatus(11));
  WaitPollRound();
  EXPECT_EQ(Status().nInnerState, 11);
}

TEST_F(StatusMonitorUnit, AnInjectedErrorBecomesAnEventThatReachesTheOperatorPc) {
  const std::int32_t before = Status().nServerState;
  ASSERT_TRUE(Emulator().SetStatus(std::nullopt));
  ASSERT_TRUE(Emulator().SetErrors({21}, 2));
  ASSERT_TRUE(WaitFor([&] { return Has(NotifiedEvents(), 2132); }));
  EXPECT_TRUE(Has(HeldEvents(), 2132));
  PSEventRecord current{};
  ASSERT_EQ(unit_.GetEventOccurred(&current), 0);
  EXPECT_EQ(current.nEventID, 2132);
  EXPECT_EQ(current.nFlags, ZELEventType_InvalidAutoRetry);
  // The error stopped the printer: the state machine holds the event.
  EXPECT_NE(Status().nServerState & static_cast<std::uint32_t>(PSState_EventOccurs), 0u);
  EXPECT_EQ(before & static_cast<std::int32_t>(PSState_EventOccurs), 0);
  // Reported again and again, it is sent once.
  WaitPollRound();
  const std::vector<std::int32_t> sent = NotifiedEvents();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 2132), 1);
  // Once the printer no longer reports it, the unit answers it itself.
  ASSERT_TRUE(Emulator().ClearFaults());
  ASSERT_TRUE(Emulator().SetStatus(0));
  ASSERT_TRUE(WaitFor([&] { return !Has(HeldEvents(), 2132); }));
  EXPECT_EQ(unit_.GetEventOccurred(&current), -1008);
}

TEST_F(StatusMonitorUnit, ACoverOpenReachesTheOperatorPc) {
  ASSERT_TRUE(Emulator().SetStatus(std::nullopt));
  ASSERT_TRUE(Emulator().SetCoverOpen({32}));
  ASSERT_TRUE(WaitFor([&] { return Has(NotifiedEvents(), 2001); }));
}

TEST_F(StatusMonitorUnit, APaperEndIsKeptButNotSentAndTheClientsReplyRemovesIt) {
  ASSERT_TRUE(Emulator().SetStatus(std::nullopt));
  ASSERT_TRUE(Emulator().SetPaperEnd(qm_emu::PaperEnd::kUpper));
  ASSERT_TRUE(WaitFor([&] { return Has(HeldEvents(), 2111); }));
  WaitPollRound();
  EXPECT_FALSE(Has(NotifiedEvents(), 2111));
  PSEventRecord current{};
  ASSERT_EQ(unit_.GetEventOccurred(&current), 0);
  EXPECT_EQ(current.nEventID, 2111);
  // A printer that answers "NA" tells the thread nothing, so the reply is the only change.
  ASSERT_TRUE(Emulator().SetNotAvailable(true));
  WaitPollRound();
  PSRequester client{kOperatorPc};
  PSReplyRecord reply{2111, 1, 0};
  ASSERT_EQ(unit_.ReplyEvent(&client, &reply, false), 0);
  EXPECT_FALSE(Has(HeldEvents(), 2111));
  EXPECT_EQ(unit_.GetEventOccurred(&current), -1008);
  PSReplyRecord last{};
  ASSERT_EQ(unit_.GetLastReply(&last), 0);
  EXPECT_EQ(last.nEventID, 2111);
  EXPECT_EQ(last.nButton, 1);
  // Still at the printer, the paper end is the fault answered: it is not
  // raised again.
  ASSERT_TRUE(Emulator().SetNotAvailable(false));
  WaitPollRound();
  EXPECT_FALSE(Has(HeldEvents(), 2111));
  EXPECT_FALSE(Has(NotifiedEvents(), 2111));
}

TEST_F(StatusMonitorUnit, ALostPrinterGoesOffLineAndComesBack) {
  ASSERT_TRUE(Emulator().SetLost(true));
  // The event is sent before the unit goes off line: the wait is for all of it.
  const bool lost = WaitFor(
      [&] {
        return Has(NotifiedEvents(), 5001) && monitor_->IsPrinterLost() && Has(HeldEvents(), 5001) &&
               Status().nServerState == static_cast<std::uint32_t>(PSState_OffLine);
      },
      30s);
  ASSERT_TRUE(lost) << "notified " << Has(NotifiedEvents(), 5001) << ", lost " << monitor_->IsPrinterLost()
                    << ", held " << Has(HeldEvents(), 5001) << ", state " << Status().nServerState;
  ASSERT_TRUE(Emulator().SetLost(false));
  const bool back = WaitFor(
      [&] {
        return !monitor_->IsPrinterLost() && !Has(HeldEvents(), 5001) &&
               Status().nServerState == static_cast<std::uint32_t>(PSState_Printable);
      },
      30s);
  ASSERT_TRUE(back) << "lost " << monitor_->IsPrinterLost() << ", held " << Has(HeldEvents(), 5001) << ", state "
                    << Status().nServerState;
}

// While the operator PCs are told of the lost printer, the status thread
// waits for the notice: whoever looks at the unit then and sees it off
// line sees the printer lost, too (a print job drops what is off line and
// not lost). The same when it comes back.
TEST_F(StatusMonitorUnit, ALostPrinterIsLostWheneverTheUnitIsOffLine) {
  std::mutex lock;
  std::vector<std::pair<std::uint32_t, bool>> seen;  // unit state, lost, at each notice
  Recorder::SetOnDelivered([&](const linkhost_standin::SentRequest&) {
    const auto state = static_cast<std::uint32_t>(unit_.GetPrinterState());
    const bool lost = monitor_->IsPrinterLost();
    std::lock_guard lk(lock);
    seen.emplace_back(state, lost);
  });
  ASSERT_TRUE(Emulator().SetLost(true));
  const bool lost = WaitFor(
      [&] {
        return Has(NotifiedEvents(), 5001) && monitor_->IsPrinterLost() &&
               Status().nServerState == static_cast<std::uint32_t>(PSState_OffLine);
      },
      30s);
  ASSERT_TRUE(Emulator().SetLost(false));
  const bool back = WaitFor([&] { return !monitor_->IsPrinterLost() && !Has(HeldEvents(), 5001); }, 30s);
  Recorder::SetOnDelivered({});
  ASSERT_TRUE(lost);
  ASSERT_TRUE(back);
  std::lock_guard lk(lock);
  bool off_line = false;
  for (const auto& [state, was_lost] : seen) {
    if (state != static_cast<std::uint32_t>(PSState_OffLine)) continue;
    off_line = true;
    EXPECT_TRUE(was_lost) << "off line and not lost at a notice";
  }
  EXPECT_TRUE(off_line) << "no notice while the unit was off line";
}

TEST_F(StatusMonitorUnit, AStandbyPrinterThatStopsAnsweringIsNotLost) {
  ASSERT_TRUE(Emulator().SetStatus(0xF2));
  WaitPollRound();
  ASSERT_TRUE(Emulator().SetLost(true));
  WaitPollRound();
  WaitPollRound();
  EXPECT_FALSE(monitor_->IsPrinterLost());
  EXPECT_FALSE(Has(HeldEvents(), 5001));
}

TEST_F(StatusMonitorUnit, WarningsAreSentButDoNotMoveTheStateMachine) {
  const std::uint32_t state = Status().nServerState;
  ASSERT_TRUE(Emulator().SetWarnings({2}));  // the printer's code 2: ink low, first colour
  ASSERT_TRUE(WaitFor([&] { return Has(NotifiedEvents(), 1313); }));
  EXPECT_TRUE(Has(HeldEvents(), 1313));
  EXPECT_EQ(Status().nServerState, state);
  // Only warnings held: nothing matters most.
  PSEventRecord current{};
  current.nEventID = -5;
  ASSERT_EQ(unit_.GetEventOccurred(&current), 0);
  EXPECT_EQ(current.nEventID, -5);
}

TEST_F(StatusMonitorUnit, ASlowOperatorPcBlocksNeitherTheUnitNorItsStatus) {
  CNotifyStatus::get().SetExchangeTimeLimit(20s);
  Recorder::SetPeerDelay(kOperatorPc, 4s);
  ASSERT_TRUE(Emulator().SetStatus(std::nullopt));
  ASSERT_TRUE(Emulator().SetErrors({21}, 2));
  // The status thread is now in the exchange with the slow PC.
  ASSERT_TRUE(WaitFor([&] {
    PSEventRecord current{};
    return unit_.GetEventOccurred(&current) == 0 && current.nEventID == 2132;
  }));
  const auto start = std::chrono::steady_clock::now();
  PSPrinterStatus rec{};
  EXPECT_EQ(unit_.GetPrinterStatus(&rec), 0);
  std::int32_t count = 0;
  PSEventRecord events[kPSMaxEvents];
  EXPECT_EQ(unit_.GetEventInfo(&count, events), 0);
  EXPECT_EQ(unit_.UpdatePrinterStatus(0, PSRequest_EventOccurs), 0);
  // Below the slow PC's 4 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  ASSERT_TRUE(WaitFor([&] { return Has(NotifiedEvents(), 2132); }, 20s));
  CNotifyStatus::get().SetExchangeTimeLimit(15s);
}

}  // namespace

namespace {

TEST(StatusMonitorQueue, PrintMonitoringKeepsProductsInOrderUntilTheLastGoes) {
  CStatusMonitor monitor;
  // A product the product owner does not hold is refused but stays queued.
  EXPECT_EQ(monitor.SetPrintMonitoring(u"FIRST", 0), -1999);
  EXPECT_EQ(monitor.SetPrintMonitoring(u"SECOND", 3), -1999);
  EXPECT_EQ(monitor.GetMonitoringCount(), 2u);
  EXPECT_EQ(monitor.GetMonitoringProductID(), u"FIRST");
  EXPECT_TRUE(monitor.IsMonitoringProduct(u"SECOND"));
  EXPECT_EQ(monitor.SetNormalMonitoring(u"FIRST", false), 0);
  EXPECT_EQ(monitor.GetMonitoringProductID(), u"SECOND");
  EXPECT_EQ(monitor.GetNextPrintingProductID(), u"SECOND");
  EXPECT_EQ(monitor.SetNormalMonitoring(u"NOT-QUEUED", false), 0);
  EXPECT_EQ(monitor.GetMonitoringCount(), 1u);
  EXPECT_EQ(monitor.SetNormalMonitoring(u"SECOND", false), 0);
  EXPECT_EQ(monitor.GetMonitoringCount(), 0u);
  EXPECT_FALSE(monitor.IsPrinting());
  EXPECT_EQ(monitor.SetPrintMonitoring(u"THIRD", 0), -1999);
  EXPECT_EQ(monitor.SetNormalMonitoring(u"", true), 0);
  EXPECT_EQ(monitor.GetMonitoringProductID(), u"");
  EXPECT_EQ(monitor.SetPrintMonitoring(u"FOURTH", 0), -1999);
  EXPECT_EQ(monitor.ClearMonitoring(), 0);
  EXPECT_EQ(monitor.GetMonitoringCount(), 0u);
  // Without a unit there is nothing to poll.
  EXPECT_EQ(monitor.PollPrinterStatus(CStatusMonitor::kAskStatus), -1004);
  EXPECT_EQ(monitor.DoMonitoring(static_cast<CPrinterUnitCtrl*>(nullptr), nullptr), -1004);
  EXPECT_EQ(monitor.GetInnerStatus(), -1);
}

}  // namespace
