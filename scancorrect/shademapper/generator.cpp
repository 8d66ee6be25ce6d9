/*
 * Runs a ShadeMapper session: Open loads the parameters and sets up log, scanner and corrector,
 * then Scan or ScanID starts one worker thread at a time and returns without waiting for the
 * operation. Scanner events reach that worker as thread messages through the callback. Callers
 * follow the work through the status block, which the queries read under its lock, and fetch the
 * table or the printer ID from there. Close must end the worker before any object it uses is
 * destroyed.
 */
#include "scancorrect/shademapper/generator.h"

#include <cstring>
#include <new>

#include "platform/ui/window/messages.h"
#include "scancorrect/common/config_file.h"
#include "scancorrect/common/encrypted_log.h"
#include "scancorrect/common/log.h"
#include "scancorrect/common/name_helpers.h"
#include "scancorrect/scanbroker/scan_broker.h"
#include "scancorrect/shademapper/corrector.h"
#include "scancorrect/shademapper/encrypted_info.h"
#include "scancorrect/shademapper/error_operator.h"
#include "scancorrect/shademapper/scanner.h"

namespace scancorrect::shademapper {
namespace {

constexpr std::int64_t kBusyWaitMs = 100;

int LogLine(CInfo* info, const char* function, int code, const char* text) {
  CLog* log = info != nullptr ? info->GetLog() : nullptr;
  return log != nullptr ? log->WriteLog(function, code, "  Details : %s", text) : code;
}

}  // namespace

void ShmScannerEventCallback(std::uint32_t event, std::uint32_t value, std::uint32_t, std::uint32_t, std::uint32_t,
                             std::uintptr_t context) {
  auto* session = reinterpret_cast<CSHMGenerator*>(context);
  if (session == nullptr || session->Info() == nullptr) return;
  CInfo* info = session->Info();
  const std::uint32_t worker = session->WorkerId();
  switch (event) {
    case scanbroker::kEventProgress: {
      // At most one message per event, when the value passes the threshold.
      std::atomic<std::uint32_t>& threshold = info->ProgressThreshold();
      // The comparison is strict and the threshold rises by one step per message. With a step of
      // 5, a value of 12 passes 5 and lifts the threshold to 10; the next event passes it again
      // even if the value is still 12.
      if (value > threshold.load()) {
        threshold += info->ProgressStep().load();
        zel::ui::PostThreadMessageW(worker, kMsgProgress, 0, 0);
      }
      break;
    }
    case scanbroker::kEventFinished:
      zel::ui::PostThreadMessageW(worker, kMsgScanFinished, 0, 0);
      break;
    case scanbroker::kEventError:
      zel::ui::PostThreadMessageW(worker, kMsgScanError, value, 0);
      break;
    default:
      break;
  }
}

CSHMGenerator::CSHMGenerator(const SessionFolders& folders)
    : folders_(folders), errors_(new (std::nothrow) CErrorOperator(folders.log, folders.work)) {}

// The explicit order matters: the worker uses the other objects, and scanner and corrector hold a
// pointer to the session state. Left to the members' own reverse order, info_ would be destroyed
// first.
CSHMGenerator::~CSHMGenerator() {
  Close();
  corrector_.reset();
  scanner_.reset();
  info_.reset();
  errors_.reset();
}

CInfo* CSHMGenerator::Info() const { return info_.get(); }

int CSHMGenerator::Open(const SHM_OPEN_PARAM* param) {
  info_.reset(new (std::nothrow) CEncryptedInfo(folders_.param, folders_.log, folders_.temp));
  if (!info_ || info_->GetLog() == nullptr) return kSessionNoMemory;
  if (param == nullptr) return kNoRecord;
  // This comes before the full parameter load because the log switches decide how the log is
  // opened, and only an open log can take the errors of the later steps.
  if (int rc = info_->LoadLogSetting()) return rc;

  const IniData& ini = info_->GetParamFilePnt()->Ini;
  CLog* log = info_->GetLog();
  if (ini.API_LOG_SWITCH == 1) {
    char name[kIniText];
    if (!MakeDateLogName(name, sizeof name, ini.API_LOG_FILE_PREFIX)) return kLogNameBad;
    if (ini.API_LOG_ENCRYPT_SWITCH == 1) {
      std::unique_ptr<CLog> encrypted(new (std::nothrow)
                                          CEncryptedLog(folders_.log, folders_.temp, info_->Phrases().log));
      if (!encrypted) return kSessionNoMemory;
      info_->SetLog(std::move(encrypted));
      // The pointer is fetched again since SetLog has replaced the object it referred to.
      log = info_->GetLog();
    }
    if (int rc = log->OpenLog(name, false)) return rc;
  }
  if (int rc = log->WriteLog("Init", 0, "  Details : %s : %d", "Scanner Configuration ID", int(param->config_id)))
    return rc;
  if (int rc = info_->LoadParamFile(param->config_id)) return rc;
  info_->InitProgressInfo();

  scanner_.reset(new (std::nothrow) CScanner(info_.get()));
  if (!scanner_) return log->WriteLog("Init", kSessionNoMemory, "  Details : %s", "new CScanner( m_pInfo )");
  int rc = scanner_->Init(this, &ShmScannerEventCallback);
  if (rc == 0) rc = scanner_->SetProperty();
  if (rc != 0) {
    scanner_.reset();
    return rc;
  }
  corrector_.reset(new (std::nothrow) CCorrector(info_.get(), folders_.work));
  if (!corrector_) return log->WriteLog("Init", kSessionNoMemory, "  Details : %s", "new CCorrector( m_pInfo )");
  return 0;
}

// A worker in its last moments is given up to 100 ms to end, so a call made just after an
// operation is not refused needlessly. A session that has not started a worker is not busy and
// does not wait.
bool CSHMGenerator::Busy() { return worker_.Started() && !worker_.WaitEnd(kBusyWaitMs); }

int CSHMGenerator::StartWorker(const char* function, void (*body)(CSHMGenerator*)) {
  // Both values are set before the thread exists, so that the first progress event already
  // compares against a fresh threshold and not the one the previous scan left.
  info_->ProgressThreshold() = kScanProgressStep;
  info_->ProgressStep() = kScanProgressStep;
  if (!worker_.Start([this, body] { body(this); })) return LogLine(info_.get(), function, kThreadFailed, "_beginthreadex");
  return 0;
}

int CSHMGenerator::Scan(const SHM_SCAN_PARAM* param) {
  // Nothing below may run beside a live worker, as it changes the scanner's resolution, the table
  // and the status that the worker uses.
  if (Busy()) return LogLine(info_.get(), "Scan", kWorkerBusy, "Previous thread is still running.");
  if (param == nullptr) return LogLine(info_.get(), "Scan", kNoRecord, "Scan parameter is NULL.");
  if (int rc = scanner_->ChkScanProperty(&param->source_index)) return rc;
  const DefData& def = info_->GetParamFilePnt()->Def;
  if (int rc = scanner_->ApiSetResolution(def.RES_X, def.RES_Y)) return rc;
  // An earlier table that was not fetched is given up here, whereas ScanID refuses to start while
  // one is held.
  info_->ReleaseTable();
  const std::uint32_t zero = 0, scanning = kStateScanning;
  info_->LockStatus();
  // The scanning state is set before the worker starts, so a status query right after this call
  // does not still show the previous operation's result.
  info_->SetStatus(kStatusState, &scanning);
  info_->SetStatus(kStatusProgress, &zero);
  info_->SetStatus(kStatusTableSize, &zero);
  info_->SetStatus(kStatusError, &zero);
  info_->UnlockStatus();
  if (int rc = info_->AllocateTableBuffer()) return rc;
  return StartWorker("Scan", &ScanCorrectThread);
}

int CSHMGenerator::ScanID(const SHM_SCAN_PARAM* param) {
  if (Busy()) return kWorkerBusy;
  // A table buffer is held from the scan's start until it is fetched.
  if (info_->Table().Exists()) return kTableHeld;
  if (param == nullptr) return kNoRecord;
  if (int rc = scanner_->ChkScanProperty(&param->source_index)) return rc;
  const RidData& rid = info_->GetParamFilePnt()->Rid;
  if (int rc = scanner_->ApiSetResolution(rid.RES_X, rid.RES_Y)) return rc;
  const std::uint32_t zero = 0;
  info_->LockStatus();
  info_->SetStatus(kStatusState, &zero);
  info_->SetStatus(kStatusProgress, &zero);
  info_->SetStatus(kStatusError, &zero);
  info_->UnlockStatus();
  return StartWorker("ScanID", &ScanIDThread);
}

int CSHMGenerator::GetStatus(SHM_STATUS* status) {
  if (status == nullptr) return LogLine(info_.get(), "ScanSts", kNoRecord, "Status buffer is NULL.");
  // One lock around the four reads keeps them a matching set, for instance a ready state together
  // with its table size.
  info_->LockStatus();
  info_->GetStatus(kStatusState, &status->state);
  info_->GetStatus(kStatusProgress, &status->progress);
  info_->GetStatus(kStatusTableSize, &status->table_size);
  info_->GetStatus(kStatusError, &status->error);
  info_->UnlockStatus();
  return 0;
}

int CSHMGenerator::GetTable(SHM_TABLE_PARAM* table) {
  constexpr const char* kFn = "ResourceGet";
  if (table == nullptr) return LogLine(info_.get(), kFn, kNoRecord, "Table parameter is NULL.");
  if (table->buffer == nullptr) return LogLine(info_.get(), kFn, kNoTableBuffer, "Table buffer is NULL.");
  if (table->size == 0) return LogLine(info_.get(), kFn, kTableBufferSmall, "Table buffer size is 0.");
  CSHMTable& t = info_->Table();
  info_->LockStatus();
  const bool ready = t.Ready();
  const std::uint32_t size = t.Size();
  info_->UnlockStatus();
  if (!ready) return LogLine(info_.get(), kFn, kNoTable, "Correct table is not ready.");
  // The table stays held on this return, so the caller can try again with a larger buffer: 4000
  // bytes for a table of 4096 gives 403 and loses nothing.
  if (table->size < size) return LogLine(info_.get(), kFn, kTableBufferSmall, "Table buffer is too small.");
  info_->LockStatus();
  const bool copied = t.CopyOut(table->buffer, table->size);
  info_->UnlockStatus();
  if (!copied) return LogLine(info_.get(), kFn, kTableNotCopied, "Failed to copy correct table.");
  const std::uint32_t zero = 0;
  info_->LockStatus();
  // The table is released only after a successful copy, and in the same locked section as the
  // status reset, so a query cannot see the ready state with the table gone.
  t.Release();
  info_->SetStatus(kStatusState, &zero);
  info_->SetStatus(kStatusTableSize, &zero);
  info_->SetStatus(kStatusProgress, &zero);
  info_->SetStatus(kStatusError, &zero);
  info_->UnlockStatus();
  return 0;
}

int CSHMGenerator::GetID(char* id) {
  if (id == nullptr) return kNoRecord;
  info_->LockStatus();
  std::uint32_t state = 0;
  info_->GetStatus(kStatusState, &state);
  if (state == kStateIdScan) {
    info_->UnlockStatus();
    return kIdScanRunning;
  }
  char text[kPrinterIdSize] = {};
  info_->GetStatus(kStatusPrinterId, text);
  info_->UnlockStatus();
  // The caller's buffer holds SHM_ID_BUFFER_SIZE bytes.
  const std::size_t n = strnlen(text, SHM_ID_BUFFER_SIZE - 1);
  std::memcpy(id, text, n);
  id[n] = '\0';
  return 0;
}

void CSHMGenerator::Close() {
  // The event is reset before the message is posted, so the stop reaches a worker that polls the
  // event during analysis as well as one waiting for messages. Join then blocks until the thread
  // has ended.
  if (info_) info_->ResetRunEvent();
  if (worker_.Started()) {
    zel::ui::PostThreadMessageW(worker_.Id(), kMsgStop, 0, 0);
    worker_.Join();
  }
}

// The code passes through unchanged, whether or not it could be recorded. The status lock is held
// until Record returns, so the printer ID and the record belong to the same state.
int CSHMGenerator::Finish(int code) {
  if (code == 0 || !info_ || !errors_) return code;
  char id[kPrinterIdSize] = {};
  info_->LockStatus();
  info_->GetStatus(kStatusPrinterId, id);
  errors_->Record(code, id, info_->GetParamFilePnt());
  info_->UnlockStatus();
  return code;
}

}  // namespace scancorrect::shademapper
