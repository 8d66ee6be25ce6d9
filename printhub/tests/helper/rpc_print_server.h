#pragma once
// A print server on its RPC interface in this process, with the notifier on
// LinkHost's recording stand-in and printer 7 on the emulator: the fixture
// of the tests that act as an operator PC. The maintenance clock runs at
// the given speed while a test runs.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/rpc_binding_info.h"
#include "common/rpc_client.h"
#include "emulator/emulated_printer.h"
#include "emulator/emulator_control.h"
#include "emulator/printer_model.h"
#include "link/standin/recording_com_server.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/wait_clock.h"
#include "printhub/maintenance/maintenance_clock.h"
#include "printhub/notification/notify_status.h"
#include "printhub/service/print_server_interface.h"
#include "printhub/service/print_server_stubs.h"
#include "printhub/service/pss_service_module.h"
#include "printhub/service/rpc_pss_service.h"
#include "printhub/tests/helper/test_printer.h"
#include "printhub/tests/helper/unit_printer.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/printer_unit_owner.h"
#include "printhub/unit/status_monitor.h"
#include "testsupport/staged_root.h"

namespace printhub_test {

// The machine control's waits on the printer sped up like the maintenance
// clock: a poll of a second lasts 1/speed s. One clock a speed, kept for
// the process, as a request may still wait on it when a test ends.
class ScaledWaitClock : public IWaitClock {
 public:
  static ScaledWaitClock* ForSpeed(int speed) {
    static std::mutex lock;
    static std::map<int, std::unique_ptr<ScaledWaitClock>> clocks;
    std::lock_guard lk(lock);
    auto& clock = clocks[speed];
    if (!clock) clock.reset(new ScaledWaitClock(speed));
    return clock.get();
  }
  Clock::time_point Now() override { return start_ + (Clock::now() - start_) * speed_; }
  void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration / speed_); }

 private:
  explicit ScaledWaitClock(int speed) : speed_(speed < 1 ? 1 : speed) {}
  const int speed_;
  const Clock::time_point start_ = Clock::now();
};

class RpcPrintServer : public ::testing::Test {
 protected:
  static constexpr std::int32_t kPrinter = 7;

  explicit RpcPrintServer(int clock_speed) : clock_speed_(clock_speed) {}

  void SetUp() override {
    WritePrinterInfo(kPrinter);
    QuickStatusPolls(status_poll_ms_);
    queue_ = EmulatedPrinter(PrinterRecord(kPrinter, u"QM-8200 Queue"));
    linkhost_standin::Recorder::Reset();
    ASSERT_EQ(CNotifyStatus::get().Initialize(), 0);
    CPssServiceModule module;
    ASSERT_EQ(module.PreMessageLoop(0), kPssOk);
    ASSERT_EQ(CRpcPssService::GetInstance()->Listen(1, 1234, true), 1);
    info_.Set(u"ncacn_np", u"", printserver::kEndpoint);
    ASSERT_EQ(client_.Binding(info_, &g_hPrintServerBinding), 1);
    CMaintenanceClock::SetSpeed(clock_speed_);
  }
  void TearDown() override {
    CMaintenanceClock::SetSpeed(1);
    client_.Finalize(true);
    CRpcPssService::GetInstance()->Finalize(true);
    if (CPrinterUnitCtrl* unit = Unit()) {
      if (IMachineCtrlIF* mc = unit->GetMachineCtrl()) mc->SetWaitClock(nullptr);
      if (CStatusMonitor* monitor = unit->GetStatusMonitor()) {
        monitor->StopMonitoring();
        monitor->PollPrinterStatus(0);  // returns once a poll under way has ended
      }
    }
    linkhost_standin::Recorder::Reset();
    QuickStatusPolls(2000);
  }

  int ClockSpeed() const { return clock_speed_; }
  static CPrinterUnitCtrl* Unit() {
    return dynamic_cast<CPrinterUnitCtrl*>(CPrinterUnitOwner::get().GetPrinterUnit(kPrinter));
  }
  qm_emu::EmulatorControl Emulator() { return qm_emu::EmulatorControl::ForPrinter(u"QM-8200 Queue"); }
  // The settings the emulated printer keeps by command name.
  std::map<std::string, std::string> EmulatorSettings() {
    std::map<std::string, std::string> settings;
    qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue")->Inspect([&](qm_emu::PrinterModel& m) {
      settings = m.State().settings;
    });
    return settings;
  }
  PSPrinterStatus Status() {
    PSPrinterStatus status{};
    EXPECT_EQ(ZEL_PS_GetPrinterStatus(kPrinter, &requester_, &status, PS_STATUS_ALL), 0);
    return status;
  }

  zel::test::StagedRoot root_;
  zel::test::StandInPrinter queue_;
  PSRequester requester_{0x0A000002};
  CRpcBindingInfo info_;
  CRpcClient client_;
  // The status thread's poll until a test sets another interval: quick
  // (unit_printer.h), or the print server's 2 seconds for tests that time
  // the printer against it.
  int status_poll_ms_ = kQuickPollMs;

 private:
  int clock_speed_;
};

}  // namespace printhub_test
