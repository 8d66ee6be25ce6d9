// The adjustment pages over the control PC: the patterns the printer
// prints with the automatic nozzle check withdrawn around them, the values
// that reach the print server and the printer, the tilt arithmetic through
// the edits and buttons, and the paper that allows a pattern.
#include <cstring>
#include <map>
#include <sstream>

#include "common/module_path.h"
#include "emulator/printed_pages.h"
#include "platform/registry.h"
#include "platform/ui/dialogs/shell_open.h"
#include "maintenance/pages/adjust_page.h"
#include "maintenance/pages/cutter_adj_dlg.h"
#include "maintenance/pages/print_timing_correction_dlg.h"
#include "maintenance/pages/side_adj_dlg.h"
#include "maintenance/pages/tests/page_host.h"
#include "maintenance/pages/tilt_set_dlg.h"

namespace {

using namespace pagetest;

// Where the printer's memory holds the permission of the automatic nozzle check. The tests wait
// for 1 here as the sign that the check has been given back.
constexpr std::uint32_t kNvramAid = 0x1EC1;

// Drives the pages through window messages and reads the outcome from the emulator's own files and
// trace, so a test sees what arrived and not just what a page shows.
class AdjustPages : public PageHost {
 protected:
  // Focus, select all and type, as the operator does.
  static void Type(carepanel::CMaintenancePage* page, int id, const std::u16string& text) {
    const ui::HWND edit = ui::GetDlgItem(page->m_hWnd, id);
    ui::SetFocus(edit);
    // Selecting from 0 to -1 takes in the whole text, so the first character typed replaces the
    // old value. Going through WM_CHAR lets the edit announce its change, which is how the page
    // comes to mark itself as changed.
    ui::SendMessageW(edit, ui::EM_SETSEL, 0, -1);
    for (char16_t c : text) ui::SendMessageW(edit, ui::WM_CHAR, c, 1);
    ui::PumpUntilIdle();
  }
  // Opens the file afresh on every call, so it can be polled while the emulator writes. A missing
  // file, section or key gives -1000, which lies outside the 8-bit cut position.
  int StateInt(const std::string& section, const std::string& key) const {
    std::ifstream in(StateFolder() / "state.ini");
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] == '[') {
        inside = line == "[" + section + "]";
      } else if (inside && line.rfind(key + "=", 0) == 0) {
        return std::stoi(line.substr(key.size() + 1));
      }
    }
    return -1000;
  }
  // The names of the patterns printed since the count of pages before.
  std::vector<std::string> PrintedSince(std::size_t before) const {
    std::vector<std::string> names;
    const std::vector<qm_emu::PrintedPage> pages = qm_emu::PrintedPageRecord(StateFolder()).List();
    for (std::size_t i = before; i < pages.size(); ++i) {
      std::string all;
      // The blank after each text ends the name, so that a search for a name with a blank behind
      // it cannot stop at a longer one: "PT2Rear8_12 " is not found in "PT2Rear8_12_A ".
      for (const std::string& t : pages[i].texts) all += t + " ";
      names.push_back(all);
    }
    return names;
  }
  std::size_t Printed() const { return qm_emu::PrintedPageRecord(StateFolder()).List().size(); }
  // Counts over the whole trace so far. A test that wants the lines of one action takes the count
  // before it and compares the difference.
  std::size_t TraceCount(const std::string& what) const { return Count(TraceLog(), what); }
  std::string WidthText(const char* number, const char16_t* unit) {
    return Key(u"LabelPaperWidth") + number + " " + Key(unit);
  }
  // Compares by the first line of the message alone, as a box may set out the following lines
  // differently.
  std::size_t SawTimes(const char16_t* key) { return Count(BoxTexts(), zel::ToUtf8(FirstLine(String(key)))); }
  std::vector<std::uint8_t> NvramAll() const {
    std::ifstream in(StateFolder() / "nvram.bin", std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // Goes to another item and back: a new page of the item.
  void Reopen(const std::string& code) {
    Select("044");
    Select(code);
  }
};

// The names of the patterns, in the order printed, match.
void ExpectPatterns(const std::vector<std::string>& printed, const std::vector<std::string>& names) {
  // A differing count ends this helper before the loop, which would otherwise index past the
  // shorter list.
  ASSERT_EQ(printed.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_NE(printed[i].find(names[i] + " "), std::string::npos) << i << ": " << printed[i];
}

// One page and one running cut position serve the whole test: each write starts from what the one
// before left, so base has to follow each accepted write and stay put after the refused one.
TEST_F(AdjustPages, CutterValuesReachThePrinterAsTheMeanOfTheThreePoints) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"046"));
  auto* page = PageOf<carepanel::CCutterAdjDlg>("046");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(TextOf(page, carepanel::kIdCutterPaperWidth), WidthText("203", u"UnitMilli"));
  EXPECT_EQ(TextOf(page, carepanel::kIdCutterRange),
            zel::ToUtf8(carepanel::FormatRangeText(String(u"InputRangeFmt"), u"4.4", u"5.6")));
  EXPECT_TRUE(Enabled(page, carepanel::kIdCutterPrint));
  EXPECT_TRUE(Enabled(page, carepanel::kIdCutterPaperSource));
  for (int id : {carepanel::kIdCutterEdit1, carepanel::kIdCutterEdit2, carepanel::kIdCutterEdit3})
    EXPECT_EQ(TextOf(page, id), "5.0");
  EXPECT_EQ(window_->m_bSettingsChanged, 0);

  int base = StateInt("Information", "CutPosition");
  // -1000 means that the state file holds no cut position. The sums below would then have no
  // starting point.
  ASSERT_NE(base, -1000);
  struct Case {
    std::u16string points[3];
    int raised;
  };
  // The print server's rule: current − (5 − mean / 10) × 1440 / 25.4, each
  // from the cut position the one before left.
  for (const Case& c : {Case{{u"5.0", u"5.0", u"5.1"}, 0}, Case{{u"5.6", u"5.6", u"5.6"}, 34},
                        Case{{u"4.4", u"4.4", u"4.5"}, -34}}) {
    SCOPED_TRACE(zel::ToUtf8(c.points[2]));
    Answer({});
    Type(page, carepanel::kIdCutterEdit1, c.points[0]);
    Type(page, carepanel::kIdCutterEdit2, c.points[1]);
    Type(page, carepanel::kIdCutterEdit3, c.points[2]);
    EXPECT_EQ(window_->m_bSettingsChanged, 1);
    Press(page, carepanel::kIdCutterApply);
    EXPECT_TRUE(SawBox(u"Msg0061")) << BoxTexts();
    EXPECT_EQ(window_->m_bSettingsChanged, 0);
    // Both sides are reduced to 8 bits, because base is a plain sum and may pass 127 while the
    // stored position is one byte: 130 and -126 count as the same. The write reaches the state
    // file some time after the message, hence the wait.
    EXPECT_TRUE(PumpUntil([&] { return static_cast<std::int8_t>(StateInt("Information", "CutPosition")) ==
                                       static_cast<std::int8_t>(base + c.raised); }, 10s))
        << StateInt("Information", "CutPosition") << " from " << base;
    base += c.raised;
    EXPECT_EQ(TextOf(page, carepanel::kIdCutterEdit3), zel::ToUtf8(c.points[2])) << "kept after a write";
  }

  // A spin step is a change even at the end of the range.
  Type(page, carepanel::kIdCutterEdit1, u"5.6");
  // Typing has just set the flag. It is cleared by hand so that the check below sees the spin
  // step's own effect.
  window_->m_bSettingsChanged = 0;
  ui::NMUPDOWN step{};
  step.hdr.hwndFrom = ui::GetDlgItem(page->m_hWnd, carepanel::kIdCutterSpin1);
  step.hdr.idFrom = carepanel::kIdCutterSpin1;
  step.hdr.code = ui::UDN_DELTAPOS;
  // The notification is built and sent to the page directly, as the spin control would send it
  // before moving. At 5.6, the top of the range, the text has to stay while the change still
  // counts.
  step.iDelta = 1;
  ui::SendMessageW(page->m_hWnd, ui::WM_NOTIFY, carepanel::kIdCutterSpin1, reinterpret_cast<ui::LPARAM>(&step));
  EXPECT_EQ(window_->m_bSettingsChanged, 1);
  EXPECT_EQ(TextOf(page, carepanel::kIdCutterEdit1), "5.6");

  // Refused (lock 3 gone): "Msg0084" and the three points back on 5.0.
  Type(page, carepanel::kIdCutterEdit2, u"4.8");
  // Giving up lock 3 behind the page's back makes the print server refuse the write. The lock is
  // taken again below because the later writes of this test need it.
  ASSERT_EQ(bridge_->m_pfnZEL_ClientUnlock(printer_, 3), 0);
  Answer({});
  Press(page, carepanel::kIdCutterApply);
  EXPECT_TRUE(SawBox(u"Msg0084")) << BoxTexts();
  for (int id : {carepanel::kIdCutterEdit1, carepanel::kIdCutterEdit2, carepanel::kIdCutterEdit3})
    EXPECT_EQ(TextOf(page, id), "5.0");
  EXPECT_EQ(window_->m_bSettingsChanged, 0);
  ASSERT_EQ(bridge_->m_pfnZEL_ClientLock(printer_, 3), 0);

  // Leaving with typed points and Yes writes them: 51, 6 up.
  for (int id : {carepanel::kIdCutterEdit1, carepanel::kIdCutterEdit2, carepanel::kIdCutterEdit3})
    Type(page, id, u"5.1");
  EXPECT_EQ(window_->m_bSettingsChanged, 1);
  // Yes to the question asked on leaving, Msg0011. The page then writes as if Apply had been
  // pressed, with the same closing message.
  Answer({ui::IDYES});
  Select("044");
  EXPECT_TRUE(SawBox(u"Msg0011")) << BoxTexts();
  EXPECT_TRUE(SawBox(u"Msg0061")) << BoxTexts();
  // 0.1 mm is 1440 / 254 = 5.67 steps, which has to arrive as 6.
  EXPECT_TRUE(PumpUntil([&] { return static_cast<std::int8_t>(StateInt("Information", "CutPosition")) ==
                                     static_cast<std::int8_t>(base + 6); }, 10s))
      << StateInt("Information", "CutPosition");
  base += 6;

  // In inches: 0.20 three times is 51 (0.1 mm), the cut 6 above its base.
  bridge_->m_iUnit = 1;
  Reopen("046");
  page = PageOf<carepanel::CCutterAdjDlg>("046");
  ASSERT_NE(page, nullptr);
  // 2030 tenths of a millimetre are 7.99 inch, shown with one decimal as 8.0.
  EXPECT_EQ(TextOf(page, carepanel::kIdCutterPaperWidth), WidthText("8.0", u"UnitInch"));
  EXPECT_EQ(TextOf(page, carepanel::kIdCutterUnit2), Key(u"UnitInch"));
  for (int id : {carepanel::kIdCutterEdit1, carepanel::kIdCutterEdit2, carepanel::kIdCutterEdit3})
    EXPECT_EQ(TextOf(page, id), "0.20");
  Answer({});
  // Applied without typing: the nominal 0.20 inch is 50.8 tenths and goes out as 51, so in inches
  // even the untouched values move the cut by 6 steps.
  Press(page, carepanel::kIdCutterApply);
  EXPECT_TRUE(SawBox(u"Msg0061")) << BoxTexts();
  EXPECT_TRUE(PumpUntil([&] { return static_cast<std::int8_t>(StateInt("Information", "CutPosition")) ==
                                     static_cast<std::int8_t>(base + 6); }, 10s))
      << StateInt("Information", "CutPosition");
  bridge_->m_iUnit = 0;
}

// The refused write comes first on purpose: had it left a notice, the check of the pending flag
// would find it before the accepted write sets the flag rightly.
TEST_F(AdjustPages, SidePositionValuesReachThePrintServerAndBackTellsOnce) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0472"));
  auto* page = PageOf<carepanel::CSideAdjDlg>("0472");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(TextOf(page, carepanel::kIdSidePaperWidth), WidthText("203", u"UnitMilli"));
  EXPECT_TRUE(Enabled(page, carepanel::kIdSidePrint));
  // A refused write keeps no leave notice and puts both on 5.0.
  Type(page, carepanel::kIdSideHomeEdit, u"4.0");
  // Without lock 3 the write is refused, as on the cutter page. It is locked again before the
  // accepted write.
  ASSERT_EQ(bridge_->m_pfnZEL_ClientUnlock(printer_, 3), 0);
  Press(page, carepanel::kIdSideApply);
  EXPECT_TRUE(SawBox(u"Msg0084")) << BoxTexts();
  EXPECT_EQ(TextOf(page, carepanel::kIdSideHomeEdit), "5.0");
  EXPECT_EQ(window_->m_bDeferredErrorPending, 0);
  ASSERT_EQ(bridge_->m_pfnZEL_ClientLock(printer_, 3), 0);

  Answer({});
  Type(page, carepanel::kIdSideHomeEdit, u"5.0");
  // 6.2 lies within this page's 0 to 10 mm, though it would be beyond the cutter page's 5.6. The
  // two sides are given different values so that a swap would show in the trace.
  Type(page, carepanel::kIdSideFullEdit, u"6.2");
  Press(page, carepanel::kIdSideApply);
  EXPECT_TRUE(SawBox(u"Msg0061")) << BoxTexts();
  // Read from the trace, where the values appear by name in tenths of a millimetre. Exactly one
  // such line also rules out a second write.
  EXPECT_TRUE(PumpUntil([&] { return TraceCount("pstSetValue->nHome[50] pstSetValue->nFull[62]") == 1; }, 10s))
      << Lines("SideLocateAdjust");
  EXPECT_FALSE(SawBox(u"Msg0066")) << "told when leaving";
  // Leaving through Back is what brings up the notice, once. The window is then done with, and the
  // pointer is cleared so that nothing works on it afterwards.
  window_->OnBnClickedBack();
  EXPECT_EQ(SawTimes(u"Msg0066"), 1u) << BoxTexts();
  window_ = nullptr;
}

TEST_F(AdjustPages, TiltNotchesFromTheReadingsAndItsTwoPatterns) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0322"));
  auto* page = PageOf<carepanel::CTiltSetDlg>("0322");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(TextOf(page, carepanel::kIdTiltPfPaperWidth), WidthText("203", u"UnitMilli"));
  EXPECT_EQ(TextOf(page, carepanel::kIdTiltHeadPaperWidth), WidthText("203", u"UnitMilli"));
  EXPECT_EQ(TextOf(page, carepanel::kIdTiltPfUnit), Key(u"UnitMicroMetre"));
  EXPECT_EQ(TextOf(page, carepanel::kIdTiltPfRange),
            zel::ToUtf8(carepanel::FormatRangeText(String(u"InputRangeFmt"), u"0", u"300")));
  EXPECT_EQ(TextOf(page, carepanel::kIdTiltHeadRange),
            zel::ToUtf8(carepanel::FormatRangeText(String(u"InputRangeFmt"), u"0", u"220")));
  // Fills all twelve edits, so no reading of the call before stays behind, then presses Calculate
  // and gives back the text shown.
  const auto feed = [&](const std::vector<std::u16string>& a, const std::vector<std::u16string>& b) {
    for (int r = 0; r < 6; ++r) {
      Type(page, carepanel::kTiltRows[r].edit_a, a[static_cast<std::size_t>(r)]);
      Type(page, carepanel::kTiltRows[r].edit_b, b[static_cast<std::size_t>(r)]);
    }
    Press(page, carepanel::kIdTiltPfCalculate);
    return TextOf(page, carepanel::kIdTiltPfResult);
  };
  const std::vector<std::u16string> zero(6, u"0"), full(6, u"300");
  EXPECT_EQ(feed(zero, zero), "0");
  EXPECT_EQ(feed(full, zero), "+50");
  EXPECT_EQ(feed(zero, full), "-50");
  EXPECT_EQ(feed({u"35", u"0", u"0", u"0", u"0", u"0"}, zero), "0");
  EXPECT_EQ(feed(zero, {u"0", u"0", u"0", u"0", u"0", u"35"}), "0");
  // The edit's limit takes effect before the sum: 300 / 36 = 8.33 gives +8, whereas 400 would have
  // given 11.
  EXPECT_EQ(feed({u"400", u"0", u"0", u"0", u"0", u"0"}, zero), "+8") << "300 at most: 300 / 36";
  const auto head = [&](const std::u16string& v, bool down) {
    // Both choices are set explicitly, one on and the other off, so the direction does not depend
    // on the call before. The lower choice gives the negative sign.
    Tick(page, down ? carepanel::kIdTiltLower : carepanel::kIdTiltUpper, true);
    Tick(page, down ? carepanel::kIdTiltUpper : carepanel::kIdTiltLower, false);
    Type(page, carepanel::kIdTiltHeadEdit, v);
    Press(page, carepanel::kIdTiltHeadCalculate);
    return TextOf(page, carepanel::kIdTiltHeadResult);
  };
  EXPECT_EQ(head(u"220", false), "+22");
  EXPECT_EQ(head(u"220", true), "-22");
  EXPECT_EQ(head(u"9", false), "0");

  // The two patterns, each with the automatic check withdrawn and back.
  SetEmulator([](qm_emu::ControlSettings& s) { s.page_ms = 300; });
  for (const auto& [button, name] : {std::pair{carepanel::kIdTiltPfPrint, "PSRear8_12"},
                                     std::pair{carepanel::kIdTiltHeadPrint, "HTRear8_12"}}) {
    SCOPED_TRACE(name);
    const std::size_t before = Printed();
    // The button has to be free before the press. On the second round this also waits for the
    // printer to be done with the first pattern.
    ASSERT_TRUE(PumpUntil([&] { return Enabled(page, button); }, 15s));
    Press(page, button);
    // While a pattern prints, the page's calculation and the item tree are locked, so the operator
    // cannot leave in the middle. Both are checked right after the press, before messages are
    // pumped again.
    EXPECT_FALSE(Enabled(page, carepanel::kIdTiltPfCalculate)) << BoxTexts();
    EXPECT_FALSE(TreeEnabled());
    // The printed page and the freed page are awaited together, since neither has to come first.
    ASSERT_TRUE(PumpUntil([&] { return Printed() == before + 1 && Enabled(page, carepanel::kIdTiltPfCalculate); }, 120s))
        << BoxTexts();
    ExpectPatterns(PrintedSince(before), {name});
    // The permission goes back to the printer by its own route and may arrive after the page is
    // free again, so it gets its own wait.
    EXPECT_TRUE(PumpUntil([&] { return Nvram(kNvramAid) == 1; }, 20s));
  }
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();

  // Inch readings: 8661 µin is 220 µm, 11811 µin 300 µm.
  bridge_->m_iUnit = 1;
  Reopen("0322");
  page = PageOf<carepanel::CTiltSetDlg>("0322");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(TextOf(page, carepanel::kIdTiltHeadUnit), Key(u"UnitMicroInch"));
  // The reading is converted before the division: 8661 becomes 220 and gives 22. The feed readings
  // likewise: 11811 becomes 300, and 6 x 300 / 36 = 50.
  EXPECT_EQ(head(u"8661", false), "+22");
  EXPECT_EQ(feed(std::vector<std::u16string>(6, u"11811"), zero), "+50");

  // The maker's edition (the installer's "NORVO" value, first byte not 0)
  // reads micrometres whatever the setting; a first byte 0 does not count.
  struct Brand {
    zel::RegValue value;
    const char16_t* unit;
    const char* maximum;
  };
  // The unit is still set to inch here, so the first value shows the edition overriding the
  // setting and the second shows the setting holding. The largest reading follows the unit: 220 or
  // 8661.
  for (const Brand& b : {Brand{zel::RegValue::String(u"1"), u"UnitMicroMetreInMicro", "220"},
                         Brand{zel::RegValue::Binary({0, 1}), u"UnitMicroInch", "8661"}}) {
    SCOPED_TRACE(zel::ToUtf8(b.unit));
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kZELInstallerKey, u"NORVO", b.value), zel::RegResult::Ok);
    // The registry value is set before this, because it is the newly opened page that has to show
    // its effect.
    Reopen("0322");
    page = PageOf<carepanel::CTiltSetDlg>("0322");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(TextOf(page, carepanel::kIdTiltHeadUnit), Key(b.unit));
    EXPECT_EQ(TextOf(page, carepanel::kIdTiltHeadRange),
              zel::ToUtf8(carepanel::FormatRangeText(String(u"InputRangeFmt"), u"0", zel::ToUtf16(b.maximum))));
  }
  // This is the page of the last round, in micro-inches, so the reading still has to be converted.
  EXPECT_EQ(head(u"8661", false), "+22");
  // The value lies in the registry, outside the page and window, and would change the unit for
  // whatever opens this item next.
  ASSERT_EQ(zel::RegDeleteValue(zel::RegHive::LocalMachine, kZELInstallerKey, u"NORVO"), zel::RegResult::Ok);
  bridge_->m_iUnit = 0;
}

TEST_F(AdjustPages, PrintTimingPatternsPrintInTheirOrderWithTheCheckWithdrawnOnce) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0323"));
  auto* page = PageOf<carepanel::CPrintTimingCorrectionDlg>("0323");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(TextOf(page, carepanel::kIdTiming1PaperWidth), WidthText("203", u"UnitMilli"));
  EXPECT_EQ(TextOf(page, carepanel::kIdTiming2PaperWidth), WidthText("203", u"UnitMilli"));
  for (int id : {carepanel::kTimingWay[0], carepanel::kTimingReturn[9], int{carepanel::kIdTiming2High}}) {
    // The neutral entry stands in the middle of the 25, at index 12. The next test relies on this:
    // index 14 stands for +2 and index 11 for -1.
    EXPECT_EQ(ui::SendMessageW(ui::GetDlgItem(page->m_hWnd, id), ui::CB_GETCOUNT, 0, 0), 25) << id;
    EXPECT_EQ(page->ChoiceValue(id), 0) << "the neutral entry";
  }
  SetEmulator([](qm_emu::ControlSettings& s) { s.page_ms = 300; });
  ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdTiming1Print); }, 15s));
  // Taken before the press, as the trace may already hold such lines. All later checks are
  // differences from these two counts.
  const std::size_t off = TraceCount("SetAIDPermission from UI Flag bParam[0]");
  const std::size_t on = TraceCount("SetAIDPermission from UI Flag bParam[1]");
  std::size_t before = Printed();
  Press(page, carepanel::kIdTiming1Print);
  EXPECT_FALSE(Enabled(page, carepanel::kIdTiming1Apply)) << BoxTexts();
  // Withdrawn from before the first part until after the fourth.
  bool given_back_early = false;
  ASSERT_TRUE(PumpUntil([&] {
    // The condition also serves as a watch while it waits: a permission of 1 seen between the
    // parts is recorded. Step 1 is left out, since the withdrawal may not have reached the printer
    // by then. A give-back too short to be seen here would still show in the trace counts below.
    if (Printed() < before + 4 && page->m_nPatternStep1 > 1 && Nvram(kNvramAid) == 1) given_back_early = true;
    return page->m_nPatternStep1 == 0 && Enabled(page, carepanel::kIdTiming1Print);
  }, 240s)) << BoxTexts();
  EXPECT_FALSE(given_back_early);
  // The page can finish its last step before the emulator has recorded the fourth sheet.
  EXPECT_TRUE(PumpUntil([&] { return Printed() == before + 4; }, 30s)) << Printed() - before;
  ExpectPatterns(PrintedSince(before), {"PT1Rear8_12_A", "PT1Rear8_12_B", "PT1Rear_HQ_8_12_A", "PT1Rear_HQ_8_12_B"});
  EXPECT_TRUE(PumpUntil([&] { return Nvram(kNvramAid) == 1; }, 20s));
  EXPECT_TRUE(PumpUntil([&] { return TraceCount("SetAIDPermission from UI Flag bParam[1]") == on + 1; }, 20s));
  // One withdrawal for four parts. Withdrawing around each part would raise this count by 4.
  EXPECT_EQ(TraceCount("SetAIDPermission from UI Flag bParam[0]"), off + 1);
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();

  before = Printed();
  Press(page, carepanel::kIdTiming2Print);
  ASSERT_TRUE(PumpUntil([&] { return page->m_nPatternStep2 == 0 && Enabled(page, carepanel::kIdTiming2Print); }, 240s))
      << BoxTexts();
  EXPECT_TRUE(PumpUntil([&] { return Printed() == before + 2; }, 30s));
  ExpectPatterns(PrintedSince(before), {"PT2Rear8_12", "PT2Rear_HQ_8_12"});
  EXPECT_TRUE(PumpUntil([&] { return TraceCount("SetAIDPermission from UI Flag bParam[1]") == on + 2; }, 20s));
  // The second correction adds one more withdrawal for its two patterns, 2 in all since the counts
  // were taken.
  EXPECT_EQ(TraceCount("SetAIDPermission from UI Flag bParam[0]"), off + 2);
  EXPECT_TRUE(TreeEnabled() || PumpUntil([&] { return TreeEnabled(); }, 10s));
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
}

TEST_F(AdjustPages, PrintTimingValuesAreWrittenAndLeavingWritesWhatIsPending) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0323"));
  auto* page = PageOf<carepanel::CPrintTimingCorrectionDlg>("0323");
  ASSERT_NE(page, nullptr);
  const auto choose = [&](int id, int index) {
    // Setting a combo box's selection by message does not make it send CBN_SELCHANGE. That
    // notification is therefore sent to the page by hand, or the choice would not count as a
    // change.
    ui::SendMessageW(ui::GetDlgItem(page->m_hWnd, id), ui::CB_SETCURSEL, static_cast<ui::WPARAM>(index), 0);
    ui::SendMessageW(page->m_hWnd, ui::WM_COMMAND, ui::MAKEWPARAM(static_cast<ui::WORD>(id), ui::CBN_SELCHANGE),
                     reinterpret_cast<ui::LPARAM>(ui::GetDlgItem(page->m_hWnd, id)));
  };
  // The 16-bit words of the printer's NVRAM that changed, by address.
  const auto changes = [](const std::vector<std::uint8_t>& was, const std::vector<std::uint8_t>& now) {
    std::map<std::size_t, int> out;
    for (std::size_t at = 0; at + 1 < std::min(was.size(), now.size()); at += 2) {
      std::int16_t a = 0, b = 0;
      std::memcpy(&a, was.data() + at, 2);
      std::memcpy(&b, now.data() + at, 2);
      if (a != b) out[at] = b - a;
    }
    return out;
  };
  // Waits until at least the given number of words differ and returns the last picture read, also
  // when time runs out. The checks after it then show what is missing.
  const auto settled = [&](const std::vector<std::uint8_t>& was, std::size_t words) {
    std::vector<std::uint8_t> now;
    PumpUntil([&] { now = NvramAll(); return changes(was, now).size() >= words; }, 20s);
    return now;
  };
  // Correction 1: A-C 2 and B-D 4 at the standard quality move head 2's
  // WAY offset by 3, and no other head's.
  std::vector<std::uint8_t> before = NvramAll();
  // Index 14 is +2 and index 16 is +4. Their mean, 3, is what head 2's offset has to move by.
  choose(carepanel::kTimingWay[0], 14);
  choose(carepanel::kTimingWay[5], 16);
  EXPECT_EQ(page->m_bPending1, 1);
  EXPECT_EQ(window_->m_bSettingsChanged, 1);
  Press(page, carepanel::kIdTiming1Apply);
  ASSERT_TRUE(PumpUntil([&] { return SawBox(u"Msg0061") && Enabled(page, carepanel::kIdTiming1Apply); }, 60s))
      << BoxTexts();
  EXPECT_EQ(page->m_bPending1, 0);
  EXPECT_EQ(window_->m_bSettingsChanged, 0);
  std::vector<std::uint8_t> after = settled(before, 1);
  std::map<std::size_t, int> changed = changes(before, after);
  ASSERT_EQ(changed.size(), 1u) << "one word: head 2's WAY offset of the standard quality";
  const std::size_t head2 = changed.begin()->first;
  EXPECT_EQ(changed.begin()->second, 3);
  ASSERT_GE(head2, 0x514u);
  // Each paper has its own table of 96 bytes. The changed word must therefore lie a whole number
  // of tables beyond 0x514, and that distance is the base for the addresses checked below.
  EXPECT_EQ((head2 - 0x514) % 96, 0u) << "head 2 of the outward standard offsets";
  const std::size_t media = head2 - 0x514;  // the paper's table

  // Correction 2's Apply: the standard and the high-quality value, one message.
  Answer({});
  // Index 13 is +1 and index 15 is +3, which appear at 0x506 and 0x508 of the same paper's table.
  choose(carepanel::kIdTiming2Standard, 13);
  choose(carepanel::kIdTiming2High, 15);
  EXPECT_EQ(page->m_bPending2, 1);
  // Continues from the picture after the last write, so that only this write's words show as
  // changes.
  before = after;
  Press(page, carepanel::kIdTiming2Apply);
  ASSERT_TRUE(PumpUntil([&] { return SawBox(u"Msg0061") && Enabled(page, carepanel::kIdTiming2Apply); }, 60s))
      << BoxTexts();
  after = settled(before, 2);
  // Leaves time for a second message to turn up. Without it the count of one could be taken too
  // early.
  Pump(500ms);
  EXPECT_EQ(SawTimes(u"Msg0061"), 1u) << BoxTexts();
  EXPECT_EQ(changes(before, after), (std::map<std::size_t, int>{{media + 0x506, 1}, {media + 0x508, 3}}));
  EXPECT_EQ(page->m_bPending2, 0);

  // Leaving with both pending: Yes writes correction 1, then both values
  // of correction 2, tells once, then the window goes on to the chosen item.
  choose(carepanel::kTimingReturn[0], 11);
  choose(carepanel::kTimingReturn[5], 11);
  choose(carepanel::kIdTiming2Standard, 14);
  choose(carepanel::kIdTiming2High, 10);
  EXPECT_EQ(page->m_bPending1, 1);
  EXPECT_EQ(page->m_bPending2, 1);
  Answer({ui::IDYES});
  before = after;
  Select("044");
  // The window moves on after the writes are through, so the arrival at the chosen item marks the
  // end of the whole chain.
  ASSERT_TRUE(PumpUntil([&] { return zel::ToUtf8(window_->CurrentItemText()).rfind("044", 0) == 0; }, 90s))
      << BoxTexts() << zel::ToUtf8(window_->CurrentItemText());
  // Four words: two of correction 1, outward and homeward, and two of correction 2.
  after = settled(before, 4);
  EXPECT_TRUE(SawBox(u"Msg0011"));
  EXPECT_EQ(SawTimes(u"Msg0061"), 1u) << BoxTexts();
  // The values are corrections of the printer's own: A-C and B-D WAY
  // again 3 on head 2's outward offset, their RETURN -1 on its homeward
  // one; +2 and -2 on correction 2's values.
  EXPECT_EQ(changes(before, after), (std::map<std::size_t, int>{
                                        {media + 0x506, 2}, {media + 0x508, -2}, {media + 0x514, 3}, {media + 0x516, -1}}));
  EXPECT_EQ(PageOf<carepanel::CPrintTimingCorrectionDlg>("0323"), nullptr) << "left";
}

TEST_F(AdjustPages, APatternNeedsAPaperAndWidthTheMediaFileNames) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"044"));
  // The lower roll as the bridge sees it: its state and width.
  const auto lower = [&](int dots, std::int32_t width, bool paper) {
    SetEmulator([&](qm_emu::ControlSettings& s) { s.lower_width = dots; });
    ASSERT_TRUE(PumpUntil([&] {
      const std::uint8_t* info = bridge_->GetPaperSourceInfo(P());
      const std::uint8_t* roll = carepanel::FindRollRecord(info, 1);
      // A roll with no record counts as one without paper.
      if (!roll) return !paper;
      std::int32_t w = 0;
      // The width is copied out byte by byte because the record is a plain byte buffer. It is in
      // tenths of a millimetre, and a state byte above 1 stands for paper present.
      std::memcpy(&w, roll + 16, 4);
      return paper ? roll[1] > 1 && w == width : roll[1] <= 1;
    }, 60s)) << width;
  };
  // An A4 lower roll: the cutter's pattern allows it, the others not.
  ASSERT_NO_FATAL_FAILURE(lower(2976, 2100, true));
  Select("046");
  auto* cutter = PageOf<carepanel::CCutterAdjDlg>("046");
  ASSERT_NE(cutter, nullptr);
  EXPECT_EQ(TextOf(cutter, carepanel::kIdCutterPaperWidth), WidthText("210", u"UnitMilli"));
  EXPECT_TRUE(Enabled(cutter, carepanel::kIdCutterPrint));
  Select("0472");
  auto* side = PageOf<carepanel::CSideAdjDlg>("0472");
  ASSERT_NE(side, nullptr);
  // The paper exists but does not suit the pattern: printing is off while the choice of roll stays
  // open. With no paper at all, as further down, the choice is off too.
  EXPECT_FALSE(Enabled(side, carepanel::kIdSidePrint));
  EXPECT_TRUE(Enabled(side, carepanel::kIdSidePaperSource));
  Select("0322");
  auto* tilt = PageOf<carepanel::CTiltSetDlg>("0322");
  ASSERT_NE(tilt, nullptr);
  EXPECT_FALSE(Enabled(tilt, carepanel::kIdTiltPfPrint));
  EXPECT_FALSE(Enabled(tilt, carepanel::kIdTiltHeadPrint));
  Select("0323");
  auto* timing = PageOf<carepanel::CPrintTimingCorrectionDlg>("0323");
  ASSERT_NE(timing, nullptr);
  EXPECT_FALSE(Enabled(timing, carepanel::kIdTiming1Print));
  // Entering and writing corrections does not depend on the paper that a pattern needs.
  EXPECT_TRUE(Enabled(timing, carepanel::kIdTiming1Apply));

  // No lower roll paper: "-", roll choices and patterns off, also when the
  // paper goes while the page is open (the 5 s refresh).
  ASSERT_NO_FATAL_FAILURE(lower(0, 0, false));
  {
    TestClock clock;
    // The fast clock brings the page's periodic refresh forward. It is switched back before the
    // test goes on, so that other waits run at their normal pace.
    clock.Fast(true);
    ASSERT_TRUE(PumpUntil([&] { return !Enabled(timing, carepanel::kIdTiming1PaperSource); }, 60s));
    clock.Fast(false);
  }
  // The page is left and opened anew, which checks the missing paper at opening as well as during
  // the refresh.
  Select("044");
  Select("0323");
  timing = PageOf<carepanel::CPrintTimingCorrectionDlg>("0323");
  ASSERT_NE(timing, nullptr);
  for (int id : {carepanel::kIdTiming1PaperWidth, carepanel::kIdTiming2PaperWidth})
    EXPECT_EQ(TextOf(timing, id), Key(u"LabelPaperWidth") + "-");
  for (int id : {carepanel::kIdTiming1PaperSource, carepanel::kIdTiming2PaperSource, carepanel::kIdTiming1Print,
                 carepanel::kIdTiming2Print})
    EXPECT_FALSE(Enabled(timing, id)) << id;

  // A 6-inch roll in inches.
  ASSERT_NO_FATAL_FAILURE(lower(2160, 1520, true));
  bridge_->m_iUnit = 1;
  Select("0472");
  side = PageOf<carepanel::CSideAdjDlg>("0472");
  ASSERT_NE(side, nullptr);
  // 1520 / 254 = 5.98, shown as 6.0.
  EXPECT_EQ(TextOf(side, carepanel::kIdSidePaperWidth), WidthText("6.0", u"UnitInch"));
  EXPECT_TRUE(Enabled(side, carepanel::kIdSidePrint)) << "the side pattern takes 6-inch rolls";
  bridge_->m_iUnit = 0;
}

// Help opens each page's topic of the service help, and the topic is there.
TEST_F(AdjustPages, HelpOpensEachPagesTopicOfTheServiceHelp) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0323"));
  std::vector<std::string> opened;
  // Takes the place of the program that would open the help and records its first argument.
  // Returning 0 reports success to the page. The runner refers to the local list, so it is taken
  // out again at the end of the test.
  ui::SetOpenRunner([&](const std::vector<std::string>& argv) {
    opened.push_back(argv.size() > 1 ? argv[1] : "");
    return 0;
  });
  struct Case {
    const char* code;
    int help;
    const char16_t* topic;
  };
  for (const Case c : {Case{"0323", carepanel::kIdTimingHelp, u"M0323.htm"}, Case{"0322", carepanel::kIdTiltHelp, u"M0322.htm"},
                       Case{"046", carepanel::kIdCutterHelp, u"M0460.htm"}, Case{"0472", carepanel::kIdSideHelp, u"M0472.htm"}}) {
    SCOPED_TRACE(c.code);
    Select(c.code);
    carepanel::CMaintenancePage* page = window_->Page(carepanel::FindPageRow(c.code)->slot);
    ASSERT_NE(page, nullptr);
    // Emptied before each press, so exactly one entry means that this page's button opened one
    // topic.
    opened.clear();
    Press(page, c.help);
    ASSERT_EQ(opened.size(), 1u);
    const std::u16string file = GetHelpFilePath(bridge_.get(), true);
    EXPECT_EQ(opened[0], ui::HelpTopicFile(file + u"::html/" + c.topic));
    // Matching names alone would not notice a topic missing from the help, so the file itself has
    // to be there.
    EXPECT_TRUE(fs::exists(opened[0])) << opened[0];
  }
  ui::SetOpenRunner(nullptr);
}

}  // namespace
