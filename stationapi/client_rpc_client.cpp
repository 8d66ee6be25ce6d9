#include "stationapi/client_rpc_client.h"

#include <array>
#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "common/errors.h"
#include "common/rpc_binding_info.h"
#include "common/rpc_client.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/rpc_server_runtime.h"
#include "station/client_notifier.h"
#include "station/client_rpc_interface.h"
#include "stationapi/client_lib_facade.h"

using namespace zel;
namespace cr = clientrpc;
using rpc::ByteBlock;
using rpc::OutArray;

namespace {

constexpr int kBindTries = 6;
constexpr auto kBindPause = std::chrono::milliseconds(1000);
constexpr std::uint32_t kProductRecordSize = 748;
constexpr std::uint32_t kPageRecordSize = 620;
const std::uint8_t kPlaceholder = 0;

int Fail(const char* text, int code) {
  ZEL_TRACE_CHECK(text, code);
  return code;
}

// The StationCore end the process's channel bound to.
std::mutex g_peer_mutex;
bool g_peer_known = false;
rpc::ServerCredentials g_peer;

void SetPeer(rpc::RpcBinding binding) {
  rpc::ServerCredentials creds;
  const bool known = rpc::BindingServerCredentials(binding, &creds);
  std::lock_guard lk(g_peer_mutex);
  g_peer_known = known;
  g_peer = creds;
}

void ClearPeer() {
  std::lock_guard lk(g_peer_mutex);
  g_peer_known = false;
  g_peer = {};
}

// Traces a failed call and gives -1010.
int RpcFailure(rpc::RpcStatus st) {
  ZEL_TRACE_MSG("CZELClientRpcClient", "RPC Error #%d\n", static_cast<int>(st));
  return ZELERROR_LIB_RPC;
}

// A fixed array of N characters from a caller's text: its characters up to
// the first NUL or N, the rest NUL.
template <std::size_t N>
std::array<char16_t, N> FixedText(const char16_t* text) {
  std::array<char16_t, N> out{};
  if (text)
    for (std::size_t i = 0; i < N && text[i]; ++i) out[i] = text[i];
  return out;
}

// Bytes of a NUL-terminated wide text with its terminator.
std::uint32_t TextBytes(const char16_t* text) {
  return static_cast<std::uint32_t>((std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t));
}

// The wire form of a request variant: tag, size, count and bytes; a
// variant with tag 0 (or none) goes empty. False when its bytes cannot be
// sent.
struct WireVariant {
  std::int32_t tag = 0, size = 0, count = 0;
  ByteBlock bytes{&kPlaceholder, 0};
};

bool ToWire(const CZELVariant* v, WireVariant* w) {
  if (!v || v->GetTag() == 0) return true;
  w->tag = static_cast<std::int32_t>(v->GetTag());
  w->size = v->GetDataSize();
  w->count = v->GetDataCount();
  if (w->size == 0 && w->count == 0) return true;
  if (!v->GetData() || w->size < 0 || w->count < 0) return false;
  const std::uint64_t n = static_cast<std::uint64_t>(w->size) * static_cast<std::uint64_t>(w->count);
  if (n > rpc::kRpcMaxMessage / 2) return false;
  w->bytes = ByteBlock{v->GetData(), static_cast<std::uint32_t>(n)};
  return true;
}

// Copies a reply into the caller's variant with the given tag.
int ReplyCopy(int rc, const OutArray& reply, CZELVariant* v, std::uint32_t tag) {
  if (rc != ZELERROR_NO_ERROR || !v) return rc;
  if (reply.count <= 0) return v->Clear();
  if (reply.size <= 0 || !reply.present) return Fail("pData != NULL", ZELERROR_PARAMETER);
  if (!cr::ArrayMatches(reply.size, reply.count, static_cast<std::uint32_t>(reply.data.size())))
    return Fail("size * count == bytes", ZELERROR_PARAMETER);
  return v->Set(tag, reply.size, reply.count, reply.data.data());
}

// The callback procedure: queues the notification for the notifier's
// thread of its type.
std::int32_t Notification(std::int32_t printer, std::int32_t type, std::int32_t tag, std::int32_t size,
                          std::int32_t count, const std::uint8_t* data, std::uint32_t bytes) {
  return ZelGuard([&]() -> int {
    std::unique_ptr<CZELVariant> variant;
    if (tag != 0) {
      if (size <= 0 || count <= 0 || !cr::ArrayMatches(size, count, bytes))
        return Fail("size * count == bytes", ZELERROR_PARAMETER);
      variant.reset(new (std::nothrow) CZELVariant);
      if (!variant) return Fail("pVariant != NULL", ZELERROR_MEMORY);
      const int rc = variant->Set(static_cast<std::uint32_t>(tag), size, count, data);
      if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    }
    auto notifier = CZELClientLibFacade::GetInstance().GetNotifier();
    if (!notifier) return Fail("pNotifier != NULL", ZELERROR_NO_OBJECT);
    return notifier->Notify(type, static_cast<std::uint32_t>(printer), variant.get());
  });
}

// Only the StationCore end the channel bound to may call.
rpc::RpcStatus GuardedNotification(rpc::Reader& in, rpc::Writer& out) {
  const rpc::CallInfo* call = rpc::CurrentCall();
  if (!call || !ZELClientIsStationCorePeer(call->pid, call->uid)) return rpc::kRpcAccessDenied;
  return cr::ClientCallback::Run<&Notification>(in, out);
}

const rpc::ServerStub kCallbackStubs[cr::kCallbackProcedureCount] = {
    {&GuardedNotification, cr::ClientCallback::kMaxBody},
};
const rpc::Interface kCallbackServerInterface{cr::kCallbackInterfaceId, kCallbackStubs, cr::kCallbackProcedureCount};

}  // namespace

bool ZELClientIsStationCorePeer(pid_t pid, uid_t uid) {
  std::lock_guard lk(g_peer_mutex);
  return g_peer_known && g_peer.pid == pid && g_peer.uid == uid;
}

CZELClientRpcClient::CZELClientRpcClient() = default;

CZELClientRpcClient::~CZELClientRpcClient() {
  try {
    // Withdraws the callback binding and stops the callback server, which
    // waits for the notifications in progress.
    client_.reset();
    callback_.reset();
    ClearPeer();
  } catch (...) {
  }
}

// Calls procedure P through the channel's binding.
#define ZEL_CALL(P, ...)                                                                             \
  [&]() -> int {                                                                                     \
    std::int32_t result_ = 0;                                                                        \
    const rpc::RpcStatus st_ = P::Call(client_ ? client_->GetBindingHandle() : nullptr,              \
                                       cr::kClientInterface, &result_ __VA_OPT__(, ) __VA_ARGS__);   \
    return st_ == rpc::kRpcOk ? result_ : RpcFailure(st_);                                           \
  }()

int CZELClientRpcClient::Init(std::int32_t mode) {
  ZEL_TRACE_IN("CZELClientRpcClient::Init");
  const int rc = ZelGuard([&] { return Bind(mode); });
  if (rc != ZELERROR_NO_ERROR) {
    client_.reset();
    callback_.reset();
    has_callback_ = false;
    ClearPeer();
  }
  return rc;
}

int CZELClientRpcClient::Bind(std::int32_t mode) {
  client_ = std::make_unique<CRpcClient>();
  CRpcBindingInfo server_info;
  if (!server_info.Set(cr::kProtocolSequence, u"", cr::kEndpoint)) return Fail("bResult", ZELERROR_LIB_BIND);

  bool bound = false;
  if (mode != ZELObserverMode_None) {
    callback_ = std::make_unique<CRpcBindingInfo>();
    callback_->SetProtocol(cr::kProtocolSequence, u"");
    callback_->SetEndpointFormat(cr::kCallbackEndpointFormat);
    const auto identity = reinterpret_cast<std::uintptr_t>(client_.get());
    callback_->SetUserValue1(static_cast<std::uint32_t>(identity));
    callback_->SetUserValue2(static_cast<std::uint32_t>(static_cast<std::uint64_t>(identity) >> 32));
    CRpcClient* raw = client_.get();
    client_->SetCallbacks(
        [raw](std::int32_t* index) -> int {
          std::int32_t number = 0;
          std::int32_t result = 0;
          rpc::RpcBinding binding = raw->GetBindingHandle();
          const rpc::RpcStatus st = cr::GetCallbackIndex::Call(binding, cr::kClientInterface, &result, &number);
          if (st != rpc::kRpcOk) throw rpc::RpcException{st};
          if (result == ZELERROR_NO_ERROR) {
            *index = number;
            SetPeer(binding);
          }
          return result;
        },
        [raw](const char16_t* protseq, const char16_t* address, const char16_t* endpoint, std::int32_t key,
               std::uint32_t user1, std::uint32_t user2) -> int {
          std::int32_t result = 0;
          const std::uint64_t value = (static_cast<std::uint64_t>(user2) << 32) | user1;
          const rpc::RpcStatus st =
              cr::RegisterCallback::Call(raw->GetBindingHandle(), cr::kClientInterface, &result, protseq,
                                         address ? address : u"", endpoint, key, value);
          if (st != rpc::kRpcOk) throw rpc::RpcException{st};
          return result;
        },
        [raw](std::int32_t key) -> int {
          std::int32_t result = 0;
          const rpc::RpcStatus st =
              cr::UnregisterCallback::Call(raw->GetBindingHandle(), cr::kClientInterface, &result, key);
          if (st != rpc::kRpcOk) throw rpc::RpcException{st};
          return result;
        });
    for (int attempt = 0; attempt < kBindTries && !bound; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(kBindPause);
      bound = client_->BindWithCallback(server_info, &kCallbackServerInterface, *callback_) == 1;
    }
    has_callback_ = bound;
  } else {
    for (int attempt = 0; attempt < kBindTries && !bound; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(kBindPause);
      bound = client_->Binding(server_info, nullptr) == 1;
    }
  }
  if (!bound) return Fail("bResult", ZELERROR_LIB_BIND);

  std::lock_guard lk(index_lock_);
  std::int32_t index = 0;
  const int rc = ZEL_CALL(cr::GetClientIndex, &index);
  if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  client_index_ = index;
  if (!has_callback_) SetPeer(client_->GetBindingHandle());
  return ZELERROR_NO_ERROR;
}

std::int32_t CZELClientRpcClient::GetClientIndex() {
  try {
    std::lock_guard lk(index_lock_);
    return client_index_;
  } catch (...) {
    return 0;
  }
}

std::int32_t CZELClientRpcClient::GetCallbackIndex() {
  if (!has_callback_ || !callback_) return 0;
  return callback_->GetKey();
}

int CZELClientRpcClient::BeginUtilization() { return ZEL_CALL(cr::BeginUtilization); }
int CZELClientRpcClient::QuitUtilization() { return ZEL_CALL(cr::QuitUtilization); }

int CZELClientRpcClient::ConnectPrinter(std::uint32_t printer) {
  return ZEL_CALL(cr::ConnectPrinter, static_cast<std::int32_t>(printer));
}

int CZELClientRpcClient::GetStatus(std::uint32_t printer, CZELVariant* variant, bool directly) {
  if (!variant) return Fail("io_pVariant != NULL", ZELERROR_PARAMETER);
  const std::uint32_t tag = variant->GetTag();
  OutArray reply;
  const int rc = directly ? ZEL_CALL(cr::GetStatusDirectly, static_cast<std::int32_t>(printer),
                                     static_cast<std::int32_t>(tag), &reply)
                          : ZEL_CALL(cr::GetStatus, static_cast<std::int32_t>(printer),
                                     static_cast<std::int32_t>(tag), &reply);
  return ReplyCopy(rc, reply, variant, tag);
}

int CZELClientRpcClient::UpdateStatus(std::uint32_t printer) {
  return ZEL_CALL(cr::UpdateStatus, static_cast<std::int32_t>(printer));
}

bool CZELClientRpcClient::IsConnected(std::uint32_t printer) {
  std::int32_t result = 0;
  const rpc::RpcStatus st = cr::IsConnected::Call(client_ ? client_->GetBindingHandle() : nullptr,
                                                  cr::kClientInterface, &result, static_cast<std::int32_t>(printer));
  if (st != rpc::kRpcOk) {
    RpcFailure(st);
    return false;
  }
  return result != 0;
}

int CZELClientRpcClient::SearchPrinterID(std::uint32_t control_pc, const void* name, std::uint32_t* out) {
  if (!out) return Fail("out_pPrinterID != NULL", ZELERROR_PARAMETER);
  if (!name) return RpcFailure(rpc::kRpcNullRefPointer);
  const auto text = FixedText<64>(static_cast<const char16_t*>(name));
  std::int32_t id = 0;
  const int rc = ZEL_CALL(cr::SearchPrinterID, static_cast<std::int32_t>(control_pc), text.data(), &id);
  if (rc == ZELERROR_NO_ERROR) *out = static_cast<std::uint32_t>(id);
  return rc;
}

int CZELClientRpcClient::AddObserver(std::int32_t type, std::int32_t mode) {
  if (!has_callback_) return Fail("bCallback", ZELERROR_LIB_NO_CALLBACK);
  return ZEL_CALL(cr::AddObserver, type, GetClientIndex(), mode, GetCallbackIndex());
}

int CZELClientRpcClient::RemoveObserver(std::int32_t type, std::int32_t mode) {
  return ZEL_CALL(cr::RemoveObserver, type, GetClientIndex(), mode);
}

int CZELClientRpcClient::RemoveAllObservers(std::int32_t mode) {
  return ZEL_CALL(cr::RemoveAllObservers, GetClientIndex(), mode);
}

int CZELClientRpcClient::BeginPrint(std::uint32_t printer) {
  return ZEL_CALL(cr::BeginPrint, static_cast<std::int32_t>(printer));
}
int CZELClientRpcClient::EndPrint(std::uint32_t printer) {
  return ZEL_CALL(cr::EndPrint, static_cast<std::int32_t>(printer));
}
int CZELClientRpcClient::RegisterPrinter(std::uint32_t printer) {
  return ZEL_CALL(cr::RegisterPrinter, static_cast<std::int32_t>(printer));
}
int CZELClientRpcClient::UnregisterPrinter(std::uint32_t printer) {
  return ZEL_CALL(cr::UnregisterPrinter, static_cast<std::int32_t>(printer));
}

int CZELClientRpcClient::GetPrinterState(std::uint32_t printer, std::int32_t* state) {
  if (!state) return Fail("out_pState != NULL", ZELERROR_PARAMETER);
  std::int32_t value = 0;
  const int rc = ZEL_CALL(cr::GetPrinterState, static_cast<std::int32_t>(printer), &value);
  *state = rc == ZELERROR_NO_ERROR ? value : 8;
  return rc;
}

int CZELClientRpcClient::GetLocalIP(std::uint32_t printer, std::uint32_t* ip) {
  if (!ip) return Fail("out_punIP != NULL", ZELERROR_PARAMETER);
  std::int32_t value = 0;
  const int rc = ZEL_CALL(cr::GetLocalIP, static_cast<std::int32_t>(printer), &value);
  *ip = rc == ZELERROR_NO_ERROR ? static_cast<std::uint32_t>(value) : 0;
  return rc;
}

int CZELClientRpcClient::SetLocalIP(std::uint32_t printer, std::uint32_t ip) {
  return ZEL_CALL(cr::SetLocalIP, static_cast<std::int32_t>(printer), static_cast<std::int32_t>(ip));
}

int CZELClientRpcClient::GetPrinters(std::int32_t kind, std::uint32_t filter, CZELVariant* out) {
  if (!out) return Fail("out_pVariant != NULL", ZELERROR_PARAMETER);
  OutArray reply;
  const int rc = ZEL_CALL(cr::GetPrinters, kind, static_cast<std::int32_t>(filter), &reply);
  return ReplyCopy(rc, reply, out, 1009);
}

int CZELClientRpcClient::SearchNewPrinter(std::int32_t seconds, CZELVariant* out) {
  if (!out) return Fail("out_pVariant != NULL", ZELERROR_PARAMETER);
  OutArray reply;
  const int rc = ZEL_CALL(cr::SearchNewPrinter, seconds, &reply);
  return ReplyCopy(rc, reply, out, 1009);
}

int CZELClientRpcClient::ReplyEvent(std::uint32_t printer, CZELVariant* reply) {
  if (!reply || reply->GetTag() != 8001 || !reply->GetData())
    return Fail("in_pVariant != NULL && tag == ZELTag_Event_EventReply", ZELERROR_PARAMETER);
  WireVariant w;
  if (!ToWire(reply, &w)) return Fail("pSendBuf != NULL", ZELERROR_PARAMETER);
  return ZEL_CALL(cr::ReplyEvent, static_cast<std::int32_t>(printer), w.size, w.count, w.bytes);
}

int CZELClientRpcClient::SetEventReceiver(std::uint32_t printer, std::int32_t flag) {
  return ZEL_CALL(cr::SetEventReceiver, static_cast<std::int32_t>(printer), flag);
}

int CZELClientRpcClient::SyncOrder(bool universal, std::uint32_t printer, std::uint32_t id, CZELVariant* variant) {
  WireVariant w;
  if (!ToWire(variant, &w)) return Fail("pSendBuf != NULL", ZELERROR_PARAMETER);
  std::int32_t tag = w.tag;
  OutArray reply;
  const auto p = static_cast<std::int32_t>(printer);
  const auto i = static_cast<std::int32_t>(id);
  const int rc = universal
                     ? ZEL_CALL(cr::OrderUniversal, p, i, &tag, w.size, w.count, w.bytes, &reply, GetClientIndex())
                     : ZEL_CALL(cr::OrderMaintenance, p, i, &tag, w.size, w.count, w.bytes, &reply, GetClientIndex());
  return ReplyCopy(rc, reply, variant, static_cast<std::uint32_t>(tag));
}

int CZELClientRpcClient::AsyncOrder(bool universal, std::uint32_t printer, std::uint32_t id,
                                    const CZELVariant* variant) {
  if (!has_callback_) return Fail("bCallback", ZELERROR_LIB_NO_CALLBACK);
  WireVariant w;
  if (!ToWire(variant, &w) || (w.tag != 0 && w.bytes.size == 0))
    return Fail("pSendBuf != NULL", ZELERROR_PARAMETER);
  const auto p = static_cast<std::int32_t>(printer);
  const auto i = static_cast<std::int32_t>(id);
  return universal ? ZEL_CALL(cr::OrderUniversalAsync, p, i, w.tag, w.size, w.count, w.bytes, GetClientIndex(),
                              GetCallbackIndex())
                   : ZEL_CALL(cr::OrderMaintenanceAsync, p, i, w.tag, w.size, w.count, w.bytes, GetClientIndex(),
                              GetCallbackIndex());
}

int CZELClientRpcClient::OrderMaintenance(std::uint32_t printer, std::uint32_t id, CZELVariant* variant) {
  return SyncOrder(false, printer, id, variant);
}
int CZELClientRpcClient::OrderUniversal(std::uint32_t printer, std::uint32_t id, CZELVariant* variant) {
  return SyncOrder(true, printer, id, variant);
}
int CZELClientRpcClient::OrderMaintenanceAsync(std::uint32_t printer, std::uint32_t id, const CZELVariant* variant) {
  return AsyncOrder(false, printer, id, variant);
}
int CZELClientRpcClient::OrderUniversalAsync(std::uint32_t printer, std::uint32_t id, const CZELVariant* variant) {
  return AsyncOrder(true, printer, id, variant);
}

int CZELClientRpcClient::CtrlPCTime(std::uint32_t control_pc, std::int32_t kind, std::int64_t* time) {
  if (!time) return Fail("io_pTime != NULL", ZELERROR_PARAMETER);
  return ZEL_CALL(cr::CtrlPCTime, static_cast<std::int32_t>(control_pc), kind, time);
}

int CZELClientRpcClient::Lock(std::uint32_t printer, std::int32_t type) {
  return ZEL_CALL(cr::Lock, static_cast<std::int32_t>(printer), type, GetClientIndex());
}

int CZELClientRpcClient::Unlock(std::uint32_t printer, std::int32_t type) {
  return ZEL_CALL(cr::Unlock, static_cast<std::int32_t>(printer), type, GetClientIndex());
}

int CZELClientRpcClient::StartCtrlPC(const ZELClientTargetInfo* target) {
  if (!target) return Fail("in_pTargetInfo != NULL", ZELERROR_PARAMETER);
  return ZEL_CALL(cr::StartCtrlPC, target, GetClientIndex());
}

int CZELClientRpcClient::Checkup(std::uint32_t printer, std::uint32_t argument) {
  return ZEL_CALL(cr::Checkup, static_cast<std::int32_t>(printer), static_cast<std::int32_t>(argument),
                  GetClientIndex());
}

int CZELClientRpcClient::SendProductData(std::uint32_t printer, std::int32_t kind, const void* data) {
  if (!data) return Fail("in_pProductData != NULL", ZELERROR_PARAMETER);
  const std::uint32_t bytes = kind == 0 ? kProductRecordSize : TextBytes(static_cast<const char16_t*>(data));
  return ZEL_CALL(cr::SendProductData, static_cast<std::int32_t>(printer), kind, static_cast<std::int32_t>(bytes),
                  ByteBlock{data, bytes}, GetClientIndex());
}

int CZELClientRpcClient::SendPrintData(std::uint32_t printer, const char16_t* product, std::int32_t page_kind,
                                       const void* page, std::int32_t data_kind, const char16_t* data,
                                       std::int32_t argument) {
  if (!page || !data) return Fail("in_pPageInfo != NULL && in_pPrintData != NULL", ZELERROR_PARAMETER);
  if (!product) return RpcFailure(rpc::kRpcNullRefPointer);
  const auto id = FixedText<64>(product);
  const std::uint32_t page_bytes = page_kind == 0 ? kPageRecordSize : TextBytes(static_cast<const char16_t*>(page));
  const std::uint32_t data_bytes = TextBytes(data);
  return ZEL_CALL(cr::SendPrintData, static_cast<std::int32_t>(printer), id.data(), page_kind,
                  static_cast<std::int32_t>(page_bytes), ByteBlock{page, page_bytes}, data_kind,
                  static_cast<std::int32_t>(data_bytes), ByteBlock{data, data_bytes}, argument, GetClientIndex());
}

int CZELClientRpcClient::CtrlPrintStatus(std::uint32_t printer, const char16_t* product, std::int32_t kind,
                                         std::int32_t argument, const char16_t* text) {
  if (!product || !text) return RpcFailure(rpc::kRpcNullRefPointer);
  const auto id = FixedText<64>(product);
  const auto body = FixedText<512>(text);
  return ZEL_CALL(cr::CtrlPrintStatus, static_cast<std::int32_t>(printer), id.data(), kind, argument, body.data(),
                  GetClientIndex());
}

int CZELClientRpcClient::PrinterRequest(std::uint32_t printer, std::int32_t request, const CZELVariant* variant) {
  WireVariant w;
  if (!ToWire(variant, &w))
    return Fail("((nSendSize == 0 && nSendCount == 0) || (pSendBuf != NULL))", ZELERROR_PARAMETER);
  return ZEL_CALL(cr::PrinterRequest, static_cast<std::int32_t>(printer), request, w.tag, w.size, w.count, w.bytes,
                  GetClientIndex());
}

#undef ZEL_CALL
