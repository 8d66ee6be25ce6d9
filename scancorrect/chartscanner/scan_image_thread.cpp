// The image scan: one plain scan of one scan area of the correction chart
// into a file of the work folder named by the caller, without analysis.
#include <cstring>
#include <string>

#include "scancorrect/chartscanner/info.h"
#include "scancorrect/chartscanner/resource.h"
#include "scancorrect/chartscanner/scanner.h"
#include "scancorrect/chartscanner/worker_frame.h"
#include "scancorrect/common/log.h"

namespace scancorrect {
namespace {

// Scans a single area chosen by index and stores the image, using the same area table as the
// correction scan. ScanImageThread checks the index and the objects, ScanImage logs, feeds, starts
// the scan and stays in the message loop until it ends, and the thread function then closes the
// scan and reports. Index and file name are read from CInfo, so they have to be set before the
// worker starts.
constexpr char kFunction[] = "ScanImageThread";

// Multiplies by 10 / 254, that is 1 / 25.4, and adds half the divisor to round to the nearest.
std::uint32_t Pixels(std::uint32_t mm, std::uint32_t res) { return (mm * res * 10 + 127) / 254; }

// The steps up to the end of the scan; 0 or the first failure.
int ScanImage(CResource* rs, CLog& log, const DefData& def, bool* stopped) {
  CInfo* info = rs->Info();
  CScanner* scanner = rs->Scanner();
  if (int rc = OpenOperationLog(log, def.LOG_SWITCH, def.LOG_FILE_PREFIX)) return rc;
  const std::string separator = "  " + std::string(82, '=');
  if (int rc = log.WriteOpeLog(kFunction, 0, "%s", separator.c_str())) return rc;
  if (int rc = log.WriteOpeLog(kFunction, 0, "  Details : %s", "Scan BRS Pattern Image - Start")) return rc;
  // Sets the flag and returns 0, so a close before the feed ends the run without an error and
  // without moving paper.
  if (!info->RunEventSet()) return *stopped = true, 0;

  if (int rc = log.WriteOpeLog(kFunction, 0, "  Details : %s", "Feed")) return rc;
  if (int rc = scanner->FeedPaper()) return rc;
  info->ProgressStep() = 25;
  info->ProgressThreshold() = 25;

  // Used unchecked as an index into the area tables; ScanImageThread has already refused values
  // from kMaxScans up.
  const std::uint32_t k = info->ScanImageIndex();
  ScanAreaRecord area{};
  area.scan_number = k;
  area.left = static_cast<std::int32_t>(Pixels(def.SCAN_LEFT_TOP[k][0], def.SCAN_RES_X));
  area.top = static_cast<std::int32_t>(Pixels(def.SCAN_LEFT_TOP[k][1], def.SCAN_RES_Y));
  // With left 20 mm and width 50 mm at 300, left is 236, the width 591, and right 236 + 591 + 1 =
  // 828.
  area.right = area.left + static_cast<std::int32_t>(Pixels(def.SCAN_WIDTH_HEIGHT[k][0], def.SCAN_RES_X)) + 1;
  area.bottom = area.top + static_cast<std::int32_t>(Pixels(def.SCAN_WIDTH_HEIGHT[k][1], def.SCAN_RES_Y)) + 1;
  for (auto [label, value] : {std::pair{"Scan Left:", area.left}, std::pair{"Scan Right:", area.right},
                              std::pair{"Scan Top:", area.top}, std::pair{"Scan Bottom:", area.bottom}}) {
    if (int rc = log.WriteOpeLog(kFunction, 0, "  Details : %s : %d", label, value)) return rc;
  }
  if (int rc = log.WriteOpeLog(kFunction, 0, "  Details : %s : %d", "Scan Start Scan Image Index", int(k + 1)))
    return rc;
  // Tested again because the session may have been closed during the feed and the log entries.
  if (!info->RunEventSet()) return *stopped = true, 0;

  if (int rc = scanner->Scan(rs->Folders().work, info->ScanImageFile(), &area)) return rc;
  return ScanMessageLoop(rs, kStateScanning, kFunction, info->ProgressWeight(kWeightScanStep), stopped);
}

}  // namespace

void ScanImageThread(CResource* rs) {
  CInfo* info = rs->Info();
  CLog* log = info->GetLog();
  CScanner* scanner = rs->Scanner();
  const ParamFile* param = info->GetParamFilePnt();
  // The session refused an index without an area; this holds the table.
  int code = info->ScanImageIndex() < kMaxScans && log != nullptr && scanner != nullptr ? 0 : kParamMissing;
  bool stopped = false;
  // ScanImage dereferences the log and the scanner, so it may run only when the checks above gave
  // 0.
  if (code == 0) code = ScanImage(rs, *log, param->Def, &stopped);
  EndScan(log, scanner, kFunction);
  const std::uint32_t inks = param->Def.InkCnt;
  // A failure code is reported through the status alone; rs->Finish is not called here. The status
  // is written before the log closes, so a client may see the idle state while the last entries
  // are still being written.
  if (!stopped) WriteFinalStatus(rs, code, kStateIdle, &inks);
  if (log != nullptr) {
    log->WriteOpeLog(kFunction, 0, "  Details : %s", "ScanCorrectThread Exit");
    log->CloseOpeLog();
  }
}

}  // namespace scancorrect
