#pragma once
// Registers one RPC interface on one endpoint and keeps a table of callback
// clients keyed by client index.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "common/rpc_binding_info.h"
#include "platform/rpc_binding.h"
#include "platform/rpc_interface.h"

class CRpcClient;

class CRpcServer {
 public:
  CRpcServer();
  virtual ~CRpcServer();
  CRpcServer(const CRpcServer&) = delete;
  CRpcServer& operator=(const CRpcServer&) = delete;

  virtual int Initialize();
  // Drops the clients, stops listening on this server's endpoint (when asked
  // and listening), unregisters the interface once its calls in progress have
  // ended and frees the own binding; 1.
  virtual int Finalize(bool stop_listening);

  // 1 when the interface is registered on the description's endpoint.
  int Binding(const zel::rpc::Interface* if_spec, CRpcBindingInfo& info, unsigned max_calls);
  // 1 when listening started or was on already.
  int Listen(unsigned min_call_threads, unsigned max_calls, bool dont_wait);

  // 0, or -1003 when the client cannot be made. The client is kept even when
  // its binding failed.
  int AddClient(const char16_t* protseq, const char16_t* network_address, const char16_t* endpoint,
                std::int32_t key, std::uint32_t user1, std::uint32_t user2);
  zel::rpc::RpcBinding GetClientBinding(std::int32_t key);
  // The client of the key, which stays usable while held (also after its
  // removal); null when the key is unknown.
  std::shared_ptr<CRpcClient> GetClient(std::int32_t key);
  // 0 when removed, -1000 when the key is unknown.
  int RemoveClient(std::int32_t key);

  // Hands out the next client key (the first is 1).
  std::int32_t NextClientKey() { return ++m_nClientCounter; }
  const CRpcBindingInfo& GetBindingInfo() const { return m_BindingInfo; }
  const zel::rpc::Interface* GetIfSpec() const { return m_IfSpec; }

 protected:
  const zel::rpc::Interface* m_IfSpec = nullptr;

 private:
  zel::rpc::RpcBinding m_hBinding = nullptr;
  CRpcBindingInfo m_BindingInfo;
  std::atomic<std::int32_t> m_nClientCounter{0};
  std::map<std::int32_t, std::shared_ptr<CRpcClient>> m_Clients;
  std::recursive_mutex m_Lock;
};
