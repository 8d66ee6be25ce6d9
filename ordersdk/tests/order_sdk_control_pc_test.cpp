// An outside application prints through the client road: SdkPrint, a
// process of its own, prints through OrderSdk, StationAgent and StationCore
// on the print server of a control PC on this computer (PrintHub with the
// printer emulator and the event relay) and logs every callback; the
// emulator records what came out. The SDK's checks meet the real agent on
// the printable printer first.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/emulator_control.h"
#include "emulator/job_archive.h"
#include "emulator/printed_pages.h"
#include "ordersdk/order_sdk.h"
#include "ordersdk/tests/sdk_print_log.h"
#include "station/tests/agent_control_pc_fixture.h"

using sdktest::Join;
using sdktest::LogLine;
using sdktest::Parse;
using sdktest::Photos;
using stationtest::WaitFor;

namespace {

class OrderSdkControlPc : public stationtest::AgentControlPcFixture {
 protected:
  void SetUp() override {
    page_ms_ = 300;
    AgentControlPcFixture::SetUp();
  }
  void ReleaseModule() override { ZELAPI_Terminate(); }
  // The printer printable through the SDK in this process. The status
  // monitor polls a printer once it is reachable and a client connects to
  // it: the printer is opened again until then.
  void WaitPrintable() {
    ASSERT_EQ(ZELAPI_Initialize(), 0);
    std::uint32_t state = 0;
    ASSERT_TRUE(WaitFor([&] {
      ZELAPI_ClosePrinter(printer_);
      if (ZELAPI_OpenPrinter(printer_, nullptr, nullptr, nullptr) != 0) return false;
      return ZELAPI_GetPrinterInfo(printer_, ZELTag_PrinterStatus_Status, sizeof state, &state) == 0 && state == 0x10;
    }, std::chrono::seconds(120))) << "state " << state << "\n" << Lines("Polling");
  }
  // Runs SdkPrint to its end; its log lines.
  std::vector<std::string> RunSdkPrint(std::vector<std::string> args, int* exit_code) {
    args.insert(args.begin(), Bin("SdkPrint"));
    Child app(args);
    std::vector<std::string> lines;
    while (auto line = app.ReadLine(std::chrono::seconds(300))) lines.push_back(*line);
    *exit_code = app.Wait(std::chrono::seconds(60)).value_or(-1);
    return lines;
  }
};

TEST_F(OrderSdkControlPc, AnApplicationPrintsFourPagesAndHearsEveryPageAndTheTask) {
  WritePrinterList();
  ASSERT_NO_FATAL_FAILURE(StartAgent());
  ASSERT_EQ(Checkup(), 0) << last_client_output_;
  ASSERT_NO_FATAL_FAILURE(WaitPrintable());

  // The checks against the real agent: the printer record's limits and the
  // paper kinds loaded.
  SZELPrinterInfo record{};
  ASSERT_EQ(ZELAPI_GetPrinterInfo(printer_, 1009, sizeof record, &record), 0);
  EXPECT_EQ(record.nSerial, static_cast<std::int32_t>(printer_));
  std::vector<std::uint8_t> larger(700, 0xEE);
  EXPECT_EQ(ZELAPI_GetPrinterInfo(printer_, 1009, 607, larger.data()), ZELAPI_ERROR_PARAMETER);
  ASSERT_EQ(ZELAPI_GetPrinterInfo(printer_, 1009, 700, larger.data()), 0);
  EXPECT_EQ(std::count(larger.begin() + 608, larger.end(), 0), 700 - 608) << "the bytes after the record";
  EXPECT_EQ(ZELAPI_GetPrinterInfo(printer_, 1014, 700, larger.data()), ZELAPI_ERROR_PARAMETER);
  std::int32_t initial[40] = {};
  ASSERT_EQ(ZELAPI_GetPrinterInfo(printer_, 1100, sizeof initial, initial), 0) << "the loaded paper kinds";
  std::int32_t loaded = ZELPaperKind_Unknown;
  for (int i = 0; i < 8 && loaded == ZELPaperKind_Unknown; ++i) loaded = initial[i];
  ASSERT_NE(loaded, ZELPaperKind_Unknown);
  std::int32_t not_loaded = 1;
  while (std::find(initial, initial + 8, not_loaded) != initial + 8) ++not_loaded;
  std::uint32_t task = 0;
  ASSERT_EQ(ZELAPI_BeginTask(printer_, &task), 0);
  const SZELSize pix{2154, 1440};
  const SZELRect rect{0, 0, 2154, 1440};
  struct Case {
    SZELSize mm;
    std::int32_t kind;
  };
  const std::vector<Case> refused = {
      {{record.nPaperMinWidth - 1, 1016}, loaded},  {{record.nPaperMaxWidth + 1, 1016}, loaded},
      {{1520, record.nPaperMinLength - 1}, loaded}, {{1520, record.nPaperMaxLength + 1}, loaded},
      {{1520, 1016}, not_loaded},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(std::to_string(c.mm.nWidth) + "x" + std::to_string(c.mm.nHeight) + " kind " + std::to_string(c.kind));
    std::uint32_t page = 0xABCD;
    EXPECT_EQ(ZELAPI_Print(printer_, task, 0, u"/nowhere.rgb", 0, 1, 0, c.kind, 1, 360, &pix, &c.mm, &pix, &rect, 0, 0,
                           -1, u"", u"", 0, 127, &page),
              ZELAPI_ERROR_PARAMETER);
    EXPECT_EQ(page, 0xABCDu);
  }
  std::int32_t counts[4] = {9, 9, 9, 9};
  EXPECT_EQ(ZELAPI_GetPrintCountInformation(printer_, &counts[0], &counts[1], &counts[2], &counts[3]), 0);
  EXPECT_EQ(counts[0], 0) << "no page reached the agent";
  ASSERT_EQ(ZELAPI_EndTask(printer_, 0, task), 0);
  ASSERT_EQ(ZELAPI_Terminate(), 0);

  // The application: four pages on one paper, the second with two copies.
  int exit_code = -1;
  const auto photos = Photos(4);
  std::vector<std::string> args = {"--printer", std::to_string(printer_), "--copies", "2=2", "--limit", "240"};
  args.insert(args.end(), photos.begin(), photos.end());
  const auto log = RunSdkPrint(args, &exit_code);
  ASSERT_EQ(exit_code, 0) << Join(log) << Lines("PSC$");

  sdktest::ExpectFourPagesHeard(log, printer_);

  // What came out: five sheets, as the job streams show.
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  const qm_emu::PrintedPageRecord printed(emulator.Folder());
  EXPECT_TRUE(WaitFor([&] { return printed.List().size() >= 5; })) << printed.List().size();
  EXPECT_EQ(printed.List().size(), 5u);
  const qm_emu::JobArchive archive(emulator.Folder());
  std::size_t decoded = 0;
  for (const auto& job : archive.List()) {
    if (job.kind != qm_emu::JobKind::kPrint) continue;
    const auto summary = archive.Decode(job.number);
    ASSERT_TRUE(summary.has_value());
    decoded += summary->pages.size();
  }
  EXPECT_EQ(decoded, 5u) << "the pages and the second copy in the job streams";
}

// One-page tasks queued back to back, so that the print server joins them
// on one paper: every task hears its page printed once, then its end, and
// the printer put out every page once. With pages faster than the status
// poll and slower than it. Each page takes seconds to render in a debug
// build, so a few tasks each.
TEST_F(OrderSdkControlPc, BackToBackOnePageTasksEachHearTheirPageAndTheirEnd) {
  WritePrinterList();
  ASSERT_NO_FATAL_FAILURE(StartAgent());
  ASSERT_EQ(Checkup(), 0) << last_client_output_;
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  const qm_emu::PrintedPageRecord record(emulator.Folder());
  struct Case {
    int page_ms;
    int tasks;
  };
  for (const Case c : {Case{0, 6}, Case{1500, 3}}) {
    if (HasFailure()) break;
    SCOPED_TRACE("page_ms " + std::to_string(c.page_ms));
    ASSERT_TRUE(emulator.Update([&](qm_emu::ControlSettings& s) { s.page_ms = c.page_ms; }));
    const std::size_t before = record.List().size();
    int exit_code = -1;
    std::vector<std::string> args = {"--printer", std::to_string(printer_), "--task-per-page", "--limit", "240"};
    const auto photos = Photos(c.tasks);
    args.insert(args.end(), photos.begin(), photos.end());
    const auto log = RunSdkPrint(args, &exit_code);
    EXPECT_EQ(exit_code, 0) << Join(log) << Lines("PSC$");

    std::vector<long long> tasks;
    std::map<long long, std::vector<std::string>> heard;  // a task's notices: "type/page"
    for (const auto& text : log) {
      const LogLine l = Parse(text);
      if (l.name == "call" && text.find("ZELAPI_BeginTask 0") != std::string::npos) tasks.push_back(l.Get("task"));
      if (l.name == "progress" && l.Get("type") != ZELProgress_PageDataSent)
        heard[l.Get("task")].push_back(std::to_string(l.Get("type")) + (l.Get("page") == 0 ? "/0" : "/p"));
    }
    ASSERT_EQ(tasks.size(), static_cast<std::size_t>(c.tasks)) << Join(log);
    const std::vector<std::string> expected = {std::to_string(ZELProgress_PagePrinted) + "/p",
                                               std::to_string(ZELProgress_TaskPrinted) + "/0"};
    for (long long task : tasks) EXPECT_EQ(heard[task], expected) << "task " << task << "\n" << Join(log);
    EXPECT_TRUE(WaitFor([&] { return record.List().size() >= before + c.tasks; }, std::chrono::seconds(60)));
    EXPECT_EQ(record.List().size(), before + c.tasks);
  }
}

// The cancel follows the first printed page: a page that came out before
// the cancel took effect is reported printed, the others canceled.
TEST_F(OrderSdkControlPc, ACanceledTaskEndsItsUnprintedPagesAndNothingPrintsAfterwards) {
  // Pages long enough for the cancel to come before the last ones.
  ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update([](qm_emu::ControlSettings& s) { s.page_ms = 4000; }));
  WritePrinterList();
  ASSERT_NO_FATAL_FAILURE(StartAgent());
  ASSERT_EQ(Checkup(), 0) << last_client_output_;

  int exit_code = -1;
  const auto photos = Photos(4);
  // When the page being rendered outlasts the cancel, the print server
  // waits up to three minutes for the printer to start the canceled job
  // before it reports the cancel.
  std::vector<std::string> args = {"--printer", std::to_string(printer_), "--cancel-after", "1", "--limit", "600"};
  args.insert(args.end(), photos.begin(), photos.end());
  const auto log = RunSdkPrint(args, &exit_code);
  ASSERT_EQ(exit_code, 0) << Join(log) << Lines("PSC$");

  std::vector<long long> pages;
  std::vector<LogLine> progress;
  long cancel_at = -1;
  for (const auto& text : log) {
    const LogLine l = Parse(text);
    if (l.name == "call" && text.find("ZELAPI_Print 0") != std::string::npos) pages.push_back(l.Get("page"));
    if (l.name == "call" && text.find("ZELAPI_CancelPrint 0") != std::string::npos)
      cancel_at = static_cast<long>(progress.size());
    if (l.name == "progress") progress.push_back(l);
  }
  ASSERT_EQ(pages.size(), 4u) << Join(log);
  ASSERT_GE(cancel_at, 0) << Join(log);
  auto has = [&](long long page, int type) {
    return std::any_of(progress.begin(), progress.end(),
                       [&](const LogLine& l) { return l.Get("page") == page && l.Get("type") == type; });
  };
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().Get("type"), ZELProgress_TaskCanceled) << Join(log);
  EXPECT_EQ(progress.back().Get("page"), 0);
  EXPECT_FALSE(has(0, ZELProgress_TaskPrinted));
  int printed = 0, canceled = 0;
  for (long long page : pages) {
    SCOPED_TRACE("page " + std::to_string(page));
    const bool out = has(page, ZELProgress_PagePrinted);
    EXPECT_NE(out, has(page, ZELProgress_PageCanceled)) << "each page printed or canceled\n" << Join(log);
    printed += out ? 1 : 0;
    canceled += has(page, ZELProgress_PageCanceled) ? 1 : 0;
  }
  EXPECT_GE(printed, 1);
  EXPECT_GE(canceled, 1) << "the last pages were not printed yet";
  // Nothing came out beyond the pages that were reported printed.
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  const qm_emu::PrintedPageRecord record(emulator.Folder());
  WaitFor([&] { return record.List().size() >= static_cast<std::size_t>(printed); }, std::chrono::seconds(60));
  std::string jobs;
  for (const auto& job : qm_emu::JobArchive(emulator.Folder()).List()) jobs += qm_emu::JobArchive::FormatLine(job) + "\n";
  std::string pages_out;
  for (const auto& page : record.List()) pages_out += qm_emu::PrintedPageRecord::FormatLine(page) + "\n";
  EXPECT_EQ(record.List().size(), static_cast<std::size_t>(printed)) << jobs << pages_out << Join(log);
}

// The paper ends after the first page: the pages not yet out print after
// the reply, each once, and only pages that came out are reported printed.
TEST_F(OrderSdkControlPc, APaperEndAnsweredThroughTheSdkLetsTheTaskResumeAndEveryPagePrintOnce) {
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  ASSERT_TRUE(emulator.Update([](qm_emu::ControlSettings& s) { s.page_ms = 3000; }));
  WritePrinterList();
  ASSERT_NO_FATAL_FAILURE(StartAgent());
  ASSERT_EQ(Checkup(), 0) << last_client_output_;

  // Pages on paper source 0 only: the print server does not feed from the
  // other roll by itself. The paper end asks "replaced?" (39), then which
  // roll (31: source 0).
  const auto photos = Photos(3);
  std::vector<std::string> args = {Bin("SdkPrint"), "--printer", std::to_string(printer_), "--source", "0",
                                   "--reply", "2111=39", "--reply", "2129=31", "--reply", "2130=31", "--limit", "240"};
  args.insert(args.end(), photos.begin(), photos.end());
  Child app(args);
  std::vector<std::string> log;
  bool ended_paper = false, refilled = false;
  while (auto line = app.ReadLine(std::chrono::seconds(300))) {
    log.push_back(*line);
    const LogLine l = Parse(*line);
    if (!ended_paper && l.name == "progress" && l.Get("type") == ZELProgress_PagePrinted) {
      ASSERT_TRUE(emulator.SetPaperEnd(qm_emu::PaperEnd::kUpper));
      ended_paper = true;
    }
    if (ended_paper && !refilled && l.name == "call" && line->find("ZELAPI_EventReaction 0 event=2111") != std::string::npos) {
      ASSERT_TRUE(emulator.SetPaperEnd(qm_emu::PaperEnd::kNone));
      refilled = true;
    }
  }
  const int exit_code = app.Wait(std::chrono::seconds(60)).value_or(-1);
  ASSERT_TRUE(ended_paper) << Join(log);
  EXPECT_TRUE(refilled) << Join(log) << Lines("Event");
  ASSERT_EQ(exit_code, 0) << Join(log) << Lines("PSC$");
  bool heard_event = false;
  std::map<long long, int> printed_copies;
  for (const auto& text : log) {
    const LogLine l = Parse(text);
    if (l.name == "event" && l.Get("id") == 2111 && l.Get("on") == 1) heard_event = true;
    if (l.name == "progress" && l.Get("type") == ZELProgress_PagePrinted) ++printed_copies[l.Get("page")];
  }
  EXPECT_TRUE(heard_event) << "the paper end reached the Event callback\n" << Join(log);
  EXPECT_EQ(printed_copies.size(), 3u) << Join(log);
  for (const auto& [page, n] : printed_copies) EXPECT_EQ(n, 1) << "page " << page;
  // The printer's record lists a job's pages once the job has ended.
  const qm_emu::PrintedPageRecord record(emulator.Folder());
  EXPECT_TRUE(WaitFor([&] { return record.List().size() >= 3; }, std::chrono::seconds(120))) << record.List().size();
  std::string jobs;
  for (const auto& job : qm_emu::JobArchive(emulator.Folder()).List()) jobs += qm_emu::JobArchive::FormatLine(job) + "\n";
  std::string pages_out;
  for (const auto& page : record.List()) pages_out += qm_emu::PrintedPageRecord::FormatLine(page) + "\n";
  EXPECT_EQ(record.List().size(), 3u) << "every page once\n" << jobs << pages_out << Join(log);
}

// A mechanism error that must not be retried (printer code 40) after the
// second page, gone again at once: the operator PC hears it, the pages the
// printer held do not come out and are not reported printed, and the
// printer takes the next task.
TEST_F(OrderSdkControlPc, AMechanismErrorThatClearsByItselfEndsTheTaskWithoutPrintingTheHeldPages) {
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  ASSERT_TRUE(emulator.Update([](qm_emu::ControlSettings& s) { s.page_ms = 3000; }));
  WritePrinterList();
  ASSERT_NO_FATAL_FAILURE(StartAgent());
  ASSERT_EQ(Checkup(), 0) << last_client_output_;

  const auto photos = Photos(6);
  std::vector<std::string> args = {Bin("SdkPrint"), "--printer", std::to_string(printer_), "--limit", "300"};
  args.insert(args.end(), photos.begin(), photos.end());
  Child app(args);
  std::vector<std::string> log;
  int printed = 0;
  bool faulted = false, cleared = false;
  while (auto line = app.ReadLine(std::chrono::seconds(300))) {
    log.push_back(*line);
    const LogLine l = Parse(*line);
    if (l.name == "progress" && l.Get("type") == ZELProgress_PagePrinted) ++printed;
    if (!faulted && printed == 2) {
      ASSERT_TRUE(emulator.Update([](qm_emu::ControlSettings& s) { s.errors = {40}; }));
      faulted = true;
    }
    if (faulted && !cleared && l.name == "event" && l.Get("id") == 2402 && l.Get("on") == 1) {
      ASSERT_TRUE(emulator.Update([](qm_emu::ControlSettings& s) { s.errors.clear(); }));
      cleared = true;
    }
  }
  app.Wait(std::chrono::seconds(60));
  ASSERT_TRUE(faulted) << Join(log);
  EXPECT_TRUE(cleared) << "the error reached the operator PC\n" << Join(log) << Lines("Event");
  // Each page printed at most once; those not printed are given up.
  std::map<long long, int> printed_copies;
  std::set<long long> given_up;
  for (const auto& text : log) {
    const LogLine l = Parse(text);
    if (l.name != "progress" || l.Get("page") == 0) continue;
    if (l.Get("type") == ZELProgress_PagePrinted) ++printed_copies[l.Get("page")];
    if (l.Get("type") == ZELProgress_PageCanceled || l.Get("type") == ZELProgress_PageAbnormal)
      given_up.insert(l.Get("page"));
  }
  for (const auto& [page, n] : printed_copies) {
    EXPECT_EQ(n, 1) << "page " << page;
    EXPECT_EQ(given_up.count(page), 0u) << "page " << page;
  }
  EXPECT_EQ(printed_copies.size() + given_up.size(), 6u) << Join(log);
  // The printer's record: the pages before the error, none later.
  const qm_emu::PrintedPageRecord record(emulator.Folder());
  const std::size_t before_answer = record.List().size();
  EXPECT_LE(before_answer, 3u) << "at most the page under way came out after the error";
  EXPECT_GE(before_answer, 2u);
  EXPECT_EQ(before_answer, printed_copies.size());

  // The next task prints.
  const auto next = Photos(1);
  std::vector<std::string> again = {"--printer", std::to_string(printer_), "--limit", "180"};
  again.insert(again.end(), next.begin(), next.end());
  int next_exit = -1;
  const auto next_log = RunSdkPrint(again, &next_exit);
  EXPECT_EQ(next_exit, 0) << Join(next_log);
  EXPECT_TRUE(WaitFor([&] { return record.List().size() >= before_answer + 1; }, std::chrono::seconds(60)));
  EXPECT_EQ(record.List().size(), before_answer + 1);
}

}  // namespace
