/*
 * Helpers for the scan threads that open the dated operation log, change the state under the
 * status lock and pass failures to the error recorder.
 */
#include "scancorrect/shademapper/scan_worker.h"

#include "scancorrect/common/log.h"
#include "scancorrect/common/name_helpers.h"
#include "scancorrect/shademapper/error_operator.h"
#include "scancorrect/shademapper/generator.h"
#include "scancorrect/shademapper/info.h"

namespace scancorrect::shademapper {

int OpenShmOperationLog(CLog& log, std::uint32_t log_switch, const char* prefix) {
  if (log_switch != 1) return 0;
  char name[kParamText];
  if (!MakeDateLogName(name, sizeof name, prefix)) return kOpeLogNameBad;
  return log.OpenOpeLog(name, false);
}

void SetState(CInfo* info, std::uint32_t state) {
  info->LockStatus();
  info->SetStatus(kStatusState, &state);
  info->UnlockStatus();
}

int RecordFailure(CSHMGenerator* session, int code) {
  CInfo* info = session->Info();
  if (code == 0 || info == nullptr || session->Errors() == nullptr) return code;
  // Zero-filled, so the recorder gets an empty ID if none was stored.
  char id[kPrinterIdSize] = {};
  info->LockStatus();
  info->GetStatus(kStatusPrinterId, id);
  // Unlocked before Record, so the status is not held while the failure is being recorded.
  info->UnlockStatus();
  return session->Errors()->Record(code, id, info->GetParamFilePnt());
}

}  // namespace scancorrect::shademapper
