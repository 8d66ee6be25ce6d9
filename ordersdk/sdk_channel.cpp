#include "ordersdk/sdk_channel.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "common/rpc_binding_info.h"
#include "common/rpc_client.h"
#include "ordersdk/sdk_trace.h"
#include "platform/rpc_server_runtime.h"
#include "stationagent/sdk_interface.h"

using namespace zel::rpc;
namespace sdk = cpssdk;

namespace ordersdk {
namespace {

constexpr int kNoError = 0;
constexpr int kRpcFailed = -1009;
constexpr const char* kSource = "ZELIFRPC";

// Serialises opening and closing.
std::mutex g_open_close;
// Every outgoing procedure runs under it; the client is swapped under it.
std::recursive_mutex g_call;
std::unique_ptr<CRpcClient> g_client;
std::atomic<std::uint32_t> g_index{0};

// The StationAgent process the channel connected to: only it may call back.
std::mutex g_peer_mu;
ServerCredentials g_peer{};
bool g_peer_known = false;

std::mutex g_deliveries_mu;
Deliveries g_deliveries{};

Deliveries CurrentDeliveries() {
  std::lock_guard lk(g_deliveries_mu);
  return g_deliveries;
}

void RememberPeer(RpcBinding binding) {
  ServerCredentials c;
  if (!BindingServerCredentials(binding, &c)) return;
  std::lock_guard lk(g_peer_mu);
  g_peer = c;
  g_peer_known = true;
}

bool CallerIsPeer() {
  const CallInfo* call = CurrentCall();
  if (!call) return false;
  std::lock_guard lk(g_peer_mu);
  return g_peer_known && call->pid == g_peer.pid && call->uid == g_peer.uid;
}

std::int32_t OnProcessState(std::int32_t printer, std::int16_t type, std::int32_t task, std::int32_t page) {
  const Deliveries d = CurrentDeliveries();
  return d.progress ? d.progress(static_cast<std::uint32_t>(printer), type, static_cast<std::uint32_t>(task),
                                 static_cast<std::uint32_t>(page))
                    : kNoError;
}

std::int32_t OnPrinterEvent(std::int32_t printer, std::uint8_t on, const SZELEventInfo* event) {
  const Deliveries d = CurrentDeliveries();
  return d.event ? d.event(static_cast<std::uint32_t>(printer), on, event) : kNoError;
}

std::int32_t OnStateChange(std::int32_t printer, const SZELStatusInfo* now, const SZELStatusInfo* before) {
  const Deliveries d = CurrentDeliveries();
  return d.state_change ? d.state_change(static_cast<std::uint32_t>(printer), now, before) : kNoError;
}

std::int32_t OnAlive(std::int32_t) { return kNoError; }

// A callback procedure served only to the StationAgent process the
// channel is connected to; any other caller gets an access error.
template <class P, auto Routine>
RpcStatus PeerOnly(Reader& in, Writer& out) {
  if (!CallerIsPeer()) {
    const CallInfo* call = CurrentCall();
    SDK_TRACE(kSource, "CallbackServer", "", "caller pid %d refused", call ? static_cast<int>(call->pid) : 0);
    return kRpcAccessDenied;
  }
  return P::template Run<Routine>(in, out);
}

const ServerStub kCallbackStubs[] = {
    {&PeerOnly<sdk::CallbackProcessState, &OnProcessState>, sdk::CallbackProcessState::kMaxBody},
    {&PeerOnly<sdk::CallbackPrinterEvent, &OnPrinterEvent>, sdk::CallbackPrinterEvent::kMaxBody},
    {&PeerOnly<sdk::CallbackStateChange, &OnStateChange>, sdk::CallbackStateChange::kMaxBody},
    {&PeerOnly<sdk::CallbackAlive, &OnAlive>, sdk::CallbackAlive::kMaxBody},
};
const Interface kCallbackServer{sdk::kCallbackInterfaceId, kCallbackStubs, sdk::kCallbackProcedureCount};
const Interface kService{sdk::kInterfaceId, nullptr, sdk::kProcedureCount};

// Runs a procedure over the present binding under the call lock.
template <class P, class... A>
int Call(A... args) {
  std::lock_guard lk(g_call);
  RpcBinding binding = g_client ? g_client->GetBindingHandle() : nullptr;
  if (!binding) return kRpcFailed;
  std::int32_t result = 0;
  const RpcStatus st = P::Call(binding, kService, &result, args...);
  if (st != kRpcOk) {
    SDK_TRACE(kSource, "Call", "", "RPC Error #%d", static_cast<int>(st));
    return kRpcFailed;
  }
  return result;
}

std::int32_t S(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// Builds the client and connects: procedure 0, the callback server, procedure 1.
int CreateRpcClient(std::unique_ptr<CRpcClient>* out, CRpcBindingInfo& server, CRpcBindingInfo& callback) {
  std::unique_ptr<CRpcClient> client(new (std::nothrow) CRpcClient);
  if (!client) {
    SDK_BAIL(kSource, "*out_ppRpcClient != NULL");
    return -1003;
  }
  CRpcClient* c = client.get();
  c->SetCallbacks(
      [c](std::int32_t* index) -> int {
        std::uint32_t value = 0;
        std::int32_t result = 0;
        const RpcStatus st = sdk::GetClientIndex::Call(c->GetBindingHandle(), kService, &result, &value);
        if (st != kRpcOk) throw RpcException{st};
        RememberPeer(c->GetBindingHandle());
        *index = static_cast<std::int32_t>(value);
        return result;
      },
      [c](const char16_t* protseq, const char16_t* address, const char16_t* endpoint, std::int32_t key,
          std::uint32_t user1, std::uint32_t user2) -> int {
        _SZELRpcBindingInfo record{protseq, address, endpoint, static_cast<std::uint32_t>(key),
                                   (std::uint64_t{user2} << 32) | user1};
        std::int32_t result = 0;
        const RpcStatus st = sdk::Connect::Call(c->GetBindingHandle(), kService, &result, &record);
        if (st != kRpcOk) throw RpcException{st};
        return result;
      },
      [c](std::int32_t key) -> int {
        std::int32_t result = 0;
        const RpcStatus st = sdk::Disconnect::Call(c->GetBindingHandle(), kService, &result, key);
        if (st != kRpcOk) throw RpcException{st};
        return result;
      });
  const bool started = c->BindWithCallback(server, &kCallbackServer, callback) == 1;
  *out = std::move(client);
  if (!started) {
    SDK_TRACE(kSource, "CZELIFRPC::CreateRpcClient", "", "bRet != false, %d", kRpcFailed);
    return kRpcFailed;
  }
  return kNoError;
}

void CopyText(char16_t* field, std::size_t units, const char16_t* text) {
  std::size_t n = 0;
  if (text)
    while (n + 1 < units && text[n]) ++n;
  if (n) std::memcpy(field, text, n * sizeof(char16_t));
  field[n] = 0;
}

}  // namespace

void BuildPageRecord(const PageRequest& page, void* out) {
  SZELPagePrintInfo r;
  std::memset(&r, 0, sizeof r);
  r.nStructureVersion = 0x40000;
  if (page.pix_rect) std::memcpy(&r.stBandRect, page.pix_rect, sizeof r.stBandRect);
  if (page.pix_input) std::memcpy(&r.stImageSize, page.pix_input, sizeof r.stImageSize);
  r.nColorDepth = 24;
  r.nPrintCount = S(page.print_num);
  CopyText(r.strBackPrint1, 128, page.back_print1);
  CopyText(r.strBackPrint2, 128, page.back_print2);
  r.nResolution = S(page.resolution);
  r.eRotateAngle = page.rotate;
  r.bBorderless = page.borderless;
  r.eFittingType = page.fitting;
  std::memcpy(out, &r, sizeof r);
}

bool ChannelOpen() {
  ChannelClose();
  std::lock_guard oc(g_open_close);
  {
    std::lock_guard lk(g_call);
    if (g_client) return true;  // another thread opened meanwhile
  }
  try {
    CRpcBindingInfo server;
    if (!server.Set(sdk::kProtocolSequence, u"", sdk::kEndpoint) || !server.GetStringBinding()) {
      SDK_TRACE(kSource, "CZELIFRPC::MakeServerBindingInfo", "", "bRet != false, %d", kRpcFailed);
      return false;
    }
    CRpcBindingInfo callback;
    if (!callback.Set(sdk::kProtocolSequence, u"", u"\\Pipe\\NPC_02_0")) {
      SDK_TRACE(kSource, "CZELIFRPC::MakeCallbackBindingInfo", "", "bRet != false, %d", kRpcFailed);
      return false;
    }
    callback.SetEndpointFormat(u"\\Pipe\\NPC_02_%0d");
    callback.SetKey(0);
    std::unique_ptr<CRpcClient> client;
    const int rc = CreateRpcClient(&client, server, callback);
    std::lock_guard lk(g_call);
    g_client = std::move(client);
    g_index = rc == kNoError ? static_cast<std::uint32_t>(callback.GetKey()) : 0;
    if (rc != kNoError) SDK_BAIL(kSource, "nResult == ZELERROR_NO_ERROR");
    return rc == kNoError;
  } catch (...) {
    SDK_TRACE(kSource, "CZELIFRPC::Open", "exception: ", "\"unknown\"");
    return false;
  }
}

void ChannelClose() {
  std::lock_guard oc(g_open_close);
  std::unique_ptr<CRpcClient> client;
  std::uint32_t index = 0;
  {
    std::lock_guard lk(g_call);
    client = std::move(g_client);
    index = g_index.exchange(0);
  }
  if (!client) return;
  try {
    if (index != 0) {
      std::int32_t result = 0;
      const RpcStatus st = sdk::BeforeDisconnect::Call(client->GetBindingHandle(), kService, &result, S(index));
      if (st != kRpcOk || result != kNoError)
        SDK_TRACE(kSource, "CZELIFRPC::NotifyBeforeDisconnect", "", "error %d",
                  st != kRpcOk ? kRpcFailed : static_cast<int>(result));
      // Procedure 2, then the callback interface goes once its calls end;
      // the process keeps listening.
      client->Finalize(false);
    } else {
      // Half open: nothing to withdraw from.
      client->SetCallbacks(nullptr, nullptr, nullptr);
      client->Finalize(true);
    }
  } catch (...) {
    SDK_TRACE(kSource, "CZELIFRPC::Close", "exception: ", "\"unknown\"");
  }
  client.reset();
}

std::uint32_t ChannelClientIndex() { return g_index.load(); }

std::unique_lock<std::recursive_mutex> LockCalls() { return std::unique_lock(g_call); }

int CallOpenPrinter(std::uint32_t serial) {
  return Call<sdk::OpenPrinter>(S(g_index), S(serial), std::uint8_t{0});
}
int CallClosePrinter(std::uint32_t serial) { return Call<sdk::ClosePrinter>(S(g_index), S(serial)); }
int CallLockPrinterQue(std::uint32_t serial, std::uint32_t* task) {
  std::int32_t value = S(*task);
  const int rc = Call<sdk::LockPrinterQue>(S(g_index), S(serial), std::uint8_t{0}, &value);
  *task = static_cast<std::uint32_t>(value);
  return rc;
}
int CallUnLockPrinterQue(std::uint32_t serial, std::uint32_t task) {
  return Call<sdk::UnLockPrinterQue>(S(g_index), S(serial), S(task));
}
int CallGetPrinterNum(std::int32_t* count) { return Call<sdk::GetPrinterNum>(S(g_index), count); }
int CallGetPrinterList(std::int32_t index, void* record608) {
  SZELPrinterInfo record;
  std::memcpy(&record, record608, sizeof record);
  const int rc = Call<sdk::GetPrinterList>(S(g_index), index, &record);
  std::memcpy(record608, &record, sizeof record);
  return rc;
}
int CallGetPrintCountInformation(std::uint32_t serial, std::int32_t* unsent, std::int32_t* queued,
                                 std::int32_t* sent, std::int32_t* received) {
  return Call<sdk::GetPrintCountInformation>(S(g_index), S(serial), unsent, queued, sent, received);
}
int CallSetPrinterEventReaction(std::uint32_t serial, const void* event48, const void* reply16) {
  SZELEventInfo event;
  SZELEventReplyInfo reply;
  std::memcpy(&event, event48, sizeof event);
  std::memcpy(&reply, reply16, sizeof reply);
  return Call<sdk::SetPrinterEventReaction>(S(g_index), S(serial), &event, &reply);
}
int CallPrintPage(const PageRequest& page, std::uint32_t* page_id) {
  SZELSize pix{}, mm{};
  std::memcpy(&pix, page.pix_output, sizeof pix);
  std::memcpy(&mm, page.mm_output, sizeof mm);
  SZELPagePrintInfo record;
  BuildPageRecord(page, &record);
  char16_t name[1024] = {};
  CopyText(name, 1024, page.image_name);
  std::int32_t id = S(*page_id);
  const int rc = Call<sdk::PrintPage>(S(g_index), S(page.serial), S(page.task), page.magazine_select,
                                      page.magazine_id, page.quality, page.paper_surface, page.paper_type, &pix, &mm,
                                      &record, page.image_type, name, S(page.map_offset), &id);
  *page_id = static_cast<std::uint32_t>(id);
  return rc;
}
int CallPrintCancel(std::uint32_t serial, std::uint32_t task, std::uint32_t page_id) {
  return Call<sdk::PrintCancel>(S(g_index), S(serial), S(task), S(page_id));
}
int CallMoveUpSorterTray(std::uint32_t serial, std::uint32_t task) {
  return Call<sdk::MoveUpSorterTray>(S(g_index), S(serial), S(task));
}
int CallGetPrinterInformation(std::uint32_t serial, std::int32_t id, std::uint32_t size, void* buffer) {
  return Call<sdk::GetPrinterInformation>(S(g_index), S(serial), id,
                                          MutableBlock{buffer, static_cast<std::int32_t>(size)});
}

void SetDeliveries(const Deliveries& deliveries) {
  std::lock_guard lk(g_deliveries_mu);
  g_deliveries = deliveries;
}

}  // namespace ordersdk
