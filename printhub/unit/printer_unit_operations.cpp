// The printer unit's operations around a client's work on the printer: the
// printer-side checkup, running a maintenance order, resetting printer
// errors and alarms, taking the unit off line and back, and the unit's
// flags, counters, small values and product-print working copies.
#include <chrono>
#include <cstring>
#include <ctime>
#include <new>

#include "common/errors.h"
#include "common/page_info.h"
#include "common/product.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/machine_operation.h"
#include "mechdriver/machine_property.h"
#include "mechdriver/mc_errors.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/mc_printer_info.h"
#include "mechdriver/mc_request_tags.h"
#include "printhub/notification/event_handler.h"
#include "printhub/unit/magazine_info_manager.h"
#include "printhub/maintenance/maintenance_obj.h"
#include "printhub/notification/notify_status.h"
#include "printhub/unit/operation_info_manager.h"
#include "printhub/unit/print_quality_mode.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/printer_status_ctrl.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/printer_unit_step.h"
#include "printhub/unit/status_monitor.h"

using printhub_unit::UnitStep;
using zel::ZELERROR_NO_ERROR;
// The two names come from different enums, so both are turned into int for the comparison. They
// share one number: a caller of ExecuteCheckup can't tell a printer that is not asleep from a busy
// channel by the code alone, and the build stops if one of them changes.
static_assert(int{ZELERROR_PS_PRINTER_NOT_ASLEEP} == int{ZELERROR_MC_CHANNEL_BUSY});

namespace {

// Text field of a record that ScanPrintTextMarks reads.
constexpr std::size_t kMarksFlag = 54;
// The count byte at 55 is capped at 50, so the last text byte read is 56 + 49 = 105. A marked
// record with a full count must therefore be at least 106 bytes long.
constexpr std::size_t kMarksCount = 55;
constexpr std::size_t kMarksText = 56;
constexpr std::size_t kMarksMax = 50;

// Tag of the checkup's result: whether new flash data were saved.
constexpr std::uint32_t kTagFlashRomSaveResult = 7124;
// Paper a checkup uses from each loaded magazine.
constexpr std::int32_t kCheckupPaper = 120;
constexpr std::uint8_t kMagazineLoaded = 2;
constexpr std::int32_t kInnerBusy = 0x0B;
constexpr std::int32_t kInnerAsleep = 0xF0;
constexpr std::uint8_t kStartupInputCheck = 4;
constexpr int kResetTries = 5;

// A request without data to the unit's printer.
int Plain(CPrinterUnitCtrl& unit, std::uint32_t code) {
  // The reply is dropped together with out, and only the code goes back. A caller that needs the
  // reply, as ResumeOnline does, sends its request itself.
  CZELVariant in, out;
  return unit.McRequest(code, &in, &out);
}

// A request with one 32-bit value.
int WithInt(CPrinterUnitCtrl& unit, std::uint32_t code, std::int32_t value) {
  CZELVariant in, out;
  // If the value can't be stored, that error is returned and nothing is sent to the printer.
  const int nErrCode = in.Set(ZELTag_MCRequest_ZEL_INT, sizeof value, 1, &value);
  return nErrCode != ZELERROR_NO_ERROR ? nErrCode : unit.McRequest(code, &in, &out);
}

// Whole seconds of the wall clock, not of a steady one: setting the system clock also shifts the
// age that IsNeedTclWarningNotice works out.
std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The checkup.

std::int32_t CPrinterUnitCtrl::ExecuteCheckup(std::int32_t value) {
  ZEL_TRACE_IN("CPrinterUnitCtrl::ExecuteCheckup");
  // Success here means only that the printer accepted the start-up request. The outcome arrives
  // later through CompletedStartCheckup, which uses the flags and the save result set in this
  // step.
  return UnitStep("CPrinterUnitCtrl::ExecuteCheckup", [&]() -> int {
    // The checkup starts from a printer that has been shut down. If that fails, the step ends
    // before a flag is touched, so the state of an earlier checkup stays as it was.
    ZEL_CHECK(ShutDownPrinter(true) == ZELERROR_NO_ERROR, ZELERROR_PS_PRINTER_NOT_ASLEEP);
    m_bCheckupRunning = true;
    // Cleared before the work begins, since CompletedStartCheckup abandons a checkup when this
    // flag is set. A leftover from an earlier run would throw away a good one.
    m_bEventDuringCheckup = false;
    m_bNetworkErrorOccurred = false;
    m_bAIDErrorOccurred = false;
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    ZEL_CHECK_OK(SetTime(&now));
    CStatusMonitor* monitor = GetStatusMonitor();
    ZEL_CHECK(monitor != nullptr, zel::ZELERROR_STATE);
    ZEL_CHECK_OK(monitor->SetMonitorValue(value));
    ZEL_CHECK_OK(InitCheckupMode());
    m_nFlashRomSaveResult = 0;
    bool saved = false;
    const int nSaveCode = SaveFlashRomData(&saved);
    // Recorded before the save code is checked, so data that were written are remembered even when
    // the save as a whole reports an error.
    m_nFlashRomSaveResult = saved ? 1 : 0;
    ZEL_CHECK(nSaveCode == ZELERROR_NO_ERROR, ZELERROR_PS_CHECKUP_FAILED);
    ZEL_CHECK_OK(CopyVersionFile(true));
    IMachineCtrlIF* mc = GetMachineCtrl();
    ZEL_CHECK(mc != nullptr, zel::ZELERROR_PS_NO_PRINTER);
    CZELVariant in, out;
    const std::uint8_t mode = 0;
    ZEL_CHECK_OK(in.Set(ZELTag_MCRequest_ZEL_CHAR, 1, 1, &mode));
    ZEL_CHECK_OK(mc->Request(ZEL_MC_REQ_OP_STARTUP, &in, &out));
    // Set once the start-up request is accepted, not when the checkup has finished.
    // CompletedStartCheckup takes it back on a failure, and ResumeOnline reads it to see whether a
    // checkup is still open.
    m_bCheckupDone = true;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

// Sends service mode 0 first and heater power flag 0 second. If the first is refused, the second
// is not sent and the first error is returned, which ends ExecuteCheckup before flash data are
// saved.
std::int32_t CPrinterUnitCtrl::InitCheckupMode() {
  const std::int32_t nServiceMode = 0;
  int nErrCode = WithInt(*this, ZEL_MC_REQ_FA_SET_SERVICEMODE, nServiceMode);
  ZEL_TRACE_MSG("CPrinterUnitCtrl::InitCheckupMode",
                "Checkup mode Init - SwitchServiceMode. nServiceMode[%d] nErrCode[%d]", nServiceMode, nErrCode);
  if (nErrCode != ZELERROR_NO_ERROR) {
    ZEL_TRACE_WORD("ZELERROR_NO_ERROR == nErrCode", "bail");
    return nErrCode;
  }
  const std::int32_t nHeaterSetting = 0;
  nErrCode = WithInt(*this, ZEL_MC_REQ_FA_SET_HEATERPOWERFLG, nHeaterSetting);
  ZEL_TRACE_MSG("CPrinterUnitCtrl::InitCheckupMode",
                "Checkup mode Init - SetHeaterPowerFlag. nHeaterSetting[%d] nErrCode[%d]", nHeaterSetting, nErrCode);
  return nErrCode;
}

// Runs only after a checkup that succeeded. CompletedStartCheckup ignores the returned code, so a
// refusal shows up in the trace but doesn't turn the checkup into a failed one.
std::int32_t CPrinterUnitCtrl::InitAdjustModeAfterCheckup() {
  const std::int32_t nAdjustMode = 0;
  const int nErrCode = WithInt(*this, ZEL_MC_REQ_FA_SET_PFSHMMODE, nAdjustMode);
  ZEL_TRACE_MSG("CPrinterUnitCtrl::InitAdjustModeAfterCheckup",
                "Checkup mode Init - SwitchSHMAdjustMode. nAdjustMode[%d] nErrCode[%d]", nAdjustMode, nErrCode);
  return nErrCode;
}

std::int32_t CPrinterUnitCtrl::CompletedStartCheckup(std::int32_t result) { return CompletedStartCheckup(result, {}); }

// Settles the paper count and flags, calls shown, then tells the client. If the client was told
// and no event came up, the step returns no error even for a failed result, because the failure
// has been delivered. Otherwise the checkup is undone and the code of ClearEvent is returned.
std::int32_t CPrinterUnitCtrl::CompletedStartCheckup(std::int32_t result, const std::function<void()>& shown) {
  return UnitStep("CPrinterUnitCtrl::CompletedStartCheckup", [&]() -> int {
    CZELVariant data;
    if (result == ZELERROR_NO_ERROR) {
      SubtractPaperRemainDuringCheckup();
      InitAdjustModeAfterCheckup();
      // Copied to a local first because Set takes the address and size of a plain 32-bit value.
      const std::int32_t saved = m_nFlashRomSaveResult;
      ZEL_CHECK_OK(data.Set(kTagFlashRomSaveResult, sizeof saved, 1, &saved));
    } else {
      // A failed checkup stays failed: a printer that finishes its start-up
      // later completes nothing, and the terminate abandons the checkup.
      m_bCheckupDone = false;
    }
    // Cleared before shown and the notification run, so code called from either already sees the
    // checkup as no longer running.
    m_bCheckupRunning = false;
    if (shown) shown();
    const int nNotifyCode =
        CNotifyStatus::get().NotifyCompleteStartCheckup(GetCurrentRequester(), GetPrinterID(), &data, result);
    if (nNotifyCode == ZELERROR_NO_ERROR && !m_bEventDuringCheckup) return static_cast<int>(ZELERROR_NO_ERROR);
    // The client was not told, or an event came up meanwhile: the checkup
    // is abandoned.
    if (!m_bEventDuringCheckup && nNotifyCode != zel::ZELERROR_PARAMETER)
      SetNetworkErrorOccurred(nullptr);
    ZEL_TRACE_MSG("CPrinterUnitCtrl::CompletedStartCheckup", "NotifyCompleteStartCheckup Error=%d ", nNotifyCode);
    // The undo order: the state goes back to waiting for start of work, the printer is shut down,
    // and the event is cleared. The done and network flags are reset last, after
    // SetNetworkErrorOccurred may have been called above, so the next attempt starts without them.
    ForceWaitingStartWork();
    ShutDownPrinter(false);
    const int nClearCode = ClearEvent();
    m_bCheckupDone = false;
    m_bNetworkErrorOccurred = false;
    // Only a checkup that saved new flash data deletes the file. With a result of 0 nothing new
    // was written, and an existing file is left alone.
    if (m_nFlashRomSaveResult == 1) DeleteFlashRomDataFile();
    return nClearCode;
  });
}

// The status controller is changed first and its value is then copied into m_stStatusInfo under
// the status lock, so the record handed to readers follows the controller.
void CPrinterUnitCtrl::ForceWaitingStartWork() {
  m_spPrinterStatusCtrl->SetStatus(PSState_WaitingStartWork);
  m_bCheckupRunning = false;
  std::lock_guard lk(m_StatusLock);
  m_stStatusInfo.nServerState = static_cast<std::uint32_t>(m_spPrinterStatusCtrl->GetStatus());
  m_stStatusInfo.nSecondValue = 0;
}

// Charges both paper sources, 0 for the front roll and 1 for the rear. A source whose record can't
// be read, or whose magazine isn't loaded, is skipped without stopping the other.
void CPrinterUnitCtrl::SubtractPaperRemainDuringCheckup() {
  CMagazineInfoManager* magazines = GetMagazineInfoManager();
  for (std::int32_t source = 0; source < 2; ++source) {
    PSPaperSourceEntry record{};
    if (GetPaperSourceInfo(source, &record) != ZELERROR_NO_ERROR) continue;
    const std::int32_t id = record.magazine.nMagazineID;
    ZEL_TRACE_MSG("CPrinterUnitCtrl::SubtractPaperRemainDuringCheckup",
                  source == 0 ? "FrontRoll : UnitStatus=%d, MagazineID=%d " : "RearRoll : UnitStatus=%d, MagazineID=%d ",
                  record.byAvailability, id);
    if (record.byAvailability != kMagazineLoaded || !magazines) continue;
    magazines->SubtractPaperRemain(source, id, kCheckupPaper);
    // If the subtraction raises the paper-end flag, the stored remainder is treated as wrong,
    // because the printer has just fed paper from this roll. It is set back to a full roll and the
    // flag is cleared, in that order.
    if (magazines->GetPaperEndFlag(source, id)) {
      magazines->SetPaperRemain(source, id, record.magazine.nFurther[3]);  // MaxPaperRemain: a full roll
      magazines->ClearPaperEndFlag(source, id);
    }
  }
}

// Returns 0 whenever a check fails: a source other than 0 or 1, an unreadable paper source, no
// media object or no property block. The guard's code is dropped, so callers see only the 0.
std::int32_t CPrinterUnitCtrl::GetCutCountRatio(std::int32_t paper_source) {
  std::int32_t unCutCountRatio = 0;
  zel::ZelGuard([&]() -> int {
    ZEL_CHECK((paper_source == 0) || (paper_source == 1), zel::ZELERROR_PARAMETER);
    PSPaperSourceEntry record{};
    ZEL_CHECK_OK(GetPaperSourceInfo(paper_source, &record));
    PrintQualityMode* media = GetPrintQualityMode();
    ZEL_CHECK(media != nullptr, zel::ZELERROR_MEMORY);
    MaintenanceMediaProperty block{};
    ZEL_CHECK_OK(media->GetMaintenanceMediaProperty(record.magazine.nPaperKind, block));
    // The ratio is element 4 of the block for the paper kind now in that source, so it can change
    // when the magazine is swapped.
    unCutCountRatio = block[4];
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
  ZEL_TRACE_MSG("CPrinterUnitCtrl::GetCutCountRatio", "unCutCountRatio=%d", unCutCountRatio);
  return unCutCountRatio;
}

// Books one page in the operation totals and in the magazine. Both managers must exist before
// anything is counted, so a missing one doesn't leave half a page booked. The returned code is
// that of the last call only.
std::int32_t CPrinterUnitCtrl::UpdateCounterPerPage(std::int32_t paper_source, std::int32_t magazine_id,
                                                    std::int32_t length) {
  ZEL_TRACE_IN("CPrinterUnitCtrl::UpdateCounterPerPage");
  COperationInfoManager* operation = GetOperationInfoManager();
  CMagazineInfoManager* magazines = GetMagazineInfoManager();
  if (!operation || !magazines) return zel::ZELERROR_STATE;
  // The used-length counters take a tenth of the unit that ConsumePaper gets. Integer division
  // drops the rest: a length of 2545 adds 254 to both counters, while ConsumePaper still receives
  // 2545.
  const std::int32_t used = length / 10;
  operation->AddCutCount(GetCutCountRatio(paper_source));
  operation->AddRollUsedPaperLength(&paper_source, &used);
  magazines->ConsumePaper(paper_source, magazine_id, length, nullptr, 1);
  return magazines->AddUsedPaperLength(paper_source, magazine_id, used);
}

bool CPrinterUnitCtrl::IsCheckupRunning() { return m_bCheckupRunning; }

bool CPrinterUnitCtrl::IsCheckupDone() { return m_bCheckupDone; }

// Maintenance orders.

std::int32_t CPrinterUnitCtrl::ExecuteMaintenance(CMaintenanceObj* object) {
  if (!object) return zel::ZELERROR_PARAMETER;
  ZEL_TRACE_MSG("CPrinterUnitCtrl::ExecuteMaintenance", "mainteID %d", object->GetMaintenanceID());
  try {
    // A true answer from the check ends the order here as a success, with no completion sent from
    // this method.
    if (object->PreMaintenanceCheck()) return ZELERROR_NO_ERROR;
    bool wait = false;
    // DoMaintenance sets wait when the work goes on after it returns. Then WaitCompleteMaintenance
    // takes over the completion; otherwise it is sent at once with code 0.
    const int nErrCode = object->DoMaintenance(&wait);
    if (nErrCode != ZELERROR_NO_ERROR) {
      object->AsyncNotifyCompleteMaintenance(nErrCode);
      ZEL_TRACE_MSG("CPrinterUnitCtrl::ExecuteMaintenance", "Error=%d", nErrCode);
      return nErrCode;
    }
    if (wait) object->WaitCompleteMaintenance();
    else object->AsyncNotifyCompleteMaintenance(0);
    return ZELERROR_NO_ERROR;
  } catch (...) {
    // An exception is turned into a completion with an unknown error, so the requester still gets
    // an answer and nothing is thrown at the caller.
    object->AsyncNotifyCompleteMaintenance(zel::ZELERROR_UNKNOWN);
    return zel::ZELERROR_UNKNOWN;
  }
}

std::int32_t CPrinterUnitCtrl::GetPrinterState() { return m_spPrinterStatusCtrl->GetStatus(); }

// The status monitor's side.

std::int32_t CPrinterUnitCtrl::SetNormalMonitorInterval() {
  CStatusMonitor* monitor = GetStatusMonitor();
  if (!monitor) return zel::ZELERROR_STATE;
  monitor->SetInterval(CStatusMonitor::kNormalInterval);
  return ZELERROR_NO_ERROR;
}

std::int32_t CPrinterUnitCtrl::SuspendCoverOpenResetCheck() {
  // A missing monitor counts as success here and in ResumeCoverOpenResetCheck, unlike in
  // SetNormalMonitorInterval, which returns a state error.
  if (CStatusMonitor* monitor = GetStatusMonitor()) monitor->EnableCoverOpenResetCheck(false);
  return ZELERROR_NO_ERROR;
}

std::int32_t CPrinterUnitCtrl::ResumeCoverOpenResetCheck(std::uint32_t requester) {
  // An AID error noted earlier is reported to this requester before the cover check is switched on
  // again. The flag is then cleared whatever ReplyEvent returned, so the error is reported once.
  if (m_bAIDErrorOccurred) {
    const PSRequester client{requester};
    const PSReplyRecord reply{ZELEvent_AIDError, 1, 0};
    ReplyEvent(&client, &reply, false);
    SetAIDErrorOccurred(false);
  }
  if (CStatusMonitor* monitor = GetStatusMonitor()) monitor->EnableCoverOpenResetCheck(true);
  return ZELERROR_NO_ERROR;
}

// Errors, alarms and the printer's presence.

bool CPrinterUnitCtrl::IsAIDErrorOccurred() { return m_bAIDErrorOccurred; }

void CPrinterUnitCtrl::SetAIDErrorOccurred(bool occurred) {
  ZEL_TRACE_IN("CPrinterUnitCtrl::SetAIDErrorOccurred");
  m_bAIDErrorOccurred = occurred;
}

std::int32_t CPrinterUnitCtrl::ResetError() {
  static constexpr const char* kMethod = "CPrinterUnitCtrl::ResetError";
  // An inner status of 0 means there is nothing to reset, and no request is sent.
  std::int32_t inner = GetPrinterInnerStatus(true);
  if (inner == 0) {
    ZEL_TRACE_MSG(kMethod, "No ResetError : ePrinterInnerState=%d ", inner);
    return ZELERROR_NO_ERROR;
  }
  int nErrCode = ZELERROR_NO_ERROR;
  // Each try sends the reset, waits a second and reads the status again. If all five codes are
  // transient and the busy state never shows, the waits add up to 5 x (1 + 3) = 20 seconds, so
  // this must not run where a quick answer is expected.
  for (int tries = 0; tries < kResetTries; ++tries) {
    nErrCode = Plain(*this, ZEL_MC_REQ_ST_ERRORFLG);
    Sleep(std::chrono::milliseconds(1000));
    inner = GetPrinterInnerStatus(true);
    // The busy state ends the loop even when the request returned an error, and that error is
    // still what the caller gets. The status decides only whether to try again, never the result.
    if (inner == kInnerBusy || !printhub_unit::IsTransient(nErrCode)) break;
    Sleep(std::chrono::seconds(3));
    ZEL_TRACE_MSG(kMethod, "ZEL_MC_REQ_ST_ERRORFLG error=%d, ePrinterInnerState=%d", nErrCode, inner);
  }
  return nErrCode;
}

std::int32_t CPrinterUnitCtrl::ResetOverstackAlert() {
  const int nErrCode = Plain(*this, ZEL_MC_REQ_ST_OVERSTACKALERTCANCEL);
  ZEL_TRACE_MSG("CPrinterUnitCtrl::ResetOverstackAlert", "nErrCode=%d", nErrCode);
  return nErrCode;
}

std::int32_t CPrinterUnitCtrl::ResetReplaceCartridgeFlag() {
  static constexpr const char* kMethod = "CPrinterUnitCtrl::ResetReplaceCartridgeFlag";
  CStatusMonitor* monitor = GetStatusMonitor();
  // The command goes out only when the monitor says it may be sent. No monitor, or a refusal,
  // counts as success.
  if (monitor && monitor->IsSendableInkChangeFlagCmd()) {
    const int nErrCode = Plain(*this, ZEL_MC_REQ_ST_RESET_REPLACECARTRIDGEFLAG);
    ZEL_TRACE_MSG(kMethod, "nErrCode=%d", nErrCode);
    return nErrCode;
  }
  ZEL_TRACE_MSG(kMethod, "No Reset ReplaceCartridgeFlag");
  return ZELERROR_NO_ERROR;
}

// Stores the time of the client's reply, or 0 to say that no reply is being timed.
// IsNeedTclWarningNotice relies on 0 having that meaning.
void CPrinterUnitCtrl::SetTclWarningOccurred(bool reply) {
  m_nTclWarningReplyTime = reply ? Now() : 0;
  ZEL_TRACE_MSG("CPrinterUnitCtrl::SetTclWarningOccurred", "m_nTclWarningReplyTime=%lld, in_bReply=%d",
                static_cast<long long>(m_nTclWarningReplyTime.load()), reply ? 1 : 0);
}

bool CPrinterUnitCtrl::IsNeedTclWarningNotice() {
  // Read once into a local, so a reset to 0 between the test and the subtraction can't make the
  // age look huge. The setting is in minutes and the comparison is strict: with 10, an age of 600
  // seconds gives false and 601 gives true. The cast comes before the multiplication, so it is
  // done in 64 bits.
  const std::int64_t replied = m_nTclWarningReplyTime;
  bool bRet = false;
  if (replied != 0)
    bRet = Now() - replied > static_cast<std::int64_t>(CPrintServerConfig::get().m_nTclWarningWaitTime) * 60;
  ZEL_TRACE_MSG("CPrinterUnitCtrl::IsNeedTclWarningNotice", "bRet=%d", bRet ? 1 : 0);
  return bRet;
}

// Going off line ends only the input check here; the status controller isn't changed by this
// method.
void CPrinterUnitCtrl::DisconnectOnline() {
  ZEL_TRACE_IN("CPrinterUnitCtrl::DisconnectOnline");
  EndInputCheck();
}

// Picks the state to come back to. An unfinished checkup or a sleeping printer leads to waiting
// for start of work, and anything else to printable. The state is returned and also copied into
// the status record.
std::int32_t CPrinterUnitCtrl::ResumeOnline() {
  ZEL_TRACE_IN("CPrinterUnitCtrl::ResumeOnline");
  // Open means that the starting-work bit is set while the done flag is not. With the done flag
  // set, the choice falls to the printer's inner status instead.
  const bool checkup_open =
      (m_spPrinterStatusCtrl->GetStatus() & PSState_StartingWork) != 0 && !m_bCheckupDone;
  if (m_bCheckupRunning || checkup_open) {
    // A checkup under way or failed is taken up again from the start.
    m_spPrinterStatusCtrl->SetStatus(PSState_WaitingStartWork);
    m_bCheckupRunning = false;
  } else if (GetPrinterInnerStatus(false) == kInnerAsleep) {
    m_spPrinterStatusCtrl->SetStatus(PSState_WaitingStartWork);
  } else {
    m_spPrinterStatusCtrl->SetStatus(PSState_Printable);
    IMachineCtrlIF* mc = GetMachineCtrl();
    CZELVariant in, out;
    // Both the tag and the size of the reply are checked before the copy, since a shorter or
    // different reply would make memcpy read past its data. If the request or a check fails, the
    // state stays printable and the input check mode is left as it is.
    if (mc && mc->Request(ZEL_MC_REQ_ST_STATUS, &in, &out) == ZELERROR_NO_ERROR &&
        out.GetTag() == ZELTag_MCRequest_PrtStatus && VariantDataAtLeast(&out, sizeof(SZELMCStatusInfo))) {
      SZELMCStatusInfo status{};
      std::memcpy(&status, out.GetData(), sizeof status);
      // A printer still in its input-check start-up mode has that mode switched off, so it doesn't
      // stay there once the unit is printable. A refusal is traced and doesn't change the state
      // returned.
      if (status.startup_mode == kStartupInputCheck &&
          WithInt(*this, ZEL_MC_REQ_FA_SET_IOCHECKMODE, 0) != ZELERROR_NO_ERROR)
        ZEL_TRACE_MSG("CPrinterUnitCtrl::ResumeOnline", "Failed to end ZEL_MC_REQ_FA_SET_IOCHECKMODE");
    }
  }
  // Taken only now, so that this method doesn't hold the status lock during the printer requests
  // above.
  std::lock_guard lk(m_StatusLock);
  m_stStatusInfo.nServerState = static_cast<std::uint32_t>(m_spPrinterStatusCtrl->GetStatus());
  return m_spPrinterStatusCtrl->GetStatus();
}

bool CPrinterUnitCtrl::CheckClientReachable(std::uint32_t client_ip) {
  {
    // The lock covers just the flag and is released at the end of this block, before the network
    // is asked, so a slow client doesn't hold up other users of the status record.
    std::lock_guard lk(m_StatusLock);
    if (m_stStatusInfo.controlPc.byFlag == 0) return true;  // no control PC
  }
  // A network error already on record answers false without another probe. ExecuteCheckup clears
  // the flag, and so does CompletedStartCheckup when it abandons a checkup.
  if (m_bNetworkErrorOccurred) return false;
  if (CNotifyStatus::get().IsReachable(client_ip) != ZELERROR_NO_ERROR) {
    SetNetworkErrorOccurred(nullptr);
    return false;
  }
  return true;
}

bool CPrinterUnitCtrl::IsWorkStarted() {
  const int state = m_spPrinterStatusCtrl->GetStatus();
  // Off line is compared as a whole value, while the two start states are tested as bits, so a
  // state that carries either bit along with others still counts as not started.
  return state != PSState_OffLine && (state & (PSState_WaitingStartWork | PSState_StartingWork)) == 0;
}

void CPrinterUnitCtrl::SetJobStarted() { m_bJobStarted = true; }
void CPrinterUnitCtrl::ClearJobStarted() { m_bJobStarted = false; }
bool CPrinterUnitCtrl::IsJobStarted() { return m_bJobStarted; }

void CPrinterUnitCtrl::ResetSentPageCount() { m_nSentPageCount = 0; }
void CPrinterUnitCtrl::IncrementSentPageCount() { ++m_nSentPageCount; }
std::int32_t CPrinterUnitCtrl::GetSentPageCount() { return m_nSentPageCount; }
void CPrinterUnitCtrl::ResetPrintedPageCount() { m_nPrintedPageCount = 0; }
void CPrinterUnitCtrl::IncrementPrintedPageCount() { ++m_nPrintedPageCount; }
std::int32_t CPrinterUnitCtrl::GetPrintedPageCount() { return m_nPrintedPageCount; }

void CPrinterUnitCtrl::SetUnprocessedSorterUp(bool sorter) {
  ZEL_TRACE_MSG("CPrinterUnitCtrl::SetUnprocessedSorterUp", "bSorter=%d", sorter ? 1 : 0);
  m_bUnprocessedSorterUp = sorter;
}
bool CPrinterUnitCtrl::IsUnprocessedSorterUp() { return m_bUnprocessedSorterUp; }

void CPrinterUnitCtrl::SetCBChartPrinting(bool printing) {
  ZEL_TRACE_MSG("CPrinterUnitCtrl::SetCBChartPrinting", "SetCBChartPrinting=%d", printing ? 1 : 0);
  m_bCBChartPrinting = printing;
}
bool CPrinterUnitCtrl::IsCBChartPrinting() { return m_bCBChartPrinting; }

void CPrinterUnitCtrl::SetGrayChartPrinting(bool printing) {
  ZEL_TRACE_MSG("CPrinterUnitCtrl::SetGrayChartPrinting", "bGrayChartPrinting=%d", printing ? 1 : 0);
  m_bGrayChartPrinting = printing;
}
bool CPrinterUnitCtrl::IsGrayChartPrinting() { return m_bGrayChartPrinting; }

void CPrinterUnitCtrl::SetDateFormat(std::int32_t format) {
  ZEL_TRACE_MSG("CPrinterUnitCtrl::SetDateFormat", "Set m_eDateFormat=%d", format);
  m_eDateFormat = format;
}
std::int32_t CPrinterUnitCtrl::GetDateFormat() { return m_eDateFormat; }

void CPrinterUnitCtrl::SetPrintedByOrderID(std::int32_t order_id) {
  ZEL_TRACE_MSG("CPrinterUnitCtrl::SetPrintedByOrderID", "nOrderID=%d", order_id);
  m_nPrintedOrderID = order_id;
}

// Only the last order set is remembered, so an earlier order gives false once another has been
// stored.
bool CPrinterUnitCtrl::IsPrintedByOrderID(std::int32_t order_id) {
  const std::int32_t printed = m_nPrintedOrderID;
  ZEL_TRACE_MSG("CPrinterUnitCtrl::IsPrintedByOrderID", "nPrintedOrderID=%d, nOrderID=%d", printed, order_id);
  return printed == order_id;
}

std::int32_t CPrinterUnitCtrl::GetLastPrintProgress(PSPrintProgress* out) {
  if (!out) return zel::ZELERROR_PARAMETER;
  // The whole record is copied under the lock that SetLastPrintProgress also takes, so a reader
  // never gets half of an old and half of a new progress.
  std::lock_guard lk(m_StatusLock);
  *out = m_stLastPrintProgress;
  return ZELERROR_NO_ERROR;
}

std::int32_t CPrinterUnitCtrl::SetLastPrintProgress(const PSPrintProgress* progress) {
  if (!progress) return zel::ZELERROR_PARAMETER;
  std::lock_guard lk(m_StatusLock);
  m_stLastPrintProgress = *progress;
  return ZELERROR_NO_ERROR;
}

void CPrinterUnitCtrl::GetPanelMediaInfo(std::uint8_t* out) {
  if (!out) return;
  // The caller's buffer must hold kPanelMediaBlockSize bytes, because all of them are cleared even
  // if the table is shorter. Bytes after the table stay zero, and the assertion keeps the table
  // from outgrowing the block.
  std::memset(out, 0, kPanelMediaBlockSize);
  static_assert(sizeof MediaID4Mc <= kPanelMediaBlockSize);
  std::memcpy(out, MediaID4Mc, sizeof MediaID4Mc);
}

// Both marks are cleared before the checks, so every early return leaves them false. Nothing is
// scanned unless the record and both pointers are given, and the code returned is no error in each
// case.
std::int32_t CPrinterUnitCtrl::ScanPrintTextMarks(const std::uint8_t* record, bool* mark_a, bool* mark_b) {
  if (mark_a) *mark_a = false;
  if (mark_b) *mark_b = false;
  if (!record || !mark_a || !mark_b || record[kMarksFlag] == 0) return ZELERROR_NO_ERROR;
  const std::size_t count = std::min<std::size_t>(record[kMarksCount], kMarksMax);
  // The scan stops as soon as both marks are found, since more text can't change the result.
  for (std::size_t i = 0; i < count && !(*mark_a && *mark_b); ++i) {
    const std::uint8_t c = record[kMarksText + i];
    // Mark a stands for a character from the space up to the percent sign, mark b for the digit 1.
    // The text "A#1" sets a at its second character and b at its third.
    if (c >= ' ' && c <= '%') *mark_a = true;
    if (c == '1') *mark_b = true;
  }
  return ZELERROR_NO_ERROR;
}

// Fills the unit's own copies, so later use doesn't depend on the caller's objects. Returns false
// without a product or page, when memory runs out, or when a record can't be read or stored.
bool CPrinterUnitCtrl::SaveProductPrintInfo(CZELProduct* product, CZELPageInfo* page, const std::uint8_t* block,
                                            std::uint8_t flag) {
  if (!product || !page) return false;
  std::lock_guard lk(m_StatusLock);
  // The copies are created once and reused by later saves. If either allocation fails both are
  // dropped, so the two exist together or not at all.
  if (!m_pProductCopy || !m_pPageCopy) {
    m_pProductCopy.reset(new (std::nothrow) CZELProduct(false));
    m_pPageCopy.reset(new (std::nothrow) CZELPageInfo());
    if (!m_pProductCopy || !m_pPageCopy) {
      FreeProductPrintInfo();
      return false;
    }
  }
  SZELProductInfo product_record{};
  SZELPageInfo page_record{};
  if (product->GetProductInfo(product_record) != ZELERROR_NO_ERROR ||
      m_pProductCopy->SetProductInfo(product_record, false) != ZELERROR_NO_ERROR ||
      page->GetPageRecord(page_record) != ZELERROR_NO_ERROR ||
      m_pPageCopy->SetPageRecord(page_record) != ZELERROR_NO_ERROR)
    return false;
  m_pPageCopy->SetRotateAngle(page->GetRotateAngle());
  // Reached only after both records were copied. A null block keeps the bytes of the previous
  // save, while the flag is replaced each time. A given block must be as long as
  // m_abyProductPrintBlock.
  if (block) std::memcpy(m_abyProductPrintBlock, block, sizeof m_abyProductPrintBlock);
  m_byProductPrintFlag = flag;
  return true;
}

// Hands out pointers to the unit's own copies, not new objects: the caller must not delete them,
// and they end with FreeProductPrintInfo. They are null before the first save. Each argument may
// be null if that part isn't wanted.
void CPrinterUnitCtrl::LoadProductPrintInfo(CZELProduct** product, CZELPageInfo** page, std::uint8_t* block,
                                            std::uint8_t* flag) {
  std::lock_guard lk(m_StatusLock);
  if (product) *product = m_pProductCopy.get();
  if (page) *page = m_pPageCopy.get();
  if (block) std::memcpy(block, m_abyProductPrintBlock, sizeof m_abyProductPrintBlock);
  if (flag) *flag = m_byProductPrintFlag;
}

// Drops the two copies only. The block and flag keep their last values, so LoadProductPrintInfo
// then gives null pointers alongside them.
void CPrinterUnitCtrl::FreeProductPrintInfo() {
  std::lock_guard lk(m_StatusLock);
  m_pProductCopy.reset();
  m_pPageCopy.reset();
}
