// The option check page over the control PC: a printer without the sorter
// offers the heater only; the heater switched on shows its state and the
// temperature the printer reports; leaving the window reboots the printer;
// the run times sent stay in the printer's range.
#include <cstring>

#include "maintenance/pages/service/option_chk_dlg.h"
#include "maintenance/pages/service/tests/service_host.h"

namespace {

using namespace servicetest;
using carepanel::COptionChkDlg;

class OptionPage : public ServiceHost {
 protected:
  // sorter: the printer reports the long-paper unit (option units 1 and 2
  // missing from its settings reply, as PrintHub reads it); the page opens
  // once the operator PC has that report.
  COptionChkDlg* OpenPage(bool sorter = false) {
    OpenService(
        u"0433", 0,
        [sorter] {
          SetEmulatorNow([sorter](qm_emu::ControlSettings& s) {
            s.heater_temperature = 45;
            if (sorter) s.options = 0x01;
          });
        },
        [&] {
          if (sorter) {
            ASSERT_TRUE(stationtest::WaitFor([&] { return SorterInstalled(); }, std::chrono::seconds(60)));
          }
        });
    if (HasFatalFailure()) return nullptr;
    return PageOf<COptionChkDlg>("0433");
  }
  static void SetEmulatorNow(const std::function<void(qm_emu::ControlSettings&)>& change) {
    ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update(change));
  }
  bool SorterInstalled() {
    const std::vector<std::uint8_t> option = api64_->Record(P(), 1010);
    return !option.empty() && option[0] != 0;
  }
};

TEST_F(OptionPage, WithoutTheSorterOnlyTheHeaterIsOfferedAndWatched) {
  COptionChkDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  ASSERT_FALSE(SorterInstalled()) << "the emulated printer reports no sorter";
  EXPECT_FALSE(page->m_bOptionUnit);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(Enabled(page, carepanel::kOptionRadios[i])) << i;
  for (int id : {carepanel::kIdOptionBinMotorEdit, carepanel::kIdOptionConveyorEdit})
    EXPECT_FALSE(Enabled(page, id));
  EXPECT_TRUE(Enabled(page, carepanel::kOptionRadios[6]));
  EXPECT_TRUE(Enabled(page, carepanel::kOptionRadios[7]));
  EXPECT_TRUE(Enabled(page, carepanel::kIdOptionExecute));
  EXPECT_TRUE(Checked(page, carepanel::kOptionRadios[6])) << "the heater-on check is preselected";
  EXPECT_EQ(TextOf(page, carepanel::kIdOptionHeaterState), "-");

  // Heater on: the state poll and the printer's temperature show.
  Press(page, carepanel::kIdOptionExecute);
  EXPECT_FALSE(Enabled(page, carepanel::kIdOptionExecute));
  EXPECT_EQ(window_->m_bRestartPending, 1);
  EXPECT_EQ(window_->m_nHeaterSetting, 2);
  ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdOptionExecute); }, 60s)) << BoxTexts();
  EXPECT_EQ(window_->m_bTemperatureNotices, 1);
  EXPECT_TRUE(PumpUntil([&] { return TextOf(page, carepanel::kIdOptionHeaterState) != "-"; }, 20s));
  const std::string state = TextOf(page, carepanel::kIdOptionHeaterState);
  EXPECT_TRUE(state == Key(u"Off") || state == Key(u"Temperature_control") || state == Key(u"Normal")) << state;
  EXPECT_TRUE(PumpUntil([&] { return TextOf(page, carepanel::kIdOptionTemperature) == "45"; }, 20s))
      << TextOf(page, carepanel::kIdOptionTemperature);
  LetWindowTimersRun();
  EXPECT_TRUE(BackEnabled());
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();

  // Leaving the window: Yes to the restart question reboots the printer
  // with the heater as it is.
  Answer({ui::IDYES});
  ui::SendMessageW(window_->m_hWnd, ui::WM_COMMAND, carepanel::kBackButtonId, 0);
  EXPECT_TRUE(SawBox(u"Msg0023")) << BoxTexts();
  EXPECT_TRUE(PumpUntil([&] { return info_->m_pMaintenance == nullptr || window_->m_bRestartPending == 0; }, 120s))
      << BoxTexts();
  EXPECT_TRUE(PumpUntil([&] { return Lines("DoMaintenance ZELMaintenanceID_SS_RebootPrinter") != ""; }, 60s)) << Lines("MainteID");
}

TEST_F(OptionPage, RunTimesStayInTheRange) {
  COptionChkDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  const struct {
    const char16_t* typed;
    std::int32_t sent;
  } cases[] = {{u"40", 25}, {u"3", 10}, {u"17", 17}, {u"25", 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(zel::ToUtf8(c.typed));
    ui::SetDlgItemTextW(page->m_hWnd, carepanel::kIdOptionBinMotorEdit, c.typed);
    ui::SetDlgItemTextW(page->m_hWnd, carepanel::kIdOptionConveyorEdit, c.typed);
    std::uint8_t record[512];
    ASSERT_TRUE(page->BuildRecord(3, record));
    std::int32_t seconds = 0;
    std::memcpy(&seconds, record + 29 * 16 + 4, 4);
    EXPECT_EQ(seconds, c.sent);
    EXPECT_EQ(record[29 * 16], 1);
    ASSERT_TRUE(page->BuildRecord(5, record));
    std::memcpy(&seconds, record + 31 * 16 + 4, 4);
    EXPECT_EQ(seconds, c.sent);
  }
  std::uint8_t record[512];
  ASSERT_TRUE(page->BuildRecord(4, record));
  EXPECT_EQ(record[30 * 16], 1);
  std::int32_t none = -1;
  std::memcpy(&none, record + 30 * 16 + 4, 4);
  EXPECT_EQ(none, 0) << "the release motor takes no run time";
  EXPECT_FALSE(page->BuildRecord(6, record));
}

// With the sorter every check is offered; a run time typed as 40 reaches
// PrintHub as 25, and a sensor check shows the printer's answer.
TEST_F(OptionPage, WithTheSorterTheRunTimeReachesThePrinterClamped) {
  COptionChkDlg* page = OpenPage(true);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(SorterInstalled());
  EXPECT_TRUE(page->m_bOptionUnit);
  EXPECT_TRUE(Checked(page, carepanel::kOptionRadios[0])) << "the first sensor is preselected";
  for (int i = 0; i < carepanel::kOptionChecks; ++i) EXPECT_TRUE(Enabled(page, carepanel::kOptionRadios[i])) << i;

  Press(page, carepanel::kOptionRadios[3]);
  EXPECT_EQ(page->m_nSelected, 3);
  ui::SetDlgItemTextW(page->m_hWnd, carepanel::kIdOptionBinMotorEdit, u"40");
  Press(page, carepanel::kIdOptionExecute);
  ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdOptionExecute); }, 60s)) << BoxTexts();
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
  const std::string motor = Lines("SSS$ - Exec WaitingCompleteSSOutputCheck_MotorExecute");
  EXPECT_NE(motor.find("nInputParam[25]"), std::string::npos) << motor;

  Press(page, carepanel::kOptionRadios[2]);
  Press(page, carepanel::kIdOptionExecute);
  ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdOptionExecute); }, 60s)) << BoxTexts();
  const std::string out = TextOf(page, carepanel::kIdOptionPaperOut);
  EXPECT_TRUE(out == Key(u"ExistPaper") || out == Key(u"NonExistPaper")) << out;
  EXPECT_EQ(TextOf(page, carepanel::kIdOptionDispatchHome), "-") << "only the checked sensor changes";
}

// Printer events 5001 and 5002 while the heater is watched: flag 1 stops
// the state poll, any other flag starts it again; the temperature resets.
TEST_F(OptionPage, PrinterEventsSwitchTheHeaterWatch) {
  COptionChkDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  Press(page, carepanel::kIdOptionExecute);
  ASSERT_TRUE(PumpUntil([&] { return TextOf(page, carepanel::kIdOptionTemperature) == "45"; }, 60s));
  // The layer's clock in the test's hand: the watch that 5002 starts looks
  // at the heater every 3 seconds, not before its tick.
  TestClock clock;
  window_->ReceivePrinterEvent(5001, 1);
  EXPECT_EQ(TextOf(page, carepanel::kIdOptionHeaterState), "-");
  EXPECT_EQ(TextOf(page, carepanel::kIdOptionTemperature), "-");
  window_->ReceivePrinterEvent(5002, 0);
  clock.Advance(2999);
  ui::NotifyClockMoved();
  ui::PumpUntilIdle();
  EXPECT_EQ(TextOf(page, carepanel::kIdOptionHeaterState), "-");
  clock.Advance(1);
  ui::NotifyClockMoved();
  EXPECT_TRUE(PumpInRealTime([&] { return TextOf(page, carepanel::kIdOptionHeaterState) != "-"; }, 20s));
}

}  // namespace
