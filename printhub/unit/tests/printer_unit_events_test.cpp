// A started printer unit's events with its status thread stopped, so that
// only the test changes them: which held event matters most, replies,
// notifications to the requester and to all operator PCs, the limit of 32
// held events, and the wait for the operator's answer before a maintenance.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "printhub/notification/event_handler.h"
#include "printhub/notification/event_reply_waiter.h"
#include "printhub/unit/printer_status_ctrl.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/status_monitor.h"
#include "printhub/unit/tarn_error_ctrl.h"
#include "printhub/tests/helper/started_unit.h"

using linkhost_standin::Recorder;
using namespace std::chrono_literals;

namespace {

using printhub_test::EventIds;
using printhub_test::Has;
using printhub_test::kOperatorPc;
using printhub_test::NotifiedEvents;
using printhub_test::WaitFor;

constexpr std::uint32_t kRequester = 0x0A000033;

class UnitEvents : public printhub_test::StatusMonitorUnit {
 protected:
  void SetUp() override {
    StatusMonitorUnit::SetUp();
    if (HasFatalFailure()) return;
    StopStatusThread();
  }

  // Raises the events (each made from the error control table).
  int Raise(std::initializer_list<std::int32_t> ids) {
    std::vector<PSEventRecord> list(ids.size() + 1);
    std::size_t i = 0;
    for (std::int32_t id : ids) MakeEventRecord(id, &list[i++]);
    return unit_.SetEventOccurred(list.data());
  }
  std::int32_t Priority() {
    PSEventRecord out{};
    int nResult = unit_.GetEventOccurred(&out);
    return nResult == 0 ? out.nEventID : nResult;
  }
  int Reply(std::int32_t id, std::int32_t answer, bool self, std::uint32_t client = kRequester) {
    PSRequester who{client};
    PSReplyRecord reply{id, answer, 0};
    return unit_.ReplyEvent(&who, &reply, self);
  }
  std::uint32_t State() { return static_cast<std::uint32_t>(Status().nServerState); }
};

TEST_F(UnitEvents, TheEventThatMattersMost) {
  EXPECT_EQ(Priority(), -1008);
  ASSERT_EQ(Raise({2106, 2111, 4021}), 0);
  EXPECT_EQ(Priority(), 4021);
  EXPECT_TRUE(unit_.IsAIDErrorOccurred());
  ASSERT_EQ(unit_.ClearEvent(), 0);
  ASSERT_EQ(Raise({2112, 2106}), 0);
  EXPECT_EQ(Priority(), 2112);
  ASSERT_EQ(unit_.ClearEvent(), 0);
  ASSERT_EQ(Raise({2106, 2107}), 0);
  EXPECT_EQ(Priority(), 2107);
  ASSERT_EQ(unit_.ClearEvent(), 0);
  // Without a priority event, the first one that waits for an answer.
  ASSERT_EQ(Raise({1313, 2350, 2132}), 0);
  EXPECT_EQ(Priority(), 2132);
  ASSERT_EQ(unit_.ClearEvent(), 0);
  EXPECT_EQ(HeldEvents().size(), 0u);
}

TEST_F(UnitEvents, AnEventIsHeldAndSentOnce) {
  ASSERT_EQ(Raise({2132}), 0);
  EXPECT_TRUE(unit_.NotifyEventToClient(kRequester, false));
  ASSERT_EQ(Raise({2132}), 0);
  EXPECT_FALSE(unit_.NotifyEventToClient(kRequester, false));
  EXPECT_EQ(NotifiedEvents(), (std::vector<std::int32_t>{2132}));
  EXPECT_EQ(HeldEvents(), (std::vector<std::int32_t>{2132}));
  EXPECT_NE(State() & static_cast<std::uint32_t>(PSState_EventOccurs), 0u);
}

TEST_F(UnitEvents, WarningsGoOnlyWithTheirOwnNotice) {
  const std::uint32_t state = State();
  ASSERT_EQ(Raise({1313}), 0);
  EXPECT_EQ(State(), state);
  EXPECT_FALSE(unit_.NotifyEventToClient(kRequester, false));
  EXPECT_TRUE(NotifiedEvents().empty());
  unit_.NotifyWarningToClient(kRequester);
  EXPECT_EQ(NotifiedEvents(), (std::vector<std::int32_t>{1313}));
}

TEST_F(UnitEvents, PaperEndsAreLeftOutWhenAsked) {
  ASSERT_EQ(Raise({2111, 2132}), 0);
  EXPECT_TRUE(unit_.NotifyEventToClient(kRequester, true));
  EXPECT_EQ(NotifiedEvents(), (std::vector<std::int32_t>{2132}));
}

TEST_F(UnitEvents, RequesterEventsGoToTheRequesterUnlessANetworkErrorStands) {
  Recorder::RegisterTerminal(kRequester);
  PSEventRecord list[2] = {};
  MakeEventRecord(5002, &list[0]);  // ForRequester in the table
  ASSERT_EQ(unit_.SetEventOccurred(list), 0);
  EXPECT_TRUE(unit_.NotifyEventToClient(kRequester, false));
  EXPECT_EQ(NotifiedEvents(kRequester), (std::vector<std::int32_t>{5002}));
  EXPECT_TRUE(NotifiedEvents(kOperatorPc).empty());
  PSPrinterStatus rec = Status();
  ASSERT_EQ(rec.nEventCount, 1);
  EXPECT_EQ(rec.events[0].nRequester, kRequester);

  // A notice the requester cannot take raises the network error for all.
  Recorder::ClearSent();
  Recorder::SetPeerResult(kRequester, -7003);
  ASSERT_EQ(unit_.ClearEvent(), 0);
  ASSERT_EQ(unit_.SetEventOccurred(list), 0);
  EXPECT_FALSE(unit_.NotifyEventToClient(kRequester, false));
  EXPECT_TRUE(unit_.IsNetworkErrorOccurred());
  // While it stands, only the events for every PC go out.
  ASSERT_EQ(Raise({2132}), 0);
  EXPECT_TRUE(unit_.NotifyEventToClient(kRequester, false));
  EXPECT_TRUE(Has(NotifiedEvents(kOperatorPc), 2132));
  // The reply to the network error ends it.
  ASSERT_EQ(Reply(5002, 1, false), 0);
  EXPECT_FALSE(unit_.IsNetworkErrorOccurred());
}

TEST_F(UnitEvents, RepliesByEvent) {
  // A reply to an event that is not held changes nothing and is refused;
  // the server's own reply to it is not.
  ASSERT_EQ(Reply(2132, 1, false), ZELERROR_PS_NO_EVENT_HELD);
  ASSERT_EQ(Reply(2132, 0, true), 0);
  PSReplyRecord last{};
  ASSERT_EQ(unit_.GetLastReply(&last), 0);
  EXPECT_EQ(last.nEventID, 0);

  // An error that stopped the printer: the reply lets it go on.
  ASSERT_EQ(Raise({2132}), 0);
  EXPECT_NE(State() & static_cast<std::uint32_t>(PSState_EventOccurs), 0u);
  ASSERT_EQ(Reply(2132, 1, false), 0);
  EXPECT_EQ(State() & static_cast<std::uint32_t>(PSState_EventOccurs), 0u);
  ASSERT_EQ(unit_.GetLastReply(&last), 0);
  EXPECT_EQ(last.nEventID, 2132);
  EXPECT_EQ(last.nButton, 1);

  // 1345 stays after the operator's answer and goes with the server's own.
  ASSERT_EQ(Raise({1345}), 0);
  ASSERT_EQ(Reply(1345, 1, false), 0);
  EXPECT_TRUE(Has(HeldEvents(), 1345));
  ASSERT_EQ(Reply(1345, 0, true), 0);
  EXPECT_FALSE(Has(HeldEvents(), 1345));

  // Answer 2 to 2350 leaves the state machine and marks the Tarn error.
  ASSERT_EQ(Raise({2350}), 0);
  const std::uint32_t state = State();
  ASSERT_EQ(Reply(2350, 2, false), 0);
  EXPECT_EQ(State(), state);
  std::int32_t error_state = 0;
  EXPECT_EQ(unit_.GetTarnErrorCtrl()->GetErrorDetail(&error_state), 2350);
  EXPECT_EQ(error_state, CTarnErrorCtrl::kDeclined);
  EXPECT_EQ(unit_.GetTarnErrorCtrl()->GetClientIP(), kRequester);
  EXPECT_FALSE(Has(HeldEvents(), 2350));

}

TEST_F(UnitEvents, NoMoreThan32EventsAreHeld) {
  std::vector<PSEventRecord> first(kPSMaxEvents + 1), second(9);
  for (std::size_t i = 0; i < kPSMaxEvents; ++i) MakeEventRecord(8000 + static_cast<std::int32_t>(i), &first[i]);
  for (std::size_t i = 0; i < 8; ++i) MakeEventRecord(8032 + static_cast<std::int32_t>(i), &second[i]);
  ASSERT_EQ(unit_.SetEventOccurred(first.data()), 0);
  ASSERT_EQ(unit_.SetEventOccurred(second.data()), 0);
  std::int32_t count = 0;
  PSEventRecord events[kPSMaxEvents];
  ASSERT_EQ(unit_.GetEventInfo(&count, events), 0);
  EXPECT_EQ(count, static_cast<std::int32_t>(kPSMaxEvents));
  EXPECT_EQ(events[0].nEventID, 8000);
  EXPECT_EQ(events[kPSMaxEvents - 1].nEventID, 8031);
  // An event already held still takes its new record.
  ASSERT_EQ(Raise({8005}), 0);
  ASSERT_EQ(unit_.GetEventInfo(&count, events), 0);
  EXPECT_EQ(count, static_cast<std::int32_t>(kPSMaxEvents));
  // A section written whole keeps its leading records.
  PSEventRecord section[kPSMaxEvents] = {};
  section[0].nEventID = 1;
  section[1].nEventID = 2;
  section[3].nEventID = 4;
  ASSERT_EQ(unit_.SetEventInfo(section), 0);
  ASSERT_EQ(unit_.GetEventInfo(&count, events), 0);
  EXPECT_EQ(count, 2);
}

// A maintenance that records what the waiter did with it.
class Maintenance : public CEventReplyWaiter::Maintenance {
 public:
  int DoMaintenance(bool* wait) override {
    ++runs;
    *wait = false;
    return 0;
  }
  int WaitCompleteMaintenance() override { return 0; }
  int AsyncNotifyCompleteMaintenance(int result) override {
    completed = result;
    return 0;
  }
  std::atomic<int> runs{0};
  std::atomic<int> completed{-1};
};

TEST_F(UnitEvents, TheMaintenanceWaitsForTheOperatorsAnswer) {
  Recorder::RegisterTerminal(kRequester);
  Maintenance maintenance;
  CEventReplyWaiter waiter(&maintenance);
  std::atomic<int> result{1};
  std::thread thread([&] { result = waiter.WaitEventReply(&unit_, kRequester); });
  ASSERT_TRUE(WaitFor([&] { return Has(NotifiedEvents(kOperatorPc), 2350); }));
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(maintenance.runs, 0);
  // The operator confirms: the Tarn error control no longer reports the error.
  ASSERT_EQ(Reply(2350, 1, false), 0);
  unit_.GetTarnErrorCtrl()->SetErrorDetail(0, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return maintenance.runs == 1; }));
  thread.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(maintenance.completed, 0);
}

TEST_F(UnitEvents, TheWaitEndsAtShutDown) {
  Maintenance maintenance;
  std::atomic<int> result{1};
  auto waiter = std::make_unique<CEventReplyWaiter>(&maintenance);
  std::thread thread([&] { result = waiter->WaitEventReply(&unit_, kRequester); });
  ASSERT_TRUE(WaitFor([&] { return Has(HeldEvents(), 2350); }));
  const auto start = std::chrono::steady_clock::now();
  waiter->Stop();
  thread.join();
  // Without the stop the wait would last until a reply came.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(result, -1000);
  EXPECT_EQ(maintenance.runs, 0);
}

}  // namespace
