/*
 * Runs a background loop that reads values from the machine and sends them as notices to one
 * client. The constructor picks the interval and starts the thread on DoMonitoring, which calls
 * StartMonitoring, then alternates sleeping with PollOnce, and finishes with EndMonitoring. The
 * maintenance ID is set before the thread starts and decides which requests and which notice are
 * used. The destructor requests the stop and joins, so the unit passed in must outlive the
 * monitor.
 */
#include "printhub/maintenance/input_check_monitor.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/mc_request_tags.h"
#include "printhub/maintenance/maintenance_clock.h"
#include "printhub/notification/notify_status.h"
#include "printhub/unit/printer_unit_ctrl.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr std::uint32_t kReqJobStart = 0x30001;
constexpr std::uint32_t kReqJobEnd = 0x30002;
constexpr std::uint32_t kReqClearSpooler = 0x3000a;
constexpr std::uint32_t kTagText = 1000010;
constexpr std::uint32_t kTagInt = 1000001;

// Null variants are replaced by empty local ones, so a caller can leave out an input or a reply it
// has no use for. A missing machine interface becomes an error code.
int Send(IMachineCtrlIF* mc, std::uint32_t code, CZELVariant* in, CZELVariant* out) {
  CZELVariant none_in, none_out;
  if (!mc) return zel::ZELERROR_MEMORY;
  return mc->Request(code, in ? in : &none_in, out ? out : &none_out);
}

int SetIoCheckMode(IMachineCtrlIF* mc, std::int32_t on) {
  CZELVariant in;
  in.Set(kTagInt, sizeof on, 1, &on);
  return Send(mc, ZEL_MC_REQ_FA_SET_IOCHECKMODE, &in, nullptr);
}

}  // namespace

// The thread is started in the body, after all members are initialised, because it uses them at
// once. With another ID the default interval stays, and PollOnce sends nothing.
CInputCheckMonitor::CInputCheckMonitor(CPrinterUnitCtrl* unit, std::uint32_t client_ip, std::int32_t maintenance_id)
    : m_pUnit(unit), m_nClientIP(client_ip), m_nMaintenanceID(maintenance_id) {
  ZEL_TRACE_IN("CInputCheckMonitor::CInputCheckMonitor");
  if (maintenance_id == kSensorReadings)
    m_Interval = std::chrono::milliseconds(500);
  else if (maintenance_id == kTemperatures)
    m_Interval = std::chrono::milliseconds(3000);
  else
    ZEL_TRACE_MSG("CInputCheckMonitor::CInputCheckMonitor", "Invalid MaintenanceID");
  // std::thread throws when no thread can be created. m_Thread then stays unjoinable, which the
  // destructor tests for.
  try {
    m_Thread = std::thread([this] { DoMonitoring(m_pUnit, nullptr); });
  } catch (const std::exception& e) {
    ZEL_TRACE_MSG("CInputCheckMonitor::CInputCheckMonitor", "Error Create CInputCheckMonitor %s", e.what());
  }
}

CInputCheckMonitor::~CInputCheckMonitor() {
  ZEL_TRACE_IN("CInputCheckMonitor::~CInputCheckMonitor");
  // The stop must be requested before the join, or the join would wait on a loop that has no
  // reason to end. Destroying a joinable std::thread would terminate the process.
  RequestStop();
  if (m_Thread.joinable()) m_Thread.join();
}

int CInputCheckMonitor::StartMonitoring(IMachineCtrlIF* mc) {
  static constexpr const char* kMethod = "CInputCheckMonitor::StartMonitoring";
  ZEL_TRACE_IN(kMethod);
  return zel::ZelGuard([&]() -> int {
    // Sensor readings need a job around the check mode. If the job cannot start, the mode is not
    // switched on.
    if (m_nMaintenanceID == kSensorReadings) {
      const char16_t name[] = u"IO";
      CZELVariant in;
      in.Set(kTagText, sizeof name, 1, name);
      int rc = Send(mc, kReqJobStart, &in, nullptr);
      if (rc != ZELERROR_NO_ERROR) {
        ZEL_TRACE_MSG(kMethod, "Error=%d", rc);
        return rc;
      }
    }
    int rc = SetIoCheckMode(mc, 1);
    if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "Error=%d", rc);
    return rc;
  });
}

// A failed step is traced and the next one still runs, so as much as possible is undone. The code
// returned is that of the last request sent.
int CInputCheckMonitor::EndMonitoring(IMachineCtrlIF* mc) {
  static constexpr const char* kMethod = "CInputCheckMonitor::EndMonitoring";
  ZEL_TRACE_IN(kMethod);
  int rc = SetIoCheckMode(mc, 0);
  if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "Failed to end ZEL_MC_REQ_FA_SET_IOCHECKMODE");
  if (m_nMaintenanceID == kSensorReadings) {
    rc = Send(mc, kReqJobEnd, nullptr, nullptr);
    if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "Failed to ZEL_MC_REQ_JB_END");
    rc = Send(mc, kReqClearSpooler, nullptr, nullptr);
    if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "Failed to ZEL_MC_REQ_JB_CLEAR_SPOOLER");
  }
  return rc;
}

int CInputCheckMonitor::PollOnce(CPrinterUnitCtrl* unit, IMachineCtrlIF* mc) {
  static constexpr const char* kMethod = "CInputCheckMonitor::DoMonitoring";
  const std::int32_t printer = unit->GetPrinterID();
  if (m_nMaintenanceID == kSensorReadings) {
    CZELVariant out;
    if (Send(mc, ZEL_MC_REQ_FA_GET_SENSORINFO, nullptr, &out) != ZELERROR_NO_ERROR) {
      ZEL_TRACE_MSG(kMethod, "Failed ZEL_MC_REQ_FA_GET_SENSORINFO");
      return kNoNotice;  // the poll time stays
    }
    // Layout: printer ID at byte 0, maintenance ID at 4, up to 16 bytes of sensor data from 8. A
    // shorter reply leaves zeros at the end.
    std::uint8_t record[24] = {};
    std::memcpy(record, &printer, 4);
    std::memcpy(record + 4, &m_nMaintenanceID, 4);
    if (const std::size_t bytes = VariantDataBytes(out); bytes > 0)
      std::memcpy(record + 8, out.GetData(), std::min<std::size_t>(16, bytes));
    CZELVariant notice;
    notice.Set(kSensorNoticeTag, sizeof record, 1, record);
    return CNotifyStatus::get().NotifyUniversalRequest(m_nClientIP, kSensorNotice, &notice);
  }
  if (m_nMaintenanceID == kTemperatures) {
    std::int32_t record[16] = {};
    record[0] = printer;
    record[1] = m_nMaintenanceID;
    CZELVariant heater;
    // A failed temperature read does not cancel the notice; the -1 below tells the client that the
    // value is missing.
    if (Send(mc, ZEL_MC_REQ_FA_GET_HEATERTEMPERTURE, nullptr, &heater) != ZELERROR_NO_ERROR)
      ZEL_TRACE_MSG(kMethod, "Failed ZEL_MC_REQ_FA_GET_HEATERTEMPERTURE");
    if (VariantDataAtLeast(&heater, 4)) {
      std::memcpy(&record[2], heater.GetData(), 4);
    } else {
      ZEL_TRACE_MSG(kMethod, "pHeaterTemperature is null");
      record[2] = -1;
    }
    CZELVariant heads;
    if (Send(mc, ZEL_MC_REQ_FA_GET_HEADTEMPERATURE, nullptr, &heads) != ZELERROR_NO_ERROR)
      ZEL_TRACE_MSG(kMethod, "Failed ZEL_MC_REQ_FA_GET_HEADTEMPERATURE");
    const std::size_t head_bytes = VariantDataBytes(heads);
    if (head_bytes > 0) {
      // At most 24 bytes are taken, which fill record[6] to record[11] and cannot run past the
      // array.
      std::memcpy(&record[6], heads.GetData(), std::min<std::size_t>(head_bytes, 24));
    } else {
      ZEL_TRACE_MSG(kMethod, "pHeadTemperature is null");
      std::fill(record + 6, record + 16, -1);
    }
    CZELVariant notice;
    notice.Set(kTemperatureNoticeTag, sizeof record, 1, record);
    return CNotifyStatus::get().NotifyUniversalRequest(m_nClientIP, kTemperatureNotice, &notice);
  }
  return ZELERROR_NO_ERROR;
}

int CInputCheckMonitor::DoMonitoring(IPrinterUnitFacade* facade, void*) {
  static constexpr const char* kMethod = "CInputCheckMonitor::DoMonitoring";
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(facade);
  if (!unit) return zel::ZELERROR_PARAMETER;
  IMachineCtrlIF* mc = unit->GetMachineCtrl();
  int result = StartMonitoring(mc);
  if (result != ZELERROR_NO_ERROR) {
    // Ending is called even after a failed start, because the job may have started before the mode
    // request failed.
    EndMonitoring(mc);
    return result;
  }
  try {
    for (;;) {
      // The length of the last poll is taken off the interval: 500 ms after a poll of 120 ms
      // leaves 380 ms. A poll longer than the interval gives 0, not a negative wait.
      const auto wait = std::max(CMaintenanceClock::Real(m_Interval) - m_LastPoll, std::chrono::milliseconds(0));
      const WaitResult woken = SleepFor(wait);
      if (woken == WaitResult::kStopped) break;
      // Being woken without a stop starts the wait again without polling.
      if (woken == WaitResult::kWoken) continue;
      const auto t0 = std::chrono::steady_clock::now();
      const int rc = PollOnce(unit, mc);
      // A failed sensor read keeps both the earlier result and the earlier poll time.
      if (rc == kNoNotice) continue;
      result = rc;
      m_LastPoll = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    }
  } catch (int code) {
    // The handlers turn exceptions into codes, so that EndMonitoring below is still reached and
    // nothing escapes the thread.
    result = code;
  } catch (const std::exception& e) {
    ZEL_TRACE_MSG(kMethod, "%s", e.what());
    result = zel::ZELERROR_UNKNOWN;
  } catch (...) {
    result = zel::ZELERROR_UNKNOWN;
  }
  EndMonitoring(mc);
  return result;
}
