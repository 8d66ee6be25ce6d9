#include "station/status_core.h"

#include "common/errors.h"
#include "common/trace.h"

using namespace zel;

namespace {
// Without a printer group every printer is unknown.
constexpr int kNoGroup = ZELERROR_NO_OBJECT;
}  // namespace

int CZELStatusNotifier::Init() {
  ZEL_TRACE_IN("CZELStatusNotifier::Init");
  return ZELERROR_NO_ERROR;
}

int CZELStatusNotifier::SetCallback(int type, ZELStatusNotifyCallback callback) {
  if (type < 0 || type >= ZELStatusNotifyType_Max) return ZELERROR_PARAMETER;
  std::lock_guard lk(mutex_[type]);
  slots_[type] = std::move(callback);
  return ZELERROR_NO_ERROR;
}

int CZELStatusNotifier::ClearCallback(int type) { return SetCallback(type, nullptr); }

int CZELStatusNotifier::ClearAllCallbacks() {
  for (int t = 0; t < ZELStatusNotifyType_Max; ++t) {
    const int rc = ClearCallback(t);
    if (rc != ZELERROR_NO_ERROR) return rc;
  }
  return ZELERROR_NO_ERROR;
}

int CZELStatusNotifier::Notify(CZELVariant* variant, int type, int printer) {
  if (!variant || type < 0 || type >= ZELStatusNotifyType_Max) return ZELERROR_PARAMETER;
  return ZelGuard([&]() -> int {
    std::lock_guard lk(mutex_[type]);
    return slots_[type] ? slots_[type](printer, variant) : ZELERROR_NO_ERROR;
  });
}

CZELStatusCoreFacade& CZELStatusCoreFacade::GetInstance() {
  static CZELStatusCoreFacade instance;
  return instance;
}

int CZELStatusCoreFacade::InitStatusModuleCore() {
  std::lock_guard lk(init_mutex_);
  ZEL_TRACE_IN("CZELStatusCoreFacade::InitStatusModuleCore");
  if (initialized_) return ZELERROR_NO_ERROR;
  return ZelGuard([&]() -> int {
    {
      std::lock_guard n(notifier_mutex_);
      if (!notifier_) notifier_ = std::make_shared<CZELStatusNotifier>();
      notifier_->Init();
    }
    initialized_ = true;
    return ZELERROR_NO_ERROR;
  });
}

void CZELStatusCoreFacade::QuitStatusModuleCore() {
  std::lock_guard lk(init_mutex_);
  ZEL_TRACE_IN("CZELStatusCoreFacade::QuitStatusModuleCore");
  initialized_ = false;
  std::lock_guard n(notifier_mutex_);
  notifier_.reset();
}

std::shared_ptr<CZELStatusNotifier> CZELStatusCoreFacade::GetNotifier() {
  std::lock_guard n(notifier_mutex_);
  return notifier_;
}

int StatusCore_SetNotifyCallback(int type, ZELStatusNotifyCallback callback) {
  auto notifier = CZELStatusCoreFacade::GetInstance().GetNotifier();
  if (!notifier) return ZELERROR_NO_OBJECT;
  return notifier->SetCallback(type, std::move(callback));
}

int StatusCore_GetStatusDirectly(std::uint32_t, CZELVariant*) { return kNoGroup; }
int StatusCore_GetStatusByTag(std::uint32_t, CZELVariant*) { return kNoGroup; }
int StatusCore_GetStatusFlags(std::uint32_t* out, std::uint32_t) { return out ? kNoGroup : ZELERROR_PARAMETER; }
int StatusCore_SetLocalIP(std::uint32_t, std::uint32_t) { return kNoGroup; }
std::uint32_t StatusCore_GetLocalIP(std::uint32_t) { return 0; }
int StatusCore_BeginPrint(std::uint32_t) { return kNoGroup; }
int StatusCore_EndPrint(std::uint32_t) { return kNoGroup; }
int StatusCore_GetPrinters(int, std::uint32_t, CZELVariant*) { return kNoGroup; }
int StatusCore_GetCtrlPCIP(std::uint32_t* out, std::uint32_t) { return out ? kNoGroup : ZELERROR_PARAMETER; }
int StatusCore_GetCtrlPCMacAddress(std::uint8_t* out, std::uint32_t) { return out ? kNoGroup : ZELERROR_PARAMETER; }
int StatusCore_GetPrinterState(std::int32_t* out, std::uint32_t) { return out ? kNoGroup : ZELERROR_PARAMETER; }
int StatusCore_UpdateStatus(std::uint32_t) { return kNoGroup; }
int StatusCore_IsConnected(std::uint32_t) { return 0; }
int StatusCore_SearchPrinterID(std::uint32_t, const void*, std::uint32_t*) { return kNoGroup; }
int StatusCore_ConnectPrinter(std::uint32_t) { return kNoGroup; }
int StatusCore_NotifyStatus(std::uint32_t, std::uint32_t, int, int, const void*) { return kNoGroup; }

int StatusGroup_RegisterPrinter(std::uint32_t) { return kNoGroup; }
int StatusGroup_UnregisterPrinter(std::uint32_t) { return kNoGroup; }
int StatusGroup_BeginUtilization() { return kNoGroup; }
int StatusGroup_QuitUtilization() { return kNoGroup; }
