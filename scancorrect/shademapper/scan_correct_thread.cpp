// The chart scan: the correction chart scanned into the log folder (or a
// ready-made picture taken instead), then the correction calculation into
// the session's table.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/ui/window/messages.h"
#include "scancorrect/common/log.h"
#include "scancorrect/common/name_helpers.h"
#include "scancorrect/shademapper/corrector.h"
#include "scancorrect/shademapper/error_operator.h"
#include "scancorrect/shademapper/generator.h"
#include "scancorrect/shademapper/info.h"
#include "scancorrect/shademapper/scan_worker.h"
#include "scancorrect/shademapper/scanner.h"

namespace scancorrect::shademapper {

inline constexpr char kScanFile[] = "SHM_SCAN.BMP";
inline constexpr char kInputFile[] = "SHM_INPUT.BMP";

namespace {

constexpr char kFn[] = "ScanCorrectThread";

// Anything that exists and is not a directory counts as a file.
bool IsFile(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Tenths of a millimetre to whole pixels, fraction dropped: 2100 at 300 dpi is 2480.
std::int32_t Px(std::uint32_t tenths, std::uint32_t res) { return std::int32_t(tenths / 10.0 * res / 25.4); }

// The steps up to the end of the analysis; 0 or the first failure.
int ScanCorrect(CSHMGenerator* session, CLog& log) {
  // Runs on the worker's own thread: it starts the scan, then waits in a message loop until the
  // scan finishes, fails or is stopped. A stop also returns 0, so the caller tells it from success
  // by the run event.
  CInfo* info = session->Info();
  CScanner* scanner = session->Scanner();
  const DefData& def = info->GetParamFilePnt()->Def;
  const char* folder = session->Folders().log;
  if (int rc = OpenShmOperationLog(log, def.LOG_SWITCH, def.LOG_FILE_PREFIX)) return rc;
  const std::string separator = "  " + std::string(82, '=');
  if (int rc = log.WriteOpeLog("", 0, "%s", separator.c_str())) return rc;
  if (int rc = scanner->FeedPaper()) return rc;
  // Both are set before the scan starts, so the progress messages handled below count from this
  // step.
  info->ProgressStep() = kScanProgressStep;
  info->ProgressThreshold() = kScanProgressStep;

  const char* input = kScanFile;
  if (IsFile(std::string(folder) + kInputFile)) {
    // The ready-made picture stands for the scan: its messages come from here.
    input = kInputFile;
    zel::ui::GetCurrentThreadId();  // the queue exists
    // Three progress messages and one finish message each add kScanMessageProgress, 4 x 12 = 48,
    // and take the loop through the same path as a real scan.
    for (int i = 0; i < 3; ++i) zel::ui::PostThreadMessageToSelf(kMsgProgress, 0, 0);
    zel::ui::PostThreadMessageToSelf(kMsgScanFinished, 0, 0);
  } else {
    ScanAreaRecord area{};
    area.scan_number = 1;
    area.left = Px(def.LEFT, def.RES_X);
    area.top = 0;
    // The extra pixel is added after rounding down: a left of 0 and a width of 2480 give a right
    // of 2481.
    area.right = area.left + Px(def.WIDTH_HEIGHT[0], def.RES_X) + 1;
    area.bottom = Px(def.WIDTH_HEIGHT[1], def.RES_Y) + 1;
    for (auto [label, value] : {std::pair{"Scan Left:", area.left}, std::pair{"Scan Right:", area.right},
                                std::pair{"Scan Top:", area.top}, std::pair{"Scan Bottom:", area.bottom}}) {
      if (int rc = log.WriteOpeLog(kFn, 0, "  Details : %s : %d", label, value)) return rc;
    }
    if (int rc = scanner->Scan(folder, kScanFile, &area)) return rc;
  }

  for (;;) {
    zel::ui::MSG msg{};
    // GetMessageW gives 0 for the quit message and -1 for an error; both end the wait without a
    // failure code.
    if (zel::ui::GetMessageW(&msg, nullptr, 0, 0) <= 0) return 0;
    switch (msg.message) {
      case kMsgScanFinished:
        // This break leaves the switch, not the loop, so after a reset event the thread goes on
        // waiting for another message.
        if (!info->RunEventSet()) break;
        info->AddProgress(kScanMessageProgress);
        // Tested again after the progress update, so that a stop arriving meanwhile does not start
        // the calculation.
        if (!info->RunEventSet()) return 0;
        SetState(info, kStateAnalysing);
        // The corrector's return value becomes the result of the whole operation.
        return session->Corrector()->InputScanImage(folder, input);
      case kMsgProgress:
        if (!info->RunEventSet()) return 0;
        info->AddProgress(kScanMessageProgress);
        break;
      case kMsgScanError:
        // The scanner's error travels in wParam and is turned into the return code here.
        return scanner->WorkerError(static_cast<std::uint32_t>(msg.wParam), kFn, "m_pScanner->Scan");
      case kMsgStop:
        return 0;
      default:
        break;
    }
  }
}

}  // namespace

void ScanCorrectThread(CSHMGenerator* session) {
  CInfo* info = session->Info();
  CLog* log = info != nullptr ? info->GetLog() : nullptr;
  CScanner* scanner = session->Scanner();
  // Without these objects the thread ends with no status change; the corrector is checked because
  // ScanCorrect calls it unguarded.
  if (info == nullptr || log == nullptr || scanner == nullptr || session->Corrector() == nullptr) return;
  const IniData& ini = info->GetParamFilePnt()->Ini;
  const int code = ScanCorrect(session, *log);
  // Runs after success, failure and stop alike, and before the log is closed because it is given
  // the log.
  EndScan(log, scanner, kFn);
  log->WriteOpeLog(kFn, 0, "  Details : %s", "ScanCorrectThread Exit");
  log->CloseOpeLog();
  if (code != 0) {
    RecordFailure(session, code);
  } else if (ini.LEAVE_SCANIMAGE_SWITCH != 1) {
    // Only the scan's own file is removed, never the ready-made picture; after a failure the scan
    // stays in the log folder.
    const std::string scan = std::string(session->Folders().log) + kScanFile;
    if (IsFile(scan)) std::remove(scan.c_str());
  }
  // After a stop the status items are left untouched, although a failure has already been recorded
  // above.
  if (!info->RunEventSet()) return;
  info->LockStatus();
  if (code != 0) {
    const std::uint32_t failed = kStateFailed, error = static_cast<std::uint32_t>(code);
    info->SetStatus(kStatusState, &failed);
    info->SetStatus(kStatusError, &error);
  } else {
    CSHMTable& table = info->Table();
    // The table is marked ready before the state announces it, and all three items change under
    // one lock, so a reader taking that lock sees them together.
    if (table.Exists()) table.SetReady();
    const std::uint32_t ready = kStateTableReady, size = table.Size(), full = 100;
    info->SetStatus(kStatusState, &ready);
    info->SetStatus(kStatusTableSize, &size);
    info->SetStatus(kStatusProgress, &full);
  }
  info->UnlockStatus();
}

}  // namespace scancorrect::shademapper
