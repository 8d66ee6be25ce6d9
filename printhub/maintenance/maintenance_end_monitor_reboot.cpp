// The reboot wait and the power cycle with a data step.
#include <chrono>
#include <ctime>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "printhub/maintenance/maintenance_clock.h"
#include "printhub/maintenance/maintenance_end_monitor.h"
#include "printhub/maintenance/maintenance_obj.h"
#include "printhub/notification/notify_status.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/status_monitor.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr int kStateIdle = 0;
constexpr int kStateError = 2;
constexpr int kStateSoftReset = 8;
constexpr int kStateSystemOff = 240;     // ZELMcPrtSts_TINY
constexpr int kStateMechanismOff = 242;
constexpr int kQuietInterval = 3600;     // seconds: the status polling keeps away
// How long an idle printer may go without showing the soft reset before the wait assumes that it
// was missed.
constexpr auto kRebootIdleLimit = std::chrono::seconds(20);

std::uint32_t ClientOf(const PSPrinterStatus& record) { return static_cast<std::uint32_t>(record.nSecondValue); }

}  // namespace

// Called once per poll. Progress between calls lives in m_bRebootTimerStarted, m_RebootStart and
// m_bSoftResetSeen. An idle printer alone proves nothing, as it is also idle before the restart
// begins, so the order completes only on idle after the soft reset has been seen or its time limit
// has passed.
int CMaintenanceEndMonitor::WaitingCompleteSSReboot(std::int32_t id, IPrinterUnitFacade* unit,
                                                    CMaintenanceObj* maintenance, const PSPrinterStatus& record,
                                                    bool* done) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::WaitingCompleteSSReboot";
  auto* ctrl = dynamic_cast<CPrinterUnitCtrl*>(unit);
  if (!ctrl || !maintenance || !done || !maintenance->GetNotifier()) return zel::ZELERROR_UNKNOWN;
  // The time is taken on the first poll only. Taking it again on later polls would keep the limit
  // from ever being reached.
  if (!m_bRebootTimerStarted) {
    m_RebootStart = CMaintenanceClock::Now();
    m_bRebootTimerStarted = true;
  }
  const int nErrCode = zel::ZelGuard([&]() -> int {
    switch (record.nInnerState) {
      case kStateSoftReset:
        if (!m_bSoftResetSeen) ZEL_TRACE_MSG(kMethod, "SSS$ - WaitingCompleteSSReboot. Detect SoftReset Status");
        m_bSoftResetSeen = true;
        return static_cast<int>(ZELERROR_NO_ERROR);
      case kStateIdle: {
        // The limit is tested only while idle, but the clock runs through every state. At exactly
        // 20 seconds the wait goes on. At 21 seconds the flag is set and the same call runs on to
        // completion. A printer that spent 25 seconds in some other state also completes at its
        // first idle poll.
        if (!m_bSoftResetSeen && CMaintenanceClock::Now() - m_RebootStart > kRebootIdleLimit) {
          m_bSoftResetSeen = true;
          ZEL_TRACE_MSG(kMethod, "SSS$ - WaitingCompleteSSReboot. timeout... not Detect SoftReset Status");
        }
        if (!m_bSoftResetSeen) return static_cast<int>(ZELERROR_NO_ERROR);
        CZELVariant reply;
        bool with_reply = true;
        // The qualified name calls the base class version directly, so an override in the
        // maintenance object is not used. The with_reply value is not looked at, and the reply is
        // always sent.
        ZEL_CHECK_OK(maintenance->CMaintenanceObj::DataSetFinish(record, &reply, &with_reply));
        ZEL_CHECK_OK(maintenance->GetNotifier()->NotifyCompleteMaintenance(ClientOf(record), record.printer.nPrinterID,
                                                                           id, &reply, ZELERROR_NO_ERROR));
        ZEL_TRACE_MSG(kMethod, "SSS$ - Complete WaitingCompleteSSReboot.");
        ctrl->SubtractPaperRemainDuringCheckup();
        *done = true;
        m_bSoftResetSeen = false;
        m_bRebootTimerStarted = false;
        return static_cast<int>(ZELERROR_NO_ERROR);
      }
      // An error ends the wait whether or not the soft reset was seen.
      case kStateError:
        ZEL_TRACE_MSG(kMethod, "SSS$ - Error!! in_stStatusInfo.ePrinterInnerStatus[%d]", record.nInnerState);
        return static_cast<int>(ZELERROR_PS_MAINTENANCE_ABORTED);
      // Other states are passed through while the printer starts up; they are traced and the wait
      // goes on.
      default:
        ZEL_TRACE_MSG(kMethod, "SSS$ - Unknown Detect Status. in_stStatusInfo.ePrinterInnerStatus[%d]",
                      record.nInnerState);
        return static_cast<int>(ZELERROR_NO_ERROR);
    }
  });
  // Clears the progress so that the next reboot order takes a fresh start time and looks for its
  // own soft reset.
  if (nErrCode != ZELERROR_NO_ERROR) {
    m_bSoftResetSeen = false;
    m_bRebootTimerStarted = false;
  }
  return nErrCode;
}

// Takes at most one step per poll, in a fixed order: mechanism off, system off, write the data,
// power on, report. The four flags record the last step reached. A typical run sees status 0, then
// 242, then 240 for both the write and the power-on, then 0 again. Any error returned goes through
// AbandonDataSet.
int CMaintenanceEndMonitor::WaitingCompleteSSRebootWithDataSet(std::int32_t id, IPrinterUnitFacade* unit,
                                                               CMaintenanceObj* maintenance,
                                                               const PSPrinterStatus& record, bool* done) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::WaitingCompleteSSRebootWithDataSet";
  auto* ctrl = dynamic_cast<CPrinterUnitCtrl*>(unit);
  CStatusMonitor* monitor = ctrl ? ctrl->GetStatusMonitor() : nullptr;
  if (!monitor || !maintenance || !done || !maintenance->GetNotifier()) return zel::ZELERROR_UNKNOWN;
  const int nErrCode = zel::ZelGuard([&]() -> int {
    int status = 0;
    // The status is asked for afresh here; the record serves only for the client and printer
    // numbers.
    ZEL_CHECK_OK(maintenance->GetUnitValue(&status));
    if (status == kStateError) {
      // The error is remembered, not returned. Once the power-down has begun, the sequence must
      // still run through to the power-on.
      m_nSSRetOnPrinterError = ZELERROR_PS_MAINTENANCE_ABORTED;
      ZEL_TRACE_MSG(kMethod, "SSS$ Error Detect. nMCPrinterStatus == ZELMcPrtSts_Error");
    } else if (status != kStateIdle && status != kStateSystemOff && status != kStateMechanismOff) {
      ZEL_TRACE_MSG(kMethod, "SSS$ Detect Other Status. nMCPrinterStatus[%x]", status);
    }
    if (!m_bMechanismOff) {
      // Nothing has been switched off yet, so an error can be returned straight away.
      if (m_nSSRetOnPrinterError != ZELERROR_NO_ERROR) return m_nSSRetOnPrinterError;
      // Runs before the polling interval or a flag is changed, so a failure here leaves nothing to
      // undo in either.
      ZEL_CHECK_OK(maintenance->DataSetPrepare());
      monitor->SetInterval(kQuietInterval);
      m_bMechanismOff = true;  // the clean-up knows the polling was quietened
      ZEL_CHECK_OK(maintenance->PowerOffMechanism());
      ZEL_TRACE_MSG(kMethod, "SSS$ - WaitingCompleteSSRebootWithDataSet(Mechanism)");
    } else if (!m_bSystemOff) {
      if (status != kStateMechanismOff) return static_cast<int>(ZELERROR_NO_ERROR);
      // From here on an error must not leave the printer off.
      m_bSystemOff = true;
      // The flag is already set when this call is made. If it fails, AbandonDataSet therefore
      // treats the printer as off and starts it again.
      ZEL_CHECK_OK(maintenance->PowerOffSystem());
      ZEL_TRACE_MSG(kMethod, "SSS$ - WaitingCompleteSSRebootWithDataSet(System)");
    } else if (!m_bDataSetDone) {
      if (status != kStateSystemOff) return static_cast<int>(ZELERROR_NO_ERROR);
      // After a printer error the write is skipped, but the step still counts as done so that the
      // printer is powered on.
      if (m_nSSRetOnPrinterError == ZELERROR_NO_ERROR) {
        // A failed write is kept for later, as the printer is off at this point. It is returned
        // once the printer is idle again.
        m_nSSRetOnTiny = maintenance->DataSetWrite();
        ZEL_TRACE_MSG(kMethod, "SSS$ - WaitingCompleteSSRebootWithDataSet - DataSetWrite() m_nSSRetOnTiny[%d]",
                      m_nSSRetOnTiny);
        if (m_nSSRetOnTiny == ZELERROR_NO_ERROR)
          CMaintenanceClock::Sleep(
              std::chrono::milliseconds(CPrintServerConfig::get().m_nMaintenance_DataStepSettleTime));
      }
      // Set whatever the result was, so the write is tried once only.
      m_bDataSetDone = true;
    } else if (!m_bPowerOn) {
      if (status != kStateSystemOff) return static_cast<int>(ZELERROR_NO_ERROR);
      const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
      // The clock is set before the power-on, and a failure is only traced. The call is an
      // argument of the trace, so removing the trace would remove the clock setting too.
      ZEL_TRACE_MSG(kMethod, "SetTime(). Ret[%d]", ctrl->SetTime(&now));
      ZEL_CHECK_OK(maintenance->PowerOn());
      // Set only after success. If PowerOn fails, the clean-up still sees the printer as off and
      // tries once more.
      m_bPowerOn = true;
      ZEL_TRACE_MSG(kMethod, "SSS$ - WaitingCompleteSSRebootWithDataSet - PowerOn");
    } else {
      if (status != kStateIdle) return static_cast<int>(ZELERROR_NO_ERROR);
      // A printer error is reported in preference to a failed write.
      if (m_nSSRetOnPrinterError != ZELERROR_NO_ERROR) return m_nSSRetOnPrinterError;
      if (m_nSSRetOnTiny != ZELERROR_NO_ERROR) return m_nSSRetOnTiny;
      CZELVariant reply;
      bool with_reply = true;
      // An ordinary call here, so the maintenance object's own version can supply the reply. If it
      // sets with_reply to false, the client gets a null reply.
      ZEL_CHECK_OK(maintenance->DataSetFinish(record, &reply, &with_reply));
      // The printer is watched as usual again before the client hears of it.
      monitor->SetInterval(CStatusMonitor::kNormalInterval);
      ZEL_CHECK_OK(maintenance->GetNotifier()->NotifyCompleteMaintenance(
          ClientOf(record), record.printer.nPrinterID, id, with_reply ? &reply : nullptr, ZELERROR_NO_ERROR));
      // Reached only when the notification succeeded.
      maintenance->DataSetNotified();
      ctrl->SubtractPaperRemainDuringCheckup();
      *done = true;
      m_bMechanismOff = m_bSystemOff = m_bDataSetDone = m_bPowerOn = false;
      m_nSSRetOnTiny = m_nSSRetOnPrinterError = ZELERROR_NO_ERROR;
      ZEL_TRACE_MSG(kMethod, "SSS$ Complete - WaitingCompleteSSRebootWithDataSet.");
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
  // The one exit for failures of every step; it also resets the flags for the next order.
  if (nErrCode != ZELERROR_NO_ERROR) AbandonDataSet(unit, maintenance);
  return nErrCode;
}

// Undoes a sequence that was broken off, according to how far the flags say it got. Does nothing
// when no sequence is under way.
void CMaintenanceEndMonitor::AbandonDataSet(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::AbandonDataSet";
  if (!InDataSet()) return;
  zel::ZelGuard([&]() -> int {
    auto* ctrl = dynamic_cast<CPrinterUnitCtrl*>(unit);
    // True only between the system power-off and a successful power-on. With just the mechanism
    // off it is false, and no start-up is made.
    const bool printer_off = m_bMechanismOff && m_bSystemOff && !m_bPowerOn;
    // The maintenance object is told first, while the printer is still in the state that the
    // argument describes.
    if (maintenance) maintenance->DataSetAbandon(printer_off);
    // A printer left off would stay off: its clock, then the start-up.
    if (printer_off && ctrl && maintenance) {
      const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
      ZEL_TRACE_MSG(kMethod, "SetTime(). Ret[%d]", ctrl->SetTime(&now));
      ZEL_TRACE_MSG(kMethod, "PowerOn(). Ret[%d]", maintenance->PowerOn());
    }
    // Undoes the one-hour interval, also when no maintenance object was given.
    if (ctrl && ctrl->GetStatusMonitor()) ctrl->GetStatusMonitor()->SetInterval(CStatusMonitor::kNormalInterval);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
  // Placed after the guard, whose result is dropped, so a failed clean-up step does not keep the
  // flags set.
  m_bMechanismOff = m_bSystemOff = m_bDataSetDone = m_bPowerOn = false;
  m_nSSRetOnTiny = m_nSSRetOnPrinterError = ZELERROR_NO_ERROR;
}
