// The client functions: each forwards to the facade or one of its members
// as the in-process client (index -1).
#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/module_loader.h"
#include "station/client_core_facade.h"
#include "station/client_maintenance_manager.h"
#include "station/client_notify_selector.h"
#include "station/station_core.h"
#include "station/status_core.h"

using namespace zel;

namespace {

CZELClientCoreFacade& Facade() { return CZELClientCoreFacade::GetInstance(); }

// Runs f on the maintenance manager; -1005 without one.
template <class F>
int WithManager(F&& f) {
  return ZelGuard([&]() -> int {
    auto manager = Facade().GetMaintenanceManager();
    if (!manager) {
      ZEL_TRACE_CHECK("pMaintenance != NULL", ZELERROR_NO_OBJECT);
      return ZELERROR_NO_OBJECT;
    }
    return f(*manager);
  });
}

ZELClientNotifyFunction Wrap(ZELClientCompletionCallback completion, void* user) {
  if (!completion) return nullptr;
  return [completion, user](std::uint32_t printer, const void* data) { return completion(printer, data, user); };
}

}  // namespace

extern "C" {

ZEL_EXPORT int ZEL_ClientInit(std::int32_t observer_mode) {
  return ZelGuard([&] { return Facade().InitClientModule(observer_mode); });
}

ZEL_EXPORT int ZEL_ClientRelease() {
  ZelGuard([&] {
    Facade().QuitClientModule();
    return 0;
  });
  return ZELERROR_NO_ERROR;
}

ZEL_EXPORT int ZEL_ClientGetStatus(std::uint32_t printer, CZELVariant* variant) {
  return ZelGuard([&] { return Facade().GetStatus(printer, variant); });
}

ZEL_EXPORT int ZEL_ClientGetPrinters(std::uint32_t control_pc, CZELVariant* out) {
  return ZelGuard([&] { return StatusCore_GetPrinters(0, control_pc, out); });
}

ZEL_EXPORT int ZEL_ClientGetRegisteredPrinters(std::uint32_t control_pc, CZELVariant* out) {
  return ZelGuard([&] { return StatusCore_GetPrinters(1, control_pc, out); });
}

ZEL_EXPORT int ZEL_ClientRegisterPrinter(std::uint32_t printer) {
  return ZelGuard([&] { return Facade().RegisterPrinter(printer); });
}

ZEL_EXPORT int ZEL_ClientUnregisterPrinter(std::uint32_t printer) {
  return ZelGuard([&] { return StatusGroup_UnregisterPrinter(printer); });
}

ZEL_EXPORT int ZEL_ClientBeginPrint(std::uint32_t printer) {
  return ZelGuard([&] { return StatusCore_BeginPrint(printer); });
}

ZEL_EXPORT int ZEL_ClientEndPrint(std::uint32_t printer) {
  return ZelGuard([&] { return StatusCore_EndPrint(printer); });
}

ZEL_EXPORT int ZEL_ClientAddObserver(std::int32_t type, void* callback, void* user) {
  return ZelGuard([&] { return Facade().AddObserver(type, callback, user, Facade().ObserverMode()); });
}

ZEL_EXPORT int ZEL_ClientRemoveObserver(std::int32_t type) {
  return ZelGuard([&] { return Facade().RemoveObserver(kZELClientIndexHost, type, Facade().ObserverMode()); });
}

ZEL_EXPORT int ZEL_ClientRemoveAllObservers() {
  return ZelGuard([&] { return Facade().RemoveAllObservers(kZELClientIndexHost, Facade().ObserverMode()); });
}

ZEL_EXPORT int ZEL_ClientOrderMaintenance(std::uint32_t printer, std::uint32_t maintenance_id, CZELVariant* request,
                                          ZELClientCompletionCallback completion, void* user) {
  return ZelGuard([&] {
    return Facade().OrderMaintenance(kZELClientIndexHost, printer, maintenance_id, request, Wrap(completion, user));
  });
}

ZEL_EXPORT int ZEL_ClientReplyEvent(std::uint32_t printer, CZELVariant* reply) {
  return WithManager([&](CZELClientMaintenanceManager& m) { return m.ReplyEvent(reply, printer); });
}

ZEL_EXPORT int ZEL_ClientCtrlPCTime(std::uint32_t control_pc, std::int32_t operation, std::int64_t* time) {
  return WithManager([&](CZELClientMaintenanceManager& m) { return m.CtrlPCTime(control_pc, operation, time); });
}

ZEL_EXPORT int ZEL_ClientLock(std::uint32_t printer, std::int32_t lock_type) {
  return WithManager([&](CZELClientMaintenanceManager& m) {
    return m.LockPrinter(printer, lock_type, kZELClientIndexHost);
  });
}

ZEL_EXPORT int ZEL_ClientUnlock(std::uint32_t printer, std::int32_t lock_type) {
  return WithManager([&](CZELClientMaintenanceManager& m) { return m.Unlock(printer, lock_type, kZELClientIndexHost); });
}

ZEL_EXPORT int ZEL_ClientStartCtrlPC(const ZELClientTargetInfo* target) {
  return WithManager([&](CZELClientMaintenanceManager& m) {
    if (!target) return m.StartCtrlPC(nullptr);
    ZELComTargetInfo t{};
    t.nIP = target->nIP;
    for (int i = 0; i < 6; ++i) t.byMac[i] = target->byMac[i];
    return m.StartCtrlPC(&t);
  });
}

ZEL_EXPORT int ZEL_ClientCheckup(std::uint32_t printer, std::uint32_t kind) {
  return WithManager([&](CZELClientMaintenanceManager& m) { return m.Checkup(printer, kind, kZELClientIndexHost); });
}

ZEL_EXPORT int ZEL_ClientSendProductData(std::uint32_t printer, std::int32_t source_kind, const void* data) {
  return WithManager([&](CZELClientMaintenanceManager& m) {
    return m.SendProductData(printer, kZELClientIndexHost, source_kind, data);
  });
}

ZEL_EXPORT int ZEL_ClientSendPrintData(std::uint32_t printer, const char16_t* product_id, std::int32_t page_kind,
                                       const void* page, std::int32_t value1, const char16_t* image,
                                       std::int32_t value2) {
  return WithManager([&](CZELClientMaintenanceManager& m) {
    return m.SendPrintData(printer, product_id, page_kind, page, value1, image, value2, kZELClientIndexHost);
  });
}

ZEL_EXPORT int ZEL_ClientCtrlPrintStatus(std::uint32_t printer, const char16_t* product_id, std::int32_t kind,
                                         std::int32_t cancel_kind, const char16_t* text) {
  return WithManager([&](CZELClientMaintenanceManager& m) {
    return m.CtrlPrintStatus(printer, product_id, kind, cancel_kind, text);
  });
}

ZEL_EXPORT int ZEL_ClientPrinterRequest(std::uint32_t printer, std::int32_t type) {
  return WithManager([&](CZELClientMaintenanceManager& m) { return m.PrinterRequest(printer, type, nullptr); });
}

ZEL_EXPORT int ZEL_ClientOrderBoostMaintenance(std::uint32_t printer, std::uint32_t maintenance_id,
                                               CZELVariant* request, const ZELClientNotifyFunction* completion) {
  return ZelGuard([&] {
    return Facade().OrderMaintenance(kZELClientIndexHost, printer, maintenance_id, request,
                                     completion ? *completion : ZELClientNotifyFunction());
  });
}

ZEL_EXPORT int ZEL_ClientAddBoostObserver(std::int32_t type, const void* function) {
  return ZelGuard([&] {
    return Facade().AddBoostObserver(kZELClientIndexHost, type, function, Facade().ObserverMode());
  });
}

ZEL_EXPORT int ZEL_ClientSearchPrinterID(std::uint32_t control_pc, const void* name, std::uint32_t* out) {
  return ZelGuard([&] { return StatusCore_SearchPrinterID(control_pc, name, out); });
}

ZEL_EXPORT int ZEL_ClientSetEventReceiver(std::uint32_t printer, std::int32_t flag) {
  return ZelGuard([&]() -> int {
    auto selector = Facade().GetSelector();
    if (!selector) {
      ZEL_TRACE_CHECK("pSelector != NULL", ZELERROR_NO_OBJECT);
      return ZELERROR_NO_OBJECT;
    }
    return selector->SetEventReceiver(printer, flag);
  });
}

ZEL_EXPORT int ZEL_ClientSearchNewPrinter(std::int32_t seconds, CZELVariant* out) {
  return WithManager([&](CZELClientMaintenanceManager& m) { return m.SearchNewPrinter(seconds, out); });
}

ZEL_EXPORT int ZEL_ClientIsConnected(std::uint32_t printer) {
  const int connected = ZelGuard([&] { return StatusCore_IsConnected(printer); });
  return connected == 1 ? 1 : 0;
}

ZEL_EXPORT int ZEL_ClientGetSavedPrinters(std::uint32_t control_pc, CZELVariant* out) {
  return ZelGuard([&] { return StatusCore_GetPrinters(2, control_pc, out); });
}

ZEL_EXPORT int ZEL_ClientBeginUtilization() {
  return ZelGuard([&] { return StatusGroup_BeginUtilization(); });
}

ZEL_EXPORT int ZEL_ClientQuitUtilization() {
  return ZelGuard([&] { return StatusGroup_QuitUtilization(); });
}

ZEL_EXPORT int ZEL_ClientGetPrinterState(std::uint32_t printer) {
  constexpr int kStateUnknown = 8;
  std::int32_t state = kStateUnknown;
  const int rc = ZelGuard([&] { return StatusCore_GetPrinterState(&state, printer); });
  return rc == ZELERROR_NO_ERROR ? state : kStateUnknown;
}

ZEL_EXPORT int ZEL_ClientUpdateStatus(std::uint32_t printer) {
  return ZelGuard([&] { return StatusCore_UpdateStatus(printer); });
}

ZEL_EXPORT int ZEL_ClientGetStatusDirectly(std::uint32_t printer, CZELVariant* variant) {
  return ZelGuard([&] { return Facade().GetStatusDirectly(printer, variant); });
}

ZEL_EXPORT int ZEL_ClientConnectPrinter(std::uint32_t printer) {
  return ZelGuard([&] { return StatusCore_ConnectPrinter(printer); });
}

ZEL_EXPORT int ZEL_ClientPrinterRequestEx(std::uint32_t printer, std::int32_t type, CZELVariant* data) {
  return WithManager([&](CZELClientMaintenanceManager& m) { return m.PrinterRequest(printer, type, data); });
}

ZEL_EXPORT int ZEL_ClientOrderUniversal(std::uint32_t printer, std::uint32_t order, CZELVariant* request,
                                        ZELClientCompletionCallback completion, void* user) {
  return ZelGuard([&] {
    return Facade().OrderUniversal(kZELClientIndexHost, printer, order, request, Wrap(completion, user));
  });
}

ZEL_EXPORT int ZEL_ClientOrderBoostUniversal(std::uint32_t printer, std::uint32_t order, CZELVariant* request,
                                             const ZELClientNotifyFunction* completion) {
  return ZelGuard([&] {
    return Facade().OrderUniversal(kZELClientIndexHost, printer, order, request,
                                   completion ? *completion : ZELClientNotifyFunction());
  });
}

ZEL_EXPORT int ZEL_ClientGetLocalIP(std::uint32_t printer, std::uint32_t* out) {
  if (!out) {
    ZEL_TRACE_CHECK("out_pLocalIP != NULL", ZELERROR_PARAMETER);
    return ZELERROR_PARAMETER;
  }
  return ZelGuard([&] {
    *out = StatusCore_GetLocalIP(printer);
    return ZELERROR_NO_ERROR;
  });
}

ZEL_EXPORT int ZEL_ClientSetLocalIP(std::uint32_t printer, std::uint32_t local_ip) {
  return ZelGuard([&] { return StatusCore_SetLocalIP(printer, local_ip); });
}

}  // extern "C"
