// The ID scan: the printer-ID area scanned into the work folder and read.
#include <memory>
#include <new>
#include <string>

#include "platform/ui/window/messages.h"
#include "scancorrect/common/log.h"
#include "scancorrect/shademapper/generator.h"
#include "scancorrect/shademapper/info.h"
#include "scancorrect/shademapper/recognition.h"
#include "scancorrect/shademapper/scan_worker.h"
#include "scancorrect/shademapper/scanner.h"

namespace scancorrect::shademapper {
namespace {

constexpr char kFn[] = "ScanIDThread";
constexpr char kIdScanFile[] = "SHM_ID_SCAN.BMP";

std::int32_t Px(std::uint32_t tenths, std::uint32_t res) { return std::int32_t(tenths / 10.0 * res / 25.4); }

// Scans the ID area and, on the finish message, runs the recognition on this same thread; the
// return value is 0 also after a stop.
int ScanId(CSHMGenerator* session, CLog& log, CRecognition& recognition) {
  CInfo* info = session->Info();
  CScanner* scanner = session->Scanner();
  const ParamFile& p = *info->GetParamFilePnt();
  const RidData& rid = p.Rid;
  // The switch comes from the ID settings but the prefix from the chart settings, so both
  // operations form their log name from the same prefix.
  if (int rc = OpenShmOperationLog(log, rid.LOG_SWITCH, p.Def.LOG_FILE_PREFIX)) return rc;
  const std::string separator = "  " + std::string(82, '=');
  if (int rc = log.WriteOpeLog("", 0, "%s", separator.c_str())) return rc;
  if (int rc = log.WriteOpeLog(kFn, 0, "  Details : %s", "Feed")) return rc;
  if (int rc = scanner->FeedPaper()) return rc;
  info->ProgressStep() = kScanProgressStep;
  info->ProgressThreshold() = kScanProgressStep;
  ScanAreaRecord area{};
  area.left = Px(rid.LEFT_TOP[0], rid.RES_X);
  area.top = Px(rid.LEFT_TOP[1], rid.RES_Y);
  // Right and bottom are offsets from the left and top edges plus one pixel: left 118 and a width
  // of 472 give 118 + 472 + 1 = 591.
  area.right = area.left + Px(rid.WIDTH_HEIGHT[0], rid.RES_X) + 1;
  area.bottom = area.top + Px(rid.WIDTH_HEIGHT[1], rid.RES_Y) + 1;
  if (int rc = log.WriteOpeLog(kFn, 0, "  Details : %s", "ID Scan Start")) return rc;
  const char* work = session->Folders().work;
  if (int rc = scanner->Scan(work, kIdScanFile, &area)) return rc;
  for (;;) {
    // Set again on each turn of the loop, so the state reads as ID scan whenever the thread waits
    // for a message.
    SetState(info, kStateIdScan);
    zel::ui::MSG msg{};
    if (zel::ui::GetMessageW(&msg, nullptr, 0, 0) <= 0) return 0;
    switch (msg.message) {
      case kMsgScanFinished:
        // With the run event reset the finished picture is not read; the loop waits on for the
        // next message.
        if (!info->RunEventSet()) break;
        info->AddProgress(kScanMessageProgress);
        // The work folder serves twice, as the place of the scan and as the target for the
        // intermediate pictures.
        return recognition.Read(work, kIdScanFile, work);
      case kMsgProgress:
        info->AddProgress(kScanMessageProgress);
        break;
      case kMsgScanError:
        return scanner->WorkerError(static_cast<std::uint32_t>(msg.wParam), kFn, "m_pScanner->Scan");
      case kMsgStop:
        return 0;
      default:
        break;
    }
  }
}

}  // namespace

void ScanIDThread(CSHMGenerator* session) {
  CInfo* info = session->Info();
  CLog* log = info != nullptr ? info->GetLog() : nullptr;
  CScanner* scanner = session->Scanner();
  if (info == nullptr || log == nullptr || scanner == nullptr) return;
  int code = 0;
  {
    std::unique_ptr<CRecognition> recognition(new (std::nothrow) CRecognition(info));
    code = recognition ? ScanId(session, *log, *recognition) : kNoMemory;
  }
  // Needed on every outcome, including failed allocation, since the lines after it write to the
  // log and close it.
  EndScan(log, scanner, kFn);
  log->WriteOpeLog(kFn, 0, "  Details : %s", "ScanIDThread Exit");
  log->CloseOpeLog();
  // Called without a test because a code of 0 returns at once; standing before the event check, it
  // records a failure even when the run was stopped.
  RecordFailure(session, code);
  if (!info->RunEventSet()) return;
  info->LockStatus();
  if (code != 0) {
    const std::uint32_t failed = kStateFailed, error = static_cast<std::uint32_t>(code);
    info->SetStatus(kStatusState, &failed);
    info->SetStatus(kStatusError, &error);
  } else {
    // The ID itself was stored by CRecognition::Read, so only the state and the full progress
    // remain to be set.
    const std::uint32_t idle = kStateIdle, full = 100;
    info->SetStatus(kStatusState, &idle);
    info->SetStatus(kStatusProgress, &full);
  }
  info->UnlockStatus();
}

}  // namespace scancorrect::shademapper
