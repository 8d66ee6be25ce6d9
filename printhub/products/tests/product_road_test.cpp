// A product's way into the print server over RPC: reservation, the files
// arriving in the work folder, the print request, the pages registered as
// they land, and cancels.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/rpc_binding_info.h"
#include "common/module_path.h"
#include "common/file_utility.h"
#include "common/tests/end_wait.h"
#include "emulator/emulator_files.h"
#include "emulator/job_archive.h"
#include "emulator/job_decoder.h"
#include "common/rpc_client.h"
#include "link/linkhost/zel_com_server.h"
#include "link/standin/recording_com_server.h"
#include "platform/private_profile.h"
#include "printdata/rasterwriter/mode_layout.h"
#include "platform/text.h"
#include "printhub/maintenance/maintenance_clock.h"
#include "printhub/products/image_owner.h"
#include "printhub/products/image_processing_ctrl.h"
#include "printhub/products/job_waiter.h"
#include "printhub/products/next_product_source.h"
#include "printhub/products/print_job.h"
#include "emulator/emulator_control.h"
#include "printhub/notification/notify_status.h"
#include "printhub/service/print_server_interface.h"
#include "printhub/service/print_server_stubs.h"
#include "printhub/unit/printer_unit_creator.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/printer_unit_owner.h"
#include "printhub/unit/status_monitor.h"
#include "printhub/products/product.h"
#include "printhub/products/product_owner.h"
#include "printhub/service/pss_service_module.h"
#include "printhub/service/rpc_pss_service.h"
#include "printhub/tests/helper/band_output_choice.h"
#include "printhub/tests/helper/checkup.h"
#include "printhub/tests/helper/test_printer.h"
#include "printhub/tests/helper/unit_printer.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using printhub_test::DataFolder;
using printhub_test::PageMs;
using printhub_test::TestPage;

namespace {

constexpr std::int32_t kPrinter = 7;

bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit = 15s) {
  return zel::test::WaitFor(cond, limit);
}

// The product ID as it crosses the interface.
struct Id {
  explicit Id(const std::u16string& s) { zel::U16Copy(text, kPSProductIdChars, s); }
  char16_t text[kPSProductIdChars] = {};
};

// Takes the printer through a client's checkup (starting the core when it
// is not running), which leaves it ready for print data.
std::int32_t Checkup(std::uint32_t requester) { return printhub_test::RunCheckup(kPrinter, PSRequester{requester}); }

using printhub_test::BandOutputChoice;

// The page-printed notices sent so far: each one's product and page image.
std::vector<std::pair<std::u16string, std::u16string>> PrintedNotices() {
  std::vector<std::pair<std::u16string, std::u16string>> printed;
  for (const auto& sent : linkhost_standin::Recorder::Delivered(ZELCOM_CMD_NOTIFY_PRINTING)) {
    ZELComProgressRecord rec{};
    std::memcpy(&rec, sent.payload.data(), std::min(sent.payload.size(), sizeof rec));
    if (rec.nKind != 1) continue;
    PSPrintProgress progress{};
    std::memcpy(&progress, rec.byProgress, sizeof progress);
    printed.emplace_back(zel::U16Field(progress.szProductID, kPSProductIdChars),
                         zel::U16Field(progress.szImageName, 64));
  }
  return printed;
}

// The band output is the stand-in, whose page texts the tests read.
class ProductRoad : public ::testing::Test, private BandOutputChoice {
 protected:
  explicit ProductRoad(const char* band_output = "standin") : BandOutputChoice(band_output) {}
  void SetUp() override {
    printhub_test::WritePrinterInfo(kPrinter);
    // Quick status polls; page times scaled with them (PageMs).
    printhub_test::QuickStatusPolls();
    CJobWaiter::SetWaitFunction([](std::chrono::milliseconds d) { return d / 20; });
    // The join check's looks for a next product (JoinRetryWaitTime) a
    // sixth of the server's: the products the tests join are queued
    // before it looks, and a last product ends sooner.
    CPrintServerConfig::get().m_nJoinRetryWaitTime = printhub_test::kQuickJoinRetryMs;
    queue_ = printhub_test::EmulatedPrinter(printhub_test::PrinterRecord(kPrinter, u"QM-8200 Queue"));
    // The checkup's end monitor polls as often as the status thread.
    CMaintenanceClock::SetSpeed(2000 / printhub_test::kQuickPollMs);
    linkhost_standin::Recorder::Reset();
    ASSERT_EQ(CNotifyStatus::get().Initialize(), 0);
    CPssServiceModule module;
    ASSERT_EQ(module.PreMessageLoop(0), kPssOk);
    ASSERT_EQ(CRpcPssService::GetInstance()->Listen(1, 1234, true), 1);
    info_.Set(u"ncacn_np", u"", printserver::kEndpoint);
    ASSERT_EQ(client_.Binding(info_, &g_hPrintServerBinding), 1);
    if (start_core_) {
      ASSERT_EQ(Checkup(requester_.nClientIP), 0);
    }
  }
  void TearDown() override {
    CMaintenanceClock::SetSpeed(1);
    client_.Finalize(true);
    CRpcPssService::GetInstance()->Finalize(true);
    linkhost_standin::Recorder::Reset();
    printhub_test::QuickStatusPolls(2000);
    CPrintServerConfig::get().m_nJoinRetryWaitTime = 1200;
  }

  fs::path Work(const std::u16string& id) { return DataFolder(3) / zel::ToUtf8(id); }
  // The client's copy of a file lands in the work folder.
  void Arrive(const fs::path& file, const std::u16string& id, const std::string& via = "") {
    fs::create_directories(Work(id));
    if (via.empty()) {
      fs::copy_file(file, Work(id) / file.filename());
      return;
    }
    fs::copy_file(file, Work(id) / via);
    fs::rename(Work(id) / via, Work(id) / file.filename());
  }
  void SendProduct(const std::u16string& id, int sender = 0x0A000002) {
    Arrive(printhub_test::WriteProductFile(client_files_ / zel::ToUtf8(id), id, sender), id);
  }
  void SendPage(const std::u16string& id, TestPage spec, const std::string& via = "") {
    fs::path info = printhub_test::WritePage(client_files_ / zel::ToUtf8(id), id, spec);
    Arrive(fs::path(info).replace_extension(".img"), id);
    Arrive(info, id, via);
  }
  // Reservation, the product file, the request.
  std::int32_t Request(const std::u16string& id, int sender = 0x0A000002) {
    EXPECT_EQ(ZEL_PS_ReserveSendPrintData(kPrinter, &requester_), 0);
    SendProduct(id, sender);
    Id wire(id);
    return ZEL_PS_RequestProductPrint(kPrinter, &requester_, wire.text);
  }
  std::int32_t Cancel(const std::u16string& id, int kind = 0, const std::u16string& image = u"") {
    Id wire(id);
    char16_t text[kPSCancelTextChars] = {};
    zel::U16Copy(text, kPSCancelTextChars, image);
    return ZEL_PS_CancelProductPrint(kPrinter, &requester_, static_cast<PSCancelKind>(kind), wire.text, text);
  }
  int State(const std::u16string& id) {
    CProduct* p = CProductOwner::get().FindProduct(id);
    return p ? p->GetStatus() : -1;
  }
  // The cancel-complete notices the operator PCs received.
  struct CancelNotice {
    std::uint32_t target;
    std::int32_t printer_id;
    std::u16string product_id;
  };
  std::vector<CancelNotice> Notices() {
    std::vector<CancelNotice> out;
    for (const auto& sent : linkhost_standin::Recorder::Delivered(ZELCOM_CMD_NOTIFY_CTRL_PRINT)) {
      ZELComPrintControlRecord rec{};
      std::memcpy(&rec, sent.payload.data(), std::min(sent.payload.size(), sizeof rec));
      out.push_back({sent.address, static_cast<std::int32_t>(rec.nPrinterID),
                     zel::U16Field(rec.szProductID, kZELComProductIdChars)});
    }
    return out;
  }

  zel::test::StagedRoot root_;
  zel::test::StandInPrinter queue_;
  fs::path client_files_ = root_.path() / "client";
  PSRequester requester_{0x0A000001};
  bool start_core_ = true;  // else the test's first call starts it
  CRpcBindingInfo info_;
  CRpcClient client_;
};

TEST_F(ProductRoad, RequestedProductIsQueuedAndEveryArrivingPageRegistered) {
  CImageOwner& images = CImageOwner::get();
  ASSERT_EQ(ZEL_PS_ReserveSendPrintData(kPrinter, &requester_), 0);
  SendProduct(u"ORDER-1");
  SendPage(u"ORDER-1", {.page = 1});  // before the request
  Id id(u"ORDER-1");
  ASSERT_EQ(ZEL_PS_RequestProductPrint(kPrinter, &requester_, id.text), 0);
  CProduct* product = CProductOwner::get().FindProduct(u"ORDER-1");
  ASSERT_NE(product, nullptr);
  EXPECT_EQ(product->GetOrderID(), 42);
  // The print job takes it from the queue.
  ASSERT_TRUE(WaitFor([&] { return State(u"ORDER-1") == CProduct::kPrinting; }));
  SendPage(u"ORDER-1", {.page = 2});
  SendPage(u"ORDER-1", {.page = 3}, "ORDER-1_3.part");  // renamed into place
  SendPage(u"ORDER-1", {.page = 4, .last = true});
  ASSERT_TRUE(WaitFor([&] { return images.CountImages(u"ORDER-1") == 4; }));
  for (const char16_t* name : {u"ORDER-1_0.imf", u"ORDER-1_1.imf", u"ORDER-1_2.imf", u"ORDER-1_3_End.imf"})
    EXPECT_TRUE(images.IsImageReceived(u"ORDER-1", name)) << zel::ToUtf8(name);
  EXPECT_EQ(images.GetEndPageNumber(u"ORDER-1"), 4);
  EXPECT_EQ(images.FindImage(u"ORDER-1", 3)->GetImageFileName(),
            zel::ToUtf16((Work(u"ORDER-1") / "ORDER-1_2.img").string()));
  EXPECT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  EXPECT_TRUE(Notices().empty());
}

TEST_F(ProductRoad, CancelRemovesAWaitingProductAndOnlyMarksATakenOne) {
  ASSERT_EQ(Request(u"TAKEN", 0x0A000003), 0);
  ASSERT_TRUE(WaitFor([&] { return State(u"TAKEN") == CProduct::kPrinting; }));
  ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  // The print job is busy with the first product: the second waits.
  ASSERT_EQ(Request(u"WAITING", 0x0A000004), 0);
  EXPECT_EQ(State(u"WAITING"), CProduct::kWaiting);
  ASSERT_TRUE(fs::exists(Work(u"WAITING") / "WAITING.pdct"));

  EXPECT_EQ(Cancel(u"WAITING"), 0);
  EXPECT_EQ(CProductOwner::get().FindProduct(u"WAITING"), nullptr);
  EXPECT_FALSE(fs::exists(Work(u"WAITING")));
  auto notices = Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].target, 0x0A000004u);
  EXPECT_EQ(notices[0].printer_id, kPrinter);
  EXPECT_EQ(notices[0].product_id, u"WAITING");
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(CPrinterUnitOwner::get().GetPrinterUnit(kPrinter));
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->GetOrderIDSorterReqAtCancel(), 42);

  EXPECT_EQ(Cancel(u"TAKEN"), 0);
  EXPECT_EQ(State(u"TAKEN"), CProduct::kCancelRequested);
  EXPECT_TRUE(fs::exists(Work(u"TAKEN") / "TAKEN.pdct"));
  EXPECT_EQ(Notices().size(), 1u);  // told once the printer has carried it out

  // A product the server does not hold: the client holding the printer is told.
  EXPECT_EQ(Cancel(u"UNKNOWN"), 0);
  notices = Notices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1].target, requester_.nClientIP);
  EXPECT_EQ(notices[1].product_id, u"UNKNOWN");
}

TEST_F(ProductRoad, ACancelWhileWaitingForPagesRemovesTheProductAndTellsItsRequester) {
  ASSERT_EQ(Request(u"TAKEN", 0x0A000003), 0);
  ASSERT_TRUE(WaitFor([&] { return State(u"TAKEN") == CProduct::kPrinting; }));
  SendPage(u"TAKEN", {.page = 1});
  ASSERT_TRUE(WaitFor([&] { return CImageOwner::get().CountImages(u"TAKEN") == 1; }));
  ASSERT_EQ(Cancel(u"TAKEN"), 0);
  // The print job finds the cancel while it waits for the other pages.
  ASSERT_TRUE(WaitFor([&] { return CProductOwner::get().FindProduct(u"TAKEN") == nullptr; }));
  EXPECT_FALSE(fs::exists(Work(u"TAKEN")));
  ASSERT_TRUE(WaitFor([&] { return Notices().size() == 1; }));
  auto notices = Notices();
  EXPECT_EQ(notices[0].target, 0x0A000003u);
  EXPECT_EQ(notices[0].product_id, u"TAKEN");
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(CPrinterUnitOwner::get().GetPrinterUnit(kPrinter));
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->CompletedCancel(u"TAKEN"), -8008);
  EXPECT_FALSE(unit->IsDuringPrintProcessing());
}

TEST_F(ProductRoad, HeldAndReservedCancelsAreCarriedOutAndOtherProductsStay) {
  ASSERT_EQ(Request(u"FIRST", 0x0A000003), 0);
  ASSERT_TRUE(WaitFor([&] { return State(u"FIRST") == CProduct::kPrinting; }));
  ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  ASSERT_EQ(Request(u"RESERVED", 0x0A000004), 0);
  ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  ASSERT_EQ(Request(u"KEPT", 0x0A000005), 0);
  CProductOwner::get().FindProduct(u"RESERVED")->SetCancelReserve(true);
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(CPrinterUnitOwner::get().GetPrinterUnit(kPrinter));
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->RemoveCancelProduct(), 0);
  EXPECT_EQ(CProductOwner::get().FindProduct(u"RESERVED"), nullptr);
  EXPECT_FALSE(fs::exists(Work(u"RESERVED")));
  EXPECT_EQ(State(u"KEPT"), CProduct::kWaiting);
  EXPECT_EQ(State(u"FIRST"), CProduct::kPrinting);
  auto notices = Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].target, 0x0A000004u);
  EXPECT_EQ(unit->FindProductByStatus(CProduct::kWaiting), CProductOwner::get().FindProduct(u"KEPT"));
}

TEST_F(ProductRoad, PageCancelledBeforeItArrivesIsMarked) {
  ASSERT_EQ(Request(u"PAGES"), 0);
  ASSERT_TRUE(WaitFor([&] { return State(u"PAGES") == CProduct::kPrinting; }));
  EXPECT_EQ(Cancel(u"PAGES", 1, u"PAGES_1.img"), 0);
  SendPage(u"PAGES", {.page = 1});
  SendPage(u"PAGES", {.page = 2});
  ASSERT_TRUE(WaitFor([&] { return CImageOwner::get().CountImages(u"PAGES") == 2; }));
  EXPECT_FALSE(CImageOwner::get().FindImage(u"PAGES", 1)->IsCancelRequested());
  EXPECT_TRUE(CImageOwner::get().FindImage(u"PAGES", 2)->IsCancelRequested());
  EXPECT_EQ(State(u"PAGES"), CProduct::kPrinting);
}

TEST_F(ProductRoad, SecondRequestOfAQueuedIdIsRefusedAndReplacesNothing) {
  ASSERT_EQ(Request(u"TWICE"), 0);
  ASSERT_TRUE(WaitFor([&] { return State(u"TWICE") == CProduct::kPrinting; }));
  CProduct* first = CProductOwner::get().FindProduct(u"TWICE");
  Id id(u"TWICE");
  EXPECT_EQ(ZEL_PS_RequestProductPrint(kPrinter, &requester_, id.text), -1004);
  EXPECT_EQ(CProductOwner::get().FindProduct(u"TWICE"), first);
  EXPECT_EQ(State(u"TWICE"), CProduct::kPrinting);
}

TEST_F(ProductRoad, ProductFileThatCannotBeReadRegistersNothing) {
  ASSERT_EQ(ZEL_PS_ReserveSendPrintData(kPrinter, &requester_), 0);
  fs::create_directories(Work(u"NOFILE"));
  Id id(u"NOFILE");
  // The reader gives up on the missing file after a fifth of a second,
  // not the five seconds it waits for a file still being written.
  ShortEndWait short_wait;
  EXPECT_EQ(ZEL_PS_RequestProductPrint(kPrinter, &requester_, id.text), -1002);
  EXPECT_EQ(CProductOwner::get().FindProduct(u"NOFILE"), nullptr);
}

TEST_F(ProductRoad, AThreePageProductIsPrintedAsOneJobAndRemoved) {
  // Pages take long enough for the status thread to see the printer printing.
  qm_emu::EmulatorControl control(qm_emu::DefaultStateFolder(u"QM-8200 Queue"));
  ASSERT_TRUE(control.Update([](qm_emu::ControlSettings& s) { s.page_ms = PageMs(1500); }));
  ASSERT_EQ(Request(u"ROAD", 0x0A000006), 0);
  for (int page = 1; page <= 3; ++page)
    SendPage(u"ROAD", {.page = page, .last = page == 3, .width = 2154, .height = 1200});
  ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  ASSERT_TRUE(WaitFor([&] { return CProductOwner::get().FindProduct(u"ROAD") == nullptr; }, 60s));
  EXPECT_FALSE(fs::exists(Work(u"ROAD")));

  // The printer received one job of three pages, each with its bands.
  qm_emu::JobArchive archive(qm_emu::DefaultStateFolder(u"QM-8200 Queue"));
  std::vector<qm_emu::JobRecord> jobs;
  for (const auto& job : archive.List())
    if (job.kind == qm_emu::JobKind::kPrint) jobs.push_back(job);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].pages, 3u);
  auto summary = archive.Decode(jobs[0].number);
  ASSERT_TRUE(summary.has_value());
  ASSERT_EQ(summary->pages.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(summary->pages[i].texts.size(), 1u);
    const std::string& text = summary->pages[i].texts[0];
    for (std::string field : {"page=" + std::to_string(i + 1) + " ", std::string(" src_format=1 "),
                              std::string(" area=2154x1828 "), std::string(" bin=3 "), std::string(" gamma=220 "),
                              std::string(" page_length=7200 "), std::string(" numbering=ok "),
                              std::string(" end_sheet=1 "),
                              std::string(" bottom=1828 ")})
      EXPECT_NE(text.find(field), std::string::npos) << field << " in " << text;
  }
  // A progress notice for every printed page reached the requester.
  std::vector<int> printed;
  for (const auto& sent : linkhost_standin::Recorder::Delivered(ZELCOM_CMD_NOTIFY_PRINTING)) {
    ZELComProgressRecord rec{};
    std::memcpy(&rec, sent.payload.data(), std::min(sent.payload.size(), sizeof rec));
    if (rec.nKind != 1) continue;  // kind 0: the start notice
    PSPrintProgress progress{};
    std::memcpy(&progress, rec.byProgress, sizeof progress);
    EXPECT_EQ(sent.address, 0x0A000006u);
    printed.push_back(progress.nPrintedPage);
  }
  EXPECT_EQ(printed, (std::vector<int>{1, 2, 3}));
  // Printable again: a new reservation is taken.
  ASSERT_TRUE(WaitFor([&] { return ZEL_PS_ReserveSendPrintData(kPrinter, &requester_) == 0; }, 20s));
}

TEST_F(ProductRoad, AProductJoiningTheOneBeforeItPrintsInItsJobAndBothAreRemoved) {
  // Pages long enough for the joined product's page to be made while the
  // printer is still at the job (the rendering, not the poll, sets them).
  qm_emu::EmulatorControl control(qm_emu::DefaultStateFolder(u"QM-8200 Queue"));
  ASSERT_TRUE(control.Update([](qm_emu::ControlSettings& s) { s.page_ms = 1500; }));
  // The next product is queued with its page before the first one's pages
  // arrive, so the join check finds it when the first one's last page is
  // rendered.
  ASSERT_EQ(Request(u"JOINED-1", 0x0A000006), 0);
  ASSERT_TRUE(WaitFor([&] { return State(u"JOINED-1") == CProduct::kPrinting; }));
  ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  ASSERT_EQ(Request(u"JOINED-2", 0x0A000006), 0);
  SendPage(u"JOINED-2", {.page = 1, .last = true, .width = 2154, .height = 1200});
  ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  for (int page = 1; page <= 3; ++page)
    SendPage(u"JOINED-1", {.page = page, .last = page == 3, .width = 2154, .height = 1200});
  ASSERT_TRUE(WaitFor([&] {
    return CProductOwner::get().FindProduct(u"JOINED-1") == nullptr &&
           CProductOwner::get().FindProduct(u"JOINED-2") == nullptr;
  }, 60s)) << State(u"JOINED-1") << " " << State(u"JOINED-2");

  // One printer job holds the four pages.
  qm_emu::JobArchive archive(qm_emu::DefaultStateFolder(u"QM-8200 Queue"));
  std::vector<qm_emu::JobRecord> jobs;
  for (const auto& job : archive.List())
    if (job.kind == qm_emu::JobKind::kPrint) jobs.push_back(job);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].pages, 4u);
  // A progress notice for every printed page, each naming its product's
  // page image.
  const auto printed = PrintedNotices();
  const std::vector<std::pair<std::u16string, std::u16string>> expected = {
      {u"JOINED-1", u"JOINED-1_0.img"},
      {u"JOINED-1", u"JOINED-1_1.img"},
      {u"JOINED-1", u"JOINED-1_2_End.img"},
      {u"JOINED-2", u"JOINED-2_0_End.img"}};
  EXPECT_EQ(printed, expected);
  ASSERT_TRUE(WaitFor([&] { return ZEL_PS_ReserveSendPrintData(kPrinter, &requester_) == 0; }, 20s));
}

// One-page products joined into one set, printed faster than the status
// thread polls, each in a job of its own when the printer ended the one
// before while the next page was being made: every page prints once and
// gets its own progress notice naming its product and page image, and
// every product ends.
class JoinedSetPageTimes : public ProductRoad, public ::testing::WithParamInterface<int> {};

TEST_P(JoinedSetPageTimes, EachPageOfAJoinedSetOfOnePageProductsGetsItsNotice) {
  const int page_ms = GetParam();
  linkhost_standin::Recorder::ClearSent();
  qm_emu::EmulatorControl control(qm_emu::DefaultStateFolder(u"QM-8200 Queue"));
  ASSERT_TRUE(control.Update([&](qm_emu::ControlSettings& s) { s.page_ms = page_ms; }));
  const std::u16string base = u"SET" + zel::ToUtf16(std::to_string(page_ms)) + u"-";
  constexpr int kProducts = 6;
  std::vector<std::u16string> ids;
  for (int i = 1; i <= kProducts; ++i) ids.push_back(base + zel::ToUtf16(std::to_string(i)));
  // The first product waits for its page while the others queue theirs.
  ASSERT_EQ(Request(ids[0], 0x0A000006), 0);
  ASSERT_TRUE(WaitFor([&] { return State(ids[0]) == CProduct::kPrinting; }));
  ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  for (int i = 1; i < kProducts; ++i) {
    ASSERT_EQ(Request(ids[i], 0x0A000006), 0);
    SendPage(ids[i], {.page = 1, .last = true, .width = 2154, .height = 1200});
    ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  }
  SendPage(ids[0], {.page = 1, .last = true, .width = 2154, .height = 1200});
  EXPECT_TRUE(WaitFor([&] {
    for (const auto& id : ids)
      if (CProductOwner::get().FindProduct(id)) return false;
    return true;
  }, 150s)) << [&] {
    std::string states;
    for (const auto& id : ids) states += std::to_string(State(id)) + " ";
    return states;
  }();
  // On the printer's side each product's page came out once.
  qm_emu::JobArchive archive(qm_emu::DefaultStateFolder(u"QM-8200 Queue"));
  std::uint32_t pages = 0;
  for (const auto& job : archive.List())
    if (job.kind == qm_emu::JobKind::kPrint) pages += job.pages;
  EXPECT_EQ(pages, static_cast<std::uint32_t>(kProducts));
  const auto printed = PrintedNotices();
  std::vector<std::pair<std::u16string, std::u16string>> expected;
  for (const auto& id : ids) expected.emplace_back(id, id + u"_0_End.img");
  EXPECT_EQ(printed, expected) << [&] {
    std::string got;
    for (const auto& [id, image] : printed) got += zel::ToUtf8(id) + ":" + zel::ToUtf8(image) + " ";
    return got;
  }();
  ASSERT_TRUE(WaitFor([&] { return ZEL_PS_ReserveSendPrintData(kPrinter, &requester_) == 0; }, 20s));
  ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
}

// A product joined to the one before whose further pages come only once the
// printer has printed that one's pages: the printer's job then ends and the
// product's pages go on in a job of their own. Every page prints once and
// gets its notice, and both products end.
class LateJoinedPages : public ProductRoad, public ::testing::WithParamInterface<int> {
 protected:
  // The rendering gives up on the missing page after a minute instead of
  // three (ImageWaitTime; 3 s here, as the waits run at a twentieth): after
  // the printer has printed the 400-ms pages, before it has the 1500-ms ones.
  void SetUp() override {
    CPrintServerConfig::get().m_nImageWaitTime = 60;
    ProductRoad::SetUp();
  }
  void TearDown() override {
    ProductRoad::TearDown();
    CPrintServerConfig::get().m_nImageWaitTime = 180;
  }
};

TEST_P(LateJoinedPages, AJoinedProductWhosePagesComeAfterTheJobEndedPrintsThemAllAndEnds) {
  const int page_ms = GetParam();
  linkhost_standin::Recorder::ClearSent();
  qm_emu::EmulatorControl control(qm_emu::DefaultStateFolder(u"QM-8200 Queue"));
  ASSERT_TRUE(control.Update([&](qm_emu::ControlSettings& s) { s.page_ms = page_ms; }));
  const std::u16string tag = zel::ToUtf16(std::to_string(page_ms));
  const std::u16string first = u"LATE" + tag + u"-A", second = u"LATE" + tag + u"-B";
  ASSERT_EQ(Request(first, 0x0A000006), 0);
  ASSERT_TRUE(WaitFor([&] { return State(first) == CProduct::kPrinting; }));
  ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  // The second product has its first page when the first one's last page
  // is made, so it joins the first one's set.
  ASSERT_EQ(Request(second, 0x0A000006), 0);
  SendPage(second, {.page = 1, .width = 2154, .height = 1200});
  for (int page = 1; page <= 3; ++page)
    SendPage(first, {.page = page, .last = page == 3, .width = 2154, .height = 1200});
  qm_emu::JobArchive archive(qm_emu::DefaultStateFolder(u"QM-8200 Queue"));
  auto printed_pages = [&] {
    std::uint32_t pages = 0;
    for (const auto& job : archive.List())
      if (job.kind == qm_emu::JobKind::kPrint) pages += job.pages;
    return pages;
  };
  // The rest of the second product's pages come once that job has ended.
  ASSERT_TRUE(WaitFor([&] { return printed_pages() >= 3; }, 90s)) << printed_pages();
  for (int page = 2; page <= 3; ++page)
    SendPage(second, {.page = page, .last = page == 3, .width = 2154, .height = 1200});
  ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  EXPECT_TRUE(WaitFor([&] {
    return CProductOwner::get().FindProduct(first) == nullptr && CProductOwner::get().FindProduct(second) == nullptr;
  }, 120s)) << State(first) << " " << State(second);
  EXPECT_EQ(printed_pages(), 6u);
  const auto printed = PrintedNotices();
  const std::vector<std::pair<std::u16string, std::u16string>> expected = {
      {first, first + u"_0.img"},   {first, first + u"_1.img"},   {first, first + u"_2_End.img"},
      {second, second + u"_0.img"}, {second, second + u"_1.img"}, {second, second + u"_2_End.img"}};
  EXPECT_EQ(printed, expected) << [&] {
    std::string got;
    for (const auto& [id, image] : printed) got += zel::ToUtf8(id) + ":" + zel::ToUtf8(image) + " ";
    return got;
  }();
  ASSERT_TRUE(WaitFor([&] { return ZEL_PS_ReserveSendPrintData(kPrinter, &requester_) == 0; }, 20s));
  ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
}

INSTANTIATE_TEST_SUITE_P(PageTimes, LateJoinedPages, ::testing::Values(0, 400, 1500),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Page" + std::to_string(info.param) + "ms";
                         });

// Page times below, about and above the status poll of print monitoring
// (four polls: six pages of a second each).
INSTANTIATE_TEST_SUITE_P(PageTimes, JoinedSetPageTimes, ::testing::Values(0, 400, 1000),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Page" + std::to_string(info.param) + "ms";
                         });

TEST_F(ProductRoad, PrePrintCodesRaiseTheirEvents) {
  ASSERT_EQ(Request(u"EVENTS", 0x0A000007), 0);
  ASSERT_TRUE(WaitFor([&] { return State(u"EVENTS") == CProduct::kPrinting; }));
  CProduct* product = CProductOwner::get().FindProduct(u"EVENTS");
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(CPrinterUnitOwner::get().GetPrinterUnit(kPrinter));
  ASSERT_NE(unit, nullptr);
  struct {
    int code;
    int event;
  } const cases[] = {{-8101, 2114}, {-8102, 2115}, {-8107, 2120}, {-8113, 2126}, {-8114, 2127},
                     {-8150, 2401}, {-8151, 2190}, {-8152, 2350}, {-8115, 0},    {0, 0}};
  CPrintJob job;
  for (const auto& c : cases) {
    unit->ClearEvent();
    EXPECT_EQ(job.NotifyPrePrintEvent(unit, product, c.code), c.event != 0) << c.code;
    std::int32_t count = 0;
    PSEventRecord held[kPSMaxEvents] = {};
    ASSERT_EQ(unit->GetEventInfo(&count, held), 0);
    if (c.event == 0) {
      EXPECT_EQ(count, 0) << c.code;
      continue;
    }
    ASSERT_EQ(count, 1) << c.code;
    const PSEventRecord& record = held[0];
    EXPECT_EQ(record.nEventID, c.event) << c.code;
    if (c.event == 2350) {
      EXPECT_NE(record.nFlags & 0x20u, 0u);
      EXPECT_EQ(record.nRequester, 0x0A000007u);
    }
  }
  unit->ClearEvent();
}

TEST_F(ProductRoad, PrePrintCheckSelectsTheRollAndRaisesTheHeaterOnce) {
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(CPrinterUnitOwner::get().GetPrinterUnit(kPrinter));
  ASSERT_NE(unit, nullptr);
  qm_emu::EmulatorControl control(qm_emu::DefaultStateFolder(u"QM-8200 Queue"));
  struct {
    const char* name;
    int width;  // pixels at 360 dpi
    bool cold;
    std::vector<int> results;  // of consecutive checks
  } const cases[] = {
      {"fits the upper roll", 2154, false, {0}},
      {"fits the lower roll", 2877, false, {0}},
      {"cold heater is raised once", 2154, true, {-8150, 0}},
      {"fits no roll", 1200, false, {-8107}},
  };
  int n = 0;
  for (const auto& c : cases) {
    ASSERT_TRUE(control.Update([&](qm_emu::ControlSettings& s) { s.heater_cold = c.cold; }));
    const std::u16string id = u"CHECK" + zel::ToUtf16(std::to_string(++n));
    ASSERT_EQ(ZEL_PS_ReserveSendPrintData(kPrinter, &requester_), 0);
    Arrive(printhub_test::WriteProductFile(client_files_ / zel::ToUtf8(id), id, 0x0A000002, 1800, 360, c.width), id);
    SendPage(id, {.page = 1, .last = true});
    ASSERT_EQ(CProductOwner::get().AddProduct(id.c_str(), 0, false), 0);
    for (const auto& entry : fs::directory_iterator(Work(id)))
      if (entry.path().extension() == ".imf") CImageOwner::get().AddImage(id, zel::ToUtf16(entry.path().string()));
    CProduct* product = CProductOwner::get().FindProduct(id);
    ASSERT_NE(product, nullptr);
    CPrintJob job;
    for (int expected : c.results) {
      ASSERT_EQ(unit->GetStatusMonitor()->PollPrinterStatus(7), 0);
      EXPECT_EQ(job.PrePrintCheck(unit, product), expected) << c.name;
    }
    std::int32_t magazine = 0, source = 0, rotation = 0, kind = 0;
    product->GetFixedPaperValues(magazine, source, rotation, kind);
    if (c.results.back() == 0) {
      EXPECT_EQ(source, c.width == 2154 ? 0 : 1) << c.name;
      EXPECT_EQ(rotation, 0) << c.name;
      EXPECT_NE(magazine, 0) << c.name;
    }
    ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  }
  ASSERT_TRUE(control.Update([](qm_emu::ControlSettings& s) { s.heater_cold = false; }));
}

// The lines of PrintHub's event log that hold the text.
std::vector<std::string> EventLogLines(const fs::path& root, const std::string& text) {
  std::vector<std::string> lines;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
    if (entry.path().filename() != "PrintHub.log") continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);)
      if (line.find(text) != std::string::npos) lines.push_back(line);
  }
  return lines;
}

TEST_F(ProductRoad, AFatalCodeEndsThePrintJobAndTheNextRequestStartsANewOne) {
  // One page takes longer than two polls of the status thread, which then
  // sees the printer printing.
  qm_emu::EmulatorControl control(qm_emu::DefaultStateFolder(u"QM-8200 Queue"));
  ASSERT_TRUE(control.Update([](qm_emu::ControlSettings& s) { s.page_ms = PageMs(5000); }));
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(CPrinterUnitOwner::get().GetPrinterUnit(kPrinter));
  ASSERT_NE(unit, nullptr);
  // Wishes that contradict each other (a magazine, but any roll) fail the
  // pre-print check with a code that has no event: the thread ends on it.
  ASSERT_EQ(Request(u"BAD", 0x0A000006), 0);
  CProductOwner::get().FindProduct(u"BAD")->SetMagazineID(0x400);
  SendPage(u"BAD", {.page = 1, .last = true, .width = 2154, .height = 1200});
  ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  ASSERT_TRUE(WaitFor([&] { return unit->GetPrintJob() && unit->GetPrintJob()->HasEnded(); }, 60s));
  CPrintJob* ended = unit->GetPrintJob();
  EXPECT_FALSE(unit->IsDuringPrintProcessing());

  // The next request starts a new thread, which prints.
  ASSERT_TRUE(WaitFor([&] { return ZEL_PS_ReserveSendPrintData(kPrinter, &requester_) == 0; }, 60s));
  SendProduct(u"GOOD", 0x0A000006);
  Id wire(u"GOOD");
  ASSERT_EQ(ZEL_PS_RequestProductPrint(kPrinter, &requester_, wire.text), 0);
  EXPECT_NE(unit->GetPrintJob(), ended);
  SendPage(u"GOOD", {.page = 1, .last = true, .width = 2154, .height = 1200});
  ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  ASSERT_TRUE(WaitFor([&] { return CProductOwner::get().FindProduct(u"GOOD") == nullptr; }, 60s));
  EXPECT_FALSE(unit->GetPrintJob()->HasEnded());
  // The bad product does not stay behind, and the restart is logged.
  ASSERT_TRUE(WaitFor([&] { return CProductOwner::get().FindProduct(u"BAD") == nullptr; }, 60s));
  EXPECT_EQ(EventLogLines(root_.path(), "Print job restarted after error").size(), 1u);
}

TEST_F(ProductRoad, AProductRemovedWhileThePrintJobWaitsForItsPagesIsGivenUp) {
  // One page takes longer than two polls of the status thread, which then
  // sees the printer printing.
  qm_emu::EmulatorControl control(qm_emu::DefaultStateFolder(u"QM-8200 Queue"));
  ASSERT_TRUE(control.Update([](qm_emu::ControlSettings& s) { s.page_ms = PageMs(5000); }));
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(CPrinterUnitOwner::get().GetPrinterUnit(kPrinter));
  ASSERT_NE(unit, nullptr);
  // Full-length waits: the removal comes while the job sleeps between two
  // looks at the product.
  CJobWaiter::SetWaitFunction([](std::chrono::milliseconds d) { return d; });
  ASSERT_EQ(Request(u"TAKEN", 0x0A000003), 0);
  ASSERT_TRUE(WaitFor([&] { return State(u"TAKEN") == CProduct::kPrinting; }));
  SendPage(u"TAKEN", {.page = 1});
  ASSERT_TRUE(WaitFor([&] { return CImageOwner::get().CountImages(u"TAKEN") == 1; }));
  ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  ASSERT_EQ(Cancel(u"TAKEN"), 0);
  // The unit carries out the cancel itself, as when another product's pause
  // completes: the product and its folder go.
  ASSERT_EQ(unit->RemoveCancelProduct(), 0);
  EXPECT_EQ(CProductOwner::get().FindProduct(u"TAKEN"), nullptr);
  CJobWaiter::SetWaitFunction([](std::chrono::milliseconds d) { return d / 20; });
  // The print job gives it up and goes on with the next product.
  ASSERT_TRUE(WaitFor([&] { return !unit->IsDuringPrintProcessing(); }, 30s));
  ASSERT_TRUE(WaitFor([&] { return ZEL_PS_ReserveSendPrintData(kPrinter, &requester_) == 0; }, 60s));
  SendProduct(u"NEXT", 0x0A000003);
  Id wire(u"NEXT");
  ASSERT_EQ(ZEL_PS_RequestProductPrint(kPrinter, &requester_, wire.text), 0);
  SendPage(u"NEXT", {.page = 1, .last = true, .width = 2154, .height = 1200});
  ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  ASSERT_TRUE(WaitFor([&] { return CProductOwner::get().FindProduct(u"NEXT") == nullptr; }, 60s));
  EXPECT_FALSE(unit->GetPrintJob()->HasEnded());
}

TEST_F(ProductRoad, AProductFollowingAForcedOneOnTheSamePaperPrintsFromItsRoll) {
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(CPrinterUnitOwner::get().GetPrinterUnit(kPrinter));
  ASSERT_NE(unit, nullptr);
  auto add = [&](const std::u16string& id, int sender, int width) {
    EXPECT_EQ(ZEL_PS_ReserveSendPrintData(kPrinter, &requester_), 0);
    Arrive(printhub_test::WriteProductFile(client_files_ / zel::ToUtf8(id), id, sender, 1800, 360, width), id);
    SendPage(id, {.page = 1, .last = true});
    EXPECT_EQ(CProductOwner::get().AddProduct(id.c_str(), 0, false), 0);
    for (const auto& entry : fs::directory_iterator(Work(id)))
      if (entry.path().extension() == ".imf") CImageOwner::get().AddImage(id, zel::ToUtf16(entry.path().string()));
    EXPECT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
    return CProductOwner::get().FindProduct(id);
  };
  CPrintJob job;
  auto check = [&](CProduct* product) {
    EXPECT_EQ(unit->GetStatusMonitor()->PollPrinterStatus(7), 0);
    return job.PrePrintCheck(unit, product);
  };
  // Fits no roll; the operator's reply forces the lower roll.
  CProduct* forced = add(u"FORCED", 0x0A000002, 1200);
  ASSERT_NE(forced, nullptr);
  ASSERT_EQ(check(forced), -8107);
  forced->SetForcedSourceFlag(true);
  forced->SetForcedSource(32);
  ASSERT_EQ(check(forced), 0);
  struct {
    const char* name;
    int sender, width;
    bool switched_before;
    int result;
  } const cases[] = {
      {"same requester and paper", 0x0A000002, 1200, false, 0},
      {"another requester", 0x0A000003, 1200, false, -8107},
      {"another page width", 0x0A000002, 1100, false, -8107},
      {"switched once already", 0x0A000002, 1200, true, -8107},
  };
  int n = 0;
  for (const auto& c : cases) {
    CProduct* product = add(u"FOLLOW" + zel::ToUtf16(std::to_string(++n)), c.sender, c.width);
    ASSERT_NE(product, nullptr);
    if (c.switched_before) product->SetSourceSwitched(true);
    EXPECT_EQ(check(product), c.result) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(product->GetPaperSource(), 1) << c.name;
      EXPECT_TRUE(product->IsForcedSourceFlag()) << c.name;
      EXPECT_TRUE(product->IsSourceSwitched()) << c.name;
    } else {
      EXPECT_FALSE(product->IsForcedSourceFlag()) << c.name;
    }
  }
}

TEST_F(ProductRoad, TheNextProductJoinsOnlyWhenItsOwnSelectionGivesTheSameRoll) {
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(CPrinterUnitOwner::get().GetPrinterUnit(kPrinter));
  ASSERT_NE(unit, nullptr);
  auto add = [&](const std::u16string& id, int width) {
    EXPECT_EQ(ZEL_PS_ReserveSendPrintData(kPrinter, &requester_), 0);
    Arrive(printhub_test::WriteProductFile(client_files_ / zel::ToUtf8(id), id, 0x0A000002, 1800, 360, width), id);
    SendPage(id, {.page = 1, .last = true});
    EXPECT_EQ(CProductOwner::get().AddProduct(id.c_str(), 0, false), 0);
    for (const auto& entry : fs::directory_iterator(Work(id)))
      if (entry.path().extension() == ".imf") CImageOwner::get().AddImage(id, zel::ToUtf16(entry.path().string()));
    EXPECT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
    return CProductOwner::get().FindProduct(id);
  };
  CProduct* current = add(u"CURRENT", 2154);
  ASSERT_NE(current, nullptr);
  CPrintJob job;
  ASSERT_EQ(unit->GetStatusMonitor()->PollPrinterStatus(7), 0);
  ASSERT_EQ(job.PrePrintCheck(unit, current), 0);
  ASSERT_EQ(current->GetPaperSource(), 0);
  struct {
    const char* name;
    int width;
    std::int32_t wished_source;
    bool same;
  } const cases[] = {
      {"same paper, any roll", 2154, 127, true},
      {"same width, wishes the other roll", 2154, 1, false},
      {"wider page: the other roll", 2877, 127, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    CProduct* next = add(u"NEXT" + zel::ToUtf16(std::to_string(++n)), c.width);
    ASSERT_NE(next, nullptr);
    next->SetPaperSource(c.wished_source);
    CZELPageInfo first;
    ASSERT_TRUE(CImageOwner::get().GetImageFromFolder(next->GetProductID(), CImageOwner::kFirstPageFileNo, &first));
    NextProductPaper paper;
    EXPECT_EQ(IsNextProductOnSameSource(unit, current, next, first, &paper), c.same) << c.name;
    if (c.same) {
      EXPECT_EQ(paper.size.nWidth, c.width) << c.name;
    }
  }
}

TEST_F(ProductRoad, TheJoinCheckReadsTheFirstPageFileOfTheNextProduct) {
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(CPrinterUnitOwner::get().GetPrinterUnit(kPrinter));
  ASSERT_NE(unit, nullptr);
  // The print job prints the first page of this product and waits for its
  // second: the products requested meanwhile wait behind it.
  ASSERT_EQ(Request(u"JOINCUR"), 0);
  SendPage(u"JOINCUR", {.page = 1});
  // Its first page sent: the print job has made its pre-print choices
  // (roll, quality) that the join check compares.
  ASSERT_TRUE(WaitFor([&] {
    return State(u"JOINCUR") == CProduct::kPrinting && CImageOwner::get().FindImage(u"JOINCUR", 1) != nullptr &&
           unit->GetSentPageCount() >= 1;
  }, 60s));
  ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  CProduct* current = CProductOwner::get().FindProduct(u"JOINCUR");
  ASSERT_NE(current, nullptr);
  CJobWaiter waiter;
  CImageProcessingCtrl ctrl(waiter);
  // The next product's first page lies free on the roll; a turned second
  // page would not fit its width.
  struct {
    const char* name;
    std::vector<TestPage> pages;
  } const cases[] = {
      {"one page", {{.page = 1, .last = true}}},
      {"first page free, second turned", {{.page = 1}, {.page = 2, .last = true, .rotation = 90}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::u16string id = u"JOINNEXT" + zel::ToUtf16(std::to_string(++n));
    ASSERT_EQ(Request(id), 0) << c.name;
    for (const TestPage& page : c.pages) SendPage(id, page);
    ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
    ASSERT_EQ(unit->FindProductByStatus(CProduct::kWaiting), CProductOwner::get().FindProduct(id)) << c.name;
    EXPECT_TRUE(ctrl.IsJoinNextProduct(unit, current)) << c.name;
    EXPECT_EQ(Cancel(id), 0) << c.name;
  }
  EXPECT_EQ(Cancel(u"JOINCUR"), 0);
}

TEST_F(ProductRoad, DeveloperOutputsCopyTheJobDataAndDumpTheBands) {
  // One page takes longer than two polls of the status thread, which then
  // sees the printer printing.
  qm_emu::EmulatorControl control(qm_emu::DefaultStateFolder(u"QM-8200 Queue"));
  ASSERT_TRUE(control.Update([](qm_emu::ControlSettings& s) { s.page_ms = PageMs(5000); }));
  // Switched on before the print job starts (its band interface reads them).
  char16_t settings[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetModulePath(ZELSide_Controller, 110, 1, settings), 0);
  zel::test::WriteFile(zel::PathFromU16(zel::U16Field(settings, kZELPathChars)),
                       "[PRINT]\nOutputPRN=1\nOutputImageForBryce=1\n");
  char16_t out_prn[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetAppDataPath(26, out_prn), 0);
  const fs::path folder = zel::PathFromU16(zel::U16Field(out_prn, kZELPathChars));
  std::error_code ec;
  fs::remove_all(folder, ec);  // made again by the first job

  ASSERT_EQ(Request(u"DEV", 0x0A000006), 0);
  SendPage(u"DEV", {.page = 1, .last = true, .width = 2154, .height = 1200});
  ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  ASSERT_TRUE(WaitFor([&] { return CProductOwner::get().FindProduct(u"DEV") == nullptr; }, 60s));

  std::vector<fs::path> prn, img, imf;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".prn") prn.push_back(entry.path());
    if (ext == ".img") img.push_back(entry.path());
    if (ext == ".imf") imf.push_back(entry.path());
  }
  // The .prn file holds the job data the printer received.
  ASSERT_EQ(prn.size(), 1u);
  EXPECT_NE(prn[0].filename().string().find("_PRN_"), std::string::npos);
  qm_emu::JobArchive archive(qm_emu::DefaultStateFolder(u"QM-8200 Queue"));
  std::vector<qm_emu::JobRecord> jobs;
  for (const auto& job : archive.List())
    if (job.kind == qm_emu::JobKind::kPrint) jobs.push_back(job);
  ASSERT_EQ(jobs.size(), 1u);
  const std::string copy = zel::test::ReadFile(prn[0]);
  EXPECT_FALSE(copy.empty());
  EXPECT_NE(copy.find("page=1 "), std::string::npos);
  // The page's bands as one image: 2154 pixels wide, from the first band's
  // top (14 lines down) to the print height (1800 + 28).
  ASSERT_EQ(img.size(), 1u);
  ASSERT_EQ(imf.size(), 1u);
  EXPECT_EQ(img[0].stem(), imf[0].stem());
  CZELFileUtility info(zel::ToUtf16(imf[0].string()).c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
  int depth = 0, w = 0, h = 0;
  EXPECT_EQ(info.GetInt(u"PageInfo", u"ColorDepth", 0, depth), 0);
  EXPECT_EQ(info.GetInt(u"PageInfo", u"ImageSizeW", 0, w), 0);
  EXPECT_EQ(info.GetInt(u"PageInfo", u"ImageSizeH", 0, h), 0);
  EXPECT_EQ(depth, 24);
  EXPECT_EQ(w, 2154);
  EXPECT_EQ(h, 1828 - 14);
  EXPECT_EQ(fs::file_size(img[0]), static_cast<std::uintmax_t>(w) * 3 * h);
}

TEST_F(ProductRoad, AProductWhosePagesAreAllCancelledIsMarkedAsNotPrinted) {
  ASSERT_EQ(Request(u"NOPRINT", 0x0A000006), 0);
  SendPage(u"NOPRINT", {.page = 1, .client_cancel = true, .width = 2154, .height = 1200});
  SendPage(u"NOPRINT", {.page = 2, .last = true, .client_cancel = true, .width = 2154, .height = 1200});
  ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  // Once its pages went by, the product carries the no-print-product flag
  // that the print job reads after the pages.
  ASSERT_TRUE(WaitFor([&] {
    CProduct* p = CProductOwner::get().FindProduct(u"NOPRINT");
    return p && p->IsNoPrintProduct();
  }, 60s));
  // Both pages went back to the client as cancelled, none to the printer.
  ASSERT_TRUE(WaitFor([&] { return Notices().size() == 2; }));
  qm_emu::JobArchive archive(qm_emu::DefaultStateFolder(u"QM-8200 Queue"));
  for (const auto& job : archive.List()) EXPECT_EQ(job.pages, 0u);
}

class ProductRoadColdStart : public ProductRoad {
 protected:
  ProductRoadColdStart() { start_core_ = false; }
};

TEST_F(ProductRoadColdStart, WorkFoldersAreEmptiedAtCoreStart) {
  fs::path temp = DataFolder(25);
  printhub_test::WriteProductFile(Work(u"OLD"), u"OLD");
  printhub_test::WritePage(Work(u"OLD"), u"OLD", {.page = 1});
  fs::create_directories(temp / "left" / "over");
  zel::test::WriteFile(temp / "junk.tmp", "x");
  // The first call starts the core.
  ASSERT_EQ(Checkup(requester_.nClientIP), 0);
  ASSERT_EQ(ZEL_PS_ReserveSendPrintData(kPrinter, &requester_), 0);
  ASSERT_TRUE(fs::is_directory(DataFolder(3)));
  ASSERT_TRUE(fs::is_directory(temp));
  EXPECT_TRUE(fs::is_empty(DataFolder(3)));
  EXPECT_TRUE(fs::is_empty(temp));
}

TEST_F(ProductRoad, PrinterWithoutUnitAnswersMinus1007) {
  Id id(u"P1");
  char16_t text[kPSCancelTextChars] = {};
  PSSorterRecord sorter{3, {}};
  PSReplyRecord reply{2001, 1, 0};
  EXPECT_EQ(ZEL_PS_ReserveSendPrintData(99, &requester_), -1007);
  EXPECT_EQ(ZEL_PS_RequestProductPrint(99, &requester_, id.text), -1007);
  EXPECT_EQ(ZEL_PS_CompleteSendPrintData(99, &requester_), -1007);
  EXPECT_EQ(ZEL_PS_CancelProductPrint(99, &requester_, static_cast<PSCancelKind>(0), id.text, text), -1007);
  EXPECT_EQ(ZEL_PS_FeedSorter(99, &requester_, &sorter), -1007);
  EXPECT_EQ(ZEL_PS_ReceiveReply(99, &requester_, &reply), -1007);
  // The same procedures for the configured printer.
  EXPECT_EQ(ZEL_PS_FeedSorter(kPrinter, &requester_, &sorter), 0);
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(CPrinterUnitOwner::get().GetPrinterUnit(kPrinter));
  ASSERT_NE(unit, nullptr);
  // A reply to an event the printer does not hold changes nothing and is refused.
  EXPECT_EQ(ZEL_PS_ReceiveReply(kPrinter, &requester_, &reply), -1008);
  PSReplyRecord got{};
  EXPECT_EQ(unit->GetLastReply(&got), 0);
  EXPECT_EQ(got.nEventID, 0);
  // The printer reports an open cover, which its status poll holds as an event
  // for as long as the printer reports it.
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200 Queue");
  ASSERT_TRUE(emulator.SetStatus(std::nullopt));
  ASSERT_TRUE(emulator.SetCoverOpen({32}));
  PSEventRecord held{};
  ASSERT_TRUE(WaitFor([&] { return unit->GetEventOccurred(&held) == 0 && held.nEventID == 2001; }));
  EXPECT_EQ(ZEL_PS_ReceiveReply(kPrinter, &requester_, &reply), 0);
  EXPECT_EQ(unit->GetLastReply(&got), 0);
  EXPECT_EQ(got.nEventID, 2001);
  // Closed again, the printer holds no event and is printable.
  ASSERT_TRUE(emulator.ClearFaults());
  ASSERT_TRUE(WaitFor([&] { return unit->GetEventOccurred(&held) != 0; }));
  // The maintenance side serves checkups: a printable printer refuses a new one.
  EXPECT_EQ(ZEL_PS_StartCheckup(kPrinter, &requester_), -8004);
}

TEST(ProductRoadStart, NoPrinterInformationFileFailsTheCoreStart) {
  zel::test::StagedRoot root;
  // The checkup at the end runs at the fixture's quick polls.
  printhub_test::QuickStatusPolls();
  CMaintenanceClock::SetSpeed(2000 / printhub_test::kQuickPollMs);
  zel::test::StandInPrinter queue =
      printhub_test::EmulatedPrinter(printhub_test::PrinterRecord(kPrinter, u"QM-8200 Queue"));
  CPssServiceModule module;
  ASSERT_EQ(module.PreMessageLoop(0), kPssOk);
  ASSERT_EQ(CRpcPssService::GetInstance()->Listen(1, 1234, true), 1);
  CRpcBindingInfo info;
  info.Set(u"ncacn_np", u"", printserver::kEndpoint);
  CRpcClient client;
  ASSERT_EQ(client.Binding(info, &g_hPrintServerBinding), 1);
  PSRequester r{1};
  EXPECT_EQ(ZEL_PS_ReserveSendPrintData(kPrinter, &r), -1002);
  // Tried again by the next call, which finds the file.
  printhub_test::WritePrinterInfo(kPrinter);
  EXPECT_EQ(ZEL_PS_ReserveSendPrintData(kPrinter, &r), -8004);  // no checkup yet
  EXPECT_EQ(Checkup(r.nClientIP), 0);
  EXPECT_EQ(ZEL_PS_ReserveSendPrintData(kPrinter, &r), 0);
  client.Finalize(true);
  CRpcPssService::GetInstance()->Finalize(true);
  CMaintenanceClock::SetSpeed(1);
  printhub_test::QuickStatusPolls(2000);
}

// A unit whose state machine and settings a test decides.
class ScriptedUnit : public CPrinterUnitCtrl {
 public:
  std::int32_t UpdatePrinterStatus(std::uint32_t requester, std::int32_t request) override {
    if (request == refused) return -8004;
    return CPrinterUnitCtrl::UpdatePrinterStatus(requester, request);
  }
  std::int32_t GetSettingSection(PSPrinterOptionBlock* out) override {
    *out = PSPrinterOptionBlock{};
    out->byLongPrintMode = long_print_mode;
    return 0;
  }
  std::int32_t GetSettingCodes(PSQualityBlock* out) override {
    *out = PSQualityBlock{};
    reinterpret_cast<std::uint8_t*>(out)[6] = option_byte;
    return 0;
  }
  static inline std::int32_t refused = -1;
  static inline std::uint8_t long_print_mode = 0;
  static inline std::uint8_t option_byte = 0;
};

class ScriptedRoad : public ProductRoad {
 protected:
  void SetUp() override {
    CPssPrinterUnitCreator::get().SetMaker([](int kind) -> std::shared_ptr<IPrinterUnitFacade> {
      if (kind != CPssPrinterUnitCreator::kPrinterUnit) return nullptr;
      return std::make_shared<ScriptedUnit>();
    });
    ProductRoad::SetUp();
  }
};

TEST_F(ScriptedRoad, RefusedRequestCreatesNoProduct) {
  ScriptedUnit::refused = PSRequest_RequestProductPrint;
  EXPECT_EQ(Request(u"REFUSED"), -8004);
  EXPECT_EQ(CProductOwner::get().FindProduct(u"REFUSED"), nullptr);
  EXPECT_TRUE(fs::exists(Work(u"REFUSED") / "REFUSED.pdct"));
  ScriptedUnit::refused = PSRequest_ReserveSendPrintData;
  EXPECT_EQ(ZEL_PS_ReserveSendPrintData(kPrinter, &requester_), -8004);
}

TEST_F(ScriptedRoad, LongPrintSettingsComeFromTheUnitsSettingBlocks) {
  struct Case {
    std::uint8_t mode, option;
    int height;  // at 1200 dpi
    bool long_print;
  } cases[] = {
      {0, 0x30, 21595, true},   // speed-up off wins
      {0, 0x10, 21595, false},  // speed-up on
      {0, 0x00, 21595, true},
      {1, 0x10, 14412, true},   // with LEJ the speed-up does not count
      {1, 0x00, 14410, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    ScriptedUnit::long_print_mode = c.mode;
    ScriptedUnit::option_byte = c.option;
    std::u16string id = u"LONG-" + zel::ToUtf16(std::to_string(n++));
    ASSERT_EQ(ZEL_PS_ReserveSendPrintData(kPrinter, &requester_), 0);
    Arrive(printhub_test::WriteProductFile(client_files_ / zel::ToUtf8(id), id, 1, c.height, 1200), id);
    Id wire(id);
    ASSERT_EQ(ZEL_PS_RequestProductPrint(kPrinter, &requester_, wire.text), 0);
    EXPECT_EQ(CProductOwner::get().FindProduct(id)->IsLongPrint(), c.long_print) << n;
    ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  }
}

}  // namespace

namespace {

// The real BandFeeder stages as the band output, with DotScreen behind a tap
// that writes down the dots of every Halftone call.
class RealBandRoad : public ProductRoad {
 protected:
  RealBandRoad() : ProductRoad("bandfeeder") {}
  void SetUp() override {
    const fs::path controller = root_.InstallFolder() / "Controller";
    ASSERT_TRUE(fs::exists(controller / "libBandFeeder.so"));
    ASSERT_TRUE(fs::exists(zel::test::LibDir() / "libDotScreenTap.so"));
    fs::remove(controller / "libDotScreen.so");
    fs::copy_file(zel::test::LibDir() / "libDotScreenTap.so", controller / "libDotScreen.so");
    ::setenv("DOTSCREEN_TAP_REAL", (zel::test::LibDir() / "libDotScreen.so").c_str(), 1);
    ::setenv("DOTSCREEN_TAP_FILE", tap_file_.c_str(), 1);
    ProductRoad::SetUp();
  }
  void TearDown() override {
    ProductRoad::TearDown();
    ::unsetenv("DOTSCREEN_TAP_FILE");
  }
  fs::path tap_file_ = root_.path() / "halftone.tap";
};

// Halftone's dots of one page: line -> plane -> dots, and the printer
// colour order of the planes.
struct TappedPage {
  std::map<std::int32_t, std::map<int, std::vector<std::uint8_t>>> lines;
  std::vector<std::uint8_t> order;
};

std::vector<TappedPage> ReadTap(const fs::path& file) {
  std::vector<TappedPage> pages(1);
  const std::string bytes = zel::test::ReadFile(file);
  std::size_t at = 0;
  auto s32 = [&](std::int32_t* v) {
    if (at + 4 > bytes.size()) return false;
    std::memcpy(v, bytes.data() + at, 4);
    at += 4;
    return true;
  };
  std::int32_t line = 0;
  while (s32(&line)) {
    if (line == -1) {
      pages.emplace_back();
      continue;
    }
    std::int32_t a = 0, b = 0, phase = 0, bits = 0;
    if (line == -2) {
      if (!s32(&a) || at + static_cast<std::size_t>(a) > bytes.size()) break;
      pages.back().order.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                bytes.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(a)));
      at += static_cast<std::size_t>(a);
      continue;
    }
    if (!s32(&a) || !s32(&b) || !s32(&phase) || !s32(&bits) || bits < 1 || bits > 8) break;
    const std::size_t n = static_cast<std::size_t>((phase + b) * bits + 7) / 8;
    if (at + n > bytes.size()) break;
    const int per_byte = 8 / bits;
    std::vector<std::uint8_t>& dots = pages.back().lines[line][a];
    dots.resize(static_cast<std::size_t>(b));
    for (std::int32_t d = 0; d < b; ++d) {
      const std::int32_t i = phase + d;
      const int shift = 8 - bits * (i % per_byte + 1);
      dots[static_cast<std::size_t>(d)] =
          static_cast<std::uint8_t>((static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i / per_byte)]) >> shift) &
                                    ((1 << bits) - 1));
    }
    at += n;
  }
  if (pages.back().lines.empty()) pages.pop_back();
  return pages;
}

// A product of three photo pages goes from the client through PrintHub,
// BandFeeder, DotScreen and RasterWriter to the printer as one job, whose
// decoded dot planes are, line for line below the top margin, the dots
// Halftone gave.
TEST_F(RealBandRoad, AThreePageProductPrintsTheHalftonedDots) {
  // Pages take long enough for the status thread to see the printer printing.
  qm_emu::EmulatorControl control(qm_emu::DefaultStateFolder(u"QM-8200 Queue"));
  ASSERT_TRUE(control.Update([](qm_emu::ControlSettings& s) { s.page_ms = PageMs(1500); }));
  ASSERT_EQ(Request(u"PHOTO", 0x0A000006), 0);
  for (int page = 1; page <= 3; ++page)
    SendPage(u"PHOTO", {.page = page, .last = page == 3, .width = 2154, .height = 1200});
  ASSERT_EQ(ZEL_PS_CompleteSendPrintData(kPrinter, &requester_), 0);
  ASSERT_TRUE(WaitFor([&] { return CProductOwner::get().FindProduct(u"PHOTO") == nullptr; }, 400s));

  qm_emu::JobArchive archive(qm_emu::DefaultStateFolder(u"QM-8200 Queue"));
  std::vector<qm_emu::JobRecord> jobs;
  for (const auto& job : archive.List())
    if (job.kind == qm_emu::JobKind::kPrint) jobs.push_back(job);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].pages, 3u);
  EXPECT_EQ(jobs[0].outcome, "complete");
  const std::string stream = zel::test::ReadFile(archive.StreamFile(jobs[0].number));

  const std::vector<TappedPage> tapped = ReadTap(tap_file_);
  ASSERT_EQ(tapped.size(), 3u);
  // 720 dots an inch across for the 360-dpi pages: raster mode 1.
  const std::size_t dots = tapped[0].lines.begin()->second.begin()->second.size();
  EXPECT_EQ(dots, 2154u * 2);
  zel::rstr::ModeLayout layout;
  ASSERT_EQ(zel::rstr::LoadModeLayout(root_.InstallFolder() / "Controller" / "libScreenTables.so", 1, &layout), 0);
  const auto decoded = qm_emu::DecodeJobPlanes(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size(),
                                               layout.layout);
  EXPECT_EQ(decoded.summary.unknown_bytes, 0u);
  ASSERT_EQ(decoded.pages.size(), 3u);
  const std::uint8_t codes[6] = {0x00, 0x02, 0x01, 0x04, 0x12, 0x11};  // RasterWriter's colour numbers
  const std::int32_t top = layout.top_margin;
  for (std::size_t page = 0; page < 3; ++page) {
    const TappedPage& want = tapped[page];
    ASSERT_EQ(want.order.size(), 6u) << page;
    const qm_emu::DecodedPage& got = decoded.pages[page];
    EXPECT_FALSE(got.clipped) << page;
    for (int plane = 0; plane < 6; ++plane) {
      auto it = got.planes.find(codes[want.order[static_cast<std::size_t>(plane)]]);
      ASSERT_NE(it, got.planes.end()) << page << " " << plane;
      std::uint64_t wrong = 0, expected = 0, lines = 0;
      for (const auto& [line, planes] : want.lines) {
        if (line < top) continue;
        ++lines;
        const std::vector<std::uint8_t>& row = planes.at(plane);
        auto printed = it->second.lines.find(line - top);
        static const qm_emu::DotPlane::Row kNone;
        const qm_emu::DotPlane::Row& dots = printed == it->second.lines.end() ? kNone : printed->second.dots;
        for (std::size_t d = 0; d < row.size(); ++d) {
          if (row[d]) ++expected;
          if ((d < dots.size() ? dots[d] : 0) != row[d]) ++wrong;
        }
        for (std::size_t d = row.size(); d < dots.size(); ++d) wrong += dots[d] != 0;
      }
      // The print area's 1828 lines at 360 dpi, from the first band's top
      // (14 lines down), at 720 dpi.
      EXPECT_EQ(lines, 2u * (1828 - 14)) << page;
      EXPECT_GT(expected, 0u) << page << " " << plane;
      EXPECT_EQ(wrong, 0u) << "page " << page << " plane " << plane;
      EXPECT_EQ(it->second.dots_set, expected) << "page " << page << " plane " << plane;
    }
  }
}

}  // namespace
