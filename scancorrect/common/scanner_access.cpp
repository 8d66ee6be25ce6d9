/*
 * Drives one scanner through a control made by CScannerManager and turns library codes into the
 * caller's codes, with log lines. Init comes first, since it makes control_, which the later
 * operations test for null. ChkScanProperty then selects the source and stores source_index_,
 * which decides whether FeedPaper and ClearPaper do anything. Errors take one of two paths:
 * SessionError maps codes with codes_.session_side_code and writes with WriteLog, WorkerError maps
 * them with WorkerSideCode and writes with WriteOpeLog.
 */
#include "scancorrect/common/scanner_access.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "platform/named_objects.h"
#include "scancorrect/common/log.h"
#include "scancorrect/common/param_loading.h"

namespace scancorrect {
namespace {

using namespace scanbroker;

// Capability bit for each source index. The bits are not 1 << index: index 1 is 0x4 and index 2 is
// 0x8.
constexpr std::uint32_t kSourceBits[4] = {0x1, 0x4, 0x8, 0x10};

}  // namespace

// Only 0 maps to 0; an unlisted code becomes 203, so it cannot pass for success.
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

CScannerAccess::CScannerAccess(const ScannerCodes& codes, std::function<CLog*()> log,
                               std::function<const InfData*()> settings)
    : codes_(codes), log_(std::move(log)), settings_(std::move(settings)) {}

// The order matters: the control is destroyed through the manager, so it goes before manager_. The
// mutex goes last, which keeps its name taken until the device has been let go.
CScannerAccess::~CScannerAccess() {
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

// The log's return value decides the result: if it differs from the code passed in, it is returned
// instead and the second line is not written. Without a log the mapped code is returned as it is.
int CScannerAccess::SessionError(std::uint32_t library_code, const char* function, const char* text) {
  const int code = codes_.session_side_code(library_code);
  CLog* log = Log();
  if (log == nullptr) return code;
  int r = log->WriteLog(function, code, "  Details : %s", text);
  if (r != code) return r;
  return log->WriteLog(function, code, "  Details : %s : %d", "ScanService Errcode", int(library_code));
}

int CScannerAccess::WorkerError(std::uint32_t library_code, const char* function, const char* text) {
  const int code = WorkerSideCode(library_code);
  CLog* log = Log();
  if (log == nullptr) return code;
  int r = log->WriteOpeLog(function, code, "  Details : %s", text);
  if (r != code) return r;
  return log->WriteOpeLog(function, code, "  Details : %s : %d", "ScanService Errcode", int(library_code));
}

// Builds up in order: manager, mutex, control, device setup, claim. A failure returns at once and
// leaves the earlier parts in place for the destructor, which also releases a control whose setup
// or claim failed.
int CScannerAccess::Init(void* session, EventCallback callback) {
  CLog* log = Log();
  manager_.reset(new (std::nothrow) CScannerManager);
  if (!manager_)
    return log != nullptr ? log->WriteLog("Init", codes_.no_manager, "  Details : %s", "new CScannerManager")
                          : codes_.no_manager;
  bool existed = false;
  auto mutex = zel::NamedMutex::Create(codes_.mutex_name, &existed);
  // A name that already existed means the scanner is in use elsewhere. The handle just obtained is
  // dropped, so a refused object does not keep the name alive.
  if (!mutex || existed) {
    mutex.reset();
    return log != nullptr ? log->WriteLog("Init", codes_.in_use, "  Details : %s", "CreateMutex") : codes_.in_use;
  }
  mutex_ = std::move(mutex);
  const InfData* settings = Settings();
  if (settings == nullptr) return SessionError(kErrGeneral, "Init", "m_pInfo->GetParamFilePnt");
  const char* device = settings->DEVICE_NAME;
  if (auto r = manager_->CreateControl(device, &control_); r != kOk) {
    // Back to null, so that neither the destructor nor the later null tests take a failed creation
    // for a usable control.
    control_ = nullptr;
    return SessionError(r, "Init", "m_pScannerManager->CreateControl");
  }
  if (auto r = control_->InitDevice(callback, reinterpret_cast<std::uintptr_t>(session)); r != kOk)
    return SessionError(r, "Init", "m_pScanCtl->InitDevice");
  if (auto r = control_->ClaimDevice(); r != kOk) return SessionError(r, "Init", "m_pScanCtl->ClaimDevice");
  return 0;
}

int CScannerAccess::SetProperty() {
  const InfData* settings = Settings();
  // Missing settings and a missing control give the same code and the same log text.
  if (settings == nullptr || control_ == nullptr) {
    CLog* log = Log();
    return log != nullptr
               ? log->WriteLog("SetProperty", codes_.param_missing, "  Details : %s", "m_pInfo->GetParamFilePnt")
               : codes_.param_missing;
  }
  if (auto r = control_->SetProperty(kPropPixelType, settings->PixelType, 0); r != kOk)
    return SessionError(r, "SetProperty", "m_pScanCtl->SetProperty : PixelType ");
  if (auto r = control_->SetProperty(kPropMedia, settings->Media, 0); r != kOk)
    return SessionError(r, "SetProperty", "m_pScanCtl->SetProperty : Media ");
  return 0;
}

int CScannerAccess::ChkScanProperty(const std::uint32_t* record) {
  CLog* log = Log();
  // A null record becomes index 4, which the range check below rejects and logs like any other bad
  // index. Only the first element of record is read.
  const std::uint32_t index = record != nullptr ? record[0] : 4;
  if (index > 3)
    return log != nullptr ? log->WriteLog("ChkScanProperty", codes_.source_out_of_range, "  Details : %s : %u",
                                          "Scan source index is out of range", index)
                          : codes_.source_out_of_range;
  if (control_ == nullptr) return SessionError(kErrNotClaimed, "ChkScanProperty", "m_pScanCtl");
  std::uint32_t caps = 0;
  if (auto r = control_->GetCapabilityCurrent(kPropSource, &caps); r != kOk)
    return SessionError(r, "ChkScanProperty", "m_pScanCtl->GetCapabilityCurrent");
  const std::uint32_t bit = kSourceBits[index];
  // With caps 0x5 the indices 0 and 1 pass, while index 2 (0x8) is refused before the property is
  // touched.
  if ((caps & bit) == 0)
    return log != nullptr ? log->WriteLog("ChkScanProperty", codes_.source_unsupported, "  Details : %s : %u",
                                          "Scan source is not supported", index)
                          : codes_.source_unsupported;
  if (auto r = control_->SetProperty(kPropSource, bit, 0); r != kOk)
    return SessionError(r, "ChkScanProperty", "m_pScanCtl->SetProperty");
  // Read only after the source has been set, so the state is queried with the new source selected.
  std::uint32_t state = 0;
  if (auto r = control_->GetProperty(kPropSourceState, &state); r != kOk)
    return SessionError(r, "ChkScanProperty", "m_pScanCtl->GetProperty");
  if (state == 2)
    return log != nullptr ? log->WriteLog("ChkScanProperty", codes_.source_unusable, "  Details : %s : %u",
                                          "Scan source cannot be used", index)
                          : codes_.source_unusable;
  // Stored only after every check has passed, so a failed call leaves the previous index in force
  // for FeedPaper and ClearPaper.
  source_index_ = index;
  return 0;
}

// Returns the library's own code, not a mapped one, because ApiSetResolution and
// ThreadSetResolution each map it their own way. The worker flag only chooses which error path
// logs a failure; the mapped code from that path is dropped.
std::uint32_t CScannerAccess::SetResolution(std::uint32_t x, std::uint32_t y, bool worker) {
  const auto fail = [&](std::uint32_t code, const char* text) {
    if (worker)
      WorkerError(code, "SetResolution", text);
    else
      SessionError(code, "SetResolution", text);
    return code;
  };
  if (control_ == nullptr) return fail(kErrNotClaimed, "m_pScanCtl");
  std::uint32_t x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  // All four limits are read before anything is set, so a value out of range leaves the resolution
  // as it was.
  for (auto [prop, dest] : {std::pair{kPropResXMin, &x_min}, std::pair{kPropResXMax, &x_max},
                            std::pair{kPropResYMin, &y_min}, std::pair{kPropResYMax, &y_max}}) {
    if (auto r = control_->GetProperty(prop, dest); r != kOk) return fail(r, "m_pScanCtl->GetProperty(MIN/MAX)");
  }
  // The limits are inclusive: with a maximum of 600, 600 passes and 601 fails.
  if (x < x_min || x > x_max || y < y_min || y > y_max) return fail(kErrOutOfRange, "ResX or ResY is out of range.");
  if (auto r = control_->SetProperty(kPropResX, x, 0); r != kOk) return fail(r, "m_pScanCtl->SetProperty");
  if (auto r = control_->SetProperty(kPropResY, y, 0); r != kOk) return fail(r, "m_pScanCtl->SetProperty");
  // A successful set is not taken as proof: the values are read back, and a device that settled on
  // 300 when asked for 301 fails as out of range.
  std::uint32_t rx = 0, ry = 0;
  if (auto r = control_->GetProperty(kPropResX, &rx); r != kOk) return fail(r, "m_pScanCtl->GetProperty");
  if (auto r = control_->GetProperty(kPropResY, &ry); r != kOk) return fail(r, "m_pScanCtl->GetProperty");
  if (rx != x || ry != y) return fail(kErrOutOfRange, "ResX or ResY is not equal to set.");
  return kOk;
}

// A failure is logged twice, in detail by SetResolution and then here with the general text. The
// result is what this last write returns.
int CScannerAccess::ApiSetResolution(std::uint32_t x, std::uint32_t y) {
  const int code = codes_.session_side_code(SetResolution(x, y, false));
  CLog* log = Log();
  if (code == 0 || log == nullptr) return code;
  return log->WriteLog("ApiSetResolution", code, "  Details : %s", codes_.resolution_failed);
}

// The worker counterpart of ApiSetResolution: it maps with WorkerSideCode and writes to the
// operation log.
int CScannerAccess::ThreadSetResolution(std::uint32_t x, std::uint32_t y) {
  const int code = WorkerSideCode(SetResolution(x, y, true));
  CLog* log = Log();
  if (code == 0 || log == nullptr) return code;
  return log->WriteOpeLog("ThreadSetResolution", code, "  Details : %s", codes_.resolution_failed);
}

int CScannerAccess::Scan(const char* folder, const char* name, const ScanAreaRecord* area) {
  // A path cut to the buffer would name another file: refused.
  char path[kPathSize] = {};
  // Folder and name are joined without a separator, so folder must bring its own '/'. snprintf
  // returns the length it needed without the NUL, so a result equal to the buffer size already
  // means a cut path.
  const int n = std::snprintf(path, sizeof path, "%s%s", folder != nullptr ? folder : "", name != nullptr ? name : "");
  if (n < 0 || std::size_t(n) >= sizeof path) return WorkerError(kErrBadValue, "Scan", "m_pScanCtl->Scan");
  if (control_ == nullptr) return WorkerError(kErrNotClaimed, "Scan", "m_pScanCtl->Scan");
  if (area == nullptr) return WorkerError(kErrBadValue, "Scan", "m_pScanCtl->Scan");
  if (auto r = control_->Scan(area->scan_number, path, area->left, area->top, area->right, area->bottom); r != kOk)
    return WorkerError(r, "Scan", "m_pScanCtl->Scan");
  return 0;
}

int CScannerAccess::FeedPaper() {
  // Source 0 needs no feeding: the call succeeds without looking at control_, even when that is
  // null.
  if (source_index_ == 0) return 0;
  if (control_ == nullptr) return WorkerError(kErrNotClaimed, "FeedPaper", "m_pScanCtl->FeedPaper");
  if (auto r = control_->FeedPaper(); r != kOk) return WorkerError(r, "FeedPaper", "m_pScanCtl->FeedPaper");
  return 0;
}

int CScannerAccess::ClearPaper() {
  // Mirrors FeedPaper, so source 0 has nothing to clear.
  if (source_index_ == 0) return 0;
  if (control_ == nullptr) return WorkerError(kErrNotClaimed, "ClearPaper", "m_ScanCtl->ClearPaper");
  if (auto r = control_->ClearPaper(); r != kOk) return WorkerError(r, "ClearPaper", "m_ScanCtl->ClearPaper");
  return 0;
}

// Returns nothing: a failure is only logged, and without a control the call does nothing.
void CScannerAccess::StopScan() {
  if (control_ == nullptr) return;
  if (auto r = control_->StopScan(); r != kOk) WorkerError(r, "StopScan", "m_pScanCtl->StopScan");
}

// Stops the scan before clearing the paper, and clears it even when stopping failed, since neither
// result is looked at. Each line is logged before its step, so the log shows which one was
// reached. The log and the scanner may each be null independently.
void EndScan(CLog* log, CScannerAccess* scanner, const char* function) {
  if (log != nullptr) log->WriteOpeLog(function, 0, "  Details : %s", "StopScan");
  if (scanner != nullptr) scanner->StopScan();
  if (log != nullptr) log->WriteOpeLog(function, 0, "  Details : %s", "ClearPaper");
  if (scanner != nullptr) scanner->ClearPaper();
}

}  // namespace scancorrect
