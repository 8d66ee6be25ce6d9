#pragma once
// The session of ShadeMapper: its state (parameters, status block, log,
// shading table), the scanner, the analysis object and the worker started
// last. The exports run here: the opening sequence, the starts of the two
// operations, the queries and the teardown.
#include <atomic>
#include <cstdint>
#include <memory>

#include "scancorrect/common/module_folders.h"
#include "scancorrect/common/worker_thread.h"
#include "scancorrect/shademapper/shm.h"

namespace scancorrect::shademapper {

class CCorrector;
class CEncryptedInfo;
class CErrorOperator;
class CInfo;
class CScanner;

inline constexpr int kNoRecord = 1;
inline constexpr int kSessionOpen = 11;
inline constexpr int kNoSession = 12;
inline constexpr int kTableHeld = 13;
inline constexpr int kSessionNoMemory = 21;
inline constexpr int kThreadFailed = 22;
inline constexpr int kWorkerBusy = 23;
inline constexpr int kFolderRejected = 67;
inline constexpr int kNoTable = 401;
inline constexpr int kNoTableBuffer = 402;
inline constexpr int kTableBufferSmall = 403;
inline constexpr int kIdScanRunning = 701;
inline constexpr int kTableNotCopied = 1001;
// The session log's name cannot be formed (prefix and date too long).
inline constexpr int kLogNameBad = 62;
// An operation this build does not carry out yet.
inline constexpr int kOperationUnavailable = 10001;

// The thread messages between the scanner, the session and a worker.
inline constexpr std::uint32_t kMsgScanFinished = 0x8000;
inline constexpr std::uint32_t kMsgProgress = 0x8001;
inline constexpr std::uint32_t kMsgScanError = 0x8002;
inline constexpr std::uint32_t kMsgStop = 0x8003;

// States in status item 0.
inline constexpr std::uint32_t kStateIdle = 0;
inline constexpr std::uint32_t kStateScanning = 1;
inline constexpr std::uint32_t kStateAnalysing = 2;
inline constexpr std::uint32_t kStateTableReady = 3;
inline constexpr std::uint32_t kStateIdScan = 4;
inline constexpr std::uint32_t kStateFailed = 255;

// The folders a session works with (module_folders.h).
using scancorrect::SessionFolders;

class CSHMGenerator {
 public:
  explicit CSHMGenerator(const SessionFolders& folders);
  virtual ~CSHMGenerator();
  CSHMGenerator(const CSHMGenerator&) = delete;
  CSHMGenerator& operator=(const CSHMGenerator&) = delete;

  // Steps 3 on of the opening; on a code other than 0 the caller deletes
  // the session.
  int Open(const SHM_OPEN_PARAM* param);
  int Scan(const SHM_SCAN_PARAM* param);
  int ScanID(const SHM_SCAN_PARAM* param);
  int GetStatus(SHM_STATUS* status);
  int GetTable(SHM_TABLE_PARAM* table);
  int GetID(char* id);
  // Resets the run event, stops the worker and waits for its end.
  void Close();
  // The finish step of an export: a code other than 0 goes to the error
  // recorder with the printer ID. Returns code.
  int Finish(int code);

  CInfo* Info() const;
  CScanner* Scanner() const { return scanner_.get(); }
  CCorrector* Corrector() const { return corrector_.get(); }
  CErrorOperator* Errors() const { return errors_.get(); }
  const SessionFolders& Folders() const { return folders_; }
  // The running worker's identifier, valid from the first step of its body.
  std::uint32_t WorkerId() const { return worker_.Id(); }

 private:
  // 0, or 23 when the worker started last still runs after 100 ms.
  bool Busy();
  // Starts body as the worker; 22 (logged under function) on failure.
  int StartWorker(const char* function, void (*body)(CSHMGenerator*));

  SessionFolders folders_;
  CWorkerThread worker_;
  std::unique_ptr<CScanner> scanner_;
  std::unique_ptr<CCorrector> corrector_;
  std::unique_ptr<CErrorOperator> errors_;
  std::unique_ptr<CEncryptedInfo> info_;
};

// The event callback the scanner is opened with; context is the session.
void ShmScannerEventCallback(std::uint32_t event, std::uint32_t value, std::uint32_t, std::uint32_t, std::uint32_t,
                             std::uintptr_t context);

// The operations' thread functions.
void ScanCorrectThread(CSHMGenerator* session);
void ScanIDThread(CSHMGenerator* session);

}  // namespace scancorrect::shademapper
