#include "scancorrect/shademapper/scanner.h"

#include "scancorrect/shademapper/info.h"

namespace scancorrect::shademapper {
namespace {

const ScannerCodes kCodes{kScannerMutexName,     kScannerNoManager,   kScannerInUse,
                          kScanSourceOutOfRange, kScanSourceUnsupported, kScanSourceUnusable,
                          kParamMissing,         "Failed at ApiSetResolution", SessionSideCode};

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

CScanner::CScanner(CInfo* info) : CScannerAccess(kCodes), info_(info) {}

CLog* CScanner::Log() const { return info_ != nullptr ? info_->GetLog() : nullptr; }

const InfData* CScanner::Settings() const { return info_ != nullptr ? &info_->GetParamFilePnt()->Inf : nullptr; }

}  // namespace scancorrect::shademapper
