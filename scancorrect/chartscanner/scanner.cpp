#include "scancorrect/chartscanner/scanner.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/named_objects.h"
#ifdef ZEL_SCANNER_SHADEMAPPER
#include "scancorrect/shademapper/info.h"
#else
#include "scancorrect/chartscanner/info.h"
#endif
#include "scancorrect/common/log.h"

namespace scancorrect {
#ifdef ZEL_SCANNER_SHADEMAPPER
inline namespace scanner_shademapper {
using shademapper::kParamMissing;
using shademapper::ParamFile;
#endif
namespace {

using namespace scanbroker;

constexpr std::uint32_t kSourceBits[4] = {0x1, 0x4, 0x8, 0x10};

#ifdef ZEL_SCANNER_SHADEMAPPER
constexpr const char* kResolutionFailed = "Failed at ApiSetResolution";
#else
constexpr const char* kResolutionFailed = "Failed at SetResolution";
#endif

}  // namespace

int SessionSideCode(std::uint32_t code) {
#ifdef ZEL_SCANNER_SHADEMAPPER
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
#else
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
#endif
}

int WorkerSideCode(std::uint32_t code) {
  switch (code) {
    case 0: return 0;
    case 0x2007: return 200;
    case 0x200A: return 1;
    case 0x200E: return 201;
    case 0x5002: return 3;
    case 0x5003: case 0x5004: case 0x5005: case 0x5006: return 4;
    case 0x5007: return 202;
    case 0x5008: return 2;
    case 0x5009: return 5;
    default: return 203;
  }
}

CScanner::CScanner(CInfo* info) : info_(info) {}

CScanner::~CScanner() {
  if (manager_) {
    if (control_ != nullptr) {
      control_->Release();
      manager_->DestroyControl(control_);
      control_ = nullptr;
    }
    manager_.reset();
  }
  mutex_.reset();
}

int CScanner::SessionError(std::uint32_t library_code, const char* function, const char* text) {
  const int code = SessionSideCode(library_code);
  CLog* log = info_ != nullptr ? info_->GetLog() : nullptr;
  if (log == nullptr) return code;
  int r = log->WriteLog(function, code, "  Details : %s", text);
  if (r != code) return r;
  return log->WriteLog(function, code, "  Details : %s : %d", "ScanService Errcode", int(library_code));
}

int CScanner::WorkerError(std::uint32_t library_code, const char* function, const char* text) {
  const int code = WorkerSideCode(library_code);
  CLog* log = info_ != nullptr ? info_->GetLog() : nullptr;
  if (log == nullptr) return code;
  int r = log->WriteOpeLog(function, code, "  Details : %s", text);
  if (r != code) return r;
  return log->WriteOpeLog(function, code, "  Details : %s : %d", "ScanService Errcode", int(library_code));
}

int CScanner::Init(void* session, EventCallback callback) {
  CLog* log = info_ != nullptr ? info_->GetLog() : nullptr;
  manager_.reset(new (std::nothrow) CScannerManager);
  if (!manager_) return log != nullptr ? log->WriteLog("Init", kScannerNoManager, "  Details : %s", "new CScannerManager")
                                       : kScannerNoManager;
  bool existed = false;
  auto mutex = zel::NamedMutex::Create(kScannerMutexName, &existed);
  if (!mutex || existed) {
    mutex.reset();
    return log != nullptr ? log->WriteLog("Init", kScannerInUse, "  Details : %s", "CreateMutex") : kScannerInUse;
  }
  mutex_ = std::move(mutex);
  if (info_ == nullptr) return SessionError(kErrGeneral, "Init", "m_pInfo->GetParamFilePnt");
  const char* device = info_->GetParamFilePnt()->Inf.DEVICE_NAME;
  if (auto r = manager_->CreateControl(device, &control_); r != kOk) {
    control_ = nullptr;
    return SessionError(r, "Init", "m_pScannerManager->CreateControl");
  }
  if (auto r = control_->InitDevice(callback, reinterpret_cast<std::uintptr_t>(session)); r != kOk)
    return SessionError(r, "Init", "m_pScanCtl->InitDevice");
  if (auto r = control_->ClaimDevice(); r != kOk) return SessionError(r, "Init", "m_pScanCtl->ClaimDevice");
  return 0;
}

int CScanner::SetProperty() {
  ParamFile* param = info_ != nullptr ? info_->GetParamFilePnt() : nullptr;
  if (param == nullptr || control_ == nullptr) {
    CLog* log = info_ != nullptr ? info_->GetLog() : nullptr;
    return log != nullptr ? log->WriteLog("SetProperty", kParamMissing, "  Details : %s", "m_pInfo->GetParamFilePnt")
                          : kParamMissing;
  }
  if (auto r = control_->SetProperty(kPropPixelType, param->Inf.PixelType, 0); r != kOk)
    return SessionError(r, "SetProperty", "m_pScanCtl->SetProperty : PixelType ");
  if (auto r = control_->SetProperty(kPropMedia, param->Inf.Media, 0); r != kOk)
    return SessionError(r, "SetProperty", "m_pScanCtl->SetProperty : Media ");
  return 0;
}

int CScanner::ChkScanProperty(const std::uint32_t* record) {
  CLog* log = info_ != nullptr ? info_->GetLog() : nullptr;
  const std::uint32_t index = record != nullptr ? record[0] : 4;
  if (index > 3)
    return log != nullptr ? log->WriteLog("ChkScanProperty", kScanSourceOutOfRange, "  Details : %s : %u",
                                          "Scan source index is out of range", index)
                          : kScanSourceOutOfRange;
  if (control_ == nullptr) return SessionError(kErrNotClaimed, "ChkScanProperty", "m_pScanCtl");
  std::uint32_t caps = 0;
  if (auto r = control_->GetCapabilityCurrent(kPropSource, &caps); r != kOk)
    return SessionError(r, "ChkScanProperty", "m_pScanCtl->GetCapabilityCurrent");
  const std::uint32_t bit = kSourceBits[index];
  if ((caps & bit) == 0)
    return log != nullptr ? log->WriteLog("ChkScanProperty", kScanSourceUnsupported, "  Details : %s : %u",
                                          "Scan source is not supported", index)
                          : kScanSourceUnsupported;
  if (auto r = control_->SetProperty(kPropSource, bit, 0); r != kOk)
    return SessionError(r, "ChkScanProperty", "m_pScanCtl->SetProperty");
  std::uint32_t state = 0;
  if (auto r = control_->GetProperty(kPropSourceState, &state); r != kOk)
    return SessionError(r, "ChkScanProperty", "m_pScanCtl->GetProperty");
  if (state == 2)
    return log != nullptr ? log->WriteLog("ChkScanProperty", kScanSourceUnusable, "  Details : %s : %u",
                                          "Scan source cannot be used", index)
                          : kScanSourceUnusable;
  source_index_ = index;
  return 0;
}

std::uint32_t CScanner::SetResolution(std::uint32_t x, std::uint32_t y, bool worker) {
  const auto fail = [&](std::uint32_t code, const char* text) {
    if (worker)
      WorkerError(code, "SetResolution", text);
    else
      SessionError(code, "SetResolution", text);
    return code;
  };
  if (control_ == nullptr) return fail(kErrNotClaimed, "m_pScanCtl");
  std::uint32_t x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  for (auto [prop, dest] : {std::pair{kPropResXMin, &x_min}, std::pair{kPropResXMax, &x_max},
                            std::pair{kPropResYMin, &y_min}, std::pair{kPropResYMax, &y_max}}) {
    if (auto r = control_->GetProperty(prop, dest); r != kOk) return fail(r, "m_pScanCtl->GetProperty(MIN/MAX)");
  }
  if (x < x_min || x > x_max || y < y_min || y > y_max) return fail(kErrOutOfRange, "ResX or ResY is out of range.");
  if (auto r = control_->SetProperty(kPropResX, x, 0); r != kOk) return fail(r, "m_pScanCtl->SetProperty");
  if (auto r = control_->SetProperty(kPropResY, y, 0); r != kOk) return fail(r, "m_pScanCtl->SetProperty");
  std::uint32_t rx = 0, ry = 0;
  if (auto r = control_->GetProperty(kPropResX, &rx); r != kOk) return fail(r, "m_pScanCtl->GetProperty");
  if (auto r = control_->GetProperty(kPropResY, &ry); r != kOk) return fail(r, "m_pScanCtl->GetProperty");
  if (rx != x || ry != y) return fail(kErrOutOfRange, "ResX or ResY is not equal to set.");
  return kOk;
}

int CScanner::ApiSetResolution(std::uint32_t x, std::uint32_t y) {
  const int code = SessionSideCode(SetResolution(x, y, false));
  CLog* log = info_ != nullptr ? info_->GetLog() : nullptr;
  if (code == 0 || log == nullptr) return code;
  return log->WriteLog("ApiSetResolution", code, "  Details : %s", kResolutionFailed);
}

int CScanner::ThreadSetResolution(std::uint32_t x, std::uint32_t y) {
  const int code = WorkerSideCode(SetResolution(x, y, true));
  CLog* log = info_ != nullptr ? info_->GetLog() : nullptr;
  if (code == 0 || log == nullptr) return code;
  return log->WriteOpeLog("ThreadSetResolution", code, "  Details : %s", kResolutionFailed);
}

int CScanner::Scan(const char* folder, const char* name, const ScanAreaRecord* area) {
  // A path cut to the buffer would name another file: refused.
  char path[kPathSize] = {};
  const int n = std::snprintf(path, sizeof path, "%s%s", folder != nullptr ? folder : "", name != nullptr ? name : "");
  if (n < 0 || std::size_t(n) >= sizeof path) return WorkerError(kErrBadValue, "Scan", "m_pScanCtl->Scan");
  if (control_ == nullptr) return WorkerError(kErrNotClaimed, "Scan", "m_pScanCtl->Scan");
  if (area == nullptr) return WorkerError(kErrBadValue, "Scan", "m_pScanCtl->Scan");
  if (auto r = control_->Scan(area->scan_number, path, area->left, area->top, area->right, area->bottom); r != kOk)
    return WorkerError(r, "Scan", "m_pScanCtl->Scan");
  return 0;
}

int CScanner::FeedPaper() {
  if (source_index_ == 0) return 0;
  if (control_ == nullptr) return WorkerError(kErrNotClaimed, "FeedPaper", "m_pScanCtl->FeedPaper");
  if (auto r = control_->FeedPaper(); r != kOk) return WorkerError(r, "FeedPaper", "m_pScanCtl->FeedPaper");
  return 0;
}

int CScanner::ClearPaper() {
  if (source_index_ == 0) return 0;
  if (control_ == nullptr) return WorkerError(kErrNotClaimed, "ClearPaper", "m_ScanCtl->ClearPaper");
  if (auto r = control_->ClearPaper(); r != kOk) return WorkerError(r, "ClearPaper", "m_ScanCtl->ClearPaper");
  return 0;
}

void CScanner::StopScan() {
  if (control_ == nullptr) return;
  if (auto r = control_->StopScan(); r != kOk) WorkerError(r, "StopScan", "m_pScanCtl->StopScan");
}

void EndScan(CLog* log, CScanner* scanner, const char* function) {
  if (log != nullptr) log->WriteOpeLog(function, 0, "  Details : %s", "StopScan");
  if (scanner != nullptr) scanner->StopScan();
  if (log != nullptr) log->WriteOpeLog(function, 0, "  Details : %s", "ClearPaper");
  if (scanner != nullptr) scanner->ClearPaper();
}

#ifdef ZEL_SCANNER_SHADEMAPPER
}  // namespace scanner_shademapper
#endif
}  // namespace scancorrect
