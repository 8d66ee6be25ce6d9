#include "station/client_rpc_server.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "common/errors.h"
#include "common/rpc_binding_info.h"
#include "common/rpc_client.h"
#include "common/rpc_server.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/rpc_server_runtime.h"
#include "station/client_core_facade.h"
#include "station/client_maintenance_manager.h"
#include "station/client_notify_selector.h"
#include "station/client_rpc_interface.h"
#include "station/status_core.h"

using namespace zel;
using clientrpc::ArrayMatches;
using rpc::OutArray;

namespace {

constexpr unsigned kMaxCalls = 1234;
constexpr std::int32_t kStateUnknown = 8;

int Fail(const char* text, int code) {
  ZEL_TRACE_CHECK(text, code);
  return code;
}

CZELClientCoreFacade& Facade() { return CZELClientCoreFacade::GetInstance(); }

CZELClientRpcServer::Peer CallerPeer() {
  const rpc::CallInfo* call = rpc::CurrentCall();
  return call ? CZELClientRpcServer::Peer{call->pid, call->uid} : CZELClientRpcServer::Peer{};
}

// The server the procedures serve through. Kept apart from the facade's
// own lock, which its release holds while the server waits for the calls
// in progress.
std::mutex g_current_mutex;
std::weak_ptr<CZELClientRpcServer> g_current;
const CZELClientRpcServer* g_current_owner = nullptr;

// Runs f on the module's RPC server; -1005 without one.
template <class F>
int WithServer(F&& f) {
  auto server = CZELClientRpcServer::Current();
  if (!server) return Fail("pServer != NULL", ZELERROR_NO_OBJECT);
  return f(*server);
}

// -1004 unless the caller obtained the client process index.
int CheckClient(std::int32_t index) {
  return WithServer([&](CZELClientRpcServer& s) {
    return s.OwnsClient(CallerPeer(), index) ? ZELERROR_NO_ERROR : Fail("IsCallersClient(index)", ZELERROR_PARAMETER);
  });
}

template <class F>
int WithManager(F&& f) {
  auto manager = Facade().GetMaintenanceManager();
  if (!manager) return Fail("pMaintenance != NULL", ZELERROR_NO_OBJECT);
  return f(*manager);
}

// A variant of the data sent with tag, size and count; -1004 when the
// array is not size x count bytes.
int VariantIn(std::int32_t tag, std::int32_t size, std::int32_t count, const std::uint8_t* data,
              std::uint32_t bytes, CZELVariant* v) {
  if (!ArrayMatches(size, count, bytes)) return Fail("size * count == bytes", ZELERROR_PARAMETER);
  if (tag == 0) return ZELERROR_NO_ERROR;
  return v->Set(static_cast<std::uint32_t>(tag), size, count, bytes ? data : nullptr);
}

// Element size, count and a copy of the data of a variant out.
int VariantOut(const CZELVariant& v, OutArray* out) {
  out->size = v.GetDataSize();
  out->count = v.GetDataCount();
  out->present = false;
  out->data.clear();
  if (out->size > 0 && out->count > 0 && v.GetData()) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(out->size) * static_cast<std::uint64_t>(out->count);
    if (bytes > rpc::kRpcMaxMessage - 64) return Fail("bytes <= max", ZELERROR_MEMORY);
    const auto* p = static_cast<const std::uint8_t*>(v.GetData());
    out->data.assign(p, p + bytes);
    out->present = true;
  }
  return ZELERROR_NO_ERROR;
}

// A copy of received bytes with at least `least` bytes and two NULs after
// them, so that fixed records and texts are never read past what arrived.
std::vector<std::uint8_t> Padded(const std::uint8_t* data, std::uint32_t bytes, std::uint32_t least) {
  std::vector<std::uint8_t> copy(std::max(bytes, least) + 2, 0);
  if (bytes) std::memcpy(copy.data(), data, bytes);
  return copy;
}

// Acts for the calling client for the length of one order call.
class Impersonation {
 public:
  Impersonation() : ok_(rpc::CurrentCall() != nullptr && rpc::ImpersonateClient() == rpc::kRpcOk) {}
  ~Impersonation() {
    if (ok_) rpc::RevertToSelf();
  }
  bool ok() const { return ok_; }
  // 0, or -4006 when reverting fails.
  int Revert() {
    if (!ok_) return ZELERROR_NO_ERROR;
    ok_ = false;
    const rpc::RpcStatus st = rpc::RevertToSelf();
    if (st == rpc::kRpcOk) return ZELERROR_NO_ERROR;
    ZEL_TRACE_MSG("CZELClientRpcServer", "error RPC_STATUS %d ", static_cast<int>(st));
    return ZELERROR_IMPERSONATE;
  }

 private:
  bool ok_;
};

using OrderFn = int (*)(std::int32_t index, std::uint32_t printer, std::uint32_t id, CZELVariant* request,
                        ZELClientNotifyFunction completion);

int ForwardOrderMaintenance(std::int32_t index, std::uint32_t printer, std::uint32_t id, CZELVariant* request,
                            ZELClientNotifyFunction completion) {
  return Facade().OrderMaintenance(index, printer, id, request, std::move(completion));
}

int ForwardOrderUniversal(std::int32_t index, std::uint32_t printer, std::uint32_t id, CZELVariant* request,
                          ZELClientNotifyFunction completion) {
  return Facade().OrderUniversal(index, printer, id, request, std::move(completion));
}

// Discovery, control-PC time and wake-up go to the maintenance manager.
int ForwardSearchNewPrinter(std::int32_t seconds, CZELVariant* out) {
  return WithManager([&](CZELClientMaintenanceManager& m) { return m.SearchNewPrinter(seconds, out); });
}
int ForwardCtrlPCTime(std::uint32_t control_pc, std::int32_t operation, std::int64_t* time) {
  return WithManager([&](CZELClientMaintenanceManager& m) { return m.CtrlPCTime(control_pc, operation, time); });
}
int ForwardStartCtrlPC(const ZELClientTargetInfo* target) {
  return WithManager([&](CZELClientMaintenanceManager& m) {
    if (!target) return m.StartCtrlPC(nullptr);
    ZELComTargetInfo t{};
    t.nIP = target->nIP;
    for (int i = 0; i < 6; ++i) t.byMac[i] = target->byMac[i];
    return m.StartCtrlPC(&t);
  });
}

// Runs an order under impersonation of the caller.
int RunOrder(OrderFn order, std::int32_t index, std::uint32_t printer, std::uint32_t id, CZELVariant* request,
             ZELClientNotifyFunction completion) {
  Impersonation imp;
  if (!imp.ok()) return Fail("bImpersonateSucceed", ZELERROR_IMPERSONATE);
  const int rc = ZelGuard([&] { return order(index, printer, id, request, std::move(completion)); });
  const int reverted = imp.Revert();
  return reverted != ZELERROR_NO_ERROR ? reverted : rc;
}

int SyncOrder(OrderFn order, std::int32_t printer, std::int32_t id, std::int32_t* tag, std::int32_t size,
              std::int32_t count, const std::uint8_t* data, std::uint32_t bytes, OutArray* out, std::int32_t index) {
  return ZelGuard([&]() -> int {
    int rc = CheckClient(index);
    if (rc != ZELERROR_NO_ERROR) return rc;
    CZELVariant request;
    rc = VariantIn(*tag, size, count, data, bytes, &request);
    if (rc != ZELERROR_NO_ERROR) return rc;
    rc = RunOrder(order, index, static_cast<std::uint32_t>(printer), static_cast<std::uint32_t>(id), &request, {});
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    *tag = static_cast<std::int32_t>(request.GetTag());
    return VariantOut(request, out);
  });
}

int AsyncOrder(OrderFn order, std::int32_t type, std::int32_t printer, std::int32_t id, std::int32_t tag,
               std::int32_t size, std::int32_t count, const std::uint8_t* data, std::uint32_t bytes,
               std::int32_t index, std::int32_t callback) {
  return ZelGuard([&]() -> int {
    int rc = CheckClient(index);
    if (rc != ZELERROR_NO_ERROR) return rc;
    CZELVariant request;
    rc = VariantIn(tag, size, count, data, bytes, &request);
    if (rc != ZELERROR_NO_ERROR) return rc;
    ZELClientNotifyFunction completion;
    rc = WithServer([&](CZELClientRpcServer& s) { return s.MakeRemoteCompletion(CallerPeer(), callback, type, &completion); });
    if (rc != ZELERROR_NO_ERROR) return rc;
    return RunOrder(order, index, static_cast<std::uint32_t>(printer), static_cast<std::uint32_t>(id), &request,
                    std::move(completion));
  });
}

// The procedures.

std::int32_t P0GetCallbackIndex(std::int32_t* out) {
  return ZelGuard([&] { return WithServer([&](CZELClientRpcServer& s) { return s.NewCallbackIndex(CallerPeer(), out); }); });
}

std::int32_t P1RegisterCallback(const char16_t* protseq, const char16_t* address, const char16_t* endpoint,
                                std::int32_t index, std::uint64_t value) {
  return ZelGuard([&] {
    return WithServer([&](CZELClientRpcServer& s) {
      return s.RegisterCallback(CallerPeer(), protseq, address, endpoint, index, value);
    });
  });
}

std::int32_t P2UnregisterCallback(std::int32_t index) {
  return ZelGuard([&] { return WithServer([&](CZELClientRpcServer& s) { return s.UnregisterCallback(CallerPeer(), index); }); });
}

std::int32_t P3GetClientIndex(std::int32_t* out) {
  return ZelGuard([&] { return WithServer([&](CZELClientRpcServer& s) { return s.NewClientIndex(CallerPeer(), out); }); });
}

std::int32_t P4BeginUtilization() { return ZelGuard([] { return StatusGroup_BeginUtilization(); }); }
std::int32_t P5QuitUtilization() { return ZelGuard([] { return StatusGroup_QuitUtilization(); }); }

std::int32_t P6ConnectPrinter(std::int32_t printer) {
  return ZelGuard([&] { return StatusCore_ConnectPrinter(static_cast<std::uint32_t>(printer)); });
}

std::int32_t StatusOut(bool directly, std::int32_t printer, std::int32_t tag, OutArray* out) {
  return ZelGuard([&]() -> int {
    CZELVariant v;
    v.SetTag(static_cast<std::uint32_t>(tag));
    const auto p = static_cast<std::uint32_t>(printer);
    const int rc = directly ? Facade().GetStatusDirectly(p, &v) : Facade().GetStatus(p, &v);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    return VariantOut(v, out);
  });
}

std::int32_t P7GetStatus(std::int32_t printer, std::int32_t tag, OutArray* out) {
  return StatusOut(false, printer, tag, out);
}
std::int32_t P8GetStatusDirectly(std::int32_t printer, std::int32_t tag, OutArray* out) {
  return StatusOut(true, printer, tag, out);
}

std::int32_t P9UpdateStatus(std::int32_t printer) {
  return ZelGuard([&] { return StatusCore_UpdateStatus(static_cast<std::uint32_t>(printer)); });
}

std::int32_t P10IsConnected(std::int32_t printer) {
  return ZelGuard([&] { return StatusCore_IsConnected(static_cast<std::uint32_t>(printer)) == 1 ? 1 : 0; }, 0);
}

std::int32_t P11SearchPrinterID(std::int32_t control_pc, const char16_t* name, std::int32_t* out) {
  return ZelGuard([&] {
    return StatusCore_SearchPrinterID(static_cast<std::uint32_t>(control_pc), name, reinterpret_cast<std::uint32_t*>(out));
  });
}

std::int32_t P12AddObserver(std::int32_t type, std::int32_t index, std::int32_t mode, std::int32_t callback) {
  return ZelGuard([&]() -> int {
    if (IsLocalProcess(index)) return Fail("!IsLocalProcess(in_nClientProcessIndex)", ZELERROR_IMPLEMENTATION);
    int rc = CheckClient(index);
    if (rc != ZELERROR_NO_ERROR) return rc;
    if (mode == ZELObserverMode_None) return ZELERROR_NO_ERROR;
    ZELClientObserverFunction observer;
    rc = WithServer([&](CZELClientRpcServer& s) { return s.MakeRemoteObserver(CallerPeer(), callback, &observer); });
    if (rc != ZELERROR_NO_ERROR) return rc;
    return Facade().AddRemoteObserver(index, type, observer, mode);
  });
}

std::int32_t P13RemoveObserver(std::int32_t type, std::int32_t index, std::int32_t mode) {
  return ZelGuard([&]() -> int {
    if (mode == ZELObserverMode_None) return ZELERROR_NO_ERROR;
    const int rc = CheckClient(index);
    return rc != ZELERROR_NO_ERROR ? rc : Facade().RemoveObserver(index, type, mode);
  });
}

std::int32_t P14RemoveAllObservers(std::int32_t index, std::int32_t mode) {
  return ZelGuard([&]() -> int {
    if (mode == ZELObserverMode_None) return ZELERROR_NO_ERROR;
    const int rc = CheckClient(index);
    return rc != ZELERROR_NO_ERROR ? rc : Facade().RemoveAllObservers(index, mode);
  });
}

std::int32_t P15GetPollingInterval(std::int32_t printer) {
  return ZelGuard([&] { return StatusCore_GetPollingInterval(static_cast<std::uint32_t>(printer)); });
}
std::int32_t P16BeginPrint(std::int32_t printer) {
  return ZelGuard([&] { return StatusCore_BeginPrint(static_cast<std::uint32_t>(printer)); });
}
std::int32_t P17EndPrint(std::int32_t printer) {
  return ZelGuard([&] { return StatusCore_EndPrint(static_cast<std::uint32_t>(printer)); });
}
std::int32_t P18RegisterPrinter(std::int32_t printer) {
  return ZelGuard([&] { return Facade().RegisterPrinter(static_cast<std::uint32_t>(printer)); });
}
std::int32_t P19UnregisterPrinter(std::int32_t printer) {
  return ZelGuard([&] { return StatusGroup_UnregisterPrinter(static_cast<std::uint32_t>(printer)); });
}

std::int32_t P20GetPrinterState(std::int32_t printer, std::int32_t* state) {
  *state = kStateUnknown;
  const int rc = ZelGuard([&] { return StatusCore_GetPrinterState(state, static_cast<std::uint32_t>(printer)); });
  if (rc != ZELERROR_NO_ERROR) *state = kStateUnknown;
  return rc;
}

std::int32_t P21GetLocalIP(std::int32_t printer, std::int32_t* ip) {
  return ZelGuard([&] {
    *ip = static_cast<std::int32_t>(StatusCore_GetLocalIP(static_cast<std::uint32_t>(printer)));
    return ZELERROR_NO_ERROR;
  });
}

std::int32_t P22SetLocalIP(std::int32_t printer, std::int32_t ip) {
  return ZelGuard([&] {
    return StatusCore_SetLocalIP(static_cast<std::uint32_t>(printer), static_cast<std::uint32_t>(ip));
  });
}

std::int32_t P23GetPrinters(std::int32_t kind, std::int32_t filter, OutArray* out) {
  return ZelGuard([&]() -> int {
    CZELVariant v;
    const int rc = StatusCore_GetPrinters(kind, static_cast<std::uint32_t>(filter), &v);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    return VariantOut(v, out);
  });
}

std::int32_t P24SearchNewPrinter(std::int32_t seconds, OutArray* out) {
  return ZelGuard([&]() -> int {
    CZELVariant v;
    const int rc = ForwardSearchNewPrinter(seconds, &v);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    return VariantOut(v, out);
  });
}

std::int32_t P25ReplyEvent(std::int32_t printer, std::int32_t size, std::int32_t count, const std::uint8_t* data,
                           std::uint32_t bytes) {
  return ZelGuard([&]() -> int {
    CZELVariant reply;
    const int rc = VariantIn(ZELTag_Event_EventReply, size, count, data, bytes, &reply);
    if (rc != ZELERROR_NO_ERROR) return rc;
    return WithManager([&](CZELClientMaintenanceManager& m) { return m.ReplyEvent(&reply, static_cast<std::uint32_t>(printer)); });
  });
}

std::int32_t P26SetEventReceiver(std::int32_t printer, std::int32_t flag) {
  return ZelGuard([&]() -> int {
    auto selector = Facade().GetSelector();
    if (!selector) return Fail("pSelector != NULL", ZELERROR_NO_OBJECT);
    return selector->SetEventReceiver(static_cast<std::uint32_t>(printer), flag);
  });
}

std::int32_t P27OrderMaintenance(std::int32_t printer, std::int32_t id, std::int32_t* tag, std::int32_t size,
                                 std::int32_t count, const std::uint8_t* data, std::uint32_t bytes, OutArray* out,
                                 std::int32_t index) {
  return SyncOrder(&ForwardOrderMaintenance, printer, id, tag, size, count, data, bytes, out, index);
}

std::int32_t P28OrderMaintenanceAsync(std::int32_t printer, std::int32_t id, std::int32_t tag, std::int32_t size,
                                      std::int32_t count, const std::uint8_t* data, std::uint32_t bytes,
                                      std::int32_t index, std::int32_t callback) {
  return AsyncOrder(&ForwardOrderMaintenance, ZELClientNotifyType_MaintenanceComplete, printer, id, tag, size, count,
                    data, bytes, index, callback);
}

std::int32_t P29CtrlPCTime(std::int32_t control_pc, std::int16_t operation, std::int64_t* time) {
  return ZelGuard([&] { return ForwardCtrlPCTime(static_cast<std::uint32_t>(control_pc), operation, time); });
}

std::int32_t P30Lock(std::int32_t printer, std::int16_t type, std::int32_t index) {
  return ZelGuard([&]() -> int {
    const int rc = CheckClient(index);
    if (rc != ZELERROR_NO_ERROR) return rc;
    return WithManager([&](CZELClientMaintenanceManager& m) { return m.LockPrinter(static_cast<std::uint32_t>(printer), type, index); });
  });
}

std::int32_t P31Unlock(std::int32_t printer, std::int16_t type, std::int32_t index) {
  return ZelGuard([&]() -> int {
    const int rc = CheckClient(index);
    if (rc != ZELERROR_NO_ERROR) return rc;
    return WithManager([&](CZELClientMaintenanceManager& m) { return m.Unlock(static_cast<std::uint32_t>(printer), type, index); });
  });
}

std::int32_t P32StartCtrlPC(const ZELClientTargetInfo* target, std::int32_t) {
  return ZelGuard([&] { return ForwardStartCtrlPC(target); });
}

std::int32_t P33Checkup(std::int32_t printer, std::int32_t kind, std::int32_t index) {
  return ZelGuard([&]() -> int {
    const int rc = CheckClient(index);
    if (rc != ZELERROR_NO_ERROR) return rc;
    return WithManager([&](CZELClientMaintenanceManager& m) {
      return m.Checkup(static_cast<std::uint32_t>(printer), static_cast<std::uint32_t>(kind), index);
    });
  });
}

// Largest fixed records the session reads from product and page data.
constexpr std::uint32_t kProductRecordSize = 748;
constexpr std::uint32_t kPageRecordSize = 620;

std::int32_t P34SendProductData(std::int32_t printer, std::int16_t kind, std::int32_t size, const std::uint8_t* data,
                                std::uint32_t bytes, std::int32_t index) {
  return ZelGuard([&]() -> int {
    if (!ArrayMatches(size, 1, bytes)) return Fail("size == bytes", ZELERROR_PARAMETER);
    const int rc = CheckClient(index);
    if (rc != ZELERROR_NO_ERROR) return rc;
    const auto copy = Padded(data, bytes, kProductRecordSize);
    return WithManager([&](CZELClientMaintenanceManager& m) {
      return m.SendProductData(static_cast<std::uint32_t>(printer), index, kind, copy.data());
    });
  });
}

std::int32_t P35SendPrintData(std::int32_t printer, const char16_t* product, std::int16_t page_kind,
                              std::int32_t page_size, const std::uint8_t* page, std::uint32_t page_bytes,
                              std::int16_t data_kind, std::int32_t data_size, const std::uint8_t* data,
                              std::uint32_t data_bytes, std::int32_t argument, std::int32_t index) {
  return ZelGuard([&]() -> int {
    if (!ArrayMatches(page_size, 1, page_bytes) || !ArrayMatches(data_size, 1, data_bytes))
      return Fail("size == bytes", ZELERROR_PARAMETER);
    const int rc = CheckClient(index);
    if (rc != ZELERROR_NO_ERROR) return rc;
    const auto page_copy = Padded(page, page_bytes, kPageRecordSize);
    const auto data_copy = Padded(data, data_bytes, 0);
    return WithManager([&](CZELClientMaintenanceManager& m) {
      return m.SendPrintData(static_cast<std::uint32_t>(printer), product, page_kind, page_copy.data(), data_kind,
                             reinterpret_cast<const char16_t*>(data_copy.data()), argument, index);
    });
  });
}

std::int32_t P36CtrlPrintStatus(std::int32_t printer, const char16_t* product, std::int16_t kind, std::int32_t cancel,
                                const char16_t* text, std::int32_t) {
  return ZelGuard([&] {
    return WithManager([&](CZELClientMaintenanceManager& m) {
      return m.CtrlPrintStatus(static_cast<std::uint32_t>(printer), product, kind, cancel, text);
    });
  });
}

std::int32_t P37PrinterRequest(std::int32_t printer, std::int16_t request, std::int32_t tag, std::int32_t size,
                               std::int32_t count, const std::uint8_t* data, std::uint32_t bytes, std::int32_t) {
  return ZelGuard([&]() -> int {
    CZELVariant v;
    const int rc = VariantIn(tag, size, count, data, bytes, &v);
    if (rc != ZELERROR_NO_ERROR) return rc;
    return WithManager([&](CZELClientMaintenanceManager& m) {
      return m.PrinterRequest(static_cast<std::uint32_t>(printer), request, tag != 0 ? &v : nullptr);
    });
  });
}

std::int32_t P38OrderUniversal(std::int32_t printer, std::int32_t id, std::int32_t* tag, std::int32_t size,
                               std::int32_t count, const std::uint8_t* data, std::uint32_t bytes, OutArray* out,
                               std::int32_t index) {
  return SyncOrder(&ForwardOrderUniversal, printer, id, tag, size, count, data, bytes, out, index);
}

std::int32_t P39OrderUniversalAsync(std::int32_t printer, std::int32_t id, std::int32_t tag, std::int32_t size,
                                    std::int32_t count, const std::uint8_t* data, std::uint32_t bytes,
                                    std::int32_t index, std::int32_t callback) {
  return AsyncOrder(&ForwardOrderUniversal, ZELClientNotifyType_UniversalComplete, printer, id, tag, size, count, data,
                    bytes, index, callback);
}

namespace cr = clientrpc;

constexpr rpc::ServerStub kStubs[cr::kProcedureCount] = {
    cr::GetCallbackIndex::Stub<&P0GetCallbackIndex>,
    cr::RegisterCallback::Stub<&P1RegisterCallback>,
    cr::UnregisterCallback::Stub<&P2UnregisterCallback>,
    cr::GetClientIndex::Stub<&P3GetClientIndex>,
    cr::BeginUtilization::Stub<&P4BeginUtilization>,
    cr::QuitUtilization::Stub<&P5QuitUtilization>,
    cr::ConnectPrinter::Stub<&P6ConnectPrinter>,
    cr::GetStatus::Stub<&P7GetStatus>,
    cr::GetStatusDirectly::Stub<&P8GetStatusDirectly>,
    cr::UpdateStatus::Stub<&P9UpdateStatus>,
    cr::IsConnected::Stub<&P10IsConnected>,
    cr::SearchPrinterID::Stub<&P11SearchPrinterID>,
    cr::AddObserver::Stub<&P12AddObserver>,
    cr::RemoveObserver::Stub<&P13RemoveObserver>,
    cr::RemoveAllObservers::Stub<&P14RemoveAllObservers>,
    cr::GetPollingInterval::Stub<&P15GetPollingInterval>,
    cr::BeginPrint::Stub<&P16BeginPrint>,
    cr::EndPrint::Stub<&P17EndPrint>,
    cr::RegisterPrinter::Stub<&P18RegisterPrinter>,
    cr::UnregisterPrinter::Stub<&P19UnregisterPrinter>,
    cr::GetPrinterState::Stub<&P20GetPrinterState>,
    cr::GetLocalIP::Stub<&P21GetLocalIP>,
    cr::SetLocalIP::Stub<&P22SetLocalIP>,
    cr::GetPrinters::Stub<&P23GetPrinters>,
    cr::SearchNewPrinter::Stub<&P24SearchNewPrinter>,
    cr::ReplyEvent::Stub<&P25ReplyEvent>,
    cr::SetEventReceiver::Stub<&P26SetEventReceiver>,
    cr::OrderMaintenance::Stub<&P27OrderMaintenance>,
    cr::OrderMaintenanceAsync::Stub<&P28OrderMaintenanceAsync>,
    cr::CtrlPCTime::Stub<&P29CtrlPCTime>,
    cr::Lock::Stub<&P30Lock>,
    cr::Unlock::Stub<&P31Unlock>,
    cr::StartCtrlPC::Stub<&P32StartCtrlPC>,
    cr::Checkup::Stub<&P33Checkup>,
    cr::SendProductData::Stub<&P34SendProductData>,
    cr::SendPrintData::Stub<&P35SendPrintData>,
    cr::CtrlPrintStatus::Stub<&P36CtrlPrintStatus>,
    cr::PrinterRequest::Stub<&P37PrinterRequest>,
    cr::OrderUniversal::Stub<&P38OrderUniversal>,
    cr::OrderUniversalAsync::Stub<&P39OrderUniversalAsync>,
};

const rpc::Interface kServerInterface{cr::kInterfaceId, kStubs, cr::kProcedureCount};

}  // namespace

int ZELClientRemoteCallback(const std::weak_ptr<CRpcClient>& weak, std::int32_t type, std::uint32_t printer,
                            const void* variant) {
  return ZelGuard([&]() -> int {
    auto client = weak.lock();
    rpc::RpcBinding binding = client ? client->GetBindingHandle() : nullptr;
    if (!binding) return Fail("m_pRpcServer != NULL", ZELERROR_NO_OBJECT);
    const auto* v = static_cast<const CZELVariant*>(variant);
    std::int32_t tag = 0, size = 0, count = 0;
    const void* data = nullptr;
    std::uint32_t bytes = 0;
    if (v) {
      tag = static_cast<std::int32_t>(v->GetTag());
      if (v->GetDataSize() > 0 && v->GetDataCount() > 0 && v->GetData()) {
        size = v->GetDataSize();
        count = v->GetDataCount();
        data = v->GetData();
        bytes = static_cast<std::uint32_t>(static_cast<std::uint64_t>(size) * static_cast<std::uint64_t>(count));
      }
    }
    std::int32_t result = 0;
    const rpc::RpcStatus st = clientrpc::ClientCallback::Call(binding, clientrpc::kCallbackClientInterface, &result,
                                                              static_cast<std::int32_t>(printer), type, tag, size,
                                                              count, rpc::ByteBlock{data, bytes});
    if (st != rpc::kRpcOk) {
      ZEL_TRACE_MSG("CZELClientRpcServer::RemoteCallback", "RPC Error #%d\n", static_cast<int>(st));
      return ZELERROR_CLIENT_CALLBACK;
    }
    return result;
  });
}

CZELClientRpcServer::CZELClientRpcServer() = default;

std::shared_ptr<CZELClientRpcServer> CZELClientRpcServer::Current() {
  std::lock_guard lk(g_current_mutex);
  return g_current.lock();
}

CZELClientRpcServer::~CZELClientRpcServer() {
  {
    std::lock_guard lk(g_current_mutex);
    if (g_current_owner == this) {
      g_current.reset();
      g_current_owner = nullptr;
    }
  }
  std::shared_ptr<CRpcServer> server;
  {
    std::lock_guard lk(lock_);
    server.swap(server_);
  }
  // Stopping waits for the calls in progress: a call that releases the
  // module leaves that wait to a thread of its own.
  if (server && rpc::CurrentCall()) {
    try {
      std::thread([server]() mutable { server.reset(); }).detach();
      return;
    } catch (...) {
    }
  }
}

int CZELClientRpcServer::Init() {
  ZEL_TRACE_IN("CZELClientRpcServer::Init");
  std::lock_guard lk(lock_);
  const int rc = ZelGuard([&]() -> int {
    if (server_) return ZELERROR_NO_ERROR;
    server_.reset(new CRpcServer);
    ZEL_CHECK(server_->Initialize() == 1, ZELERROR_CLIENT_RPC_START);
    CRpcBindingInfo info;
    ZEL_CHECK(info.Set(clientrpc::kProtocolSequence, u"", kZELClientRpcEndpoint) != 0, ZELERROR_CLIENT_RPC_START);
    ZEL_CHECK(server_->Binding(&kServerInterface, info, 10) == 1, ZELERROR_CLIENT_RPC_START);
    ZEL_CHECK(server_->Listen(1, kMaxCalls, true) == 1, ZELERROR_CLIENT_RPC_START);
    return ZELERROR_NO_ERROR;
  });
  if (rc != ZELERROR_NO_ERROR) {
    server_.reset();
    return rc;
  }
  std::lock_guard current(g_current_mutex);
  g_current = weak_from_this();
  g_current_owner = this;
  return rc;
}

std::shared_ptr<CRpcServer> CZELClientRpcServer::Server() {
  std::lock_guard lk(lock_);
  return server_;
}

int CZELClientRpcServer::NewCallbackIndex(const Peer& peer, std::int32_t* out) {
  auto server = Server();
  if (!server) return Fail("m_pRpcServer != NULL", ZELERROR_NO_OBJECT);
  if (!out) return Fail("out_pIndex != NULL", ZELERROR_PARAMETER);
  const std::int32_t index = server->NextClientKey();
  std::lock_guard lk(lock_);
  callback_owners_[index] = peer;
  *out = index;
  return ZELERROR_NO_ERROR;
}

int CZELClientRpcServer::RegisterCallback(const Peer& peer, const char16_t* protseq, const char16_t* address,
                                          const char16_t* endpoint, std::int32_t index, std::uint64_t value) {
  auto server = Server();
  if (!server) return Fail("m_pRpcServer != NULL", ZELERROR_NO_OBJECT);
  {
    std::lock_guard lk(lock_);
    auto it = callback_owners_.find(index);
    if (it == callback_owners_.end() || !(it->second == peer))
      return Fail("IsCallersCallback(index)", ZELERROR_PARAMETER);
  }
  const std::u16string_view p = protseq ? protseq : u"";
  const std::u16string_view a = address ? address : u"";
  const std::u16string_view e = endpoint ? endpoint : u"";
  if (p != clientrpc::kProtocolSequence || !a.empty() || e != clientrpc::CallbackEndpoint(index))
    return Fail("IsOwnCallbackEndpoint(binding)", ZELERROR_PARAMETER);
  return server->AddClient(protseq, u"", endpoint, index, static_cast<std::uint32_t>(value),
                           static_cast<std::uint32_t>(value >> 32));
}

int CZELClientRpcServer::UnregisterCallback(const Peer& peer, std::int32_t index) {
  auto server = Server();
  if (!server) return Fail("m_pRpcServer != NULL", ZELERROR_NO_OBJECT);
  {
    std::lock_guard lk(lock_);
    auto it = callback_owners_.find(index);
    if (it != callback_owners_.end() && !(it->second == peer))
      return Fail("IsCallersCallback(index)", ZELERROR_PARAMETER);
  }
  return server->RemoveClient(index);
}

int CZELClientRpcServer::NewClientIndex(const Peer& peer, std::int32_t* out) {
  if (!out) return Fail("out_pClientIndex != NULL", ZELERROR_PARAMETER);
  std::lock_guard lk(lock_);
  const std::int32_t index = ++client_counter_;
  client_owners_[index] = peer;
  *out = index;
  return ZELERROR_NO_ERROR;
}

bool CZELClientRpcServer::OwnsClient(const Peer& peer, std::int32_t index) {
  std::lock_guard lk(lock_);
  auto it = client_owners_.find(index);
  return it != client_owners_.end() && it->second == peer;
}

int CZELClientRpcServer::FindBinding(const Peer& peer, std::int32_t callback, std::weak_ptr<CRpcClient>* out) {
  auto server = Server();
  if (!server) return Fail("pServer != NULL", ZELERROR_NO_OBJECT);
  {
    std::lock_guard lk(lock_);
    auto it = callback_owners_.find(callback);
    if (it == callback_owners_.end() || !(it->second == peer))
      return Fail("IsCallersCallback(index)", ZELERROR_PARAMETER);
  }
  auto client = server->GetClient(callback);
  if (!client || !client->GetBindingHandle()) return Fail("pBinding != NULL", ZELERROR_NO_OBJECT);
  *out = client;
  return ZELERROR_NO_ERROR;
}

int CZELClientRpcServer::MakeRemoteObserver(const Peer& peer, std::int32_t callback, ZELClientObserverFunction* out) {
  std::weak_ptr<CRpcClient> client;
  const int rc = FindBinding(peer, callback, &client);
  if (rc != ZELERROR_NO_ERROR) return rc;
  *out = [client](std::int32_t type, std::uint32_t printer, const void* data) {
    return ZELClientRemoteCallback(client, type, printer, data);
  };
  return ZELERROR_NO_ERROR;
}

int CZELClientRpcServer::MakeRemoteCompletion(const Peer& peer, std::int32_t callback, std::int32_t type,
                                              ZELClientNotifyFunction* out) {
  std::weak_ptr<CRpcClient> client;
  const int rc = FindBinding(peer, callback, &client);
  if (rc != ZELERROR_NO_ERROR) return rc;
  *out = [client, type](std::uint32_t printer, const void* data) {
    return ZELClientRemoteCallback(client, type, printer, data);
  };
  return ZELERROR_NO_ERROR;
}

std::size_t CZELClientRpcServer::CallbackCount() {
  auto server = Server();
  if (!server) return 0;
  std::size_t n = 0;
  std::lock_guard lk(lock_);
  for (const auto& [index, peer] : callback_owners_)
    if (server->GetClient(index)) ++n;
  return n;
}

void CZELClientRpcServer::IndicesOf(pid_t pid, std::vector<std::int32_t>* callbacks,
                                    std::vector<std::int32_t>* clients) {
  std::lock_guard lk(lock_);
  for (const auto& [index, peer] : callback_owners_)
    if (peer.pid == pid) callbacks->push_back(index);
  for (const auto& [index, peer] : client_owners_)
    if (peer.pid == pid) clients->push_back(index);
}
