// Stand-ins for printer unit operations that the events and the status
// monitor call before their own code lands: the off-line and on-line
// switch, error and alarm resets, a few flags, and the product-printing
// steps of the status monitor's print monitoring (which answer -1006 until
// product printing is built). Each goes when its own code lands.
#include <chrono>
#include <thread>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "printhub/printer_status_ctrl.h"
#include "printhub/printer_unit_ctrl.h"
#include "printhub/status_monitor.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr std::uint32_t kReqErrorCancel = 0x20010;
constexpr std::uint32_t kReqOverstackAlertCancel = 0x20024;
constexpr std::uint32_t kReqResetReplaceCartridge = 0x20021;
constexpr std::uint32_t kReqStatus = 0x2000b;
constexpr std::uint32_t kReqIOCheckMode = 0x4003a;
constexpr std::uint32_t kTagStatus = 1000004;
constexpr std::uint32_t kTagInt = 1000001;
// ResetError stops retrying on this state.
constexpr std::int32_t kInnerBusy = 0x0B;
// ResumeOnline goes to PSState_WaitingStartWork, not PSState_Printable, on this state.
constexpr std::int32_t kInnerAsleep = 0xF0;

// The codes after which ResetError tries again; any other code, success included, ends its loop.
bool Transient(int code) { return code == -9012 || code == -9007 || code == -9009; }

// Single way to the machine control for the operations below. A unit without one answers
// ZELERROR_PS_NO_PRINTER, so callers need no null check of their own.
int Request(CPrinterUnitCtrl* unit, std::uint32_t code, CZELVariant* in, CZELVariant* out) {
  IMachineCtrlIF* mc = unit->GetMachineCtrl();
  return mc ? mc->Request(code, in, out) : static_cast<int>(zel::ZELERROR_PS_NO_PRINTER);
}

int NotBuilt(const char* method) {
  ZEL_TRACE_MSG(method, "Error=%d", zel::ZELERROR_IMPLEMENTATION);
  return zel::ZELERROR_IMPLEMENTATION;
}

}  // namespace

bool CPrinterUnitCtrl::IsAIDErrorOccurred() { return m_bAIDErrorOccurred; }

void CPrinterUnitCtrl::SetAIDErrorOccurred(bool occurred) {
  ZEL_TRACE_IN("CPrinterUnitCtrl::SetAIDErrorOccurred");
  m_bAIDErrorOccurred = occurred;
}

// Sends the error cancel up to five times and answers the code of the last try. It blocks the
// caller: five transient failures sleep 5 x (1 + 3) = 20 seconds. If the first try gives -9007 and
// the second succeeds, the sleeps are 1 + 3 + 1 = 5 seconds.
std::int32_t CPrinterUnitCtrl::ResetError() {
  static constexpr const char* kMethod = "CPrinterUnitCtrl::ResetError";
  std::int32_t inner = GetPrinterInnerStatus(true);
  // An inner state of 0 means nothing to reset, so no request is sent and the answer is success.
  if (inner == 0) {
    ZEL_TRACE_MSG(kMethod, "No ResetError : ePrinterInnerState=%d ", inner);
    return ZELERROR_NO_ERROR;
  }
  int nErrCode = ZELERROR_NO_ERROR;
  for (int tries = 0; tries < 5; ++tries) {
    // Made anew for each try, so no reply of an earlier request is carried into the next.
    CZELVariant in, out;
    nErrCode = Request(this, kReqErrorCancel, &in, &out);
    // Gives the printer a second to act before its state is read again; without it the loop would
    // judge the state from before the cancel.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    inner = GetPrinterInnerStatus(true);
    // The busy state ends the loop even when the request itself gave a transient code, and that
    // code is then what the caller gets.
    if (inner == kInnerBusy || !Transient(nErrCode)) break;
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ZEL_TRACE_MSG(kMethod, "ZEL_MC_REQ_ST_ERRORFLG error=%d, ePrinterInnerState=%d", nErrCode, inner);
  }
  return nErrCode;
}

// Sends the request once and passes its code on; unlike ResetError it neither waits nor retries.
std::int32_t CPrinterUnitCtrl::ResetOverstackAlert() {
  CZELVariant in, out;
  const int nErrCode = Request(this, kReqOverstackAlertCancel, &in, &out);
  ZEL_TRACE_MSG("CPrinterUnitCtrl::ResetOverstackAlert", "nErrCode=%d", nErrCode);
  return nErrCode;
}

std::int32_t CPrinterUnitCtrl::ResetReplaceCartridgeFlag() {
  static constexpr const char* kMethod = "CPrinterUnitCtrl::ResetReplaceCartridgeFlag";
  // The request goes out only when there is a status monitor and it allows the command. Otherwise
  // the answer is success, so a caller cannot tell a skipped reset from a done one except by the
  // trace.
  if (m_spStatusMonitor && m_spStatusMonitor->IsSendableInkChangeFlagCmd()) {
    CZELVariant in, out;
    const int nErrCode = Request(this, kReqResetReplaceCartridge, &in, &out);
    ZEL_TRACE_MSG(kMethod, "nErrCode=%d", nErrCode);
    return nErrCode;
  }
  ZEL_TRACE_MSG(kMethod, "No Reset ReplaceCartridgeFlag");
  return ZELERROR_NO_ERROR;
}

void CPrinterUnitCtrl::SetTclWarningOccurred(bool reply) {
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Keeps the time of the reply in whole seconds of the system clock; 0 stands for no reply, so
  // the one field serves as both flag and time.
  m_nTclWarningReplyTime = reply ? now : 0;
  ZEL_TRACE_MSG("CPrinterUnitCtrl::SetTclWarningOccurred", "m_nTclWarningReplyTime=%lld, in_bReply=%d",
                static_cast<long long>(m_nTclWarningReplyTime.load()), reply ? 1 : 0);
}

void CPrinterUnitCtrl::DisconnectOnline() { ZEL_TRACE_IN("CPrinterUnitCtrl::DisconnectOnline"); }

// Chooses the state to come back to: waiting for start of work after a checkup or when the printer
// is asleep, printable otherwise. The answer is the resulting printer state and not an error code,
// so callers must not compare it with ZELERROR_NO_ERROR.
std::int32_t CPrinterUnitCtrl::ResumeOnline() {
  ZEL_TRACE_IN("CPrinterUnitCtrl::ResumeOnline");
  // Tested first, so the inner status is not asked for while a checkup is marked as running; the
  // flag is cleared here to end the checkup.
  if (m_bCheckupRunning) {
    m_spPrinterStatusCtrl->SetStatus(PSState_WaitingStartWork);
    m_bCheckupRunning = false;
  } else if (GetPrinterInnerStatus(false) == kInnerAsleep) {
    m_spPrinterStatusCtrl->SetStatus(PSState_WaitingStartWork);
  } else {
    m_spPrinterStatusCtrl->SetStatus(PSState_Printable);
    CZELVariant in, out;
    // The reply is read only when its tag matches, it has data and it holds more than 112 bytes:
    // 113 bytes are just enough for index 112, while 112 are refused.
    if (Request(this, kReqStatus, &in, &out) == ZELERROR_NO_ERROR && out.GetTag() == kTagStatus && out.GetData() &&
        out.GetDataSize() * out.GetDataCount() > 112 && static_cast<const std::uint8_t*>(out.GetData())[112] == 4) {
      CZELVariant mode_in, mode_out;
      const std::int32_t off = 0;
      // One 4-byte integer with the value 0, sent to end the I/O check mode; off has to outlive
      // only this call and the request after it.
      mode_in.Set(kTagInt, 4, 1, &off);
      // A failure is only traced: the state stays printable and the resume goes on.
      if (Request(this, kReqIOCheckMode, &mode_in, &mode_out) != ZELERROR_NO_ERROR)
        ZEL_TRACE_MSG("CPrinterUnitCtrl::ResumeOnline", "Failed to end ZEL_MC_REQ_FA_SET_IOCHECKMODE");
    }
  }
  // Taken after the requests, so other users of the status record do not wait for the printer. The
  // state and requester are copied from the status controller, which keeps the unit's record in
  // step with it.
  std::lock_guard lk(m_StatusLock);
  m_stStatusInfo.nServerState = static_cast<std::uint32_t>(m_spPrinterStatusCtrl->GetStatus());
  m_stStatusInfo.nSecondValue = static_cast<std::int32_t>(m_spPrinterStatusCtrl->GetRequester());
  return m_spPrinterStatusCtrl->GetStatus();
}

bool CPrinterUnitCtrl::IsCheckupRunning() { return m_bCheckupRunning; }

std::int32_t CPrinterUnitCtrl::CompletedStartCheckup(std::int32_t) {
  m_bCheckupRunning = false;
  return NotBuilt("CPrinterUnitCtrl::CompletedStartCheckup");
}

bool CPrinterUnitCtrl::IsDuringPrintProcessing() { return false; }

bool CPrinterUnitCtrl::IsRenderingFlag() { return false; }

std::int32_t CPrinterUnitCtrl::CompletedCancel(const char16_t*) { return NotBuilt("CPrinterUnitCtrl::CompletedCancel"); }

std::int32_t CPrinterUnitCtrl::CompletedPause(const char16_t*, std::int32_t, std::int32_t) {
  return NotBuilt("CPrinterUnitCtrl::CompletedPause");
}

std::int32_t CPrinterUnitCtrl::TurnPrintingProductBackToWaiting(const std::u16string&, bool) {
  return NotBuilt("CPrinterUnitCtrl::TurnPrintingProductBackToWaiting");
}

std::int32_t CPrinterUnitCtrl::RemovePrintedProductSet(const char16_t*, bool) {
  return NotBuilt("CPrinterUnitCtrl::RemovePrintedProductSet");
}

std::int32_t CPrinterUnitCtrl::SetToNotifyPrintProgress(CProduct*) {
  return NotBuilt("CPrinterUnitCtrl::SetToNotifyPrintProgress");
}

// Replaces the progress part of the unit's status record as a whole, under the status lock; the
// copy kept by SetLastPrintProgress is not touched.
std::int32_t CPrinterUnitCtrl::SetPrintProgressInfo(const PSPrintProgress* record) {
  if (!record) return zel::ZELERROR_PARAMETER;
  std::lock_guard lk(m_StatusLock);
  m_stStatusInfo.progress = *record;
  ZEL_TRACE_MSG("CPrinterUnitCtrl::SetPrintProgressInfo", "nReceivedImageCount=%d, nSentImageCount=%d, nPrintedPage=%d ",
                record->nWaitingImageCount, record->nSentImageCount, record->nPrintedPage);
  return ZELERROR_NO_ERROR;
}

// Reads back what SetPrintProgressInfo stored; the lock keeps the copy from mixing two updates.
std::int32_t CPrinterUnitCtrl::GetPrintProgressInfo(PSPrintProgress* out) {
  if (!out) return zel::ZELERROR_PARAMETER;
  std::lock_guard lk(m_StatusLock);
  *out = m_stStatusInfo.progress;
  return ZELERROR_NO_ERROR;
}
