// The client bridge in a maintenance program's place, in the test's
// process, with StationAgent hosting StationCore and a control PC on this
// computer (the print server with the printer emulator and the event
// relay): the staged StationApi32 bound, the saved printer, status records
// beside what the test reads itself through StationApi64, synchronous and
// asynchronous items, real-time notices and printer events as window
// messages, and the files of the printer data and debug log orders.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/module_path.h"
#include "common/variant.h"
#include "common/working_record_file.h"
#include "emulator/emulator_control.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/core/tests/bridge_control_pc_fixture.h"
#include "maintenance/core/tests/bridge_windows.h"
#include "platform/module_loader.h"
#include "platform/process.h"
#include "platform/text.h"
#include "stationapi/tests/api_client.h"

namespace fs = std::filesystem;
using apitest::ApiClient;
using namespace bridgetest;
using stationtest::WaitFor;
using namespace std::chrono_literals;

namespace {

// StationApi64 loaded by the test itself, for calls only.
struct Api64 {
  zel::LoadedModule module{zel::ToUtf8(Path(4))};
  decltype(&::ZEL_ClientInit) init = module.Function<decltype(&::ZEL_ClientInit)>("ZEL_ClientInit");
  decltype(&::ZEL_ClientRelease) release = module.Function<decltype(&::ZEL_ClientRelease)>("ZEL_ClientRelease");
  decltype(&::ZEL_ClientGetStatus) status = module.Function<decltype(&::ZEL_ClientGetStatus)>("ZEL_ClientGetStatus");
  decltype(&::ZEL_ClientOrderUniversal) universal =
      module.Function<decltype(&::ZEL_ClientOrderUniversal)>("ZEL_ClientOrderUniversal");

  // The status item of the tag: the bytes of its elements.
  std::vector<std::uint8_t> Status(std::uint32_t printer, std::uint32_t tag) {
    CZELVariant v;
    v.SetTag(tag);
    if (status(printer, &v) != 0 || !v.GetData()) return {};
    const auto* p = static_cast<const std::uint8_t*>(v.GetData());
    return std::vector<std::uint8_t>(p, p + static_cast<std::size_t>(v.GetDataSize()) * v.GetDataCount());
  }
};

class BridgeControlPc : public bridgetest::BridgeControlPcFixture {
 protected:
  // The checkup's orders end on the print server's look at the printer:
  // every quarter second instead of every 2 s, still longer than the
  // emulator's start-up; StationCore's polls as often.
  BridgeControlPc() { UsePageHostLooks(); }
  void ReleaseModule() override {
    bridge_.reset();
    if (api64_) api64_->release();
    api64_.reset();
    BridgeControlPcFixture::ReleaseModule();
  }

  std::unique_ptr<Api64> api64_;
};

TEST_F(BridgeControlPc, TheBridgeReadsThePrinterAndSendsItsItemsThroughTheStagedLibrary) {
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  ASSERT_TRUE(emulator.Update([](qm_emu::ControlSettings& s) {
    s.ink_levels = qm_emu::Bytes{81, 72, 63, 54, 45, 36};
    s.upper_width = 2880, s.lower_width = 2160, s.upper_media = 17, s.lower_media = 16;
    s.operation_ms = 3000;  // the head cleaning lasts across the print server's polls
  }));
  ASSERT_NO_FATAL_FAILURE(PolledPrinter());
  bridge_ = std::make_unique<CDataInterface>(Path(7, true).c_str(), Path(13).c_str(), Path(3).c_str());
  ASSERT_EQ(fs::path(zel::ToUtf8(bridge_->m_szClientModule)).filename(), "libStationApi32.so");
  ASSERT_NE(bridge_->m_hClientModule, nullptr);
  EXPECT_NE(bridge_->m_pfnZEL_ClientGetPrinters, nullptr);
  EXPECT_NE(bridge_->m_pfnZEL_ClientVariantGetDataSize, nullptr);
  ASSERT_EQ(bridge_->m_iClientInitState, 0) << Lines("CZELClientRpc");
  EXPECT_NE(bridge_->m_pCommonStrings, nullptr);

  // The saved printer.
  EXPECT_EQ(bridge_->FindSavedPrinter(P()), nullptr);
  EXPECT_EQ(bridge_->GetClientInfo(P(), 1013), nullptr) << "not saved yet";
  const std::uint8_t* saved = bridge_->GetSavedPrinters();
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(bridge_->m_iSavedPrinterCount, 1) << Lines("GetSavedPrinters");
  std::int32_t id = 0;
  std::memcpy(&id, saved, 4);
  EXPECT_EQ(id, P());
  EXPECT_EQ(zel::ToUtf8(reinterpret_cast<const char16_t*>(saved + 36)), "QM-8200");
  EXPECT_EQ(FindPrinterIdText(P(), bridge_.get()), reinterpret_cast<const char16_t*>(saved + 4));
  EXPECT_EQ(FindPrinterSecondText(bridge_.get(), P()), reinterpret_cast<const char16_t*>(saved + 164));
  EXPECT_EQ(bridge_->GetClientInfo(P() + 1, 1013), nullptr) << "an unsaved printer";
  EXPECT_EQ(bridge_->GetPaperSourceInfo(P() + 1), nullptr);

  // Status records beside StationApi64's.
  api64_ = std::make_unique<Api64>();
  ASSERT_TRUE(api64_->module.Loaded());
  ASSERT_EQ(api64_->init(2), 0);
  const std::uint8_t* counters = nullptr;
  std::vector<std::uint8_t> own;
  ASSERT_TRUE(WaitFor([&] {
    counters = bridge_->GetClientInfo(P(), 1013);
    own = api64_->Status(printer_, 1013);
    return counters && own.size() == 164 && counters[4 + 9] == 81;
  }, 90s)) << (counters ? int(counters[13]) : -1);
  EXPECT_EQ(std::vector<std::uint8_t>(counters, counters + 164), own);
  // The remaining ink of each cartridge at byte 9 of its 12-byte entry.
  std::vector<int> levels;
  for (int i = 0; i < 6; ++i) levels.push_back(counters[4 + 12 * i + 9]);
  std::sort(levels.begin(), levels.end());
  EXPECT_EQ(levels, (std::vector<int>{36, 45, 54, 63, 72, 81}));
  const std::uint8_t* rolls = bridge_->GetPaperSourceInfo(P());
  ASSERT_NE(rolls, nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(rolls, rolls + 104), api64_->Status(printer_, 1011));
  EXPECT_NE(rolls[11], rolls[52 + 11]) << "the two rolls' paper kinds";
  EXPECT_NE(bridge_->GetClientInfo(P(), 1000), nullptr);
  EXPECT_EQ(bridge_->GetClientInfo(P(), 1011), nullptr) << "only through GetPaperSourceInfo";
  EXPECT_EQ(bridge_->GetClientInfo(P(), 1008), bridge_->m_ControlPcInfo);

  // The printer's information window registers for its notices.
  HWND info = ProbeWindow();
  ASSERT_EQ(bridge_->AddPrinterWindow(P(), info), 0);
  // Maintenance orders need the maintenance lock.
  ASSERT_EQ(bridge_->m_pfnZEL_ClientLock(printer_, 3), 0) << Lines("Lock");

  // Synchronous items.
  for (std::int32_t mode : {1, 0}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(bridge_->SetLongPrintMessage(P(), mode), 0) << Lines("MainteID");
    std::int32_t read = -1;
    EXPECT_EQ(bridge_->GetLongPrintMessage(P(), &read), 0);
    EXPECT_EQ(read, mode);
  }
  std::uint8_t fatal[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(bridge_->GetFatalErrorCode(P(), fatal), -6000) << "no fatal error";
  std::uint8_t panel[160];
  std::memset(panel, 0xEE, sizeof panel);
  ASSERT_EQ(bridge_->GetPrinterInitialSettingInfo(P(), panel), 0) << Lines("GetPrinterInitialSettingInfo");
  {
    CZELVariant v;
    std::uint8_t request[192] = {};
    const std::uint32_t head[3] = {192, 0x40000, printer_};
    std::memcpy(request, head, sizeof head);
    ASSERT_EQ(v.Set(10021, 192, 1, request), 0);
    ASSERT_EQ(api64_->universal(printer_, 0x10000014, &v, nullptr, nullptr), 0);
    ASSERT_EQ(v.GetDataSize(), 192);
    EXPECT_EQ(std::memcmp(panel, static_cast<const std::uint8_t*>(v.GetData()) + 32, 160), 0);
  }
  std::int32_t media[8];
  std::memcpy(media, panel, sizeof media);
  const std::string traced = Lines("MediaID4Mc[");
  for (int roll = 0; roll < 2; ++roll)
    for (int entry = 0; entry < 4; ++entry) {
      char text[64];
      std::snprintf(text, sizeof text, "MediaID4Mc[%d][%d]=0x%x", roll, entry,
                    static_cast<unsigned>(media[roll * 4 + entry]));
      if (media[roll * 4 + entry] != 0) EXPECT_NE(traced.find(text), std::string::npos) << text << "\n" << traced;
    }
  EXPECT_TRUE(std::any_of(std::begin(media), std::end(media), [](std::int32_t m) { return m != 0; }));
  for (int i = 32; i < 160; ++i) EXPECT_EQ(panel[i], 0) << i;

  // An asynchronous item: accepted at once, completed after the printer's
  // operation.
  HWND page = ProbeWindow();
  ASSERT_NE(page, nullptr);
  const std::uint8_t cleaning[6] = {1, 1, 1, 1, 1, 1};
  EXPECT_EQ(bridge_->HeadCleaningNormal(P(), cleaning, nullptr), -1999);
  SOrderContext context{page, 22, 12345, bridge_.get(), 0, nullptr};
  TheProbe().watched = &context;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(bridge_->HeadCleaningNormal(P(), cleaning, &context), 0) << Lines("MainteID");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms) << "returns before the operation ends";
  EXPECT_TRUE(Got().empty());
  ASSERT_TRUE(PumpUntil([] { return !Got().empty(); }, 120s)) << Lines("MainteID") << Lines("CMaintenanceEndMonitor");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 3000ms) << "after the emulator's operation";
  auto got = Got();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].window, page);
  EXPECT_EQ(got[0].message, UM_ORDER_COMPLETE);
  EXPECT_EQ(got[0].w, 22u);
  EXPECT_EQ(got[0].result, 0);
  EXPECT_FALSE(PumpUntil([] { return Got().size() > 1; }, 2s)) << "one completion";
  Forget();

  // Real-time sensor notices to the printer's registered window, by a
  // blocking send with the reply readable in the handler.
  TheProbe().watched = &bridge_->m_MaintenanceObserverContext;
  ASSERT_EQ(bridge_->m_pfnZEL_ClientOrderMaintenance(printer_, 1200, nullptr, nullptr, nullptr), 0) << Lines("1200");
  ASSERT_TRUE(PumpUntil([] {
    for (const auto& r : Got())
      if (r.message == UM_MAINTENANCE_DATA && r.w == 7442) return true;
    return false;
  }, 60s)) << Lines("InputCheck") << Lines("0x20000001");
  for (const auto& r : Got()) {
    if (r.message != UM_MAINTENANCE_DATA || r.w != 7442) continue;
    EXPECT_EQ(r.window, info);
    EXPECT_FALSE(r.reply.empty()) << "the copy while the window handles the notice";
  }
  EXPECT_EQ(bridge_->m_pfnZEL_ClientOrderMaintenance(printer_, 1201, nullptr, nullptr, nullptr), 0);
  PumpUntil([] { return false; }, 3s);  // notices under way
  Forget();
  EXPECT_FALSE(PumpUntil([] {
    for (const auto& r : Got())
      if (r.message == UM_MAINTENANCE_DATA) return true;
    return false;
  }, 5s)) << "the notices stopped";

  // The error history in the operator PC's temporary folder.
  char16_t history[512];
  std::memset(history, 0xAA, sizeof history);
  ASSERT_EQ(bridge_->GetErrorHistoryPath(P(), history), 0) << Lines("GetPrinterDataFile");
  const fs::path history_file = zel::ToUtf8(history);
  const std::string temporary = zel::ToUtf8(Path(25, true));
  EXPECT_EQ(history_file.string().rfind(temporary, 0), 0u) << history_file << " below " << temporary;
  EXPECT_TRUE(fs::exists(history_file)) << history_file;
  CZELWorkingRecordFile record;
  EXPECT_EQ(record.Load(history), 0) << history_file;
  EXPECT_GE(record.GetErrorCount(), 0);

  // The debug log: a zip archive.
  char16_t log[1024] = {};
  ASSERT_EQ(bridge_->GetDebugLogFile(P(), log), 0) << Lines("GetDebugLogFile");
  const fs::path zip = zel::ToUtf8(log);
  ASSERT_TRUE(fs::exists(zip)) << zip;
  std::string out;
  EXPECT_EQ(zel::RunProcess({"7z", "t", zip.string()}, &out, std::chrono::seconds(120)), 0) << out;

  // A fatal error of the printer: the bytes of its code.
  const std::uint32_t code = 0x050A0102;  // service error 6107, as the printer reports it
  // The printer reports it with error code 0 in its error state.
  ASSERT_TRUE(emulator.Update([&](qm_emu::ControlSettings& s) {
    s.fatal_error = code;
    s.errors = qm_emu::Bytes{0};
    s.error_status = qm_emu::kStatusError;
  }));
  int rc = -1;
  ASSERT_TRUE(WaitFor([&] {
    rc = bridge_->GetFatalErrorCode(P(), fatal);
    return rc == 0;
  }, 90s)) << rc;
  EXPECT_EQ(std::memcmp(fatal, &code, 4), 0) << int(fatal[0]) << " " << int(fatal[1]) << " " << int(fatal[2]) << " "
                                              << int(fatal[3]);
  ASSERT_TRUE(emulator.ClearFaults());

  bridge_->RemovePrinterWindow(0);
  EXPECT_EQ(bridge_->m_pfnZEL_ClientUnlock(printer_, 3), 0);
  DestroyWindow(page);
  DestroyWindow(info);
}

// A printer event reaches the printer's registered window, posted on the
// library's thread, and no other printer's window. (The print server keeps
// a paper end of an idle printer to itself and tells the operator PCs of a
// cover opened at once.)
TEST_F(BridgeControlPc, APrinterEventReachesOnlyThePrintersWindow) {
  ASSERT_NO_FATAL_FAILURE(PolledPrinter());
  ASSERT_NO_FATAL_FAILURE(MakeBridge());
  ASSERT_NO_FATAL_FAILURE(PrinterWindows());

  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  ASSERT_TRUE(emulator.SetStatus(std::nullopt));
  ASSERT_TRUE(emulator.SetCoverOpen({32}));
  ASSERT_TRUE(PumpUntil([] { return Heard(UM_PRINTER_EVENT, 2001); }, 90s)) << HeardText() << Lines("NotifyEvent");
  OnlyThePrintersWindowHeard(2001);
  // The closed cover clears the event: the same window hears of it.
  Forget();
  ASSERT_TRUE(emulator.ClearFaults());
  EXPECT_TRUE(PumpUntil([] {
    for (const auto& r : Got())
      if (r.message == UM_PRINTER_EVENT && r.w == 2001 && r.l == 0) return true;
    return false;
  }, 90s)) << HeardText();
  for (const auto& r : Got()) EXPECT_EQ(r.window, info_);
  RemovePrinterWindows();
}


// The upper roll's paper end while a product prints: the print server
// tells the operator PCs (it keeps a paper end of an idle printer to
// itself), and the printer's window hears of it.
TEST_F(BridgeControlPc, TheUpperPaperEndDuringAPrintReachesThePrintersWindow) {
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  ASSERT_TRUE(emulator.Update([](qm_emu::ControlSettings& s) { s.page_ms = 15000; }));
  ASSERT_NO_FATAL_FAILURE(PolledPrinter());
  ASSERT_NO_FATAL_FAILURE(MakeBridge());
  ASSERT_NO_FATAL_FAILURE(PrinterWindows());

  const fs::path photo = zel::test::BinDir().parent_path() / "data" / "photos" / "photo-1.png";
  Child app({Bin("SdkPrint"), "--printer", Id(), "--limit", "240", photo.string()});
  std::string status;
  ASSERT_TRUE(WaitFor([&] {
    status = client_->Ask("status " + Id() + " 1003");
    const auto at = status.rfind(' ');
    return status.rfind("0 1003 4 1 ", 0) == 0 && (std::stoul(status.substr(at + 1)) & 0xC0) != 0;
  }, 180s)) << status << Lines("PSC$");
  // The page is under way: the roll ends on it.
  PumpUntil([] { return false; }, 3s);
  ASSERT_TRUE(emulator.SetPaperEnd(qm_emu::PaperEnd::kUpper));
  ASSERT_TRUE(PumpUntil([] { return Heard(UM_PRINTER_EVENT, 2111); }, 120s))
      << HeardText() << Lines("PaperSource") << Lines("NotifyEvent");
  OnlyThePrintersWindowHeard(2111);
  app.Signal(SIGTERM);
  app.Wait(std::chrono::seconds(60));
  ASSERT_TRUE(emulator.SetPaperEnd(qm_emu::PaperEnd::kNone));
  RemovePrinterWindows();
}

}  // namespace
