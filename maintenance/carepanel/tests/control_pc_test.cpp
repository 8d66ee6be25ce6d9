// The maintenance window of CarePanel, loaded by its module ID and opened
// through its export, over the bridge bound to the staged StationApi32,
// StationAgent and a control PC on this computer (the print server with
// the printer emulator and the event relay). The test holds the printer's
// maintenance lock as the information window does; its owner window
// relays the printer's notices; test pages fill some rows.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "maintenance/carepanel/tests/dialog_script.h"

#include "common/file_utility.h"
#include "common/module_path.h"
#include "emulator/emulator_control.h"
#include "maintenance/carepanel/maintenance_dlg.h"
#include "maintenance/carepanel/tests/box_answerer.h"
#include "maintenance/core/delayed_message.h"
#include "maintenance/core/maintenance_xml.h"
#include "maintenance/core/tests/bridge_control_pc_fixture.h"
#include "maintenance/core/tests/bridge_windows.h"
#include "platform/module_loader.h"
#include "platform/resource_bundle.h"
#include "platform/text.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace fs = std::filesystem;
namespace ui = zel::ui;
using bridgetest::Path;
using bridgetest::PumpUntil;
using carepanel::CMaintenanceDlg;
using carepanel::CMaintenancePage;
using carepanel::PageArguments;
using carepaneltest::BoxAnswerer;
using stationtest::WaitFor;
using zel::ToUtf16;
using zel::ToUtf8;
using namespace std::chrono_literals;

namespace {

using CreateFn = void (*)(ui::CWnd*, int*, CDataInterface*, int, std::int32_t, int, int, int, int);

// The information window's part: the printer's registered window, relaying
// notices and events to the maintenance window while its flag is set.
class Owner : public ui::CWnd, public carepanel::CMaintenanceOwner {
 public:
  void SetRealTimeRelay(bool on) override { relay = on; }
  void CloseOwner() override { closed = true; }
  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) override {
    if (msg == UM_MAINTENANCE_DATA) {
      ++notices[static_cast<std::int32_t>(w)];
      if (relay && dlg) dlg->ReceiveRealTimeData(static_cast<std::int32_t>(w));
      return 0;
    }
    if (msg == UM_PRINTER_EVENT) {
      if (relay && dlg) dlg->ReceivePrinterEvent(static_cast<std::int32_t>(w), static_cast<std::int32_t>(l));
      return 0;
    }
    return CWnd::WindowProc(msg, w, l);
  }
  CMaintenanceDlg* dlg = nullptr;
  bool relay = false;
  bool closed = false;
  std::map<std::int32_t, int> notices;
};

// What the test pages heard.
std::atomic<int> g_sensor_data{0};

class InputCheckPage : public CMaintenancePage {
 public:
  explicit InputCheckPage(const PageArguments& a) : CMaintenancePage(139, a.window) {}
  void ReceiveRealTimeData(std::int32_t tag) override {
    if (tag == 7442) ++g_sensor_data;
  }
};
CMaintenancePage* MakeInputCheck(const PageArguments& a) { return new InputCheckPage(a); }
CMaintenancePage* MakeAdjustment(const PageArguments& a) { return new CMaintenancePage(115, a.window); }

class CarePanelControlPc : public bridgetest::BridgeControlPcFixture {
 protected:
  // The print server's orders look at the printer every quarter second, an
  // eighth of its 2 seconds; after the system's power-off they look again
  // a look later rather than in 12 seconds (the emulated printer answers
  // while it goes down).
  static constexpr int kEndMonitorPollMs = 250;
  CarePanelControlPc() {
    end_monitor_poll_ms_ = kEndMonitorPollMs;
    system_off_settle_ms_ = kEndMonitorPollMs;
  }
  void ReleaseModule() override {
    if (dlg_ && ui::IsWindow(hwnd_)) dlg_->DestroyWindow();
    dlg_ = nullptr;
    if (ui::IsWindow(owner_.m_hWnd)) owner_.DestroyWindow();
    for (const char* code : {"0421", "0324", "0482"}) carepanel::SetPageFactory(carepanel::FindPageRow(code)->slot, nullptr);
    ui::SetResourceInstance(nullptr);
    BridgeControlPcFixture::ReleaseModule();
  }

  // The control PC's information record tells the operator PCs that the
  // printer has a control PC (the flag the connection check goes by).
  static void PrinterWithControlPc() {
    char16_t data[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetAppDataPath(2, data), 0);
    const std::u16string info = (fs::path(ToUtf8(zel::U16Field(data, kZELPathChars))) / "ZELPrinterInfo.ini").u16string();
    CZELFileUtility file(info.c_str(), ZEL_FILE_READWRITEMODE, ZEL_FILE_OPTION_NONE);
    ASSERT_EQ(file.WriteString(u"Printer", u"HasControlPC", u"1"), 0);
  }

  // The printer polled, the bridge bound with the saved printers read, the
  // lock taken, CarePanel loaded by module ID 16 and its window opened
  // through its export by the owner at the service level.
  void OpenWindow() {
    ASSERT_NO_FATAL_FAILURE(PolledPrinter());
    ASSERT_NO_FATAL_FAILURE(MakeBridge());
    ASSERT_NE(bridge_->GetSavedPrinters(), nullptr);
    ASSERT_NE(bridge_->FindSavedPrinter(P()), nullptr);
    ASSERT_EQ(bridge_->m_pfnZEL_ClientLock(printer_, 3), 0) << Lines("Lock");
    EXPECT_NE(client_->AskCode("lock " + Id() + " 3"), 0) << "the lock is held";
    WriteXmlValue(bridge_->m_szSettingsFile, u"Word", u"0x10000");

    ui::UseTestFont(true);
    std::string script = carepaneltest::CarePanelDialogScript();
    for (const char* id : {"115", "134", "139"}) script += carepaneltest::TestPageTemplate(id);
    ui::ResourceSources src;
    std::string error;
    ASSERT_TRUE(src.AddDialogScript(script, &error)) << error;
    bundle_ = zel::ResourceBundle::FromBytes(src.Bytes());
    ASSERT_NE(bundle_, nullptr);
    ui::SetResourceInstance(bundle_.get());
    carepanel::SetPageFactory(carepanel::FindPageRow("0421")->slot, MakeInputCheck);
    carepanel::SetPageFactory(carepanel::FindPageRow("0324")->slot, MakeAdjustment);
    carepanel::SetPageFactory(carepanel::FindPageRow("0482")->slot, MakeAdjustment);
    // Item 044 as one without a page: the tests' item to move to.
    carepanel::SetPageFactory(carepanel::FindPageRow("044")->slot, nullptr);

    library_ = zel::LoadedModule(ToUtf8(Path(16)));
    ASSERT_TRUE(library_.Loaded()) << zel::LastModuleError();
    const auto create = library_.Function<CreateFn>("CreateMaintenanceDlg");
    ASSERT_NE(create, nullptr);
    ui::RegisterPredefinedClasses();
    ASSERT_TRUE(owner_.CreateEx(0, u"Static", u"owner", ui::WS_POPUP, ui::RECT{0, 0, 10, 10}, nullptr, 0));
    ASSERT_GE(bridge_->AddPrinterWindow(P(), owner_.m_hWnd), 0);
    create(&owner_, &level_, bridge_.get(), 0, P(), 0, 0, 0, 0);
    hwnd_ = ui::GetForegroundWindow();
    dlg_ = dynamic_cast<CMaintenanceDlg*>(ui::CWnd::FromHandlePermanent(hwnd_));
    ASSERT_NE(dlg_, nullptr);
    owner_.dlg = dlg_;
    title_ = bridge_->GetCommonString(u"AppTitle");
    for (const char16_t* key : {u"AppTitle", u"Msg0029", u"Msg0047", u"Msg0049"})
      ASSERT_FALSE(Text(key).empty()) << ToUtf8(key);
  }

  void Select(const std::string& code) {
    ui::HTREEITEM item = nullptr;
    carepanel::FindTreeItemByText(dlg_->m_Tree.m_hWnd, ToUtf16(code) + u"." + dlg_->GetItemName(code), nullptr, &item);
    ASSERT_NE(item, nullptr) << code;
    ui::SendMessageW(dlg_->m_Tree.m_hWnd, ui::TVM_SELECTITEM, ui::TVGN_CARET, reinterpret_cast<ui::LPARAM>(item));
  }
  std::string Current() const { return ToUtf8(dlg_->CurrentItemText()).substr(0, ToUtf8(dlg_->CurrentItemText()).find('.')); }
  // The common string's text as a box shows it.
  std::string Text(const char16_t* key) const { return ToUtf8(bridge_->GetCommonString(key)); }
  // The tree's items in order: code and item data.
  std::vector<std::pair<std::string, long>> Items() const {
    std::vector<std::pair<std::string, long>> out;
    const ui::HWND tree = dlg_->m_Tree.m_hWnd;
    const auto next = [&](ui::HTREEITEM i, ui::WPARAM how) {
      return reinterpret_cast<ui::HTREEITEM>(ui::SendMessageW(tree, ui::TVM_GETNEXTITEM, how, reinterpret_cast<ui::LPARAM>(i)));
    };
    std::function<void(ui::HTREEITEM)> walk = [&](ui::HTREEITEM item) {
      for (; item; item = next(item, ui::TVGN_NEXT)) {
        char16_t buffer[260] = {};
        ui::TVITEMW it;
        it.mask = ui::TVIF_TEXT | ui::TVIF_PARAM | ui::TVIF_HANDLE;
        it.hItem = item;
        it.pszText = buffer;
        it.cchTextMax = 260;
        ui::SendMessageW(tree, ui::TVM_GETITEMW, 0, reinterpret_cast<ui::LPARAM>(&it));
        const std::string text = ToUtf8(buffer);
        out.emplace_back(text.substr(0, text.find('.')), static_cast<long>(it.lParam));
        walk(next(item, ui::TVGN_CHILD));
      }
    };
    walk(next(nullptr, ui::TVGN_ROOT));
    return out;
  }

  std::unique_ptr<zel::ResourceBundle> bundle_;
  zel::LoadedModule library_;
  Owner owner_;
  CMaintenanceDlg* dlg_ = nullptr;
  ui::HWND hwnd_ = nullptr;
  std::u16string title_;
  int level_ = 93;
};

// The service tree with the control PC's item, the caption with the saved
// printer, the input check's notices begun and ended on the print server,
// their refusal with the event relay stopped, and the closing that gives
// the lock back.
TEST_F(CarePanelControlPc, InputChecksNoticesAndClosingOverTheControlPc) {
  ASSERT_NO_FATAL_FAILURE(PrinterWithControlPc());
  ASSERT_NO_FATAL_FAILURE(OpenWindow());

  // The control PC's flag: 06 and 061 before 07, 61 items in all.
  EXPECT_EQ(dlg_->m_bConnectionCheck, 1);
  const auto items = Items();
  ASSERT_EQ(items.size(), 61u);
  for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].second, static_cast<long>(i)) << items[i].first;
  EXPECT_EQ(items[51].first, "06");
  EXPECT_EQ(items[52].first, "061");
  EXPECT_EQ(items[53].first, "07");

  // The caption names the saved printer.
  const std::uint8_t* saved = bridge_->FindSavedPrinter(P());
  const std::string id = ToUtf8(zel::U16Field(reinterpret_cast<const char16_t*>(saved + 4), 16));
  Select("044");
  EXPECT_EQ(ToUtf8(dlg_->GetWindowText()), "044.Movement history  [044]  [SS]  QM-8200  (" + id + ")");

  // The input check begins the sensor notices: the print server's input
  // monitor starts and the readings reach the page through the owner.
  Select("0421");
  EXPECT_EQ(Current(), "0421");
  EXPECT_EQ(dlg_->m_bSensorNotices, 1);
  EXPECT_TRUE(owner_.relay);
  EXPECT_TRUE(WaitFor([&] { return !Lines("CInputCheckMonitor::CInputCheckMonitor").empty(); }, 60s))
      << Lines("InputCheck");
  EXPECT_TRUE(PumpUntil([] { return g_sensor_data > 0; }, 60s)) << Lines("InputCheck");
  // Leaving it ends them there.
  Select("044");
  EXPECT_EQ(dlg_->m_bSensorNotices, 0);
  EXPECT_FALSE(owner_.relay);
  EXPECT_TRUE(WaitFor([&] { return !Lines("CInputCheckMonitor::~CInputCheckMonitor").empty(); }, 60s))
      << Lines("InputCheck");

  // With the event relay stopped the notices cannot begin: the item is
  // refused with the message.
  ASSERT_NO_FATAL_FAILURE(StopRelay());
  {
    BoxAnswerer answer(title_, {ui::IDOK}, 120s);
    Select("0421");
    const std::string texts = answer.Texts();
    EXPECT_NE(texts.find(Text(u"Msg0029")), std::string::npos) << texts << Lines("1200");
  }
  EXPECT_EQ(Current(), "044");
  EXPECT_EQ(dlg_->m_bSensorNotices, 0);
  ASSERT_NO_FATAL_FAILURE(StartRelay());

  // Back: the pending door message is asked about and the door sensor set,
  // the lock given back (another client then gets it) and the owner told.
  dlg_->PushStatusMessage(u"Msg0058");
  {
    BoxAnswerer answer(title_, {ui::IDYES}, 60s);
    ui::SendMessageW(hwnd_, ui::WM_COMMAND, static_cast<ui::WPARAM>(carepanel::kBackButtonId), 0);
    const std::string texts = answer.Texts();
    EXPECT_EQ(answer.Boxes().size(), 1u) << texts;  // a box's text may have lines of its own
  }
  EXPECT_FALSE(ui::IsWindow(hwnd_));
  dlg_ = nullptr;
  EXPECT_TRUE(WaitFor([&] { return !Lines("SSS$ SetDoorSensor() [true]").empty(); }, 60s)) << Lines("SetDoorSensor");
  ui::MSG msg{};
  ASSERT_TRUE(ui::PeekMessageW(&msg, owner_.m_hWnd, carepanel::UM_END_MAINTENANCE, carepanel::UM_END_MAINTENANCE,
                               ui::PM_REMOVE));
  EXPECT_EQ(static_cast<std::int32_t>(msg.wParam), P());
  EXPECT_EQ(client_->AskCode("lock " + Id() + " 3"), 0) << "another client gets the lock";
  EXPECT_EQ(client_->AskCode("unlock " + Id() + " 3"), 0);
}

// A page left the printer in a fatal state. Without the printer's fatal
// error code the reboot is asked for and ordered, the busy box shows after a
// second, the print server's reboot sequence ends and its completion gives
// the window back; with the code readable the item changes at once.
TEST_F(CarePanelControlPc, AFatalStateRebootsThePrinterBeforeTheItemChanges) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow());
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  // The soft reset of a reboot lasts six looks, so that the reboot's wait
  // sees it even when a loaded machine lets a look slip; the printer goes
  // down within a look.
  ASSERT_TRUE(emulator.Update([](qm_emu::ControlSettings& s) {
    s.operation_ms = 6 * kEndMonitorPollMs;
    s.shutdown_ms = kEndMonitorPollMs / 5;
  }));
  std::uint8_t fatal[4] = {};
  EXPECT_NE(bridge_->GetFatalErrorCode(P(), fatal), 0) << "no fatal error yet";

  struct Case {
    const char* code;
    const char* order;     // as the print server names it
    const char* sequence;  // the print server's end of it
    const char* heater;    // the heater setting as the print server took it
  };
  const Case cases[] = {
      {"0324", "SSS$ - DoMaintenance ZELMaintenanceID_SS_RebootPrinter", "SSS$ - Complete WaitingCompleteSSReboot.",
       "SSS$ - RebootPrinterLow - Heater On"},
      {"0482", "SSS$ - DoMaintenance ZELMaintenanceID_SS_PFAdjust_Abort",
       "SSS$ Complete - WaitingCompleteSSRebootWithDataSet.", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Select(c.code);
    ASSERT_EQ(Current(), c.code);
    dlg_->m_bRestartPending = 1;
    dlg_->m_nHeaterSetting = 1;
    const std::size_t orders = Count(TraceLog(), c.order);
    const std::size_t ends = Count(TraceLog(), c.sequence);
    // The busy box has the same caption: it is left to itself.
    BoxAnswerer answer(title_, {ui::IDYES, ui::IDOK}, 180s, bridge_->GetCommonString(u"Msg0047"));
    const auto asked = std::chrono::steady_clock::now();
    Select("044");
    // The order is under way: the item stays, tree, back button and page
    // wait for its completion.
    EXPECT_EQ(Current(), c.code);
    EXPECT_EQ(dlg_->m_bOwnLock, 1);
    EXPECT_FALSE(ui::IsWindowEnabled(dlg_->m_Tree.m_hWnd));
    EXPECT_FALSE(ui::IsWindowEnabled(dlg_->m_BackButton.m_hWnd));
    EXPECT_FALSE(ui::IsWindowEnabled(dlg_->Page(carepanel::FindPageRow(c.code)->slot)->m_hWnd));
    EXPECT_TRUE(WaitFor([&] { return Count(TraceLog(), c.order) > orders; }, 60s)) << Lines("DoMaintenance");
    // The busy box: not within the first second, then shown.
    PumpUntil([] { return false; }, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        asked + 500ms - std::chrono::steady_clock::now()));
    if (std::chrono::steady_clock::now() - asked < 800ms) EXPECT_FALSE(CWaitMessage::MessageShown(P()));
    EXPECT_TRUE(PumpUntil([&] { return CWaitMessage::MessageShown(P()) || dlg_->m_bOwnLock == 0; }, 10s));
    EXPECT_GE(std::chrono::steady_clock::now() - asked, 1000ms);
    // The completion re-enables the window, and the item chosen meanwhile
    // is opened.
    ASSERT_TRUE(PumpUntil([&] { return dlg_->m_bOwnLock == 0; }, 150s)) << Lines("SSS$");
    // The print server's trace reaches its file on its own way, maybe after
    // the completion reached the window.
    EXPECT_TRUE(WaitFor([&] { return Count(TraceLog(), c.sequence) > ends; }, 30s)) << Lines("SSS$");
    EXPECT_EQ(Count(TraceLog(), c.sequence), ends + 1) << Lines("SSS$");
    if (c.heater) EXPECT_EQ(Count(TraceLog(), c.heater), 1u) << Lines("RebootPrinterLow");
    EXPECT_EQ(dlg_->m_bRestartPending, 0);
    EXPECT_FALSE(CWaitMessage::MessageShown(P()));
    // The tree and back button by their timers, the item by the selection
    // poll a second later.
    PumpUntil([&] {
      return ui::IsWindowEnabled(dlg_->m_Tree.m_hWnd) && ui::IsWindowEnabled(dlg_->m_BackButton.m_hWnd) &&
             Current() == "044";
    }, 5s);
    EXPECT_TRUE(ui::IsWindowEnabled(dlg_->m_Tree.m_hWnd));
    EXPECT_TRUE(ui::IsWindowEnabled(dlg_->m_BackButton.m_hWnd));
    EXPECT_EQ(Current(), "044");
    const std::string texts = answer.Finish();
    EXPECT_NE(texts.find(Text(u"Msg0049")), std::string::npos) << texts;
    EXPECT_EQ(texts.find(Text(u"Msg0029")), std::string::npos) << texts << Lines("RebootPrinter");
  }

  // The printer reports a fatal error (kept until it restarts): the code is
  // read, nothing asked.
  const std::uint32_t code = 0x050A0102;
  ASSERT_TRUE(emulator.Update([&](qm_emu::ControlSettings& s) {
    s.fatal_error = code;
    s.errors = qm_emu::Bytes{0};
    s.error_status = qm_emu::kStatusError;
  }));
  ASSERT_TRUE(WaitFor([&] { return bridge_->GetFatalErrorCode(P(), fatal) == 0; }, 90s));
  Select("0324");
  dlg_->m_bRestartPending = 1;
  dlg_->m_nHeaterSetting = 1;
  {
    BoxAnswerer none(title_, {ui::IDNO}, 2s);
    Select("044");
    EXPECT_EQ(none.Finish(), "") << "no question";
  }
  EXPECT_EQ(Current(), "044");
  EXPECT_EQ(dlg_->m_bRestartPending, 0);
  EXPECT_EQ(dlg_->m_nHeaterSetting, 0);
  EXPECT_NE(Lines("GetFatalErrorCode : code = 02010a05"), "");
  ASSERT_TRUE(emulator.ClearFaults());
}

}  // namespace
