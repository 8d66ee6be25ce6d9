// One printer of the print service against the client module's functions:
// its connections, stop and resume, notices, and the retry lists of event
// replies, cancels and page data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "common/error_ctrl_tbl.h"
#include "common/media_property.h"
#include "common/variant.h"
#include "stationagent/cps_printer.h"
#include "stationagent/request_spooler.h"
#include "stationagent/tests/fake_client_module.h"
#include "stationagent/tests/quality_reader.h"
#include "testsupport/temp_root.h"

namespace {

using fakecore::CountCalls;

constexpr std::uint32_t kPrinter = 11;

class Printer : public ::testing::Test {
 protected:
  void SetUp() override {
    fakecore::Reset();
    fakecore::AddPrinter(kPrinter);
  }
  void SetState(std::uint32_t state) {
    fakecore::With([&](fakecore::State& s) { s.status[kPrinter].ePrinterStatus = state; });
  }
  zel::test::TempRoot root_;
  CZELCPSPrinter printer_{kPrinter};
};

TEST_F(Printer, OpeningTwiceIsRefusedAndClosingAnUnknownConnectionToo) {
  EXPECT_EQ(printer_.Connect(1, false), 0);
  EXPECT_EQ(printer_.Connect(1, false), -1000);
  EXPECT_EQ(printer_.GetConnectionCount(), 1);
  EXPECT_EQ(printer_.Disconnect(2, false), -1000);
  EXPECT_EQ(CountCalls("ConnectPrinter", kPrinter), 1);
}

TEST_F(Printer, OnlyTheFirstAndLastClientsWithEventReactionSwitchTheEventReceiver) {
  EXPECT_EQ(printer_.Connect(1, true), 0);
  EXPECT_EQ(printer_.Connect(2, true), 0);
  EXPECT_EQ(printer_.Connect(3, false), 0);
  EXPECT_EQ(CountCalls("SetEventReceiver"), 1);
  EXPECT_EQ(printer_.Disconnect(3, false), 0);
  EXPECT_EQ(printer_.Disconnect(1, false), 0);
  EXPECT_EQ(CountCalls("SetEventReceiver"), 1);
  EXPECT_EQ(printer_.Disconnect(2, false), 0);
  std::vector<std::int32_t> flags;
  fakecore::With([&](fakecore::State& s) {
    for (const auto& c : s.calls)
      if (c.name == "SetEventReceiver") flags.push_back(c.value);
  });
  EXPECT_EQ(flags, (std::vector<std::int32_t>{1, 2}));
}

TEST_F(Printer, TheLastNormalCloseDeletesTheSpoolerAndAClientGoneKeepsIt) {
  ASSERT_EQ(printer_.Connect(1, false), 0);
  EXPECT_EQ(printer_.LockPrinterQue(1, 1), 0);
  EXPECT_TRUE(printer_.IsQueueLocked());
  EXPECT_EQ(printer_.Disconnect(1, true), 0);
  EXPECT_NE(printer_.Spooler(), nullptr) << "kept for the canceled tasks";
  ASSERT_EQ(printer_.Connect(2, false), 0);
  EXPECT_EQ(printer_.Disconnect(2, false), 0);
  EXPECT_EQ(printer_.Spooler(), nullptr);
  EXPECT_EQ(printer_.LockPrinterQue(2, 2), -1000);
  EXPECT_EQ(printer_.UnLockPrinterQue(2, 2), -1000);
  EXPECT_EQ(printer_.GetLockedTaskID(), 0);
}

TEST_F(Printer, QueueLockCodes) {
  ASSERT_EQ(printer_.Connect(1, false), 0);
  EXPECT_EQ(printer_.LockPrinterQue(1, 0), -1004);
  EXPECT_EQ(printer_.LockPrinterQue(1, 4), 0);
  EXPECT_EQ(printer_.LockPrinterQue(1, 4), -1000);
  EXPECT_EQ(printer_.LockPrinterQue(1, 5), -2001);
  EXPECT_EQ(printer_.UnLockPrinterQue(1, 5), -2002);
  EXPECT_EQ(printer_.GetLockedTaskID(), 4);
  EXPECT_EQ(printer_.UnLockPrinterQue(1, 4), 0);
  EXPECT_FALSE(printer_.IsQueueLocked());
}

TEST_F(Printer, ResumeWithoutOwnStopIsRefusedOnlyWhileThePrinterIsStopped) {
  struct Case {
    std::uint32_t state;
    int expected;
  };
  for (const Case& c : {Case{0x100, -2005}, Case{0x10, 0}}) {
    SetState(c.state);
    EXPECT_EQ(printer_.PrintResume(1), c.expected) << std::hex << c.state;
  }
  EXPECT_EQ(CountCalls("CtrlPrintStatus"), 0);
}

TEST_F(Printer, OwnStopAndResumeGoToTheClientModule) {
  SetState(0x10);
  EXPECT_EQ(printer_.PrintStop(1), 0);
  EXPECT_TRUE(printer_.IsPrintStopRequestOfSelf());
  SetState(0x100);
  EXPECT_EQ(printer_.PrintStop(1), 0) << "already stopped: nothing sent";
  EXPECT_EQ(printer_.PrintResume(1), 0);
  EXPECT_FALSE(printer_.IsPrintStopRequestOfSelf());
  std::vector<std::int32_t> kinds;
  fakecore::With([&](fakecore::State& s) {
    for (const auto& c : s.calls)
      if (c.name == "CtrlPrintStatus") kinds.push_back(c.value);
  });
  EXPECT_EQ(kinds, (std::vector<std::int32_t>{1, 2}));
}

TEST_F(Printer, SendingIsHeldByStopsAndByStatesThatForbidIt) {
  struct Case {
    std::uint32_t state;
    bool self_stop;
    bool notified_stop;
    bool can_send;
  };
  const Case cases[] = {{0x10, false, false, true},        {0, false, false, false},
                        {0x11, false, false, false},       {0x14, false, false, false},
                        {0x110, false, false, false},      {0x40000010, false, false, false},
                        {0x80000010, false, false, false}, {0x10, true, false, false},
                        {0x10, false, true, false},        {0x50, false, false, true}};
  for (const Case& c : cases) {
    SetState(c.state);
    printer_.SetPrintStopRequestOfSelf(c.self_stop);
    printer_.SetRecieveNotifyPrintStop(c.notified_stop);
    EXPECT_EQ(printer_.CanSendRequestToServer(), c.can_send)
        << std::hex << c.state << " " << c.self_stop << c.notified_stop;
    EXPECT_EQ(printer_.CanSendCancel(), c.state != 0);
  }
}

TEST_F(Printer, PauseAndResumeNoticesSetAndClearTheNotifiedStop) {
  CZELVariant pause, resume, other;
  pause.SetTag(5003);
  resume.SetTag(5004);
  other.SetTag(4999);
  EXPECT_EQ(printer_.CallBackClientIFReplyNotify(&pause), 0);
  EXPECT_TRUE(printer_.IsRecieveNotifyPrintStop());
  EXPECT_EQ(printer_.CallBackClientIFReplyNotify(&other), 0);
  EXPECT_TRUE(printer_.IsRecieveNotifyPrintStop());
  EXPECT_EQ(printer_.CallBackClientIFReplyNotify(&resume), 0);
  EXPECT_FALSE(printer_.IsRecieveNotifyPrintStop());
  EXPECT_EQ(printer_.CallBackClientIFReplyNotify(nullptr), -2006);
}

TEST_F(Printer, ProgressAndCancelNoticesOfTheWrongSizeAreRefused) {
  for (std::uint32_t tag : {5000u, 5001u, 5005u}) {
    CZELVariant v;
    std::uint8_t bytes[16] = {};
    v.Set(tag, sizeof bytes, 1, bytes);
    EXPECT_EQ(printer_.CallBackClientIFReplyNotify(&v), -1004) << tag;
  }
}

TEST_F(Printer, EventReplyMeetingANetworkFailureIsFiledAndRetried) {
  SZELEventReplyInfo reply{1004, 39, 0};
  fakecore::With([](fakecore::State& s) { s.reply_results = {-7001}; });
  EXPECT_EQ(printer_.SetPrinterEventReaction(1, reply), 0);
  EXPECT_EQ(printer_.EventReactionCount(), 1u);
  fakecore::With([](fakecore::State& s) { s.reply_results = {-5003}; });
  EXPECT_EQ(printer_.SetPrinterEventReaction(1, reply), -5003);
  EXPECT_EQ(printer_.EventReactionCount(), 1u) << "other failures are answered, not filed";

  // Not sent while the state cannot be read; then once, oldest first.
  SetState(0);
  EXPECT_EQ(printer_.SendEventReactionInfoAsync(), 0);
  EXPECT_EQ(printer_.EventReactionCount(), 1u);
  SetState(0x10);
  fakecore::With([](fakecore::State& s) { s.reply_results = {-7010}; });
  EXPECT_EQ(printer_.SendEventReactionInfoAsync(), 0);
  EXPECT_EQ(printer_.EventReactionCount(), 1u) << "a failed retry stays first";
  EXPECT_EQ(printer_.SendEventReactionInfoAsync(), 0);
  EXPECT_EQ(printer_.EventReactionCount(), 0u);
  EXPECT_EQ(CountCalls("ReplyEvent", kPrinter), 1);
}

TEST_F(Printer, ClosingAConnectionDropsOnlyItsFiledReplies) {
  ASSERT_EQ(printer_.Connect(1, true), 0);
  ASSERT_EQ(printer_.Connect(2, true), 0);
  printer_.AddEventReactionInfoAsync(1, SZELEventReplyInfo{1, 1, 0});
  printer_.AddEventReactionInfoAsync(2, SZELEventReplyInfo{2, 1, 0});
  printer_.AddEventReactionInfoAsync(1, SZELEventReplyInfo{3, 1, 0});
  EXPECT_EQ(printer_.Disconnect(1, false), 0);
  EXPECT_EQ(printer_.EventReactionCount(), 1u);
  SZELEventReplyInfo first{};
  printer_.GetFirstEventReactionInfo(&first);
  EXPECT_EQ(first.eEventID, 2);
}

TEST_F(Printer, CancelRemovalsMatchTaskAndPageWhateverTheConnection) {
  using E = CZELCPSPrinter::CancelEntry;
  for (const E& e : {E{1, 10, 100}, E{2, 10, 100}, E{1, 10, 101}, E{1, 11, 100}}) printer_.AddCancelInfoAsync(e);
  EXPECT_EQ(printer_.RemoveCancelInfoAsync(E{9, 10, 100}), 0);
  EXPECT_EQ(printer_.CancelCount(), 2u);
  EXPECT_EQ(printer_.RemoveTaskIDCancelInfoAsync(11), 0);
  EXPECT_EQ(printer_.CancelCount(), 1u);
  EXPECT_EQ(printer_.RemoveUniqueIDCancelInfoAsync(101), 0);
  EXPECT_EQ(printer_.CancelCount(), 0u);
}

TEST_F(Printer, RemovingTheFirstEntryOfEmptyListsLeavesThemEmpty) {
  EXPECT_EQ(printer_.RemoveFirstEventReactionInfoAsync(), 0);
  EXPECT_EQ(printer_.RemoveFirstCancelInfoAsync(), 0);
  EXPECT_EQ(printer_.RemoveFirstSendPageDataInfoAsync(), 0);
  EXPECT_EQ(printer_.EventReactionCount() + printer_.CancelCount() + printer_.SendPageDataCount(), 0u);
}

SZELSendPageDataInfo Page(std::int32_t id) {
  SZELSendPageDataInfo r;
  std::memset(&r, 0, sizeof r);
  r.nPrinterID = static_cast<std::int32_t>(kPrinter);
  r.nTaskID = 1;
  r.nClientUniquePageID = id;
  r.nImageSource = 1;
  const std::u16string name = u"/tmp/page.img";
  std::memcpy(r.szImageSourceName, name.c_str(), (name.size() + 1) * sizeof(char16_t));
  return r;
}

TEST_F(Printer, PageDataGoesOutOneRecordPerRoundWithItsMarks) {
  ASSERT_EQ(printer_.Connect(1, false), 0);
  SZELSendPageDataInfo info_only = Page(2);
  info_only.stPageInfo.bClientCancel = 1;
  for (const auto& r : {Page(1), info_only, Page(3)}) printer_.AddSendPageDataInfoAsync(r);
  bool marked = false;
  EXPECT_EQ(printer_.CancelSendPageDataInfoAsync(3, &marked), 0);
  EXPECT_TRUE(marked);

  // A network failure keeps the record, marked taken: it cannot be canceled.
  fakecore::With([](fakecore::State& s) { s.send_results = {-7010}; });
  EXPECT_EQ(printer_.SendPageDataAsync(), 0);
  EXPECT_EQ(printer_.SendPageDataCount(), 3u);
  EXPECT_EQ(printer_.CancelSendPageDataInfoAsync(1, &marked), 0);
  EXPECT_FALSE(marked);
  EXPECT_EQ(printer_.SendPageDataAsync(), 0);
  EXPECT_EQ(printer_.SendPageDataCount(), 2u);
  EXPECT_EQ(printer_.SendPageDataAsync(), 0);
  EXPECT_EQ(CountCalls("SendPrintDataInfoOnly"), 1) << "a client-canceled page goes without its image";
  EXPECT_EQ(printer_.SendPageDataAsync(), 0);
  EXPECT_EQ(printer_.SendPageDataCount(), 0u);
  EXPECT_EQ(CountCalls("SendPrintData"), 2) << "the canceled page is not sent";
}

TEST_F(Printer, PageDataWaitsWhileThePrinterIsPaused) {
  ASSERT_EQ(printer_.Connect(1, false), 0);
  printer_.AddSendPageDataInfoAsync(Page(1));
  printer_.SetRecieveNotifyPrintStop(true);
  EXPECT_EQ(printer_.SendPageDataAsync(), 0);
  EXPECT_EQ(printer_.SendRequestToServer(), 0);
  EXPECT_EQ(printer_.SendPageDataCount(), 1u);
  EXPECT_EQ(CountCalls("SendPrintData"), 0);
  EXPECT_TRUE(printer_.CanSendCancel()) << "filed cancels still go out";
  printer_.SetRecieveNotifyPrintStop(false);
  EXPECT_EQ(printer_.SendPageDataAsync(), 0);
  EXPECT_EQ(CountCalls("SendPrintData"), 1);
}

TEST_F(Printer, AnAbnormalTerminationDropsPageDataAndCancels) {
  ASSERT_EQ(printer_.Connect(1, false), 0);
  printer_.AddSendPageDataInfoAsync(Page(1));
  printer_.AddCancelInfoAsync(CZELCPSPrinter::CancelEntry{1, 1, 1});
  EXPECT_EQ(printer_.UpdateRequestStatusAtAbnormalTerminate(), 0);
  EXPECT_EQ(printer_.SendPageDataCount(), 0u);
  EXPECT_EQ(printer_.CancelCount(), 0u);
}

// The error control table for the event rules.
class PrinterEvents : public Printer {
 protected:
  void SetUp() override {
    Printer::SetUp();
    const auto file = root_.path() / "ErrorControlTable.txt";
    zel::test::WriteFile(file,
                         "[9001]\nInvalidAutoRetry=1\nHelpFile=a.htm\n\n[9002]\nHelpFile=b.htm\n\n"
                         "[9003]\nAutoRecovery=1\nHelpFile=c.htm\n");
    CZELErrorCtrlTbl::GetInstance()->Clear();
    const std::u16string path(file.u16string());
    ASSERT_EQ(CZELErrorCtrlTbl::GetInstance()->Load(path.c_str()), 0);
  }
  void TearDown() override { CZELErrorCtrlTbl::GetInstance()->Clear(); }
  void SetEvents(std::initializer_list<std::pair<std::int32_t, std::int32_t>> events) {
    fakecore::With([&](fakecore::State& s) {
      auto& st = s.status[kPrinter];
      std::memset(st.stEvent, 0, sizeof st.stEvent);
      int i = 0;
      for (auto [id, flags] : events) {
        st.stEvent[i].eID = id;
        st.stEvent[i++].eType = flags;
      }
      st.nEventCount = i;
    });
  }
};

TEST_F(PrinterEvents, ActiveEventsRejectNewWorkByTheirRules) {
  struct Case {
    std::int32_t id;
    std::int32_t flags;
    bool abnormal;
    bool ng_retry;
  };
  for (const Case& c : {Case{9001, 0, true, false}, Case{9002, 0, false, true}, Case{9003, 0, false, false},
                        Case{9001, 0x8, false, false}, Case{9002, 0x8, false, false}}) {
    SetEvents({{c.id, c.flags}});
    EXPECT_EQ(printer_.HasAbnormalTerminateEvent(), c.abnormal) << c.id << " " << c.flags;
    EXPECT_EQ(printer_.HasNGRetryEvent(), c.ng_retry) << c.id << " " << c.flags;
  }
}

TEST_F(PrinterEvents, AnEventOfAbnormalTerminationDropsThePrintersFiledWork) {
  ASSERT_EQ(printer_.Connect(1, false), 0);
  printer_.AddSendPageDataInfoAsync(Page(1));
  SZELEventInfo event{};
  event.eID = 9001;
  // The client cannot be called here: the fan-out reports it, the update ran.
  EXPECT_NE(printer_.CallBackClientIFPrinterEvent(event, true), 0);
  EXPECT_EQ(printer_.SendPageDataCount(), 0u);
  printer_.AddSendPageDataInfoAsync(Page(2));
  event.eType = 0x8;
  printer_.CallBackClientIFPrinterEvent(event, true);
  EXPECT_EQ(printer_.SendPageDataCount(), 1u) << "flag 0x8: no update";
  event.eType = 0;
  printer_.CallBackClientIFPrinterEvent(event, false);
  EXPECT_EQ(printer_.SendPageDataCount(), 1u) << "an event that ends: no update";
}

TEST_F(PrinterEvents, WithoutConnectionsAnEventChangesNothing) {
  printer_.CreateRequestSpooler();
  printer_.AddSendPageDataInfoAsync(Page(1));
  SZELEventInfo event{};
  event.eID = 9001;
  EXPECT_EQ(printer_.CallBackClientIFPrinterEvent(event, true), 0);
  EXPECT_EQ(printer_.SendPageDataCount(), 1u);
}

}  // namespace

namespace {

using cpstest::QualityReader;

class QualityPrinter : public CZELCPSPrinter {
 public:
  QualityPrinter(std::unique_ptr<CMediaProperty> reader) : CZELCPSPrinter(kPrinter), reader_(std::move(reader)) {}
  CMediaProperty* GetMediaProperty() override { return reader_.get(); }

 private:
  std::unique_ptr<CMediaProperty> reader_;
};

TEST(PrinterQuality, AQualityThePaperLacksBecomesTheLastItSupports) {
  zel::test::TempRoot root;
  struct Case {
    std::vector<std::int32_t> supported;
    int reader_result;
    bool reader;
    std::int32_t requested;
    std::int32_t chosen;
  };
  const Case cases[] = {{{1, 3, 4}, 0, true, 3, 3},
                        {{1, 3, 4}, 0, true, 2, 4},
                        {{}, 0, true, 2, 2},
                        {{1, 3, 4}, -1004, true, 2, 2},
                        {{}, 0, false, 2, 2}};
  for (const Case& c : cases) {
    QualityPrinter printer(c.reader ? std::make_unique<QualityReader>(c.supported, c.reader_result) : nullptr);
    EXPECT_EQ(printer.GetJustMediaQuality(5, c.requested), c.chosen)
        << c.requested << " of " << c.supported.size() << " result " << c.reader_result;
  }
}

}  // namespace
