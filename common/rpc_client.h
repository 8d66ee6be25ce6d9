#pragma once
// Binds to an RPC server and, optionally, runs a callback server of its own
// that it announces to the main server through three operations its owner
// supplies.
#include <cstdint>
#include <functional>
#include <memory>

#include "common/rpc_binding_info.h"
#include "platform/rpc_binding.h"
#include "platform/rpc_interface.h"

class CRpcServer;

// Answer of an operation that raised an RPC exception.
inline constexpr int kRpcOperationException = -1010;

class CRpcClient {
 public:
  using GetIndexFn = std::function<int(std::int32_t* index)>;
  using RegisterFn = std::function<int(const char16_t* protseq, const char16_t* network_address,
                                       const char16_t* endpoint, std::int32_t key, std::uint32_t user1,
                                       std::uint32_t user2)>;
  using UnregisterFn = std::function<int(std::int32_t key)>;

  CRpcClient();
  virtual ~CRpcClient();
  CRpcClient(const CRpcClient&) = delete;
  CRpcClient& operator=(const CRpcClient&) = delete;

  // 1 when bound; the owner's handle variable (optional) receives the handle.
  int Binding(CRpcBindingInfo& info, zel::rpc::RpcBinding* handle_var = nullptr);
  int SetCallbacks(GetIndexFn get_index, RegisterFn register_callback, UnregisterFn unregister_callback);
  // Binds, asks for a client index, starts a callback server on the callback
  // description's endpoint for that index and announces it; 1 or 0.
  int BindWithCallback(CRpcBindingInfo& server_info, const zel::rpc::Interface* callback_if,
                       CRpcBindingInfo& callback_info);
  int GetClientIndex(std::int32_t* index);
  int RegisterCallback(CRpcBindingInfo& callback_info);
  int UnregisterCallback(std::int32_t key);
  // Withdraws and stops the callback server, drops the operations and the binding; 1.
  int Finalize(bool stop_listening);

  zel::rpc::RpcBinding GetBindingHandle() const { return m_hBinding; }
  const CRpcBindingInfo& GetBindingInfo() const { return m_BindingInfo; }
  CRpcServer* GetCallbackServer() const { return m_pCallbackServer.get(); }

 private:
  zel::rpc::RpcBinding m_hBinding = nullptr;
  CRpcBindingInfo m_BindingInfo;
  std::unique_ptr<CRpcServer> m_pCallbackServer;
  GetIndexFn m_fnGetIndex;
  RegisterFn m_fnRegister;
  UnregisterFn m_fnUnregister;
};
