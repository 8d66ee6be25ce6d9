/*
 * Follows one maintenance order on the printer and tells the client how it ended. DoMonitoring
 * polls the status, filters out errors and hands the record to the wait that belongs to the
 * order's ID, which sets done when nothing is left to wait for. A wait is entered afresh at each
 * poll, so what it saw earlier lives in members such as m_nLastInnerState, m_bPrintingSeen and
 * m_nResultCode. An error code from a wait leaves the loop, and NotifyError passes it on or, with
 * the client out of reach, may start the shutdown.
 */
#include "printhub/maintenance/maintenance_end_monitor.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <thread>

#include "common/error_ctrl_tbl.h"
#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "common/working_record_file.h"
#include "mechdriver/machine_ctrl_if.h"
#include "platform/text.h"
#include "printhub/maintenance/maintenance_body.h"
#include "printhub/maintenance/maintenance_clock.h"
#include "printhub/maintenance/maintenance_facade.h"
#include "printhub/maintenance/maintenance_obj.h"
#include "printhub/notification/notify_status.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/operation_info_manager.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/printer_unit_facade.h"
#include "printhub/unit/status_monitor.h"

using zel::ZELERROR_NO_ERROR;

namespace {

// The end monitor's look at the printer: 2 s unless the configuration
// says otherwise.
std::chrono::milliseconds PollInterval() {
  return std::chrono::milliseconds(CPrintServerConfig::get().m_nMaintenance_EndMonitorPollInterval);
}
// How long the printer must stay idle after a print before the order ends:
// 2 s unless the configuration says otherwise.
std::chrono::milliseconds WaitStateDelay() {
  return std::chrono::milliseconds(CPrintServerConfig::get().m_nMaintenance_WaitStateDelay);
}
// A pattern is one page; with the heater warming up first it is out in a
// few minutes. A print not over after five (the configuration's default)
// has stopped for good; the order then ends well before the ten minutes an
// operator PC's call may last.
std::chrono::milliseconds PrintWaitBoundLength() {
  // This setting is in seconds, while the two above are in milliseconds: 300 gives five minutes.
  return std::chrono::seconds(CPrintServerConfig::get().m_nMaintenance_PrintWaitTime);
}

// Values of the printer's inner state that the waits compare with, both in the polled record and
// in the answers asked for directly.
constexpr int kInnerIdle = 0;
constexpr int kInnerPrinting = 1;
constexpr int kInnerError = 2;
constexpr int kInnerPrinting3 = 3;
constexpr int kInnerCleaning = 6;
constexpr int kInnerCancel = 10;
constexpr int kInnerDoing = 11;
constexpr int kInnerSplicePaper = 14;
constexpr int kInnerSystemOff = 240;
constexpr int kInnerMechanismOff = 242;
// Passed on unchanged when a checkup fails, where other codes are replaced.
constexpr int kChannelFailure = -9007;
// A bit within nServerState, to be tested with a mask and not compared as a whole.
constexpr std::uint32_t kStateClosingWork = 0x4;
constexpr std::uint32_t kReqJobCancel = 0x10011;  // ZEL_MC_REQ_JB_CANCEL
constexpr std::uint32_t kTagPaperRemain = 7110;    // ZELTag_Maintenance_PaperRemain
constexpr std::uint32_t kTagWorkingRecordType = 7120;  // ZELTag_Maintenance_WorkingRecordType
constexpr std::int32_t kEventRemovePrintedPaper = 1012;
constexpr std::int32_t kEventSplicePaper1 = 2106;
constexpr std::int32_t kEventSplicePaper2 = 2107;

// Orders listed here skip the whole event check, including the one for the splice-paper state.
bool AlwaysPasses(std::int32_t id) {
  static constexpr std::int32_t kIds[] = {2,  3,  5,  6,  7,  10, 14, 15,   16,   17,
                                          19, 25, 29, 38, 39, 40, 43, 1031, 1036, 1038};
  return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
}

// The record carries the client's address in nSecondValue, and notifications and event replies are
// addressed with it.
std::uint32_t ClientOf(const PSPrinterStatus& record) { return static_cast<std::uint32_t>(record.nSecondValue); }

// The request's first int32 when its tag and data allow it.
bool RequestInt(const CZELVariant* request, std::uint32_t tag, std::size_t need, void* out) {
  if (!request || request->GetTag() != tag) return false;
  // need may cover more than one value: WaitPaperRemain reads two int32 values, 8 bytes. out must
  // have room for them and stays untouched when the result is false.
  const std::uint8_t* data = VariantDataAtLeast(request, need);
  if (!data) return false;
  std::memcpy(out, data, need);
  return true;
}

}  // namespace

CMaintenanceEndMonitor::~CMaintenanceEndMonitor() = default;

// Gives two grades of error. An event flagged bInvalidAutoRetry yields
// ZELERROR_PS_MAINTENANCE_ERROR, which makes DoMonitoring give up the order. The splice-paper
// state yields ZELERROR_PS_MAINTENANCE_PRINT_ERROR, which DoMonitoring lets through so that the
// print wait can deal with it.
int CMaintenanceEndMonitor::CheckMaintenanceErrorEvents(std::int32_t id, const PSPrinterStatus& record) {
  if (AlwaysPasses(id)) return ZELERROR_NO_ERROR;
  // Keeps the loop inside the events array whatever count the record holds: a negative count
  // becomes 0, a larger one kPSMaxEvents.
  const int count = std::clamp<int>(record.nEventCount, 0, static_cast<int>(kPSMaxEvents));
  for (int i = 0; i < count; ++i) {
    SZELErrorControlInfo info{};
    // An event that the table does not know cannot end the order.
    if (CZELErrorCtrlTbl::GetInstance()->Get(record.events[i].nEventID, info) != ZELERROR_NO_ERROR) continue;
    if (info.bInvalidAutoRetry) {
      ZEL_TRACE_MSG("CMaintenanceEndMonitor::CheckMaintenanceErrorEvents",
                    "SSS$ Detect bInvalidAutoRetry Error!!! eID[%d].", record.events[i].nEventID);
      return ZELERROR_PS_MAINTENANCE_ERROR;
    }
  }
  if (record.nInnerState == kInnerSplicePaper) return ZELERROR_PS_MAINTENANCE_PRINT_ERROR;
  return ZELERROR_NO_ERROR;
}

// Sends the end of the order to the client named in the polled record. Without a notifier this is
// an error, so a wait that checks the result ends with it and does not set done.
int CMaintenanceEndMonitor::Notify(CMaintenanceObj* maintenance, const PSPrinterStatus& record,
                                   const CZELVariant* reply, int result) {
  CNotifyStatus* notifier = maintenance->GetNotifier();
  if (!notifier) return zel::ZELERROR_UNKNOWN;
  return notifier->NotifyCompleteMaintenance(ClientOf(record), record.printer.nPrinterID,
                                             maintenance->GetMaintenanceID(), reply, result);
}

// Runs once per poll. ZELERROR_NO_ERROR with *done still false means poll again; any other code
// ends the order and reaches the client through NotifyError, so a wait must not send its own error
// notice before returning one.
int CMaintenanceEndMonitor::WaitingCompleteNormalMaintenance(std::int32_t id, IPrinterUnitFacade* unit,
                                                             CMaintenanceObj* maintenance,
                                                             const PSPrinterStatus& record, bool* done) {
  if (!unit || !maintenance || !done) return zel::ZELERROR_PARAMETER;
  const int inner = record.nInnerState;
  switch (id) {
    case ZELMaintenanceID_ExecuteCheckup: {
      // A driver the update brought goes in before the printer starts.
      ZEL_CHECK_OK(UpdateDriver(unit));
      if (auto* body = dynamic_cast<CMaintenanceBody*>(maintenance)) body->DeleteFilesForUpdate();
      std::int32_t level = 0;
      if (!RequestInt(maintenance->GetRequest(), ZELTag_Maintenance_MaintenanceLevel, sizeof level, &level)) {
        ZEL_TRACE_CHECK("ZELTag_Maintenance_MaintenanceLevel == ZEL_VariantGetTag(pRequest)", zel::ZELERROR_NO_UNIT);
        return zel::ZELERROR_NO_UNIT;
      }
      const int nErrCode = unit->ExecuteCheckup(level);
      if (nErrCode != ZELERROR_NO_ERROR) {
        ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nErrCode", nErrCode);
        // A channel failure keeps its own code so that it can be told from a checkup that the
        // printer failed; all else becomes ZELERROR_PS_CHECKUP_FAILED.
        return nErrCode == kChannelFailure ? nErrCode : ZELERROR_PS_CHECKUP_FAILED;
      }
      // The unit tells the client when the printer's start-up is over.
      *done = true;
      return ZELERROR_NO_ERROR;
    }
    case ZELMaintenanceID_MechanismShutDown:
      // Either off state completes the order, 240 as well as 242; until one shows, the wait goes
      // on.
      if (inner != kInnerSystemOff && inner != kInnerMechanismOff) return ZELERROR_NO_ERROR;
      ZEL_CHECK_OK(Notify(maintenance, record, nullptr, ZELERROR_NO_ERROR));
      *done = true;
      return ZELERROR_NO_ERROR;
    case ZELMaintenanceID_SystemShutDown:
    case ZELMaintenanceID_SystemShutDownSS: {
      if (inner != kInnerSystemOff && inner != kInnerMechanismOff) return ZELERROR_NO_ERROR;
      CNotifyStatus* notifier = maintenance->GetNotifier();
      ZEL_CHECK(notifier != nullptr, zel::ZELERROR_UNKNOWN);
      // Checked before the unit is terminated: with the client out of reach the order ends in an
      // error instead, and NotifyError decides whether to shut down without it.
      ZEL_CHECK(notifier->IsReachable(ClientOf(record)) == ZELERROR_NO_ERROR, ZELERROR_PS_CLIENT_UNREACHABLE);
      // Has to come before Terminate. The result is not looked at, so a failed notice does not
      // keep the unit running.
      notifier->NotifyCompleteMaintenance(0, record.printer.nPrinterID, id, nullptr, ZELERROR_NO_ERROR);
      unit->Terminate();
      *done = true;
      return ZELERROR_NO_ERROR;
    }
    case ZELMaintenanceID_TestBackPrint:
    case ZELMaintenanceID_PrintNozzleCheckPattern:
      return WaitPrint(unit, maintenance, record, done);
    case ZELMaintenanceID_SetPaperRemain:
      return WaitPaperRemain(maintenance, record, done);
    case ZELMaintenanceID_AutomaticHeadCleaning:
    case ZELMaintenanceID_CheckNozzle:
      return WaitNozzle(id, unit, maintenance, record, done);
    case ZELMaintenanceID_HeadCleaningNormal:
    case ZELMaintenanceID_HeadCleaningStrong:
    case ZELMaintenanceID_HeadCleaningStrongEX:
      return WaitHeadCleaning(unit, maintenance, record, done);
    case ZELMaintenanceID_GetWorkingRecordFile:
      return WaitWorkingRecordFile(unit, maintenance, record, done);
    case ZELMaintenanceID_ReceiveUpdateArchive:
      return ExtractUpdateArchive(maintenance, record, done);
    case ZELMaintenanceID_SoftwareUpdate:
      return SoftwareUpdate(unit, maintenance, record, done);
    case ZELMaintenanceID_FirmwareUpdate:
      return WaitingCompleteSSRebootWithDataSet(id, unit, maintenance, record, done);
    case ZELMaintenanceID_DriverUpdate:
      ZEL_CHECK_OK(UpdateDriver(unit));
      ZEL_CHECK_OK(Notify(maintenance, record, nullptr, ZELERROR_NO_ERROR));
      *done = true;
      return ZELERROR_NO_ERROR;
    case ZELMaintenanceID_AIDNozzleCheck: {
      // The first poll only arms the wait: the printer may not yet show
      // the operation it was sent.
      if (inner != kInnerIdle || m_nLastInnerState == -1) {
        // The value -1 stands for no poll yet. Inner states 0, 0 therefore end the order at the
        // second poll, and 0, 11, 0 at the third.
        m_nLastInnerState = inner;
        return ZELERROR_NO_ERROR;
      }
      CZELVariant reply;
      ZEL_CHECK_OK(Notify(maintenance, record, &reply, ZELERROR_NO_ERROR));
      *done = true;
      // Back to no poll yet, so that a later wait on this object has to arm itself again.
      m_nLastInnerState = -1;
      return ZELERROR_NO_ERROR;
    }
    default:
      return ZELERROR_NO_ERROR;  // no wait of its own: polls until aborted, stopped or off line
  }
}

// Catches a page that came out between two polls, so that no record ever showed the printing
// state. If the maintenance object reports a print since the pattern was sent, m_bPrintingSeen is
// set here, and PollPrint can take the idle state as the end of the print in the same poll.
void CMaintenanceEndMonitor::DetectPagePrinted(CMaintenanceObj* maintenance, int inner, const char* method,
                                               const char* line) {
  // A negative start means that the count has not begun. It begins at the first poll of the wait,
  // not when the pattern was sent.
  if (m_PrintWaitStart.count() < 0) m_PrintWaitStart = CMaintenanceClock::Now();
  if (m_bPrintingSeen || m_bCancelSent || m_bErrorSeen) return;
  // In other states PollPrint learns from the state itself what is going on, so the printer need
  // not be asked.
  if (inner != kInnerIdle && inner != kInnerDoing) return;
  if (!maintenance->PrintedSincePatternSent()) return;
  m_bPrintingSeen = true;
  ZEL_TRACE_MSG(method, "%s", line);
}

// Puts a time limit on a wait that has no end of its own. Only a result that means poll again can
// be replaced; an error found by the poll keeps its code.
int CMaintenanceEndMonitor::PrintWaitBound(int result, bool done, const char* method) {
  if (done) {
    // Clears the start, so that another wait counts from its own first poll.
    m_PrintWaitStart = std::chrono::milliseconds(-1);
    return result;
  }
  if (result != ZELERROR_NO_ERROR || m_PrintWaitStart.count() < 0) return result;
  const auto bound = PrintWaitBoundLength();
  // Both times come from CMaintenanceClock, so a higher speed shortens the limit too. With a bound
  // of 300 s and a start at 10000 ms, the wait goes on at 309999 ms and ends at 310000 ms.
  if (CMaintenanceClock::Now() - m_PrintWaitStart < bound) return result;
  ZEL_TRACE_MSG(method, "print not over within %d s. ePrinterInnerStatus wait ended",
                static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(bound).count()));
  m_PrintWaitStart = std::chrono::milliseconds(-1);
  return ZELERROR_PS_MAINTENANCE_PRINT_ERROR;
}

int CMaintenanceEndMonitor::WaitPrint(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance,
                                      const PSPrinterStatus& record, bool* done) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::WaitingCompleteNormalMaintenance";
  DetectPagePrinted(maintenance, record.nInnerState, kMethod, "Detect printed page.");
  return PrintWaitBound(PollPrint(unit, maintenance, record, done), *done, kMethod);
}

// One step of the print wait. Printing, a cancel and an error are each noted in a flag when they
// show; the order ends at a later idle state that holds, with the result gathered on the way.
int CMaintenanceEndMonitor::PollPrint(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance,
                                      const PSPrinterStatus& record, bool* done) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::WaitingCompleteNormalMaintenance";
  const int inner = record.nInnerState;
  auto* ctrl = dynamic_cast<CPrinterUnitCtrl*>(unit);
  // The first sight of printing only sets the flag. Later polls in the same state fall through to
  // the end and change nothing.
  if ((inner == kInnerPrinting || inner == kInnerPrinting3) && !m_bPrintingSeen) {
    m_bPrintingSeen = true;
    return ZELERROR_NO_ERROR;
  }
  // Idle alone proves nothing, since the printer may not have started yet. It counts as the end
  // only after a print, a cancel or an error was seen.
  if ((inner == kInnerIdle || inner == kInnerDoing) && (m_bPrintingSeen || m_bCancelSent || m_bErrorSeen)) {
    int nErrCode = ZELERROR_NO_ERROR;
    // The request to remove the paper goes out once, and not after a print error. The flag is set
    // even if sending failed, so it is not tried again.
    if (!m_bPrintCompleted && m_nResultCode == ZELERROR_NO_ERROR) {
      nErrCode = NotifyRemovePrintedPaper(ClientOf(record), record.printer.nPrinterID, maintenance->GetNotifier(),
                                          ctrl ? ctrl->GetWorkingRecordFile() : nullptr);
      if (nErrCode != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "error %d ", nErrCode);
      m_bPrintCompleted = true;
    }
    // In state 11 the paper notice may already go out, but the order stays open until the printer
    // is idle.
    if (inner != kInnerIdle) return nErrCode;
    bool detected = false;
    ZEL_CHECK_OK(DetectWaitStatus(maintenance, &detected));
    // The printer became busy again during the delay, so the next poll looks once more.
    if (!detected) return ZELERROR_NO_ERROR;
    // After a cancel or an error with no print seen there is no length to count. The result is
    // ignored, so a counter that cannot be updated does not hold back the completion notice.
    if (m_bPrintingSeen) UpdateCounter(unit, maintenance);
    // m_nResultCode still holds an error met earlier in the print, so the client hears of it even
    // though the printer is idle again by now.
    ZEL_CHECK_OK(Notify(maintenance, record, nullptr, m_nResultCode));
    *done = true;
    if (ctrl && ctrl->GetStatusMonitor()) ctrl->GetStatusMonitor()->SelectEventHandler(0);
    return ZELERROR_NO_ERROR;
  }
  // The cancel state can last for several polls, but the job cancel must go out once. The flag is
  // set before the request, so a failure is traced and not repeated, and the order still ends at
  // the next lasting idle.
  if (inner == kInnerCancel && !m_bCancelSent) {
    m_bCancelSent = true;
    if (IMachineCtrlIF* mc = maintenance->GetMachineCtrl()) {
      CZELVariant in, out;
      const int nErrCode = mc->Request(kReqJobCancel, &in, &out);
      if (nErrCode != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "ZEL_MC_REQ_JB_CANCEL error=%d", nErrCode);
    }
    return ZELERROR_NO_ERROR;
  }
  // The error is kept and not returned: returning it would end the order at once, while the
  // printer is still in the error state. The client gets it when the printer is back at idle.
  if (inner == kInnerSplicePaper || inner == kInnerError) {
    m_bErrorSeen = true;
    ResetSplicePaperEvent(unit, record);
    m_nResultCode = ZELERROR_PS_MAINTENANCE_PRINT_ERROR;
  }
  return ZELERROR_NO_ERROR;
}

// Waits for the printer to come to rest, then reads the nozzle result and sends it as the reply.
// Automatic head cleaning shares this wait and differs in two points: an error state on the way
// makes it fail, and a completed one is counted.
int CMaintenanceEndMonitor::WaitNozzle(std::int32_t id, IPrinterUnitFacade* unit, CMaintenanceObj* maintenance,
                                       const PSPrinterStatus& record, bool* done) {
  int inner = record.nInnerState;
  // Looked at on every poll, before the inner state, so the warning ends the order even while the
  // printer is busy.
  ZEL_CHECK_OK(CheckAIDFailWarning(unit, maintenance));
  if (inner == kInnerIdle && m_nLastInnerState == kInnerIdle) {
    // Idle at two polls: an operation shorter than a poll came and went
    // between them, or the record still holds the state from before it.
    // The printer's own answer now tells which.
    const std::int32_t now = unit->GetPrinterInnerStatus(true);
    if (now < 0) return ZELERROR_NO_ERROR;  // no answer: asked again at the next poll
    // The fresh answer replaces the polled state. If the last and the polled state are both 0 and
    // the printer answers 11, the 11 is stored and the wait goes on; if it answers 0, the order
    // ends now.
    inner = now;
  }
  if (inner != kInnerIdle || m_nLastInnerState == -1) {
    m_nLastInnerState = inner;
    // The error is held until the printer is idle and then ends the order. A plain nozzle check
    // does not keep it and goes on to read its result.
    if (id == ZELMaintenanceID_AutomaticHeadCleaning && inner == kInnerError) m_bErrorSeen = true;
    return ZELERROR_NO_ERROR;
  }
  if (id == ZELMaintenanceID_AutomaticHeadCleaning && m_bErrorSeen) {
    m_bErrorSeen = false;
    return ZELERROR_PS_MAINTENANCE_ERROR;
  }
  auto* body = dynamic_cast<CMaintenanceBody*>(maintenance);
  ZEL_CHECK(body != nullptr, zel::ZELERROR_UNKNOWN);
  CZELVariant reply;
  // Read before the cleaning is counted and the client is told, so without a result neither
  // happens.
  ZEL_CHECK_OK(body->GetNozzleCheckResult(&reply));
  if (id == ZELMaintenanceID_AutomaticHeadCleaning) {
    auto* ctrl = dynamic_cast<CPrinterUnitCtrl*>(unit);
    // Counted before the notice, so the cleaning stays in the count even if the client cannot be
    // told.
    if (ctrl && ctrl->GetOperationInfoManager()) ctrl->GetOperationInfoManager()->IncrementCleaningAccumCount();
  }
  ZEL_CHECK_OK(Notify(maintenance, record, &reply, ZELERROR_NO_ERROR));
  *done = true;
  m_nLastInnerState = -1;
  return ZELERROR_NO_ERROR;
}

// Takes idle as the end only after state 6 or 11 was seen, since the first polls may still show
// the idle state from before the cleaning.
int CMaintenanceEndMonitor::WaitHeadCleaning(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance,
                                             const PSPrinterStatus& record, bool* done) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::WaitingCompleteNormalMaintenance";
  const int inner = record.nInnerState;
  if (inner == kInnerCleaning && !m_bCleaningSeen) {
    m_bCleaningSeen = true;
    ZEL_TRACE_MSG(kMethod, "ZELMaintenanceID_HeadCleaning. Detect State Cleaning.");
  }
  if (inner == kInnerDoing && !m_bDoingSeenCleaning) {
    m_bDoingSeenCleaning = true;
    ZEL_TRACE_MSG(kMethod, "ZELMaintenanceID_HeadCleaning. Detect State Doing.");
  }
  if (inner != kInnerIdle || (!m_bCleaningSeen && !m_bDoingSeenCleaning)) return ZELERROR_NO_ERROR;
  // Only state 6 proves a cleaning: the states 0, 6, 0 raise the count, while 0, 11, 0 complete
  // the order without it.
  if (m_bCleaningSeen) {
    auto* ctrl = dynamic_cast<CPrinterUnitCtrl*>(unit);
    if (ctrl && ctrl->GetOperationInfoManager()) ctrl->GetOperationInfoManager()->IncrementCleaningAccumCount();
    ZEL_TRACE_MSG(kMethod, "ZELMaintenanceID_HeadCleaning. Cleaning Count Increment.");
  }
  ZEL_CHECK_OK(Notify(maintenance, record, maintenance->GetRequest(), ZELERROR_NO_ERROR));
  ZEL_TRACE_MSG(kMethod, "ZELMaintenanceID_HeadCleaning. Complete.");
  *done = true;
  return ZELERROR_NO_ERROR;
}

// Waits until the printer reports the paper count that the request asked for. A printer that is
// busy or in error fails the order at once.
int CMaintenanceEndMonitor::WaitPaperRemain(CMaintenanceObj* maintenance, const PSPrinterStatus& record, bool* done) {
  const int inner = record.nInnerState;
  if (inner == kInnerDoing || inner == kInnerError) return ZELERROR_PS_MAINTENANCE_ERROR;
  std::int32_t values[2] = {};
  // The first value selects the paper source, the second is the count to wait for: {1, 50}
  // completes when source 1 reports 50.
  ZEL_CHECK(RequestInt(maintenance->GetRequest(), kTagPaperRemain, sizeof values, values), zel::ZELERROR_NO_UNIT);
  // The value comes from the request and is used as an index into paperSources below, so it must
  // be 0 or 1.
  ZEL_CHECK(values[0] >= 0 && values[0] < 2, zel::ZELERROR_NO_UNIT);
  // The magazine part of an entry starts with the count of paper left.
  std::int32_t remain = 0;
  std::memcpy(&remain, &record.paperSources[values[0]].magazine.nFurther[0], sizeof remain);
  // The printer has not taken over the new count yet; the next poll compares again.
  if (remain != values[1]) return ZELERROR_NO_ERROR;
  ZEL_CHECK_OK(Notify(maintenance, record, nullptr, ZELERROR_NO_ERROR));
  *done = true;
  return ZELERROR_NO_ERROR;
}

// Has nothing to wait for on the printer: the first poll fetches the path of the record file and
// sends it as the reply.
int CMaintenanceEndMonitor::WaitWorkingRecordFile(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance,
                                                  const PSPrinterStatus& record, bool* done) {
  std::int32_t type = 0;
  ZEL_CHECK(RequestInt(maintenance->GetRequest(), kTagWorkingRecordType, sizeof type, &type), zel::ZELERROR_NO_UNIT);
  auto* ctrl = dynamic_cast<CPrinterUnitCtrl*>(unit);
  ZEL_CHECK(ctrl != nullptr, zel::ZELERROR_UNKNOWN);
  const std::u16string path = ctrl->GetWorkingRecordFile(type);
  ZEL_CHECK(!path.empty(), zel::ZELERROR_NO_OBJECT);
  // The whole buffer of 1024 bytes is sent, not just the path, so it is zeroed to leave no stray
  // memory behind the text.
  char16_t buffer[512] = {};
  zel::U16Copy(buffer, std::size(buffer), path);
  CZELVariant reply;
  ZEL_CHECK_OK(reply.Set(ZELTag_Maintenance_FilePath, sizeof buffer, 1, buffer));
  ZEL_CHECK_OK(Notify(maintenance, record, &reply, ZELERROR_NO_ERROR));
  *done = true;
  return ZELERROR_NO_ERROR;
}

// Tells a lasting idle state from a short pause. It waits for the configured delay and then asks
// for the state anew, because the polled record is out of date by then. An error leaves *detected
// false.
int CMaintenanceEndMonitor::DetectWaitStatus(CMaintenanceObj* maintenance, bool* detected) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::DetectWaitStatus";
  if (!maintenance || !detected) return zel::ZELERROR_PARAMETER;
  *detected = false;
  // Blocks the monitor's thread for the full delay; unlike SleepFor in DoMonitoring, it does not
  // return early when the monitor is stopped.
  CMaintenanceClock::Sleep(WaitStateDelay());
  int state = 0;
  const int nErrCode = maintenance->GetUnitValue(&state);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  if (state == kInnerIdle) {
    *detected = true;
    ZEL_TRACE_MSG(kMethod, "Detect wait status.");
  } else {
    ZEL_TRACE_MSG(kMethod, "!!! Not Detect wait status. nowStatus[%x]", state);
  }
  return ZELERROR_NO_ERROR;
}

// Answers the splice-paper event in the client's place, so that the printer can leave that state
// without an operator's reply. A failed answer is traced and does not change the result; PollPrint
// calls this again at the next poll if the state remains.
int CMaintenanceEndMonitor::ResetSplicePaperEvent(IPrinterUnitFacade* unit, const PSPrinterStatus& record) {
  if (!unit) return zel::ZELERROR_PARAMETER;
  const int count = std::clamp<int>(record.nEventCount, 0, static_cast<int>(kPSMaxEvents));
  for (int i = 0; i < count; ++i) {
    const std::int32_t id = record.events[i].nEventID;
    if (id != kEventSplicePaper1 && id != kEventSplicePaper2) continue;
    const PSRequester client{ClientOf(record)};
    const PSReplyRecord reply{id, 0, 0};
    const int nErrCode = unit->ReplyEvent(&client, &reply, false);
    if (nErrCode != ZELERROR_NO_ERROR)
      ZEL_TRACE_MSG("CMaintenanceEndMonitor::ResetSplicePaperEvent", "Reset splice paper event error=%d", nErrCode);
    // One answer per call is enough, even if both splice events are in the list.
    break;
  }
  return ZELERROR_NO_ERROR;
}

// Writes the event to the working record first and then sends it, so the entry exists even if the
// client cannot be reached. Both carry the same time.
int CMaintenanceEndMonitor::NotifyRemovePrintedPaper(std::uint32_t client_ip, std::int32_t printer,
                                                     CNotifyStatus* notifier, CWorkingRecordFile* record) {
  if (!notifier || !record) return zel::ZELERROR_PARAMETER;
  const std::int64_t now = std::time(nullptr);
  WorkingErrorRecord entry{};
  entry.nErrorNo = kEventRemovePrintedPaper;
  entry.tTime = now;
  record->AddErrorRecord(entry);
  // The notifier is given a full array of kPSMaxEvents entries; the unused ones must be zero and
  // not hold leftover event IDs.
  PSEventRecord events[kPSMaxEvents] = {};
  events[0].nEventID = kEventRemovePrintedPaper;
  events[0].nFlags = 40;
  events[0].llTime = now;
  return notifier->NotifyEventOccurred(client_ip, printer, events);
}

// Turns the printer's own status record into a result code. The evaluation also reports a nozzle
// omission, but that does not end the wait.
int CMaintenanceEndMonitor::CheckAIDFailWarning(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance) {
  if (!unit || !maintenance) return zel::ZELERROR_UNKNOWN;
  std::uint8_t record[kMcStatusRecordSize] = {};
  ZEL_CHECK_OK(maintenance->GetPrinterStatusRecord(record));
  bool fail_warning = false, nozzle_omission = false;
  CPrinterUnitCtrl::EvaluateAIDResult(record, &fail_warning, &nozzle_omission);
  return fail_warning ? static_cast<int>(ZELERROR_PS_AID_FAIL_WARNING) : static_cast<int>(ZELERROR_NO_ERROR);
}

// Books the printed length on the magazine that sits in the order's paper source. The source entry
// is read first because the counter is kept by magazine ID as well as by source number.
int CMaintenanceEndMonitor::UpdateCounter(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance) {
  return zel::ZelGuard([&]() -> int {
    auto* ctrl = dynamic_cast<CPrinterUnitCtrl*>(unit);
    ZEL_CHECK(ctrl != nullptr && maintenance != nullptr, zel::ZELERROR_PARAMETER);
    const std::int32_t length = maintenance->GetPrintedLength();
    ZEL_TRACE_MSG("CMaintenanceEndMonitor::UpdateCounter", "Maintenance:Printed Length = %d", length);
    PSPaperSourceEntry entry{};
    const std::int32_t source = maintenance->GetPaperSourceNo();
    ZEL_CHECK_OK(ctrl->GetPaperSourceInfo(source, &entry));
    return ctrl->UpdateCounterPerPage(source, entry.magazine.nMagazineID, length);
  });
}

// Closes everything down when work is being closed and the client cannot be told. A step that
// fails is traced and the next one still runs, because stopping halfway would leave the printer or
// the unit on with nobody to turn it off.
int CMaintenanceEndMonitor::SelfShutdown(CMaintenanceObj* maintenance, IPrinterUnitFacade* unit,
                                         const PSPrinterStatus& record) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::SelfShutdown";
  auto* body = dynamic_cast<CMaintenanceBody*>(maintenance);
  if (!body || !unit) {
    ZEL_TRACE_MSG(kMethod, "SelfShutdown():parameter error");
    return ZELERROR_NO_ERROR;
  }
  int nErrCode = body->OrderPrinterSystemShutDown();
  if (nErrCode != ZELERROR_NO_ERROR)
    ZEL_TRACE_MSG(kMethod, "SelfShutdown():OrderPrinterSystemShutDown() error %d", nErrCode);
  if (CNotifyStatus* notifier = maintenance->GetNotifier()) {
    nErrCode = notifier->NotifyCompleteMaintenance(0, record.printer.nPrinterID, ZELMaintenanceID_SystemShutDown,
                                                   nullptr, ZELERROR_NO_ERROR);
    if (nErrCode != ZELERROR_NO_ERROR)
      ZEL_TRACE_MSG(kMethod, "SelfShutdown():NotifyCompleteMaintenance() error %d", nErrCode);
  }
  unit->Terminate();
  // The last argument asks for the server's shutdown as well; it takes effect only if the
  // configuration's m_bShutdownFlag is set too.
  nErrCode = SelfTerminateMaintenance(maintenance, record.printer.nPrinterID, PSRequester{ClientOf(record)},
                                      record.controlPc.byFlag != 0);
  if (nErrCode != ZELERROR_NO_ERROR)
    ZEL_TRACE_MSG(kMethod, "SelfShutdown():SelfTerminateMaintenance() error %d", nErrCode);
  return nErrCode;
}

// Hands the termination to another thread and returns. ZELERROR_NO_ERROR says that the thread was
// started, not that the terminate succeeded; its outcome goes to the trace.
int CMaintenanceEndMonitor::SelfTerminateMaintenance(CMaintenanceObj* maintenance, std::int32_t printer,
                                                     PSRequester client, bool shutdown) {
  if (!maintenance) return zel::ZELERROR_PARAMETER;
  CMaintenanceFacade* facade = maintenance->GetFacade();
  // Starting a thread can throw, for example when the system has no resources left.
  try {
    // Detached: the terminate joins this very monitor.
    std::thread([facade, printer, client, shutdown] {
      if (!facade) {
        ZEL_TRACE_MSG("CMaintenanceEndMonitor::SelfTerminateMaintenance", "facade is null");
        return;
      }
      const int nErrCode = facade->PSC_TerminateMaintenance(printer, &client);
      if (nErrCode != ZELERROR_NO_ERROR)
        ZEL_TRACE_MSG("CMaintenanceEndMonitor::SelfTerminateMaintenance", "error at TerminateMaintenance errCode %d",
                      nErrCode);
      // Comes after the terminate and does not depend on its result. The thread works on its own
      // copies of the arguments, but the facade itself must outlive it.
      if (shutdown && CPrintServerConfig::get().m_bShutdownFlag) facade->StartShutdown();
    }).detach();
  } catch (const std::exception& e) {
    ZEL_TRACE_MSG("CMaintenanceEndMonitor::SelfTerminateMaintenance", "%s", e.what());
    return zel::ZELERROR_UNKNOWN;
  }
  return ZELERROR_NO_ERROR;
}

// The monitor's main loop. context must be the CMaintenanceObj pointer itself, since a void
// pointer is cast back without a check. The order of the checks matters: error events come before
// off line and abort, and the order's own wait comes last, so it runs only on a record that passed
// them all.
int CMaintenanceEndMonitor::DoMonitoring(IPrinterUnitFacade* unit, void* context) {
  auto* maintenance = static_cast<CMaintenanceObj*>(context);
  if (!unit || !maintenance) return zel::ZELERROR_PARAMETER;
  const std::int32_t id = maintenance->GetMaintenanceID();
  // Kept outside the lambda so that NotifyError can use the last status read. It is all zero if
  // the first read failed.
  PSPrinterStatus record{};
  // The lambda gathers the early returns of the loop, so the clean-up below runs however the loop
  // ends.
  const int result = zel::ZelGuard([&]() -> int {
    bool done = false;
    while (!done) {
      // The sleep comes first, so the printer is first looked at one interval after the start.
      const WaitResult wait = SleepFor(CMaintenanceClock::Real(PollInterval()));
      // A stop counts as success: no error goes to the client, but the clean-up still runs.
      if (wait == WaitResult::kStopped) return static_cast<int>(ZELERROR_NO_ERROR);
      // A wake-up starts a new interval without looking at the printer.
      if (wait == WaitResult::kWoken) continue;
      ZEL_CHECK_OK(unit->GetPrinterStatus(&record));
      const int events = CheckMaintenanceErrorEvents(id, record);
      // The print error passes here because PollPrint has to see the splice-paper state, answer
      // its event and keep the error for the end of the order.
      ZEL_CHECK(events == ZELERROR_NO_ERROR || events == ZELERROR_PS_MAINTENANCE_PRINT_ERROR, events);
      ZEL_CHECK(record.nServerState != 0, ZELERROR_PS_MAINTENANCE_ABORTED);  // off line
      ZEL_CHECK(!maintenance->IsAbortEndMonitor(), ZELERROR_PS_MAINTENANCE_ABORTED);
      ZEL_TRACE_MSG("CMaintenanceEndMonitor::DoMonitoring", "MainteID %d, InnerState=%02xH ", id,
                    record.nInnerState);
      if (id < 1000)
        ZEL_CHECK_OK(WaitingCompleteNormalMaintenance(id, unit, maintenance, record, &done));
      else
        ZEL_CHECK_OK(WaitingCompleteServiceSupport(id, unit, maintenance, record, &done));
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
  // An end from outside (abort, terminate, off line, stop) in the middle
  // of a power cycle must not leave the printer off or unwatched.
  AbandonDataSet(unit, maintenance);
  if (result != ZELERROR_NO_ERROR) {
    // Service support orders are put back in order before the client hears of the error, so that
    // it does not act on a half-finished state.
    if (id >= 1000) {
      if (auto* ctrl = dynamic_cast<CPrinterUnitCtrl*>(unit))
        if (CStatusMonitor* monitor = ctrl->GetStatusMonitor()) monitor->SelectEventHandler(0);
      RecoverServiceSupportState(id, maintenance);
    }
    NotifyError(unit, maintenance, record, result);
  }
  return result;
}

// Reports a failed order to the client. If the client cannot be reached, the code goes to the
// trace, and SelfShutdown follows if work was being closed, since no client is there to complete
// it.
void CMaintenanceEndMonitor::NotifyError(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance,
                                         const PSPrinterStatus& record, int code) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::DoMonitoring";
  if (auto* ctrl = dynamic_cast<CPrinterUnitCtrl*>(unit))
    if (CStatusMonitor* monitor = ctrl->GetStatusMonitor()) monitor->SelectEventHandler(0);
  CNotifyStatus* notifier = maintenance->GetNotifier();
  if (!notifier) return;
  // Taken from the maintenance object and not from the record, which may be all zero when the
  // status could not be read.
  const std::uint32_t client = maintenance->GetClientIP();
  if (notifier->IsReachable(client) == ZELERROR_NO_ERROR) {
    const int nErrCode = notifier->NotifyCompleteMaintenance(client, record.printer.nPrinterID,
                                                             maintenance->GetMaintenanceID(),
                                                             maintenance->GetRequest(), code);
    if (nErrCode != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "DoMonitoring():communication error %d", nErrCode);
    return;
  }
  ZEL_TRACE_MSG(kMethod, "DoMonitoring():communication error %d", code);
  // Tests the one bit: 0x5 starts the shutdown, 0x3 does not.
  if (record.nServerState & kStateClosingWork) SelfShutdown(maintenance, unit, record);
}

// Sends a completion with the given result outside the polling loop. It needs a fresh status for
// the client and the printer ID, so if that read fails no notice goes out and the caller gets the
// error.
int CMaintenanceEndMonitor::DoNotifyComplete(IPrinterUnitFacade* unit, int result, CMaintenanceObj* maintenance) {
  if (!unit || !maintenance || !maintenance->GetNotifier()) return zel::ZELERROR_PARAMETER;
  return zel::ZelGuard([&]() -> int {
    PSPrinterStatus record{};
    ZEL_CHECK_OK(unit->GetPrinterStatus(&record));
    const int nErrCode = maintenance->GetNotifier()->NotifyCompleteMaintenance(
        ClientOf(record), record.printer.nPrinterID, maintenance->GetMaintenanceID(), maintenance->GetRequest(),
        result);
    if (nErrCode != ZELERROR_NO_ERROR)
      ZEL_TRACE_MSG("CMaintenanceEndMonitor::DoNotifyComplete", "DoNotifyComplete():error %d", nErrCode);
    return nErrCode;
  });
}
