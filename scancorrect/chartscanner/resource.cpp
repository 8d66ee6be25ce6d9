/*
 * Runs one scanning session: it loads the parameters, prepares the scanner and carries out one
 * operation at a time on a worker thread. Open has to succeed first, because the other calls rely
 * on the CInfo it creates. An operation goes through BusyCheck, its own argument tests and then
 * Start, which resets the status and launches the thread body. Caller and worker share their state
 * through CInfo, guarded by its status lock, and the getters read finished data from there. Close
 * stops the worker and waits for it; the session's objects live on until the destructor.
 */
#include "scancorrect/chartscanner/resource.h"

#include <cstring>
#include <new>

#include "platform/ui/window/messages.h"
#include "scancorrect/chartscanner/correction.h"
#include "scancorrect/chartscanner/encrypted_info.h"
#include "scancorrect/chartscanner/error_operator.h"
#include "scancorrect/chartscanner/scanner.h"
#include "scancorrect/chartscanner/worker_frame.h"
#include "scancorrect/common/config_file.h"
#include "scancorrect/common/encrypted_log.h"
#include "scancorrect/common/log.h"
#include "scancorrect/common/name_helpers.h"

namespace scancorrect {
namespace {

// A worker that ends within this time is not reported as busy, which helps a caller that starts
// the next operation right after the last one finished.
constexpr std::int64_t kBusyWaitMs = 100;

// Writes a line to the main log when there is one; returns code (or the
// log's code).
int LogLine(CInfo* info, const char* function, int code) {
  CLog* log = info != nullptr ? info->GetLog() : nullptr;
  return log != nullptr ? log->WriteLog(function, code, nullptr) : code;
}

int LogText(CInfo* info, const char* function, int code, const char* text) {
  CLog* log = info != nullptr ? info->GetLog() : nullptr;
  return log != nullptr ? log->WriteLog(function, code, "  Details : %s", text) : code;
}

// A name relative to the work folder that stays inside it: not empty, not
// absolute, no ".." part.
bool NameWithinFolder(const char* name) {
  // The colon test refuses names with a drive, such as "C:x".
  if (name[0] == '\0' || name[0] == '/' || name[0] == '\\' || (name[0] != '\0' && name[1] == ':')) return false;
  const char* part = name;
  for (const char* p = name;; ++p) {
    if (*p == '/' || *p == '\\' || *p == '\0') {
      // Both kinds of slash end a part. An empty part is refused too, so "a//b" and "a/" fail. In
      // "a/../b" the second part is two characters long and both are dots, so it fails; "..x" has
      // three and passes.
      if (p - part == 0 || (p - part == 2 && part[0] == '.' && part[1] == '.')) return false;
      if (*p == '\0') return true;
      part = p + 1;
    }
  }
}

}  // namespace

// The allocation may fail without notice here; Finish therefore tests errors_ before using it.
CResource::CResource(const SessionFolders& folders) : folders_(folders) {
  errors_.reset(new (std::nothrow) CErrorOperator(folders_.log, folders_.work));
}

// The worker must have ended before anything is freed, as its body uses this object. The
// correction and the scanner go before info_, whose address they were given.
CResource::~CResource() {
  Close();
  correction_.reset();
  scanner_.reset();
  info_.reset();
  errors_.reset();
}

CInfo* CResource::Info() const { return info_.get(); }

// Passes the code through unchanged and records failures only. The printer ID is read and recorded
// under one lock, so the entry carries the ID that was current at that moment. Without an info or
// an error operator nothing is recorded.
int CResource::Finish(int code) {
  if (code == 0 || !info_ || !errors_) return code;
  char id[kPrinterIdSize] = {};
  info_->LockStatus();
  info_->GetStatus(kStatusPrinterId, id);
  errors_->Record(code, id, info_->GetParamFilePnt());
  info_->UnlockStatus();
  return code;
}

// Returns at the first failure and leaves what was created so far to the destructor. The order
// matters: log settings, initial file, log, configuration files, progress, scanner, correction,
// where later steps use what earlier ones loaded.
int CResource::Open(const QSCN_CONFIG_PARAM* param) {
  if (param == nullptr) return kOpenNoRecord;
  info_.reset(new (std::nothrow) CEncryptedInfo(folders_.param, folders_.log, folders_.temp));
  if (!info_ || info_->GetLog() == nullptr) return kSessionNoMemory;
  CLog* log = info_->GetLog();
  std::unique_ptr<CConfigFile> config(new (std::nothrow) CConfigFile(*log));
  if (!config) return kSessionNoMemory;
  // The log keys first: they also tell whether the files are encrypted.
  if (int rc = info_->LoadLogSetting()) return rc;
  if (int rc = info_->LoadIniFile(*config)) return rc;

  const IniData& ini = info_->GetParamFilePnt()->Ini;
  if (ini.LOG_SWITCH == 1) {
    char name[kParamText];
    if (!MakeDateLogName(name, sizeof name, ini.LOG_FILE_PREFIX)) return kLogNameTooLong;
    if (ini.LOG_ENCRYPT_SWITCH == 1) {
      std::unique_ptr<CLog> encrypted(new (std::nothrow)
                                          CEncryptedLog(folders_.log, folders_.temp, info_->Phrases().log));
      if (!encrypted) return kSessionNoMemory;
      // Replacing the log makes the former pointer and the CConfigFile built on it out of date, so
      // both are taken anew before anything more is logged or loaded.
      info_->SetLog(std::move(encrypted));
      log = info_->GetLog();
      config.reset(new (std::nothrow) CConfigFile(*log));
      if (!config) return kSessionNoMemory;
    }
    if (int rc = log->OpenLog(name, false)) return rc;
  }
  // The IDs are logged before the files are loaded, so a failed load can be matched to its
  // configuration.
  if (int rc = log->WriteLog("Init", 0, "  Details : %s : %d", "Scanner Configuration ID",
                             int(param->scanner_config_id)))
    return rc;
  if (int rc = log->WriteLog("Init", 0, "  Details : %s : %d", "Ink Configuration ID    ",
                             int(param->ink_config_id)))
    return rc;
  if (int rc = info_->LoadConfigFiles(*config, "LoadParamFile", param->scanner_config_id, param->ink_config_id))
    return rc;
  if (int rc = info_->InitProgressInfo()) return rc;

  scanner_.reset(new (std::nothrow) CScanner(info_.get()));
  if (!scanner_) return log->WriteLog("Init", kSessionNoMemory, "  Details : %s", "new CScanner( m_pInfo )");
  // A scanner that failed to initialise is dropped at once, so that Start finds none and returns
  // kParamMissing.
  if (int rc = scanner_->Init(this, &ScannerEventCallback)) {
    scanner_.reset();
    return rc;
  }
  if (int rc = scanner_->SetProperty()) return rc;
  correction_.reset(new (std::nothrow) CCorrection(info_.get()));
  if (!correction_) return log->WriteLog("Init", kSessionNoMemory, "  Details : %s", "new CCorrection( m_pInfo )");
  correction_->SetTempFolder(folders_.temp);
  return 0;
}

// Can block for up to kBusyWaitMs. A worker that was not started counts as free.
int CResource::BusyCheck(const char* function) {
  if (!worker_.Started() || worker_.WaitEnd(kBusyWaitMs)) return 0;
  return LogLine(info_.get(), function, kWorkerBusy);
}

bool CResource::ResultWaiting() {
  std::uint32_t size = 0;
  info_->LockStatus();
  info_->GetStatus(kStatusResultSize, &size);
  info_->UnlockStatus();
  return size != 0;
}

// The busy check comes before the loading because a running worker reads the same parameters. The
// progress weights and the scanner's properties are derived from them and so are renewed after the
// load.
int CResource::ParamSet(const QSCN_CONFIG_PARAM* param) {
  if (param == nullptr) return LogLine(info_.get(), "SetParam", kNoRecord);
  if (int rc = BusyCheck("SetParam")) return rc;
  CLog* log = info_->GetLog();
  std::unique_ptr<CConfigFile> config(new (std::nothrow) CConfigFile(*log));
  if (!config) return log->WriteLog("SetParam", kParamNoMemory, "  Details : %s", "new CConfigFile(&m_pInfo->m_Log)");
  if (int rc = log->WriteLog("LoadInfFile", 0, "  Details : %s : %d", "Scanner Configuration ID",
                             int(param->scanner_config_id)))
    return rc;
  if (int rc = log->WriteLog("LoadInfFile", 0, "  Details : %s : %d", "Ink Configuration ID    ",
                             int(param->ink_config_id)))
    return rc;
  if (int rc = info_->LoadConfigFiles(*config, "SetParam", param->scanner_config_id, param->ink_config_id))
    return rc;
  if (int rc = info_->InitProgressInfo()) return rc;
  return scanner_ ? scanner_->SetProperty() : kParamMissing;
}

int CResource::SetDebugParam(const QSCN_DEBUG_PARAM* param) {
  if (param == nullptr) return kNoRecord;
  const DebugParams words{param->image_callback, param->flags};
  return info_->SetDebugParam(&words);
}

// Expects a preceding BusyCheck, since it joins the worker. The scanner is checked and set before
// the status is touched, so a call refused there leaves the previous state readable; a failure
// further down finds it already reset.
int CResource::Start(Operation op, const char* function, const char* thread_function, std::uint32_t source_index,
                     std::uint32_t res_x, std::uint32_t res_y, bool set_resolution, std::uint32_t total) {
  if (!scanner_) return LogText(info_.get(), function, kParamMissing, "m_pScanner");
  const std::uint32_t record[1] = {source_index};
  if (int rc = scanner_->ChkScanProperty(record)) return rc;
  // False only for ScanScale, whose resolution arguments are therefore unused.
  if (set_resolution) {
    if (int rc = scanner_->ApiSetResolution(res_x, res_y)) return rc;
  }
  const std::uint32_t zero = 0;
  info_->LockStatus();
  // Done before the thread starts, so that the worker's first updates are not overwritten. The
  // result size is left as it is.
  for (int item : {kStatusState, kStatusDone, kStatusProgress, kStatusError}) info_->SetStatus(item, &zero);
  info_->SetStatus(kStatusTotal, &total);
  info_->UnlockStatus();
  info_->LockStatus();
  info_->UnlockStatus();

  switch (op) {
    case Operation::kScan:
      // A new correction result: the table anew for the parameters.
      info_->ReleaseCorrectTable();
      if (int rc = info_->BuildCorrectTable()) return rc;
      info_->FreeDustLimit();
      info_->FreeLineLimit();
      break;
    case Operation::kDustLimit:
      // Allocated on the caller's thread, so that a lack of memory is returned from this call and
      // not found out later by polling.
      if (int rc = info_->AllocDustLimit()) return rc;
      break;
    case Operation::kLineLimit:
      if (int rc = info_->AllocLineLimit()) return rc;
      break;
    default:
      break;
  }

  // Chosen as a plain function pointer, which the lambda below can copy; an operation without a
  // body of its own gets UnavailableThread.
  void (*body)(CResource*) = op == Operation::kImage  ? &ScanImageThread
                             : op == Operation::kScan ? &ScanCorrectThread
                             : op == Operation::kId    ? &ScanIDThread
                             : op == Operation::kScale ? &ScanScaleThread
                             : op == Operation::kCheck ? &CheckCorrectThread
                             : op == Operation::kDustLimit ? &CalcDustLimitThread
                             : op == Operation::kLineLimit ? &CalcLineLimitThread
                                                      : &UnavailableThread;
  // Collects the previous thread, which BusyCheck has already seen end, before worker_ is used
  // again.
  worker_.Join();
  // The thread keeps this pointer, so the object must not go away while it runs; the destructor's
  // Close sees to that.
  if (!worker_.Start([this, body] { body(this); })) {
    return info_->GetLog() != nullptr
               ? info_->GetLog()->WriteLog(thread_function, kThreadFailed, "  Details : %s", "_beginthreadex")
               : kThreadFailed;
  }
  return 0;
}

// Does not ask for a waiting result, unlike the checks and the limit calculations. The total shown
// in the status is the number of inks.
int CResource::Scan(const QSCN_SCAN_PARAM* param) {
  if (int rc = BusyCheck("Scan")) return rc;
  if (param == nullptr) return LogLine(info_.get(), "Scan", kNoRecord);
  const DefData& def = info_->GetParamFilePnt()->Def;
  return Start(Operation::kScan, "Scan", "Scan", param->source_index, def.SCAN_RES_X, def.SCAN_RES_Y, true,
               def.InkCnt);
}

int CResource::ScanScale() {
  if (int rc = BusyCheck("ScanScale")) return rc;
  const ParamFile* p = info_->GetParamFilePnt();
  // With both location switches off there is nothing to scan, so the call succeeds without
  // starting a thread or changing the status.
  if (p->Def.LOCATION_SWITCH == 0 && p->Chk.CHK_LOCATION_SWITCH == 0) return 0;
  if (ResultWaiting()) return kResultWaiting;
  return Start(Operation::kScale, "ScanScale", "ScanScale", 0, 0, 0, false, 0);
}

int CResource::CheckCorrect(const QSCN_SCAN_PARAM* param) {
  if (int rc = BusyCheck("CheckCorrect")) return rc;
  // Tested before the record, so a waiting result is reported even when param is null.
  if (ResultWaiting()) return kResultWaiting;
  if (param == nullptr) return LogLine(info_.get(), "CheckCorrect", kNoRecord);
  const ChkData& chk = info_->GetParamFilePnt()->Chk;
  return Start(Operation::kCheck, "CheckCorrect", "CheckCorrect", param->source_index, chk.ScanResX, chk.ScanResY,
               true, 0);
}

int CResource::ScanID(const QSCN_SCANID_PARAM* param) {
  if (int rc = BusyCheck("ScanID")) return rc;
  if (ResultWaiting()) return kResultWaiting;
  if (param == nullptr) return LogLine(info_.get(), "ScanID", kNoRecord);
  if (param->id_area > 1) return kBadIdArea;
  const RidData& rid = info_->GetParamFilePnt()->Rid;
  return Start(Operation::kId, "ScanID", "ScanID", param->source_index, rid.RESOLUTION_X, rid.RESOLUTION_Y, true,
               0);
}

int CResource::CalcDustLimit(const QSCN_DUSTLIMIT_PARAM* param) {
  if (int rc = BusyCheck("CalcDustLimit")) return rc;
  // A refusal here is not without effect: it frees both limits, so that they have to be calculated
  // anew.
  if (ResultWaiting()) {
    info_->FreeDustLimit();
    info_->FreeLineLimit();
    return kResultWaiting;
  }
  if (param == nullptr) return LogLine(info_.get(), "CalcDustLimit", kNoRecord);
  const DefData& def = info_->GetParamFilePnt()->Def;
  // Stored before Start, because the worker gets its inputs from the info and not from this call's
  // record.
  info_->SetDustLimitInputs(param->margins, param->measure);
  return Start(Operation::kDustLimit, "CalcDustLimit", "CResource::CalcDustLimit", param->source_index,
               def.SCAN_RES_X, def.SCAN_RES_Y, true, 0);
}

int CResource::ScanImage(const QSCN_SCANIMAGE_PARAM* param) {
  if (int rc = BusyCheck("ScanImage")) return rc;
  if (param == nullptr) return LogLine(info_.get(), "ScanImage", kNoRecord);
  const DefData& def = info_->GetParamFilePnt()->Def;
  // Capped at kMaxScans, so that a larger count in the parameter file does not admit an index
  // beyond it.
  const std::uint32_t areas = def.ScanCnt < std::uint32_t(kMaxScans) ? def.ScanCnt : std::uint32_t(kMaxScans);
  if (param->scan_index >= areas) {
    CLog* log = info_->GetLog();
    return log != nullptr ? log->WriteLog("ScanImage", kNoRecord, "  Details : %s : %u",
                                          "Scan index is out of range", param->scan_index)
                          : kNoRecord;
  }
  // The caller's array may lack an end mark. 259 bytes are copied and the last one is set to 0, so
  // a longer name is cut short there.
  char name[sizeof param->file_name];
  std::memcpy(name, param->file_name, sizeof name - 1);
  name[sizeof name - 1] = '\0';
  if (!NameWithinFolder(name)) {
    CLog* log = info_->GetLog();
    return log != nullptr ? log->WriteLog("ScanImage", kNoRecord, "  Details : %s : %s",
                                          "Output file name must lie within the work folder", name)
                          : kNoRecord;
  }
  info_->SetScanImageInputs(param->scan_index, name);
  return Start(Operation::kImage, "ScanImage", "ScanImage", param->source_index, def.SCAN_RES_X, def.SCAN_RES_Y,
               true, def.InkCnt);
}

int CResource::CalcLineLimit(const QSCN_LINELIMIT_PARAM* param) {
  if (int rc = BusyCheck("CalcLineLimit")) return rc;
  if (ResultWaiting()) {
    info_->FreeLineLimit();
    info_->FreeDustLimit();
    return kResultWaiting;
  }
  if (param == nullptr) return LogLine(info_.get(), "CalcLineLimit", kNoRecord);
  const DefData& def = info_->GetParamFilePnt()->Def;
  info_->SetLineLimitInputs(param->values[0], param->values[1]);
  return Start(Operation::kLineLimit, "CalcLineLimit", "CResource::CalcLineLimit", param->source_index,
               def.SCAN_RES_X, def.SCAN_RES_Y, true, 0);
}

// The state test and the copy share one lock, so an ID scan cannot change the state in between.
// The lock is released before the refusal is logged.
int CResource::GetID(char* id) {
  if (id == nullptr) return LogLine(info_.get(), "GetID", kNoRecord);
  info_->LockStatus();
  std::uint32_t state = 0;
  info_->GetStatus(kStatusState, &state);
  if (state == kStateIdScan) {
    info_->UnlockStatus();
    return LogText(info_.get(), "GetID", kIdScanRunning, "Now Scanning ID.");
  }
  info_->GetStatus(kStatusPrinterId, id);
  info_->UnlockStatus();
  return 0;
}

// The state is judged first, then the arguments. With 1000 bytes needed, a null buffer sets *size
// to 1000 and returns kNoRecord; a *size of 500 also becomes 1000 but returns kParamNoMemory; 1000
// or more gets the copy. The lock is held throughout, so the data cannot be freed by another
// thread that takes it.
int CResource::GetDustLimit(void* buffer, QSCN_UINT32* size) {
  info_->LockStatus();
  std::uint32_t state = 0;
  info_->GetStatus(kStatusState, &state);
  int rc = 0;
  void* data = nullptr;
  std::uint32_t needed = 0;
  info_->GetStatus(kStatusDustData, &data);
  info_->GetStatus(kStatusDustSize, &needed);
  if (state == kStateDustLimit) {
    rc = LogText(info_.get(), "GetDustLimit", kDustLimitRunning, "Now Scanning DustLimit.");
  } else if (state != kStateDustReady) {
    rc = LogText(info_.get(), "GetDustLimit", kNoDustLimit, "Not created dust limit data.");
  } else if (size == nullptr) {
    rc = LogText(info_.get(), "GetDustLimit", kNoRecord, "pSize parameter of CResource::GetDustLimit()");
  } else if (data == nullptr) {
    rc = LogText(info_.get(), "GetDustLimit", kNoDustLimit, "Internal pointer of QSCN_DUSTLIMIT_DATA in CInfo is NULL.");
  } else if (buffer == nullptr) {
    *size = needed;
    rc = kNoRecord;
  } else if (*size < needed) {
    *size = needed;
    rc = kParamNoMemory;
  } else {
    *size = needed;
    rc = info_->CopyDustLimit(buffer, needed);
  }
  info_->UnlockStatus();
  return rc;
}

// Unlike GetDustLimit, a buffer that is too small returns kNoRecord just as a null one does.
int CResource::GetLineLimit(void* buffer, QSCN_UINT32* size) {
  info_->LockStatus();
  std::uint32_t state = 0;
  info_->GetStatus(kStatusState, &state);
  int rc = 0;
  if (state == kStateLineLimit) {
    rc = LogText(info_.get(), "GetLineLimit", kLineLimitRunning, "Now Scanning Line limit.");
  } else if (state != kStateLineReady) {
    rc = LogText(info_.get(), "GetLineLimit", kNoLineLimit, "Not created Line limit data.");
  } else {
    // The code is kept rather than returned, so a caller asking for the size still gets it; the
    // size is a constant and does not depend on the data.
    if (!info_->HasLineLimit()) rc = LogText(info_.get(), "GetLineLimit", kNoLineLimit, "Not exist Line limit data.");
    constexpr std::uint32_t kSize = CInfo::LineLimitSize();
    if (size == nullptr) {
      rc = kNoRecord;
    } else if (buffer == nullptr || *size < kSize) {
      *size = kSize;
      rc = kNoRecord;
    } else if (rc == 0) {
      rc = info_->CopyLineLimit(buffer, *size);
    }
  }
  info_->UnlockStatus();
  return rc;
}

// One lock spans the reads, so that state, progress and error match each other.
int CResource::ScanSts(QSCN_STATUS* status) {
  if (status == nullptr) return LogLine(info_.get(), "ScanSts", kNoRecord);
  info_->LockStatus();
  info_->GetStatus(kStatusState, &status->state);
  info_->GetStatus(kStatusTotal, &status->total);
  info_->GetStatus(kStatusDone, &status->done);
  info_->GetStatus(kStatusResultSize, &status->result_size);
  info_->GetStatus(kStatusProgress, &status->progress);
  info_->GetStatus(kStatusError, &status->error);
  info_->UnlockStatus();
  return 0;
}

int CResource::Get(QSCN_RESULT* result) {
  if (result == nullptr) return LogLine(info_.get(), "ResourceGet", kNoRecord);
  return info_->ResourceGet(result->buffer, &result->size);
}

void CResource::Close() {
  // The event must be reset before the wait, or the join could last until the operation finishes
  // by itself. Code that polls the event sees this; the message below goes to the worker's own
  // queue.
  if (info_) info_->ResetRunEvent();
  if (worker_.Started()) {
    zel::ui::PostThreadMessageW(worker_.Id(), kMsgStop, 0, 0);
    worker_.Join();
  }
}

}  // namespace scancorrect
