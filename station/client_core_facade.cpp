#include "station/client_core_facade.h"

#include "common/error_ctrl_tbl.h"
#include "common/errors.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "common/variant.h"
#include "common/version_file.h"
#include "station/client_maintenance_manager.h"
#include "station/client_notifier.h"
#include "station/client_notify_selector.h"
#include "station/client_rpc_server.h"
#include "station/printer_sessions.h"
#include "station/status_core.h"

using namespace zel;

namespace {

constexpr std::uint32_t kModuleErrorControl = 10;

int Fail(const char* text, int code) {
  ZEL_TRACE_CHECK(text, code);
  return code;
}

// Traces a failed step and throws its code.
void Step(int code) {
  if (code != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", code);
    throw ZelError{code};
  }
}

}  // namespace

CZELClientCoreFacade& CZELClientCoreFacade::GetInstance() {
  // What the facade's destructor still uses is made first, so it outlives it.
  static const bool before = (CTraceChannel::GetInstance(), CZELErrorCtrlTbl::GetInstance(), PrinterMaintenances(),
                              UniversalOrders(), CZELStatusCoreFacade::GetInstance(), true);
  (void)before;
  static CZELClientCoreFacade instance;
  return instance;
}

CZELClientCoreFacade::~CZELClientCoreFacade() { DeleteMember(); }

bool CZELClientCoreFacade::IsInitialized() {
  std::lock_guard lk(module_mutex_);
  return initialized_;
}

std::shared_ptr<CZELClientNotifier> CZELClientCoreFacade::GetNotifier(std::int32_t index) {
  try {
    std::lock_guard lk(notifier_mutex_);
    auto it = notifiers_.find(index);
    return it == notifiers_.end() ? nullptr : it->second;
  } catch (...) {
    return nullptr;
  }
}

std::shared_ptr<CZELClientNotifySelector> CZELClientCoreFacade::GetSelector() {
  try {
    std::lock_guard lk(selector_mutex_);
    return selector_;
  } catch (...) {
    return nullptr;
  }
}

std::shared_ptr<CZELClientRpcServer> CZELClientCoreFacade::GetRpcServer() {
  try {
    std::lock_guard lk(rpc_mutex_);
    return rpc_server_;
  } catch (...) {
    return nullptr;
  }
}

std::shared_ptr<CZELClientMaintenanceManager> CZELClientCoreFacade::GetMaintenanceManager() {
  try {
    std::lock_guard lk(maintenance_mutex_);
    return maintenance_;
  } catch (...) {
    return nullptr;
  }
}

int CZELClientCoreFacade::InitClientModule(std::int32_t mode) {
  ZEL_TRACE_IN("CZELClientCoreFacade::InitClientModule");
  int rc = ZELERROR_NO_ERROR;
  {
    std::unique_lock lk(module_mutex_);
    if (initialized_) return ZELERROR_NO_ERROR;
    initialized_ = true;
    observer_mode_ = mode == 3 ? ZELObserverMode_Normal : mode;
    rc = ZelGuard([&] { return InitSteps(mode); });
  }
  if (rc != ZELERROR_NO_ERROR) QuitClientModule();
  return rc;
}

int CZELClientCoreFacade::InitSteps(std::int32_t) {
  CZELErrorCtrlTbl* table = CZELErrorCtrlTbl::GetInstance();
  if (!table) {
    ZEL_TRACE_CHECK("pErrorTable != NULL", ZELERROR_MEMORY);
    throw ZelError{ZELERROR_MEMORY};
  }
  char16_t path[kZELPathChars] = {};
  Step(ZELUtilGetModulePath(ZELSide_Operator, kModuleErrorControl, 1, path));
  const int loaded = table->Load(path);
  if (!(loaded == ZELERROR_NO_ERROR || loaded == ZELERROR_STATE)) {
    ZEL_TRACE_CHECK("(errCode == ZELERROR_NO_ERROR) || (errCode == ZELERROR_SEQUENCE)", loaded);
    throw ZelError{loaded};
  }

  {
    std::lock_guard lk(rpc_mutex_);
    if (!rpc_server_) rpc_server_ = std::make_shared<CZELClientRpcServer>();
    Step(rpc_server_->Init());
  }
  {
    std::lock_guard lk(notifier_mutex_);
    for (std::int32_t index : {kZELClientIndexHost, kZELClientIndexMaintenance}) {
      auto& notifier = notifiers_[index];
      if (!notifier) notifier = std::make_shared<CZELClientNotifier>(index);
      Step(notifier->Init());
    }
  }
  {
    std::lock_guard lk(selector_mutex_);
    if (!selector_) {
      ZEL_TRACE_IN("CZELClientNotifySelector::Init");
      selector_ = std::make_shared<CZELClientNotifySelector>([this](std::uint32_t printer) {
        auto manager = GetMaintenanceManager();
        return manager && manager->IsMaintenanceLockHeld(printer);
      });
    }
  }
  {
    std::lock_guard lk(maintenance_mutex_);
    if (!maintenance_) maintenance_ = std::make_shared<CZELClientMaintenanceManager>();
    Step(maintenance_->Init());
  }
  Step(CZELStatusCoreFacade::GetInstance().InitStatusModuleCore());
  for (int type = 0; type < ZELStatusNotifyType_Max; ++type) {
    Step(StatusCore_SetNotifyCallback(type, [this, type](int printer, CZELVariant* data) {
      auto selector = GetSelector();
      return selector ? selector->Notify(type, static_cast<std::uint32_t>(printer), data) : ZELERROR_NO_OBJECT;
    }));
  }
  Step(LogSystemVersions());
  return ZELERROR_NO_ERROR;
}

void CZELClientCoreFacade::QuitClientModule() {
  ZEL_TRACE_IN("CZELClientCoreFacade::QuitClientModule");
  try {
    std::lock_guard lk(module_mutex_);
    if (!initialized_) return;
    initialized_ = false;
    if (auto notifier = CZELStatusCoreFacade::GetInstance().GetNotifier()) notifier->ClearAllCallbacks();
    DeleteMember();
    CZELStatusCoreFacade::GetInstance().QuitStatusModuleCore();
    if (CZELErrorCtrlTbl* table = CZELErrorCtrlTbl::GetInstance()) table->Clear();
  } catch (...) {
  }
}

void CZELClientCoreFacade::DeleteMember() {
  try {
    if (auto manager = GetMaintenanceManager()) {
      manager->UnlockAllPrinters();
    } else {
      ZEL_TRACE_MSG("CZELClientCoreFacade::DeleteMember", "DeleteMember() error");
    }
  } catch (...) {
  }
  try {
    std::lock_guard lk(maintenance_mutex_);
    if (maintenance_) maintenance_->Release();
    maintenance_.reset();
  } catch (...) {
  }
  try {
    std::lock_guard lk(selector_mutex_);
    selector_.reset();
  } catch (...) {
  }
  try {
    std::map<std::int32_t, std::shared_ptr<CZELClientNotifier>> gone;
    {
      std::lock_guard lk(notifier_mutex_);
      gone.swap(notifiers_);
    }
    // Their threads are stopped here unless an operation still holds one.
    for (auto& [index, notifier] : gone) notifier->StopAllThreads();
  } catch (...) {
  }
  try {
    std::lock_guard lk(rpc_mutex_);
    rpc_server_.reset();
  } catch (...) {
  }
}

int CZELClientCoreFacade::GetStatus(std::uint32_t printer, CZELVariant* variant) {
  return ZelGuard([&]() -> int {
    const std::uint32_t tag = variant ? variant->GetTag() : 0;
    if (tag == ZELTag_PrinterStaticInfo || tag == ZELTag_PrinterInitialInfo) {
      auto manager = GetMaintenanceManager();
      if (!manager) return Fail("pMaintenance != NULL", ZELERROR_NO_OBJECT);
      const int rc = tag == ZELTag_PrinterStaticInfo ? manager->GetPrinterStaticInfo(printer, variant)
                                                     : manager->GetInitialInfo(printer, variant);
      if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("nErrCode == ZELERROR_NO_ERROR", rc);
      return rc;
    }
    return StatusCore_GetStatusByTag(printer, variant);
  });
}

int CZELClientCoreFacade::GetStatusDirectly(std::uint32_t printer, CZELVariant* variant) {
  return ZelGuard([&]() -> int {
    const std::uint32_t tag = variant ? variant->GetTag() : 0;
    if (tag == ZELTag_PrinterStaticInfo || tag == ZELTag_PrinterInitialInfo) return GetStatus(printer, variant);
    return StatusCore_GetStatusDirectly(printer, variant);
  });
}

int CZELClientCoreFacade::RegisterWithSelector(std::int32_t index, std::int32_t type, std::int32_t mode) {
  auto selector = GetSelector();
  if (!selector) return Fail("pSelector != NULL", ZELERROR_NO_OBJECT);
  std::weak_ptr<CZELClientNotifier> weak = GetNotifier(index);
  return selector->AddObserver(mode, index, type, [weak](std::int32_t t, std::uint32_t printer, const void* data) {
    auto notifier = weak.lock();
    return notifier ? notifier->Notify(t, printer, data) : ZELERROR_NO_OBJECT;
  });
}

int CZELClientCoreFacade::AddObserver(std::int32_t type, void* callback, void* user, std::int32_t mode) {
  if (mode == ZELObserverMode_None) return ZELERROR_NO_ERROR;
  return ZelGuard([&]() -> int {
    auto notifier = GetNotifier(kZELClientIndexHost);
    if (!notifier) return Fail("localNotifier != NULL", ZELERROR_NO_OBJECT);
    const int rc = notifier->SetCallback(callback, type, user, 0);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    return RegisterWithSelector(kZELClientIndexHost, type, mode);
  });
}

int CZELClientCoreFacade::AddBoostObserver(std::int32_t index, std::int32_t type, const void* function,
                                           std::int32_t mode) {
  if (mode == ZELObserverMode_None) return ZELERROR_NO_ERROR;
  return ZelGuard([&]() -> int {
    if (!IsLocalProcess(index)) return Fail("IsLocalProcess(in_nClientProcessIndex)", ZELERROR_IMPLEMENTATION);
    auto notifier = GetNotifier(index);
    if (!notifier) return Fail("pNotifier != NULL", ZELERROR_NO_OBJECT);
    const int rc = notifier->SetBoostCallback(function, type, 0);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    return RegisterWithSelector(index, type, mode);
  });
}

int CZELClientCoreFacade::AddRemoteObserver(std::int32_t index, std::int32_t type,
                                            const ZELClientObserverFunction& callback, std::int32_t mode) {
  if (IsLocalProcess(index)) return Fail("!IsLocalProcess(in_nClientProcessIndex)", ZELERROR_IMPLEMENTATION);
  if (mode == ZELObserverMode_None) return ZELERROR_NO_ERROR;
  return ZelGuard([&]() -> int {
    auto selector = GetSelector();
    if (!selector) return Fail("pSelector != NULL", ZELERROR_NO_OBJECT);
    return selector->AddObserver(mode, index, type, callback);
  });
}

int CZELClientCoreFacade::RemoveObserver(std::int32_t index, std::int32_t type, std::int32_t mode) {
  if (mode == ZELObserverMode_None) return ZELERROR_NO_ERROR;
  return ZelGuard([&]() -> int {
    if (IsLocalProcess(index)) {
      auto notifier = GetNotifier(index);
      if (!notifier) return Fail("pNotifier != NULL", ZELERROR_NO_OBJECT);
      const int rc = notifier->ClearCallback(type);
      if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    }
    auto selector = GetSelector();
    if (!selector) return Fail("pSelector != NULL", ZELERROR_NO_OBJECT);
    return selector->RemoveObserver(mode, index, type);
  });
}

int CZELClientCoreFacade::RemoveAllObservers(std::int32_t index, std::int32_t mode) {
  if (mode == ZELObserverMode_None) return ZELERROR_NO_ERROR;
  return ZelGuard([&]() -> int {
    if (IsLocalProcess(index)) {
      auto notifier = GetNotifier(index);
      if (!notifier) return Fail("pNotifier != NULL", ZELERROR_NO_OBJECT);
      for (int type = 0; type < ZELClientNotifyType_Max; ++type) {
        const int rc = notifier->ClearCallback(type);
        if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
      }
    }
    auto selector = GetSelector();
    if (!selector) return Fail("pSelector != NULL", ZELERROR_NO_OBJECT);
    for (int type = 0; type < ZELClientNotifyType_Max; ++type) {
      const int rc = selector->RemoveObserver(mode, index, type);
      if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    }
    return ZELERROR_NO_ERROR;
  });
}

int CZELClientCoreFacade::RegisterPrinter(std::uint32_t printer) {
  return ZelGuard([&]() -> int {
    int rc = StatusGroup_RegisterPrinter(printer);
    if (rc != ZELERROR_NO_ERROR) return rc;
    auto manager = GetMaintenanceManager();
    if (!manager) return Fail("pMaintenance != NULL", ZELERROR_NO_OBJECT);
    return manager->RefreshPrinterStaticInfo(printer);
  });
}

int CZELClientCoreFacade::BindCompletion(std::int32_t index, std::int32_t type, std::uint32_t printer,
                                         ZELClientNotifyFunction& completion) {
  if (!completion || !IsLocalProcess(index)) return ZELERROR_NO_ERROR;
  auto notifier = GetNotifier(index);
  if (!notifier) return Fail("pMaintenanceNotifier != NULL", ZELERROR_NO_OBJECT);
  const int rc = notifier->SetBoostCallback(&completion, type, printer);
  if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  std::weak_ptr<CZELClientNotifier> weak = notifier;
  completion = [weak, type](std::uint32_t p, const void* data) {
    auto n = weak.lock();
    return n ? n->Notify(type, p, data) : ZELERROR_NO_OBJECT;
  };
  return ZELERROR_NO_ERROR;
}

int CZELClientCoreFacade::OrderMaintenance(std::int32_t index, std::uint32_t printer, std::uint32_t maintenance_id,
                                           CZELVariant* request, ZELClientNotifyFunction completion) {
  return ZelGuard([&]() -> int {
    int rc = BindCompletion(index, ZELClientNotifyType_MaintenanceComplete, printer, completion);
    if (rc != ZELERROR_NO_ERROR) return rc;
    auto manager = GetMaintenanceManager();
    if (!manager) return Fail("pMaintenance != NULL", ZELERROR_NO_OBJECT);
    return manager->OrderMaintenance(index, completion, printer, maintenance_id, request);
  });
}

int CZELClientCoreFacade::OrderUniversal(std::int32_t index, std::uint32_t printer, std::uint32_t order,
                                         CZELVariant* request, ZELClientNotifyFunction completion) {
  return ZelGuard([&]() -> int {
    int rc = BindCompletion(index, ZELClientNotifyType_UniversalComplete, printer, completion);
    if (rc != ZELERROR_NO_ERROR) return rc;
    auto manager = GetMaintenanceManager();
    if (!manager) return Fail("pMaintenance != NULL", ZELERROR_NO_OBJECT);
    return manager->OrderUniversal(index, completion, printer, order, request);
  });
}
