// Printer events while products print, against the printer emulator with
// injected faults: a paper end fed automatically from the other roll, a
// paper end answered by the client with the roll the rest goes on, cancels
// during printing, long prints page by page with their message. The
// emulator's record of printed pages shows that no page is lost or printed
// twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/error_ctrl_tbl.h"
#include "common/file_utility.h"
#include "common/rpc_binding_info.h"
#include "common/rpc_client.h"
#include "emulator/emulator_control.h"
#include "emulator/emulator_files.h"
#include "emulator/job_archive.h"
#include "emulator/printed_pages.h"
#include "link/linkhost/zel_com_server.h"
#include "link/standin/recording_com_server.h"
#include "platform/atomic_file.h"
#include "platform/named_objects.h"
#include "platform/text.h"
#include "printhub/maintenance/maintenance_clock.h"
#include "printhub/notification/notify_status.h"
#include "printhub/products/job_waiter.h"
#include "printhub/products/product.h"
#include "printhub/products/product_owner.h"
#include "printhub/service/print_server_config.h"
#include "printhub/service/print_server_interface.h"
#include "printhub/service/print_server_stubs.h"
#include "printhub/service/pss_service_module.h"
#include "printhub/service/rpc_pss_service.h"
#include "printhub/unit/printer_status_ctrl.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/printer_unit_owner.h"
#include "printhub/unit/printer_settings_file.h"
#include "printhub/tests/helper/band_output_choice.h"
#include "printhub/tests/helper/checkup.h"
#include "printhub/tests/helper/test_printer.h"
#include "printhub/tests/helper/unit_printer.h"
#include "testsupport/staged_root.h"
#include "testsupport/child.h"
#include "testsupport/wait_for.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using linkhost_standin::Recorder;
using printhub_test::DataFolder;
using printhub_test::PageMs;
using printhub_test::TestPage;

namespace {

constexpr std::int32_t kPrinter = 7;
constexpr std::uint32_t kSender = 0x0A000006;
const char16_t* const kQueue = u"QM-8200 Queue";
constexpr int kShortPaper = 600;  // rows at 360 dpi: quick to render
// The fixture's page time: long enough for the status thread to see each
// page printing (two of its rounds).
constexpr std::uint32_t kPageMs = PageMs(4000);

bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit = 60s) {
  return zel::test::WaitFor(cond, limit);
}

// A field "name=value" of a page text; empty when the text has none.
std::string Field(const std::string& text, const std::string& name) {
  const std::string key = name + "=";
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    if (at != 0 && text[at - 1] != ' ') continue;
    const std::size_t end = text.find(' ', at);
    return text.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
  }
  return {};
}

// One sheet that came out of the printer, as the band output described it.
struct Sheet {
  std::uint32_t job;
  std::string bin;
  std::string image;  // identifies the page image the sheet carries
};

// The band output is the stand-in, whose page texts name each page.
class PrintRecovery : public ::testing::Test, private printhub_test::BandOutputChoice {
 protected:
  PrintRecovery() : BandOutputChoice("standin") {}
  void SetUp() override {
    printhub_test::WritePrinterInfo(kPrinter);
    // Quick status polls; page times scaled with them (PageMs).
    printhub_test::QuickStatusPolls();
    CJobWaiter::SetWaitFunction([](std::chrono::milliseconds d) { return d / 20; });
    // A last product's join check looks for a next one briefly.
    CPrintServerConfig::get().m_nJoinRetryWaitTime = printhub_test::kQuickJoinRetryMs;
    queue_ = printhub_test::EmulatedPrinter(printhub_test::PrinterRecord(kPrinter, kQueue));
    // The checkup's end monitor polls as often as the status thread.
    CMaintenanceClock::SetSpeed(2000 / printhub_test::kQuickPollMs);
    Recorder::Reset();
    ASSERT_EQ(CNotifyStatus::get().Initialize(), 0);
    CPssServiceModule module;
    ASSERT_EQ(module.PreMessageLoop(0), kPssOk);
    ASSERT_EQ(CRpcPssService::GetInstance()->Listen(1, 1234, true), 1);
    info_.Set(u"ncacn_np", u"", printserver::kEndpoint);
    ASSERT_EQ(client_.Binding(info_, &g_hPrintServerBinding), 1);
    ASSERT_EQ(printhub_test::RunCheckup(kPrinter, requester_), 0);
    // Pages take long enough for the status thread to see each of them
    // printing, and to inject a fault between two of them.
    ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) { s.page_ms = kPageMs; }));
  }
  void TearDown() override {
    CMaintenanceClock::SetSpeed(1);
    Control().ClearFaults();
    client_.Finalize(true);
    CRpcPssService::GetInstance()->Finalize(true);
    Recorder::Reset();
    printhub_test::QuickStatusPolls(2000);
    CPrintServerConfig::get().m_nJoinRetryWaitTime = 1200;
  }

  qm_emu::EmulatorControl Control() { return qm_emu::EmulatorControl::ForPrinter(kQueue); }
  fs::path Work(const std::u16string& id) { return DataFolder(3) / zel::ToUtf8(id); }
  void Arrive(const fs::path& file, const std::u16string& id) {
    fs::create_directories(Work(id));
    fs::copy_file(file, Work(id) / file.filename());
  }
  // Reservation, product file, request and every page (the last one marked).
  void Print(const std::u16string& id, int pages, int height = 1800, int page_height = 1200) {
    ASSERT_EQ(ZEL_PS_ReserveSendPrintData(kPrinter, &requester_), 0);
    Arrive(printhub_test::WriteProductFile(client_files_ / zel::ToUtf8(id), id, kSender, height), id);
    char16_t wire[kPSProductIdChars] = {};
    zel::U16Copy(wire, kPSProductIdChars, id);
    ASSERT_EQ(ZEL_PS_RequestProductPrint(kPrinter, &requester_, wire), 0);
    for (int page = 1; page <= pages; ++page) {
      const TestPage spec{.page = page, .last = page == pages, .width = 2154, .height = page_height};
      fs::path info = printhub_test::WritePage(client_files_ / zel::ToUtf8(id), id, spec);
      Arrive(fs::path(info).replace_extension(".img"), id);
      Arrive(info, id);
    }
    ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  }
  bool Gone(const std::u16string& id) { return CProductOwner::get().FindProduct(id) == nullptr; }

  // Every event ID an operator PC was told of, in order.
  static std::vector<std::int32_t> EventsOf(const linkhost_standin::SentRequest& sent) {
    std::vector<std::int32_t> ids;
    ZELComEventRecord rec{};
    std::memcpy(&rec, sent.payload.data(), std::min(sent.payload.size(), sizeof rec));
    PSEventRecord events[kPSMaxEvents];
    std::memcpy(events, rec.byEvents, sizeof events);
    for (const PSEventRecord& e : events)
      if (e.nEventID != 0) ids.push_back(e.nEventID);
    return ids;
  }
  static std::vector<std::int32_t> Notified() {
    std::vector<std::int32_t> ids;
    for (const auto& sent : Recorder::Delivered(ZELCOM_CMD_NOTIFY_EVENT_OCCURRED))
      for (std::int32_t id : EventsOf(sent)) ids.push_back(id);
    return ids;
  }
  static std::size_t CountOf(std::int32_t id) {
    const auto ids = Notified();
    return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), id));
  }
  std::int32_t Reply(std::int32_t event, std::int32_t button) {
    PSReplyRecord reply{event, button, 0};
    return ZEL_PS_ReceiveReply(kPrinter, &requester_, &reply);
  }

  std::vector<Sheet> Sheets() {
    std::vector<Sheet> out;
    for (const auto& page : qm_emu::PrintedPageRecord(qm_emu::DefaultStateFolder(kQueue)).List()) {
      const std::string text = page.texts.empty() ? std::string() : page.texts.front();
      out.push_back({page.job, Field(text, "bin"), Field(text, "digest")});
    }
    return out;
  }
  // Print jobs the printer received whole.
  std::size_t PrintJobs() {
    std::size_t n = 0;
    for (const auto& job : qm_emu::JobArchive(qm_emu::DefaultStateFolder(kQueue)).List())
      if (job.kind == qm_emu::JobKind::kPrint) ++n;
    return n;
  }
  // Injects a paper end of the upper roll once every page of the next job
  // has reached the printer and one has come out.
  void PaperEndAfterOneSheet(std::size_t jobs_before, std::size_t sheets_before) {
    ASSERT_TRUE(WaitFor([&] { return PrintJobs() > jobs_before; }, 120s)) << "the job did not reach the printer";
    ASSERT_TRUE(WaitSheets(sheets_before + 1)) << "no sheet came out";
    ASSERT_LT(Sheets().size(), sheets_before + 4) << "printed before the paper end";
    ASSERT_TRUE(Control().SetPaperEnd(qm_emu::PaperEnd::kUpper));
  }
  // Pages of the tests that put the fault after a count of sheets: long
  // enough for this thread to see the sheets out and inject the fault before
  // the next one comes (it takes a few tens of milliseconds), whatever the
  // status poll: four of its rounds.
  void FaultPages() {
    ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) { s.page_ms = 4 * printhub_test::kQuickPollMs; }));
  }
  // Runs the fault once every page of the next job has reached the printer
  // and `sheets` have come out. The page under way keeps its fault page
  // time (the printer fixed it when the last sheet came out); the pages
  // after it take the fixture's page time again.
  void FaultAfterSheets(std::size_t jobs_before, std::size_t sheets_before, std::size_t sheets,
                        const std::function<bool()>& fault) {
    ASSERT_TRUE(WaitFor([&] { return PrintJobs() > jobs_before; }, 120s)) << "the job did not reach the printer";
    ASSERT_TRUE(WaitSheets(sheets_before + sheets)) << "the sheets did not come out";
    ASSERT_EQ(Sheets().size(), sheets_before + sheets) << "printed on before the fault";
    ASSERT_TRUE(fault());
    ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) { s.page_ms = kPageMs; }));
  }
  // Whether the unit holds the event.
  bool Held(std::int32_t id) {
    auto* unit = dynamic_cast<CPrinterUnitCtrl*>(CPrinterUnitOwner::get().GetPrinterUnit(kPrinter));
    if (!unit) return false;
    std::int32_t count = 0;
    PSEventRecord events[kPSMaxEvents] = {};
    unit->GetEventInfo(&count, events);
    return std::any_of(events, events + kPSMaxEvents, [&](const PSEventRecord& e) { return e.nEventID == id; });
  }
  // The queue is free: no event holds the printer, which is printable.
  void ExpectQueueFree() {
    auto* unit = dynamic_cast<CPrinterUnitCtrl*>(CPrinterUnitOwner::get().GetPrinterUnit(kPrinter));
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(WaitFor([&] {
      const auto state = static_cast<std::uint32_t>(unit->GetPrinterState());
      return (state & static_cast<std::uint32_t>(PSState_EventOccurs)) == 0 &&
             (state & static_cast<std::uint32_t>(PSState_Printable)) != 0;
    })) << "state " << unit->GetPrinterState();
  }
  // The next product of another operator prints.
  void NextOrderPrints(const std::u16string& id) {
    const std::size_t before = Sheets().size();
    Print(id, 1, kShortPaper, kShortPaper);
    ASSERT_TRUE(WaitFor([&] { return Gone(id); }, 120s)) << "the queue stopped";
    EXPECT_TRUE(WaitSheets(before + 1));
    EXPECT_EQ(Sheets().size(), before + 1);
  }
  // Returns once n whole status readings have run after the call.
  void WaitPollRounds(int n) {
    auto* unit = dynamic_cast<CPrinterUnitCtrl*>(CPrinterUnitOwner::get().GetPrinterUnit(kPrinter));
    ASSERT_NE(unit, nullptr);
    zel::NamedEvent* synch = unit->GetSynchEvent();
    ASSERT_NE(synch, nullptr);
    for (int round = 0; round <= n; ++round) {
      synch->Reset();
      ASSERT_EQ(synch->Wait(30000), zel::WaitResult::Signaled) << "no status reading";
    }
  }
  // Waits until n sheets came out.
  bool WaitSheets(std::size_t n) {
    return WaitFor([&] { return Sheets().size() >= n; });
  }
  // Each of the product's pages came out exactly once.
  void ExpectEveryPageOnce(const std::vector<Sheet>& sheets, std::size_t pages) {
    std::set<std::string> images;
    for (const Sheet& s : sheets) {
      EXPECT_FALSE(s.image.empty());
      images.insert(s.image);
    }
    EXPECT_EQ(sheets.size(), pages);
    EXPECT_EQ(images.size(), pages) << "a page came out twice";
  }

  zel::test::StagedRoot root_;
  zel::test::StandInPrinter queue_;
  fs::path client_files_ = root_.path() / "client";
  PSRequester requester_{0x0A000001};
  CRpcBindingInfo info_;
  CRpcClient client_;
};

TEST_F(PrintRecovery, TheStagedErrorControlTableIsLoaded) {
  // Staged as 8-bit text.
  std::string text;
  ASSERT_TRUE(zel::ReadWholeFile(root_.InstallFolder() / "Controller" / "ErrorControlTable.txt", &text));
  EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  struct Entry {
    std::int32_t id;
    bool keep_on, invalid_auto_retry, auto_recovery;
  } const entries[] = {
      {1011, true, false, false}, {2106, true, false, false},  {2107, true, false, false},
      {2110, false, false, true}, {2111, false, false, false}, {2112, false, false, false},
      {2114, false, false, false}, {2127, false, false, false}, {2129, false, false, false},
      {2130, false, false, false}, {2190, false, false, false}, {2350, false, false, false},
      {2351, false, false, false}, {2401, false, false, true},  {4021, false, false, false},
      {5001, false, false, true}, {5002, false, false, false},  {2001, false, false, true},
      {2103, false, true, false}, {1313, true, false, false},
  };
  for (const Entry& e : entries) {
    SZELErrorControlInfo info{};
    ASSERT_EQ(CZELErrorCtrlTbl::GetInstance()->Get(e.id, info), 0) << e.id;
    EXPECT_EQ(info.bKeepOn != 0, e.keep_on) << e.id;
    EXPECT_EQ(info.bInvalidAutoRetry != 0, e.invalid_auto_retry) << e.id;
    EXPECT_EQ(info.bAutoRecovery != 0, e.auto_recovery) << e.id;
  }
}

TEST_F(PrintRecovery, PaperEndFeedsFromTheOtherRollWhenItMatches) {
  // Both rolls alike: the rest of the product goes on the lower one.
  ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) {
    s.upper_width = 2154;
    s.lower_width = 2154;
    s.upper_media = 16;
    s.lower_media = 16;
  }));
  // The print server sees both rolls alike before the product starts.
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(CPrinterUnitOwner::get().GetPrinterUnit(kPrinter));
  ASSERT_NE(unit, nullptr);
  ASSERT_TRUE(WaitFor([&] {
    PSPrinterStatus status{};
    unit->GetPrinterStatus(&status);
    const PSMagazineEntry& upper = status.paperSources[0].magazine;
    const PSMagazineEntry& lower = status.paperSources[1].magazine;
    return upper.nPaperWidth != 0 && upper.nPaperWidth == lower.nPaperWidth &&
           upper.nPaperKind == lower.nPaperKind && upper.nPaperType == lower.nPaperType;
  }));
  ASSERT_NO_FATAL_FAILURE(FaultPages());
  Print(u"FEED", 6, kShortPaper, kShortPaper);
  ASSERT_NO_FATAL_FAILURE(FaultAfterSheets(0, 0, 2, [&] { return Control().SetPaperEnd(qm_emu::PaperEnd::kUpper); }));
  // The server answers the paper end itself and sends the feed warning.
  ASSERT_TRUE(WaitFor([] { return CountOf(1011) == 1; }, 120s)) << testing::PrintToString(Notified());
  const auto told = Notified();
  EXPECT_EQ(std::find(told.begin(), told.end(), 2111), told.end()) << "the client was asked";
  // The upper roll stays empty: nobody at the printer.
  ASSERT_TRUE(WaitFor([&] { return Gone(u"FEED"); }, 120s));
  const auto sheets = Sheets();
  ExpectEveryPageOnce(sheets, 6);
  ASSERT_FALSE(sheets.empty());
  EXPECT_EQ(sheets.front().bin, "3");
  EXPECT_EQ(sheets.back().bin, "4");
  EXPECT_NE(sheets.front().job, sheets.back().job);
  EXPECT_EQ(CountOf(2111), 0u);
  // The next order goes on the lower roll, too.
  ASSERT_NO_FATAL_FAILURE(NextOrderPrints(u"AFTER"));
  EXPECT_EQ(Sheets().back().bin, "4");
}

TEST_F(PrintRecovery, PaperEndGoesToTheClientWhoseChoiceOfRollTakesTheRest) {
  struct Case {
    std::int32_t button;
    const char* bin;
  } const cases[] = {{31, "3"}, {32, "4"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const std::u16string id = u"ENDED-" + zel::ToUtf16(std::to_string(++n));
    const std::size_t before = Sheets().size();
    const std::size_t ends_before = CountOf(2111);
    const std::size_t follow_before = CountOf(2129) + CountOf(2130);
    const std::size_t jobs = PrintJobs();
    Print(id, 4, kShortPaper, kShortPaper);
    PaperEndAfterOneSheet(jobs, before);
    // The rolls differ: the paper end is the client's.
    ASSERT_TRUE(WaitFor([&] { return CountOf(2111) > ends_before; }, 120s)) << testing::PrintToString(Notified());
    ASSERT_EQ(Reply(2111, 39), 0);
    // The roll stays empty for a few readings of the printer after the reply.
    ASSERT_TRUE(WaitFor([&] { return CountOf(2129) + CountOf(2130) > follow_before; }));
    WaitPollRounds(3);
    ASSERT_TRUE(Control().SetPaperEnd(qm_emu::PaperEnd::kNone));
    const std::int32_t follow_up = CountOf(2130) > 0 ? 2130 : 2129;
    ASSERT_EQ(Reply(follow_up, c.button), 0);
    ASSERT_TRUE(WaitFor([&] { return Gone(id); }, 120s));
    const auto all = Sheets();
    const std::vector<Sheet> sheets(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    ExpectEveryPageOnce(sheets, 4);
    ASSERT_EQ(sheets.size(), 4u);
    EXPECT_EQ(sheets.front().bin, "3");
    EXPECT_EQ(sheets.back().bin, c.bin);
    EXPECT_NE(sheets.front().job, sheets.back().job);
    EXPECT_EQ(CountOf(1011), 0u);
    EXPECT_EQ(CountOf(2111), ends_before + 1) << "the paper end reached the client twice";
  }
}

// A paper end after the second page, answered with the roll the rest goes
// on: each progress notice reaches the requester only once its sheet came
// out, the resumed job among them, and every page comes out once.
TEST_F(PrintRecovery, AResumedProductReportsEachPageOnlyOnceItCameOut) {
  const std::size_t pages = 6;
  std::mutex lock;
  std::vector<std::pair<std::int32_t, std::size_t>> heard;  // printed count, sheets out then
  Recorder::SetOnDelivered([&](const linkhost_standin::SentRequest& sent) {
    if (sent.command != ZELCOM_CMD_NOTIFY_PRINTING) return;
    ZELComProgressRecord rec{};
    std::memcpy(&rec, sent.payload.data(), std::min(sent.payload.size(), sizeof rec));
    if (rec.nKind != 1) return;
    PSPrintProgress progress{};
    std::memcpy(&progress, rec.byProgress, sizeof progress);
    const std::size_t out = Sheets().size();
    std::lock_guard lk(lock);
    heard.emplace_back(progress.nPrintedPage, out);
  });
  const std::size_t ends_before = CountOf(2111);
  ASSERT_NO_FATAL_FAILURE(FaultPages());
  Print(u"RESUMED", static_cast<int>(pages), kShortPaper, kShortPaper);
  ASSERT_NO_FATAL_FAILURE(FaultAfterSheets(0, 0, 2, [&] { return Control().SetPaperEnd(qm_emu::PaperEnd::kUpper); }));
  ASSERT_TRUE(WaitFor([&] { return CountOf(2111) > ends_before; }, 120s)) << testing::PrintToString(Notified());
  ASSERT_EQ(Reply(2111, 39), 0);
  ASSERT_TRUE(Control().SetPaperEnd(qm_emu::PaperEnd::kNone));
  ASSERT_TRUE(WaitFor([] { return CountOf(2129) + CountOf(2130) > 0; }));
  ASSERT_EQ(Reply(CountOf(2130) > 0 ? 2130 : 2129, 31), 0);
  ASSERT_TRUE(WaitFor([&] { return Gone(u"RESUMED"); }, 240s));
  Recorder::SetOnDelivered({});
  const auto sheets = Sheets();
  ExpectEveryPageOnce(sheets, pages);
  EXPECT_NE(sheets.front().job, sheets.back().job) << "resumed in a job of its own";
  std::lock_guard lk(lock);
  std::vector<std::int32_t> counts;
  for (const auto& [printed, out] : heard) {
    counts.push_back(printed);
    EXPECT_LE(static_cast<std::size_t>(printed), out) << "page " << printed << " reported before it came out";
  }
  EXPECT_EQ(counts, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
}

// A one-page order after a resumed product, its page printing faster than,
// as fast as and slower than the status poll (the parameter: the page time
// against a 2-second poll): it is counted printed and ends, whether or not
// a reading saw the printer printing it.
class PrintRecoveryNextOrder : public PrintRecovery, public ::testing::WithParamInterface<int> {};

TEST_P(PrintRecoveryNextOrder, AOnePageOrderAfterAResumedProductIsCountedAndEnds) {
  Print(u"FIRST", 4, kShortPaper, kShortPaper);
  PaperEndAfterOneSheet(0, 0);
  ASSERT_TRUE(WaitFor([] { return CountOf(2111) > 0; }, 120s)) << testing::PrintToString(Notified());
  ASSERT_EQ(Reply(2111, 39), 0);
  ASSERT_TRUE(Control().SetPaperEnd(qm_emu::PaperEnd::kNone));
  ASSERT_TRUE(WaitFor([] { return CountOf(2129) + CountOf(2130) > 0; }));
  ASSERT_EQ(Reply(CountOf(2130) > 0 ? 2130 : 2129, 31), 0);
  ASSERT_TRUE(WaitFor([&] { return Gone(u"FIRST"); }, 240s));
  ExpectEveryPageOnce(Sheets(), 4);
  const int page_ms = GetParam();
  ASSERT_TRUE(Control().Update([&](qm_emu::ControlSettings& s) { s.page_ms = PageMs(page_ms); }));
  for (const char16_t* id : {u"NEXT-1", u"NEXT-2"}) {
    SCOPED_TRACE(zel::ToUtf8(id));
    ASSERT_NO_FATAL_FAILURE(NextOrderPrints(id));
  }
}

INSTANTIATE_TEST_SUITE_P(PageTimes, PrintRecoveryNextOrder, ::testing::Values(300, 2000, 5000),
                         [](const auto& info) { return "Page" + std::to_string(info.param) + "ms"; });

TEST_F(PrintRecovery, ARollReloadedBeforeTheAnswerLetsThePrinterGoOnAndRefusesTheLateAnswer) {
  // The rolls differ: the paper end waits for the client, who is slower
  // than the operator at the printer.
  ASSERT_NO_FATAL_FAILURE(FaultPages());
  const std::size_t pages = 6;
  Print(u"RELOADED", static_cast<int>(pages), kShortPaper, kShortPaper);
  ASSERT_NO_FATAL_FAILURE(FaultAfterSheets(0, 0, 2, [&] { return Control().SetPaperEnd(qm_emu::PaperEnd::kUpper); }));
  ASSERT_TRUE(WaitFor([] { return CountOf(2111) > 0; }, 120s)) << testing::PrintToString(Notified());
  ASSERT_TRUE(Control().SetPaperEnd(qm_emu::PaperEnd::kNone));
  // The server answers the paper end itself once the printer no longer reports it.
  ASSERT_TRUE(WaitFor([&] { return !Held(2111); }, 60s));
  EXPECT_EQ(Reply(2111, 39), ZELERROR_PS_NO_EVENT_HELD) << "the late answer is refused";
  ASSERT_TRUE(WaitFor([&] { return Gone(u"RELOADED"); }, 120s)) << "the print job hangs";
  ExpectEveryPageOnce(Sheets(), pages);
  EXPECT_EQ(CountOf(2129) + CountOf(2130), 0u);
  ExpectQueueFree();
}

TEST_F(PrintRecovery, AMechanismErrorThatClearsByItselfStopsTheProductWithoutPrintingTheHeldPages) {
  // Printer error 40 (event 2402) must not be retried: a page may be spoilt.
  ASSERT_NO_FATAL_FAILURE(FaultPages());
  Print(u"MECH", 6, kShortPaper, kShortPaper);
  ASSERT_NO_FATAL_FAILURE(FaultAfterSheets(0, 0, 2, [&] {
    return Control().Update([](qm_emu::ControlSettings& s) { s.errors = {40}; });
  }));
  ASSERT_TRUE(WaitFor([] { return CountOf(2402) > 0; }, 120s)) << testing::PrintToString(Notified());
  ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) { s.errors.clear(); }));
  // The cause is gone and the server answers the event itself; the pages
  // the printer held do not come out.
  ASSERT_TRUE(WaitFor([&] { return !Held(2402); }, 60s));
  ASSERT_TRUE(WaitFor([&] { return Gone(u"MECH"); }, 120s));
  WaitPollRounds(3);
  // Stopped, as the error table says: the requester hears the end of the product.
  ASSERT_TRUE(WaitFor([] { return !Recorder::Delivered(ZELCOM_CMD_NOTIFY_CTRL_PRINT).empty(); }));
  const auto sheets = Sheets();
  ExpectEveryPageOnce(sheets, 2);
  EXPECT_EQ(CountOf(2402), 1u);
  ExpectQueueFree();
}

TEST_F(PrintRecovery, APrinterLostAndBackWhileTheOperatorPcHearsItPrintsTheWholeProduct) {
  // Every page is at the printer when it is lost after two sheets; it is
  // back at once, while the operator PC still takes the notice (a second,
  // in which the print job looks at the printer many times).
  ASSERT_NO_FATAL_FAILURE(FaultPages());
  const std::size_t pages = 6;
  std::mutex lock;
  std::vector<std::int32_t> counts;  // printed count of each page notice
  bool back = false;
  Recorder::SetOnDelivered([&](const linkhost_standin::SentRequest& sent) {
    if (sent.command == ZELCOM_CMD_NOTIFY_PRINTING) {
      ZELComProgressRecord rec{};
      std::memcpy(&rec, sent.payload.data(), std::min(sent.payload.size(), sizeof rec));
      if (rec.nKind != 1) return;
      PSPrintProgress progress{};
      std::memcpy(&progress, rec.byProgress, sizeof progress);
      std::lock_guard lk(lock);
      counts.push_back(progress.nPrintedPage);
      return;
    }
    if (sent.command != ZELCOM_CMD_NOTIFY_EVENT_OCCURRED) return;
    const auto ids = EventsOf(sent);
    if (std::find(ids.begin(), ids.end(), 5001) == ids.end()) return;
    {
      std::lock_guard lk(lock);
      if (back) return;
      back = true;
    }
    EXPECT_TRUE(Control().SetLost(false));
    std::this_thread::sleep_for(std::chrono::milliseconds(4 * printhub_test::kQuickPollMs));
  });
  Print(u"LOST", static_cast<int>(pages), kShortPaper, kShortPaper);
  ASSERT_NO_FATAL_FAILURE(FaultAfterSheets(0, 0, 2, [&] { return Control().SetLost(true); }));
  ASSERT_TRUE(WaitFor([] { return CountOf(5001) > 0; }, 120s)) << testing::PrintToString(Notified());
  ASSERT_TRUE(WaitFor([&] { return Gone(u"LOST"); }, 120s)) << "the print job hangs";
  ASSERT_TRUE(WaitSheets(pages));
  Recorder::SetOnDelivered({});
  ExpectEveryPageOnce(Sheets(), pages);
  {
    std::lock_guard lk(lock);
    EXPECT_TRUE(back);
    EXPECT_EQ(counts, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6})) << "every page heard printed once";
  }
  ExpectQueueFree();
  NextOrderPrints(u"AFTERLOST");
}

TEST_F(PrintRecovery, AReplyToAPrePrintEventThatComesBeforeTheWaitBeginsIsNotLost) {
  // The paper heater never gets ready: the pre-print check raises 2401,
  // which no automatic recovery answers.
  ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) { s.heater_cold = true; }));
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(CPrinterUnitOwner::get().GetPrinterUnit(kPrinter));
  ASSERT_NE(unit, nullptr);
  // The operator PC answers within the notice, before the print job waits.
  Recorder::SetOnDelivered([unit](const linkhost_standin::SentRequest& sent) {
    if (sent.command != ZELCOM_CMD_NOTIFY_EVENT_OCCURRED) return;
    const auto ids = EventsOf(sent);
    if (std::find(ids.begin(), ids.end(), 2401) == ids.end()) return;
    PSRequester who{sent.address};
    PSReplyRecord reply{2401, 1, 0};
    unit->ReplyEvent(&who, &reply, false);
  });
  Print(u"HEATER", 1, kShortPaper, kShortPaper);
  ASSERT_TRUE(WaitFor([&] { return Gone(u"HEATER"); }, 120s)) << testing::PrintToString(Notified());
  EXPECT_EQ(CountOf(2401), 1u);
  EXPECT_EQ(Sheets().size(), 1u);
}

TEST_F(PrintRecovery, APaperEndWhilePagesAreStillRenderedStopsTheRenderingAndGoesToTheClient) {
  // More pages than the rendering keeps ahead of the printer: the paper end
  // comes while the last ones are still to be rendered.
  const std::size_t pages = 8;
  Print(u"AHEAD", static_cast<int>(pages), kShortPaper, kShortPaper);
  ASSERT_TRUE(WaitFor([&] { return PrintJobs() > 0 || !Sheets().empty(); }, 120s));
  ASSERT_TRUE(WaitSheets(1));
  ASSERT_TRUE(Control().SetPaperEnd(qm_emu::PaperEnd::kUpper));
  ASSERT_TRUE(WaitFor([] { return CountOf(2111) > 0; }, 120s)) << testing::PrintToString(Notified());
  ASSERT_EQ(Reply(2111, 39), 0);
  ASSERT_TRUE(Control().SetPaperEnd(qm_emu::PaperEnd::kNone));
  ASSERT_TRUE(WaitFor([] { return CountOf(2129) + CountOf(2130) > 0; }));
  ASSERT_EQ(Reply(CountOf(2130) > 0 ? 2130 : 2129, 31), 0);
  ASSERT_TRUE(WaitFor([&] { return Gone(u"AHEAD"); }, 240s));
  const auto sheets = Sheets();
  ExpectEveryPageOnce(sheets, pages);
  EXPECT_EQ(CountOf(2111), 1u);
}

TEST_F(PrintRecovery, ACancelDuringPrintingStopsThePrinterAfterThePageUnderWay) {
  // Every page reaches the printer long before the first one is out, and
  // the print stop before the next one is.
  ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) { s.page_ms = PageMs(8000); }));
  Print(u"STOPPED", 6, kShortPaper, kShortPaper);
  ASSERT_TRUE(WaitFor([&] { return PrintJobs() > 0; }, 120s)) << "the job did not reach the printer";
  ASSERT_TRUE(WaitSheets(1));
  const std::size_t at_cancel = Sheets().size();
  char16_t wire[kPSProductIdChars] = {};
  zel::U16Copy(wire, kPSProductIdChars, u"STOPPED");
  char16_t none[kPSCancelTextChars] = {};
  ASSERT_EQ(ZEL_PS_CancelProductPrint(kPrinter, &requester_, static_cast<PSCancelKind>(0), wire, none), 0);
  ASSERT_TRUE(WaitFor([&] { return Gone(u"STOPPED"); }, 120s));
  // The requester is told once the printer has carried it out.
  ASSERT_TRUE(WaitFor([] { return !Recorder::Delivered(ZELCOM_CMD_NOTIFY_CTRL_PRINT).empty(); }));
  EXPECT_EQ(Recorder::Delivered(ZELCOM_CMD_NOTIFY_CTRL_PRINT).front().address, kSender);
  // At most the page under way came out after the cancel, none twice.
  const auto sheets = Sheets();
  EXPECT_LE(sheets.size(), at_cancel + 1);
  std::set<std::string> images;
  for (const Sheet& s : sheets) images.insert(s.image);
  EXPECT_EQ(images.size(), sheets.size());
  // The product ended cancelled at the printer, which takes the next one.
  ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) { s.page_ms = kPageMs; }));
  Print(u"NEXT", 1);
  ASSERT_TRUE(WaitFor([&] { return Gone(u"NEXT"); }, 120s));
  EXPECT_EQ(Sheets().size(), sheets.size() + 1);
}

TEST_F(PrintRecovery, ALongPrintGoesPageByPageWithItsMessage) {
  // 6480 rows at 360 dpi: 457.2 mm, a long print.
  Print(u"LONG", 2, 6480, 6480);
  CProduct* product = CProductOwner::get().FindProduct(u"LONG");
  ASSERT_NE(product, nullptr);
  ASSERT_TRUE(product->IsLongPrint());
  for (std::size_t page = 1; page <= 2; ++page) {
    ASSERT_TRUE(WaitFor([&] { return CountOf(2190) == page; }, 120s)) << page;
    ASSERT_EQ(Reply(2190, 1), 0);
  }
  ASSERT_TRUE(WaitFor([&] { return Gone(u"LONG"); }, 120s));
  const auto sheets = Sheets();
  ExpectEveryPageOnce(sheets, 2);
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_NE(sheets[0].job, sheets[1].job) << "each page in a printer job of its own";
}

TEST_F(PrintRecovery, AHiddenLongPrintMessageIsNotRaised) {
  // The operator's setting hides the message; the unit reads its settings again.
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(CPrinterUnitOwner::get().GetPrinterUnit(kPrinter));
  ASSERT_NE(unit, nullptr);
  PSPrinterBlock printer{};
  ASSERT_EQ(unit->GetPrinterInfo(&printer), 0);
  {
    const std::u16string path = CPrintServerConfig::get().GetPrinterSettingsFilePath(printer.nPrinterID);
    CZELFileUtility file(path.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_NONE);
    ASSERT_EQ(file.WriteInt(u"PrinterSettings", u"HideLongPrintMessage", 1), 0);
  }
  ASSERT_EQ(unit->GetPrinterSettingsFile()->Initialize(&printer), 0);
  ASSERT_TRUE(unit->GetPrinterSettingsFile()->IsHideLongPrintMessage());
  // 6480 rows at 360 dpi: 457.2 mm, longer than the message's limit.
  Print(u"QUIET", 2, 6480, 6480);
  ASSERT_TRUE(WaitFor([&] { return Gone(u"QUIET"); }, 240s)) << testing::PrintToString(Notified());
  ExpectEveryPageOnce(Sheets(), 2);
  EXPECT_EQ(CountOf(2190), 0u);
}

TEST_F(PrintRecovery, ACancelDuringALongPrintEndsItAtThePrinter) {
  Print(u"LONGSTOP", 2, 6480, 6480);
  ASSERT_TRUE(WaitFor([&] { return PrintJobs() > 0; }, 120s)) << "the first page did not reach the printer";
  const std::size_t at_cancel = Sheets().size();
  char16_t wire[kPSProductIdChars] = {};
  zel::U16Copy(wire, kPSProductIdChars, u"LONGSTOP");
  char16_t none[kPSCancelTextChars] = {};
  ASSERT_EQ(ZEL_PS_CancelProductPrint(kPrinter, &requester_, static_cast<PSCancelKind>(0), wire, none), 0);
  // A page that came out meanwhile still has its message answered.
  ASSERT_TRUE(WaitFor(
      [&] {
        if (CountOf(2190) > 0) Reply(2190, 1);
        return Gone(u"LONGSTOP");
      },
      240s));
  ASSERT_TRUE(WaitFor([] { return !Recorder::Delivered(ZELCOM_CMD_NOTIFY_CTRL_PRINT).empty(); }));
  EXPECT_EQ(Recorder::Delivered(ZELCOM_CMD_NOTIFY_CTRL_PRINT).front().address, kSender);
  // The second page never came out.
  const auto sheets = Sheets();
  EXPECT_LE(sheets.size(), at_cancel + 1);
  EXPECT_LE(sheets.size(), 1u);
  // The printer takes the next product.
  Print(u"AFTER", 1, kShortPaper, kShortPaper);
  ASSERT_TRUE(WaitFor([&] { return Gone(u"AFTER"); }, 120s));
  EXPECT_EQ(Sheets().size(), sheets.size() + 1);
}

TEST_F(PrintRecovery, ALongPrintStoppedByAPaperEndResumesAtItsPausedPage) {
  Print(u"LONGEND", 2, 6480, 6480);
  // The paper ends while the first page waits at the printer.
  ASSERT_TRUE(WaitFor([&] { return PrintJobs() > 0; }, 120s)) << "the first page did not reach the printer";
  ASSERT_TRUE(Sheets().empty()) << "printed before the paper end";
  ASSERT_TRUE(Control().SetPaperEnd(qm_emu::PaperEnd::kUpper));
  ASSERT_TRUE(WaitFor([] { return CountOf(2111) > 0; }, 120s)) << testing::PrintToString(Notified());
  ASSERT_EQ(Reply(2111, 39), 0);
  ASSERT_TRUE(WaitFor([] { return CountOf(2129) + CountOf(2130) > 0; }));
  ASSERT_TRUE(Control().SetPaperEnd(qm_emu::PaperEnd::kNone));
  ASSERT_EQ(Reply(CountOf(2130) > 0 ? 2130 : 2129, 31), 0);
  // Printed again from the paused page, each page with its message.
  for (std::size_t page = 1; page <= 2; ++page) {
    ASSERT_TRUE(WaitFor([&] { return CountOf(2190) == page; }, 240s)) << page;
    ASSERT_EQ(Reply(2190, 1), 0);
  }
  ASSERT_TRUE(WaitFor([&] { return Gone(u"LONGEND"); }, 120s));
  ExpectEveryPageOnce(Sheets(), 2);
  EXPECT_EQ(CountOf(2111), 1u);
}

}  // namespace
