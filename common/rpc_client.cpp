#include "common/rpc_client.h"

#include <new>

#include "common/errors.h"
#include "common/rpc_server.h"
#include "common/trace.h"
#include "platform/rpc_server_runtime.h"
#include "platform/text.h"

using namespace zel::rpc;

namespace {

// Runs an owner's operation: -1005 when it is not set, -1010 when it raised.
template <class F, class... A>
int GuardedOperation(const char* method, const F& fn, A&&... args) {
  if (!fn) return zel::ZELERROR_NO_OBJECT;
  try {
    return fn(std::forward<A>(args)...);
  } catch (const RpcException& e) {
    ZEL_TRACE_MSG(method, "RPC Error #%d\n", static_cast<int>(e.code));
  } catch (...) {
    ZEL_TRACE_MSG(method, "RPC Error #%d\n", static_cast<int>(kRpcCallFailed));
  }
  return kRpcOperationException;
}

}  // namespace

CRpcClient::CRpcClient() = default;

CRpcClient::~CRpcClient() { Finalize(true); }

int CRpcClient::Binding(CRpcBindingInfo& info, RpcBinding* handle_var) {
  if (m_hBinding) BindingFree(&m_hBinding);
  RpcBinding handle = nullptr;
  const char16_t* text = info.GetStringBinding();
  RpcStatus status = BindingFromStringBinding(text, &handle);
  if (status != kRpcOk) {
    ZEL_TRACE_WORD("nResult == RPC_S_OK", "error");
  } else {
    status = BindingSetAuthInfo(handle, kAuthnLevelPacketPrivacy, kAuthnWinNT);
    if (status != kRpcOk) {
      ZEL_TRACE_WORD("nResult == RPC_S_OK", "error");
      BindingFree(&handle);
    }
  }
  if (status == kRpcOk) {
    m_hBinding = handle;
    m_BindingInfo = info;
    if (handle_var) *handle_var = handle;
    return 1;
  }
  ZEL_TRACE_MSG("CRpcClient::Binding", "CRpcClient::Binding : %s error#%d",
                text ? zel::ToUtf8(text).c_str() : "(null)", static_cast<int>(status));
  return 0;
}

int CRpcClient::SetCallbacks(GetIndexFn get_index, RegisterFn register_callback, UnregisterFn unregister_callback) {
  m_fnGetIndex = std::move(get_index);
  m_fnRegister = std::move(register_callback);
  m_fnUnregister = std::move(unregister_callback);
  return 1;
}

int CRpcClient::BindWithCallback(CRpcBindingInfo& server_info, const Interface* callback_if,
                                 CRpcBindingInfo& callback_info) {
  if (!Binding(server_info, nullptr)) {
    ZEL_TRACE_WORD("bResult", "bail");
    return 0;
  }
  std::int32_t index = 0;
  if (GetClientIndex(&index) != zel::ZELERROR_NO_ERROR) return 0;
  if (m_pCallbackServer) {
    m_pCallbackServer->Finalize(true);
    m_pCallbackServer.reset();
  }
  m_pCallbackServer.reset(new (std::nothrow) CRpcServer);
  if (!m_pCallbackServer) return 0;
  if (m_pCallbackServer->Initialize() != 1 || !callback_info.FormatEndpoint(index) ||
      !m_pCallbackServer->Binding(callback_if, callback_info, 10)) {
    ZEL_TRACE_WORD("bResult", "bail");
    return 0;
  }
  RpcStatus status = ServerListen(1, 1234, true);
  if (status != kRpcOk && status != kRpcAlreadyListening) {
    ZEL_TRACE_MSG("CRpcServer::Listen", "CRpcServer::Listen : error#%d", static_cast<int>(status));
    ZEL_TRACE_WORD("bResult", "bail");
    return 0;
  }
  if (RegisterCallback(callback_info) != zel::ZELERROR_NO_ERROR) {
    ZEL_TRACE_WORD("nErrCode == ZELERROR_NO_ERROR", "bail");
    return 0;
  }
  return 1;
}

int CRpcClient::GetClientIndex(std::int32_t* index) {
  return GuardedOperation("CRpcClient::GetClientIndex", m_fnGetIndex, index);
}

int CRpcClient::RegisterCallback(CRpcBindingInfo& info) {
  return GuardedOperation("CRpcClient::RegisterCallback", m_fnRegister, info.GetProtocol(),
                          info.GetNetworkAddress(), info.GetEndpoint(), info.GetKey(), info.GetUserValue1(),
                          info.GetUserValue2());
}

int CRpcClient::UnregisterCallback(std::int32_t key) {
  return GuardedOperation("CRpcClient::UnregisterCallback", m_fnUnregister, key);
}

int CRpcClient::Finalize(bool stop_listening) {
  if (m_pCallbackServer) {
    UnregisterCallback(m_pCallbackServer->GetBindingInfo().GetKey());
    m_pCallbackServer->Finalize(stop_listening);
    m_pCallbackServer.reset();
  }
  m_fnGetIndex = nullptr;
  m_fnRegister = nullptr;
  m_fnUnregister = nullptr;
  if (m_hBinding) BindingFree(&m_hBinding);
  return 1;
}
