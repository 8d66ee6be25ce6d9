#include "scancorrect/shademapper/scanner.h"

#include "scancorrect/shademapper/info.h"

namespace scancorrect::shademapper {
namespace {

// No scanner manager, the scanner held by another program, and a scan
// source out of range, not supported or not usable.
const ScannerCodes kCodes{kScannerMutexName, 39, 38, 201, 33, 34, kParamMissing,
                          "Failed at ApiSetResolution", SessionSideCode};

}  // namespace

int SessionSideCode(std::uint32_t code) {
  switch (code) {
    case 0: return 0;
    case 0x2001: return 37;
    case 0x2003: return 40;
    case 0x2004: case 0x2009: return 31;
    case 0x2007: return 36;
    case 0x200A: return 32;
    case 0x200B: return 35;
    case 0x200E: return 38;
    case 0x5007: return 44;
    default: return 201;
  }
}

CScanner::CScanner(CInfo* info)
    : CScannerAccess(
          kCodes, [info] { return info != nullptr ? info->GetLog() : nullptr; },
          [info]() -> const InfData* { return info != nullptr ? &info->GetParamFilePnt()->Inf : nullptr; }) {}

}  // namespace scancorrect::shademapper
