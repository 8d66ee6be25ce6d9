// StationAgent as a program with StationCore against a real control PC on
// this computer (the print server with the printer emulator and the event
// relay), and SDK clients in processes of their own: the printer from the
// printer list file, made printable by the checkup, reaches both clients
// with its information, its events and its state changes; an event
// reaction reaches the print server at once, or, while the control PC
// cannot be reached, once it is back; a client that dies is dropped. A
// client's print task of page image files reaches the printer, and its
// notices come back in order.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/emulator_control.h"
#include "emulator/job_archive.h"
#include "common/module_path.h"
#include "platform/text.h"
#include "platform/root.h"
#include "platform/service_host.h"
#include "stationagent/tests/sdk_control_pc_fixture.h"

namespace fs = std::filesystem;
using cpstest::SdkClient;
using stationtest::WaitFor;

namespace {

// The print server's event for the printer's error code 21; it waits for
// a reply.
constexpr int kEvent = 2132;
constexpr std::uint32_t kEventOccurs = 0x80000000u;

// The words of a callback line after its name.
std::vector<long long> Values(const std::string& line) {
  std::istringstream in(line);
  std::string name;
  in >> name;
  std::vector<long long> out;
  long long v = 0;
  while (in >> v) out.push_back(v);
  return out;
}

class StationAgentControlPc : public cpstest::SdkControlPcFixture {
 protected:
  // The checkup's orders end on the print server's look at the printer
  // with its status poll (the fixture's quarter second), still longer than
  // the emulator's start-up. A page lasts four of the print server's
  // status polls, and four of StationCore's printing polls at their
  // quicker setting.
  // The print server looks for a product to join briefly at the end of
  // each product (ten looks 50 ms apart): no test here proves what a joined
  // job prints, and each product's end comes that much sooner.
  // StationAgent's workers take a round every 100 ms, idle or busy.
  StationAgentControlPc() {
    page_ms_ = kPageMs;
    join_retry_ms_ = kJoinRetryMs;
    agent_idle_wait_ms_ = 100;
    agent_busy_wait_ms_ = 100;
  }
  static constexpr int kPageMs = 1000;
  static constexpr int kJoinRetryMs = 50;
  void ReleaseModule() override {
    a_.reset();
    b_.reset();
  }

  // A state change of the printer whose new and previous state words pass.
  static bool Change(SdkClient& c, std::uint32_t printer, bool (*test)(std::uint32_t now, std::uint32_t before)) {
    return c
        .WaitCallbackWhere(
            [&](const std::string& line) {
              if (line.rfind("cb2 ", 0) != 0) return false;
              const auto v = Values(line);
              return v.size() == 3 && v[0] == printer &&
                     test(static_cast<std::uint32_t>(v[1]), static_cast<std::uint32_t>(v[2]));
            },
            std::chrono::seconds(90))
        .has_value();
  }
  // A printer event of the printer going on or off.
  static bool Event(SdkClient& c, std::uint32_t printer, bool on, int event) {
    return c
        .WaitCallbackWhere(
            [&](const std::string& line) {
              if (line.rfind("cb1 ", 0) != 0) return false;
              const auto v = Values(line);
              return v.size() == 4 && v[0] == printer && v[1] == (on ? 1 : 0) && v[2] == event;
            },
            std::chrono::seconds(90))
        .has_value();
  }

  // Client a printable, and a page image file.
  void PrintableClient() {
    image_ = ImageFile("photo.rgb", kWidth, kHeight);
    ASSERT_NO_FATAL_FAILURE(SdkControlPcFixture::PrintableClient());
  }

  // A page of the image file in the task: its page ID, 0 when refused.
  int Page(int task, int copies, int quality, const std::string& back = "") {
    std::istringstream in(a_->Run("image 1 " + Id() + " " + std::to_string(task) + " " + std::to_string(copies) + " " +
                                  std::to_string(quality) + " " + std::to_string(kWidth) + " " +
                                  std::to_string(kHeight) + " " + image_.string() + (back.empty() ? "" : " " + back)));
    int rc = -1, id = 0;
    in >> rc >> id;
    return rc == 0 ? id : 0;
  }

  // The completion notices of the task (procedure 0), in order of arrival.
  std::vector<std::string> Notices(int task) const {
    std::vector<std::string> out;
    for (const auto& line : a_->Callbacks()) {
      const auto v = Values(line);
      if (line.rfind("cb0 ", 0) == 0 && v.size() == 4 && v[0] == printer_ && v[2] == task) out.push_back(line);
    }
    return out;
  }
  std::string Notice(int type, int task, int page) const {
    return "cb0 " + Id() + " " + std::to_string(type) + " " + std::to_string(task) + " " + std::to_string(page);
  }
  std::size_t Calls(const char* procedure) const {
    return Count(TraceLog(), std::string("CRpcPssService::") + procedure + " in:");
  }

  // The print counts of procedure 11: unsent here, in the server's queue,
  // in the printer's process, the client's total; empty when it failed.
  std::vector<long long> PrintCounts() {
    auto v = Values("counts " + a_->Run(P(11, 1, Id())));
    if (v.size() != 5 || v[0] != 0) return {};
    return {v.begin() + 1, v.end()};
  }
  // Every trace line of the counts: the four answers and the print
  // server's received and sent counts and the unprinted copies behind them.
  std::vector<std::vector<long long>> CountTraces() const {
    std::vector<std::vector<long long>> out;
    std::istringstream in(Lines("out_pInClientQueUnsendCount["));
    std::string line;
    while (std::getline(in, line)) {
      const auto at = line.find("out_pInClientQueUnsendCount[");
      std::vector<long long> v(7, -1);
      if (std::sscanf(line.c_str() + at,
                      "out_pInClientQueUnsendCount[%lld] out_pInServerQue[%lld] out_pInPrinterProcess[%lld] "
                      "out_pClientTotal[%lld] / nReceivedImageCount[%lld] nSentImageCount[%lld] nUnPrintCount[%lld]",
                      &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]) == 7)
        out.push_back(v);
    }
    return out;
  }

  // The operator PC's error control table of this root with the entry of
  // the event given one more flag.
  void StageErrorTableFlag(int event, const std::string& flag) {
    char16_t path[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetModulePath(ZELSide_Operator, 10, 1, path), 0);
    const fs::path file = zel::ToUtf8(path);
    std::string text = zel::test::ReadFile(file);
    const std::string section = "[" + std::to_string(event) + "]\n";
    const auto at = text.find(section);
    ASSERT_NE(at, std::string::npos) << file;
    text.insert(at + section.size(), flag + "\n");
    fs::remove(file);
    zel::test::WriteFile(file, text);
  }

  std::unique_ptr<SdkClient> b_;
  fs::path image_;
};

TEST_F(StationAgentControlPc, TwoClientsOfAPrintablePrinterGetItsEventsAndStateChangesAndItsEventReactionsArrive) {
  WritePrinterList();
  StartAgent();
  ASSERT_EQ(Checkup(), 0) << last_client_output_;

  a_ = Connect(1);
  b_ = Connect(2);
  ASSERT_FALSE(HasFailure());
  for (auto [c, id] : {std::pair{a_.get(), 1}, std::pair{b_.get(), 2}}) {
    SCOPED_TRACE("client " + std::to_string(id));
    EXPECT_EQ(c->Run(P(9, id)), "0 1");
    EXPECT_EQ(c->Run(P(10, id, "0")), "0 " + Id());
    EXPECT_EQ(c->Result(P(10, id, "1")), -1004) << "an index equal to the count";
    ASSERT_EQ(c->Result(P(4, id, Id() + " 0")), 0);
  }
  // The printer is polled once the status monitor finds it reachable.
  ASSERT_TRUE(WaitFor([&] {
    a_->Run(P(22, 1, Id()));
    return a_->Run(P(21, 1, Id() + " 1003 4")) == "0 16";
  }, std::chrono::seconds(90))) << Lines("PollingReachableCheck") << Lines("Polling");
  for (auto [c, id] : {std::pair{a_.get(), 1}, std::pair{b_.get(), 2}}) {
    SCOPED_TRACE("client " + std::to_string(id));
    EXPECT_EQ(c->Result(P(20, id, Id() + " 1009 607")), -1004);
    EXPECT_EQ(c->Run(P(20, id, Id() + " 1009 608")), "0 " + Id());
    EXPECT_EQ(c->Run(P(21, id, Id() + " 1003 4")), "0 16") << "the state word";
  }
  ASSERT_TRUE(WaitFor([&] { return RegisteredOnce(); }));

  // An error in the printer: both clients get the event and the change.
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  ASSERT_TRUE(emulator.SetErrors({21}, 2));
  for (SdkClient* c : {a_.get(), b_.get()}) {
    EXPECT_TRUE(Event(*c, printer_, true, kEvent)) << Lines("fatalCode");
    EXPECT_TRUE(Change(*c, printer_, [](std::uint32_t now, std::uint32_t before) {
      return (now & kEventOccurs) && !(before & kEventOccurs);
    }));
  }

  // The reaction reaches the print server from this PC, and the event goes
  // off at both clients.
  const std::string replied = "Reply Event=" + std::to_string(kEvent) + ", bSelfReply=0";
  ASSERT_EQ(a_->Result(P(12, 1, Id() + " " + std::to_string(kEvent) + " 1")), 0);
  ASSERT_TRUE(emulator.ClearFaults());
  EXPECT_TRUE(WaitFor([&] { return Count(TraceLog(), replied + ", nClientIP=2130706433") == 1; }))
      << Lines("ReplyEvent");
  for (SdkClient* c : {a_.get(), b_.get()}) EXPECT_TRUE(Event(*c, printer_, false, kEvent));

  // A client that dies is found by the next request-monitor round; the
  // other one gets every notice still.
  b_->Kill();
  ASSERT_TRUE(WaitFor([&] { return Count(TraceLog(), "PSC$ Client Connection Lost. ConnectionID[2]") == 1; },
                      std::chrono::seconds(60)));

  // The control PC out of reach: the printer goes off line, and a reaction
  // is filed with success.
  StopRelay();
  ASSERT_TRUE(Change(*a_, printer_, [](std::uint32_t now, std::uint32_t before) { return now == 0 && before != 0; }));
  EXPECT_TRUE(Event(*a_, printer_, true, 5002)) << "the network error";
  ASSERT_EQ(a_->Result(P(12, 1, Id() + " " + std::to_string(kEvent) + " 1")), 0);
  const std::string filed = "AddEventReactionInfoAsync() in_nConnectionID[1] in_stEventReplyInfo.eEventID[" +
                            std::to_string(kEvent) + "] in_stEventReplyInfo.eReplyButtonID[1]";
  ASSERT_TRUE(WaitFor([&] { return Count(TraceLog(), filed) == 1; })) << Lines("PSC$");
  EXPECT_EQ(Count(TraceLog(), replied), 1u);

  // Back: the request monitor sends it once.
  StartRelay();
  EXPECT_TRUE(Change(*a_, printer_, [](std::uint32_t now, std::uint32_t before) { return now != 0 && before == 0; }));
  EXPECT_TRUE(Event(*a_, printer_, false, 5002));
  ASSERT_TRUE(WaitFor([&] { return Count(TraceLog(), "RemoveFirstEventReactionInfoAsync remainCount[0]") == 1; },
                      std::chrono::seconds(90)))
      << Lines("EventReaction");
  EXPECT_TRUE(WaitFor([&] { return Count(TraceLog(), replied) == 2; })) << Lines("ReplyEvent");
  EXPECT_EQ(Count(TraceLog(), "SendEventReactionInfoAsync Fail"), 0u) << Lines("EventReaction");
}

TEST_F(StationAgentControlPc, ATaskOfThreePagesOnTwoPapersPrintsAndItsNoticesArriveInOrder) {
  ASSERT_NO_FATAL_FAILURE(PrintableClient());
  ASSERT_EQ(a_->Run(P(7, 1, Id())), "0 1");
  const int first = Page(1, 1, 0);
  const int second = Page(1, 2, 0);
  ASSERT_EQ(a_->Result(P(15, 1, Id() + " 1")), 0);
  const int third = Page(1, 1, 0);
  ASSERT_TRUE(first && second && third) << Lines("PSC$");
  ASSERT_EQ(a_->Result(P(8, 1, Id() + " 1")), 0);

  ASSERT_TRUE(a_->WaitCallback(Notice(3, 1, 0), std::chrono::seconds(300)))
      << Lines("PSC$") << Lines("CPrinterUnitCtrl::SetToNotifyPrintProgress");
  // Per page: 0 before its 1s, one 1 per copy; 3 after all of them.
  const auto notices = Notices(1);
  auto at = [&](int type, int page, int nth) {
    int seen = 0;
    for (std::size_t i = 0; i < notices.size(); ++i)
      if (notices[i] == Notice(type, 1, page) && seen++ == nth) return static_cast<int>(i);
    return -1;
  };
  for (auto [page, copies] : {std::pair{first, 1}, std::pair{second, 2}, std::pair{third, 1}}) {
    SCOPED_TRACE("page " + std::to_string(page));
    const int sent = at(0, page, 0);
    EXPECT_GE(sent, 0);
    EXPECT_EQ(at(0, page, 1), -1) << "one data-sent notice";
    for (int c = 0; c < copies; ++c) EXPECT_GT(at(1, page, c), sent) << "copy " << c;
    EXPECT_EQ(at(1, page, copies), -1) << "one printed notice per copy";
  }
  EXPECT_EQ(notices.size(), 8u) << "three data-sent, four printed, the task's";
  EXPECT_EQ(notices.back(), Notice(3, 1, 0));

  // The print server: one reservation, two products, the sorter feed with
  // the task's order ID, the end of the reservation.
  EXPECT_EQ(Calls("ZEL_PS_ReserveSendPrintData"), 1u);
  EXPECT_EQ(Calls("ZEL_PS_RequestProductPrint"), 2u);
  EXPECT_EQ(Calls("ZEL_PS_FeedSorter"), 1u);
  EXPECT_EQ(Count(Lines("CPrinterUnitCtrl::FeedSorter"), "nOrderID=1"), 1u) << Lines("FeedSorter");
  EXPECT_EQ(Calls("ZEL_PS_CompleteSendPrintData"), 1u);
  // The pages' files are numbered from 0 in each product, as the print
  // server reports them.
  const std::string progress = Lines("[ZELTag_JobNotifyType_Progress]");
  EXPECT_EQ(Count(progress, "_0.img]"), 1u) << progress;
  EXPECT_EQ(Count(progress, "_1_End.img]"), 2u) << progress;
  EXPECT_EQ(Count(progress, "_0_End.img]"), 1u) << progress;
  // The emulator printed every copy.
  EXPECT_TRUE(WaitFor([] { return PrintedSheets() == 4u; }, std::chrono::seconds(60))) << PrintedSheets();
  // Each recorded job stream decodes to the pages recorded.
  const qm_emu::JobArchive archive(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder());
  for (const auto& job : PrintJobs()) {
    const auto summary = archive.Decode(job.number);
    ASSERT_TRUE(summary.has_value()) << job.number;
    EXPECT_EQ(summary->pages.size(), job.pages) << job.number;
    EXPECT_FALSE(summary->cut_short) << job.number;
  }
  // The task is gone: the printer can be closed.
  EXPECT_TRUE(WaitFor([&] { return a_->Result(P(5, 1, Id())) == 0; }));
}

TEST_F(StationAgentControlPc, ALastPageCanceledAtTheServerEndsItsTask) {
  ASSERT_NO_FATAL_FAILURE(PrintableClient());
  ASSERT_EQ(a_->Run(P(7, 1, Id())), "0 1");
  const int first = Page(1, 1, 0);
  const int last = Page(1, 1, 0);
  ASSERT_TRUE(first && last);
  ASSERT_EQ(a_->Result(P(8, 1, Id() + " 1")), 0);
  // Canceled once its data is at the print server: PrintHub leaves it out,
  // or prints it when the cancel came too late, and reports nothing for a
  // page it leaves out.
  ASSERT_TRUE(a_->WaitCallback(Notice(0, 1, last), std::chrono::seconds(120))) << Lines("PSC$");
  ASSERT_EQ(a_->Result(P(14, 1, Id() + " 1 " + std::to_string(last))), 0);
  ASSERT_TRUE(a_->WaitCallbackWhere(
      [&](const std::string& line) { return line == Notice(6, 1, 0) || line == Notice(3, 1, 0); },
      std::chrono::seconds(300)))
      << Lines("PSC$");
  EXPECT_TRUE(a_->HasCallback(Notice(1, 1, first)));
  const bool left_out = a_->HasCallback(Notice(4, 1, last));
  RecordProperty("last_page", left_out ? "left out" : "printed");
  EXPECT_NE(left_out, a_->HasCallback(Notice(1, 1, last))) << "printed or canceled, never both";
  // A task with a canceled page ends canceled; it ends printed only when
  // the page had completed before the cancel arrived.
  EXPECT_TRUE(a_->HasCallback(Notice(6, 1, 0)) || !left_out);
  EXPECT_TRUE(WaitFor([&] { return PrintedSheets() == (left_out ? 1u : 2u); }, std::chrono::seconds(60)))
      << PrintedSheets();
  EXPECT_TRUE(WaitFor([&] { return a_->Result(P(5, 1, Id())) == 0; }));
}

TEST_F(StationAgentControlPc, ACanceledTaskEndsEachPageOnceAndItsProductsAtThePrintServer) {
  ASSERT_NO_FATAL_FAILURE(PrintableClient());
  ASSERT_EQ(a_->Run(P(7, 1, Id())), "0 1");
  std::vector<int> pages;
  for (int i = 0; i < 2; ++i) pages.push_back(Page(1, 1, 0));
  ASSERT_EQ(a_->Result(P(15, 1, Id() + " 1")), 0);
  pages.push_back(Page(1, 1, 0));
  for (int page : pages) ASSERT_NE(page, 0);
  ASSERT_EQ(a_->Result(P(8, 1, Id() + " 1")), 0);
  // Once the first product is at the print server, the whole task.
  ASSERT_TRUE(a_->WaitCallback(Notice(0, 1, pages[0]), std::chrono::seconds(120))) << Lines("PSC$");
  ASSERT_EQ(a_->Result(P(14, 1, Id() + " 1 0")), 0);
  ASSERT_TRUE(a_->WaitCallback(Notice(6, 1, 0), std::chrono::seconds(300)))
      << Lines("PSC$") << Lines("CancelProductPrint");
  EXPECT_GE(Calls("ZEL_PS_CancelProductPrint"), 1u);
  // Every page ends once: printed before the cancel took, or canceled.
  std::uint32_t printed = 0;
  for (int page : pages) {
    SCOPED_TRACE("page " + std::to_string(page));
    const auto notices = Notices(1);
    const auto ends = std::count(notices.begin(), notices.end(), Notice(1, 1, page)) +
                      std::count(notices.begin(), notices.end(), Notice(4, 1, page));
    EXPECT_EQ(ends, 1);
    if (a_->HasCallback(Notice(1, 1, page))) ++printed;
  }
  EXPECT_LT(printed, 3u) << "the cancel came while the first product printed";
  EXPECT_EQ(Notices(1).back(), Notice(6, 1, 0));
  EXPECT_TRUE(WaitFor([&] { return a_->Result(P(5, 1, Id())) == 0; }));
}

TEST_F(StationAgentControlPc, PagesThatDifferInQualityStartTwoProductsAndInBackPrintTextShareOne) {
  ASSERT_NO_FATAL_FAILURE(PrintableClient());
  const struct {
    const char* what;
    int quality[2];
    const char* back[2];
    std::size_t products;
  } cases[] = {
      {"qualities 1 and 2", {1, 2}, {"", ""}, 2},
      {"back-print texts", {1, 1}, {"first", "second"}, 1},
  };
  int task = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ++task;
    const std::size_t before = Calls("ZEL_PS_RequestProductPrint");
    ASSERT_EQ(a_->Run(P(7, 1, Id())), "0 " + std::to_string(task));
    for (int i = 0; i < 2; ++i) ASSERT_NE(Page(task, 1, c.quality[i], c.back[i]), 0);
    ASSERT_EQ(a_->Result(P(8, 1, Id() + " " + std::to_string(task))), 0);
    ASSERT_TRUE(a_->WaitCallback(Notice(3, task, 0), std::chrono::seconds(300))) << Lines("PSC$");
    EXPECT_EQ(Calls("ZEL_PS_RequestProductPrint") - before, c.products);
  }
}

TEST_F(StationAgentControlPc, PageDataWaitsWhileTheEventRelayIsDownAndGoesOutOnceInOrder) {
  ASSERT_NO_FATAL_FAILURE(PrintableClient());
  ASSERT_EQ(a_->Run(P(7, 1, Id())), "0 1");
  const int first = Page(1, 1, 0);
  ASSERT_NE(first, 0);
  // The session is reserved and the product requested; then the control PC
  // is out of reach before any page data leaves.
  ASSERT_TRUE(WaitFor([&] { return Calls("ZEL_PS_RequestProductPrint") == 1; }, std::chrono::seconds(60)))
      << Lines("PSC$");
  ASSERT_NO_FATAL_FAILURE(StopRelay());
  ASSERT_TRUE(Change(*a_, printer_, [](std::uint32_t now, std::uint32_t) { return now == 0; }));
  const int second = Page(1, 1, 0);
  ASSERT_NE(second, 0);
  ASSERT_EQ(a_->Result(P(8, 1, Id() + " 1")), 0);
  EXPECT_FALSE(a_->HasCallback(Notice(0, 1, first))) << "no page data went while the relay was down";

  // Back within the print server's wait for page images.
  ASSERT_NO_FATAL_FAILURE(StartRelay());
  ASSERT_TRUE(a_->WaitCallback(Notice(3, 1, 0), std::chrono::seconds(300)))
      << Lines("PSC$") << Lines("Wait sending images");
  // Each page once, data before print; the task last.
  const auto notices = Notices(1);
  auto at = [&](int type, int page) {
    return std::find(notices.begin(), notices.end(), Notice(type, 1, page)) - notices.begin();
  };
  EXPECT_EQ(notices.size(), 5u) << Lines("PSC$");
  EXPECT_LT(at(0, first), at(0, second)) << "page data in order";
  for (int page : {first, second}) EXPECT_LT(at(0, page), at(1, page)) << page;
  EXPECT_EQ(notices.back(), Notice(3, 1, 0));
  EXPECT_EQ(Calls("ZEL_PS_RequestProductPrint"), 1u);
  const std::string progress = Lines("[ZELTag_JobNotifyType_Progress]");
  EXPECT_EQ(Count(progress, "_0.img]"), 1u) << progress;
  EXPECT_EQ(Count(progress, "_1_End.img]"), 1u) << progress;
  EXPECT_TRUE(WaitFor([] { return PrintedSheets() == 2u; }, std::chrono::seconds(60))) << PrintedSheets();
}

}  // namespace

TEST_F(StationAgentControlPc, ThePrintCountsFollowThePagesWhileTheTaskPrints) {
  ASSERT_NO_FATAL_FAILURE(PrintableClient());
  ASSERT_EQ(a_->Run(P(7, 1, Id())), "0 1");
  EXPECT_EQ(PrintCounts(), (std::vector<long long>{0, 0, 0, 0})) << "an empty task";
  ASSERT_NE(Page(1, 2, 0), 0);
  EXPECT_EQ(PrintCounts(), (std::vector<long long>{2, 0, 0, 2})) << "the working page's copies wait here";
  ASSERT_NE(Page(1, 1, 0), 0);
  ASSERT_NE(Page(1, 1, 0), 0);
  ASSERT_EQ(a_->Result(P(8, 1, Id() + " 1")), 0);

  // Asked again and again until the task ends.
  std::vector<std::vector<long long>> answers;
  do {
    const auto counts = PrintCounts();
    ASSERT_EQ(counts.size(), 4u) << Lines("GetPrintCountInformation");
    answers.push_back(counts);
  } while (!a_->WaitCallback(Notice(3, 1, 0), std::chrono::milliseconds(500)) && answers.size() < 1000);
  ASSERT_TRUE(a_->HasCallback(Notice(3, 1, 0))) << Lines("PSC$");
  EXPECT_TRUE(WaitFor([&] { return PrintCounts() == std::vector<long long>{0, 0, 0, 0}; }))
      << "nothing left once the task ended";

  bool all_at_server = false;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE("answer " + std::to_string(i));
    const auto& a = answers[i];
    EXPECT_LE(a[3], 4) << "four copies in all";
    EXPECT_LE(a[0], a[3]) << "the unsent copies are part of the total";
    if (i > 0) {
      EXPECT_LE(a[3], answers[i - 1][3]) << "the total only falls";
    }
    if (a[0] == 0 && a[3] > 0) all_at_server = true;
  }
  EXPECT_TRUE(all_at_server) << "some answer came while every page was at the print server and printing";
  // Each answer against the print server's counts behind it.
  std::vector<std::vector<long long>> traces;
  ASSERT_TRUE(WaitFor([&] {
    traces = CountTraces();
    return traces.size() >= answers.size() + 3;
  })) << traces.size();
  bool in_printer = false;
  SCOPED_TRACE(Lines("out_pInClientQueUnsendCount["));
  for (const auto& t : traces) {
    const long long received = t[4], sent = t[5], unprinted = t[6];
    EXPECT_EQ(t[1], (received + sent < unprinted && unprinted != 0) ? unprinted - sent : received);
    EXPECT_EQ(t[2], sent);
    EXPECT_EQ(t[3], t[0] + unprinted);
    if (sent > 0) in_printer = true;
  }
  EXPECT_TRUE(in_printer) << "some answer came while a page was in the printer's process";
}

// Which of three pages is canceled (the middle one or the product's end
// page), at StationCore's quicker polls and at its own defaults.
struct QueuedCancelCase {
  int canceled;
  int poll_ms;
  int printing_poll_ms;
};

class StationAgentQueuedCancel : public StationAgentControlPc,
                                 public ::testing::WithParamInterface<QueuedCancelCase> {
 protected:
  StationAgentQueuedCancel() {
    station_poll_ms_ = GetParam().poll_ms;
    station_printing_poll_ms_ = GetParam().printing_poll_ms;
    // The probe for the control PC's reach goes with the status poll (its
    // 5 seconds at the 5-second one).
    station_reachable_ms_ = GetParam().poll_ms;
  }
};

TEST_P(StationAgentQueuedCancel, APageCanceledWhileItsDataWaitsHereEndsOnceAndTheOthersPrint) {
  const int canceled = GetParam().canceled;
  ASSERT_NO_FATAL_FAILURE(PrintableClient());
  ASSERT_EQ(a_->Run(P(7, 1, Id())), "0 1");
  std::vector<int> pages{Page(1, 1, 0)};
  ASSERT_NE(pages[0], 0);
  // The reservation and the product are at the print server; its page data
  // waits here while the control PC is out of reach.
  ASSERT_TRUE(WaitFor([&] { return Calls("ZEL_PS_RequestProductPrint") == 1; }, std::chrono::seconds(60)))
      << Lines("PSC$");
  ASSERT_NO_FATAL_FAILURE(StopRelay());
  ASSERT_TRUE(Change(*a_, printer_, [](std::uint32_t now, std::uint32_t) { return now == 0; }));
  for (int i = 0; i < 2; ++i) {
    pages.push_back(Page(1, 1, 0));
    ASSERT_NE(pages.back(), 0);
  }
  ASSERT_EQ(a_->Result(P(8, 1, Id() + " 1")), 0);
  ASSERT_FALSE(a_->HasCallback(Notice(0, 1, pages[0]))) << "no page data went while the relay was down";

  // A page whose data has not left: the client hears success.
  ASSERT_EQ(a_->Result(P(14, 1, Id() + " 1 " + std::to_string(pages[canceled]))), 0) << Lines("PSC$");
  ASSERT_NO_FATAL_FAILURE(StartRelay());
  ASSERT_TRUE(a_->WaitCallbackWhere(
      [&](const std::string& line) { return line == Notice(6, 1, 0) || line == Notice(3, 1, 0); },
      std::chrono::seconds(300)))
      << Lines("PSC$");
  const auto notices = Notices(1);
  const std::string progress = Lines("[ZELTag_JobNotifyType_Progress]");
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("page " + std::to_string(i));
    const auto count = [&](int type) { return std::count(notices.begin(), notices.end(), Notice(type, 1, pages[i])); };
    EXPECT_EQ(count(4), i == canceled ? 1 : 0) << Lines("PSC$");
    EXPECT_EQ(count(1), i == canceled ? 0 : 1);
    // The page files are numbered from 0; the canceled page's image never
    // reached the print server.
    const std::string file = "_" + std::to_string(i) + (i == 2 ? "_End" : "") + ".img]";
    EXPECT_EQ(Count(progress, file), i == canceled ? 0u : 1u) << file << "\n" << progress;
  }
  EXPECT_EQ(notices.back(), Notice(6, 1, 0)) << "a task with a canceled page ends canceled";
  EXPECT_TRUE(WaitFor([] { return PrintedSheets() == 2u; }, std::chrono::seconds(60))) << PrintedSheets();
  EXPECT_TRUE(WaitFor([&] { return a_->Result(P(5, 1, Id())) == 0; })) << "the task is gone";
}

INSTANTIATE_TEST_SUITE_P(MiddleAndEndPage, StationAgentQueuedCancel,
                         ::testing::Values(QueuedCancelCase{1, 1250, 500}, QueuedCancelCase{2, 1250, 500},
                                           QueuedCancelCase{1, 5000, 2000}, QueuedCancelCase{2, 5000, 2000}),
                         [](const ::testing::TestParamInfo<QueuedCancelCase>& info) {
                           return std::string(info.param.canceled == 2 ? "EndPage" : "MiddlePage") + "Polls" +
                                  std::to_string(info.param.poll_ms) + "And" +
                                  std::to_string(info.param.printing_poll_ms);
                         });

TEST_F(StationAgentControlPc, AnErrorWithoutAutomaticRetryEndsEveryTaskAbnormally) {
  // This root's table gives the printer's error event that flag.
  ASSERT_NO_FATAL_FAILURE(StageErrorTableFlag(kEvent, "InvalidAutoRetry=1"));
  ASSERT_NO_FATAL_FAILURE(PrintableClient());
  // The first page is still printing when the error comes.
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  ASSERT_TRUE(emulator.Update([](qm_emu::ControlSettings& s) { s.page_ms = 120000; }));
  ASSERT_EQ(a_->Run(P(7, 1, Id())), "0 1");
  const int first = Page(1, 1, 0);
  const int second = Page(1, 1, 0);
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(a_->WaitCallback(Notice(0, 1, first), std::chrono::seconds(120))) << Lines("PSC$");

  ASSERT_TRUE(emulator.SetErrors({21}, 2));
  ASSERT_TRUE(Event(*a_, printer_, true, kEvent)) << Lines("fatalCode");
  ASSERT_TRUE(a_->WaitCallback(Notice(7, 1, first), std::chrono::seconds(60))) << Lines("PSC$");
  // A page added meanwhile is refused the print server too; the open task
  // ends once it is unlocked.
  const int third = Page(1, 1, 0);
  ASSERT_NE(third, 0);
  EXPECT_FALSE(a_->HasCallback(Notice(9, 1, 0))) << "an open task never completes";
  ASSERT_EQ(a_->Result(P(8, 1, Id() + " 1")), 0);
  ASSERT_TRUE(a_->WaitCallback(Notice(9, 1, 0), std::chrono::seconds(120))) << Lines("PSC$");
  const auto notices = Notices(1);
  for (int page : {first, second, third}) {
    SCOPED_TRACE("page " + std::to_string(page));
    EXPECT_EQ(std::count(notices.begin(), notices.end(), Notice(7, 1, page)), 1);
    EXPECT_EQ(std::count(notices.begin(), notices.end(), Notice(1, 1, page)), 0);
  }
  EXPECT_FALSE(a_->HasCallback(Notice(0, 1, second))) << "its data never left";
  EXPECT_FALSE(a_->HasCallback(Notice(0, 1, third)));
  EXPECT_EQ(notices.back(), Notice(9, 1, 0));

  // A task begun while the error lasts is never sent.
  const std::size_t reservations = Calls("ZEL_PS_ReserveSendPrintData");
  const std::size_t products = Calls("ZEL_PS_RequestProductPrint");
  ASSERT_EQ(a_->Run(P(7, 1, Id())), "0 2");
  const int later = Page(2, 1, 0);
  ASSERT_NE(later, 0);
  ASSERT_EQ(a_->Result(P(8, 1, Id() + " 2")), 0);
  ASSERT_TRUE(a_->WaitCallback(Notice(9, 2, 0), std::chrono::seconds(120))) << Lines("PSC$");
  EXPECT_EQ(Notices(2), (std::vector<std::string>{Notice(7, 2, later), Notice(9, 2, 0)}));
  EXPECT_EQ(Calls("ZEL_PS_ReserveSendPrintData"), reservations);
  EXPECT_EQ(Calls("ZEL_PS_RequestProductPrint"), products);
}
