// The client interface library's client functions: each reaches StationCore
// through the facade's channel; the observers of the process live in the
// facade's notifier.
#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/module_loader.h"
#include "station/station_core.h"
#include "stationapi/client_lib_facade.h"
#include "stationapi/client_rpc_client.h"

using namespace zel;

namespace {

CZELClientLibFacade& Facade() { return CZELClientLibFacade::GetInstance(); }

template <class F>
int Plain(F&& f) {
  return ZelGuard([&] { return Facade().Call(std::forward<F>(f)); });
}

}  // namespace

extern "C" {

ZEL_EXPORT int ZEL_ClientInit(std::int32_t observer_mode) {
  return ZelGuard([&] { return Facade().InitIF(observer_mode); });
}

ZEL_EXPORT int ZEL_ClientRelease() {
  ZelGuard([&] {
    Facade().ReleaseIF();
    return 0;
  });
  return ZELERROR_NO_ERROR;
}

ZEL_EXPORT int ZEL_ClientGetStatus(std::uint32_t printer, CZELVariant* variant) {
  return Plain([&](CZELClientRpcClient& c) { return c.GetStatus(printer, variant, false); });
}

ZEL_EXPORT int ZEL_ClientGetPrinters(std::uint32_t control_pc, CZELVariant* out) {
  return Plain([&](CZELClientRpcClient& c) { return c.GetPrinters(0, control_pc, out); });
}

ZEL_EXPORT int ZEL_ClientGetRegisteredPrinters(std::uint32_t control_pc, CZELVariant* out) {
  return Plain([&](CZELClientRpcClient& c) { return c.GetPrinters(1, control_pc, out); });
}

ZEL_EXPORT int ZEL_ClientRegisterPrinter(std::uint32_t printer) {
  return Plain([&](CZELClientRpcClient& c) { return c.RegisterPrinter(printer); });
}

ZEL_EXPORT int ZEL_ClientUnregisterPrinter(std::uint32_t printer) {
  return Plain([&](CZELClientRpcClient& c) { return c.UnregisterPrinter(printer); });
}

ZEL_EXPORT int ZEL_ClientBeginPrint(std::uint32_t printer) {
  return Plain([&](CZELClientRpcClient& c) { return c.BeginPrint(printer); });
}

ZEL_EXPORT int ZEL_ClientEndPrint(std::uint32_t printer) {
  return Plain([&](CZELClientRpcClient& c) { return c.EndPrint(printer); });
}

ZEL_EXPORT int ZEL_ClientAddObserver(std::int32_t type, void* callback, void* user) {
  return ZelGuard([&] { return Facade().AddObserver(type, callback, user); });
}

ZEL_EXPORT int ZEL_ClientRemoveObserver(std::int32_t type) {
  return ZelGuard([&] { return Facade().RemoveObserver(type); });
}

ZEL_EXPORT int ZEL_ClientRemoveAllObservers() {
  return ZelGuard([&] { return Facade().RemoveAllObservers(); });
}

ZEL_EXPORT int ZEL_ClientOrderMaintenance(std::uint32_t printer, std::uint32_t maintenance_id, CZELVariant* request,
                                          ZELClientCompletionCallback completion, void* user) {
  return ZelGuard([&] { return Facade().Order(false, printer, maintenance_id, request, completion, user, nullptr); });
}

ZEL_EXPORT int ZEL_ClientReplyEvent(std::uint32_t printer, CZELVariant* reply) {
  return Plain([&](CZELClientRpcClient& c) { return c.ReplyEvent(printer, reply); });
}

ZEL_EXPORT int ZEL_ClientCtrlPCTime(std::uint32_t control_pc, std::int32_t operation, std::int64_t* time) {
  return Plain([&](CZELClientRpcClient& c) { return c.CtrlPCTime(control_pc, operation, time); });
}

ZEL_EXPORT int ZEL_ClientLock(std::uint32_t printer, std::int32_t lock_type) {
  return Plain([&](CZELClientRpcClient& c) { return c.Lock(printer, lock_type); });
}

ZEL_EXPORT int ZEL_ClientUnlock(std::uint32_t printer, std::int32_t lock_type) {
  return Plain([&](CZELClientRpcClient& c) { return c.Unlock(printer, lock_type); });
}

ZEL_EXPORT int ZEL_ClientStartCtrlPC(const ZELClientTargetInfo* target) {
  return Plain([&](CZELClientRpcClient& c) { return c.StartCtrlPC(target); });
}

ZEL_EXPORT int ZEL_ClientCheckup(std::uint32_t printer, std::uint32_t kind) {
  return Plain([&](CZELClientRpcClient& c) { return c.Checkup(printer, kind); });
}

ZEL_EXPORT int ZEL_ClientSendProductData(std::uint32_t printer, std::int32_t source_kind, const void* data) {
  return Plain([&](CZELClientRpcClient& c) { return c.SendProductData(printer, source_kind, data); });
}

ZEL_EXPORT int ZEL_ClientSendPrintData(std::uint32_t printer, const char16_t* product_id, std::int32_t page_kind,
                                       const void* page, std::int32_t value1, const char16_t* image,
                                       std::int32_t value2) {
  return Plain([&](CZELClientRpcClient& c) {
    return c.SendPrintData(printer, product_id, page_kind, page, value1, image, value2);
  });
}

ZEL_EXPORT int ZEL_ClientCtrlPrintStatus(std::uint32_t printer, const char16_t* product_id, std::int32_t kind,
                                         std::int32_t cancel_kind, const char16_t* text) {
  return Plain([&](CZELClientRpcClient& c) { return c.CtrlPrintStatus(printer, product_id, kind, cancel_kind, text); });
}

ZEL_EXPORT int ZEL_ClientPrinterRequest(std::uint32_t printer, std::int32_t type) {
  return Plain([&](CZELClientRpcClient& c) { return c.PrinterRequest(printer, type, nullptr); });
}

ZEL_EXPORT int ZEL_ClientOrderBoostMaintenance(std::uint32_t printer, std::uint32_t maintenance_id,
                                               CZELVariant* request, const ZELClientNotifyFunction* completion) {
  return ZelGuard([&] { return Facade().Order(false, printer, maintenance_id, request, nullptr, nullptr, completion); });
}

ZEL_EXPORT int ZEL_ClientAddBoostObserver(std::int32_t type, const void* function) {
  return ZelGuard([&] { return Facade().AddBoostObserver(type, function); });
}

ZEL_EXPORT int ZEL_ClientSearchPrinterID(std::uint32_t control_pc, const void* name, std::uint32_t* out) {
  return Plain([&](CZELClientRpcClient& c) { return c.SearchPrinterID(control_pc, name, out); });
}

ZEL_EXPORT int ZEL_ClientSetEventReceiver(std::uint32_t printer, std::int32_t flag) {
  return Plain([&](CZELClientRpcClient& c) { return c.SetEventReceiver(printer, flag); });
}

ZEL_EXPORT int ZEL_ClientSearchNewPrinter(std::int32_t seconds, CZELVariant* out) {
  return Plain([&](CZELClientRpcClient& c) { return c.SearchNewPrinter(seconds, out); });
}

// Without a channel: false.
ZEL_EXPORT int ZEL_ClientIsConnected(std::uint32_t printer) {
  const int rc = Plain([&](CZELClientRpcClient& c) { return c.IsConnected(printer) ? 1 : 0; });
  return rc == 1 ? 1 : 0;
}

ZEL_EXPORT int ZEL_ClientGetSavedPrinters(std::uint32_t control_pc, CZELVariant* out) {
  return Plain([&](CZELClientRpcClient& c) { return c.GetPrinters(2, control_pc, out); });
}

ZEL_EXPORT int ZEL_ClientBeginUtilization() {
  return Plain([&](CZELClientRpcClient& c) { return c.BeginUtilization(); });
}

ZEL_EXPORT int ZEL_ClientQuitUtilization() {
  return Plain([&](CZELClientRpcClient& c) { return c.QuitUtilization(); });
}

ZEL_EXPORT int ZEL_ClientGetPrinterState(std::uint32_t printer) {
  constexpr int kStateUnknown = 8;
  std::int32_t state = kStateUnknown;
  const int rc = Plain([&](CZELClientRpcClient& c) { return c.GetPrinterState(printer, &state); });
  return rc == ZELERROR_NO_ERROR ? state : kStateUnknown;
}

ZEL_EXPORT int ZEL_ClientUpdateStatus(std::uint32_t printer) {
  return Plain([&](CZELClientRpcClient& c) { return c.UpdateStatus(printer); });
}

ZEL_EXPORT int ZEL_ClientGetStatusDirectly(std::uint32_t printer, CZELVariant* variant) {
  return Plain([&](CZELClientRpcClient& c) { return c.GetStatus(printer, variant, true); });
}

ZEL_EXPORT int ZEL_ClientConnectPrinter(std::uint32_t printer) {
  return Plain([&](CZELClientRpcClient& c) { return c.ConnectPrinter(printer); });
}

ZEL_EXPORT int ZEL_ClientPrinterRequestEx(std::uint32_t printer, std::int32_t type, CZELVariant* data) {
  return Plain([&](CZELClientRpcClient& c) { return c.PrinterRequest(printer, type, data); });
}

ZEL_EXPORT int ZEL_ClientOrderUniversal(std::uint32_t printer, std::uint32_t order, CZELVariant* request,
                                        ZELClientCompletionCallback completion, void* user) {
  return ZelGuard([&] { return Facade().Order(true, printer, order, request, completion, user, nullptr); });
}

ZEL_EXPORT int ZEL_ClientOrderBoostUniversal(std::uint32_t printer, std::uint32_t order, CZELVariant* request,
                                             const ZELClientNotifyFunction* completion) {
  return ZelGuard([&] { return Facade().Order(true, printer, order, request, nullptr, nullptr, completion); });
}

ZEL_EXPORT int ZEL_ClientGetLocalIP(std::uint32_t printer, std::uint32_t* out) {
  return Plain([&](CZELClientRpcClient& c) { return c.GetLocalIP(printer, out); });
}

ZEL_EXPORT int ZEL_ClientSetLocalIP(std::uint32_t printer, std::uint32_t local_ip) {
  return Plain([&](CZELClientRpcClient& c) { return c.SetLocalIP(printer, local_ip); });
}

}  // extern "C"
