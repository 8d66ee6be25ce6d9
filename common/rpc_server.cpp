#include "common/rpc_server.h"

#include <new>

#include "common/errors.h"
#include "common/rpc_client.h"
#include "common/trace.h"
#include "platform/rpc_server_runtime.h"
#include "platform/text.h"

using namespace zel::rpc;

CRpcServer::CRpcServer() = default;

CRpcServer::~CRpcServer() { Finalize(true); }

int CRpcServer::Initialize() { return 1; }

int CRpcServer::Finalize(bool stop_listening) {
  const Interface* if_spec = nullptr;
  RpcBinding own = nullptr;
  {
    std::lock_guard lk(m_Lock);
    m_Clients.clear();
    if_spec = m_IfSpec;
    own = m_hBinding;
  }
  if (if_spec) {
    if (stop_listening && own && ServerIsListening(own) == kRpcOk) ServerStopListening(own);
    // The lock is not held while calls in progress end: they may add or
    // remove clients themselves.
    ServerUnregisterInterface(if_spec, true);
  }
  std::lock_guard lk(m_Lock);
  m_Clients.clear();
  if (if_spec && m_IfSpec == if_spec) m_IfSpec = nullptr;
  if (m_hBinding) BindingFree(&m_hBinding);
  m_nClientCounter = 0;
  return 1;
}

int CRpcServer::Binding(const Interface* if_spec, CRpcBindingInfo& info, unsigned max_calls) {
  RpcStatus status = 0;
  bool bound = [&] {
    if (m_IfSpec != nullptr) {
      ZEL_TRACE_WORD("m_IfSpec == NULL", "error");
      return false;
    }
    status = ServerUseEndpoint(info.GetProtocol(), max_calls, info.GetEndpoint());
    if (status != kRpcOk) {
      ZEL_TRACE_WORD("nResult == RPC_S_OK", "error");
      return false;
    }
    status = ServerRegisterInterface(if_spec);
    if (status != kRpcOk) {
      ZEL_TRACE_WORD("nResult == RPC_S_OK", "error");
      return false;
    }
    status = ServerRegisterAuthInfo(nullptr, kAuthnWinNT);
    if (status != kRpcOk) {
      ZEL_TRACE_WORD("nResult == RPC_S_OK", "error");
      return false;
    }
    m_IfSpec = if_spec;
    status = BindingFromStringBinding(info.GetStringBinding(), &m_hBinding);
    if (status != kRpcOk) {
      ZEL_TRACE_WORD("nResult == RPC_S_OK", "errorWithFinalize");
      Finalize(true);
      return false;
    }
    m_BindingInfo = info;
    status = ServerResolveBinding(m_hBinding, if_spec);
    if (status != kRpcOk) {
      ZEL_TRACE_WORD("nResult == RPC_S_OK", "errorWithFinalize");
      Finalize(true);
      return false;
    }
    return true;
  }();
  if (bound) return 1;
  const char16_t* text = info.GetStringBinding();
  ZEL_TRACE_MSG("CRpcServer::Binding", "CRpcServer::Binding : %s error#%d",
                text ? zel::ToUtf8(text).c_str() : "(null)", static_cast<int>(status));
  return 0;
}

int CRpcServer::Listen(unsigned min_call_threads, unsigned max_calls, bool dont_wait) {
  RpcStatus status = ServerListen(min_call_threads, max_calls, dont_wait);
  if (status == kRpcOk || status == kRpcAlreadyListening) return 1;
  ZEL_TRACE_MSG("CRpcServer::Listen", "CRpcServer::Listen : error#%d", static_cast<int>(status));
  return 0;
}

int CRpcServer::AddClient(const char16_t* protseq, const char16_t* network_address, const char16_t* endpoint,
                          std::int32_t key, std::uint32_t user1, std::uint32_t user2) {
  std::shared_ptr<CRpcClient> client(new (std::nothrow) CRpcClient);
  if (!client) return zel::ZELERROR_MEMORY;
  CRpcBindingInfo info(protseq, network_address, endpoint, key, user1, user2);
  std::lock_guard lk(m_Lock);
  client->Binding(info, nullptr);
  m_Clients[info.GetKey()] = std::move(client);
  return zel::ZELERROR_NO_ERROR;
}

RpcBinding CRpcServer::GetClientBinding(std::int32_t key) {
  std::lock_guard lk(m_Lock);
  auto it = m_Clients.find(key);
  return it == m_Clients.end() ? nullptr : it->second->GetBindingHandle();
}

std::shared_ptr<CRpcClient> CRpcServer::GetClient(std::int32_t key) {
  std::lock_guard lk(m_Lock);
  auto it = m_Clients.find(key);
  return it == m_Clients.end() ? nullptr : it->second;
}

int CRpcServer::RemoveClient(std::int32_t key) {
  std::lock_guard lk(m_Lock);
  auto it = m_Clients.find(key);
  if (it == m_Clients.end()) return zel::ZELERROR_STATE;
  it->second.reset();
  m_Clients.erase(it);
  return zel::ZELERROR_NO_ERROR;
}
