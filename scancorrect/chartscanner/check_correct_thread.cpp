// The correction-effect check: the pattern printed without correction and
// the one printed with it scanned into the work folder one after the other
// (the first measured while the second is scanned), then both evaluations.
#include <chrono>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "scancorrect/chartscanner/check_correct.h"
#include "scancorrect/chartscanner/correction.h"
#include "scancorrect/chartscanner/dispersion.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/chartscanner/resource.h"
#include "scancorrect/chartscanner/scan_wait.h"
#include "scancorrect/chartscanner/scanner.h"
#include "scancorrect/chartscanner/worker_frame.h"
#include "scancorrect/common/log.h"

namespace scancorrect {
namespace {

constexpr char kFn[] = "CheckCorrectThread";
constexpr char kNoCorrectFile[] = "QSCNCHK1.BMP";
constexpr char kCorrectedFile[] = "QSCNCHK2.BMP";
constexpr int kScannerBusy = 202;

// Converts millimetres to dots at a resolution per inch: v * res / 25.4, scaled by ten to stay in
// integers, with 127, half the divisor, added to round to nearest. 200 mm at 200 dpi is 400000 /
// 254 = 1574.8 and gives 1575. The product is 32 bits wide, so v * res has to stay below about 429
// million.
std::uint32_t Mm(std::uint32_t v, std::uint32_t res) { return (v * res * 10 + 127) / 254; }

// Width and height are rounded on their own and not as the difference of two rounded edges, so
// both patterns get areas of equal size wherever they lie on the sheet.
ScanAreaRecord CheckArea(const ChkData& c, const std::uint32_t xy[2], std::uint32_t number) {
  ScanAreaRecord a{};
  a.scan_number = number;
  a.left = static_cast<std::int32_t>(Mm(xy[0], c.ScanResX));
  a.top = static_cast<std::int32_t>(Mm(xy[1], c.ScanResY));
  a.right = a.left + static_cast<std::int32_t>(Mm(c.WIDTH_HEIGHT[0], c.ScanResX)) + 1;
  a.bottom = a.top + static_cast<std::int32_t>(Mm(c.WIDTH_HEIGHT[1], c.ScanResY)) + 1;
  return a;
}

// Hands back the log's own code. Callers treat a failed log write like any other error and end the
// check with it.
int Note(CLog& log, const char* text) { return log.WriteOpeLog(kFn, 0, "  Details : %s", text); }

// Returns the first code that is not 0. A stop request returns 0 as well and is told apart only by
// *stopped, so the caller has to look at both.
int RunCheck(CResource* rs, CLog& log, CDispersion& no_correct, CDispersion& corrected, bool* stopped) {
  CInfo* info = rs->Info();
  const ChkData& c = info->GetParamFilePnt()->Chk;
  CScanner* scanner = rs->Scanner();
  const char* work = rs->Folders().work;
  if (int rc = Note(log, "Feed")) return rc;
  if (int rc = scanner->FeedPaper()) return rc;
  info->ProgressStep() = 25;
  info->ProgressThreshold() = 25;
  const ScanAreaRecord first = CheckArea(c, c.NOCORRECT_XY, 0);
  if (int rc = Note(log, "No Correct Pattern Scan Start")) return rc;
  if (int rc = scanner->Scan(work, kNoCorrectFile, &first)) return rc;

  const std::uint32_t step = info->ProgressWeight(kWeightCheckStep);
  // The loop has no condition of its own and leaves only by return. The first finished scan starts
  // the second one and goes round again; the second finished scan leads to the evaluation.
  for (int scans_done = 0;;) {
    int code = 0;
    const ScanEvent event = WaitScanEvent(rs, kStateCheck, step, kFn, &code);
    if (event == ScanEvent::kStopped) return *stopped = true, 0;
    if (event == ScanEvent::kFailed) return code;
    AddWorkerProgress(rs, step);
    if (++scans_done == 1) {
      info->ProgressStep() = 25;
      info->ProgressThreshold() = 25;
      if (int rc = Note(log, "Corrected Pattern Scan Start")) return rc;
      const ScanAreaRecord second = CheckArea(c, c.CORRECTED_XY, 1);
      int rc = scanner->Scan(work, kCorrectedFile, &second);
      // The scan before has only just ended and the scanner may still report busy. Only that code
      // is tried again, twice and 100 ms apart, so there are three attempts at most; any other
      // code ends the check at once.
      for (int tries = 0; rc == kScannerBusy && tries < 2; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        rc = scanner->Scan(work, kCorrectedFile, &second);
      }
      if (rc != 0) return rc;
      // The no-correct pattern is measured while the scanner works.
      if (int rc2 = Note(log, "Calcurate No Correct Dispersion.")) return rc2;
      // A failure here returns while the second scan may still be running. The thread function
      // calls EndScan on this path too.
      if (std::uint32_t rc2 = no_correct.Calc(0, work, kNoCorrectFile)) return int(rc2);
      if (!info->RunEventSet()) return *stopped = true, 0;
      continue;
    }
    if (int rc = Note(log, "Calcurate Corrected Dispersion.")) return rc;
    int rc = int(corrected.Calc(1, work, kCorrectedFile));
    // Measuring takes no notice of a stop request, so it is looked for afterwards. It goes before
    // the result: a stopped check returns 0 even if the measurement failed.
    if (!info->RunEventSet()) return *stopped = true, 0;
    if (rc == 0) {
      const int single = CheckNormalDispersion(info, no_correct, corrected);
      const int composite = CheckCompositeDispersion(info, no_correct, corrected);
      // Both evaluations have run by now, so the log holds both results even when the first one
      // fails. The single-ink code wins: 19 and 20 give 19, 0 and 20 give 20.
      rc = single != 0 ? single : composite;
      log.WriteOpeLog(kFn, rc, nullptr);
    }
    return rc;
  }
}

}  // namespace

void CheckCorrectThread(CResource* rs) {
  CInfo* info = rs->Info();
  CLog* log = info->GetLog();
  CScanner* scanner = rs->Scanner();
  const ChkData& c = info->GetParamFilePnt()->Chk;
  int code = 0;
  bool stopped = false;
  std::unique_ptr<CDispersion> no_correct, corrected;
  if (log == nullptr || scanner == nullptr || rs->Correction() == nullptr) {
    code = kParamMissing;
  } else if ((code = OpenOperationLog(*log, c.LOG_SWITCH, c.LOG_FILE_PREFIX)) == 0) {
    char id[kPrinterIdSize] = {};
    info->LockStatus();
    info->GetStatus(kStatusPrinterId, id);
    info->UnlockStatus();
    const std::string separator = "  " + std::string(82, '=');
    // Each step runs only if the one before returned 0, and the first failing code stays in code
    // for the end of the thread.
    if ((code = log->WriteOpeLog(kFn, 0, "%s", separator.c_str())) == 0 &&
        (code = Note(*log, "Create Correction Data - Start")) == 0 &&
        (code = log->WriteOpeLog(kFn, 0, "  Details : %s : %s", "Printer USB ID", id)) == 0) {
      // The location data lie where the scale scan's finder wrote them.
      const char* locations = rs->Correction()->TempFolder();
      // With nothrow a failed allocation gives a null pointer, which is checked below, instead of
      // an exception that would leave the thread function.
      no_correct.reset(new (std::nothrow) CDispersion(info, locations, rs->Folders().work));
      corrected.reset(new (std::nothrow) CDispersion(info, locations, rs->Folders().work));
      if (!no_correct || !corrected)
        code = log->WriteOpeLog(kFn, 12, "  Details : %s", "Failed to create CDispersion.");
      else
        code = RunCheck(rs, *log, *no_correct, *corrected, &stopped);
    }
  }
  // Reached on every path, also after a failed check at the top, so log and scanner may be null
  // here. The scan is ended before the two measuring objects go.
  EndScan(log, scanner, kFn);
  no_correct.reset();
  corrected.reset();
  if (log != nullptr) {
    log->WriteOpeLog(kFn, 0, "  Details : %s", "CheckCorrectThread Exit");
    log->CloseOpeLog();
  }
  if (code != 0) rs->Finish(code);
  // The log is closed before the idle state is published, so whoever sees that state finds the log
  // complete. After a stop, code is 0 and neither Finish nor the final status is called from here.
  if (!stopped) WriteFinalStatus(rs, code, kStateIdle, nullptr);
}

}  // namespace scancorrect
