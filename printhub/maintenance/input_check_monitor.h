#pragma once
// The live readings of a service engineer's input check: puts the printer
// into its input-check mode, polls the input sensors (maintenance ID 1200,
// every 500 ms) or the heater and head temperatures (1202, every 3 s) on a
// thread of its own and sends each reading to the requesting operator PC,
// until it is destroyed; the mode is ended in every case.
#include <chrono>
#include <cstdint>
#include <thread>

#include "printhub/unit/object_monitor_base.h"

class CPrinterUnitCtrl;
class IMachineCtrlIF;

class CInputCheckMonitor : public CObjectMonitorBase {
 public:
  static constexpr std::int32_t kSensorReadings = 1200;
  static constexpr std::int32_t kTemperatures = 1202;
  static constexpr std::int32_t kSensorNotice = 0x20000001;
  static constexpr std::int32_t kTemperatureNotice = 0x20000002;
  static constexpr std::uint32_t kSensorNoticeTag = 7442;
  static constexpr std::uint32_t kTemperatureNoticeTag = 7443;

  // Starts the thread; never fails towards the caller (without a thread
  // the monitor does nothing).
  CInputCheckMonitor(CPrinterUnitCtrl* unit, std::uint32_t client_ip, std::int32_t maintenance_id);
  // Stops the thread and waits for it (the mode is ended by then).
  ~CInputCheckMonitor() override;

  // The thread body: the mode on, the polls, the mode off; the result of
  // the last notice or the failing code.
  int DoMonitoring(IPrinterUnitFacade* unit, void* context) override;
  int StartMonitoring(IMachineCtrlIF* mc);
  int EndMonitoring(IMachineCtrlIF* mc);
  std::chrono::milliseconds PollInterval() const { return m_Interval; }

 private:
  // One reading sent; kNoNotice when the sensor read failed.
  static constexpr int kNoNotice = 1;
  int PollOnce(CPrinterUnitCtrl* unit, IMachineCtrlIF* mc);

  CPrinterUnitCtrl* m_pUnit;
  std::uint32_t m_nClientIP;
  std::int32_t m_nMaintenanceID;
  std::chrono::milliseconds m_Interval{3600};
  std::chrono::milliseconds m_LastPoll{0};
  std::thread m_Thread;
};
