// The printer's record of the pages that came out: per job, in order, with
// their page texts and digests; pages a cancel, a reset or an error reset
// dropped are not in it.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "emulator/job_archive.h"
#include "emulator/printed_pages.h"
#include "emulator/tests/emu_test_util.h"
#include "testsupport/wait_for.h"

namespace emu_test {
namespace {

using qm_emu::PrintedPage;
using qm_emu::PrintedPageRecord;

// Feeds jobs straight into a printer object and compares the pages it recorded as printed with
// those sent. A job is written and finished, which returns before its pages are out; the printer
// then works through them at page_ms each while the tests wait for a status, and faults or
// commands are put in between. Record numbers tie the pages to their job. The settings live in the
// control file and last from one case to the next within a test.
class PrintedPages : public PrinterFixture {
 public:
  // These helpers are public because the case tables' functions reach them through a PrintedPages
  // reference, which protected access would not allow from a test's derived class.
  void Command(std::int32_t id) { Ask(Build(id)); }
  qm_emu::EmulatorControl Printer() const { return Control(); }
  // Made anew from the folder at each call, so it does not depend on which printer object wrote
  // the pages.
  PrintedPageRecord Record() const { return PrintedPageRecord(printer_->Folder()); }
  std::uint32_t PendingPages() {
    std::uint32_t n = 0;
    printer_->Inspect([&](qm_emu::PrinterModel& m) { n = m.State().pending_pages; });
    return n;
  }
  bool WaitIdle() { return WaitStatus(0); }
  // The state after a print stop, left by the job cancel.
  bool WaitCancelling() { return WaitStatus(10); }
};

TEST_F(PrintedPages, EveryPrintedPageIsRecordedWithItsJobTextAndDigest) {
  const Bytes first = PrintJob(3, "one");
  const Bytes second = PrintJob(2, "two");
  auto job1 = printer_->BeginJob("", "port");
  job1->Write(first.data(), first.size());
  const auto r1 = job1->Finish(false);
  ASSERT_TRUE(WaitIdle());
  auto job2 = printer_->BeginJob("", "port");
  job2->Write(second.data(), second.size());
  const auto r2 = job2->Finish(false);
  ASSERT_TRUE(WaitIdle());

  // The expected texts and digests come from decoding the same bytes, so no digest is written out
  // here.
  const auto decoded1 = qm_emu::DecodeJobStream(first.data(), first.size());
  const auto decoded2 = qm_emu::DecodeJobStream(second.data(), second.size());
  std::vector<PrintedPage> expected;
  for (const auto& p : decoded1.pages) expected.push_back({r1.number, p.number, p.digest, p.texts});
  for (const auto& p : decoded2.pages) expected.push_back({r2.number, p.number, p.digest, p.texts});
  // Compares the whole list: a page too many, missing or out of order fails, across both jobs.
  EXPECT_EQ(Record().List(), expected);
  ASSERT_EQ(Record().OfJob(r2.number).size(), 2u);
  EXPECT_EQ(Record().OfJob(r2.number)[1].texts, std::vector<std::string>{"Page 2"});
  // The job record counts the pages received, this record those printed.
  EXPECT_EQ(printer_->Archive().Find(r1.number)->pages, 3u);
}

TEST_F(PrintedPages, PagesDroppedByTheHostAreLeftOut) {
  // The count includes the first page, which is out before drop runs: 1 means that nothing more
  // came, 2 that the page under way was finished.
  struct Case {
    const char* name;
    std::function<void(PrintedPages&)> drop;
    std::size_t printed;  // of the four pages
  } cases[] = {
      {"job cancel", [](PrintedPages& t) { t.Command(0x20002); }, 1},
      {"reset", [](PrintedPages& t) { t.Command(0x20001); }, 1},
      {"print stop ends after the page under way and waits for the job cancel",
       [](PrintedPages& t) {
         t.Command(0x20007);
         // The cancel may only follow once the page under way is out; sent earlier, it would drop
         // that page and leave 1. An ASSERT that fails in here leaves only this function.
         ASSERT_TRUE(t.WaitCancelling());
         t.Command(0x20002);
       },
       2},
      {"error reset of a paper end",
       [](PrintedPages& t) {
         ASSERT_TRUE(t.Printer().SetPaperEnd(qm_emu::PaperEnd::kUpper));
         t.Command(0x20009);
         // Checked while the roll is still empty: the reset itself drops the held pages, so
         // reloading cannot bring them out.
         EXPECT_EQ(t.PendingPages(), 0u);
         ASSERT_TRUE(t.Printer().SetPaperEnd(qm_emu::PaperEnd::kNone));
       },
       1},
      {"paper end cleared without a reset", [](PrintedPages& t) {
         ASSERT_TRUE(t.Printer().SetPaperEnd(qm_emu::PaperEnd::kUpper));
         std::this_thread::sleep_for(std::chrono::milliseconds(50));
         ASSERT_TRUE(t.Printer().SetPaperEnd(qm_emu::PaperEnd::kNone));
       },
       4},
  };
  // A page of 400 ms leaves room to act between the first page and the second; the wait below
  // looks every 5 ms.
  ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) {
    s.page_ms = 400;
    s.cancel_ms = 50;
  }));
  for (const Case& c : cases) {
    const Bytes stream = PrintJob(4, c.name);
    auto job = printer_->BeginJob("", "port");
    job->Write(stream.data(), stream.size());
    // Taken before Finish, as the number the pages are looked up by.
    const std::uint32_t number = job->Record();
    job->Finish(false);
    // The first page comes out, the second is under way (the printer moves
    // on at each step).
    ASSERT_TRUE(WaitStatus(1));
    // The count leaves 4 when the first page is out. The result is not looked at: a wait that ran
    // out shows in the next line as no page.
    zel::test::WaitFor([&] { return PendingPages() != 4; }, std::chrono::seconds(10), std::chrono::milliseconds(5));
    ASSERT_EQ(Record().OfJob(number).size(), 1u) << c.name;
    c.drop(*this);
    ASSERT_TRUE(WaitIdle()) << c.name;
    const auto pages = Record().OfJob(number);
    ASSERT_EQ(pages.size(), c.printed) << c.name;
    // Pages must run from 1 without a gap: what is dropped is the tail of the job.
    for (std::size_t i = 0; i < pages.size(); ++i) {
      EXPECT_EQ(pages[i].page, i + 1) << c.name;
      EXPECT_EQ(pages[i].texts, std::vector<std::string>{"Page " + std::to_string(i + 1)}) << c.name;
    }
  }
}

// The upper roll runs out while its job prints: the printer stops until the
// error reset, then prints a job for the lower roll while the upper one
// stays empty; a job for the empty roll stops it again until the roll is
// reloaded.
TEST_F(PrintedPages, AnEmptyRollStopsOnlyThePagesThatNeedIt) {
  // Four pages take about 1200 ms, time enough for the paper end to come while they print.
  ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) {
    s.page_ms = 300;
    s.cancel_ms = 50;
  }));
  auto codes = [&] {
    Bytes out;
    printer_->Inspect([&](qm_emu::PrinterModel& m) { out = m.ErrorCodes(); });
    return out;
  };
  // Returns the record number without waiting for the pages. Bin 3 is the upper roll, 4 the lower.
  auto send = [&](int pages, const char* name, std::uint8_t bin) {
    const Bytes stream = PrintJob(pages, name, false, bin);
    auto job = printer_->BeginJob("", "port");
    job->Write(stream.data(), stream.size());
    const std::uint32_t number = job->Record();
    job->Finish(false);
    return number;
  };
  const std::uint32_t upper = send(4, "upper", 3);
  ASSERT_TRUE(WaitStatus(1));
  ASSERT_TRUE(Printer().SetPaperEnd(qm_emu::PaperEnd::kUpper));
  ASSERT_TRUE(WaitStatus(14));
  // How many pages came out before the stop depends on timing, so the count is kept and compared
  // after the reset instead of being fixed.
  const std::size_t out_before_reset = Record().OfJob(upper).size();
  EXPECT_LT(out_before_reset, 4u);
  Command(0x20009);  // error reset: the held pages go
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Record().OfJob(upper).size(), out_before_reset);
  EXPECT_EQ(codes(), Bytes{21}) << "the empty roll stays listed";

  const std::uint32_t lower = send(3, "lower", 4);
  ASSERT_TRUE(WaitStatus(1));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Record().OfJob(lower).size(), 3u) << "the other roll prints";
  EXPECT_EQ(codes(), Bytes{21});

  const std::uint32_t again = send(2, "upper again", 3);
  ASSERT_TRUE(WaitStatus(14));
  EXPECT_TRUE(Record().OfJob(again).empty());
  // No error reset this time: the held job stays queued, and reloading the roll alone lets both
  // its pages out.
  ASSERT_TRUE(Printer().SetPaperEnd(qm_emu::PaperEnd::kNone));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Record().OfJob(again).size(), 2u) << "the reloaded roll prints";
  EXPECT_TRUE(codes().empty());
}

// A job that names no roll after the upper roll's paper end is answered:
// with two rolls of the same paper the printer feeds it from the lower
// one; with different papers it stops again until the roll is reloaded.
TEST_F(PrintedPages, AJobNamingNoRollGoesOnTheOtherRollOnlyWhenItHoldsTheSamePaper) {
  struct Case {
    const char* name;
    int lower_width;
    bool feeds;
  } const cases[] = {{"same paper", 2154, true}, {"other paper", 2877, false}};
  auto send = [&](int pages, const char* name, std::uint8_t bin) {
    const Bytes stream = PrintJob(pages, name, false, bin);
    auto job = printer_->BeginJob("", "port");
    job->Write(stream.data(), stream.size());
    const std::uint32_t number = job->Record();
    job->Finish(false);
    return number;
  };
  auto source = [&] {
    std::uint8_t out = 0;
    printer_->Inspect([&](qm_emu::PrinterModel& m) { out = m.State().paper_source; });
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sets everything a case depends on, so nothing of the one before remains. Both media are 16,
    // which leaves the width to tell the papers apart: 2154 and 2154 are the same paper, 2154 and
    // 2877 are not.
    ASSERT_TRUE(Control().Update([&](qm_emu::ControlSettings& s) {
      s.page_ms = 300;
      s.cancel_ms = 50;
      s.upper_width = 2154;
      s.lower_width = c.lower_width;
      s.upper_media = 16;
      s.lower_media = 16;
      s.paper_end = qm_emu::PaperEnd::kNone;
    }));
    ASSERT_TRUE(WaitIdle());
    // Makes the upper roll the current source (3) before it runs empty.
    const std::uint32_t first = send(2, "first", 3);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Record().OfJob(first).size(), 2u);
    ASSERT_EQ(source(), 3);
    ASSERT_TRUE(Printer().SetPaperEnd(qm_emu::PaperEnd::kUpper));
    ASSERT_TRUE(WaitStatus(14));
    Command(0x20009);  // error reset
    ASSERT_TRUE(WaitIdle());
    // Bin 0 names no roll; the upper one is still empty, as the reset answers the error but
    // reloads nothing.
    const std::uint32_t rest = send(2, "rest", 0);
    if (c.feeds) {
      ASSERT_TRUE(WaitIdle());
      EXPECT_EQ(Record().OfJob(rest).size(), 2u);
      EXPECT_EQ(source(), 4) << "fed from the lower roll";
    } else {
      ASSERT_TRUE(WaitStatus(14));
      EXPECT_TRUE(Record().OfJob(rest).empty());
      ASSERT_TRUE(Printer().SetPaperEnd(qm_emu::PaperEnd::kNone));
      ASSERT_TRUE(WaitIdle());
      EXPECT_EQ(Record().OfJob(rest).size(), 2u);
      // The job waited for the upper roll and was not moved to the lower one.
      EXPECT_EQ(source(), 3);
    }
  }
}

TEST_F(PrintedPages, PagesReceivedByOneProcessArePrintedForAnother) {
  // Slow enough that pages are still queued when the printer object is replaced.
  ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) { s.page_ms = 300; }));
  const Bytes stream = PrintJob(2);
  auto job = printer_->BeginJob("", "port");
  job->Write(stream.data(), stream.size());
  const std::uint32_t number = job->Record();
  job->Finish(false);
  // A second printer object on the same state folder reads the queued pages.
  printer_ = std::make_shared<qm_emu::EmulatedPrinter>(kName, qm_emu::DefaultStateFolder(kName));
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(Record().OfJob(number).size(), 2u);
  EXPECT_EQ(Record().OfJob(number)[0].texts, std::vector<std::string>{"Page 1"});
}

TEST(PrintedPageLine, TextsKeepTheirOrderAndLoseTheirTabs) {
  PrintedPage page{12, 3, 0x0123456789abcdefull, {"a\tb", "", "c\nd"}};
  // The job number is padded to four digits and the digest to sixteen. Tab and line feed separate
  // fields and lines, so each becomes a blank within a text; the empty text keeps its place as two
  // tabs in a row.
  const std::string line = PrintedPageRecord::FormatLine(page);
  EXPECT_EQ(line, "0012\t3\t0123456789abcdef\ta b\t\tc d\n");
  // ParseLine is given the line without its line feed.
  auto back = PrintedPageRecord::ParseLine(std::string_view(line).substr(0, line.size() - 1));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->job, 12u);
  EXPECT_EQ(back->page, 3u);
  EXPECT_EQ(back->digest, page.digest);
  EXPECT_EQ(back->texts, (std::vector<std::string>{"a b", "", "c d"}));
  // In turn: an empty line, too few fields, a job that is no number, and a digest that is not
  // hexadecimal.
  for (std::string_view bad : {"", "1\t2", "x\t2\t00", "1\t2\tzz"})
    EXPECT_FALSE(PrintedPageRecord::ParseLine(bad).has_value()) << bad;
}

}  // namespace
}  // namespace emu_test
