// The waits of the charts the operator PC prints as ordinary jobs
// (calibration and gray charts) and of the calibration data.
#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/text.h"
#include "printhub/maintenance/maintenance_end_monitor.h"
#include "printhub/maintenance/service_support_body.h"
#include "printhub/unit/printer_status_ctrl.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/status_monitor.h"

using zel::ZELERROR_NO_ERROR;

namespace {

// Compared with nInnerState of the polled record; the server-state flags are tested apart from it.
constexpr int kStateIdle = 0;
constexpr int kStatePrinting = 1;
constexpr int kRestedPolls = 3;
constexpr std::int32_t kFlashTarget = 2;

std::u16string PrintingProduct(const PSPrinterStatus& record) {
  return zel::U16Field(record.progress.szProductID, kPSProductIdChars);
}

}  // namespace

// Called once per poll, so progress lives in members: the chart's product ID is latched, then
// printing must be seen, then quiet polls are counted up to kRestedPolls. Until then it returns no
// error with done untouched, which keeps the watch going.
int CMaintenanceEndMonitor::WaitCalibrationChartPrinted(std::int32_t id, IPrinterUnitFacade* unit,
                                                        CMaintenanceObj* maintenance, const PSPrinterStatus& record,
                                                        bool* done) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::WaitingCompleteSSCalibrationChartPrinted";
  // The maintenance object must be a CServiceSupportBody, because end() uses the cast result
  // directly.
  auto* body = dynamic_cast<CServiceSupportBody*>(maintenance);
  // The chart mark off (before the client hears of the end) and the wait's
  // state cleared.
  const auto end = [&] {
    m_bPrintingSeen = false;
    m_nCalibrationIdleCount = 0;
    m_strChartProductID.clear();
    body->EndChartPrinting(false);
    // Just these two print orders have their temporary color data files removed here; for other
    // IDs they are left alone.
    if (id == ZELMaintenanceID_SS_Calibration_PrintCheckChart || id == ZELMaintenanceID_SS_Calibration_PrintBaseChart)
      body->RemoveTemporaryCalibrationColorInfoDataFiles();
  };
  const int nErrCode = zel::ZelGuard([&]() -> int {
    const std::u16string printing = PrintingProduct(record);
    // The first non-empty product ID is kept for the whole wait; a later poll with another or an
    // empty ID does not replace it.
    if (m_strChartProductID.empty() && !printing.empty()) {
      m_strChartProductID = printing;
      ZEL_TRACE_MSG(kMethod, "SSS$ ####### m_strCaribrationChartProduct.[%s]", zel::ToUtf8(printing).c_str());
    }
    if (m_strChartProductID.empty()) return static_cast<int>(ZELERROR_NO_ERROR);
    if (record.nInnerState == kStatePrinting) {
      if (!m_bPrintingSeen)
        ZEL_TRACE_MSG(kMethod, "SSS$ ####### Detect m_strCaribrationChartProduct Printing.[%s]",
                      zel::ToUtf8(m_strChartProductID).c_str());
      m_bPrintingSeen = true;
    }
    // An idle printer before the chart starts looks the same as one after it, so quiet polls count
    // only once printing was seen.
    if (!m_bPrintingSeen) return static_cast<int>(ZELERROR_NO_ERROR);
    // Inner state 0 alone is not enough: a pending event or either printing flag in the server
    // state also keeps the poll from counting.
    const std::uint32_t busy = static_cast<std::uint32_t>(PSState_EventOccurs) | PSState_Printing |
                               PSState_ForcePrinting;
    if ((record.nServerState & busy) != 0 || record.nInnerState != kStateIdle) return static_cast<int>(ZELERROR_NO_ERROR);
    // Incremented before the comparison: the first two quiet polls give 1 and 2 and return, the
    // third gives 3 and completes the order.
    if (++m_nCalibrationIdleCount < kRestedPolls) return static_cast<int>(ZELERROR_NO_ERROR);
    ZEL_TRACE_MSG(kMethod, "SSS$ ####### Complete Print.");
    *done = true;
    end();
    ZEL_CHECK_OK(NotifyCompletion(maintenance, record));
    ZEL_TRACE_MSG(kMethod, "SSS$ Complete. WaitingCompleteSSCalibrationChartPrinted.");
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
  // Covers failures before completion. If the completion notice itself fails, done is already true
  // and end() has run, so it is not repeated.
  if (nErrCode != ZELERROR_NO_ERROR && !*done) end();
  (void)unit;
  return nErrCode;
}

// Unlike the calibration wait, the end of printing is judged by the product ID vanishing from the
// record, not by the inner state. The paper-removal notice follows, then the wait for idle.
int CMaintenanceEndMonitor::WaitGrayChartPrinted(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance,
                                                 const PSPrinterStatus& record, bool* done) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::WaitingCompleteSSGrayChartPrinted";
  auto* body = dynamic_cast<CServiceSupportBody*>(maintenance);
  auto* ctrl = dynamic_cast<CPrinterUnitCtrl*>(unit);
  const auto end = [&] {
    body->EndChartPrinting(true);
    m_strChartProductID.clear();
    m_bPrintCompleted = false;
  };
  const int nErrCode = zel::ZelGuard([&]() -> int {
    const std::u16string printing = PrintingProduct(record);
    ZEL_TRACE_MSG(kMethod, "SSS$ strTmp.[%s](%d) / m_strChartProductID[%s](%d) / m_bPrintCompleted[%d]",
                  zel::ToUtf8(printing).c_str(), static_cast<int>(printing.size()),
                  zel::ToUtf8(m_strChartProductID).c_str(), static_cast<int>(m_strChartProductID.size()),
                  m_bPrintCompleted ? 1 : 0);
    if (m_strChartProductID.empty() && !printing.empty()) {
      m_strChartProductID = printing;
      ZEL_TRACE_MSG(kMethod, "SSS$ Detect Printing Product.[%s]", zel::ToUtf8(printing).c_str());
    }
    if (!m_bPrintCompleted) {
      // With "A" latched, polls still showing "A" return here; the first poll with an empty ID
      // goes on to the notice.
      if (m_strChartProductID.empty() || !printing.empty()) return static_cast<int>(ZELERROR_NO_ERROR);
      const int noticed = NotifyRemovePrintedPaper(static_cast<std::uint32_t>(record.nSecondValue),
                                                   record.printer.nPrinterID, maintenance->GetNotifier(),
                                                   ctrl ? ctrl->GetWorkingRecordFile() : nullptr);
      ZEL_TRACE_MSG(kMethod, "SSS$ Notify Remove PrintedPaper. ret[%d]", noticed);
      ZEL_CHECK_OK(noticed);
      // Set only after the notice succeeded; later polls then skip this block, so the client is
      // told once per chart.
      m_bPrintCompleted = true;
      ZEL_TRACE_MSG(kMethod, "SSS$ Detect Printing Finish.[%s]", zel::ToUtf8(m_strChartProductID).c_str());
    }
    if (record.nInnerState != kStateIdle) return static_cast<int>(ZELERROR_NO_ERROR);
    bool detected = false;
    // The record may predate the idle moment by now, so the state is read afresh after a delay. If
    // not idle, the next poll resumes at the inner-state test.
    ZEL_CHECK_OK(DetectWaitStatus(maintenance, &detected));
    if (!detected) return static_cast<int>(ZELERROR_NO_ERROR);
    *done = true;
    end();
    CZELVariant reply;
    bool with_reply = true;
    // The qualified name calls the base class version even if the body overrides it. Its error
    // suppresses the notice and becomes the return value.
    int notified = maintenance->CMaintenanceObj::DataSetFinish(record, &reply, &with_reply);
    if (notified == ZELERROR_NO_ERROR) notified = Notify(maintenance, record, &reply, m_nResultCode);
    ZEL_TRACE_MSG(kMethod, "SSS$ Complete Maintenance.ID[%d] ret[%d]", maintenance->GetMaintenanceID(), notified);
    return notified;
  });
  if (nErrCode != ZELERROR_NO_ERROR && !*done) end();
  return nErrCode;
}

int CMaintenanceEndMonitor::WaitCalibrationSetData(std::int32_t id, IPrinterUnitFacade* unit,
                                                   CMaintenanceObj* maintenance, const PSPrinterStatus& record,
                                                   bool* done) {
  auto* body = dynamic_cast<CServiceSupportBody*>(maintenance);
  if (!maintenance->GetRequest()) return zel::ZELERROR_STATE;
  std::int32_t target = 0;
  const int nErrCode = body->CalibrationTarget(&target);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  // The target is asked for again at every poll, so it must stay 2 throughout the power cycle; the
  // called wait then decides when done is set.
  if (target == kFlashTarget) return WaitingCompleteSSRebootWithDataSet(id, unit, maintenance, record, done);
  // Any other target finishes within this poll. The files go before the notice, so they are gone
  // even when sending it fails, and done then stays unset.
  body->RemoveCBInnerDataTemporaryFiles();
  const int notified = NotifyCompletion(maintenance, record);
  if (notified != ZELERROR_NO_ERROR) return notified;
  *done = true;
  return ZELERROR_NO_ERROR;
}
