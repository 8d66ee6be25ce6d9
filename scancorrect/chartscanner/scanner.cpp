#include "scancorrect/chartscanner/scanner.h"

#include "scancorrect/chartscanner/info.h"

namespace scancorrect {
namespace {

const ScannerCodes kCodes{kScannerMutexName,     kScannerNoManager,   kScannerInUse,
                          kScanSourceOutOfRange, kScanSourceUnsupported, kScanSourceUnusable,
                          kParamMissing,         "Failed at SetResolution", SessionSideCode};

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

CScanner::CScanner(CInfo* info) : CScannerAccess(kCodes), info_(info) {}

CLog* CScanner::Log() const { return info_ != nullptr ? info_->GetLog() : nullptr; }

const InfData* CScanner::Settings() const { return info_ != nullptr ? &info_->GetParamFilePnt()->Inf : nullptr; }

}  // namespace scancorrect
