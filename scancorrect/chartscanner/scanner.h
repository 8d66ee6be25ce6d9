#pragma once
// The scanner access of a session: opens the scanner library's control for
// the configured device, holds the scanner system-wide by a named mutex,
// sets pixel type, media, document source and resolution with checks,
// starts scans, feeds and clears paper, stops a scan, and translates the
// library's codes (two log lines per failure).
//
// Built with ZEL_SCANNER_SHADEMAPPER it takes ShadeMapper's values (mutex
// name, codes of the session side, resolution texts) and ShadeMapper's
// session state.
#include <cstdint>
#include <memory>

#include "scancorrect/scanbroker/scan_broker.h"

namespace zel {
class NamedMutex;
}

namespace scancorrect {
class CLog;
}

#ifdef ZEL_SCANNER_SHADEMAPPER
namespace scancorrect::shademapper {
class CInfo;
}
#endif

namespace scancorrect {

#ifdef ZEL_SCANNER_SHADEMAPPER
// ShadeMapper's form has its own namespace, so both forms link into one
// program; it works on ShadeMapper's session state.
inline namespace scanner_shademapper {
using shademapper::CInfo;
#else
class CInfo;
#endif

#ifdef ZEL_SCANNER_SHADEMAPPER
inline constexpr char kScannerMutexName[] = "SHM_Mutex";
inline constexpr int kScannerNoManager = 39;
inline constexpr int kScannerInUse = 38;
inline constexpr int kScanSourceOutOfRange = 201;
inline constexpr int kScanSourceUnsupported = 33;
inline constexpr int kScanSourceUnusable = 34;
#else
inline constexpr char kScannerMutexName[] = "QSCN_Mutex";
inline constexpr int kScannerNoManager = 102;
inline constexpr int kScannerInUse = 105;
inline constexpr int kScanSourceOutOfRange = 301;
inline constexpr int kScanSourceUnsupported = 24;
inline constexpr int kScanSourceUnusable = 25;
#endif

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

// The translations of a library code.
int SessionSideCode(std::uint32_t library_code);
int WorkerSideCode(std::uint32_t library_code);

class CScanner {
 public:
  static constexpr std::size_t kPathSize = 260;

  explicit CScanner(CInfo* info);
  ~CScanner();
  CScanner(const CScanner&) = delete;
  CScanner& operator=(const CScanner&) = delete;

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

 private:
  std::unique_ptr<CScannerManager> manager_;
  scanbroker::IScannerControl* control_ = nullptr;
  std::uint32_t source_index_ = 0;
  std::unique_ptr<zel::NamedMutex> mutex_;
  CInfo* info_;
};

// The end of a worker's scan: "StopScan", the stop, "ClearPaper", the
// clearing; each line to log under function, each call on scanner, where
// there is one.
void EndScan(CLog* log, CScanner* scanner, const char* function);

#ifdef ZEL_SCANNER_SHADEMAPPER
}  // namespace scanner_shademapper
#endif

}  // namespace scancorrect
