// The scale scan: the location area scanned once (equal resolutions of the
// correction and the check) or twice, and each scan handed to the location
// finder, which keeps the location data for the later operations.
#include <chrono>
#include <string>
#include <thread>

#include "scancorrect/chartscanner/correction.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/chartscanner/resource.h"
#include "scancorrect/chartscanner/scan_wait.h"
#include "scancorrect/chartscanner/scanner.h"
#include "scancorrect/chartscanner/worker_frame.h"
#include "scancorrect/common/log.h"

namespace scancorrect {
namespace {

constexpr char kFn[] = "ScanScaleThread";
constexpr char kFirstFile[] = "QLOC_COR.BMP";
constexpr char kSecondFile[] = "QLOC_CHK.BMP";
constexpr int kScannerBusy = 202;

// Converts millimetres to pixels at res dots per inch, rounding to nearest in integers: 10 mm at
// 300 gives (30000 + 127) / 254 = 118. The product mm * res * 10 must fit in 32 bits.
std::uint32_t Pixels(std::uint32_t mm, std::uint32_t res) { return (mm * res * 10 + 127) / 254; }

// Holds the state of one run on the worker thread. The log and the parameter file are kept by
// reference, so both must outlive the object.
class ScaleRun {
 public:
  ScaleRun(CResource* rs, CLog& log) : rs_(rs), info_(rs->Info()), log_(log), p_(*rs->Info()->GetParamFilePnt()) {}
  int Run();
  bool Stopped() const { return stopped_; }

 private:
  // Callers treat a nonzero result as fatal, so a failed log write ends the run with that code.
  int Note(const char* text) { return log_.WriteOpeLog(kFn, 0, "  Details : %s", text); }
  int StartScan(std::uint32_t pass, std::uint32_t scan_number, const char* file);
  int Locate(const char* file, std::uint32_t pass);
  // The check resolution, retried on a busy scanner (two more tries in the
  // whole run).
  int SetCheckResolution();

  CResource* rs_;
  CInfo* info_;
  CLog& log_;
  const ParamFile& p_;
  int busy_tries_left_ = 2;
  // Tells a stop from a success, since Run returns 0 for both.
  bool stopped_ = false;
};

// The pass picks the resolution, 0 for the correction's and 1 for the check's, while scan_number
// only goes into the area record. The scan's end is not awaited here; Run learns of it through
// WaitScanEvent.
int ScaleRun::StartScan(std::uint32_t pass, std::uint32_t scan_number, const char* file) {
  const DefData& d = p_.Def;
  const std::uint32_t rx = pass == 0 ? d.SCAN_RES_X : p_.Chk.ScanResX;
  const std::uint32_t ry = pass == 0 ? d.SCAN_RES_Y : p_.Chk.ScanResY;
  ScanAreaRecord area{};
  area.scan_number = scan_number;
  area.left = static_cast<std::int32_t>(Pixels(d.LOCATION_SCAN_X, rx));
  area.top = static_cast<std::int32_t>(Pixels(d.LOCATION_SCAN_Y, ry));
  // The far edge lies one pixel beyond the converted width: 10 mm at 300 dpi gives left + 119.
  area.right = area.left + 1 + static_cast<std::int32_t>(Pixels(d.LOCATION_SCAN_W, rx));
  area.bottom = area.top + 1 + static_cast<std::int32_t>(Pixels(d.LOCATION_SCAN_H, ry));
  if (int rc = Note("Scan Start")) return rc;
  return rs_->Scanner()->Scan(rs_->Folders().work, file, &area);
}

int ScaleRun::Locate(const char* file, std::uint32_t pass) {
  if (int rc = Note("GetLocation")) return rc;
  return int(rs_->Correction()->GetLocation(rs_->Folders().work, file, pass));
}

int ScaleRun::SetCheckResolution() {
  int rc = rs_->Scanner()->ThreadSetResolution(p_.Chk.ScanResX, p_.Chk.ScanResY);
  // Only the busy code is retried; another failure returns at once. With both tries left, the
  // worst case is three calls and 200 ms of sleep.
  while (rc == kScannerBusy && busy_tries_left_ > 0) {
    --busy_tries_left_;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    rc = rs_->Scanner()->ThreadSetResolution(p_.Chk.ScanResX, p_.Chk.ScanResY);
  }
  return rc;
}

int ScaleRun::Run() {
  const DefData& d = p_.Def;
  const bool check_wanted = p_.Chk.CHK_LOCATION_SWITCH == 1;
  const bool same = d.SCAN_RES_X == p_.Chk.ScanResX && d.SCAN_RES_Y == p_.Chk.ScanResY;
  if (int rc = Note("Feed")) return rc;
  if (int rc = rs_->Scanner()->FeedPaper()) return rc;
  // Pass 0 locates for the correction and pass 1 for the check. With the correction switched off
  // the run starts at pass 1, whatever check_wanted says.
  std::uint32_t pass = d.LOCATION_SWITCH == 1 ? 0 : 1;
  const std::uint32_t first_pass = pass;
  info_->ProgressStep() = 12;
  info_->ProgressThreshold() = 12;
  if (int rc = rs_->Scanner()->ThreadSetResolution(pass == 0 ? d.SCAN_RES_X : p_.Chk.ScanResX,
                                                   pass == 0 ? d.SCAN_RES_Y : p_.Chk.ScanResY))
    return rc;
  if (int rc = StartScan(pass, first_pass, kFirstFile)) return rc;

  const std::uint32_t step = info_->ProgressWeight(kWeightScaleStep);
  for (;;) {
    int code = 0;
    const ScanEvent event = WaitScanEvent(rs_, kStateScale, step, kFn, &code);
    // Marks the stop before returning 0, so that the thread function writes no final status.
    if (event == ScanEvent::kStopped) return stopped_ = true, 0;
    if (event == ScanEvent::kFailed) return code;
    // With equal resolutions one picture serves both passes, so the run ends after this first
    // finished scan. Starting at pass 1, it is located once, for the check.
    if (same) {
      int rc = Locate(kFirstFile, pass);
      if (rc == 0 && pass == 0 && check_wanted) rc = Locate(kFirstFile, 1);
      return rc;
    }
    if (pass == 1) {
      // The check pass reads the file its own scan wrote: the second one,
      // or the only one when the correction pass was switched off.
      return Locate(first_pass == 1 ? kFirstFile : kSecondFile, 1);
    }
    info_->ProgressStep() = 12;
    info_->ProgressThreshold() = 12;
    if (check_wanted) {
      if (int rc = SetCheckResolution()) return rc;
      // Writes to a second file because the first one is still to be read by Locate below. If that
      // Locate fails, the run returns with this scan already started, and the caller goes on to
      // EndScan.
      if (int rc = StartScan(1, 0, kSecondFile)) return rc;
    }
    // The correction location is found while the check scan runs.
    if (int rc = Locate(kFirstFile, 0)) return rc;
    if (!check_wanted) return 0;
    // The next turn waits for the check scan and then leaves through the pass 1 branch.
    pass = 1;
  }
}

}  // namespace

void ScanScaleThread(CResource* rs) {
  CInfo* info = rs->Info();
  CLog* log = info->GetLog();
  CScanner* scanner = rs->Scanner();
  const DefData& d = info->GetParamFilePnt()->Def;
  int code = 0;
  bool stopped = false;
  if (log == nullptr || scanner == nullptr || rs->Correction() == nullptr) {
    code = kParamMissing;
  } else if ((code = OpenOperationLog(*log, d.LOG_SWITCH, d.LOG_FILE_PREFIX)) == 0) {
    ScaleRun run(rs, *log);
    code = run.Run();
    stopped = run.Stopped();
  }
  // Reached on every path, also when the log did not open or a part was missing, so log and
  // scanner may be null here.
  EndScan(log, scanner, kFn);
  if (log != nullptr) {
    log->WriteOpeLog(kFn, 0, "  Details : %s", "ScanScaleThread Exit");
    log->CloseOpeLog();
  }
  if (code != 0) rs->Finish(code);
  // A failure is handed to Finish before the final status is written; after a stop this status is
  // left alone.
  if (!stopped) WriteFinalStatus(rs, code, kStateIdle, nullptr);
}

}  // namespace scancorrect
