// The correction scan: the chart scanned sheet by sheet (the next sheet is
// scanned while the last one is analysed), the whole table post-processed
// and published for QSCN_Get. The dust-limit and line-limit runs scan the
// same way and hand every sheet to their own analysis.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "platform/ui/window/messages.h"
#include "scancorrect/chartscanner/correct_data_name.h"
#include "scancorrect/chartscanner/correct_table.h"
#include "scancorrect/chartscanner/correction.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/chartscanner/resource.h"
#include "scancorrect/chartscanner/scanner.h"
#include "scancorrect/chartscanner/worker_frame.h"
#include "scancorrect/common/log.h"
#include "scancorrect/common/performance.h"

namespace scancorrect {
namespace {

// Runs a chart scan on a worker thread in three variants, each described by one RunKind constant.
// ScanThread checks the session's objects, lets CorrectionRun do the work and then closes the
// scan, the log and the status. Run feeds the paper and starts sheet 0; from there Loop is driven
// by the thread's message queue, starting each next sheet before it analyses the one just
// finished. The correction run alone continues into PostProcess. Progress, state and errors are
// shared through the status block in CInfo, under its lock. A stop returns code 0 plus a flag, and
// the final status is then left unwritten.
constexpr int kScannerBusy = 202;

// What tells the three runs apart.
struct RunKind {
  const char* function;  // of every log entry
  bool location_file_made_here;  // the location file is only needed with creation version 0
  // 0 works as "unchanged" although it is also the value of kStateIdle, so idle cannot be chosen
  // as an analysing state.
  std::uint32_t waiting_state, analysing_state;  // analysing 0: unchanged
  // Called once per finished sheet with the log folder, the file name and the zero-based sheet
  // number; a result other than 0 ends the run.
  std::uint32_t (CCorrection::*analysis)(const char*, const char*, std::uint32_t);
  // Passed to ProgressWeight, whose result is added to the progress at every progress message and
  // once more at the end of each sheet.
  int scan_weight;
  bool post_process;  // and the error recorder and the deletion of the scans
  std::uint32_t success_state;
};

constexpr RunKind kCorrectionRun{"ScanCorrectThread", true,  kStateScanning, kStateAnalysing,
                                 &CCorrection::Correct, kWeightScanStep, true, kStateResultReady};
// With no analysing state, status item 0 keeps the waiting state while a sheet is being analysed.
constexpr RunKind kDustLimitRun{"CalcDustLimitThread", false, kStateDustLimit, 0,
                                &CCorrection::CalcDustLimit, kWeightScanStep, false, kStateDustReady};
constexpr RunKind kLineLimitRun{"CalcLineLimitThread", false, kStateLineLimit, 0,
                                &CCorrection::CalcLineLimit, kWeightLineLimitScan, false, kStateLineReady};
constexpr std::size_t kNameSize = 260;

// Converts millimetres to pixels at res dots per inch, rounded to the nearest: mm * res / 25.4 in
// integers, where 127 is half the divisor. 10 mm at 300 gives 30127 / 254 = 118 (118.11 exactly).
// The product is formed in 32 bits, so mm * res * 10 + 127 has to stay below 2^32.
std::uint32_t Pixels(std::uint32_t mm, std::uint32_t res) { return (mm * res * 10 + 127) / 254; }

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void SetState(CInfo* info, std::uint32_t state) {
  info->LockStatus();
  info->SetStatus(kStatusState, &state);
  info->UnlockStatus();
}

// The read and the write sit under one lock, so no update made under the same lock in between can
// be lost. Nothing caps the sum here; the success path of the final status sets it to 100.
void AddProgress(CInfo* info, std::uint32_t step) {
  info->LockStatus();
  std::uint32_t progress = 0;
  info->GetStatus(kStatusProgress, &progress);
  progress += step;
  info->SetStatus(kStatusProgress, &progress);
  info->UnlockStatus();
}

class CorrectionRun {
 public:
  CorrectionRun(const RunKind& kind, CResource* rs, CLog& log)
      : kind_(kind), fn_(kind.function), rs_(rs), info_(rs->Info()), log_(log), p_(*rs->Info()->GetParamFilePnt()),
        d_(p_.Def) {}

  int Run();
  bool Stopped() const { return stopped_; }

 private:
  bool UsePrepared(std::uint32_t i, std::string* name) const;
  int StartScan(std::uint32_t i, bool retry);
  int Loop();
  int PostProcess();
  void WriteCopy(int code);
  // Returns what WriteOpeLog returns, and callers use that as the run's result: they pass 0 to
  // carry on and another code to end the run with it.
  int Note(int code, const char* text) { return log_.WriteOpeLog(fn_, code, "  Details : %s", text); }

  const RunKind& kind_;
  const char* fn_;
  CResource* rs_;
  CInfo* info_;
  CLog& log_;
  const ParamFile& p_;
  // Bound to p_.Def, so p_ has to stay declared before it: members are initialised in declaration
  // order.
  const DefData& d_;
  // Two slots, because the name of the finished sheet is still needed for its analysis after
  // StartScan has written the name of the next one. current_ is the slot of the scan started last.
  char names_[2][kNameSize] = {};
  int current_ = 0;
  bool stopped_ = false;
};

// Debug flag bit 0 lets a ready image in the log folder replace the scan of sheet i. The number is
// two hexadecimal digits: sheet 10 looks for QIN0ASCN.BMP. The name is returned without its
// folder, as the analysis takes the folder separately.
bool CorrectionRun::UsePrepared(std::uint32_t i, std::string* name) const {
  if ((info_->GetDebugParam()->flags & 1u) == 0) return false;
  char buf[32];
  std::snprintf(buf, sizeof buf, "QIN%.2XSCN.BMP", i);
  if (!IsRegularFile(std::string(rs_->Folders().log) + buf)) return false;
  *name = buf;
  return true;
}

// Starts sheet i and returns without waiting for its end, which arrives in Loop as a message. With
// retry set, a busy scanner is asked up to two more times; the first sheet is started without
// retry.
int CorrectionRun::StartScan(std::uint32_t i, bool retry) {
  info_->ProgressStep() = 25;
  info_->ProgressThreshold() = 25;
  std::string prepared;
  if (UsePrepared(i, &prepared)) {
    if (i == 0) {
      // Peeking makes the system create this thread's message queue, as in the usual Windows
      // idiom; posting to a thread that has no queue yet fails. The filter with 0 as the last
      // argument removes nothing.
      zel::ui::MSG msg{};
      zel::ui::PeekMessageW(&msg, nullptr, 0x400, 0x400, 0);
    }
    const auto self = zel::ui::GetCurrentThreadId();
    // Imitates a real scan, so Loop needs no special case: three progress messages, then the
    // finish, which adds a step itself, make four steps for the sheet.
    for (int k = 0; k < 3; ++k) zel::ui::PostThreadMessageW(self, kMsgProgress, 0, 0);
    zel::ui::PostThreadMessageW(self, kMsgScanFinished, 0, 0);
    return 0;
  }
  ScanAreaRecord area{};
  area.scan_number = i;
  area.left = static_cast<std::int32_t>(Pixels(d_.SCAN_LEFT_TOP[i][0], d_.SCAN_RES_X));
  area.top = static_cast<std::int32_t>(Pixels(d_.SCAN_LEFT_TOP[i][1], d_.SCAN_RES_Y));
  // Position and size are rounded separately, so the pixel size of a sheet does not depend on
  // where it lies. A width of 10 mm at 300 gives right = left + 118 + 1.
  area.right = area.left + static_cast<std::int32_t>(Pixels(d_.SCAN_WIDTH_HEIGHT[i][0], d_.SCAN_RES_X)) + 1;
  area.bottom = area.top + static_cast<std::int32_t>(Pixels(d_.SCAN_WIDTH_HEIGHT[i][1], d_.SCAN_RES_Y)) + 1;
  for (auto [label, value] : {std::pair{"Scan Left:", area.left}, std::pair{"Scan Right:", area.right},
                              std::pair{"Scan Top:", area.top}, std::pair{"Scan Bottom:", area.bottom}})
    log_.WriteOpeLog(fn_, 0, "  Details : %s : %d", label, value);
  if (CPerformance* timing = info_->GetPerformance()) timing->Start();
  if (int rc = log_.WriteOpeLog(fn_, 0, "  Details : %s : %d", "Scan Start->ScanCnt", int(i + 1))) return rc;
  std::snprintf(names_[current_], kNameSize, "%s_%.2d.BMP", "QSCN_SCAN", int(i));
  int rc = rs_->Scanner()->Scan(rs_->Folders().log, names_[current_], &area);
  // Only the busy code is retried. In the worst case there are three calls with 200 ms of pauses
  // between them; any other code is returned at once.
  for (int tries = 0; retry && rc == kScannerBusy && tries < 2; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    rc = rs_->Scanner()->Scan(rs_->Folders().log, names_[current_], &area);
  }
  return rc;
}

// Handles one message per turn. Analysis blocks this loop, so messages of the sheet being scanned
// meanwhile wait in the queue and are counted afterwards.
int CorrectionRun::Loop() {
  const std::uint32_t step = info_->ProgressWeight(kind_.scan_weight);
  std::uint32_t i = 0;
  int rc = 0;
  while (rc == 0) {
    // The comma expression sets stopped_ and returns 0; ScanThread tells this from success through
    // Stopped(). Testing before every wait means that a reset run event ends the loop as soon as
    // the current message is done.
    if (!info_->RunEventSet()) return stopped_ = true, 0;
    SetState(info_, kind_.waiting_state);
    zel::ui::MSG msg{};
    // 0 is the quit message and a negative value a failure of the call; both end the run as a
    // stop, not as an error.
    if (zel::ui::GetMessageW(&msg, nullptr, 0, 0) <= 0) return stopped_ = true, 0;
    switch (msg.message) {
      case kMsgProgress:
        AddProgress(info_, step);
        break;
      case kMsgScanError:
        return rs_->Scanner()->WorkerError(static_cast<std::uint32_t>(msg.wParam), fn_, "pRs->m_pScanner->Scan");
      case kMsgStop:
        return stopped_ = true, 0;
      case kMsgScanFinished: {
        if (!info_->RunEventSet()) break;
        AddProgress(info_, step);
        ++i;
        // Flip first, then start, then analyse. After sheet 0, i is 1 and current_ is 1: sheet 1
        // takes slot 1, while names_[0] with number 0 goes to the analysis. After the last sheet
        // no scan is started, but the flip still makes current_ ^ 1 the finished slot.
        current_ ^= 1;
        if (i < d_.ScanCnt) {
          // A failure to start the next sheet ends the run before the finished one is analysed.
          if ((rc = StartScan(i, true)) != 0) return rc;
        }
        if (kind_.analysing_state != 0) SetState(info_, kind_.analysing_state);
        std::string file;
        if (!UsePrepared(i - 1, &file)) file = names_[current_ ^ 1];
        rc = int((rs_->Correction()->*kind_.analysis)(rs_->Folders().log, file.c_str(), i - 1));
        // After a close nothing more is analysed, post-processed or written.
        if (!info_->RunEventSet()) return stopped_ = true, 0;
        // An analysis error leaves the switch and ends the while loop, even if the next sheet is
        // still being scanned; ScanThread calls EndScan after that.
        if (i >= d_.ScanCnt && rc == 0) return kind_.post_process ? PostProcess() : 0;
        break;
      }
      default:
        break;
    }
  }
  return rc;
}

// Saves the table in the work folder under a name built from the printer ID. code merely labels
// the log entries; a format that cannot be used skips the copy and leaves the run's result as it
// is.
void CorrectionRun::WriteCopy(int code) {
  char id[kPrinterIdSize] = {};
  info_->LockStatus();
  info_->GetStatus(kStatusPrinterId, id);
  info_->UnlockStatus();
  std::string safe(id, strnlen(id, sizeof id - 1));
  for (char& c : safe) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    // Everything but ASCII letters and digits is replaced, so the ID cannot bring a path separator
    // or a dot into the file name: "AB-1/2" becomes "AB_1_2".
    if (!plain) c = '_';
  }
  std::string name;
  const std::string format(p_.Ini.OUTPUT_CORRECTDATA_FILE_FMT,
                           strnlen(p_.Ini.OUTPUT_CORRECTDATA_FILE_FMT, sizeof p_.Ini.OUTPUT_CORRECTDATA_FILE_FMT));
  if (!CorrectDataFileName(format.c_str(), safe, &name)) {
    log_.WriteOpeLog(fn_, code, "  Details : %s : %s", "Correct data file name is not usable", format.c_str());
    return;
  }
  const std::string path = std::string(rs_->Folders().work) + name;
  info_->CorrectTable().SaveCorrectData(path.c_str(), 1);
  log_.WriteOpeLog(fn_, code, "  Details : %s : %s", "Write correct data to file : ", path.c_str());
}

// The steps change the one shared table in place, so their order matters. A failure in the MW-SW,
// decrease or compose step returns at once, without checksum or copy; a failed range or zero check
// still gets both, as far as the switches ask for the copy.
int CorrectionRun::PostProcess() {
  CCorrectTable& table = info_->CorrectTable();
  for (std::uint32_t k = 0; k < d_.InkCnt && k < kMaxInks; ++k) {
    // PATTERN_INK_ORDER counts inks from 1, with 0 for an unused place: 3 clears ink index 2, and
    // 0 must be skipped because it has no index.
    if (d_.aPatternConcentCnt[k] == 0 && d_.PATTERN_INK_ORDER[k] != 0)
      table.ClearInkCorrectData(d_.SAMPLING_CNT, d_.PATTERN_INK_ORDER[k] - 1);
  }
  if (d_.ULOFFSET_SWITCH == 1)
    table.ShiftUpperLower(d_.ULOFFSET_RASTER_CALC_AVERAGE, std::int32_t(p_.Ini.CORRECTION_MIN_MAX[0]),
                          std::int32_t(p_.Ini.CORRECTION_MIN_MAX[1]));
  if (d_.MW_SW_SWITCH == 1) {
    if (int rc = table.CreateMwSwCorrectData(d_.MW_SW_DECREASE_RASTER))
      return Note(rc, "Failed to write MW-SW correct data.");
  }
  if (int rc = table.DecreaseUpperLower(d_.ULDECREASE_SWITCH_U, d_.ULDECREASE_RANGE_U, d_.ULDECREASE_RATE_U,
                                        d_.ULDECREASE_SWITCH_L, d_.ULDECREASE_RANGE_L, d_.ULDECREASE_RATE_L))
    return Note(rc, "Failed to decrease Upper or Lower correct data.");
  if (int rc = table.ComposeNormal(d_.ULCOMPOSE_NORMAL_SWITCH_U, d_.ULCOMPOSE_NORMAL_RANGE_U,
                                   d_.ULCOMPOSE_NORMAL_SWITCH_L, d_.ULCOMPOSE_NORMAL_RANGE_L))
    return Note(rc, "Failed to create compose correct data.");
  if (d_.BORDERCORRECT_OFF_SWITCH == 1) table.BorderCorrectOff(d_.BORDERCORRECT_OFF_RASTER, d_.NORMAL_RASTER_CNT);
  int rc = 0;
  if (d_.LIMIT_ERR_SWITCH == 1) {
    CorrectRangeBounds b{};
    b.on = 1;
    const std::uint32_t* err[3] = {d_.LIMIT_ERR_MIN_MAX_U, d_.LIMIT_ERR_MIN_MAX_N, d_.LIMIT_ERR_MIN_MAX_L};
    const std::uint32_t* war[3] = {d_.LIMIT_WAR_MIN_MAX_U, d_.LIMIT_WAR_MIN_MAX_N, d_.LIMIT_WAR_MIN_MAX_L};
    // Both lists run U, N, L, so k selects the same part of the table for the error and the
    // warning bounds.
    for (int k = 0; k < 3; ++k) {
      b.error_min[k] = err[k][0];
      b.error_max[k] = err[k][1];
      b.warn_min[k] = war[k][0];
      b.warn_max[k] = war[k][1];
    }
    b.warn_run_limit = d_.LIMIT_WAR_ERROR_COUNT;
    rc = table.CheckCorrectDataRange(b);
  }
  // The printer refuses a gain byte 0: a cell no analysis wrote.
  if (rc == 0) {
    // Runs only after the range check has passed, so a range code is never replaced. Parts without
    // data are skipped, and the first zero found ends the search, giving one log entry.
    for (int part = 0; part < 3 && rc == 0; ++part) {
      const std::uint8_t* data = table.PartData(part);
      const std::size_t n = std::size_t(table.Rasters(part)) * table.InkCount() * table.SamplingCount();
      for (std::size_t k = 0; data && k < n; ++k) {
        if (data[k] == 0) {
          rc = Note(kCorrLookup, "Correct data holds a value 0 (a value not computed).");
          break;
        }
      }
    }
  }
  // Has to follow the last step that alters the table, or the sum would not match the data.
  table.SetCheckSum();
  // The first switch writes the copy whatever the result; the second writes it just for code 22.
  if (p_.Ini.OUTPUT_CORRECTDATA_SWITCH == 1 || (p_.Ini.OUTPUT_ERR_CORRECTDATA_SWITCH == 1 && rc == 22))
    WriteCopy(rc);
  return rc;
}

// Everything that can fail without the paper is checked first, so a missing location file ends the
// run before the feed. The limit runs need that file whenever LOCATION_SWITCH is 1, the correction
// run only with creation version 0.
int CorrectionRun::Run() {
  info_->SetCurrentInk(0);
  if (int rc = OpenOperationLog(log_, d_.LOG_SWITCH, d_.LOG_FILE_PREFIX)) return rc;
  const std::string separator = "  " + std::string(82, '=');
  if (int rc = log_.WriteOpeLog(fn_, 0, "%s", separator.c_str())) return rc;
  if (int rc = Note(0, "Create Correction Data - Start")) return rc;
  char id[kPrinterIdSize] = {};
  info_->LockStatus();
  info_->GetStatus(kStatusPrinterId, id);
  info_->UnlockStatus();
  if (int rc = log_.WriteOpeLog(fn_, 0, "  Details : %s : %s", "Printer USB ID", id)) return rc;
  if (d_.LOCATION_SWITCH == 1 && (!kind_.location_file_made_here || d_.LOCATION_CREATION_VER == 0) &&
      !IsRegularFile(std::string(rs_->Correction()->TempFolder()) + d_.LOCATION_CORRECT_DATA_FILE))
    return Note(15, "Location Dat File is not found.");
  if (int rc = Note(0, "Feed")) return rc;
  if (int rc = rs_->Scanner()->FeedPaper()) return rc;
  if (int rc = StartScan(0, false)) return rc;
  return Loop();
}

}  // namespace

// Expands the format by hand instead of passing configured text to printf. It accepts plain text,
// %% and a single %s: "corr_%s.dat" with "AB12" gives "corr_AB12.dat". A second %s, another
// conversion or a % at the end returns false, as does an empty result or one over 259 characters.
// After false, out may hold a partial name.
bool CorrectDataFileName(const char* format, const std::string& id, std::string* out) {
  int conversions = 0;
  out->clear();
  for (const char* c = format; *c; ++c) {
    if (*c != '%') {
      out->push_back(*c);
    } else if (c[1] == '%') {
      out->push_back('%');
      ++c;
    } else if (c[1] == 's' && conversions++ == 0) {
      out->append(id);
      ++c;
    } else {
      return false;
    }
  }
  return !out->empty() && out->size() <= kNameSize - 1;
}

namespace {

void ScanThread(const RunKind& kind, CResource* rs) {
  const char* fn = kind.function;
  CInfo* info = rs->Info();
  CLog* log = info->GetLog();
  const ParamFile* param = info->GetParamFilePnt();
  std::unique_ptr<CPerformance> all(new (std::nothrow) CPerformance);
  int code = 0;
  bool stopped = false;
  if (log == nullptr || rs->Scanner() == nullptr || rs->Correction() == nullptr) {
    code = kParamMissing;
  } else if (!all) {
    code = log->WriteOpeLog(fn, 12, "  Details : %s", "Failed to Create CPerformance for all processing.");
  } else {
    all->Start();
    CorrectionRun run(kind, rs, *log);
    code = run.Run();
    stopped = run.Stopped();
  }
  // Reached on every path, also when the log or the scanner is null.
  EndScan(log, rs->Scanner(), fn);
  // The limit runs keep their scans and leave no refuge copies; they write
  // their final status before the closing entries.
  const auto final_status = [&] {
    if (stopped || !info->RunEventSet()) return;
    // All items change under one lock, so a reader that takes it cannot see the ready state with
    // an old progress value.
    info->LockStatus();
    if (code == 0) {
      const std::uint32_t state = kind.success_state, full = 100, inks = param->Def.InkCnt;
      info->SetStatus(kStatusState, &state);
      info->SetStatus(kStatusProgress, &full);
      info->SetStatus(kStatusDone, &inks);
    } else {
      const std::uint32_t failed = kStateFailed, error = std::uint32_t(code);
      info->SetStatus(kStatusState, &failed);
      info->SetStatus(kStatusError, &error);
      if (kind.post_process) info->CorrectTable().CorrectDataDelete();
    }
    info->UnlockStatus();
  };
  if (!kind.post_process) final_status();
  if (log != nullptr) {
    log->WriteOpeLog(fn, 0, "  Details : %s", "ScanCorrectThread Exit");
    if (all) {
      all->Stop();
      all->Output("All Processing", *log);
    }
    log->CloseOpeLog();
  }
  // A failure of a limit run therefore reaches the status block but not rs->Finish.
  if (!kind.post_process) return;
  if (code != 0) {
    rs->Finish(code);
  } else if (!stopped && param->Ini.LEAVE_SCANIMAGE_SWITCH != 1) {
    // Scans stay on disk after a failure or a stop. Prepared images have other names and are not
    // touched.
    for (const char* name : {"QSCN_SCAN_00.BMP", "QSCN_SCAN_01.BMP"})
      std::remove((std::string(rs->Folders().log) + name).c_str());
  }
  // Comes last for the correction run, so whoever sees the result state finds the log closed and
  // the scans already removed.
  final_status();
}

}  // namespace

void ScanCorrectThread(CResource* rs) { ScanThread(kCorrectionRun, rs); }
void CalcDustLimitThread(CResource* rs) { ScanThread(kDustLimitRun, rs); }
void CalcLineLimitThread(CResource* rs) { ScanThread(kLineLimitRun, rs); }

}  // namespace scancorrect
