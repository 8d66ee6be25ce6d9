#include "stationagent/cps_rpc_server.h"

#include <new>
#include <shared_mutex>

#include "common/errors.h"
#include "common/rpc_binding_info.h"
#include "common/rpc_client.h"
#include "common/trace.h"
#include "stationagent/cps_errors.h"
#include "stationagent/sdk_interface.h"
#include "stationagent/sdk_procedures.h"

using namespace zel;

namespace {

constexpr unsigned kMaxCalls = 1234;
constexpr unsigned kEndpointCalls = 10;

std::mutex g_instance_lock;
CZELCPSRPCServer* g_instance = nullptr;
// Held shared by whoever uses the instance from outside a procedure (the
// callback calls, the counts), exclusively while the instance goes.
std::shared_mutex g_use_lock;

}  // namespace

struct CZELCPSRPCServer::Client {
  CRpcClient rpc;
};

CZELCPSRPCServer* CZELCPSRPCServer::GetInstance() {
  std::lock_guard lk(g_instance_lock);
  if (!g_instance) g_instance = new (std::nothrow) CZELCPSRPCServer;
  return g_instance;
}

CZELCPSRPCServer* CZELCPSRPCServer::PeekInstance() {
  std::lock_guard lk(g_instance_lock);
  return g_instance;
}

void CZELCPSRPCServer::DeleteInstance() {
  CZELCPSRPCServer* server = PeekInstance();
  if (!server) return;
  // Calls in progress end first; they still find the server meanwhile.
  server->Finalize(true);
  std::unique_lock use(g_use_lock);
  {
    std::lock_guard lk(g_instance_lock);
    if (g_instance == server) g_instance = nullptr;
  }
  delete server;
}

CZELCPSRPCServer::CZELCPSRPCServer() = default;

CZELCPSRPCServer::~CZELCPSRPCServer() {
  Finalize(true);
  std::map<std::int32_t, std::shared_ptr<Client>> gone;
  {
    std::lock_guard lk(registry_lock_);
    gone.swap(clients_);
    owners_.clear();
    counter_ = 0;
  }
}

bool CZELCPSRPCServer::Listen() {
  std::lock_guard lk(g_instance_lock);
  const int rc = ZelGuard([&]() -> int {
    CRpcBindingInfo info;
    if (!info.Set(cpssdk::kProtocolSequence, u"", cpssdk::kEndpoint)) return ZELERROR_CPS_RPC;
    if (!Binding(&SdkServerInterface(), info, kEndpointCalls)) return ZELERROR_CPS_RPC;
    if (!CRpcServer::Listen(1, kMaxCalls, true)) return ZELERROR_CPS_RPC;
    return ZELERROR_NO_ERROR;
  });
  return rc == ZELERROR_NO_ERROR;
}

std::int32_t CZELCPSRPCServer::ClientAtIndex(int n) {
  std::lock_guard lk(registry_lock_);
  if (n < 0) return 0;
  for (const auto& [id, client] : clients_) {
    if (!client->rpc.GetBindingHandle()) continue;
    if (n-- == 0) return id;
  }
  return 0;
}

int CZELCPSRPCServer::CountRegisteredClients() {
  std::shared_lock use(g_use_lock);
  CZELCPSRPCServer* server = PeekInstance();
  return server ? server->RegisteredClientCount() : 0;
}

int CZELCPSRPCServer::RegisteredClientCount() {
  std::lock_guard lk(registry_lock_);
  int count = 0;
  for (const auto& e : clients_)
    if (e.second->rpc.GetBindingHandle()) ++count;
  return count;
}

std::int32_t CZELCPSRPCServer::NewClientIndex(pid_t owner) {
  std::lock_guard lk(registry_lock_);
  const std::int32_t id = ++counter_;
  owners_[id] = owner;
  return id;
}

int CZELCPSRPCServer::RegisterClient(const _SZELRpcBindingInfo& record, pid_t caller) {
  const auto id = static_cast<std::int32_t>(record.nClientIndex);
  if (!record.pszProtocolSequence || !record.pszNetworkAddress || !record.pszEndpoint) return ZELERROR_PARAMETER;
  // Only the callback server of the caller's own connection is bound.
  if (std::u16string_view(record.pszProtocolSequence) != cpssdk::kProtocolSequence ||
      record.pszNetworkAddress[0] != 0 || record.pszEndpoint != cpssdk::CallbackEndpoint(id)) {
    ZEL_TRACE_CHECK("IsOwnCallbackEndpoint(in_stBindingInfo)", ZELERROR_PARAMETER);
    return ZELERROR_PARAMETER;
  }
  {
    std::lock_guard lk(registry_lock_);
    auto owner = owners_.find(id);
    if (owner == owners_.end() || owner->second != caller) {
      ZEL_TRACE_CHECK("IsOwnConnection(in_stBindingInfo.nClientIndex)", ZELERROR_PARAMETER);
      return ZELERROR_PARAMETER;
    }
  }
  std::shared_ptr<Client> client(new (std::nothrow) Client);
  if (!client) return ZELERROR_MEMORY;
  CRpcBindingInfo info(record.pszProtocolSequence, record.pszNetworkAddress, record.pszEndpoint, id,
                       static_cast<std::uint32_t>(record.llValue), static_cast<std::uint32_t>(record.llValue >> 32));
  client->rpc.Binding(info, nullptr);
  std::shared_ptr<Client> replaced;
  std::lock_guard lk(registry_lock_);
  replaced = std::move(clients_[id]);
  clients_[id] = std::move(client);
  return ZELERROR_NO_ERROR;
}

int CZELCPSRPCServer::UnregisterClient(std::int32_t connection) {
  std::shared_ptr<Client> gone;
  std::lock_guard lk(registry_lock_);
  auto it = clients_.find(connection);
  if (it == clients_.end()) return ZELERROR_STATE;
  gone = std::move(it->second);
  clients_.erase(it);
  owners_.erase(connection);
  return ZELERROR_NO_ERROR;
}

bool CZELCPSRPCServer::IsRegistered(std::int32_t connection, pid_t caller) {
  std::lock_guard lk(registry_lock_);
  auto it = clients_.find(connection);
  if (it == clients_.end() || !it->second->rpc.GetBindingHandle()) return false;
  auto owner = owners_.find(connection);
  return owner != owners_.end() && owner->second == caller;
}

bool CZELCPSRPCServer::IsOtherPeers(std::int32_t connection, pid_t caller) {
  std::lock_guard lk(registry_lock_);
  auto owner = owners_.find(connection);
  return owner != owners_.end() && owner->second != caller;
}

std::shared_ptr<CZELCPSRPCServer::Client> CZELCPSRPCServer::FindClient(std::int32_t connection) {
  std::lock_guard lk(registry_lock_);
  auto it = clients_.find(connection);
  return it == clients_.end() ? nullptr : it->second;
}

namespace {

// Runs one callback call on the client's binding: its answer, or -1009.
template <class P, class... A>
int CallClient(std::int32_t connection, A... args) {
  std::shared_lock use(g_use_lock);
  CZELCPSRPCServer* server = CZELCPSRPCServer::PeekInstance();
  if (!server) return ZELERROR_CPS_RPC;
  return server->WithClientBinding(connection, [&](zel::rpc::RpcBinding binding) -> int {
    std::int32_t result = 0;
    const zel::rpc::RpcStatus st = P::Call(binding, cpssdk::kCallbackClientInterface, &result, args...);
    if (st != zel::rpc::kRpcOk) {
      ZEL_TRACE_MSG("CZELCPSRPCServer::CallClient", "RPC Error #%d", static_cast<int>(st));
      return ZELERROR_CPS_RPC;
    }
    return result;
  });
}

}  // namespace

int CZELCPSRPCServer::WithClientBinding(std::int32_t connection, const std::function<int(zel::rpc::RpcBinding)>& fn) {
  std::shared_ptr<Client> client = FindClient(connection);
  if (!client || !client->rpc.GetBindingHandle()) return ZELERROR_CPS_RPC;
  try {
    return fn(client->rpc.GetBindingHandle());
  } catch (...) {
    return ZELERROR_CPS_RPC;
  }
}

int CZELCPSRPCServer::CallProcessState(std::int32_t connection, std::int32_t printer, std::int16_t type,
                                       std::int32_t task, std::int32_t page) {
  return CallClient<cpssdk::CallbackProcessState>(connection, printer, type, task, page);
}

int CZELCPSRPCServer::CallPrinterEvent(std::int32_t connection, std::int32_t printer, bool on,
                                       const SZELEventInfo& event) {
  return CallClient<cpssdk::CallbackPrinterEvent>(connection, printer, static_cast<std::uint8_t>(on ? 1 : 0), &event);
}

int CZELCPSRPCServer::CallStateChange(std::int32_t connection, std::int32_t printer, const SZELStatusInfo& status0,
                                      const SZELStatusInfo& status1) {
  return CallClient<cpssdk::CallbackStateChange>(connection, printer, &status0, &status1);
}

int CZELCPSRPCServer::CallAlive(std::int32_t connection, std::int32_t printer) {
  return CallClient<cpssdk::CallbackAlive>(connection, printer);
}
