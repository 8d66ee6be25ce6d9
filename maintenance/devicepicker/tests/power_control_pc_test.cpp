// The start-up and shut-down work of DevicePicker's dialogs over
// StationAgent and a control PC with the emulated printer, reported to a
// window standing for the dialog: a printer off line is locked, checked up
// and started; then its shut-down saves its data and ends it.
#include "maintenance/carepanel/tests/info_control_pc_fixture.h"
#include "maintenance/devicepicker/child_dialogs.h"
#include "maintenance/devicepicker/picker_common.h"
#include "emulator/emulator_control.h"

namespace carepaneltest {
namespace {

class PowerControlPc : public InfoWindowControlPc {
 protected:
  void ReleaseModule() override {
    if (sink_.m_hWnd) sink_.DestroyWindow();
    InfoWindowControlPc::ReleaseModule();
  }
  void MakeBridge() {
    const std::u16string settings = Path(7, true);
    fs::create_directories(fs::path(ToUtf8(settings)).parent_path());
    WriteXmlValue(settings.c_str(), u"Word", u"0x10000");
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
  Selection sink_;
};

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
    EXPECT_EQ(result, 0);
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

}  // namespace
}  // namespace carepaneltest
