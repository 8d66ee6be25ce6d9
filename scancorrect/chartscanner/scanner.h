#pragma once
// ChartScanner's scanner access: its mutex name, codes of the session side and
// resolution text, on the session state of ChartScanner.
#include <cstdint>

#include "scancorrect/common/scanner_access.h"

namespace scancorrect {

class CInfo;

inline constexpr char kScannerMutexName[] = "QSCN_Mutex";

// The session side's translation of a library code.
int SessionSideCode(std::uint32_t library_code);

class CScanner : public CScannerAccess {
 public:
  explicit CScanner(CInfo* info);
};

}  // namespace scancorrect
