// An outside application on an operator PC prints on the printer of a
// control PC that is another computer: SdkPrint, in the operator PC's
// namespace and on its root, prints through OrderSdk, StationAgent and
// StationCore over TCP to the print server with the printer emulator on
// the control PC's root.
#include <memory>
#include <string>
#include <vector>

#include "emulator/job_archive.h"
#include "emulator/printed_pages.h"
#include "ordersdk/tests/sdk_print_log.h"
#include "stationapi/tests/two_pcs.h"

using stationtest::WaitFor;
using namespace std::chrono_literals;

namespace {

// The two computers for one order: its one product looks for another to
// join briefly (ten looks 50 ms apart).
class TwoPcs : public apitest::TwoPcs {
 protected:
  TwoPcs() { ctl_pc_.join_retry_ms = 50; }
};

TEST_F(TwoPcs, AnApplicationOnTheOperatorPcPrintsFourPagesOnTheControlPcsPrinter) {
  // The printer found (the search waits its whole eight seconds; the print
  // server answers once its core has started), registered, checked up and
  // polled printable.
  ASSERT_EQ(apitest::Words(a_->Ask("search 8", 180s)).size(), 5u) << OpLines("Search");
  ASSERT_EQ(a_->AskCode("register " + printer_), 0) << OpLines("RegisterPrinter");
  ASSERT_EQ(a_->AskCode("lock " + printer_ + " 0"), 0) << OpLines("Lock");
  ASSERT_EQ(a_->AskCode("checkup " + printer_ + " 0", 300s), 0) << OpLines("Checkup");
  ASSERT_EQ(a_->AskCode("unlock " + printer_ + " 0"), 0) << OpLines("Unlock");
  ASSERT_TRUE(WaitFor([&] {
    a_->Ask("connect " + printer_);
    return a_->Ask("status " + printer_ + " 1003") == "0 1003 4 1 16";
  }, std::chrono::seconds(120))) << OpLines("Polling");
  EXPECT_EQ(a_->AskCode("release"), 0);

  // Four pages on one paper, the second with two copies.
  std::vector<std::string> args = {"--printer", printer_, "--copies", "2=2", "--limit", "300"};
  const auto photos = sdktest::Photos(4);
  args.insert(args.end(), photos.begin(), photos.end());
  auto app = apitest::In(*op_, apitest::Bin("SdkPrint"), args);
  std::vector<std::string> log;
  while (auto line = app->ReadLine(std::chrono::seconds(400))) log.push_back(*line);
  ASSERT_EQ(app->Wait(std::chrono::seconds(60)).value_or(-1), 0) << sdktest::Join(log) << OpLines("Print");
  sdktest::ExpectFourPagesHeard(log, std::stoll(printer_));

  // The control PC's printer: five sheets, as its job streams show.
  const qm_emu::PrintedPageRecord printed(emulator_folder_);
  EXPECT_TRUE(WaitFor([&] { return printed.List().size() >= 5; })) << printed.List().size();
  EXPECT_EQ(printed.List().size(), 5u);
  const qm_emu::JobArchive archive(emulator_folder_);
  std::size_t decoded = 0;
  for (const auto& job : archive.List()) {
    if (job.kind != qm_emu::JobKind::kPrint) continue;
    const auto summary = archive.Decode(job.number);
    ASSERT_TRUE(summary.has_value());
    decoded += summary->pages.size();
  }
  EXPECT_EQ(decoded, 5u) << "the pages and the second copy in the job streams";
}

}  // namespace
