// A print server killed and started again while StationAgent's task has
// products there: the restarted server's boot notice reaches StationCore
// in StationAgent, and the task ends with its error at once instead of
// waiting for pages the emptied work folders no longer hold. The printer's
// own record shows no page twice; the next task prints.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/emulator_control.h"
#include "emulator/emulator_files.h"
#include "emulator/printed_pages.h"
#include "emulator/printer_state.h"
#include "stationagent/tests/sdk_control_pc_fixture.h"

namespace fs = std::filesystem;
using cpstest::SdkClient;
using stationtest::WaitFor;

namespace {

// Notice types of procedure 0: page data sent, page printed, task
// printed, page ended abnormally, task ended abnormally.
constexpr int kDataSent = 0, kPagePrinted = 1, kTaskPrinted = 3, kPageAbnormal = 7, kTaskAbnormal = 9;

class ServerRestartControlPc : public cpstest::SdkControlPcFixture {
 protected:
  // The checkup's orders end on the print server's look at the printer
  // with its status poll (the fixture's quarter second), still longer than
  // the emulator's start-up. A page lasts four of the print server's
  // status polls, and four of StationCore's printing polls at their
  // quicker setting.
  // Each task is one product, whose end looks for another to join briefly
  // (ten looks 50 ms apart).
  ServerRestartControlPc() {
    page_ms_ = 1000;
    join_retry_ms_ = 50;
  }
  // A page image file of its own content.
  std::filesystem::path ImageFile(int seed) {
    return SdkControlPcFixture::ImageFile("photo" + std::to_string(seed) + ".rgb", kWidth, kHeight, seed);
  }
  // A page of the task: its page ID, 0 when refused.
  int Page(int task, const fs::path& image) {
    std::istringstream in(a_->Run("image 1 " + Id() + " " + std::to_string(task) + " 1 0 " + std::to_string(kWidth) +
                                  " " + std::to_string(kHeight) + " " + image.string()));
    int rc = -1, id = 0;
    in >> rc >> id;
    return rc == 0 ? id : 0;
  }
  std::string Notice(int type, int task, int page) const {
    return "cb0 " + Id() + " " + std::to_string(type) + " " + std::to_string(task) + " " + std::to_string(page);
  }
  std::size_t Notices(int type, int task, int page) const {
    const auto& all = a_->Callbacks();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), Notice(type, task, page)));
  }
  static std::vector<qm_emu::PrintedPage> Printed() {
    return qm_emu::PrintedPageRecord(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder()).List();
  }
  static std::string PrintedLines() {
    std::string out;
    for (const auto& p : Printed()) out += qm_emu::PrintedPageRecord::FormatLine(p) + "\n";
    return out;
  }
  // The printer holds no page: none received and unprinted, no job stream
  // coming in (a killed writer's is dropped at the printer's next step).
  static bool PrinterHoldsNoPage() {
    std::string text;
    if (!qm_emu::ReadFileBytes(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder() / qm_emu::kStateFile, &text))
      return false;
    qm_emu::PrinterState state;
    qm_emu::ParseState(text, &state);
    return state.pending_pages == 0 && state.receiving.empty();
  }
  // A checkup, again while the printer is still printing (-9007) until the
  // print server's status poll has seen it at rest; false when the last
  // one still failed. Looks come half the print server's status poll
  // apart.
  bool CheckupOnceAtRest(std::chrono::seconds limit) {
    int checkup = Checkup();
    for (const auto until = std::chrono::steady_clock::now() + limit;
         checkup != 0 && std::chrono::steady_clock::now() < until; checkup = Checkup()) {
      if (last_client_output_.find("checkup-end -9007\n") == std::string::npos) {
        ADD_FAILURE() << "a checkup failed otherwise:\n" << last_client_output_;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(status_poll_ms_ / 2));
    }
    return checkup == 0;
  }
};

// A printer still printing when the checkup comes is not asleep: the
// restarted print server ends the checkup at once with -9007 in the
// completion the operator PC gets, the operator PC ends it, and a checkup
// once the printer is at rest takes it into work.
TEST_F(ServerRestartControlPc, ACheckupWhileThePrinterStillPrintsEndsWithItsErrorAndALaterOneTakesIt) {
  ASSERT_NO_FATAL_FAILURE(PrintableClient());
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  ASSERT_TRUE(emulator.SetStatus(qm_emu::kStatusPrinting));
  ASSERT_NO_FATAL_FAILURE(RestartPrintHub());
  const std::size_t started = Count(Lines("CNotifyStatus::NotifyCompleteStartCheckup"), "in:");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NE(Checkup(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << last_client_output_;
  EXPECT_NE(last_client_output_.find("checkup-end -9007\nZEL_PS_TerminateCheckup 0\n"), std::string::npos)
      << last_client_output_;
  EXPECT_EQ(Count(Lines("CNotifyStatus::NotifyCompleteStartCheckup"), "in:"), started);

  ASSERT_TRUE(emulator.SetStatus(std::nullopt));
  // Until the print server's status poll has seen the printer at rest, a
  // checkup still finds it printing.
  ASSERT_TRUE(CheckupOnceAtRest(std::chrono::seconds(60))) << last_client_output_;
  EXPECT_NE(last_client_output_.find("checkup-end 0\n"), std::string::npos) << last_client_output_;
  EXPECT_EQ(Count(Lines("CNotifyStatus::NotifyCompleteStartCheckup"), "in:"), started + 1);
}

TEST_F(ServerRestartControlPc, TheBootNoticeEndsTheTaskWhoseProductsTheKilledServerHad) {
  ASSERT_NO_FATAL_FAILURE(PrintableClient());
  // Six pages of one product, the kill after the printer's second.
  ASSERT_EQ(a_->Run(P(7, Id())), "0 1");
  std::vector<int> pages;
  for (int i = 0; i < 6; ++i) {
    pages.push_back(Page(1, ImageFile(i)));
    ASSERT_NE(pages.back(), 0) << Lines("PSC$");
  }
  ASSERT_EQ(a_->Result(P(8, Id() + " 1")), 0);
  ASSERT_TRUE(a_->WaitCallback(Notice(kPagePrinted, 1, pages[1]), std::chrono::seconds(180))) << Lines("PSC$");

  hub_->Signal(SIGKILL);
  hub_->Wait(std::chrono::seconds(60));
  const std::size_t printed_before = Printed().size();
  // The old server's jobs: the printer may still finish their pages.
  std::set<std::uint32_t> old_jobs;
  for (const auto& p : Printed()) old_jobs.insert(p.job);
  hub_ = Start({Bin("PrintHub")});
  const auto restarted = std::chrono::steady_clock::now();

  // The boot notice reached the operator PC, and the task ended with its
  // error soon after the restart: the restarted server starts its core at
  // the first call, which this PC's status poll makes within its five
  // seconds, and sends the notice once the start is over.
  ASSERT_TRUE(a_->WaitCallback(Notice(kTaskAbnormal, 1, 0), std::chrono::seconds(60)))
      << Lines("PSC$") << Lines("Boot notice") << Lines("BootSystem");
  const auto ended = std::chrono::steady_clock::now() - restarted;
  RecordProperty("TaskEndedAfterRestartMs",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(ended).count()));
  EXPECT_LE(ended, std::chrono::seconds(10))
      << std::chrono::duration_cast<std::chrono::milliseconds>(ended).count() << " ms" << Lines("wWinMain")
      << Lines("StartCoreSystem") << Lines("NotifyBootCompleted") << Lines("NotifyBootSystem")
      << Lines("PSC$ !!");
  EXPECT_EQ(Count(Lines("CRpcPssService::NotifyBootCompleted"), "Boot notice sent"), 1u)
      << Lines("CRpcPssService::NotifyBootCompleted");
  EXPECT_EQ(Count(Lines("CZELStatusCoreFacade::NotifyBootSystem"), "in:"), 1u);

  // Each page ended once: printed as the old server reported it, else
  // with its error; none was printed twice at the printer.
  std::size_t reported_printed = 0;
  for (int page : pages) {
    SCOPED_TRACE("page " + std::to_string(page));
    EXPECT_EQ(Notices(kPagePrinted, 1, page) + Notices(kPageAbnormal, 1, page), 1u) << Lines("PSC$");
    reported_printed += Notices(kPagePrinted, 1, page);
  }
  EXPECT_GE(reported_printed, 2u);
  EXPECT_FALSE(a_->HasCallback(Notice(kTaskPrinted, 1, 0)));
  // Whatever the printer still had finishes; nothing of the task comes
  // again from the restarted server.
  ASSERT_TRUE(WaitFor(PrinterHoldsNoPage, std::chrono::seconds(60))) << PrintedLines();
  const auto after = Printed();
  EXPECT_LE(after.size(), pages.size());
  EXPECT_GE(after.size(), printed_before);
  EXPECT_GE(after.size(), reported_printed);
  std::set<std::uint64_t> digests;
  for (const auto& p : after) digests.insert(p.digest);
  EXPECT_EQ(digests.size(), after.size()) << "a page came out twice";

  // The restarted server's printer is taken into work by a checkup, as
  // after any start; then the next task prints. A printer still printing
  // the old server's pages is not asleep: the checkup ends with -9007, as
  // the operator PC's start-up shows it, and is taken again.
  ASSERT_TRUE(CheckupOnceAtRest(std::chrono::seconds(120))) << last_client_output_;
  ASSERT_TRUE(WaitFor([&] {
    a_->Run(P(22, Id()));
    return a_->Run(P(21, Id() + " 1003 4")) == "0 16";
  }, std::chrono::seconds(90)))
      << Lines("Polling");
  ASSERT_EQ(a_->Run(P(7, Id())), "0 2");
  const int next = Page(2, ImageFile(9));
  ASSERT_NE(next, 0);
  ASSERT_EQ(a_->Result(P(8, Id() + " 2")), 0);
  ASSERT_TRUE(a_->WaitCallback(Notice(kTaskPrinted, 2, 0), std::chrono::seconds(180))) << Lines("PSC$");
  EXPECT_EQ(Notices(kPagePrinted, 2, next), 1u);
  // The new task's page is the one page of the restarted server's jobs;
  // the old jobs never print more than the task's pages, none twice.
  const auto count = [&](bool old) {
    std::size_t n = 0;
    for (const auto& p : Printed()) n += (old_jobs.count(p.job) > 0) == old ? 1 : 0;
    return n;
  };
  EXPECT_TRUE(WaitFor([&] { return count(false) == 1; }, std::chrono::seconds(60)))
      << "before the kill " << printed_before << ", after the restart " << after.size() << ", now\n"
      << PrintedLines();
  const auto last = Printed();
  EXPECT_LE(count(true), pages.size()) << PrintedLines();
  digests.clear();
  for (const auto& p : last) digests.insert(p.digest);
  EXPECT_EQ(digests.size(), last.size()) << "a page came out twice\n" << PrintedLines();
}

}  // namespace
