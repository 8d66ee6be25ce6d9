/*
 * Blocks a worker on its thread's message queue until a scan finishes, fails or is stopped. Each
 * turn checks the run event, writes the running state under the status lock and takes one message;
 * progress is added under the same lock.
 */
#include "scancorrect/chartscanner/scan_wait.h"

#include <algorithm>

#include "platform/ui/window/messages.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/chartscanner/resource.h"
#include "scancorrect/chartscanner/scanner.h"

namespace scancorrect {

void AddWorkerProgress(CResource* rs, std::uint32_t step) {
  CInfo* info = rs->Info();
  info->LockStatus();
  std::uint32_t progress = 0;
  info->GetStatus(kStatusProgress, &progress);
  // Computed with the lock still held, so that read and write form one update; 95 plus 12 stores
  // 100.
  progress = std::min<std::uint32_t>(progress + step, 100);
  info->SetStatus(kStatusProgress, &progress);
  info->UnlockStatus();
}

ScanEvent WaitScanEvent(CResource* rs, std::uint32_t running_state, std::uint32_t step, const char* function,
                        int* code) {
  CInfo* info = rs->Info();
  *code = 0;
  for (;;) {
    // A close resets the run event before it posts the stop.
    if (!info->RunEventSet()) return ScanEvent::kStopped;
    info->LockStatus();
    info->SetStatus(kStatusState, &running_state);
    info->UnlockStatus();
    zel::ui::MSG msg{};
    if (zel::ui::GetMessageW(&msg, nullptr, 0, 0) <= 0) return ScanEvent::kStopped;
    switch (msg.message) {
      case kMsgScanFinished:
        // If the run event is reset, the break leads back to the check at the loop's top, which
        // returns kStopped.
        if (info->RunEventSet()) return ScanEvent::kFinished;
        break;
      case kMsgProgress:
        AddWorkerProgress(rs, step);
        break;
      case kMsgScanError:
        *code = rs->Scanner()->WorkerError(static_cast<std::uint32_t>(msg.wParam), function, "pRs->m_pScanner->Scan");
        return ScanEvent::kFailed;
      case kMsgStop:
        return ScanEvent::kStopped;
      default:
        break;
    }
  }
}

}  // namespace scancorrect
