/*
 * Carries a scan's events from the scanner to the worker thread and turns them into the session's
 * status. The callback only posts thread messages; ScanMessageLoop takes them on the worker, adds
 * up progress and returns when the scan finishes, fails or is stopped. WriteFinalStatus then
 * records how an operation ended. The status in CInfo is written under its lock, and once the run
 * event is reset no final status is written.
 */
#include "scancorrect/chartscanner/worker_frame.h"

#include <algorithm>

#include "platform/ui/window/messages.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/chartscanner/resource.h"
#include "scancorrect/chartscanner/scanner.h"
#include "scancorrect/common/log.h"
#include "scancorrect/common/name_helpers.h"
#include "scancorrect/common/performance.h"
#include "scancorrect/scanbroker/scan_broker.h"

namespace scancorrect {

// The threshold rises by one step, not to the value. With step 25, reports of 10, 90, 95 and 99
// give false, then true three times, as the threshold goes 25, 50, 75, 100.
bool ProgressDue(std::atomic<std::uint32_t>& threshold, std::uint32_t step, std::uint32_t value) {
  if (value <= threshold.load()) return false;
  threshold += step;
  return true;
}

void ScannerEventCallback(std::uint32_t event, std::uint32_t value, std::uint32_t, std::uint32_t, std::uint32_t,
                          std::uintptr_t context) {
  auto* rs = reinterpret_cast<CResource*>(context);
  if (rs == nullptr) return;
  CInfo* info = rs->Info();
  if (info == nullptr) return;
  const std::uint32_t worker = rs->WorkerId();
  switch (event) {
    case scanbroker::kEventProgress:
      // The percentage is not sent along: each message stands for one fixed step in the loop.
      if (ProgressDue(info->ProgressThreshold(), info->ProgressStep().load(), value))
        zel::ui::PostThreadMessageW(worker, kMsgProgress, 0, 0);
      break;
    case scanbroker::kEventFinished:
      // Stopped before the post, so the time the message waits in the queue is not measured.
      if (CPerformance* timing = info->GetPerformance()) timing->Stop();
      zel::ui::PostThreadMessageW(worker, kMsgScanFinished, 0, 0);
      break;
    case scanbroker::kEventError:
      zel::ui::PostThreadMessageW(worker, kMsgScanError, value, 0);
      break;
    default:
      break;
  }
}

int OpenOperationLog(CLog& log, std::uint32_t log_switch, const char* prefix) {
  if (log_switch != 1) return 0;
  char name[kParamText];
  if (!MakeDateLogName(name, sizeof name, prefix)) return kOpeLogOpenFailed;
  return log.OpenOpeLog(name, false);
}

namespace {

void AddProgress(CInfo* info, std::uint32_t step) {
  info->LockStatus();
  std::uint32_t progress = 0;
  info->GetStatus(kStatusProgress, &progress);
  // Capped at 100: 98 and a step of 6 give 100, not 104.
  progress = std::min<std::uint32_t>(progress + step, 100);
  info->SetStatus(kStatusProgress, &progress);
  info->UnlockStatus();
}

}  // namespace

// Both a finished and a stopped scan return 0, so the caller must look at stopped to tell them
// apart.
int ScanMessageLoop(CResource* rs, std::uint32_t running_state, const char* function, std::uint32_t step,
                    bool* stopped) {
  CInfo* info = rs->Info();
  *stopped = false;
  for (;;) {
    // A close resets the run event before it posts the stop.
    if (!info->RunEventSet()) {
      *stopped = true;
      return 0;
    }
    info->LockStatus();
    info->SetStatus(kStatusState, &running_state);
    info->UnlockStatus();
    zel::ui::MSG msg{};
    // 0 is the quit message and -1 a failure; both count as a stop.
    if (zel::ui::GetMessageW(&msg, nullptr, 0, 0) <= 0) {
      *stopped = true;
      return 0;
    }
    switch (msg.message) {
      case kMsgScanFinished:
        // With the run event reset, this leaves the switch and the next round reports a stop, not
        // a finish.
        if (!info->RunEventSet()) break;
        AddProgress(info, step);
        return 0;
      case kMsgProgress:
        AddProgress(info, step);
        break;
      case kMsgScanError:
        return rs->Scanner()->WorkerError(static_cast<std::uint32_t>(msg.wParam), function,
                                          "pRs->m_pScanner->Scan");
      case kMsgStop:
        *stopped = true;
        return 0;
      default:
        break;
    }
  }
}

void WriteFinalStatus(CResource* rs, int code, std::uint32_t success_state, const std::uint32_t* done) {
  CInfo* info = rs->Info();
  if (!info->RunEventSet()) return;
  info->LockStatus();
  // Success leaves the error field as it was; failure leaves progress and done.
  if (code == 0) {
    const std::uint32_t full = 100;
    info->SetStatus(kStatusState, &success_state);
    info->SetStatus(kStatusProgress, &full);
    if (done != nullptr) info->SetStatus(kStatusDone, done);
  } else {
    const std::uint32_t failed = kStateFailed;
    const std::uint32_t error = static_cast<std::uint32_t>(code);
    info->SetStatus(kStatusState, &failed);
    info->SetStatus(kStatusError, &error);
  }
  info->UnlockStatus();
}

void UnavailableThread(CResource* rs) { WriteFinalStatus(rs, kOperationUnavailable, kStateIdle, nullptr); }

}  // namespace scancorrect
