/*
 * Holds what one session shares: parameter records, status items, log, run event and table.
 * Loading goes from LoadParamFile through the member loaders to RunLoader, which hands the
 * session's own records to the free functions of the same names. The progress steps and the table
 * size are computed from the correction record, so InitProgressInfo and AllocateTableBuffer belong
 * after a successful load. SetStatus and GetStatus take no lock themselves, while AddProgress
 * does.
 */
#include "scancorrect/shademapper/info.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/named_objects.h"
#include "scancorrect/common/config_file.h"
#include "scancorrect/common/log.h"

namespace scancorrect::shademapper {
namespace {

// A null src leaves dst as it was; the constructor's targets start zeroed, so they then hold empty
// text. At most 259 characters are copied, leaving room for the final 0.
void CopyFolder(char* dst, const char* src) {
  if (src == nullptr) return;
  const std::size_t n = strnlen(src, CInfo::kFolderSize - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// Copied bytewise because a void pointer promises no alignment for a 32-bit read.
std::uint32_t Read32(const void* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Write32(void* p, std::uint32_t v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

// The log folder must be copied before the log is built, since CLog receives the member's text.
CInfo::CInfo(const char* param_folder, const char* log_folder) {
  CopyFolder(param_folder_, param_folder);
  CopyFolder(log_folder_, log_folder);
  log_.reset(new (std::nothrow) CLog(log_folder_));
  std::memset(printer_id_, '0', 18);
  run_event_ = zel::NamedEvent::Create(kRunEventName, true, true);
}

CInfo::~CInfo() {
  tables_.Free(&param_.Ini);
  table_.Release();
}

// The qualified calls are needed: inside the class, the plain names would find the member loaders
// instead. All loaders but kLogSetting dereference config; that one builds its own on the log and
// may be given null.
int CInfo::RunLoader(Loader loader, CConfigFile* config, const char* folder, std::uint32_t id) {
  if (!log_) return kNoMemory;
  switch (loader) {
    case Loader::kIni:
      return shademapper::LoadIniFile(*config, folder, &param_, &tables_);
    case Loader::kInf:
      return shademapper::LoadInfFile(*config, *log_, folder, id, &param_);
    case Loader::kDef:
      return shademapper::LoadDefFile(*config, *log_, folder, id, &param_);
    case Loader::kRid:
      return shademapper::LoadRidFile(*config, *log_, folder, id, &param_);
    case Loader::kLogSetting: {
      CConfigFile own(*log_);
      return shademapper::LoadLogSetting(own, folder, &param_.Ini);
    }
  }
  return kNoMemory;
}

int CInfo::LoadIniFile(CConfigFile& config) { return RunLoader(Loader::kIni, &config, param_folder_, 0); }
int CInfo::LoadInfFile(CConfigFile& config, std::uint32_t id) {
  return RunLoader(Loader::kInf, &config, param_folder_, id);
}
int CInfo::LoadDefFile(CConfigFile& config, std::uint32_t id) {
  return RunLoader(Loader::kDef, &config, param_folder_, id);
}
int CInfo::LoadChkFile(CConfigFile&, std::uint32_t) { return 0; }
int CInfo::LoadRidFile(CConfigFile& config, std::uint32_t id) {
  return RunLoader(Loader::kRid, &config, param_folder_, id);
}
int CInfo::LoadLogSetting() { return RunLoader(Loader::kLogSetting, nullptr, param_folder_, 0); }

// The initial file comes first because it supplies the counts for the ID check and the file names
// for the other loads. The steps are virtual calls, so an override takes part here.
int CInfo::LoadParamFile(std::uint32_t id) {
  if (!log_) return kNoMemory;
  std::unique_ptr<CConfigFile> config(new (std::nothrow) CConfigFile(*log_));
  if (!config) return log_->WriteLog("LoadParamFile", kNoMemory, "  Details : %s", "new CConfigFile");
  if (int rc = LoadIniFile(*config)) return rc;
  if (int rc = CheckConfigId(*log_, "LoadParamFile", param_.Ini, id)) return rc;
  if (int rc = LoadInfFile(*config, id)) return rc;
  if (int rc = LoadDefFile(*config, id)) return rc;
  return LoadRidFile(*config, id);
}

void CInfo::InitProgressInfo() {
  const DefData& d = param_.Def;
  // The smallest record, one AC part, one DC part and one base scale, gives 3 * 2 + 5 + 4 = 15
  // parts and a step of 50 / 15 = 3.
  const std::uint64_t parts = 3 * (std::uint64_t(d.AC_PART_CNT) + d.DC_PART_CNT) + 5 * std::uint64_t(d.BASESCALE_COUNT) + 4;
  analysis_step_ = static_cast<std::uint32_t>(50 / parts);
  id_step_ = kIdRecognitionStep;
}

int CInfo::AllocateTableBuffer() {
  const DefData& d = param_.Def;
  // Whole steps only: 600 over 150 gives 4, and 600 over 400 gives 1. A zero step resolution gives
  // 0 instead of dividing by zero.
  const std::uint32_t ratio = d.PF_ROLLER_STEP_RES != 0 ? d.AC_RES / d.PF_ROLLER_STEP_RES : 0;
  if (table_.Create(d.PF_ROLLER_STEP_CNT, d.AC_DIVISION_CNT, ratio)) return 0;
  return log_ ? log_->WriteLog("AllocateTableBuffer", kNoMemory, "  Details : %s",
                               "Faile to create empty correct table.")
              : kNoMemory;
}

int CInfo::SetStatus(int index, const void* value) {
  if (value == nullptr) return 0;
  switch (index) {
    case kStatusState: state_ = Read32(value); return 1;
    case kStatusProgress: progress_ = Read32(value); return 1;
    case kStatusTableSize: table_size_ = Read32(value); return 1;
    case kStatusError: error_ = Read32(value); return 1;
    case kStatusPrinterId: {
      const char* text = static_cast<const char*>(value);
      const std::size_t n = strnlen(text, kPrinterIdSize - 1);
      std::memcpy(printer_id_, text, n);
      printer_id_[n] = '\0';
      return 1;
    }
    default: return 0;
  }
}

int CInfo::GetStatus(int index, void* dest) const {
  if (dest == nullptr) return 0;
  switch (index) {
    case kStatusState: Write32(dest, state_); return 1;
    case kStatusProgress: Write32(dest, progress_); return 1;
    case kStatusTableSize: Write32(dest, table_size_); return 1;
    case kStatusError: Write32(dest, error_); return 1;
    case kStatusPrinterId: {
      const std::size_t n = strnlen(printer_id_, kPrinterIdSize - 1);
      std::memcpy(dest, printer_id_, n);
      static_cast<char*>(dest)[n] = '\0';
      return 1;
    }
    default: return 0;
  }
}

void CInfo::LockStatus() { status_lock_.acquire(); }
void CInfo::UnlockStatus() { status_lock_.release(); }

// Must not be called with the status lock held: the binary semaphore is not recursive, so the
// caller would wait for itself.
void CInfo::AddProgress(std::uint32_t step) {
  LockStatus();
  progress_ = std::min<std::uint32_t>(progress_ + step, 100);
  UnlockStatus();
}

// A wait of 0 polls the event without blocking; without an event the answer is false.
bool CInfo::RunEventSet() const { return run_event_ && run_event_->Wait(0) == zel::WaitResult::Signaled; }

void CInfo::ResetRunEvent() {
  if (run_event_) run_event_->Reset();
}

// Destroys the previous log, so pointers taken earlier from GetLog become invalid.
void CInfo::SetLog(std::unique_ptr<CLog> log) { log_ = std::move(log); }

}  // namespace scancorrect::shademapper
