#pragma once
// ChartScanner's scanner access: its mutex name, codes of the session side
// and resolution text, on the session state of ChartScanner.
#include <cstdint>

#include "scancorrect/common/scanner_access.h"

namespace scancorrect {

class CInfo;

inline constexpr char kScannerMutexName[] = "QSCN_Mutex";
inline constexpr int kScannerNoManager = 102;
inline constexpr int kScannerInUse = 105;
inline constexpr int kScanSourceOutOfRange = 301;
inline constexpr int kScanSourceUnsupported = 24;
inline constexpr int kScanSourceUnusable = 25;

// The session side's translation of a library code.
int SessionSideCode(std::uint32_t library_code);

class CScanner : public CScannerAccess {
 public:
  explicit CScanner(CInfo* info);

 protected:
  CLog* Log() const override;
  const InfData* Settings() const override;

 private:
  CInfo* info_;
};

}  // namespace scancorrect
