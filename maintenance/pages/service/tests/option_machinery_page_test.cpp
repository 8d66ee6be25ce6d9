// The option machinery page over the control PC: the back-print densities
// of the chosen roll read and sent, the test print with the densities put
// back after it, also when the printer refuses the print, and the sorter
// switched without touching the densities.
#include <cstring>

#include "maintenance/pages/service/option_chk_dlg.h"
#include "maintenance/pages/service/option_machinery_dlg.h"
#include "emulator/printed_pages.h"
#include "maintenance/carepanel/info/info_popup.h"
#include "maintenance/pages/service/tests/service_host.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/dialogs/shell_open.h"

namespace {

using namespace servicetest;
using carepanel::COptionMachineryDlg;

class MachineryPage : public ServiceHost {
 protected:
  // All option units missing from the settings reply: PrintHub reports the
  // back-print unit and the sorter fitted. The page opens once the operator
  // PC has that report.
  COptionMachineryDlg* OpenPage() {
    OpenService(
        u"012", 0,
        [] {
          ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update(
              [](qm_emu::ControlSettings& s) { s.options = 0x00; }));
        },
        [&] {
          ASSERT_TRUE(stationtest::WaitFor([&] {
            const std::vector<std::uint8_t> option = Option();
            return option.size() >= 5 && option[0] != 0 && option[2] != 0;
          }, std::chrono::seconds(60))) << Lines("Option");
        });
    if (HasFatalFailure()) return nullptr;
    return PageOf<COptionMachineryDlg>("012");
  }
  static int Pos(COptionMachineryDlg* page, int id) {
    return static_cast<int>(ui::SendMessageW(ui::GetDlgItem(page->m_hWnd, id), ui::TBM_GETPOS, 0, 0));
  }
  static void Slide(COptionMachineryDlg* page, int id, int pos) {
    ui::SendMessageW(ui::GetDlgItem(page->m_hWnd, id), ui::TBM_SETPOS, ui::TRUE, pos);
    page->UpdatePendingChanges();
  }
  std::vector<std::uint8_t> Option() { return api64_->Record(P(), 1010); }
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST(OptionMachineryRules, TestPrintErrorMessages) {
  const struct {
    int code;
    const char16_t* key;
  } cases[] = {{-5001, u"Msg0084"}, {-8014, u"Msg0075"}, {-1, u"Msg0029"}, {-5002, u"Msg0029"}};
  for (const auto& c : cases) EXPECT_EQ(std::u16string(carepanel::TestPrintErrorKey(c.code)), c.key) << c.code;
}

TEST_F(MachineryPage, DensitiesOfTheBackPrintRollAreReadAndSent) {
  COptionMachineryDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  const std::vector<std::uint8_t> option = Option();
  ASSERT_GE(option.size(), 5u);
  ASSERT_NE(option[2], 0) << "the printer reports the back-print unit";
  EXPECT_EQ(page->m_nBackPrintUnit, option[2]);
  EXPECT_EQ(TextOf(page, carepanel::kIdOptMachUnit), Key(u"ZELUnitExist"));
  EXPECT_TRUE(Enabled(page, carepanel::kIdOptMachRoll));
  ASSERT_NE(page->GetSelectedRollRecord(), nullptr);
  ASSERT_TRUE(page->IsBackPrintRollSelected()) << "the rolls carry back-print paper";
  EXPECT_TRUE(Enabled(page, carepanel::kIdOptMachHead1));
  EXPECT_TRUE(Enabled(page, carepanel::kIdOptMachTestPrint));
  const std::string read = Lines("GetBackPrintThickness. ePaperKind");
  EXPECT_NE(read, "") << "the densities are read from the printer";
  const int first = Pos(page, carepanel::kIdOptMachHead1), second = Pos(page, carepanel::kIdOptMachHead2);
  EXPECT_EQ(first, static_cast<std::int8_t>(page->m_Density[0]));
  EXPECT_EQ(second, static_cast<std::int8_t>(page->m_Density[1]));
  EXPECT_FALSE(window_->m_bSettingsChanged);

  // Slider 1 at 0 and Apply: -2 reaches PrintHub with the record flag.
  Slide(page, carepanel::kIdOptMachHead1, 0);
  EXPECT_TRUE(page->m_bDensityChanged);
  EXPECT_TRUE(window_->m_bSettingsChanged);
  Answer({});
  Press(page, carepanel::kIdOptMachApply);
  EXPECT_TRUE(SawBox(u"Msg0061")) << BoxTexts();
  const std::string sent = Lines("SetBackPrintThickness. ePaperKind");
  EXPECT_NE(sent.find("nThickness1[-2]"), std::string::npos) << sent;
  // The applied densities are recorded in the maintenance information.
  EXPECT_EQ(Lines("CMaintenanceBody::SetBackPrintThickness").find("Error:"), std::string::npos)
      << Lines("CMaintenanceBody::SetBackPrintThickness");
  EXPECT_FALSE(window_->m_bSettingsChanged);
  EXPECT_FALSE(page->m_bDensityChanged);

  // A test print: the densities set for it, then the ones read before.
  const int read1 = static_cast<std::int8_t>(page->m_Density[0]) - 2;
  const int read2 = static_cast<std::int8_t>(page->m_Density[1]) - 2;
  Slide(page, carepanel::kIdOptMachHead1, 1);
  Slide(page, carepanel::kIdOptMachHead2, 6);
  const std::size_t before = Count(Lines("SetBackPrintThickness. ePaperKind"), "SetBackPrintThickness.");
  const qm_emu::PrintedPageRecord printed(StateFolder());
  const std::size_t pages = printed.List().size();
  Answer({});
  Press(page, carepanel::kIdOptMachTestPrint);
  EXPECT_FALSE(Enabled(page, carepanel::kIdOptMachApply)) << BoxTexts();
  EXPECT_FALSE(BackEnabled());
  ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdOptMachApply); }, 120s)) << BoxTexts();
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
  EXPECT_TRUE(PumpUntil([&] { return printed.List().size() > pages; }, 30s)) << "the printer printed the test";
  const std::string all = Lines("SetBackPrintThickness. ePaperKind");
  EXPECT_EQ(Count(all, "SetBackPrintThickness."), before + 2) << all;
  const std::size_t at = all.rfind("SetBackPrintThickness.");
  const std::string test = all.substr(all.rfind("SetBackPrintThickness.", at - 1), at);
  EXPECT_NE(test.find("nThickness1[-1] / nThickness2[4]"), std::string::npos) << test;
  const std::string last = all.substr(at);
  EXPECT_NE(last.find("nThickness1[" + std::to_string(read1) + "] / nThickness2[" + std::to_string(read2) + "]"),
            std::string::npos)
      << last;
  EXPECT_EQ(Pos(page, carepanel::kIdOptMachHead2), 6) << "the moved slider stays a pending change";
  EXPECT_TRUE(window_->m_bSettingsChanged);
}

// A job still open on the printer: the print server takes the test
// densities (a setting) but refuses the test print (a print while the
// printer is busy). The page says so, and the densities read before are
// set again at once; the window stays usable.
TEST_F(MachineryPage, ATestPrintRefusedAfterTheDensitiesWentInSetsTheReadOnesAgain) {
  COptionMachineryDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  const int read1 = static_cast<std::int8_t>(page->m_Density[0]) - 2;
  const int read2 = static_cast<std::int8_t>(page->m_Density[1]) - 2;
  SetEmulator([](qm_emu::ControlSettings& s) { s.status = qm_emu::kStatusJobOpen; });
  const auto inner = [&] {
    const std::vector<std::uint8_t> status = api64_->Record(P(), 1000);
    return status.size() >= 2992 ? carepaneltest::I32(status, 2988) : -1;
  };
  ASSERT_TRUE(PumpUntil([&] { return inner() == qm_emu::kStatusJobOpen; }, 60s)) << inner();
  Slide(page, carepanel::kIdOptMachHead1, 0);
  Slide(page, carepanel::kIdOptMachHead2, 5);
  const std::size_t before = Count(Lines("SetBackPrintThickness. ePaperKind"), "SetBackPrintThickness.");
  const qm_emu::PrintedPageRecord printed(StateFolder());
  const std::size_t pages = printed.List().size();
  Answer({});
  Press(page, carepanel::kIdOptMachTestPrint);
  EXPECT_TRUE(PumpUntil([&] { return SawBox(u"Msg0075"); }, 30s)) << BoxTexts();
  EXPECT_EQ(BoxCount(), 1) << BoxTexts();
  EXPECT_NE(Lines("TestBackPrint error : code = -8014"), "");
  const std::string all = Lines("SetBackPrintThickness. ePaperKind");
  ASSERT_EQ(Count(all, "SetBackPrintThickness."), before + 2) << all;
  const std::size_t at = all.rfind("SetBackPrintThickness.");
  const std::string test = all.substr(all.rfind("SetBackPrintThickness.", at - 1), at);
  EXPECT_NE(test.find("nThickness1[-2] / nThickness2[3]"), std::string::npos) << test;
  const std::string last = all.substr(at);
  EXPECT_NE(last.find("nThickness1[" + std::to_string(read1) + "] / nThickness2[" + std::to_string(read2) + "]"),
            std::string::npos)
      << last;
  // Nothing printed, the window not locked, the moved sliders still pending.
  SetEmulator([](qm_emu::ControlSettings& s) { s.status.reset(); });
  Pump(500ms);
  EXPECT_EQ(printed.List().size(), pages);
  EXPECT_TRUE(Enabled(page, carepanel::kIdOptMachTestPrint));
  EXPECT_TRUE(Enabled(page, carepanel::kIdOptMachApply));
  EXPECT_TRUE(BackEnabled());
  EXPECT_EQ(Pos(page, carepanel::kIdOptMachHead2), 5);
  EXPECT_TRUE(window_->m_bSettingsChanged);
}

// Both rolls out of paper: the print server refuses every order but the
// plain settings while the printer stops for paper, the test densities
// too, so nothing is set and nothing printed.
TEST_F(MachineryPage, OutOfPaperTheTestDensitiesAreRefusedAndNothingPrints) {
  COptionMachineryDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").SetPaperEnd(qm_emu::PaperEnd::kBoth));
  const auto inner = [&] {
    const std::vector<std::uint8_t> status = api64_->Record(P(), 1000);
    return status.size() >= 2992 ? carepaneltest::I32(status, 2988) : -1;
  };
  ASSERT_TRUE(PumpUntil([&] { return inner() == qm_emu::kStatusPaperError; }, 60s)) << inner();
  Slide(page, carepanel::kIdOptMachHead1, 4);
  const std::size_t before = Count(Lines("SetBackPrintThickness. ePaperKind"), "SetBackPrintThickness.");
  const qm_emu::PrintedPageRecord printed(StateFolder());
  const std::size_t pages = printed.List().size();
  Answer({});
  Press(page, carepanel::kIdOptMachTestPrint);
  EXPECT_TRUE(PumpUntil([&] { return SawBox(u"Msg0029"); }, 30s)) << BoxTexts();
  EXPECT_NE(Lines("SetBackPrintThickness error : code = -8013"), "");
  EXPECT_EQ(Lines("TestBackPrint error"), "") << "no print asked";
  EXPECT_EQ(Count(Lines("SetBackPrintThickness. ePaperKind"), "SetBackPrintThickness."), before);
  ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").SetPaperEnd(qm_emu::PaperEnd::kNone));
  Pump(500ms);
  EXPECT_EQ(printed.List().size(), pages);
  EXPECT_TRUE(Enabled(page, carepanel::kIdOptMachApply));
  EXPECT_TRUE(window_->m_bSettingsChanged) << "the moved slider stays pending";
}

TEST_F(MachineryPage, TheSorterAloneSendsNoDensities) {
  COptionMachineryDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  std::vector<std::uint8_t> option = Option();
  ASSERT_GE(option.size(), 5u);
  ASSERT_NE(option[0], 0) << "the printer reports the sorter";
  EXPECT_TRUE(Enabled(page, carepanel::kIdOptMachAvailable));
  EXPECT_EQ(TextOf(page, carepanel::kIdOptMachSorter), Key(u"ZELUnitExist"));
  const bool available = option[1] == 1;
  EXPECT_EQ(Checked(page, carepanel::kIdOptMachAvailable), available);
  const std::uint8_t humidity = option[4];
  const std::size_t sets = Count(Lines("SetBackPrintThickness."), "SetBackPrintThickness.");

  Tick(page, available ? carepanel::kIdOptMachInvalid : carepanel::kIdOptMachAvailable, true);
  Tick(page, available ? carepanel::kIdOptMachAvailable : carepanel::kIdOptMachInvalid, false);
  EXPECT_TRUE(window_->m_bSettingsChanged);
  Answer({});
  Press(page, carepanel::kIdOptMachApply);
  EXPECT_TRUE(SawBox(u"Msg0061")) << BoxTexts();
  option = Option();
  ASSERT_GE(option.size(), 5u);
  EXPECT_EQ(option[1], available ? 0 : 1) << "a second client reads the new sorter setting";
  EXPECT_EQ(option[4], humidity);
  EXPECT_EQ(Count(Lines("SetBackPrintThickness."), "SetBackPrintThickness."), sets) << "no density order";
  EXPECT_EQ(Checked(page, carepanel::kIdOptMachAvailable), !available);
  EXPECT_FALSE(window_->m_bSettingsChanged);
}

// Below the service level the humidity control unit cannot be changed (its
// group box, like every skinned one, has no control ID left).
TEST_F(MachineryPage, TheHumidityUnitIsForTheServiceLevel) {
  COptionMachineryDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->m_pUserLevel, nullptr);
  EXPECT_EQ(Enabled(page, carepanel::kIdOptMachHumidity), *page->m_pUserLevel == 93) << *page->m_pUserLevel;
}

// Adjustment dates: the printer's information window, one for the printer,
// once an adjustment is recorded.
TEST_F(MachineryPage, AdjustmentDatesOpenThePrintersWindowOnce) {
  COptionMachineryDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(carepanel::FindInfoPopup(P()), nullptr);
  // Nothing recorded yet: the printer's information cannot be shown.
  Answer({});
  Press(page, carepanel::kIdOptMachAdjustDate);
  EXPECT_TRUE(PumpUntil([&] { return SawBox(u"Msg0029"); }, 10s)) << BoxTexts();
  EXPECT_EQ(carepanel::FindInfoPopup(P()), nullptr);
  // An applied density records its adjustment; then the window opens.
  Slide(page, carepanel::kIdOptMachHead1, 0);
  Answer({});
  Press(page, carepanel::kIdOptMachApply);
  ASSERT_TRUE(SawBox(u"Msg0061")) << BoxTexts();
  const int boxes = BoxCount();
  Press(page, carepanel::kIdOptMachAdjustDate);
  ASSERT_TRUE(PumpUntil([&] { return carepanel::FindInfoPopup(P()) != nullptr; }, 10s)) << BoxTexts();
  carepanel::CInfoDlg* popup = carepanel::FindInfoPopup(P());
  Press(page, carepanel::kIdOptMachAdjustDate);
  Pump(300ms);
  EXPECT_EQ(carepanel::FindInfoPopup(P()), popup) << "the open one is kept";
  EXPECT_EQ(carepanel::CloseInfoPopup(P()), 1);
  EXPECT_EQ(BoxCount(), boxes) << BoxTexts();
}

// Help of both option pages opens its topic of the service help.
TEST_F(MachineryPage, HelpOpensTheTopicOfTheServiceHelp) {
  ASSERT_NE(OpenPage(), nullptr);
  std::vector<std::string> opened;
  ui::SetOpenRunner([&](const std::vector<std::string>& argv) {
    opened.push_back(argv.size() > 1 ? argv[1] : "");
    return 0;
  });
  const struct {
    const char* code;
    int help;
    const char16_t* topic;
  } cases[] = {{"012", carepanel::kIdOptMachHelp, u"M0120.htm"}, {"0433", carepanel::kIdOptionHelp, u"M0433.htm"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Select(c.code);
    carepanel::CMaintenancePage* page = window_->Page(carepanel::FindPageRow(c.code)->slot);
    ASSERT_NE(page, nullptr);
    opened.clear();
    Press(page, c.help);
    ASSERT_EQ(opened.size(), 1u);
    const std::u16string file = GetHelpFilePath(bridge_.get(), true);
    EXPECT_EQ(opened[0], ui::HelpTopicFile(file + u"::html/" + c.topic));
    EXPECT_TRUE(fs::exists(opened[0])) << opened[0];
  }
  ui::SetOpenRunner(nullptr);
}

}  // namespace
