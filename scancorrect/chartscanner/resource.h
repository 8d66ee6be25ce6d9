#pragma once
// The session of ChartScanner: its state (parameters, status block, logs),
// the scanner, the error recorder and the worker started last. The exports
// run here: the opening sequence, the start of every operation, the
// queries and the teardown. Workers reach the session through the worker
// frame (worker_frame.h).
#include <atomic>
#include <cstdint>
#include <memory>

#include "scancorrect/chartscanner/qscn.h"
#include "scancorrect/common/module_folders.h"
#include "scancorrect/common/worker_thread.h"

namespace scancorrect {

class CCorrection;
class CEncryptedInfo;
class CErrorOperator;
class CInfo;
class CScanner;

inline constexpr int kNoRecord = 1;
inline constexpr int kSessionOpen = 11;
inline constexpr int kNoSession = 12;
inline constexpr int kResultWaiting = 13;
inline constexpr int kWorkerBusy = 22;
inline constexpr int kThreadFailed = 26;
inline constexpr int kFolderRejected = 57;
inline constexpr int kSessionNoMemory = 101;
inline constexpr int kOpenNoRecord = 106;
inline constexpr int kBadIdArea = 1001;
inline constexpr int kIdScanRunning = 1101;
inline constexpr int kDustLimitRunning = 1301;
inline constexpr int kLineLimitRunning = 1501;
inline constexpr int kNoCorrectResult = 501;
// The main log name cannot be formed (prefix and date too long).
inline constexpr int kLogNameTooLong = 55;

// The thread messages between the scanner, the session and a worker.
inline constexpr std::uint32_t kMsgScanFinished = 0x8000;
inline constexpr std::uint32_t kMsgProgress = 0x8001;
inline constexpr std::uint32_t kMsgScanError = 0x8002;
inline constexpr std::uint32_t kMsgStop = 0x8003;

// Worker states in status item 0.
inline constexpr std::uint32_t kStateIdle = 0;
inline constexpr std::uint32_t kStateScanning = 1;
inline constexpr std::uint32_t kStateAnalysing = 2;
inline constexpr std::uint32_t kStateResultReady = 3;
inline constexpr std::uint32_t kStateScale = 4;
inline constexpr std::uint32_t kStateCheck = 5;
inline constexpr std::uint32_t kStateIdScan = 6;
inline constexpr std::uint32_t kStateDustLimit = 7;
inline constexpr std::uint32_t kStateDustReady = 8;
inline constexpr std::uint32_t kStateLineLimit = 9;
inline constexpr std::uint32_t kStateLineReady = 10;
inline constexpr std::uint32_t kStateFailed = 255;


class CResource {
 public:
  explicit CResource(const SessionFolders& folders);
  ~CResource();
  CResource(const CResource&) = delete;
  CResource& operator=(const CResource&) = delete;

  // Steps 3 on of the opening; on a code other than 0 the caller deletes
  // the session.
  int Open(const QSCN_CONFIG_PARAM* param);
  int ParamSet(const QSCN_CONFIG_PARAM* param);
  int SetDebugParam(const QSCN_DEBUG_PARAM* param);
  int Scan(const QSCN_SCAN_PARAM* param);
  int ScanScale();
  int CheckCorrect(const QSCN_SCAN_PARAM* param);
  int ScanID(const QSCN_SCANID_PARAM* param);
  int GetID(char* id);
  int CalcDustLimit(const QSCN_DUSTLIMIT_PARAM* param);
  int GetDustLimit(void* buffer, QSCN_UINT32* size);
  int ScanImage(const QSCN_SCANIMAGE_PARAM* param);
  int CalcLineLimit(const QSCN_LINELIMIT_PARAM* param);
  int GetLineLimit(void* buffer, QSCN_UINT32* size);
  int ScanSts(QSCN_STATUS* status);
  int Get(QSCN_RESULT* result);
  // Resets the run event, stops the worker and waits for its end.
  void Close();

  // The finish step of an export: a code other than 0 goes to the error
  // recorder with the printer ID. Returns code.
  int Finish(int code);

  CInfo* Info() const;
  CScanner* Scanner() const { return scanner_.get(); }
  // The analysis engine, made at the opening with the temporary folder.
  CCorrection* Correction() const { return correction_.get(); }
  CErrorOperator* Errors() const { return errors_.get(); }
  const SessionFolders& Folders() const { return folders_; }
  // The running worker's identifier, valid from the first step of its body.
  std::uint32_t WorkerId() const { return worker_.Id(); }

 private:
  enum class Operation { kScan, kScale, kCheck, kId, kDustLimit, kImage, kLineLimit };
  // 0, or 22 when the worker started last still runs after 100 ms.
  int BusyCheck(const char* function);
  bool ResultWaiting();
  // Steps 3 to 9 of a start.
  int Start(Operation op, const char* function, const char* thread_function, std::uint32_t source_index,
            std::uint32_t res_x, std::uint32_t res_y, bool set_resolution, std::uint32_t total);

  SessionFolders folders_;
  CWorkerThread worker_;
  std::unique_ptr<CScanner> scanner_;
  std::unique_ptr<CErrorOperator> errors_;
  std::unique_ptr<CEncryptedInfo> info_;
  std::unique_ptr<CCorrection> correction_;
};

}  // namespace scancorrect
