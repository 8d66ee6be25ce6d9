// The waits of the service-support orders and the recovery after an error.
#include <algorithm>
#include <memory>

#include "common/errors.h"
#include "common/maintenance_parser.h"
#include "common/trace.h"
#include "common/variant.h"
#include "printhub/maintenance/maintenance_end_monitor.h"
#include "printhub/maintenance/motor_measurement.h"
#include "printhub/maintenance/service_support_body.h"
#include "printhub/notification/notify_status.h"
#include "printhub/service/print_server_records.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/status_monitor.h"
#include "mechdriver/machine_ctrl_if.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr int kStateIdle = 0;
constexpr int kStateError = 2;
constexpr int kStateDoing = 11;
constexpr std::uint32_t kTagHeaterOperate = ZELTag_Maintenance_SS_HeaterOperateInfo;
constexpr std::uint32_t kTagHeaterControll = ZELTag_Maintenance_SS_HeaterControllInfo;
// Bytes the heater request must hold before its data is handed to OperateHeater.
constexpr std::size_t kHeaterOperateRecord = 16;
// A single bit in an event's flags, tested with a mask. Flags of 5 count as fatal, flags of 4 do
// not.
constexpr std::uint32_t kEventFatal = 0x1;
constexpr std::uint32_t kTagFilePath = 7116;

std::uint32_t ClientOf(const PSPrinterStatus& record) { return static_cast<std::uint32_t>(record.nSecondValue); }

// The request's data when it carries the tag and holds `need` bytes.
const std::uint8_t* Record(CZELVariant* request, std::uint32_t tag, std::size_t need) {
  if (!request || request->GetTag() != tag) return nullptr;
  return VariantDataAtLeast(request, need);
}

}  // namespace

// Chooses the wait for an order and makes one poll of it. No error with *done still false means
// that the order is not finished and should be polled again; an error means that it failed. The
// waits keep their progress in members of this object, so one call continues from the last.
int CMaintenanceEndMonitor::WaitingCompleteServiceSupport(std::int32_t id, IPrinterUnitFacade* unit,
                                                          CMaintenanceObj* maintenance, const PSPrinterStatus& record,
                                                          bool* done) {
  if (!unit || !maintenance || !done) return zel::ZELERROR_PARAMETER;
  // The helpers below use the cast body and the notifier without testing them again. This check is
  // what makes that valid, so it must stay ahead of the switch.
  if (!dynamic_cast<CServiceSupportBody*>(maintenance) || !maintenance->GetNotifier()) return zel::ZELERROR_UNKNOWN;
  int nErrCode = ZELERROR_NO_ERROR;
  switch (id) {
    case ZELMaintenanceID_SS_RebootPrinter:
    case ZELMaintenanceID_SS_QualityAdjust_PrintStart:
      nErrCode = WaitingCompleteSSReboot(id, unit, maintenance, record, done);
      break;
    case ZELMaintenanceID_SS_PFTilt_PrintPattern:
    case ZELMaintenanceID_SS_HeadTilt_PrintPattern:
    case ZELMaintenanceID_SS_PTiming1_PrintPattern:
    case ZELMaintenanceID_SS_PTiming2_PrintPattern:
    case ZELMaintenanceID_SS_QualityAdjust_PrintPattern:
    case ZELMaintenanceID_SS_CutterAdjust_PrintPattern:
    case ZELMaintenanceID_SS_SideLocateAdjust_PrintPattern:
    case ZELMaintenanceID_SS_PFEX_PrintPattern:
      nErrCode = WaitChartPrinted(unit, maintenance, record, done);
      break;
    case ZELMaintenanceID_SS_PFAdjust_PrintPattern:
      // *done is read after the call, and the poll only ever writes true to it. The caller must
      // therefore pass it in as false, or the adjust mode would be switched off at the first poll.
      nErrCode = WaitChartPrinted(unit, maintenance, record, done);
      // The head-shading adjust mode is only for the pattern; an error end
      // switches it off in the recovery.
      if (*done) dynamic_cast<CServiceSupportBody*>(maintenance)->SetPFSHMMode(false);
      break;
    case ZELMaintenanceID_SS_Calibration_PrintPreChart:
    case ZELMaintenanceID_SS_Calibration_PrintCheckChart:
    case ZELMaintenanceID_SS_Calibration_PrintBaseChart:
      nErrCode = WaitCalibrationChartPrinted(id, unit, maintenance, record, done);
      break;
    case ZELMaintenanceID_SS_GrayChartPrint:
      nErrCode = WaitGrayChartPrinted(unit, maintenance, record, done);
      break;
    case ZELMaintenanceID_SS_Calibration_SetData:
      nErrCode = WaitCalibrationSetData(id, unit, maintenance, record, done);
      break;
    case ZELMaintenanceID_SS_PrinterDataSave:
    case ZELMaintenanceID_SS_PrinterDataRestore:
    case ZELMaintenanceID_SS_QualityAdjust_SetData:
    case ZELMaintenanceID_SS_PFAdjust_Start:
    case ZELMaintenanceID_SS_PFAdjust_SetData:
    case ZELMaintenanceID_SS_PFAdjust_Abort:
      // These orders need the printer switched off for their data step, so they share the power
      // cycle.
      nErrCode = WaitingCompleteSSRebootWithDataSet(id, unit, maintenance, record, done);
      break;
    case ZELMaintenanceID_SS_SetHeadData:
    case ZELMaintenanceID_SS_PTiming1_SetPrint:
    case ZELMaintenanceID_SS_PTiming2_SetPrint:
    case ZELMaintenanceID_SS_SetColorInfoFile:
    case ZELMaintenanceID_SS_CPUnit_MoveMaintenance:
    case ZELMaintenanceID_SS_CPUnit_MoveHome:
    case ZELMaintenanceID_SS_OperateHeater:
    case ZELMaintenanceID_SS_SetHeaterControll:
    case ZELMaintenanceID_SS_PFEX_SetData:
      // These orders do their work within the call and do not wait for an inner state.
      nErrCode = WaitStepThenComplete(id, maintenance, record, done);
      break;
    case ZELMaintenanceID_SS_InputCheck_GetSensorData:
    case ZELMaintenanceID_SS_GetHeadInfo:
    case ZELMaintenanceID_SS_GetColorInfoFile:
      nErrCode = WaitReplyFilling(id, maintenance, record, done);
      break;
    case ZELMaintenanceID_SS_CarriageMotorMeasure:
    case ZELMaintenanceID_SS_PFMotorMeasure:
    case ZELMaintenanceID_SS_PFCenterMotorMeasure:
      nErrCode = WaitMotorMeasure(id, maintenance, record, done);
      break;
    case ZELMaintenanceID_SS_OutputCheck_GetSensorData:
    case ZELMaintenanceID_SS_OutputCheck_Motor:
    case ZELMaintenanceID_SS_OutputCheck_AID:
      nErrCode = WaitOutputCheck(id, maintenance, record, done);
      break;
    case ZELMaintenanceID_SS_HeadCleanStart:
    case ZELMaintenanceID_SS_InkDrainStart:
      // The start order and the steps after it belong together: the start switches the door sensor
      // off, and a failing step switches it on again.
      nErrCode = WaitCleanStart(maintenance, record, done);
      break;
    case ZELMaintenanceID_SS_HeadClean_1stDrain:
    case ZELMaintenanceID_SS_HeadClean_1stClean:
    case ZELMaintenanceID_SS_HeadClean_2ndDrain:
    case ZELMaintenanceID_SS_HeadClean_2ndClean:
      nErrCode = WaitCleanStep(false, maintenance, record, done);
      break;
    case ZELMaintenanceID_SS_HeadClean_Finish:
    case ZELMaintenanceID_SS_InkDrain_Finish:
      // The finishing orders differ from the other steps only in the true passed here, which adds
      // the first-filling setting before completion.
      nErrCode = WaitCleanStep(true, maintenance, record, done);
      break;
    case ZELMaintenanceID_SS_Calibration_PreChartStart:
    case ZELMaintenanceID_SS_Calibration_CheckChartStart:
    case ZELMaintenanceID_SS_Calibration_BaseChartStart:
      nErrCode = WaitCalibrationStart(unit, maintenance, record, done);
      break;
    case ZELMaintenanceID_SS_HM_Start:
    case ZELMaintenanceID_SS_HeadMaintenanceSequence:
    case ZELMaintenanceID_SS_SetErrorControll:
      nErrCode = WaitDetectDoing(id, maintenance, record, done);
      break;
    case ZELMaintenanceID_SS_HM_Abort:
      nErrCode = WaitHeadMaintenanceAbort(maintenance, record, done);
      break;
    default:
      return ZELERROR_NO_ERROR;  // never completes here
  }
  // Failures of every wait are traced here in one place; the code is passed on unchanged.
  if (nErrCode != ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("nErrCode == ZELERROR_NO_ERROR", nErrCode);
  return nErrCode;
}

// Sends the plain successful completion that many of the waits share. It does not touch *done, so
// each caller sets that after this has succeeded.
int CMaintenanceEndMonitor::NotifyCompletion(CMaintenanceObj* maintenance, const PSPrinterStatus& record) {
  CZELVariant reply;
  bool with_reply = true;
  // Calls the base class version on purpose of the qualified name: an override in the body is not
  // run. The with_reply value is ignored and the reply is always passed.
  const int nErrCode = maintenance->CMaintenanceObj::DataSetFinish(record, &reply, &with_reply);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  // The id comes from the maintenance object, not from the id the wait was called with. The
  // notifier must not be null, which the dispatcher has checked.
  return maintenance->GetNotifier()->NotifyCompleteMaintenance(ClientOf(record), record.printer.nPrinterID,
                                                               maintenance->GetMaintenanceID(), &reply,
                                                               ZELERROR_NO_ERROR);
}

// Runs the one step that belongs to the id and reports completion in the same call. If the step
// fails, its error is returned and the client is not notified from here.
int CMaintenanceEndMonitor::WaitStepThenComplete(std::int32_t id, CMaintenanceObj* maintenance,
                                                 const PSPrinterStatus& record, bool* done) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::WaitStepThenComplete";
  auto* body = dynamic_cast<CServiceSupportBody*>(maintenance);
  int nErrCode = ZELERROR_NO_ERROR;
  switch (id) {
    case ZELMaintenanceID_SS_SetHeadData:
      nErrCode = body->DoSetDataC();
      break;
    case ZELMaintenanceID_SS_PTiming1_SetPrint:
      nErrCode = body->PTiming1_SetPrint();
      break;
    case ZELMaintenanceID_SS_PTiming2_SetPrint:
      nErrCode = body->PTiming2_SetPrint();
      break;
    case ZELMaintenanceID_SS_SetColorInfoFile:
      nErrCode = body->SetColorInfoFile();
      break;
    case ZELMaintenanceID_SS_PFEX_SetData:
      nErrCode = body->PFEX_SetData();
      break;
    case ZELMaintenanceID_SS_CPUnit_MoveMaintenance:
      nErrCode = body->MoveCappingUnitMaintenance();
      break;
    case ZELMaintenanceID_SS_CPUnit_MoveHome:
      nErrCode = body->MoveCappingUnitHome();
      break;
    case ZELMaintenanceID_SS_OperateHeater:
    case ZELMaintenanceID_SS_SetHeaterControll: {
      CZELVariant* request = maintenance->GetRequest();
      if (!request) return zel::ZELERROR_STATE;
      const bool heater = id == ZELMaintenanceID_SS_OperateHeater;
      const std::uint32_t tag = heater ? kTagHeaterOperate : kTagHeaterControll;
      // A wrong tag and a short record give different errors: ZELERROR_NO_UNIT for the tag,
      // ZELERROR_PARAMETER for the size.
      if (request->GetTag() != tag) {
        ZEL_TRACE_CHECK(heater ? "ZELTag_Maintenance_SS_HeaterOperateInfo == pRequest->GetTag()"
                               : "ZELTag_Maintenance_SS_HeaterControllInfo == pRequest->GetTag()",
                        zel::ZELERROR_NO_UNIT);
        return zel::ZELERROR_NO_UNIT;
      }
      // The record is read only when the request holds it whole.
      const std::uint8_t* data = Record(request, tag, heater ? kHeaterOperateRecord : 1);
      if (!data) {
        ZEL_TRACE_CHECK(heater ? "NULL != pstOperateInfo" : "NULL != pstControllInfo", zel::ZELERROR_PARAMETER);
        return zel::ZELERROR_PARAMETER;
      }
      nErrCode = heater ? body->OperateHeater(data) : body->SetHeaterControll(data);
      break;
    }
    // An id added to this group in the dispatcher also needs a case here, or the order ends with a
    // parameter error.
    default:
      return zel::ZELERROR_PARAMETER;
  }
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  nErrCode = NotifyCompletion(maintenance, record);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  *done = true;
  ZEL_TRACE_MSG(kMethod, "SSS$ - Complete WaitingCompleteSS %d", id);
  return ZELERROR_NO_ERROR;
}

// Handles the orders whose reply carries data. The sensor order sets *done only after the
// notification, like most waits. The colour file and head information orders set it first, so for
// them an error can come back together with *done true, and callers must look at both.
int CMaintenanceEndMonitor::WaitReplyFilling(std::int32_t id, CMaintenanceObj* maintenance,
                                             const PSPrinterStatus& record, bool* done) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::WaitReplyFilling";
  auto* body = dynamic_cast<CServiceSupportBody*>(maintenance);
  CZELVariant reply;
  if (id == ZELMaintenanceID_SS_InputCheck_GetSensorData) {
    // The body fills the reply itself, including its tag.
    int nErrCode = body->DoInputCheckGetSensorData(&reply);
    if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
    nErrCode = Notify(maintenance, record, &reply, ZELERROR_NO_ERROR);
    if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
    *done = true;
    ZEL_TRACE_MSG(kMethod, "SSS$ - Complete WaitingCompleteSSInputCheck_GetSensorData");
    return ZELERROR_NO_ERROR;
  }
  if (id == ZELMaintenanceID_SS_GetColorInfoFile) {
    // Done whatever comes of it.
    *done = true;
    std::u16string path;
    int nErrCode = body->GetColorInfoFile(&path);
    if (nErrCode == ZELERROR_NO_ERROR) {
      // A fixed field of 512 characters, 1024 bytes, all sent whatever the path's length.
      char16_t field[512] = {};
      // At most 511 characters are copied, so the zero at the end survives. A path of 600
      // characters is cut to its first 511.
      std::copy_n(path.begin(), std::min<std::size_t>(path.size(), 511), field);
      nErrCode = reply.Set(kTagFilePath, static_cast<int>(sizeof field), 1, field);
    }
    // Each step runs only if the one before it succeeded, so a reply that could not be built is
    // never sent.
    if (nErrCode == ZELERROR_NO_ERROR) nErrCode = Notify(maintenance, record, &reply, ZELERROR_NO_ERROR);
    if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
    ZEL_TRACE_MSG(kMethod, "SSS$ - Complete WaitingCompleteSSGetColorInfoFile");
    return ZELERROR_NO_ERROR;
  }
  // The head information: done whatever comes of it.
  *done = true;
  // Zeroed first, so any bytes GetHeadInfo does not write go out as 0.
  std::uint8_t info[kSSHeadInfoRecord] = {};
  int nErrCode = body->GetHeadInfo(info);
  if (nErrCode == ZELERROR_NO_ERROR)
    nErrCode = reply.Set(ZELTag_Maintenance_SS_HeadInfo, static_cast<int>(sizeof info), 1, info);
  if (nErrCode == ZELERROR_NO_ERROR) nErrCode = Notify(maintenance, record, &reply, ZELERROR_NO_ERROR);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  ZEL_TRACE_MSG(kMethod, "SSS$ - Complete WaitingCompleteSSGetHeadInfo");
  return ZELERROR_NO_ERROR;
}

// Measures one motor inside a single call. Two failures are kept apart: the command could not be
// carried out, or it ran and the motor did not pass. Neither completes the order.
int CMaintenanceEndMonitor::WaitMotorMeasure(std::int32_t id, CMaintenanceObj* maintenance,
                                             const PSPrinterStatus& record, bool* done) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::WaitingCompleteSSMotorMeasureCommon";
  IMachineCtrlIF* mc = maintenance->GetMachineCtrl();
  // The three measurements share one interface, so only their creation depends on the id. Every id
  // other than the carriage and paper feed ones gets the axis measurement.
  std::unique_ptr<CZELMotorMeasurment> measurement;
  if (id == ZELMaintenanceID_SS_CarriageMotorMeasure)
    measurement = std::make_unique<CZELCrMotorMeasurment>(mc);
  else if (id == ZELMaintenanceID_SS_PFMotorMeasure)
    measurement = std::make_unique<CZELPfMotorMeasurment>(mc);
  else
    measurement = std::make_unique<CZELAxisMotorMeasurment>(mc);
  // The printer has to be awake before the measurement starts; if waking fails, no motor is run.
  int nErrCode = maintenance->WakeUpPrinter();
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  int answer = 0;
  // The return code covers the command only. The motor's verdict is in the answer, which is tested
  // further down.
  nErrCode = measurement->Measure(&answer);
  if (nErrCode != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG(kMethod, "SSS$ - Command ERROR !! WaitingCompleteSSMotorMeasureCommon (%d)", nErrCode);
    return nErrCode;
  }
  char message[256] = {}, detail[256] = {};
  // The text is fetched and traced for every answer, good ones included. In the log it is the
  // eCheckResult value, not the wording, that tells whether the motor passed.
  measurement->GetResultText(message, sizeof message, detail, sizeof detail);
  ZEL_TRACE_MSG(kMethod,
                "SSS$ - Adjust Result ERROR !! WaitingCompleteSSMotorMeasureCommon (eCheckResult:%d, Message:[%s], "
                "Detail:[%s])",
                answer, message, detail);
  // A motor that did not pass ends the order with an error of its own, so the client can tell it
  // from a failed command.
  if (answer != eMotorMeasurmentOk) return ZELERROR_SS_MOTOR_MEASURE;
  nErrCode = NotifyCompletion(maintenance, record);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  *done = true;
  return ZELERROR_NO_ERROR;
}

int CMaintenanceEndMonitor::WaitChartPrinted(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance,
                                             const PSPrinterStatus& record, bool* done) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::WaitingCompleteSSChartPrintedBase";
  DetectPagePrinted(maintenance, record.nInnerState, kMethod,
                    "SSS$ WaitingCompleteSSChartPrintedBase. Detect PrintingState.");
  const int result = PrintWaitBound(PollChartPrinted(unit, maintenance, record, done), *done, kMethod);
  // An error ends this print, so the flag is dropped. Left set, it would make the next chart's
  // first idle poll look like the end of printing.
  if (result != ZELERROR_NO_ERROR) m_bPrintingSeen = false;
  return result;
}

// Follows a chart print through the printer's inner state, one poll at a time. Idle ends the print
// only after printing, a cancel or an error was seen. Problems do not return an error at once:
// they are stored in m_nResultCode and sent with the completion. For example states 1, 14, 0 mark
// printing, store the print error, and then notify the client with that error once the wait state
// is confirmed.
int CMaintenanceEndMonitor::PollChartPrinted(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance,
                                             const PSPrinterStatus& record, bool* done) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::WaitingCompleteSSChartPrintedBase";
  constexpr int kPrinting = 1, kPrinting3 = 3, kCancel = 10, kSplicePaper = 14;
  constexpr std::uint32_t kReqJobCancel = 0x10011;
  auto* ctrl = dynamic_cast<CPrinterUnitCtrl*>(unit);
  const int inner = record.nInnerState;
  // Only the first printing poll is handled here. Later ones match none of the branches and reach
  // the final return.
  if ((inner == kPrinting || inner == kPrinting3) && !m_bPrintingSeen) {
    m_bPrintingSeen = true;
    ZEL_TRACE_MSG(kMethod, "SSS$ WaitingCompleteSSChartPrintedBase. Detect PrintingState.");
    return ZELERROR_NO_ERROR;
  }
  // Without one of the three flags the printer is still idle from before the print, and completing
  // now would report a chart that never started.
  if ((inner == kStateIdle || inner == kStateDoing) && (m_bPrintingSeen || m_bCancelSent || m_bErrorSeen)) {
    // The notice to take the paper away goes out once, since m_bPrintCompleted is set right after.
    // It is left out when the print had an error or the chart record flag is off.
    if (!m_bPrintCompleted && m_nResultCode == ZELERROR_NO_ERROR && maintenance->GetChartRecordFlag()) {
      const int noticed = NotifyRemovePrintedPaper(ClientOf(record), record.printer.nPrinterID,
                                                   maintenance->GetNotifier(),
                                                   ctrl ? ctrl->GetWorkingRecordFile() : nullptr);
      // A failed notice is only traced, as the print itself has succeeded.
      if (noticed != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "error %d ", noticed);
    }
    m_bPrintCompleted = true;
    // The doing state is enough to count the printing as over, but the order completes only from
    // idle.
    if (inner != kStateIdle) return ZELERROR_NO_ERROR;
    ZEL_TRACE_MSG(kMethod, "SSS$ WaitingCompleteSSChartPrintedBase. Detect WaitState.");
    bool detected = false;
    // Idle in the record is not relied on alone: the wait state is detected separately, and until
    // that succeeds the next poll tries again.
    const int waited = DetectWaitStatus(maintenance, &detected);
    if (waited != ZELERROR_NO_ERROR) return waited;
    if (!detected) return ZELERROR_NO_ERROR;
    // Skipped when a cancel or an error came before any printing state was seen.
    if (m_bPrintingSeen) UpdateCounter(unit, maintenance);
    CZELVariant reply;
    bool with_reply = true;
    int nErrCode = maintenance->CMaintenanceObj::DataSetFinish(record, &reply, &with_reply);
    // A failed print is still a finished order. The client learns of the error through
    // m_nResultCode, while this method returns no error.
    if (nErrCode == ZELERROR_NO_ERROR) nErrCode = Notify(maintenance, record, &reply, m_nResultCode);
    if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
    *done = true;
    m_bPrintingSeen = false;
    if (ctrl && ctrl->GetStatusMonitor()) ctrl->GetStatusMonitor()->SelectEventHandler(0);
    ZEL_TRACE_MSG(kMethod, "SSS$ Complete. WaitingCompleteSSChartPrintedBase. (Detect WaitState)");
    return ZELERROR_NO_ERROR;
  }
  // The cancel request is sent once, however many polls show the cancel state. The flag is set
  // first, so a failed request is traced and not repeated. The order then ends at idle like any
  // other.
  if (inner == kCancel && !m_bCancelSent) {
    m_bCancelSent = true;
    if (IMachineCtrlIF* mc = maintenance->GetMachineCtrl()) {
      CZELVariant in, out;
      const int nErrCode = mc->Request(kReqJobCancel, &in, &out);
      if (nErrCode != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "ZEL_MC_REQ_JB_CANCEL error=%d", nErrCode);
    }
    if (ctrl && ctrl->GetStatusMonitor()) ctrl->GetStatusMonitor()->SelectEventHandler(0);
    return ZELERROR_NO_ERROR;
  }
  // Comes round on every poll while the state lasts. Only the trace is limited to the first time;
  // the splice event is reset and the result stored each time.
  if (inner == kSplicePaper || inner == kStateError) {
    if (!m_bErrorSeen)
      ZEL_TRACE_MSG(kMethod, "SSS$ Error. WaitingCompleteSSChartPrintedBase. in_stStatusInfo.ePrinterInnerStatus[%x]",
                    inner);
    m_bErrorSeen = true;
    ResetSplicePaperEvent(unit, record);
    m_nResultCode = ZELERROR_PS_MAINTENANCE_PRINT_ERROR;
  }
  return ZELERROR_NO_ERROR;
}

// Waits for the printer to work and come back to idle, then judges the nozzle check result before
// reporting success.
int CMaintenanceEndMonitor::WaitCalibrationStart(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance,
                                                 const PSPrinterStatus& record, bool* done) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::WaitingCompleteSSCalibration_StartCommon";
  switch (record.nInnerState) {
    case kStateDoing:
      if (!m_bDoingSeen) ZEL_TRACE_MSG(kMethod, "SSS$ - Detect NVSPrinterInnerState_Doing.");
      m_bDoingSeen = true;
      return ZELERROR_NO_ERROR;
    case kStateIdle: {
      // Idle before any doing state means that the work has not begun.
      if (!m_bDoingSeen) return ZELERROR_NO_ERROR;
      // Cleared before the checks, so that none of the error returns below leaves it set for the
      // next order.
      m_bDoingSeen = false;
      std::uint8_t status[kMcStatusRecordSize] = {};
      // Reads the printer's full status record, which the nozzle evaluation needs; the record
      // passed in holds only the summary used for polling.
      int nErrCode = maintenance->GetPrinterStatusRecord(status);
      if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
      bool fail_warning = false, nozzle_omission = false;
      CPrinterUnitCtrl::EvaluateAIDResult(status, &fail_warning, &nozzle_omission);
      // The failure warning is tested first and wins when both findings are present.
      if (fail_warning) return ZELERROR_PS_AID_FAIL_WARNING;
      if (nozzle_omission) return ZELERROR_SS_NOZZLE_OMISSION;
      nErrCode = NotifyCompletion(maintenance, record);
      if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
      *done = true;
      return ZELERROR_NO_ERROR;
    }
    case kStateError:
      ZEL_TRACE_MSG(kMethod, "SSS$ - Error!! in_stStatusInfo.ePrinterInnerStatus[%d]", record.nInnerState);
      m_bDoingSeen = false;
      return ZELERROR_PS_MAINTENANCE_ABORTED;
    // Other states are not failures here; the wait goes on.
    default:
      ZEL_TRACE_MSG(kMethod, "SSS$ - Unknown Detect Status. in_stStatusInfo.ePrinterInnerStatus[%d]",
                    record.nInnerState);
      (void)unit;
      return ZELERROR_NO_ERROR;
  }
}

// Switches the door sensor off and completes at once. The sensor stays off after success, so that
// the cleaning or draining steps can follow.
int CMaintenanceEndMonitor::WaitCleanStart(CMaintenanceObj* maintenance, const PSPrinterStatus& record, bool* done) {
  auto* body = dynamic_cast<CServiceSupportBody*>(maintenance);
  int nErrCode = body->SetUnitDoorSensor(false);
  if (nErrCode == ZELERROR_NO_ERROR) nErrCode = NotifyCompletion(maintenance, record);
  // Covers both a failed switch and a failed notification. In either case no step will follow, so
  // the sensor goes back on.
  if (nErrCode != ZELERROR_NO_ERROR) {
    body->SetUnitDoorSensor(true);
    // RecoverServiceSupportState reads this code to decide whether to switch the door sensor on.
    m_nResultCode = nErrCode;
    return nErrCode;
  }
  *done = true;
  m_nResultCode = ZELERROR_NO_ERROR;
  ZEL_TRACE_MSG("CMaintenanceEndMonitor::WaitCleanStart", "SSS$ - Complete WaitingCompleteSSHeadCleanInkDrainStartCommon");
  return ZELERROR_NO_ERROR;
}

// Polls one cleaning or draining step. All exits of the inner function meet in one place, where
// the result is stored and the door sensor is switched on again for every error but a cartridge
// mismatch.
int CMaintenanceEndMonitor::WaitCleanStep(bool first_filling, CMaintenanceObj* maintenance,
                                          const PSPrinterStatus& record, bool* done) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::WaitingCompleteSSHeadCleanInkDrainCommon";
  auto* body = dynamic_cast<CServiceSupportBody*>(maintenance);
  const int nErrCode = [&]() -> int {
    // The cartridge is checked once per step and not on every poll. A failed check leaves the flag
    // false, so the next call checks again.
    if (!m_bCartridgeChecked) {
      const int checked = body->ValidateInkCartridge();
      if (checked != ZELERROR_NO_ERROR) return checked;
      m_bCartridgeChecked = true;
    }
    // A fatal event ends the step before it can count as done.
    const int count = std::clamp<int>(record.nEventCount, 0, static_cast<int>(kPSMaxEvents));
    if (count > 0)
      ZEL_TRACE_MSG(kMethod, "SSS$ - Event Happend.. WaitingCompleteSSHeadCleanInkDrainCommon. in_stStatusInfo.nEventCount[%d]",
                    count);
    for (int i = 0; i < count; ++i) {
      ZEL_TRACE_MSG(kMethod, "SSS$ - in_stStatusInfo.stEvent[%d].eID[%d] eType[%d]", i, record.events[i].nEventID,
                    record.events[i].nFlags);
      // Tested on each poll before the inner state, so a fatal event wins even when the printer
      // already shows idle.
      if (record.events[i].nFlags & kEventFatal) {
        ZEL_TRACE_MSG(kMethod, "SSS$ - !!Detect Fatal Event!![%d]", record.events[i].nEventID);
        return ZELERROR_PS_MAINTENANCE_ABORTED;
      }
    }
    switch (record.nInnerState) {
      case kStateDoing:
        if (!m_bDoingSeen) ZEL_TRACE_MSG(kMethod, "SSS$ - WaitingCompleteSSHeadCleanInkDrainCommon. Detect NVSPrinterInnerState_Doing");
        m_bDoingSeen = true;
        return ZELERROR_NO_ERROR;
      case kStateIdle: {
        // Idle before doing was seen means that the step has not started yet.
        if (!m_bDoingSeen) return ZELERROR_NO_ERROR;
        if (first_filling) {
          // Done before the client is notified: if the setting fails, the step fails and
          // completion is not reported.
          const int filled = body->SetFirstFilling();
          ZEL_TRACE_MSG(kMethod, "SSS$ - SetFirstFilling(). nErrCode[%d]", filled);
          if (filled != ZELERROR_NO_ERROR) return filled;
        }
        const int notified = NotifyCompletion(maintenance, record);
        if (notified != ZELERROR_NO_ERROR) return notified;
        *done = true;
        m_bDoingSeen = m_bCartridgeChecked = false;
        ZEL_TRACE_MSG(kMethod, "SSS$ - Complete WaitingCompleteSSHeadCleanInkDrainCommon.");
        return ZELERROR_NO_ERROR;
      }
      case kStateError:
        ZEL_TRACE_MSG(kMethod, "SSS$ - Printer Error.. WaitingCompleteSSHeadCleanInkDrainCommon. in_stStatusInfo.ePrinterInnerStatus[%x]",
                      record.nInnerState);
        return ZELERROR_PS_MAINTENANCE_ABORTED;
      // Stricter than the other waits: any state besides doing and idle ends the step, not only
      // the error state.
      default:
        ZEL_TRACE_MSG(kMethod, "SSS$ - Printer Other Status.. WaitingCompleteSSHeadCleanInkDrainCommon. in_stStatusInfo.ePrinterInnerStatus[%x]",
                      record.nInnerState);
        return ZELERROR_PS_MAINTENANCE_ABORTED;
    }
  }();
  // Stored on every poll, so a later good poll also replaces an old error.
  m_nResultCode = nErrCode;
  // A cartridge mismatch keeps the door sensor and the flags as they are, so that the step can be
  // tried again with another cartridge. RecoverServiceSupportState makes the same exception, and
  // the two must agree.
  if (nErrCode == ZELERROR_NO_ERROR || nErrCode == ZELERROR_SS_CARTRIDGE_UNMATCH) return nErrCode;
  // The sensor is switched on by the call inside the trace's arguments, so the trace cannot be
  // removed without moving the call.
  ZEL_TRACE_MSG(kMethod, "SSS$ - Recover. SetDoorSensor[true]. Result [%d]", body->SetUnitDoorSensor(true));
  m_bDoingSeen = m_bCartridgeChecked = false;
  return nErrCode;
}

// For operations that may be over between two polls. Normally doing followed by idle completes the
// order; if doing is never seen, repeated idle polls stand in for it.
int CMaintenanceEndMonitor::WaitDetectDoing(std::int32_t id, CMaintenanceObj* maintenance,
                                            const PSPrinterStatus& record, bool* done) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::WaitingCompleteSSDetectDoingCommon";
  if (record.nInnerState == kStateDoing) {
    if (!m_bDoingSeen) ZEL_TRACE_MSG(kMethod, "SSS$ - Detect NVSPrinterInnerState_Doing. in_eMaintenanceID[%d]", id);
    m_bDoingSeen = true;
    return ZELERROR_NO_ERROR;
  }
  // Every other state, the error state included, just keeps the wait going.
  if (record.nInnerState != kStateIdle) return ZELERROR_NO_ERROR;
  // Starting from a count of 0, the first two idle polls only count, the third sets the flag, and
  // the fourth notifies the client. The idle polls need not follow one another directly, as other
  // states do not reset the count.
  if (!m_bDoingSeen) {
    // Three idle polls count as an operation too short to be seen.
    if (m_nIdleCount++ == 2) {
      m_bDoingSeen = true;
      ZEL_TRACE_MSG(kMethod, "SSS$ - Detect NVSPrinterInnerState_Doing. (PSEUDO)");
    }
    return ZELERROR_NO_ERROR;
  }
  const int nErrCode = NotifyCompletion(maintenance, record);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  *done = true;
  m_bDoingSeen = false;
  ZEL_TRACE_MSG(kMethod, "SSS$ - Complete WaitingCompleteSSDetectDoingCommon(). in_eMaintenanceID[%d]", id);
  return ZELERROR_NO_ERROR;
}

// Works in two phases. First it waits for two idle polls in a row and sends the abort orders, then
// it waits for idle again and reports completion. m_bSSExecuteHMAbort tells the phases apart.
int CMaintenanceEndMonitor::WaitHeadMaintenanceAbort(CMaintenanceObj* maintenance, const PSPrinterStatus& record,
                                                     bool* done) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::WaitingCompleteSSHeadMaintenanceAbort";
  auto* body = dynamic_cast<CServiceSupportBody*>(maintenance);
  if (record.nInnerState != kStateIdle) {
    // Before the orders are sent, any busy poll starts the idle count again. With idle, busy,
    // idle, idle the orders go out on the fourth poll.
    if (!m_bSSExecuteHMAbort) m_nIdleCount = 0;
    return ZELERROR_NO_ERROR;
  }
  // Reached at a later poll than the sending, so the printer has been seen idle again after the
  // orders.
  if (m_bSSExecuteHMAbort) {
    const int nErrCode = NotifyCompletion(maintenance, record);
    if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
    *done = true;
    ZEL_TRACE_MSG(kMethod, "SSS$ - Complete WaitingCompleteSSHeadMaintenanceAbort()");
    return ZELERROR_NO_ERROR;
  }
  // One idle poll may fall in a gap between two operations, so the second in a row is required.
  if (++m_nIdleCount < 2) return ZELERROR_NO_ERROR;
  ZEL_TRACE_MSG(kMethod, "SSS$ - Execute Head Maintenance Abort.");
  // One zeroed buffer serves all three orders. Its first byte is 1 for the error and heater
  // control and is changed to 2 for the sequence, so the order of these lines matters.
  std::uint8_t order[44] = {};
  order[0] = 1;
  int nErrCode = body->SetErrorControll(order);
  // Each order is sent only if the one before it succeeded; the first error is the one returned.
  if (nErrCode == ZELERROR_NO_ERROR) nErrCode = body->SetHeaterControll(order);
  order[0] = 2;
  if (nErrCode == ZELERROR_NO_ERROR) nErrCode = body->ExecuteHeadMaintenanceSequence(order);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  // Set only after all three orders succeeded, so a partial abort is never reported as complete.
  m_bSSExecuteHMAbort = true;
  ZEL_TRACE_MSG(kMethod, "SSS$ - m_bSSExecuteHMAbort = true.");
  return ZELERROR_NO_ERROR;
}

// Puts back what an order changed on the printer when it ended in an error. The conditions are
// separate, so more than one can apply: for the base chart print, the printing is ended and the
// temporary colour files are removed as well. Results of the individual steps are not checked, and
// the method returns no error in every case.
int CMaintenanceEndMonitor::RecoverServiceSupportState(std::int32_t id, CMaintenanceObj* maintenance) {
  auto* body = dynamic_cast<CServiceSupportBody*>(maintenance);
  if (!body) return ZELERROR_NO_ERROR;
  // Compares by range, so it depends on the numeric order of the ids. An id added between these
  // two is covered without a change here. The mismatch is excluded for the same reason as in
  // WaitCleanStep.
  if (id >= ZELMaintenanceID_SS_HeadCleanStart && id <= ZELMaintenanceID_SS_InkDrain_Finish &&
      m_nResultCode != ZELERROR_SS_CARTRIDGE_UNMATCH)
    body->SetUnitDoorSensor(true);
  if (id == ZELMaintenanceID_SS_QualityAdjust_SetData) body->SetHeaterPowerFlag(true);
  if (id == ZELMaintenanceID_SS_PFAdjust_Start || id == ZELMaintenanceID_SS_PFAdjust_SetData ||
      id == ZELMaintenanceID_SS_PFAdjust_Abort) {
    // The adjustment orders leave service mode before the heater power flag is set.
    body->SwitchServiceMode(false);
    body->SetHeaterPowerFlag(true);
  }
  // The counterpart of the switch-off that the dispatcher makes when the pattern completes
  // normally.
  if (id == ZELMaintenanceID_SS_PFAdjust_PrintPattern) body->SetPFSHMMode(false);
  if (id == ZELMaintenanceID_SS_Calibration_PrintPreChart || id == ZELMaintenanceID_SS_Calibration_PrintCheckChart ||
      id == ZELMaintenanceID_SS_Calibration_PrintBaseChart)
    body->EndChartPrinting(false);
  // The gray chart passes true where the calibration charts pass false, so it cannot be merged
  // with the condition above.
  if (id == ZELMaintenanceID_SS_GrayChartPrint) body->EndChartPrinting(true);
  // Also a range over the ids, with the base chart print as its last member.
  if (id >= ZELMaintenanceID_SS_Calibration_PreChartStart && id <= ZELMaintenanceID_SS_Calibration_PrintBaseChart)
    body->RemoveTemporaryCalibrationColorInfoDataFiles();
  // This order leaves a different set of temporary files, so it has its own clean-up.
  if (id == ZELMaintenanceID_SS_Calibration_SetData) body->RemoveCBInnerDataTemporaryFiles();
  return ZELERROR_NO_ERROR;
}
