// The printer-ID scan: the ID area of the chart scanned into the work
// folder and read by the recognition.
#include <memory>
#include <new>
#include <string>

#include "scancorrect/chartscanner/info.h"
#include "scancorrect/chartscanner/recognition.h"
#include "scancorrect/chartscanner/resource.h"
#include "scancorrect/chartscanner/scan_wait.h"
#include "scancorrect/chartscanner/scanner.h"
#include "scancorrect/chartscanner/worker_frame.h"
#include "scancorrect/common/log.h"

namespace scancorrect {
namespace {

// Scans one small area of the chart and has the printer ID read from the image, on a worker
// thread. ScanIDThread opens the log, creates the recognition and hands over to ScanId, which
// feeds, scans, waits for the scan event and runs the recognition. The result code and the stopped
// flag come back to ScanIDThread, which closes the scan and the log before it reports.
constexpr char kFn[] = "ScanIDThread";
constexpr char kIdScanFile[] = "QUSBID.BMP";

std::uint32_t Pixels(std::uint32_t mm, std::uint32_t res) { return (mm * res * 10 + 127) / 254; }

int ScanId(CResource* rs, CLog& log, CRecognition& recognition, bool* stopped) {
  CInfo* info = rs->Info();
  const RidData& r = info->GetParamFilePnt()->Rid;
  if (int rc = log.WriteOpeLog(kFn, 0, "  Details : %s", "Feed")) return rc;
  if (int rc = rs->Scanner()->FeedPaper()) return rc;
  std::uint32_t selector = 0;
  info->LockStatus();
  info->GetStatus(kStatusIdArea, &selector);
  info->UnlockStatus();
  // The selector comes from the status block: 1 takes the check chart's area, any other value that
  // of the correction chart.
  const std::uint32_t* xy = selector == 1 ? r.CHECK_SCAN_XY : r.CORRECT_SCAN_XY;
  const std::uint32_t* wh = selector == 1 ? r.CHECK_SCAN_WH : r.CORRECT_SCAN_WH;
  info->ProgressStep() = 25;
  info->ProgressThreshold() = 25;
  ScanAreaRecord area{};
  area.scan_number = 0;
  area.left = static_cast<std::int32_t>(Pixels(xy[0], r.RESOLUTION_X));
  area.top = static_cast<std::int32_t>(Pixels(xy[1], r.RESOLUTION_Y));
  area.right = area.left + 1 + static_cast<std::int32_t>(Pixels(wh[0], r.RESOLUTION_X));
  area.bottom = area.top + 1 + static_cast<std::int32_t>(Pixels(wh[1], r.RESOLUTION_Y));
  if (int rc = log.WriteOpeLog(kFn, 0, "  Details : %s", "USB ID Scan Start")) return rc;
  if (int rc = rs->Scanner()->Scan(rs->Folders().work, kIdScanFile, &area)) return rc;

  int code = 0;
  switch (WaitScanEvent(rs, kStateIdScan, info->ProgressWeight(kWeightIdScanStep), kFn, &code)) {
    case ScanEvent::kFinished:
      // The recognition starts only after the finish event, when the image file is complete.
      return recognition.Read(rs->Folders().work, kIdScanFile, rs->Folders().work);
    case ScanEvent::kFailed:
      return code;
    case ScanEvent::kStopped:
      *stopped = true;
      // A stop returns 0 like a success; the flag tells the caller to leave the final status
      // alone.
      return 0;
  }
  return 0;
}

}  // namespace

void ScanIDThread(CResource* rs) {
  CInfo* info = rs->Info();
  CLog* log = info->GetLog();
  CScanner* scanner = rs->Scanner();
  const RidData& r = info->GetParamFilePnt()->Rid;
  int code = 0;
  bool stopped = false;
  if (log == nullptr || scanner == nullptr) {
    code = kParamMissing;
  } else if ((code = OpenOperationLog(*log, r.LOG_SWITCH, r.LOG_FILE_PREFIX)) == 0) {
    // Created before ScanId feeds the paper, so a lack of memory is found without moving it.
    std::unique_ptr<CRecognition> recognition(new (std::nothrow) CRecognition(info));
    if (!recognition)
      code = log->WriteOpeLog(kFn, 12, "  Details : %s", "new CRecognition");
    else
      code = ScanId(rs, *log, *recognition, &stopped);
  }
  EndScan(log, scanner, kFn);
  if (log != nullptr) {
    log->WriteOpeLog(kFn, 0, "  Details : %s", "ScanIDThread Exit");
    log->CloseOpeLog();
  }
  // A failure goes to the recorder before the status changes, so a client that sees the final
  // state finds the error handed over and the log closed.
  if (code != 0) rs->Finish(code);
  if (!stopped) WriteFinalStatus(rs, code, kStateIdle, nullptr);
}

}  // namespace scancorrect
