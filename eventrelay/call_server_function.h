#pragma once
// EventRelay's caller of the print server: owns the RPC client of its
// interface and makes every call under one reader/writer lock, shared by
// every procedure but the time change, which runs alone. RPC failures come
// back as the relay's network codes; a call never throws.
#include <cstdint>
#include <mutex>
#include <shared_mutex>

#include "common/rpc_client.h"

class CCallServerFunction {
 public:
  CCallServerFunction() = default;
  ~CCallServerFunction();
  CCallServerFunction(const CCallServerFunction&) = delete;
  CCallServerFunction& operator=(const CCallServerFunction&) = delete;

  // Binds the print server's endpoint on this computer; 0 or -1005.
  int Binding();
  // Releases the binding once no call uses it; nothing without one.
  void Unbinding();

  // One call: `name` names the procedure in the traces, `exclusive` takes
  // the lock alone. The procedure's code, or the mapped RPC failure.
  template <typename F>
  std::int32_t Call(const char* name, bool exclusive, F&& procedure) {
    if (exclusive) {
      std::unique_lock lock(m_CallLock);
      return Run(name, [&]() -> std::int32_t { return procedure(); });
    }
    std::shared_lock lock(m_CallLock);
    return Run(name, [&]() -> std::int32_t { return procedure(); });
  }

  // The relay's code for an RPC status.
  static std::int32_t MapRpcStatus(std::uint32_t status);

 private:
  template <typename F>
  std::int32_t Run(const char* name, F&& procedure);
  std::int32_t Failed(const char* name, std::int32_t code);
  std::int32_t RpcFailed(std::uint32_t status);

  std::shared_mutex m_CallLock;
  CRpcClient m_Client;
  bool m_bBound = false;
};

#include "platform/rpc_types.h"

template <typename F>
std::int32_t CCallServerFunction::Run(const char* name, F&& procedure) {
  // A call after the unbinding finds no server to reach.
  if (!m_bBound) return RpcFailed(zel::rpc::kRpcServerUnavailable);
  try {
    const std::int32_t result = procedure();
    return result == 0 ? 0 : Failed(name, result);
  } catch (const zel::rpc::RpcException& e) {
    return RpcFailed(static_cast<std::uint32_t>(e.code));
  } catch (...) {
    return RpcFailed(zel::rpc::kRpcCallFailed);
  }
}
