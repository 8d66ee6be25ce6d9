// CarePanel's printer information window and information popup over
// StationAgent and the control PC: what the window shows against what the
// test reads itself through StationApi64 and, for the ink pictures, an
// independent bitmap reader.
#include "maintenance/carepanel/tests/info_control_pc_fixture.h"

namespace {

using namespace carepaneltest;

// The information window's fixture with the page host's looks (of the same
// name, so that the tests keep theirs); the window refreshes every second,
// a fifth of its 5 s and four of StationCore's polls.
class InfoWindowControlPc : public carepaneltest::InfoWindowControlPc {
 protected:
  static constexpr std::chrono::milliseconds kRefresh{1000};
  InfoWindowControlPc() { UsePageHostLooks(); }
  void LoadCarePanel(int unit) {
    ASSERT_NO_FATAL_FAILURE(carepaneltest::InfoWindowControlPc::LoadCarePanel(unit));
    RefreshEvery(kRefresh);
  }
};

TEST_F(InfoWindowControlPc, TheWindowShowsThePrinterAndOwnsItsMaintenanceWindow) {
  ASSERT_NO_FATAL_FAILURE(PrinterWithInksAndRolls());
  ASSERT_NO_FATAL_FAILURE(SeedCutCount(printer_));
  ASSERT_NO_FATAL_FAILURE(PolledPrinterWithApi64());
  ASSERT_NO_FATAL_FAILURE(RaiseInkLow());
  std::vector<std::uint8_t> operation;
  ASSERT_TRUE(WaitFor([&] {
    operation = api64_->Record(printer_, 1013);
    return operation.size() == 164 && operation[4 + 9] == 100 && operation[144] == 50;
  }, 90s)) << (operation.size() == 164 ? int(operation[144]) : -1);
  ASSERT_NO_FATAL_FAILURE(LoadCarePanel(0));
  const auto boxes = AnswerAll(Caption());
  ASSERT_NO_FATAL_FAILURE(Open(3, 1, 0, 2));
  const ui::HWND hwnd = info_->m_hWnd;

  // Name, state, quality and the title.
  const std::vector<std::uint8_t> saved = api64_->Saved(printer_);
  ASSERT_EQ(saved.size(), 608u);
  const std::string name = ToUtf8(zel::U16Field(reinterpret_cast<const char16_t*>(saved.data() + 36), 64));
  const std::string ident = ToUtf8(zel::U16Field(reinterpret_cast<const char16_t*>(saved.data() + 4), 16));
  EXPECT_EQ(Text(hwnd, carepanel::kIdPrinterName), name);
  const int state = api64_->state(printer_);
  EXPECT_EQ(state, 3);
  EXPECT_EQ(Text(hwnd, carepanel::kIdPrinterStatus), ToUtf8(String(u"ZELVisiblePrinterState_Waiting")));
  const std::vector<std::uint8_t> quality = api64_->Record(printer_, 1012);
  ASSERT_FALSE(quality.empty());
  EXPECT_EQ(Text(hwnd, carepanel::kIdPictureMode), ToUtf8(bridge_->GetQualityText(static_cast<std::int8_t>(quality[0]))));
  EXPECT_EQ(ToUtf8(ui::GetWindowTextString(hwnd)), "Printer information  [P0010]  [SS] " + name + "  (" + ident + ")");
  // Rolls, cut-waste box and tank.
  ASSERT_NO_FATAL_FAILURE(ExpectRolls(api64_->Record(printer_, 1011), 0));
  operation = api64_->Record(printer_, 1013);
  EXPECT_EQ(Text(hwnd, carepanel::kIdCutKuzu), "50%");
  char tank[16];
  std::snprintf(tank, sizeof tank, "%d%%", static_cast<std::int8_t>(operation[145]));
  EXPECT_EQ(I32(operation, 140), 0) << "the tank is in place";
  EXPECT_EQ(Text(hwnd, carepanel::kIdMaintenanceTank), tank);
  EXPECT_TRUE(ui::IsWindowEnabled(ui::GetDlgItem(hwnd, carepanel::kIdMaintenance)));
  EXPECT_TRUE(ui::IsWindowEnabled(ui::GetDlgItem(hwnd, carepanel::kIdRateClear)));

  // Each ink's picture: its bar, the end overlay at 0, the warning overlay
  // on the ink the warning names.
  static constexpr const char* kFiles[6] = {"Black", "Cyan", "LightMagenta", "LightCyan", "Magenta", "Yellow"};
  static constexpr std::uint32_t kRgb[6] = {0x000000, 0x0096FF, 0xFF80FF, 0x80FFFF, 0xFF00FF, 0xFFFF00};
  const fs::path temporary = ToUtf8(Path(1, true));
  bool saw_low = false, saw_end = false;
  for (int i = 0; i < 6; ++i) {
    const std::size_t at = 4 + 12 * static_cast<std::size_t>(i);
    const std::int32_t status = I32(operation, at + 4);
    const int kind = carepanel::InkSlotOfColour(operation[at + 8]);
    const int level = static_cast<std::int8_t>(operation[at + 9]);
    SCOPED_TRACE(std::string(kFiles[kind]) + " level " + std::to_string(level) + " status " + std::to_string(status));
    const Bmp b = Bmp::Read(temporary / (Id() + "_InkCartridge_" + kFiles[kind] + ".bmp"));
    ASSERT_TRUE(b.Valid());
    const int last = level <= 0 ? 2 : 3 + std::min(level * 78 / 100, 78);
    for (int row = 3; row <= 81; ++row)
      EXPECT_EQ(b.Rgb(14, row) == kRgb[kind], row <= last) << row;
    if (status == 1) {
      saw_low = true;
      EXPECT_EQ(b.Rgb(11, 86), 0xFFC000u) << "the warning triangle";
    } else {
      EXPECT_NE(b.Rgb(11, 86), 0xFFC000u);
    }
    if (status == 2) {
      saw_end = true;
      EXPECT_EQ(level, 0);
      EXPECT_EQ(b.Rgb(10, 93), 0xE00000u) << "the end circle";
    }
  }
  EXPECT_TRUE(saw_low) << "the ink-low warning names a cartridge";
  EXPECT_TRUE(saw_end);

  // Usage-rate clear: the print server's count goes to 0 and so does the text.
  Click(hwnd, carepanel::kIdRateClear);
  EXPECT_TRUE(WaitFor([&] {
    operation = api64_->Record(printer_, 1013);
    return operation.size() == 164 && operation[144] == 0;
  }, 30s)) << Lines("MainteID");
  // The client library's record follows the print server's by its next
  // poll; the window shows it by its next refresh at the latest.
  EXPECT_TRUE(PumpUntil([&] { return Text(hwnd, carepanel::kIdCutKuzu) == "0%"; }, 15s))
      << Text(hwnd, carepanel::kIdCutKuzu);
  EXPECT_EQ(client_->AskCode("lock " + Id() + " 3"), 0) << "the clear released the lock";
  EXPECT_EQ(client_->AskCode("unlock " + Id() + " 3"), 0);

  // Maintenance: lock 3 held for it, the parent told, the window open.
  carepanel::SetPageFactory(20, [](const carepanel::PageArguments& a) -> carepanel::CMaintenancePage* {
    return new RecordingPage(a.window);
  });
  WriteXmlValue(bridge_->m_szSettingsFile, u"TreeItemName_SS", u"0421");
  Click(hwnd, carepanel::kIdMaintenance);
  ASSERT_NE(info_->m_pMaintenance, nullptr) << boxes->SoFar();
  EXPECT_NE(client_->AskCode("lock " + Id() + " 3"), 0) << "another client is refused lock 3";
  Pump(200ms);
  EXPECT_TRUE(selection_.Got(carepanel::UM_START_MAINTENANCE));
  EXPECT_TRUE(ui::IsWindowVisible(info_->m_pMaintenance->m_hWnd));
  // The input check's notices reach the page through the window's relay.
  EXPECT_EQ(info_->m_nRealTimeRelay, 1) << ToUtf8(info_->m_pMaintenance->CurrentItemText());
  EXPECT_TRUE(PumpUntil([] { return RecordingPage::data > 0; }, 60s)) << Lines("0x20000001");
  // Printer events of the input check, as the bridge's observer hands them on.
  for (std::int32_t code : {5001, 5002}) {
    std::uint8_t event[48] = {};
    std::memcpy(event, &code, 4);
    CZELVariant* v = bridge_->m_pfnZEL_ClientVariantCreate();
    ASSERT_EQ(bridge_->m_pfnZEL_ClientVariantSet(v, 0, 48, 1, event), 0);
    EXPECT_EQ(CDataInterface::CallbackPrinterEvent(printer_, 1, v, nullptr, &bridge_->m_EventObserverContext), 0);
    bridge_->m_pfnZEL_ClientVariantDelete(v);
  }
  EXPECT_TRUE(PumpUntil([] { return RecordingPage::events.size() >= 2; }, 10s));
  EXPECT_EQ(RecordingPage::events, (std::vector<std::int32_t>{5001, 5002}));
  // A second click only raises the maintenance window.
  carepanel::CMaintenanceDlg* maintenance = info_->m_pMaintenance;
  Click(hwnd, carepanel::kIdMaintenance);
  EXPECT_EQ(info_->m_pMaintenance, maintenance);
  // Back: the notices end, the lock goes, the parent is told.
  selection_.got.clear();
  ui::SendMessageW(maintenance->m_hWnd, ui::WM_COMMAND, carepanel::kBackButtonId, 0);
  EXPECT_TRUE(PumpUntil([&] { return info_->m_pMaintenance == nullptr; }, 10s));
  Pump(200ms);
  EXPECT_TRUE(selection_.Got(carepanel::UM_END_MAINTENANCE));
  EXPECT_FALSE(selection_.Got(carepanel::UM_END_PRNINFO));
  EXPECT_EQ(client_->AskCode("lock " + Id() + " 3"), 0) << "the lock was released";
  // Now held by another client: the start is refused.
  Click(hwnd, carepanel::kIdMaintenance);
  EXPECT_EQ(info_->m_pMaintenance, nullptr);
  EXPECT_TRUE(Saw(*boxes, String(u"Msg0013"))) << boxes->SoFar();
  // Opened for a selection that asked for it (selectVisible 2), the refusal
  // is told in that selection's words.
  const int select_visible = info_->m_nSelectVisible;
  info_->m_nSelectVisible = 2;
  Click(hwnd, carepanel::kIdMaintenance);
  EXPECT_EQ(info_->m_pMaintenance, nullptr);
  EXPECT_TRUE(Saw(*boxes, String(u"Msg0035"))) << boxes->SoFar();
  info_->m_nSelectVisible = select_visible;
  EXPECT_EQ(client_->AskCode("unlock " + Id() + " 3"), 0);

  // An error state refuses the start with "Msg0013" and takes no lock,
  // unless a forced switch to "0311" is pending.
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  // A service error of the printer (as the printer reports one: error code
  // 0 in its error state with the fatal code).
  ASSERT_TRUE(emulator.Update([](qm_emu::ControlSettings& c) {
    c.fatal_error = 0x050A0102;
    c.errors = qm_emu::Bytes{0};
    c.error_status = qm_emu::kStatusError;
  }));
  ASSERT_TRUE(WaitFor([&] { return api64_->state(printer_) == 8; }, 90s)) << api64_->state(printer_);
  Click(hwnd, carepanel::kIdMaintenance);
  EXPECT_EQ(info_->m_pMaintenance, nullptr);
  EXPECT_TRUE(Saw(*boxes, String(u"Msg0013"))) << boxes->SoFar();
  EXPECT_EQ(client_->AskCode("lock " + Id() + " 3"), 0) << "no lock was taken";
  EXPECT_EQ(client_->AskCode("unlock " + Id() + " 3"), 0);
  WriteXmlIntValue(bridge_->m_szSettingsFile, u"ForcedSwitching", 1);
  WriteXmlValue(bridge_->m_szSettingsFile, u"TreeItemName_SS", u"0311");
  Click(hwnd, carepanel::kIdMaintenance);
  ASSERT_NE(info_->m_pMaintenance, nullptr) << boxes->SoFar();
  ui::SendMessageW(info_->m_pMaintenance->m_hWnd, ui::WM_COMMAND, carepanel::kBackButtonId, 0);
  EXPECT_TRUE(PumpUntil([&] { return info_->m_pMaintenance == nullptr; }, 10s));
  ASSERT_TRUE(emulator.ClearFaults());

  // The control PC unreachable: off-line, every value "-", buttons off;
  // back once the printer is on line again, at the next refresh.
  StopRelay();
  EXPECT_TRUE(PumpUntil([&] { return Text(hwnd, carepanel::kIdPrinterStatus) == ToUtf8(String(u"ZELVisiblePrinterState_Offline")); },
                        120s))
      << Text(hwnd, carepanel::kIdPrinterStatus);
  for (int id : {carepanel::kIdPictureMode, carepanel::kIdUpperType, carepanel::kIdUpperClass, carepanel::kIdUpperWidth,
                 carepanel::kIdUpperAmount, carepanel::kIdLowerType, carepanel::kIdLowerClass, carepanel::kIdLowerWidth,
                 carepanel::kIdLowerAmount, carepanel::kIdCutKuzu})
    EXPECT_EQ(Text(hwnd, id), "-") << id;
  EXPECT_FALSE(ui::IsWindowEnabled(ui::GetDlgItem(hwnd, carepanel::kIdMaintenance)));
  EXPECT_FALSE(ui::IsWindowEnabled(ui::GetDlgItem(hwnd, carepanel::kIdRateClear)));
  StartRelay();
  EXPECT_TRUE(PumpUntil([&] { return Text(hwnd, carepanel::kIdCutKuzu) == "0%"; }, 180s))
      << Text(hwnd, carepanel::kIdPrinterStatus);
  EXPECT_EQ(Text(hwnd, carepanel::kIdPrinterStatus), ToUtf8(String(u"ZELVisiblePrinterState_Waiting")));
  ASSERT_NO_FATAL_FAILURE(ExpectRolls(api64_->Record(printer_, 1011), 0));
  EXPECT_TRUE(ui::IsWindowEnabled(ui::GetDlgItem(hwnd, carepanel::kIdMaintenance)));

  // Close: the parent is told and the slot emptied.
  selection_.got.clear();
  Click(hwnd, carepanel::kIdClose);
  EXPECT_EQ(info_, nullptr);
  Pump(200ms);
  EXPECT_TRUE(selection_.Got(carepanel::UM_END_PRNINFO));
  EXPECT_FALSE(fs::exists(temporary / (Id() + "_InkCartridge_Black.bmp"))) << "the pictures go with the window";
  EXPECT_EQ(bridge_->m_PrinterWindows[0].hWindow, nullptr) << "the window left the bridge's table";
}

TEST_F(InfoWindowControlPc, ThePopupShowsAdjustmentDatesAndSharedPapers) {
  const char16_t kSerial[] = u"QM82000042";
  ASSERT_NO_FATAL_FAILURE(PrinterWithInksAndRolls("QM82000042"));
  ASSERT_NO_FATAL_FAILURE(PolledPrinterWithApi64());
  ASSERT_NO_FATAL_FAILURE(RaiseInkLow());
  ASSERT_NO_FATAL_FAILURE(LoadCarePanel(0));
  const auto boxes = AnswerAll(Caption());
  ASSERT_NO_FATAL_FAILURE(Open(3, 1, 0, 2));
  PopupPage::printer = P();
  carepanel::SetPageFactory(20, [](const carepanel::PageArguments& a) -> carepanel::CMaintenancePage* {
    return new PopupPage(a.window, PopupPage::printer);
  });
  WriteXmlValue(bridge_->m_szSettingsFile, u"TreeItemName_SS", u"0421");
  Click(info_->m_hWnd, carepanel::kIdMaintenance);
  carepanel::CMaintenanceDlg* maintenance = info_->m_pMaintenance;
  ASSERT_NE(maintenance, nullptr) << boxes->SoFar();
  carepanel::CMaintenancePage* page = maintenance->Page(20);
  ASSERT_NE(page, nullptr);
  carepanel::CMediaInfo media(bridge_.get());
  const std::vector<std::int32_t> papers = carepanel::PrinterPapers(bridge_.get(), P());
  ASSERT_FALSE(papers.empty());
  ASSERT_TRUE(std::is_sorted(papers.begin(), papers.end()));
  const fs::path received = ToUtf8(Path(25, true));

  // No maintenance information on the control PC yet.
  EXPECT_EQ(carepanel::OpenInfoPopup(&media, P(), 1, page, bridge_.get()), 0);
  EXPECT_TRUE(Saw(*boxes, String(u"Msg0029"))) << boxes->SoFar() << Lines("ShowDateInfo");
  EXPECT_EQ(carepanel::FindInfoPopup(P()), nullptr);
  EXPECT_TRUE(ui::IsWindowEnabled(maintenance->m_hWnd));
  // Without the maintenance lock the file is refused with -5001.
  ASSERT_EQ(bridge_->m_pfnZEL_ClientUnlock(printer_, 3), 0);
  EXPECT_EQ(carepanel::OpenInfoPopup(&media, P(), 2, page, bridge_.get()), 0);
  EXPECT_TRUE(Saw(*boxes, String(u"Msg0084"))) << boxes->SoFar() << Lines("ShowDateInfo");
  ASSERT_EQ(bridge_->m_pfnZEL_ClientLock(printer_, 3), 0);

  // Times of the first paper, written as the print server writes them.
  const std::int32_t p0 = papers[0];
  CZELMaintenanceInfo server(ZELSystemID_PrintServerSystem, kSerial);
  const std::int64_t base = 1700000000;
  ASSERT_EQ(server.UpdateEntry({8, p0, 0, 0, base + 8}), 0);
  ASSERT_EQ(server.UpdateEntry({1012, p0, 0, 0, base + 1012}), 0);
  ASSERT_EQ(server.UpdateEntry({1028, p0, 0, 0, base + 1028}), 0);
  ASSERT_EQ(server.UpdateEntry({1056, p0, 1, 0, base + 1056}), 0);
  ASSERT_EQ(server.UpdateEntry({1101, p0, 0, 1520, base + 1101}), 0);

  const std::string suffix = "  [SS] " + ToUtf8(zel::U16Field(reinterpret_cast<const char16_t*>(
                                            bridge_->FindSavedPrinter(P()) + 36), 64)) +
                             "  (" + ToUtf8(FindPrinterIdText(P(), bridge_.get())) + ")";
  auto name = [&](std::int32_t code) { return ToUtf8(bridge_->GetMediaNameById(static_cast<std::int8_t>(code & 0xFF))); };
  for (int view = 0; view <= 7; ++view) {
    SCOPED_TRACE("view " + std::to_string(view));
    ASSERT_EQ(carepanel::OpenInfoPopup(&media, P(), view, page, bridge_.get()), 1) << boxes->SoFar() << Lines("ShowDate");
    carepanel::CInfoDlg* popup = carepanel::FindInfoPopup(P());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(carepanel::OpenInfoPopup(&media, P(), view, page, bridge_.get()), 0) << "one popup per printer";
    EXPECT_FALSE(ui::IsWindowEnabled(maintenance->m_hWnd)) << "the maintenance window waits for the popup";
    EXPECT_TRUE(ui::IsWindowVisible(popup->m_hWnd));
    const bool paper_view = view >= 5;
    const ui::HWND list = ui::GetDlgItem(popup->m_hPanel, paper_view ? carepanel::kPaperListId : carepanel::kDateListId);
    const auto rows = ListRows(list);
    std::vector<std::vector<std::string>> expected;
    if (view >= 1 && view <= 3) {
      const std::int64_t times[4] = {0, base + 8, base + 1012, base + 1028};
      for (std::int32_t p : papers) expected.push_back({name(p), p == p0 ? LocalTime(times[view]) : "-"});
    } else if (view == 4) {
      for (std::int32_t p : papers) {
        expected.push_back({name(p), ToUtf8(bridge_->GetQualityText(1)), p == p0 ? LocalTime(base + 1056) : "-"});
        if (media.IsHighQualityPrint(p)) expected.push_back({name(p), ToUtf8(bridge_->GetQualityText(2)), "-"});
      }
    } else if (view == 0) {
      for (std::int32_t p : papers)
        for (std::int32_t w : {1020, 1270, 1520, 2030, 2100, 2540, 3050})
          expected.push_back({name(p), std::to_string(w / 10) + " mm", p == p0 && w == 1520 ? LocalTime(base + 1101) : "-"});
    } else {
      const int kind = view == 5 ? 3 : view == 6 ? 4 : 10;
      for (std::int32_t p : papers) {
        std::vector<std::int32_t> group;
        ASSERT_EQ(media.GetGroupeMedia(kind, group, p), 0);
        std::string members;
        for (std::int32_t m : group)
          if (std::find(papers.begin(), papers.end(), m) != papers.end()) members += (members.empty() ? "" : ",") + name(m);
        if (group.empty()) members = ToUtf8(String(u"Msg0097"));
        if (view == 6) expected.push_back({name(p), members, name(p)});
        else expected.push_back({name(p), members});
      }
    }
    EXPECT_EQ(rows, expected);
    const std::string panel = ToUtf8(ui::GetWindowTextString(popup->m_hPanel));
    EXPECT_EQ(ToUtf8(ui::GetWindowTextString(popup->m_hWnd)),
              panel + (paper_view ? "  [P0016]" : "  [P0015]") + suffix);
    // The received copy does not stay in the operator PC's folder.
    for (const auto& e : fs::directory_iterator(received))
      EXPECT_EQ(e.path().filename().string().find("MaintenanceInfo"), std::string::npos) << e.path();
    EXPECT_EQ(carepanel::CloseInfoPopup(P()), 1);
    EXPECT_TRUE(ui::IsWindowEnabled(maintenance->m_hWnd));
    EXPECT_EQ(carepanel::CloseInfoPopup(P()), 0);
  }

  // Closing the page closes its popup and gives the window back.
  ASSERT_EQ(carepanel::OpenInfoPopup(&media, P(), 5, page, bridge_.get()), 1);
  PopupPage::closed = -1;
  ui::HTREEITEM item = nullptr;
  carepanel::FindTreeItemByText(maintenance->m_Tree.m_hWnd, u"044." + maintenance->GetItemName("044"), nullptr, &item);
  ASSERT_NE(item, nullptr);
  ui::SendMessageW(maintenance->m_Tree.m_hWnd, ui::TVM_SELECTITEM, ui::TVGN_CARET, reinterpret_cast<ui::LPARAM>(item));
  EXPECT_EQ(PopupPage::closed, 1);
  EXPECT_EQ(carepanel::FindInfoPopup(P()), nullptr);
  EXPECT_TRUE(ui::IsWindowEnabled(maintenance->m_hWnd));
  ui::SendMessageW(maintenance->m_hWnd, ui::WM_COMMAND, carepanel::kBackButtonId, 0);
  EXPECT_TRUE(PumpUntil([&] { return info_->m_pMaintenance == nullptr; }, 10s));
}

// The maintenance button of the selection window: the information window
// stays hidden and only owns the maintenance window, whose Back closes
// both. Then the branded edition, in feet and inches.
TEST_F(InfoWindowControlPc, AHiddenOwnerClosesWithItsMaintenanceWindowAndTheBrandShowsTheTankAsABar) {
  ASSERT_NO_FATAL_FAILURE(PrinterWithInksAndRolls());
  ASSERT_NO_FATAL_FAILURE(PolledPrinterWithApi64());
  ASSERT_NO_FATAL_FAILURE(RaiseInkLow());
  std::vector<std::uint8_t> operation;
  ASSERT_TRUE(WaitFor([&] {
    operation = api64_->Record(printer_, 1013);
    return operation.size() == 164 && operation[4 + 9] == 100;
  }, 90s));
  ASSERT_NO_FATAL_FAILURE(LoadCarePanel(1));
  const auto boxes = AnswerAll(Caption());
  WriteXmlValue(bridge_->m_szSettingsFile, u"TreeItemName_SS", u"0311");
  ASSERT_NO_FATAL_FAILURE(Open(4, 2, 2, 0));
  CPrnInfoDlg* hidden = info_;
  ASSERT_NE(hidden->m_pMaintenance, nullptr) << boxes->SoFar();
  EXPECT_FALSE(ui::IsWindowVisible(hidden->m_hWnd));
  EXPECT_TRUE(ui::IsWindowVisible(hidden->m_pMaintenance->m_hWnd));
  EXPECT_NE(client_->AskCode("lock " + Id() + " 3"), 0);
  Pump(3 * kRefresh);  // three refreshes: the hidden window stays
  EXPECT_EQ(info_, hidden);
  selection_.got.clear();
  ui::SendMessageW(hidden->m_pMaintenance->m_hWnd, ui::WM_COMMAND, carepanel::kBackButtonId, 0);
  EXPECT_TRUE(PumpUntil([&] { return info_ == nullptr; }, 10s));
  Pump(200ms);
  EXPECT_TRUE(selection_.Got(carepanel::UM_END_PRNINFO));
  EXPECT_FALSE(selection_.Got(carepanel::UM_END_MAINTENANCE));
  EXPECT_EQ(client_->AskCode("lock " + Id() + " 3"), 0);
  EXPECT_EQ(client_->AskCode("unlock " + Id() + " 3"), 0);

  // Close while the maintenance window is open only hides the window; it
  // closes with the maintenance window.
  ASSERT_NO_FATAL_FAILURE(Open(3, 1, 0, 2));
  Click(info_->m_hWnd, carepanel::kIdMaintenance);
  ASSERT_NE(info_->m_pMaintenance, nullptr) << boxes->SoFar();
  Click(info_->m_hWnd, carepanel::kIdClose);
  ASSERT_NE(info_, nullptr);
  EXPECT_FALSE(ui::IsWindowVisible(info_->m_hWnd));
  selection_.got.clear();
  ui::SendMessageW(info_->m_pMaintenance->m_hWnd, ui::WM_COMMAND, carepanel::kBackButtonId, 0);
  EXPECT_TRUE(PumpUntil([&] { return info_ == nullptr; }, 10s));
  Pump(200ms);
  EXPECT_TRUE(selection_.Got(carepanel::UM_END_PRNINFO));

  // The branded edition: the tank usage as the bar's position.
  ASSERT_EQ(ZELUtilWriteRegistryString(kZELInstallerKey, u"NORVO", u"1", 0), 0);
  ASSERT_NO_FATAL_FAILURE(Open(3, 1, 0, 2));
  auto* branded = dynamic_cast<carepanel::CPrnInfoNBrandDlg*>(info_);
  ASSERT_NE(branded, nullptr);
  ASSERT_NE(branded->m_hProgress, nullptr);
  operation = api64_->Record(printer_, 1013);
  EXPECT_EQ(ui::SendMessageW(branded->m_hProgress, ui::PBM_GETPOS, 0, 0), static_cast<std::int8_t>(operation[145]));
  EXPECT_FALSE(ui::IsWindowVisible(ui::GetDlgItem(branded->m_hWnd, carepanel::kIdMaintenanceTank)));
  EXPECT_TRUE(ui::IsWindowVisible(branded->m_hProgress));
  // Feet and inches with their words.
  ASSERT_NO_FATAL_FAILURE(ExpectRolls(api64_->Record(printer_, 1011), 1));
  Click(branded->m_hWnd, carepanel::kIdClose);
  EXPECT_EQ(info_, nullptr);
  ASSERT_EQ(ZELUtilWriteRegistryString(kZELInstallerKey, u"NORVO", u"", 0), 0);
  EXPECT_FALSE(carepanel::BrandedEdition());
}

}  // namespace
