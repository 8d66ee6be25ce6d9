// An outside application prints through the client road: SdkPrint, a
// process of its own, prints through OrderSdk, StationAgent and StationCore
// on the print server of a control PC on this computer (PrintHub with the
// printer emulator and the event relay) and logs every callback; the
// emulator records what came out. The SDK's checks meet the real agent on
// the printable printer first.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/emulator_control.h"
#include "emulator/emulator_files.h"
#include "emulator/job_archive.h"
#include "emulator/job_interpreter.h"
#include "emulator/printed_pages.h"
#include "emulator/printer_state.h"
#include "ordersdk/order_sdk.h"
#include "platform/atomic_file.h"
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
    join_retry_ms_ = kLoneOrderJoinRetryMs;
    // StationAgent's workers take a round every 100 ms, idle or busy: a
    // request, a notice or a page's data leaves that much sooner.
    agent_idle_wait_ms_ = kAgentRoundMs;
    agent_busy_wait_ms_ = kAgentRoundMs;
    // The renderer looks again at a printer in error or far behind it every
    // second (RenderingWaitTime, whole seconds), the least it takes, instead
    // of every 5 s: a quarter of that with the quartered status poll.
    ASSERT_NO_FATAL_FAILURE(SetServerKey(u"PrinterControl", u"RenderingWaitTime", kRenderingWaitS));
    AgentControlPcFixture::SetUp();
  }
  void ReleaseModule() override { ZELAPI_Terminate(); }
  // The page time of an order that only shows the printer takes orders
  // again after a fault: the fixture's own.
  static constexpr std::uint32_t kNextOrderPageMs = 300;
  // Orders of one task each, the next only after the last has ended: no
  // product comes to join a job, so the print server's looks for one (ten,
  // JoinRetryWaitTime apart, at the end of every product) are short. Tasks
  // queued back to back get the fixture's window.
  static constexpr int kLoneOrderJoinRetryMs = 50;
  static constexpr int kAgentRoundMs = 100;
  static constexpr int kRenderingWaitS = 1;
  const int fixture_join_retry_ms_ = join_retry_ms_;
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
  ASSERT_NO_FATAL_FAILURE(SetServerKey(u"PrinterControl", u"JoinRetryWaitTime", fixture_join_retry_ms_));
  ASSERT_NO_FATAL_FAILURE(RestartPrintHub());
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
  // When the page being rendered outlasts the cancel, the print server
  // waits for the printer to start the canceled job before it reports the
  // cancel: 20 s here, five pages and ten status polls, instead of the
  // default three minutes.
  ASSERT_NO_FATAL_FAILURE(SetServerKey(u"PrinterControl", u"StartPrinterWaitTime", 20));
  ASSERT_NO_FATAL_FAILURE(RestartPrintHub());
  WritePrinterList();
  ASSERT_NO_FATAL_FAILURE(StartAgent());
  ASSERT_EQ(Checkup(), 0) << last_client_output_;

  int exit_code = -1;
  const auto photos = Photos(4);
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

// Hashes the raster rows of each page of a job stream: the picture the
// page carries, whatever the page's commands around it.
class RasterHasher : public qm_emu::JobObserver {
 public:
  void Row(const std::uint8_t* row, std::size_t size) override {
    // A row's hash from the library (optimised), folded into the page's.
    const std::size_t h = std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(row), size));
    hash_ = (hash_ ^ h) * 1099511628211ull;
    ++rows_;
  }
  void PageEnd(const qm_emu::PageInfo&) override {
    pages.push_back(hash_);
    rows.push_back(rows_);
    hash_ = 14695981039346656037ull;
    rows_ = 0;
  }
  std::vector<std::uint64_t> pages;
  std::vector<std::uint64_t> rows;  // raster rows of each page

 private:
  std::uint64_t hash_ = 14695981039346656037ull;
  std::uint64_t rows_ = 0;
};

// The picture of every printed sheet, in the order printed.
std::vector<std::uint64_t> SheetPictures(const qm_emu::EmulatorControl& emulator,
                                         const std::vector<qm_emu::PrintedPage>& sheets, std::string* rows = nullptr) {
  const qm_emu::JobArchive archive(emulator.Folder());
  std::map<std::uint32_t, std::vector<std::uint64_t>> jobs, job_rows;
  std::vector<std::uint64_t> out;
  for (const auto& sheet : sheets) {
    if (!jobs.count(sheet.job)) {
      std::string bytes;
      RasterHasher hasher;
      if (zel::ReadWholeFile(archive.StreamFile(sheet.job), &bytes)) {
        qm_emu::JobInterpreter reader;
        reader.SetObserver(&hasher);
        reader.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        reader.Finish();
      }
      jobs[sheet.job] = hasher.pages;
      job_rows[sheet.job] = hasher.rows;
    }
    const auto& pages = jobs[sheet.job];
    const bool known = sheet.page >= 1 && sheet.page <= pages.size();
    out.push_back(known ? pages[sheet.page - 1] : 0);
    if (rows)
      *rows += "sheet " + std::to_string(out.size()) + ": " +
               (known ? std::to_string(job_rows[sheet.job][sheet.page - 1]) : std::string("?")) + " raster rows\n";
  }
  return out;
}

// The sheets the printer printed, in order: each of `pages` once. The
// photos repeat every three pages: a sheet carries the same picture as the
// sheets three and six pages on, and no other.
void ExpectEveryPageOnceInOrder(const qm_emu::EmulatorControl& emulator,
                                const std::vector<qm_emu::PrintedPage>& sheets, std::size_t pages,
                                const std::string& context) {
  ASSERT_EQ(sheets.size(), pages) << "every page once\n" << context;
  std::string rows;
  const auto pictures = SheetPictures(emulator, sheets, &rows);
  for (std::size_t i = 0; i < pages; ++i) {
    EXPECT_NE(pictures[i], 0u) << "sheet " << i + 1 << "\n" << rows << context;
    for (std::size_t j = i + 1; j < pages; ++j)
      EXPECT_EQ(pictures[i] == pictures[j], (j - i) % 3 == 0) << "sheets " << i + 1 << " and " << j + 1 << "\n"
                                                               << rows << context;
  }
}

// The printer's paper path: the roll of the page printed last (3 upper,
// 4 lower), as its state shows it.
int PaperPath(const qm_emu::EmulatorControl& emulator) {
  std::string text;
  if (!zel::ReadWholeFile(emulator.Folder() / qm_emu::kStateFile, &text)) return -1;
  qm_emu::PrinterState state = qm_emu::DefaultState(u"QM-8200");
  qm_emu::ParseState(text, &state);
  return state.paper_source;
}

std::string Describe(const qm_emu::EmulatorControl& emulator) {
  std::string text;
  for (const auto& job : qm_emu::JobArchive(emulator.Folder()).List()) text += qm_emu::JobArchive::FormatLine(job) + "\n";
  for (const auto& page : qm_emu::PrintedPageRecord(emulator.Folder()).List())
    text += qm_emu::PrintedPageRecord::FormatLine(page) + "\n";
  return text;
}

// The paper ends after the second page while the later pages are still
// being rendered or waiting at the printer, with pages printing faster
// than, as fast as and slower than the print server's status poll (the
// fixture's quarter second): the
// task resumes from the first page the printer did not print, so every
// page comes out once, and each is reported printed once. Pages faster
// than the poll may be out before the paper end is set, so those orders
// have six pages; pages slower than the poll and than a page's rendering
// leave the third under way and the fourth waiting, and four do.
class OrderSdkPaperEndTimings : public OrderSdkControlPc, public ::testing::WithParamInterface<int> {};

TEST_P(OrderSdkPaperEndTimings, TheResumedTaskPrintsEveryPageOnceAndReportsWhatCameOut) {
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  const int page_ms = GetParam();
  ASSERT_TRUE(emulator.Update([&](qm_emu::ControlSettings& s) { s.page_ms = static_cast<std::uint32_t>(page_ms); }));
  WritePrinterList();
  ASSERT_NO_FATAL_FAILURE(StartAgent());
  ASSERT_EQ(Checkup(), 0) << last_client_output_;

  const int pages = page_ms > status_poll_ms_ ? 4 : 6;
  const auto photos = Photos(pages);
  std::vector<std::string> args = {Bin("SdkPrint"), "--printer", std::to_string(printer_), "--source", "0",
                                   "--reply", "2111=39", "--reply", "2129=31", "--reply", "2130=31", "--limit", "300"};
  args.insert(args.end(), photos.begin(), photos.end());
  Child app(args);
  std::vector<std::string> log;
  int printed = 0;
  bool ended_paper = false, refilled = false;
  const qm_emu::PrintedPageRecord record(emulator.Folder());
  while (auto line = app.ReadLine(std::chrono::seconds(300))) {
    log.push_back(*line);
    const LogLine l = Parse(*line);
    if (l.name == "progress" && l.Get("type") == ZELProgress_PagePrinted) {
      ++printed;
      EXPECT_GE(record.List().size(), static_cast<std::size_t>(printed)) << "heard printed before it came out";
    }
    if (!ended_paper && printed == 2) {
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
  EXPECT_EQ(exit_code, 0) << Join(log) << Lines("PSC$");
  std::map<long long, int> printed_copies;
  bool task_printed = false;
  for (const auto& text : log) {
    const LogLine l = Parse(text);
    if (l.name != "progress") continue;
    if (l.Get("type") == ZELProgress_PagePrinted) ++printed_copies[l.Get("page")];
    if (l.Get("type") == ZELProgress_TaskPrinted) task_printed = true;
  }
  EXPECT_EQ(printed_copies.size(), static_cast<std::size_t>(pages)) << Join(log);
  for (const auto& [page, n] : printed_copies) EXPECT_EQ(n, 1) << "page " << page;
  EXPECT_TRUE(task_printed) << Join(log);
  WaitFor([&] { return record.List().size() >= static_cast<std::size_t>(pages); }, std::chrono::seconds(120));
  ExpectEveryPageOnceInOrder(emulator, record.List(), pages, Describe(emulator) + Join(log) + Lines("CStatusMonitor") +
                                                        Lines("CompletedPause"));
}

INSTANTIATE_TEST_SUITE_P(PageTimes, OrderSdkPaperEndTimings, ::testing::Values(125, 250, 1250),
                         [](const auto& info) { return "Page" + std::to_string(info.param) + "ms"; });

// A six-page order with a fault after the second page heard printed, from
// the operator's side: what the application heard and what the printer
// printed.
class OrderSdkFaults : public OrderSdkControlPc {
 protected:
  struct Heard {
    std::vector<std::string> log;
    int exit_code = -1;
    std::map<long long, int> printed;  // page -> PagePrinted notices
    std::set<long long> given_up;      // pages canceled or abnormal
    std::vector<long long> task_ends;  // the task's notice types
    bool event_on = false;             // the fault's event reached the application
  };
  static constexpr int kPages = 6;
  // A page lasts six of the print server's quarter-second status polls: the
  // fault, set once two pages are heard printed, meets the printer with
  // four pages still to come (six seconds of printing).
  static constexpr int kFaultPageMs = 1500;
  // The order's paper source: 0 the upper roll only, 127 any roll.
  int source_ = 0;

  // Runs the order; `fault` once two pages are heard printed, `clear` once
  // the application hears the event `event` raised (or at once after the
  // fault for event 0).
  Heard PrintWithFault(const std::function<void()>& fault, std::int32_t event, const std::function<void()>& clear) {
    constexpr int limit = 300;
    Heard h;
    const auto photos = Photos(kPages);
    std::vector<std::string> args = {Bin("SdkPrint"), "--printer", std::to_string(printer_), "--source",
                                     std::to_string(source_), "--limit", std::to_string(limit)};
    args.insert(args.end(), photos.begin(), photos.end());
    Child app(args);
    int printed = 0;
    bool faulted = false, cleared = false;
    const qm_emu::PrintedPageRecord record(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder());
    while (auto line = app.ReadLine(std::chrono::seconds(limit + 60))) {
      h.log.push_back(*line);
      const LogLine l = Parse(*line);
      if (l.name == "progress" && l.Get("type") == ZELProgress_PagePrinted) {
        ++printed;
        EXPECT_GE(record.List().size(), static_cast<std::size_t>(printed)) << "heard printed before it came out";
      }
      if (l.name == "event" && l.Get("id") == event && l.Get("on") == 1) h.event_on = true;
      if (!faulted && printed == 2) {
        fault();
        faulted = true;
      }
      if (faulted && !cleared && (event == 0 || h.event_on)) {
        clear();
        cleared = true;
      }
    }
    h.exit_code = app.Wait(std::chrono::seconds(60)).value_or(-1);
    EXPECT_TRUE(faulted) << Join(h.log);
    for (const auto& text : h.log) {
      const LogLine l = Parse(text);
      if (l.name != "progress") continue;
      const long long type = l.Get("type");
      if (l.Get("page") == 0) {
        if (type == ZELProgress_TaskPrinted || type == ZELProgress_TaskCanceled || type == ZELProgress_TaskAbnormal)
          h.task_ends.push_back(type);
        continue;
      }
      if (type == ZELProgress_PagePrinted) ++h.printed[l.Get("page")];
      if (type == ZELProgress_PageCanceled || type == ZELProgress_PageAbnormal) h.given_up.insert(l.Get("page"));
    }
    return h;
  }

  // The order printed whole: every page once on the printer and heard
  // printed once, then the task printed; each sheet carries its page's
  // whole picture.
  void ExpectPrintedWhole(const Heard& h) {
    const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
    EXPECT_EQ(h.exit_code, 0) << Join(h.log) << Lines("PSC$");
    EXPECT_EQ(h.printed.size(), static_cast<std::size_t>(kPages)) << Join(h.log);
    for (const auto& [page, n] : h.printed) EXPECT_EQ(n, 1) << "page " << page;
    EXPECT_TRUE(h.given_up.empty()) << Join(h.log);
    EXPECT_EQ(h.task_ends, std::vector<long long>{ZELProgress_TaskPrinted}) << Join(h.log);
    const qm_emu::PrintedPageRecord record(emulator.Folder());
    WaitFor([&] { return record.List().size() >= static_cast<std::size_t>(kPages); }, std::chrono::seconds(120));
    ExpectEveryPageOnceInOrder(emulator, record.List(), kPages, Describe(emulator) + Join(h.log));
  }

  // Another order of one page prints afterwards: the queue goes on. Its
  // page races nothing, so it takes the fixture's short page time.
  void ExpectTheNextOrderPrints() {
    const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
    ASSERT_TRUE(emulator.Update([](qm_emu::ControlSettings& s) { s.page_ms = kNextOrderPageMs; }));
    const qm_emu::PrintedPageRecord record(emulator.Folder());
    const std::size_t before = record.List().size();
    const auto next = Photos(1);
    std::vector<std::string> again = {"--printer", std::to_string(printer_), "--limit", "180"};
    again.insert(again.end(), next.begin(), next.end());
    int next_exit = -1;
    const auto next_log = RunSdkPrint(again, &next_exit);
    EXPECT_EQ(next_exit, 0) << Join(next_log) << Lines("PSC$");
    EXPECT_TRUE(WaitFor([&] { return record.List().size() >= before + 1; }, std::chrono::seconds(60)));
    EXPECT_EQ(record.List().size(), before + 1) << Describe(emulator);
  }

  void StartPrinting(int page_ms) {
    ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update(
        [&](qm_emu::ControlSettings& s) { s.page_ms = static_cast<std::uint32_t>(page_ms); }));
    WritePrinterList();
    ASSERT_NO_FATAL_FAILURE(StartAgent());
    ASSERT_EQ(Checkup(), 0) << last_client_output_;
  }
};

// The cover opens after the second page; the operator closes it once the
// application hears of it. The printer goes on with the held pages.
TEST_F(OrderSdkFaults, ACoverOpenedAndClosedLetsTheOrderPrintWhole) {
  ASSERT_NO_FATAL_FAILURE(StartPrinting(kFaultPageMs));
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  const Heard h = PrintWithFault([&] { ASSERT_TRUE(emulator.SetCoverOpen({32})); }, 2001,
                                 [&] { ASSERT_TRUE(emulator.SetCoverOpen({})); });
  EXPECT_TRUE(h.event_on) << "the cover reached the Event callback\n" << Join(h.log) << Lines("Event");
  ExpectPrintedWhole(h);
  ExpectTheNextOrderPrints();
}

// The upper roll runs out after the second page and the rolls differ, so
// the paper end waits for the application, which does not answer; the
// operator at the printer reloads the roll meanwhile. The print server
// answers the event itself once the printer no longer reports it, the
// printer goes on with the held pages, nothing asks which roll to use, and
// the application's late answer is refused.
TEST_F(OrderSdkFaults, ARollReloadedBeforeTheAnswerLetsTheOrderPrintWholeAndRefusesTheLateAnswer) {
  ASSERT_NO_FATAL_FAILURE(StartPrinting(kFaultPageMs));
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  SZELEventInfo held{};
  const Heard h = PrintWithFault([&] { ASSERT_TRUE(emulator.SetPaperEnd(qm_emu::PaperEnd::kUpper)); }, 2111,
                                 [&] { ASSERT_TRUE(emulator.SetPaperEnd(qm_emu::PaperEnd::kNone)); });
  EXPECT_TRUE(h.event_on) << "the paper end reached the Event callback\n" << Join(h.log) << Lines("Event");
  bool asked_roll = false;
  for (const auto& text : h.log) {
    const LogLine l = Parse(text);
    if (l.name == "event" && (l.Get("id") == 2129 || l.Get("id") == 2130)) asked_roll = true;
  }
  EXPECT_FALSE(asked_roll) << Join(h.log);
  ExpectPrintedWhole(h);
  // The operator's answer comes after the event ended: refused, not taken.
  ASSERT_EQ(ZELAPI_Initialize(), 0);
  ASSERT_EQ(ZELAPI_OpenPrinter(printer_, nullptr, nullptr, nullptr), 0);
  held.eID = 2111;
  EXPECT_NE(ZELAPI_EventReaction(printer_, held, SZELEventReplyInfo{2111, 39, 0}), 0) << Lines("ReplyEvent");
  ZELAPI_ClosePrinter(printer_);
  ExpectTheNextOrderPrints();
}

// Both rolls alike and the order on any roll: when the upper roll runs
// out after the second page, the print server answers the paper end
// itself and the rest of the order comes out of the lower roll, with no
// one clearing anything at the printer. The next order goes on the lower
// roll, too.
TEST_F(OrderSdkFaults, APaperEndFeedsTheRestFromAMatchingRollWithoutAnyoneClearingIt) {
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  ASSERT_TRUE(emulator.Update([](qm_emu::ControlSettings& s) {
    s.upper_width = 2154;
    s.lower_width = 2154;
    s.upper_media = 16;
    s.lower_media = 16;
  }));
  ASSERT_NO_FATAL_FAILURE(StartPrinting(kFaultPageMs));
  source_ = 127;
  const Heard h = PrintWithFault([&] { ASSERT_TRUE(emulator.SetPaperEnd(qm_emu::PaperEnd::kUpper)); }, 0, [] {});
  for (const auto& text : h.log) {
    const LogLine l = Parse(text);
    EXPECT_FALSE(l.name == "event" && l.Get("id") == 2111 && l.Get("on") == 1)
        << "the application was asked\n" << Join(h.log);
  }
  ExpectPrintedWhole(h);
  const auto sheets = qm_emu::PrintedPageRecord(emulator.Folder()).List();
  ASSERT_EQ(sheets.size(), static_cast<std::size_t>(kPages));
  EXPECT_NE(sheets.front().job, sheets.back().job) << "the rest went on in a job of its own\n" << Describe(emulator);
  EXPECT_EQ(PaperPath(emulator), 4) << "the rest came off the lower roll";
  ExpectTheNextOrderPrints();
  EXPECT_EQ(PaperPath(emulator), 4) << "the next order came off the lower roll";
}

// The printer is lost after the second page and comes back a while after
// the application hears it lost: at the print server's own 2-second status
// poll just within one poll; at the half-second poll at once, below, just
// within, at and above one poll and after several. A page lasts one and a
// half polls. No page is lost or printed twice.
struct LostFor {
  int poll_ms;
  int away_ms;
};

class OrderSdkPrinterLost : public OrderSdkFaults, public ::testing::WithParamInterface<LostFor> {
 protected:
  OrderSdkPrinterLost() { status_poll_ms_ = GetParam().poll_ms; }
  int PageMs() const { return GetParam().poll_ms * 3 / 2; }
};

TEST_P(OrderSdkPrinterLost, AndBackLosesAndDoublesNoPage) {
  ASSERT_NO_FATAL_FAILURE(StartPrinting(PageMs()));
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  const auto away = std::chrono::milliseconds(GetParam().away_ms);
  const Heard h = PrintWithFault([&] { ASSERT_TRUE(emulator.SetLost(true)); }, 5001, [&] {
    std::this_thread::sleep_for(away);
    ASSERT_TRUE(emulator.SetLost(false));
  });
  EXPECT_TRUE(h.event_on) << "the lost printer reached the Event callback\n" << Join(h.log) << Lines("Event");
  ExpectPrintedWhole(h);
  ExpectTheNextOrderPrints();
}

INSTANTIATE_TEST_SUITE_P(AtTwoSecondPollAwayFor, OrderSdkPrinterLost, ::testing::Values(LostFor{2000, 1900}),
                         [](const auto& info) { return "Away" + std::to_string(info.param.away_ms) + "ms"; });
INSTANTIATE_TEST_SUITE_P(AtHalfSecondPollAwayFor, OrderSdkPrinterLost,
                         ::testing::Values(LostFor{500, 0}, LostFor{500, 300}, LostFor{500, 475}, LostFor{500, 500},
                                           LostFor{500, 700}, LostFor{500, 1500}),
                         [](const auto& info) { return "Away" + std::to_string(info.param.away_ms) + "ms"; });

// A mechanism error that must not be retried (printer code 40) after the
// second page, gone again at once, with pages printing faster than, as fast
// as and slower than the status poll (the fixture's quarter second): the
// operator PC hears it, the pages
// the printer held do not come out and are not reported printed, the task
// ends soon after the error clears, and the printer takes the next task.
class OrderSdkMechanismError : public OrderSdkControlPc, public ::testing::WithParamInterface<int> {};

TEST_P(OrderSdkMechanismError, ThatClearsByItselfEndsTheTaskAtOnceWithoutPrintingTheHeldPages) {
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  const int page_ms = GetParam();
  ASSERT_TRUE(emulator.Update([&](qm_emu::ControlSettings& s) { s.page_ms = static_cast<std::uint32_t>(page_ms); }));
  WritePrinterList();
  ASSERT_NO_FATAL_FAILURE(StartAgent());
  ASSERT_EQ(Checkup(), 0) << last_client_output_;

  const qm_emu::PrintedPageRecord record(emulator.Folder());
  const auto photos = Photos(6);
  std::vector<std::string> args = {Bin("SdkPrint"), "--printer", std::to_string(printer_), "--limit", "300"};
  args.insert(args.end(), photos.begin(), photos.end());
  Child app(args);
  std::vector<std::string> log;
  int printed = 0;
  bool faulted = false, cleared = false;
  std::size_t out_at_fault = 0;
  std::chrono::steady_clock::time_point cleared_at{}, ended_at{};
  while (auto line = app.ReadLine(std::chrono::seconds(300))) {
    log.push_back(*line);
    const LogLine l = Parse(*line);
    if (l.name == "progress" && l.Get("type") == ZELProgress_PagePrinted) ++printed;
    if (l.name == "progress" && l.Get("page") == 0 && ended_at == std::chrono::steady_clock::time_point{})
      ended_at = std::chrono::steady_clock::now();
    if (!faulted && printed == 2) {
      ASSERT_TRUE(emulator.Update([](qm_emu::ControlSettings& s) { s.errors = {40}; }));
      out_at_fault = record.List().size();
      faulted = true;
    }
    if (faulted && !cleared && l.name == "event" && l.Get("id") == 2402 && l.Get("on") == 1) {
      ASSERT_TRUE(emulator.Update([](qm_emu::ControlSettings& s) { s.errors.clear(); }));
      cleared_at = std::chrono::steady_clock::now();
      cleared = true;
    }
  }
  app.Wait(std::chrono::seconds(60));
  ASSERT_TRUE(faulted) << Join(log);
  ASSERT_TRUE(cleared) << "the error reached the operator PC\n" << Join(log) << Lines("Event");
  // The task ends within a few status polls of the error clearing, not
  // after the print server's wait for a printer that starts again.
  ASSERT_NE(ended_at, std::chrono::steady_clock::time_point{}) << Join(log);
  EXPECT_LT(ended_at - cleared_at, std::chrono::seconds(60)) << Join(log) << Lines("WaitingStartPrinter");
  // Each page printed at most once; those not printed are given up.
  std::map<long long, int> printed_copies;
  std::set<long long> given_up;
  bool abnormal = false;
  for (const auto& text : log) {
    const LogLine l = Parse(text);
    if (l.name != "progress" || l.Get("page") == 0) continue;
    if (l.Get("type") == ZELProgress_PagePrinted) ++printed_copies[l.Get("page")];
    if (l.Get("type") == ZELProgress_PageCanceled || l.Get("type") == ZELProgress_PageAbnormal)
      given_up.insert(l.Get("page"));
    if (l.Get("type") == ZELProgress_PageAbnormal) abnormal = true;
  }
  for (const auto& [page, n] : printed_copies) {
    EXPECT_EQ(n, 1) << "page " << page;
    EXPECT_EQ(given_up.count(page), 0u) << "page " << page;
  }
  EXPECT_EQ(printed_copies.size() + given_up.size(), 6u) << Join(log);
  EXPECT_FALSE(given_up.empty()) << "held pages were printed\n" << Join(log);
  // The task's one notice does not call it printed: pages were given up.
  std::vector<long long> task_ends;
  for (const auto& text : log) {
    const LogLine l = Parse(text);
    if (l.name == "progress" && l.Get("page") == 0 &&
        (l.Get("type") == ZELProgress_TaskPrinted || l.Get("type") == ZELProgress_TaskCanceled ||
         l.Get("type") == ZELProgress_TaskAbnormal))
      task_ends.push_back(l.Get("type"));
  }
  EXPECT_EQ(task_ends.size(), 1u) << Join(log);
  const long long expected = abnormal ? ZELProgress_TaskAbnormal : ZELProgress_TaskCanceled;
  if (!task_ends.empty()) {
    EXPECT_EQ(task_ends.back(), expected) << Join(log) << Lines("PSC$");
  }
  // The printer's record: the pages out before the error and at most the
  // page under way then; every page heard printed came out, no page twice.
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * status_poll_ms_));  // three polls: nothing more comes out
  const auto sheets = record.List();
  EXPECT_LE(sheets.size(), out_at_fault + 1) << "at most the page under way came out after the error\n"
                                             << Describe(emulator);
  EXPECT_GE(sheets.size(), 2u);
  EXPECT_LT(sheets.size(), 6u) << Describe(emulator);
  EXPECT_EQ(sheets.size(), printed_copies.size()) << Describe(emulator) << Join(log);
  std::set<std::pair<std::uint32_t, std::uint32_t>> once;
  for (const auto& sheet : sheets)
    EXPECT_TRUE(once.insert({sheet.job, sheet.page}).second) << "printed twice\n" << Describe(emulator);

  // The next task prints; its page races nothing.
  ASSERT_TRUE(emulator.Update([](qm_emu::ControlSettings& s) { s.page_ms = kNextOrderPageMs; }));
  const std::size_t before_next = sheets.size();
  const auto next = Photos(1);
  std::vector<std::string> again = {"--printer", std::to_string(printer_), "--limit", "180"};
  again.insert(again.end(), next.begin(), next.end());
  int next_exit = -1;
  const auto next_log = RunSdkPrint(again, &next_exit);
  EXPECT_EQ(next_exit, 0) << Join(next_log);
  EXPECT_TRUE(WaitFor([&] { return record.List().size() >= before_next + 1; }, std::chrono::seconds(60)));
  EXPECT_EQ(record.List().size(), before_next + 1);
}

INSTANTIATE_TEST_SUITE_P(PageTimes, OrderSdkMechanismError, ::testing::Values(125, 250, 1250),
                         [](const auto& info) { return "Page" + std::to_string(info.param) + "ms"; });

}  // namespace
