// The service engineer's hardware pages over the control PC with the
// emulated printer: head washing, the capping unit check, the operation
// check, the sensor and motor check, the head data setting and the
// carriage motor measurement.
#include "maintenance/pages/carriage_adj_dlg.h"
#include "maintenance/pages/head_data_read_dlg.h"
#include "maintenance/pages/ink_chk_dlg.h"
#include "maintenance/pages/ink_emission_dlg.h"
#include "maintenance/pages/ink_supply_dlg.h"
#include "maintenance/pages/pf_chk_dlg.h"
#include "maintenance/pages/tests/page_host.h"
#include "platform/ui/dialogs/file_dialog.h"

namespace {

using namespace pagetest;
using carepanel::CCarriageAdjDlg;
using carepanel::CHeadDataReadDlg;
using carepanel::CInkChkDlg;
using carepanel::CInkEmissionDlg;
using carepanel::CInkSupplyDlg;
using carepanel::CPfChkDlg;

// A user at the open-file dialog on another thread: types the path and
// presses OK, or (empty path) presses Cancel; true once it answered.
class FileDialogUser {
 public:
  explicit FileDialogUser(std::u16string path) : path_(std::move(path)) {
    thread_ = std::thread([this] {
      for (int i = 0; i < 3000 && !stop_; ++i) {
        const ui::HWND d = ui::FindWindowW(nullptr, u"Open");
        const ui::HWND name = d ? ui::GetDlgItem(d, ui::kFileNameId) : nullptr;
        if (d && name && ui::IsWindowVisible(d)) {
          if (path_.empty()) {
            ui::PostMessageW(ui::GetDlgItem(d, ui::IDCANCEL), ui::BM_CLICK, 0, 0);
          } else {
            ui::PostMessageW(name, ui::WM_SETTEXT, 0, reinterpret_cast<ui::LPARAM>(path_.c_str()));
            ui::PostMessageW(ui::GetDlgItem(d, ui::IDOK), ui::BM_CLICK, 0, 0);
          }
          answered_ = true;
          return;
        }
        std::this_thread::sleep_for(10ms);
      }
    });
  }
  ~FileDialogUser() {
    stop_ = true;
    thread_.join();
  }
  bool Answered() const { return answered_; }

 private:
  std::u16string path_;
  std::atomic<bool> stop_{false}, answered_{false};
  std::thread thread_;
};

// The first bytes of a head's data as the printer keeps them.
std::string PrinterHeadData(const fs::path& state, int head) {
  std::ifstream in(state / "state.ini");
  std::string line, hex;
  bool inside = false;
  const std::string key = "Head" + std::to_string(head) + "=";
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') inside = line == "[Heads]";
    else if (inside && line.rfind(key, 0) == 0) hex = line.substr(key.size());
  }
  std::string bytes, digits;
  for (char c : hex)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  return bytes;
}

TEST_F(PageHost, TheCappingUnitCheckKeepsTheWindowLockedUntilTheCarriageIsHome) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0331"));
  auto* page = PageOf<CInkChkDlg>("0331");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  EXPECT_TRUE(Enabled(page, carepanel::kIdInkChkMoveMaintenance));
  EXPECT_FALSE(Enabled(page, carepanel::kIdInkChkMoveHome));
  EXPECT_TRUE(TreeEnabled());
  EXPECT_TRUE(BackEnabled());
  const std::size_t journal = Journal().size();

  // Away: both moves off while it runs, then only Move home; neither the
  // tree nor Back can be used, however long the engineer looks.
  Press(page, carepanel::kIdInkChkMoveMaintenance);
  EXPECT_FALSE(Enabled(page, carepanel::kIdInkChkMoveMaintenance));
  EXPECT_FALSE(Enabled(page, carepanel::kIdInkChkMoveHome));
  ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdInkChkMoveHome); }, 60s)) << BoxTexts();
  EXPECT_EQ(page->m_bCarriageAtHome, 0);
  EXPECT_FALSE(Enabled(page, carepanel::kIdInkChkMoveMaintenance));
  Pump(500ms);
  EXPECT_FALSE(TreeEnabled());
  EXPECT_FALSE(BackEnabled());
  EXPECT_GT(Journal().size(), journal);  // the printer was told
  // A click on another item, as the mouse gives it, changes nothing.
  const std::string before = zel::ToUtf8(window_->CurrentItemText());
  ClickItem("035");
  Pump(300ms);
  EXPECT_EQ(zel::ToUtf8(window_->CurrentItemText()), before);

  // Home again: the window is free.
  Press(page, carepanel::kIdInkChkMoveHome);
  EXPECT_FALSE(Enabled(page, carepanel::kIdInkChkMoveHome));
  ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdInkChkMoveMaintenance); }, 60s)) << BoxTexts();
  EXPECT_EQ(page->m_bCarriageAtHome, 1);
  EXPECT_FALSE(Enabled(page, carepanel::kIdInkChkMoveHome));
  LetWindowTimersRun();
  EXPECT_TRUE(PumpUntil([&] { return TreeEnabled() && BackEnabled(); }, 5s));
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
  ClickItem("035");
  EXPECT_TRUE(PumpUntil([&] { return zel::ToUtf8(window_->CurrentItemText()).rfind("035", 0) == 0; }, 5s));
}

TEST_F(PageHost, TheCappingUnitCheckRefusedForTheLockMovesNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0331"));
  auto* page = PageOf<CInkChkDlg>("0331");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  // Lock 3 released behind the window: the print server refuses at once.
  ASSERT_EQ(bridge_->m_pfnZEL_ClientUnlock(printer_, 3), 0);
  Press(page, carepanel::kIdInkChkMoveMaintenance);
  ASSERT_TRUE(PumpUntil([&] { return BoxCount() >= 1; }, 10s));
  Pump(300ms);
  EXPECT_TRUE(SawBox(u"Msg0084")) << BoxTexts();
  EXPECT_EQ(BoxCount(), 1) << BoxTexts();
  EXPECT_EQ(page->m_bCarriageAtHome, 1);
  EXPECT_TRUE(Enabled(page, carepanel::kIdInkChkMoveMaintenance));
  EXPECT_FALSE(Enabled(page, carepanel::kIdInkChkMoveHome));
  LetWindowTimersRun();
  EXPECT_TRUE(TreeEnabled());
  EXPECT_TRUE(BackEnabled());
  EXPECT_EQ(bridge_->m_pfnZEL_ClientLock(printer_, 3), 0);
}

// A move to the maintenance position that fails at the printer (a jam that
// allows no automatic retry, error 17, while the carriage moves): the page
// takes the carriage to be home again and frees the window.
TEST_F(PageHost, TheCappingUnitCheckWhoseMoveFailsFreesTheWindow) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0331"));
  auto* page = PageOf<CInkChkDlg>("0331");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  Press(page, carepanel::kIdInkChkMoveMaintenance);
  ASSERT_FALSE(Enabled(page, carepanel::kIdInkChkMoveMaintenance)) << BoxTexts();
  EXPECT_EQ(page->m_bCarriageAtHome, 0);
  SetEmulator([](qm_emu::ControlSettings& s) { s.errors = qm_emu::Bytes{17}; });
  ASSERT_TRUE(PumpUntil([&] { return BoxCount() >= 1; }, 60s)) << Lines("mainteID 1022");
  Pump(300ms);
  EXPECT_TRUE(SawBox(u"Msg0029")) << BoxTexts();
  EXPECT_EQ(BoxCount(), 1) << BoxTexts();
  EXPECT_EQ(page->m_bCarriageAtHome, 1);
  EXPECT_TRUE(Enabled(page, carepanel::kIdInkChkMoveMaintenance));
  EXPECT_FALSE(Enabled(page, carepanel::kIdInkChkMoveHome));
  LetWindowTimersRun();
  EXPECT_TRUE(PumpUntil([&] { return TreeEnabled() && BackEnabled(); }, 5s));
  ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").ClearFaults());
}

// Six head IDs whose check symbols are right, as a head maker delivers
// them (maker 3, drive voltages, colour ranks, frequency and Tc rank,
// machine 2 and the check symbol).
constexpr const char* kHeadIDs[6] = {"35A5B5C5DABCDEF2E", "35A5A5C5CBBCCEG2E", "3595B5D5CCDABFF2F",
                                     "35C5B5A59ACBDEH2H", "35B5B5B5BDDCCGF2E", "35D5C5B5ABADCEE23"};

TEST_F(PageHost, HeadDataTheConverterAcceptsReachesThePrinterAndARefusedFileShowsMsg0021) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0321"));
  auto* page = PageOf<CHeadDataReadDlg>("0321");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  const fs::path folder = fs::path(zel::ToUtf8(bridgetest::Path(7, true))).parent_path() / "heads";
  fs::create_directories(folder);
  std::string all;
  for (const char* id : kHeadIDs) all += id;
  zel::test::WriteFile(folder / "HeadData.txt", all + "\r\n");
  zel::test::WriteFile(folder / "Broken.txt", "not a head id\r\n");

  // Cancel: nothing ordered, the page idle, the window free.
  const std::size_t journal = Journal().size();
  {
    FileDialogUser user(u"");
    Press(page, carepanel::kIdHeadDataSet);
    EXPECT_TRUE(user.Answered());
  }
  EXPECT_EQ(page->m_bTimerRunning, false);
  EXPECT_TRUE(Enabled(page, carepanel::kIdHeadDataSet));
  EXPECT_EQ(TextOf(page, carepanel::kIdHeadDataStatus), "");
  LetWindowTimersRun();
  EXPECT_TRUE(TreeEnabled());
  EXPECT_TRUE(BackEnabled());
  EXPECT_EQ(Journal().size(), journal);

  // A good file: the printer holds each head's ID.
  {
    FileDialogUser user(zel::ToUtf16((folder / "HeadData.txt").string()));
    Press(page, carepanel::kIdHeadDataSet);
    EXPECT_TRUE(user.Answered());
  }
  EXPECT_EQ(TextOf(page, carepanel::kIdHeadDataStatus), Key(u"SettingHeadData"));
  EXPECT_FALSE(Enabled(page, carepanel::kIdHeadDataSet));
  EXPECT_FALSE(TreeEnabled());
  ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdHeadDataSet); }, 90s)) << BoxTexts();
  EXPECT_EQ(TextOf(page, carepanel::kIdHeadDataStatus), Key(u"SetHeadDataFinish"));
  EXPECT_EQ(Progress(page, carepanel::kIdHeadDataProgress), 100);
  for (int h = 1; h <= 6; ++h) EXPECT_EQ(PrinterHeadData(StateFolder(), h).substr(0, 17), kHeadIDs[h - 1]) << h;
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();

  // A file the converter refuses.
  {
    FileDialogUser user(zel::ToUtf16((folder / "Broken.txt").string()));
    Press(page, carepanel::kIdHeadDataSet);
    EXPECT_TRUE(user.Answered());
  }
  ASSERT_TRUE(PumpUntil([&] { return BoxCount() >= 1; }, 90s)) << BoxTexts();
  Pump(300ms);
  EXPECT_EQ(BoxCount(), 1) << BoxTexts();
  EXPECT_TRUE(SawBox(u"Msg0021")) << BoxTexts();
  EXPECT_EQ(TextOf(page, carepanel::kIdHeadDataStatus), Key(u"Msg0029"));
  EXPECT_EQ(Progress(page, carepanel::kIdHeadDataProgress), 0);
  EXPECT_TRUE(Enabled(page, carepanel::kIdHeadDataSet));
  for (int h = 1; h <= 6; ++h) EXPECT_EQ(PrinterHeadData(StateFolder(), h).substr(0, 17), kHeadIDs[h - 1]) << h;
  LetWindowTimersRun();
  EXPECT_TRUE(PumpUntil([&] { return TreeEnabled() && BackEnabled(); }, 5s));
}

// A path longer than the request's field is refused by the dialog and
// shown, never cut and sent.
TEST_F(PageHost, HeadDataOfAPathLongerThanTheFieldIsRefusedWithMsg0022) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0321"));
  auto* page = PageOf<CHeadDataReadDlg>("0321");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  fs::path folder = fs::path(zel::ToUtf8(bridgetest::Path(7, true))).parent_path();
  while (folder.string().size() < 520) folder /= std::string(60, 'h');
  fs::create_directories(folder);
  const fs::path file = folder / "HeadData.txt";
  std::string all;
  for (const char* id : kHeadIDs) all += id;
  zel::test::WriteFile(file, all);
  const std::size_t journal = Journal().size();
  {
    FileDialogUser user(zel::ToUtf16(file.string()));
    Press(page, carepanel::kIdHeadDataSet);
    EXPECT_TRUE(user.Answered());
  }
  ASSERT_TRUE(PumpUntil([&] { return BoxCount() >= 1; }, 10s)) << BoxTexts();
  EXPECT_TRUE(SawBox(u"Msg0022")) << BoxTexts();
  EXPECT_EQ(page->m_bTimerRunning, false);
  EXPECT_TRUE(Enabled(page, carepanel::kIdHeadDataSet));
  EXPECT_EQ(Journal().size(), journal);
  LetWindowTimersRun();
  EXPECT_TRUE(PumpUntil([&] { return TreeEnabled() && BackEnabled(); }, 5s));
}

TEST_F(PageHost, CarriageMotorReadingsThatPassFinishAndFailingOnesShowMsg0029WithTheBarAt0) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0471"));
  auto* page = PageOf<CCarriageAdjDlg>("0471");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  struct Case {
    const char* what;
    std::vector<std::uint32_t> readings;  // by mode; empty: the printer's own
    const char16_t* status;
    int bar;
  };
  const Case cases[] = {
      {"passing", {}, u"Finish", 100},
      // Readings whose coefficients have no divisor fail the judgement.
      {"failing", {375, 120, 100, 30, 30, 30}, u"Msg0029", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetEmulator([&](qm_emu::ControlSettings& s) {
      s.motor_readings.clear();
      if (!c.readings.empty()) s.motor_readings[1] = c.readings;
    });
    Press(page, carepanel::kIdCarriageExecute);
    EXPECT_EQ(TextOf(page, carepanel::kIdCarriageStatus), Key(u"Running"));
    EXPECT_FALSE(Enabled(page, carepanel::kIdCarriageExecute));
    EXPECT_FALSE(TreeEnabled());
    ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdCarriageExecute); }, 90s)) << BoxTexts();
    EXPECT_EQ(TextOf(page, carepanel::kIdCarriageStatus), Key(c.status));
    EXPECT_EQ(Progress(page, carepanel::kIdCarriageProgress), c.bar);
    EXPECT_TRUE(PumpUntil([&] { return TreeEnabled() && BackEnabled(); }, 5s));
  }
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
  SetEmulator([](qm_emu::ControlSettings& s) { s.motor_readings.clear(); });
}

// A colour a little inside a control's top-left corner, from the page's
// picture (clear of its text).
std::uint32_t BackgroundOf(carepanel::CMaintenancePage* page, int id) {
  ui::Surface picture;
  if (!ui::ComposeWindow(page->m_hWnd, &picture)) return 0xFFFFFFFFu;
  ui::RECT page_rect{}, r{};
  ui::GetWindowRect(page->m_hWnd, &page_rect);
  ui::GetWindowRect(ui::GetDlgItem(page->m_hWnd, id), &r);
  const int x = r.left - page_rect.left + 2, y = r.top - page_rect.top + 2;
  return picture.Inside(x, y) ? picture.At(x, y) : 0xFFFFFFFEu;
}

TEST_F(PageHost, OperationCheckSendsTheClampedPumpTimeShowsTheSensorAndRestartsOnLeaving) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0432"));
  auto* page = PageOf<CInkSupplyDlg>("0432");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  EXPECT_EQ(page->m_nSelectedCheck, 0);
  EXPECT_EQ(TextOf(page, carepanel::kIdSupplyPumpEdit), "10");
  EXPECT_EQ(TextOf(page, carepanel::kIdSupplyCapMotorEdit), "10");
  EXPECT_EQ(TextOf(page, carepanel::kIdSupplyCappingResult), "-");
  EXPECT_EQ(BackgroundOf(page, carepanel::kIdSupplyCappingResult), 0xC0C0C0u);

  // The pump for 30 s, typed: the printer is asked for its 25 at most.
  Tick(page, carepanel::kIdSupplyCappingRadio, false);
  Tick(page, carepanel::kIdSupplyPumpRadio, true);
  ui::HWND edit = ui::GetDlgItem(page->m_hWnd, carepanel::kIdSupplyPumpEdit);
  ui::SetFocus(edit);
  ui::SendMessageW(edit, ui::EM_SETSEL, 0, -1);
  for (char16_t c : std::u16string(u"30")) ui::SendMessageW(edit, ui::WM_CHAR, c, 1);
  Press(page, carepanel::kIdSupplyExecute);
  EXPECT_EQ(page->m_nSelectedCheck, 1);
  EXPECT_FALSE(Enabled(page, carepanel::kIdSupplyExecute));
  EXPECT_EQ(window_->m_bRestartPending, 1);
  EXPECT_EQ(window_->m_nHeaterSetting, 2);
  ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdSupplyExecute); }, 90s)) << BoxTexts();
  const std::string pump = Lines("stDecompressionPumpMotor");
  EXPECT_NE(pump.find("nInputParam[25]"), std::string::npos) << pump;
  EXPECT_EQ(TextOf(page, carepanel::kIdSupplyCappingResult), "-");  // a motor answer shows nothing

  // The capping unit sensor as the printer answers it: 0, disorder.
  Tick(page, carepanel::kIdSupplyPumpRadio, false);
  Tick(page, carepanel::kIdSupplyCappingRadio, true);
  Press(page, carepanel::kIdSupplyExecute);
  ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdSupplyExecute); }, 90s)) << BoxTexts();
  EXPECT_EQ(page->m_Reply[carepanel::kCappingCheckAt], 1);
  EXPECT_EQ(page->m_Reply[carepanel::kCappingResultAt], 0);
  EXPECT_EQ(TextOf(page, carepanel::kIdSupplyCappingResult), Key(u"Disorder"));
  EXPECT_EQ(BackgroundOf(page, carepanel::kIdSupplyCappingResult), 0xFF8080u);
  EXPECT_EQ(TextOf(page, carepanel::kIdSupplyAidResult), "-");
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
  LetWindowTimersRun();
  EXPECT_TRUE(PumpUntil([&] { return TreeEnabled() && BackEnabled(); }, 5s));

  // Leaving the group of checks: the restart question; Yes restarts the
  // printer with the heater as it is.
  Answer({ui::IDYES});
  ClickItem("044");
  ASSERT_TRUE(PumpUntil([&] { return BoxCount() >= 1; }, 10s));
  EXPECT_TRUE(SawBox(u"Msg0023")) << BoxTexts();
  ASSERT_TRUE(PumpUntil([&] { return window_->m_bRestartPending == 0; }, 120s)) << BoxTexts();
  EXPECT_NE(Lines("RebootPrinterLow - Heater NoSet"), "");
  EXPECT_EQ(window_->m_nHeaterSetting, 0);
}

// The print server's lines of a motor's runs with the parameter.
std::size_t MotorRuns(const std::string& log, const std::string& motor, int parameter) {
  const std::string line = motor + " nErrCode[0] nInputParam[" + std::to_string(parameter) + "]";
  std::size_t n = 0;
  for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
  return n;
}
std::size_t FanRuns(const std::string& log, int parameter) { return MotorRuns(log, "stAdsorbFanMotor", parameter); }

// The capping unit motor's run time as typed: an empty field sends the
// edit's value so far, a number below 10 s the lower limit (the upper one
// is the pump's case above; the printer runs the motor that long).
TEST_F(PageHost, OperationCheckSendsTheCappingMotorTimeWithinItsRange) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0432"));
  auto* page = PageOf<CInkSupplyDlg>("0432");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  Tick(page, carepanel::kIdSupplyCappingRadio, false);
  Tick(page, carepanel::kIdSupplyCapMotorRadio, true);
  const ui::HWND edit = ui::GetDlgItem(page->m_hWnd, carepanel::kIdSupplyCapMotorEdit);
  const struct {
    const char16_t* typed;
    int sent;
  } cases[] = {{u"", 10}, {u"3", 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(zel::ToUtf8(c.typed));
    const auto runs = [&] { return MotorRuns(TraceLog(), "stCappingUnitMotor", c.sent); };
    const auto before = runs();
    ui::SetFocus(edit);
    ui::SendMessageW(edit, ui::EM_SETSEL, 0, -1);
    ui::SendMessageW(edit, ui::WM_CHAR, 0x08, 1);
    for (char16_t ch : std::u16string(c.typed)) ui::SendMessageW(edit, ui::WM_CHAR, ch, 1);
    EXPECT_EQ(TextOf(page, carepanel::kIdSupplyCapMotorEdit), zel::ToUtf8(c.typed));
    Press(page, carepanel::kIdSupplyExecute);
    ASSERT_FALSE(Enabled(page, carepanel::kIdSupplyExecute)) << BoxTexts();
    ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdSupplyExecute); }, 90s)) << BoxTexts();
    EXPECT_EQ(runs(), before + 1);
    EXPECT_EQ(TextOf(page, carepanel::kIdSupplyCappingResult), "-");  // a motor answer changes no result
  }
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
}

// A capping unit whose sensor leaves its state as the carriage caps: the
// check reads "Normal" on its colour; a stuck sensor then "Disorder".
TEST_F(PageHost, OperationCheckShowsAWorkingCappingSensorAsNormal) {
  ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update([](qm_emu::ControlSettings& s) {
    s.sensor_answers[9] = {1, 0};
  }));
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0432"));
  auto* page = PageOf<CInkSupplyDlg>("0432");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  const struct {
    std::vector<std::uint32_t> answers;
    const char16_t* key;
    std::uint32_t background;
  } cases[] = {{{1, 0}, u"Normal", 0x8080FFu}, {{1}, u"Disorder", 0xFF8080u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(zel::ToUtf8(c.key));
    SetEmulator([&](qm_emu::ControlSettings& s) { s.sensor_answers[9] = c.answers; });
    Tick(page, carepanel::kIdSupplyPumpRadio, false);
    Tick(page, carepanel::kIdSupplyCappingRadio, true);
    Press(page, carepanel::kIdSupplyExecute);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdSupplyExecute); }, 90s)) << BoxTexts();
    EXPECT_EQ(TextOf(page, carepanel::kIdSupplyCappingResult), Key(c.key));
    EXPECT_EQ(BackgroundOf(page, carepanel::kIdSupplyCappingResult), c.background);
  }
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
}


// The nozzle check unit as the printer's check finds the nozzles: all
// firing reads "Normal", missing dots on a head "Disorder"; the sensor's
// result is left as it was.
TEST_F(PageHost, OperationCheckShowsTheNozzleCheckUnitsAnswer) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0432"));
  auto* page = PageOf<CInkSupplyDlg>("0432");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  const struct {
    std::vector<std::uint32_t> results;
    const char16_t* key;
    std::uint32_t background;
  } cases[] = {{std::vector<std::uint32_t>(12, 0), u"Normal", 0x8080FFu},
               {{0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0}, u"Disorder", 0xFF8080u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(zel::ToUtf8(c.key));
    SetEmulator([&](qm_emu::ControlSettings& s) { s.aid_results = c.results; });
    Tick(page, carepanel::kIdSupplyCappingRadio, false);
    Tick(page, carepanel::kIdSupplyAidRadio, true);
    Press(page, carepanel::kIdSupplyExecute);
    ASSERT_FALSE(Enabled(page, carepanel::kIdSupplyExecute)) << BoxTexts();
    ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdSupplyExecute); }, 180s)) << BoxTexts();
    EXPECT_EQ(page->m_Reply[400], 1);
    EXPECT_EQ(TextOf(page, carepanel::kIdSupplyAidResult), Key(c.key));
    EXPECT_EQ(BackgroundOf(page, carepanel::kIdSupplyAidResult), c.background);
    EXPECT_EQ(TextOf(page, carepanel::kIdSupplyCappingResult), "-");
  }
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
}

// A printer without the front roll unit: its motor cannot be chosen,
// whatever the page enables after a check.
TEST_F(PageHost, SensorAndMotorCheckKeepsTheFrontRollMotorOffWithoutTheUnit) {
  ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update([](qm_emu::ControlSettings& s) {
    s.front_roll = 0;
  }));
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0431"));
  auto* page = PageOf<CPfChkDlg>("0431");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  const std::uint8_t* status = bridge_->GetClientInfo(printer_, 1010);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status[5], 0);
  const int front_roll = carepanel::kPfRadios[carepanel::kPfFrontRollItem];
  EXPECT_FALSE(Enabled(page, front_roll));
  EXPECT_TRUE(Enabled(page, carepanel::kPfRadios[0]));
  // A sensor check runs; afterwards the item stays off.
  for (int i = 0; i < carepanel::kPfChkItems; ++i)
    ui::SendMessageW(ui::GetDlgItem(page->m_hWnd, carepanel::kPfRadios[i]), ui::BM_SETCHECK,
                     i == 0 ? ui::BST_CHECKED : ui::BST_UNCHECKED, 0);
  Press(page, carepanel::kIdPfExecute);
  ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdPfExecute); }, 90s)) << BoxTexts();
  EXPECT_FALSE(Enabled(page, front_roll));
  EXPECT_TRUE(Enabled(page, carepanel::kPfRadios[0]));
}

TEST_F(PageHost, SensorAndMotorCheckTogglesTheFanAndSwitchesItOffOnceOnLeaving) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0431"));
  auto* page = PageOf<CPfChkDlg>("0431");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  EXPECT_EQ(TextOf(page, carepanel::kIdPfFanState), Key(u"On"));
  EXPECT_EQ(TextOf(page, carepanel::kIdPfAreaWidth), Key(u"UnitFourInch"));
  EXPECT_TRUE(Enabled(page, carepanel::kPfRadios[carepanel::kPfFrontRollItem]));  // the emulated printer has it
  const auto run = [&](int item) {
    for (int i = 0; i < carepanel::kPfChkItems; ++i)
      ui::SendMessageW(ui::GetDlgItem(page->m_hWnd, carepanel::kPfRadios[i]), ui::BM_SETCHECK,
                       i == item ? ui::BST_CHECKED : ui::BST_UNCHECKED, 0);
    Press(page, carepanel::kIdPfExecute);
    ASSERT_FALSE(Enabled(page, carepanel::kIdPfExecute));
    ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdPfExecute); }, 90s)) << BoxTexts();
  };

  // Item 17 twice: on, then off; the text names the next action.
  ASSERT_NO_FATAL_FAILURE(run(carepanel::kPfFanItem));
  EXPECT_EQ(FanRuns(TraceLog(), 1), 1u);
  EXPECT_EQ(TextOf(page, carepanel::kIdPfFanState), Key(u"Off"));
  ASSERT_NO_FATAL_FAILURE(run(carepanel::kPfFanItem));
  EXPECT_EQ(FanRuns(TraceLog(), 0), 1u);
  EXPECT_EQ(TextOf(page, carepanel::kIdPfFanState), Key(u"On"));
  EXPECT_EQ(window_->m_bRestartPending, 1);

  // A sensor: its answer in colour beside it; the others keep theirs.
  ASSERT_NO_FATAL_FAILURE(run(0));
  EXPECT_EQ(page->m_Reply[0], 1);
  const std::string shown = TextOf(page, carepanel::kPfSensorResults[0]);
  EXPECT_EQ(shown, Key(page->m_Reply[8] ? u"Normal" : u"Disorder"));
  EXPECT_EQ(TextOf(page, carepanel::kPfSensorResults[1]), "-");

  // The fan on again, then the engineer leaves within the checks: one
  // fan-off order.
  ASSERT_NO_FATAL_FAILURE(run(carepanel::kPfFanItem));
  EXPECT_EQ(FanRuns(TraceLog(), 1), 2u);
  LetWindowTimersRun();
  ASSERT_TRUE(PumpUntil([&] { return TreeEnabled(); }, 5s));
  ClickItem("0432");
  ASSERT_TRUE(PumpUntil([&] { return zel::ToUtf8(window_->CurrentItemText()).rfind("0432", 0) == 0; }, 10s));
  ASSERT_TRUE(PumpUntil([&] { return FanRuns(TraceLog(), 0) >= 2; }, 30s)) << TraceLog().size();
  Pump(1s);
  EXPECT_EQ(FanRuns(TraceLog(), 0), 2u);
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
}

// Sensors as the printer answers their checks: the paper sensor before the
// rear decurler (item 6) reads whether light comes in, and without paper
// none does; the carriage home detector (item 0, the printer's sensor 29)
// must leave its state as the carriage moves. Each answer in its text and
// colour; the other items keep "-".
TEST_F(PageHost, SensorAndMotorCheckShowsEachSensorsAnswerInItsColour) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0431"));
  auto* page = PageOf<CPfChkDlg>("0431");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  constexpr ui::COLORREF kBlue = ui::RGB(128, 128, 255), kRed = ui::RGB(255, 128, 128);
  const struct {
    int item;
    int sensor;
    std::vector<std::uint32_t> answers;
    const char16_t* key;
    ui::COLORREF colour;
  } cases[] = {
      {6, -1, {}, u"NoLightReceve", kRed},
      {0, 29, {0, 1}, u"Normal", kBlue},
      {0, 29, {1}, u"Disorder", kRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(zel::ToUtf8(c.key));
    SetEmulator([&](qm_emu::ControlSettings& s) {
      s.sensor_answers.clear();
      if (c.sensor >= 0) s.sensor_answers[c.sensor] = c.answers;
    });
    for (int i = 0; i < carepanel::kPfChkItems; ++i)
      ui::SendMessageW(ui::GetDlgItem(page->m_hWnd, carepanel::kPfRadios[i]), ui::BM_SETCHECK,
                       i == c.item ? ui::BST_CHECKED : ui::BST_UNCHECKED, 0);
    Press(page, carepanel::kIdPfExecute);
    ASSERT_FALSE(Enabled(page, carepanel::kIdPfExecute)) << BoxTexts();
    ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdPfExecute); }, 90s)) << BoxTexts();
    const int id = carepanel::kPfSensorResults[c.item];
    EXPECT_EQ(TextOf(page, id), Key(c.key));
    ASSERT_NE(page->Text(id), nullptr);
    EXPECT_EQ(page->Text(id)->TextColorFor(ui::GetDlgItem(page->m_hWnd, id)), c.colour);
    for (int other : {1, 7, 10}) EXPECT_EQ(TextOf(page, carepanel::kPfSensorResults[other]), "-") << other;
  }
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
  SetEmulator([](qm_emu::ControlSettings& s) { s.sensor_answers.clear(); });
}

// The two toggles follow the printer: a refused order leaves their text
// naming the same action; accepted ones send 512, then 2048 for the area.
TEST_F(PageHost, SensorAndMotorCheckTogglesOnlyWhenThePrinterTookTheOrder) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0431"));
  auto* page = PageOf<CPfChkDlg>("0431");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  const auto choose = [&](int item) {
    for (int i = 0; i < carepanel::kPfChkItems; ++i)
      ui::SendMessageW(ui::GetDlgItem(page->m_hWnd, carepanel::kPfRadios[i]), ui::BM_SETCHECK,
                       i == item ? ui::BST_CHECKED : ui::BST_UNCHECKED, 0);
  };

  // Lock 3 released behind the window: the print server refuses both.
  ASSERT_EQ(bridge_->m_pfnZEL_ClientUnlock(printer_, 3), 0);
  const struct {
    int item;
    int id;
    const char16_t* key;
  } refused[] = {{carepanel::kPfFanItem, carepanel::kIdPfFanState, u"On"},
                 {carepanel::kPfAreaItem, carepanel::kIdPfAreaWidth, u"UnitFourInch"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.item);
    const int boxes = BoxCount();
    choose(c.item);
    Press(page, carepanel::kIdPfExecute);
    ASSERT_TRUE(PumpUntil([&] { return BoxCount() > boxes; }, 10s));
    EXPECT_TRUE(SawBox(u"Msg0084")) << BoxTexts();
    EXPECT_EQ(TextOf(page, c.id), Key(c.key));
    EXPECT_TRUE(Enabled(page, carepanel::kIdPfExecute));
  }
  EXPECT_EQ(page->m_bFanNextOff, 1);
  EXPECT_EQ(page->m_bAreaWide, 0);
  EXPECT_EQ(window_->m_bRestartPending, 0);
  ASSERT_EQ(bridge_->m_pfnZEL_ClientLock(printer_, 3), 0);

  // Accepted: four inch, then twelve, the text naming the next width.
  const struct {
    int parameter;
    const char16_t* after;
  } widths[] = {{512, u"UnitTwelveInch"}, {2048, u"UnitFourInch"}};
  for (const auto& w : widths) {
    SCOPED_TRACE(w.parameter);
    choose(carepanel::kPfAreaItem);
    Press(page, carepanel::kIdPfExecute);
    ASSERT_FALSE(Enabled(page, carepanel::kIdPfExecute)) << BoxTexts();
    ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdPfExecute); }, 90s)) << BoxTexts();
    EXPECT_EQ(MotorRuns(TraceLog(), "stAreaSucMotor", w.parameter), 1u);
    EXPECT_EQ(TextOf(page, carepanel::kIdPfAreaWidth), Key(w.after));
  }
  EXPECT_EQ(MotorRuns(TraceLog(), "stAdsorbFanMotor", 1), 0u);
}

// The step buttons that are enabled, by their index in kEmissionButtons.
std::vector<int> EnabledSteps(carepanel::CMaintenancePage* page) {
  std::vector<int> on;
  for (int i = 0; i < 8; ++i)
    if (ui::IsWindowEnabled(ui::GetDlgItem(page->m_hWnd, carepanel::kEmissionButtons[i]))) on.push_back(i);
  return on;
}

TEST_F(PageHost, HeadWashingRunsItsSixStepsInOrderThenShutsThePrinterDownAndCloses) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0325"));
  // Each drain and wash lasts six of the print server's looks at the
  // printer, which must see the printer at work before it counts a step
  // as done.
  SetEmulator([this](qm_emu::ControlSettings& s) { s.operation_ms = OperationMs(); });
  bridge_->m_hSelectWindow = selection_.m_hWnd;
  auto* page = PageOf<CInkEmissionDlg>("0325");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  EXPECT_EQ(EnabledSteps(page), (std::vector<int>{0, 6}));  // both starts
  const std::uint8_t* status = bridge_->GetClientInfo(printer_, 1013);
  ASSERT_NE(status, nullptr);
  ASSERT_GT(static_cast<std::int8_t>(status[145]), 95) << "the emulated tank has room";
  const char16_t* after[6] = {u"ChangeCartridgeDrain", u"ChangeCartridgeCleaning", u"ChangeCartridgeDrain",
                              u"ChangeCartridgeCleaning", u"ChangeCartridgeDrain", u""};
  for (int step = 0; step < 6; ++step) {
    SCOPED_TRACE(step + 1);
    ASSERT_EQ(EnabledSteps(page), step == 0 ? (std::vector<int>{0, 6}) : (std::vector<int>{step}));
    Press(page, carepanel::kEmissionButtons[step]);
    EXPECT_EQ(EnabledSteps(page), std::vector<int>{});
    EXPECT_FALSE(BackEnabled());
    EXPECT_FALSE(TreeEnabled());
    if (step == 5) break;
    ASSERT_TRUE(PumpUntil([&] { return !EnabledSteps(page).empty(); }, 60s)) << BoxTexts() << Lines("HeadClean");
    EXPECT_EQ(TextOf(page, carepanel::kIdEmissionStatus), Key(after[step]));
    EXPECT_EQ(Progress(page, carepanel::kIdEmissionProgress), 1000);
    LetWindowTimersRun();
    EXPECT_TRUE(BackEnabled());
    EXPECT_FALSE(TreeEnabled());  // only Back leaves the page once it began
  }
  // The last drain: the selection window is asked to shut the printer
  // down and the maintenance window closes.
  ASSERT_TRUE(PumpUntil([&] { return !info_ || !info_->m_pMaintenance; }, 60s)) << BoxTexts();
  EXPECT_TRUE(selection_.Got(0x8010));
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
}

// A drain that fails at the printer (error 17, a jam that allows no
// automatic retry) sends the page back to both starts; only Back is freed,
// the tree stays locked once a sequence has begun.
TEST_F(PageHost, HeadWashingWhoseDrainFailsReturnsToTheStartsWithTheTreeLocked) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0325"));
  SetEmulator([this](qm_emu::ControlSettings& s) { s.operation_ms = OperationMs(); });
  auto* page = PageOf<CInkEmissionDlg>("0325");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  Press(page, carepanel::kEmissionButtons[0]);
  ASSERT_TRUE(PumpUntil([&] { return !EnabledSteps(page).empty(); }, 60s)) << BoxTexts();
  ASSERT_EQ(EnabledSteps(page), std::vector<int>{1});
  Press(page, carepanel::kEmissionButtons[1]);
  ASSERT_EQ(EnabledSteps(page), std::vector<int>{});
  SetEmulator([](qm_emu::ControlSettings& s) { s.errors = qm_emu::Bytes{17}; });
  ASSERT_TRUE(PumpUntil([&] { return !EnabledSteps(page).empty(); }, 60s)) << BoxTexts() << Lines("HeadClean");
  EXPECT_EQ(TextOf(page, carepanel::kIdEmissionStatus), Key(u"Msg0029"));
  EXPECT_EQ(EnabledSteps(page), (std::vector<int>{0, 6}));
  EXPECT_EQ(page->m_nNextStep, 1);
  EXPECT_EQ(Progress(page, carepanel::kIdEmissionProgress), 0);
  LetWindowTimersRun();
  EXPECT_TRUE(BackEnabled());
  EXPECT_FALSE(TreeEnabled());
  EXPECT_NE(info_->m_pMaintenance, nullptr);  // nothing shut down
  ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").ClearFaults());
}

// A start asks for room in the maintenance tank above its limit: the tank
// value at the limit refuses it with "Msg0067", one above starts. The tank
// value comes from the printer's ink status.
class InkEmissionHost : public PageHost {
 protected:
  void TankLimitOfAStart(int button, int limit, int next) {
    ASSERT_NO_FATAL_FAILURE(OpenOn(u"0325"));
    auto* page = PageOf<CInkEmissionDlg>("0325");
    ASSERT_NE(page, nullptr);
    LetWindowTimersRun();
    const auto tank = [&] {
      const std::uint8_t* status = bridge_->GetClientInfo(printer_, 1013);
      return status ? static_cast<int>(static_cast<std::int8_t>(status[145])) : -1;
    };
    SetEmulator([&](qm_emu::ControlSettings& s) { s.tank_remain = limit; });
    ASSERT_TRUE(PumpUntil([&] { return tank() == limit; }, 30s)) << tank();
    Press(page, carepanel::kEmissionButtons[button]);
    ASSERT_TRUE(PumpUntil([&] { return BoxCount() >= 1; }, 10s));
    EXPECT_TRUE(SawBox(u"Msg0067")) << BoxTexts();
    EXPECT_EQ(EnabledSteps(page), (std::vector<int>{0, 6}));  // nothing ordered
    EXPECT_EQ(page->m_nNextStep, 1);

    SetEmulator([&](qm_emu::ControlSettings& s) { s.tank_remain = limit + 1; });
    ASSERT_TRUE(PumpUntil([&] { return tank() == limit + 1; }, 30s)) << tank();
    Press(page, carepanel::kEmissionButtons[button]);
    EXPECT_EQ(EnabledSteps(page), std::vector<int>{});
    ASSERT_TRUE(PumpUntil([&] { return !EnabledSteps(page).empty(); }, 60s)) << BoxTexts();
    EXPECT_EQ(page->m_nNextStep, next);
    EXPECT_EQ(BoxCount(), 1) << BoxTexts();
    SetEmulator([](qm_emu::ControlSettings& s) { s.tank_remain.reset(); });
  }
};

TEST_F(InkEmissionHost, HeadWashingStartsOnlyWithTheTankAbove95) { TankLimitOfAStart(0, 95, 2); }
TEST_F(InkEmissionHost, InkDischargeStartsOnlyWithTheTankAbove40) { TankLimitOfAStart(6, 40, 7); }

// A cartridge that does not fit the washing step (the printer reports its
// remaining ink as 'f'): the print server answers -5500 and the same step
// can be tried again once the right cartridge is in.
TEST_F(PageHost, HeadWashingKeepsAStepWhoseCartridgeDoesNotMatch) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0325"));
  SetEmulator([this](qm_emu::ControlSettings& s) { s.operation_ms = OperationMs(); });
  auto* page = PageOf<CInkEmissionDlg>("0325");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  for (int step = 0; step < 2; ++step) {
    Press(page, carepanel::kEmissionButtons[step]);
    ASSERT_TRUE(PumpUntil([&] { return !EnabledSteps(page).empty(); }, 60s)) << BoxTexts();
  }
  ASSERT_EQ(EnabledSteps(page), std::vector<int>{2});
  SetEmulator([](qm_emu::ControlSettings& s) { s.ink_levels = qm_emu::Bytes{80, 80, 102, 80, 80, 80}; });
  Press(page, carepanel::kEmissionButtons[2]);
  ASSERT_TRUE(PumpUntil([&] { return !EnabledSteps(page).empty(); }, 60s)) << BoxTexts();
  EXPECT_EQ(TextOf(page, carepanel::kIdEmissionStatus), Key(u"Error") + Key(u"ChangeCartridgeCleaning"));
  EXPECT_EQ(EnabledSteps(page), std::vector<int>{2});
  EXPECT_EQ(page->m_nNextStep, 3);
  EXPECT_EQ(Progress(page, carepanel::kIdEmissionProgress), 0);

  // The right cartridge in: the same step goes on.
  SetEmulator([](qm_emu::ControlSettings& s) { s.ink_levels = qm_emu::Bytes{80, 80, 80, 80, 80, 80}; });
  Press(page, carepanel::kEmissionButtons[2]);
  ASSERT_TRUE(PumpUntil([&] { return !EnabledSteps(page).empty(); }, 60s)) << BoxTexts();
  EXPECT_EQ(EnabledSteps(page), std::vector<int>{3});
  EXPECT_EQ(TextOf(page, carepanel::kIdEmissionStatus), Key(u"ChangeCartridgeDrain"));
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
}

}  // namespace
