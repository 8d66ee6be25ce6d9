#include "scancorrect/chartscanner/scanner.h"

#include "scancorrect/chartscanner/info.h"

namespace scancorrect {
namespace {

// No scanner manager, the scanner held by another program, and a scan
// source out of range, not supported or not usable.
const ScannerCodes kCodes{kScannerMutexName, 102, 105, 301, 24, 25, kParamMissing,
                          "Failed at SetResolution", SessionSideCode};

}  // namespace

int SessionSideCode(std::uint32_t code) {
  switch (code) {
    case 0: return 0;
    case 0x2001: return 10004;
    case 0x2003: return 103;
    case 0x2004: case 0x2009: return 104;
    case 0x2007: return 10003;
    case 0x200A: return 21;
    case 0x200B: return 10001;
    case 0x200E: return 10005;
    case 0x5007: return 22;
    default: return 10002;
  }
}

CScanner::CScanner(CInfo* info)
    : CScannerAccess(
          kCodes, [info] { return info != nullptr ? info->GetLog() : nullptr; },
          [info]() -> const InfData* { return info != nullptr ? &info->GetParamFilePnt()->Inf : nullptr; }) {}

}  // namespace scancorrect
