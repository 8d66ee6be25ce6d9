#pragma once
// The scanner access of a session: opens the scanner library's control for
// the configured device, holds the scanner system-wide by a named mutex,
// sets pixel type, media, document source and resolution with checks,
// starts scans, feeds and clears paper, stops a scan, and translates the
// library's codes (two log lines per failure). Each scanner library gives
// it its own codes and texts and its session's log and settings.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "scancorrect/scanbroker/scan_broker.h"

namespace zel {
class NamedMutex;
}

namespace scancorrect {

class CLog;
struct InfData;

// A scanner library's own values of its scanner access.
struct ScannerCodes {
  const char* mutex_name;
  int no_manager;
  int in_use;
  int source_out_of_range;
  int source_unsupported;
  int source_unusable;
  int param_missing;
  // The detail line of a failed resolution.
  const char* resolution_failed;
  // The session side's translation of a library code.
  int (*session_side_code)(std::uint32_t library_code);
};

// The manager of the library, owned here.
class CScannerManager : public scanbroker::CScannerManager {};

// Scan area: the scan's number within the operation and the area in pixels.
struct ScanAreaRecord {
  std::uint32_t scan_number;
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

// The worker side's translation of a library code, the same in every
// library.
int WorkerSideCode(std::uint32_t library_code);

class CScannerAccess {
 public:
  static constexpr std::size_t kPathSize = 260;

  virtual ~CScannerAccess();
  CScannerAccess(const CScannerAccess&) = delete;
  CScannerAccess& operator=(const CScannerAccess&) = delete;

  // Opens the scanner; events go to callback with session as context.
  int Init(void* session, scanbroker::EventCallback callback);
  int SetProperty();
  // record: its first field is the scan source index.
  int ChkScanProperty(const std::uint32_t* record);
  // The library's code, logged on the side the flag names.
  std::uint32_t SetResolution(std::uint32_t x, std::uint32_t y, bool worker);
  int ApiSetResolution(std::uint32_t x, std::uint32_t y);
  int ThreadSetResolution(std::uint32_t x, std::uint32_t y);
  int Scan(const char* folder, const char* name, const ScanAreaRecord* area);
  int FeedPaper();
  int ClearPaper();
  void StopScan();

  std::uint32_t ScanSourceIndex() const { return source_index_; }

  // The two log lines of a failed call; the translated code (or the log's).
  int SessionError(std::uint32_t library_code, const char* function, const char* text);
  int WorkerError(std::uint32_t library_code, const char* function, const char* text);

 protected:
  // log: the session's log, or null; settings: the session's scanner
  // settings, or null without a session.
  CScannerAccess(const ScannerCodes& codes, std::function<CLog*()> log, std::function<const InfData*()> settings);

 private:
  CLog* Log() const { return log_(); }
  const InfData* Settings() const { return settings_(); }

  const ScannerCodes& codes_;
  std::function<CLog*()> log_;
  std::function<const InfData*()> settings_;
  std::unique_ptr<CScannerManager> manager_;
  scanbroker::IScannerControl* control_ = nullptr;
  std::uint32_t source_index_ = 0;
  std::unique_ptr<zel::NamedMutex> mutex_;
};

// The end of a worker's scan: "StopScan", the stop, "ClearPaper", the
// clearing; each line to log under function, each call on scanner, where
// there is one.
void EndScan(CLog* log, CScannerAccess* scanner, const char* function);

}  // namespace scancorrect
