// The start-up and shut-down work of DevicePicker's dialogs over
// StationAgent and a control PC with the emulated printer, reported to a
// window standing for the dialog: a printer off line is locked, checked up
// and started; then its shut-down saves its data and ends it.
#include "maintenance/carepanel/tests/info_control_pc_fixture.h"
#include <atomic>
#include <linux/capability.h>
#include <sys/prctl.h>

#include "maintenance/devicepicker/child_dialogs.h"
#include "maintenance/devicepicker/picker_common.h"
#include "emulator/emulator_control.h"
#include "emulator/emulator_files.h"
#include "emulator/printer_state.h"
#include "platform/root.h"

#include <sstream>

namespace carepaneltest {
namespace {

class PowerControlPc : public InfoWindowControlPc {
 protected:
  // The start-up and shut-down orders end on the print server's look at
  // the printer: the page host's quarter-second looks, still longer than
  // the emulator's mechanical operations and shorter than its start-ups
  // below.
  PowerControlPc() { UsePageHostLooks(); }
  void ReleaseModule() override {
    if (sink_.m_hWnd) sink_.DestroyWindow();
    InfoWindowControlPc::ReleaseModule();
  }
  void MakeBridge() {
    const std::u16string settings = Path(7, true);
    fs::create_directories(fs::path(ToUtf8(settings)).parent_path());
    WriteXmlValue(settings.c_str(), u"Word", u"0x10000");
    // The emulator has no control PC to go down after its system shut-down:
    // the dialog tells its end 1.5 s after it instead of 30 s.
    WriteXmlValue(settings.c_str(), u"PowerOffWaitTime", u"1500");
    // A finished shut-down's full bar shows a tenth of a second, not 1.5 s.
    WriteXmlValue(settings.c_str(), u"ShutDownEndShowTime", u"100");
    bridge_ = std::make_unique<CDataInterface>(settings.c_str(), Path(13).c_str(), Path(3).c_str());
    ASSERT_EQ(bridge_->m_iClientInitState, 0);
    ui::RegisterPredefinedClasses();
    ASSERT_TRUE(sink_.CreateEx(0, u"Static", u"sink", ui::WS_POPUP, ui::RECT{0, 0, 10, 10}, nullptr, 0));
  }
  std::vector<ui::WPARAM> Of(ui::UINT msg) const {
    std::vector<ui::WPARAM> out;
    for (const auto& m : sink_.got)
      if (m.first == msg) out.push_back(m.second);
    return out;
  }
  static bool Has(const std::vector<ui::WPARAM>& v, ui::WPARAM x) { return std::find(v.begin(), v.end(), x) != v.end(); }
  // The start-up thread's work of a normal start reported to the sink;
  // its result once it has reported its end.
  void StartUpOnSink(std::optional<int>* out) {
    sink_.got.clear();
    devicepicker::CtrlPcTarget target{};
    devicepicker::StartUpContext start;
    start.bridge = bridge_.get();
    start.target = &target;
    start.dialog = sink_.m_hWnd;
    start.printer = P();
    start.kind = 1;
    std::atomic<int> status_index{0};
    start.status_index = &status_index;
    std::atomic<int> result{1};
    std::thread worker([&] { result = devicepicker::RunStartUp(&start); });
    const bool ended = PumpUntil([&] { return !Of(devicepicker::UM_END_STARTUP).empty(); }, 300s);
    worker.join();
    ASSERT_TRUE(ended);
    *out = result.load();
  }
  // The printer off line, as after its power-on.
  void OffLine() {
    ASSERT_TRUE(PumpUntil([&] { return bridge_->m_pfnZEL_ClientGetPrinterState(P()) == 0; }, 120s))
        << bridge_->m_pfnZEL_ClientGetPrinterState(P());
  }
  // The start-up dialog of a normal start with its inspection passed: the
  // start-up runs (during_checkup called once its checkup shows); true
  // once it has ended (its OK enabled again or the dialog gone). The
  // status text then.
  bool StartedByDialog(std::string* status, const std::function<void()>& during_checkup) {
    devicepicker::CStartUpDlg* slot = nullptr;
    const devicepicker::CtrlPcTarget target{};
    if (!devicepicker::OpenStartUpDialog(&sink_, &slot, target, 1, bridge_.get(), P()) || !slot) return false;
    const ui::HWND dlg = reinterpret_cast<ui::CWnd*>(slot)->m_hWnd;
    Click(dlg, 1063);
    const std::string checkup = ToUtf8(String(devicepicker::StartUpStatusKey(3)));
    if (!PumpUntil([&] { return !slot || Text(dlg, 1058) == checkup; }, 120s)) return false;
    during_checkup();
    const bool ended = PumpUntil([&] { return !slot || ui::IsWindowEnabled(ui::GetDlgItem(dlg, 1063)); }, 300s);
    if (slot) {
      *status = Text(dlg, 1058);
      Click(dlg, 1063);  // the error acknowledged
      PumpUntil([&] { return slot == nullptr; }, 30s);
    }
    return ended;
  }
  Selection sink_;
};

// The status text of a start-up whose checkup fails with the printer's
// fatal error shows the error's text and the code's four bytes as the
// print server reads them.
TEST_F(PowerControlPc, ACheckupFailingWithAFatalErrorShowsItsTextAndCode) {
  WritePrinterList();
  ASSERT_NO_FATAL_FAILURE(StartAgent());
  // Another maintenance program keeps the printer polled: its events, the
  // fatal error among them, are at hand.
  client_ = std::make_unique<apitest::ApiClient>();
  ASSERT_TRUE(client_->Ready());
  ASSERT_EQ(client_->AskCode("init 1"), 0);
  ASSERT_TRUE(WaitFor([&] {
    client_->Ask("connect " + Id());
    return client_->Ask("status " + Id() + " 1003").rfind("0 1003 ", 0) == 0;
  }, 90s)) << Lines("Polling");
  ASSERT_NO_FATAL_FAILURE(MakeBridge());
  // A checkup long enough for the fault to come during it.
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  ASSERT_TRUE(emulator.Update([&](qm_emu::ControlSettings& s) { s.checkup_ms = 8000; }));
  ASSERT_NO_FATAL_FAILURE(OffLine());
  const std::uint32_t code = 0x050A0102;  // service error 6107 as the printer reports it
  std::string status;
  ASSERT_TRUE(StartedByDialog(&status, [&] {
    ASSERT_TRUE(emulator.Update([&](qm_emu::ControlSettings& s) {
      s.fatal_error = code;
      s.errors = qm_emu::Bytes{0};
      s.error_status = qm_emu::kStatusError;
    }));
  })) << Lines("StartUpDlg");
  ASSERT_FALSE(status.empty()) << Lines("StartUpDlg");
  // The text of the result's status, then the code on a line of its own.
  const std::string code_line = "\n(CODE:02010a05)";
  ASSERT_GE(status.size(), code_line.size());
  EXPECT_EQ(status.substr(status.size() - code_line.size()), code_line) << status << Lines("StartUpDlg");
  bool known = false;
  for (int index = 5; index <= 12; ++index)
    known = known || status == ToUtf8(String(devicepicker::StartUpStatusKey(index))) + code_line;
  EXPECT_TRUE(known) << status;
}

// A printer whose start-up lock is refused (-8004) but whose checkup
// succeeds counts as started: no status error, the end reported with 0.
TEST_F(PowerControlPc, ALockRefusedWithAWorkingCheckupEndsAsSuccess) {
  // Started already: the print server's state machine refuses the
  // start-up's lock.
  ASSERT_NO_FATAL_FAILURE(PolledPrinter());
  ASSERT_NO_FATAL_FAILURE(MakeBridge());
  std::optional<int> result;
  ASSERT_NO_FATAL_FAILURE(StartUpOnSink(&result));
  EXPECT_EQ(result, std::optional<int>(0)) << Lines("StartUpDlg");
  EXPECT_NE(Lines("ClientLock Fail : code = -8004"), "") << Lines("StartUpDlg");
  EXPECT_EQ(Of(devicepicker::UM_END_STARTUP), std::vector<ui::WPARAM>{static_cast<ui::WPARAM>(P())});
  for (const ui::WPARAM s : Of(devicepicker::UM_STARTUP_STATUS)) EXPECT_LT(s, 5u) << "a status error";
}

// The shut-down dialog run modally through its export: the guidance by
// the reminders due, then the mechanism stop, the backup and the system
// shut-down; first with lock 3 held by another client.
class ShutDownControlPc : public PowerControlPc {
 protected:
  void SetUp() override {
    // Nothing powers off: the print server gets no right to.
    if (prctl(PR_CAPBSET_READ, CAP_SYS_BOOT, 0, 0, 0) == 1) {
      ASSERT_EQ(prctl(PR_CAPBSET_DROP, CAP_SYS_BOOT, 0, 0, 0), 0);
    }
    PowerControlPc::SetUp();
  }
  // The texts the dialog shows at each OK until it runs the shut-down, and
  // its end; the user's OK after an error.
  // The shut-down dialog a user goes through, pressing OK at each step of
  // the guidance, and OK once more on an error the shut-down shows: the
  // status texts it showed, in order, and "(ended)" when it closed by
  // itself. The texts are read on the dialog's own thread before each
  // message it takes (a hook), so that one the next message replaces is
  // not missed however late the user looks.
  std::vector<std::string> Guidance() {
    using DispShutDownFn = void (*)(std::int32_t, CDataInterface*, std::int32_t);
    zel::LoadedModule picker(ToUtf8(Path(15)));
    const auto disp = picker.Function<DispShutDownFn>("DispShutDownDlg");
    EXPECT_NE(disp, nullptr);
    if (!disp) return {};
    std::vector<std::string> shown;
    std::atomic<bool> finished{false}, ended{false};
    auto run = [&] {
      ui::HWND dlg = nullptr;
      if (!WaitFor([&] { return (dlg = ShutDownDialog()) != nullptr; }, 60s)) return;
      const ui::HWND ok = ui::GetDlgItem(dlg, 1065);
      // The guidance ends with the step that starts the shut-down.
      const std::string last_step = T(u"Msg0089");
      for (int step = 0; step < 8 && ui::IsWindow(dlg); ++step) {
        const std::string before = Text(dlg, 1059);
        if (!ui::IsWindowEnabled(ok)) break;
        ui::PostMessageW(dlg, ui::WM_COMMAND, 1065, 0);
        WaitFor([&] { return !ui::IsWindow(dlg) || Text(dlg, 1059) != before; }, 30s);
        if (before == last_step) break;
      }
      // Its end: gone, or an error shown with OK enabled.
      WaitFor([&] { return !ui::IsWindow(dlg) || ui::IsWindowEnabled(ok); }, 300s);
      if (ui::IsWindow(dlg))
        ui::PostMessageW(dlg, ui::WM_COMMAND, 1065, 0);
      else
        ended = true;
    };
    g_shown = &shown;
    const ui::HHOOK hook = ui::SetWindowsHookExW(ui::WH_GETMESSAGE, RecordShown, nullptr, 0);
    EXPECT_NE(hook, nullptr);
    std::thread user([&] {
      run();
      finished = true;
    });
    disp(1, bridge_.get(), P());
    // The user may be reading the dialog's text when it closes: that read
    // waits on this thread's messages, so they are handled until it ends.
    PumpUntil([&] { return finished.load(); }, 330s);
    user.join();
    ui::UnhookWindowsHookEx(hook);
    g_shown = nullptr;
    if (ended) shown.push_back("(ended)");
    return shown;
  }
  static ui::HWND ShutDownDialog() {
    for (ui::HWND w = ui::GetWindow(ui::GetDesktopWindow(), ui::GW_CHILD); w; w = ui::GetWindow(w, ui::GW_HWNDNEXT))
      if (ToUtf8(ui::GetWindowTextString(w)).find("[P0006]") != std::string::npos && ui::IsWindowVisible(w)) return w;
    return ui::HWND{};
  }
  static inline std::vector<std::string>* g_shown = nullptr;
  static ui::LRESULT RecordShown(int code, ui::WPARAM w, ui::LPARAM l) {
    if (code == ui::HC_ACTION && g_shown) {
      if (const ui::HWND dlg = ShutDownDialog()) {
        const std::string text = Text(dlg, 1059);
        if (!text.empty() && (g_shown->empty() || g_shown->back() != text)) g_shown->push_back(text);
      }
    }
    return ui::CallNextHookEx(nullptr, code, w, l);
  }
  std::string Key(const char* name) const { return std::string(name) + "-" + Id(); }
  // The maintenance IDs the print server has carried out, in order.
  std::vector<int> Orders() const {
    std::vector<int> ids;
    std::istringstream in(Lines("CPrinterUnitCtrl::ExecuteMaintenance"));
    for (std::string line; std::getline(in, line);)
      if (const auto at = line.find("mainteID "); at != std::string::npos) ids.push_back(std::atoi(line.c_str() + at + 9));
    return ids;
  }
  std::string T(const char16_t* key) { return ToUtf8(String(key)); }
  // The printer with a control PC, whose system shut-down ends in a
  // power-off when the print server's ShutdownFlag says so; the print
  // server reads both when it starts.
  void PrinterWithControlPc(int shutdown_flag) {
    char16_t data[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetAppDataPath(2, data), 0);
    const std::u16string info = (fs::path(ToUtf8(data)) / "ZELPrinterInfo.ini").u16string();
    {
      CZELFileUtility file(info.c_str(), ZEL_FILE_READWRITEMODE, ZEL_FILE_OPTION_NONE);
      ASSERT_EQ(file.WriteInt(u"Printer", u"HasControlPC", 1), 0);
    }
    ASSERT_NO_FATAL_FAILURE(SetServerKey(u"PrinterControl", u"ShutdownFlag", shutdown_flag));
    ASSERT_NO_FATAL_FAILURE(RestartPrintHub());
    ASSERT_NO_FATAL_FAILURE(PolledPrinter());
    ASSERT_NO_FATAL_FAILURE(MakeBridge());
    ASSERT_NE(bridge_->GetSavedPrinters(), nullptr);
  }
  // The trace lines written so far are in the log: a probe written after
  // them has arrived.
  void TraceSettled() {
    const std::string probe = "probe-" + std::to_string(++probes_);
    ASSERT_TRUE(WaitFor([&] {
      Child w({Bin("trace_test_writer"), "lines", "1", "1", probe});
      w.Wait();
      return TraceLog().find(probe) != std::string::npos;
    }, 60s));
  }
  int probes_ = 0;
};

TEST_F(ShutDownControlPc, GuidanceByTheRemindersThenTheOrdersAndTheEmulatorShutsDown) {
  ASSERT_NO_FATAL_FAILURE(PrinterWithControlPc(1));
  const std::u16string settings = Path(7, true);
  // The day number of the saved record's time.
  const std::uint8_t* record = devicepicker::SavedRecordOf(bridge_.get(), P());
  ASSERT_NE(record, nullptr);
  const std::int64_t m = devicepicker::DayNumber(std::time(nullptr), devicepicker::RecordTime(record));
  const std::u16string key30 = ToUtf16(Key("DateShown30DaysMaintenace"));
  const std::u16string key180 = ToUtf16(Key("DateShown180DaysMaintenace"));

  // Neither reminder due (both shown in this block): the short guidance;
  // lock 3 held by another client refuses the shut-down, nothing ordered.
  WriteXmlIntValue(settings.c_str(), key30.c_str(), static_cast<int>(m));
  WriteXmlIntValue(settings.c_str(), key180.c_str(), static_cast<int>(m));
  ASSERT_EQ(client_->AskCode("lock " + Id() + " 3"), 0);
  const std::vector<int> before = Orders();
  const auto refused = Guidance();
  EXPECT_EQ(refused, (std::vector<std::string>{T(u"Msg0030"), T(u"Msg0060"), T(u"Msg0089"), T(u"Msg0024"),
                                               T(u"Msg0045")}));
  EXPECT_EQ(Orders(), before);
  EXPECT_NE(Lines("ClientLock Fail : code = "), "");
  EXPECT_EQ(ReadXmlIntValue(settings.c_str(), key30.c_str()), m);
  ASSERT_EQ(client_->AskCode("unlock " + Id() + " 3"), 0);

  // Both due (shown last in a later block): every guidance step, stored
  // with today's day number; then IDs 2, 31 and 3.
  WriteXmlIntValue(settings.c_str(), key30.c_str(), static_cast<int>((m / 30 + 2) * 30));
  WriteXmlIntValue(settings.c_str(), key180.c_str(), static_cast<int>((m / 180 + 2) * 180));
  const auto shut = Guidance();
  EXPECT_EQ(shut, (std::vector<std::string>{T(u"Msg0030"), T(u"Msg0060"), T(u"Msg0086"), T(u"Msg0087"),
                                            T(u"Msg0088"), T(u"Msg0089"), T(u"Msg0024"), T(u"Msg0025"), "(ended)"}))
      << Lines("ShutDownDlg");
  EXPECT_EQ(ReadXmlIntValue(settings.c_str(), key30.c_str()), m);
  EXPECT_EQ(ReadXmlIntValue(settings.c_str(), key180.c_str()), m);
  const std::vector<int> all = Orders();
  ASSERT_GE(all.size(), before.size());
  const std::vector<int> ordered(all.begin() + static_cast<std::ptrdiff_t>(before.size()), all.end());
  // ID 31 is StationCore's: it fetches the working records (ID 25) from
  // the print server between the mechanism's and the system's shut-down.
  ASSERT_GE(ordered.size(), 3u) << ::testing::PrintToString(all);
  EXPECT_EQ(ordered.front(), 2) << ::testing::PrintToString(all);
  EXPECT_EQ(ordered.back(), 3) << ::testing::PrintToString(all);
  EXPECT_TRUE(std::all_of(ordered.begin() + 1, ordered.end() - 1, [](int id) { return id == 25; }))
      << ::testing::PrintToString(all);
  EXPECT_EQ(Count(Lines("CZELClientPrinterMaintenance::GetWorkingRecordFiles"), " in:"), 1u);
  // The emulator's system shut-down leaves it in its update state.
  const fs::path state_file = qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder() / qm_emu::kStateFile;
  qm_emu::PrinterState state = qm_emu::DefaultState(u"QM-8200");
  ASSERT_TRUE(WaitFor([&] {
    qm_emu::ParseState(zel::test::ReadFile(state_file), &state);
    return state.mode == qm_emu::kStatusUpdate;
  }, 60s)) << state.mode;
  // ShutdownFlag 1 (the default): the print server powers off, refused here.
  ASSERT_TRUE(WaitFor([&] { return Lines("power off:") != ""; }, 60s)) << Lines("StartShutdown");
  EXPECT_FALSE(fs::exists(zel::RunFolder() / "power.request"));
}

TEST_F(PowerControlPc, AnOffLinePrinterStartsAndThenShutsDown) {
  WritePrinterList();
  ASSERT_NO_FATAL_FAILURE(StartAgent());
  ASSERT_NO_FATAL_FAILURE(MakeBridge());

  // The ready watch polls the state once a second: start-ups shorter
  // than, as long as and longer than its poll. Whether it sees state 7,
  // its status 4 and phase 3 come together.
  const std::uint32_t timings[] = {300, 1000, 4000};
  for (const auto& t : timings) {
    SCOPED_TRACE(t);
    ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update(
        [&](qm_emu::ControlSettings& c) {
          c.checkup_ms = t;
          c.status.reset();
        }));
    ASSERT_TRUE(PumpUntil([&] { return bridge_->m_pfnZEL_ClientGetPrinterState(P()) == 0; }, 120s))
        << bridge_->m_pfnZEL_ClientGetPrinterState(P());
    sink_.got.clear();
    std::optional<int> result;
    ASSERT_NO_FATAL_FAILURE(StartUpOnSink(&result));
    EXPECT_EQ(result, std::optional<int>(0));
    const auto statuses = Of(devicepicker::UM_STARTUP_STATUS);
    EXPECT_TRUE(Has(statuses, 3));  // the checkup
    const auto phases = Of(devicepicker::UM_STARTUP_PHASE);
    // State 7 seen by the ready watch gives status 4 and phase 3 together.
    const bool ready = Has(statuses, 4);
    const std::vector<ui::WPARAM> want = ready ? std::vector<ui::WPARAM>{1, 2, 3} : std::vector<ui::WPARAM>{1, 2};
    EXPECT_EQ(phases, want);
    EXPECT_EQ(Of(devicepicker::UM_END_STARTUP), std::vector<ui::WPARAM>{static_cast<ui::WPARAM>(P())});
    EXPECT_FALSE(Has(statuses, 5));
    EXPECT_NE(bridge_->m_pfnZEL_ClientGetPrinterState(P()), 0);
    // The start-up's lock is released: another lock of this PC is taken.
    EXPECT_EQ(bridge_->m_pfnZEL_ClientLock(P(), 3), 0);
    EXPECT_EQ(bridge_->m_pfnZEL_ClientUnlock(P(), 3), 0);

    sink_.got.clear();
    devicepicker::ShutDownContext stop{bridge_.get(), sink_.m_hWnd, P(), 1, 0};
    std::atomic<int> stopped{1};
    std::thread shutter([&] { stopped = devicepicker::RunShutDown(stop); });
    const bool shut = PumpUntil([&] { return !Of(devicepicker::UM_END_SHUTDOWN).empty(); }, 300s);
    shutter.join();
    ASSERT_TRUE(shut);
    EXPECT_EQ(stopped, 0);
    EXPECT_TRUE(Has(Of(devicepicker::UM_SHUTDOWN_STATUS), 2));  // the data backup
    EXPECT_FALSE(Has(Of(devicepicker::UM_SHUTDOWN_STATUS), 4));
  }
}

// ShutdownFlag 0: the same shut-down leaves the power on; the print server
// does not even try.
TEST_F(ShutDownControlPc, WithShutdownFlagZeroThePrintServerLeavesThePowerOn) {
  ASSERT_NO_FATAL_FAILURE(PrinterWithControlPc(0));
  const std::u16string settings = Path(7, true);
  const std::int64_t m = devicepicker::DayNumber(
      std::time(nullptr), devicepicker::RecordTime(devicepicker::SavedRecordOf(bridge_.get(), P())));
  for (const char* name : {"DateShown30DaysMaintenace", "DateShown180DaysMaintenace"})
    WriteXmlIntValue(settings.c_str(), ToUtf16(Key(name)).c_str(), static_cast<int>(m));
  const std::vector<int> before = Orders();
  EXPECT_EQ(Guidance(), (std::vector<std::string>{T(u"Msg0030"), T(u"Msg0060"), T(u"Msg0089"), T(u"Msg0024"),
                                                 T(u"Msg0025"), "(ended)"}))
      << Lines("ShutDownDlg");
  const std::vector<int> all = Orders();
  ASSERT_GE(all.size(), before.size() + 2);
  EXPECT_EQ(all[before.size()], 2);
  EXPECT_EQ(all.back(), 3);
  ASSERT_NO_FATAL_FAILURE(TraceSettled());
  EXPECT_EQ(Lines("CMaintenanceFacade::StartShutdown"), "");
  EXPECT_FALSE(fs::exists(zel::RunFolder() / "power.request"));
}

}  // namespace
}  // namespace carepaneltest
