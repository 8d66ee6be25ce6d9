#pragma once
// Server side of the local RPC run time. Endpoints are sockets under
// <root>/run/pipe (mode 0660); interfaces are registered for the whole
// process; listening starts the loop of every endpoint, which accepts
// connections and reads their requests as the bytes arrive. A request that
// has arrived whole is carried on a pool of call threads bounded by the
// listen's maximum of calls. Only peers running as the server's own user or
// group are served; others get kRpcAccessDenied. Stopping through a binding
// to one endpoint stops only that endpoint.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/rpc_binding.h"
#include "platform/rpc_interface.h"

namespace zel::rpc {

// Creates the endpoint's socket. kRpcOk also when this process already has
// it; kRpcDuplicateEndpoint when another process serves it.
RpcStatus ServerUseEndpoint(const char16_t* protseq, unsigned max_calls, const char16_t* endpoint);
// Registers an interface (a second registration of the same description
// counts; it stays until unregistered as often).
RpcStatus ServerRegisterInterface(const Interface* itf);
RpcStatus ServerRegisterAuthInfo(const char16_t* principal, unsigned service);
// Starts listening; kRpcAlreadyListening when the process listens already.
// Without dont_wait it returns when listening stops.
RpcStatus ServerListen(unsigned min_call_threads, unsigned max_calls, bool dont_wait);
// Stops the endpoint the binding names (every endpoint for a null binding):
// no new calls are taken, calls in progress run to their end.
RpcStatus ServerStopListening(RpcBinding own);
// kRpcOk when the endpoint the binding names (the process, for a null
// binding) listens, else kRpcNotListening.
RpcStatus ServerIsListening(RpcBinding own);
// Removes the interface; with wait_for_calls, returns once its calls in
// progress have ended.
RpcStatus ServerUnregisterInterface(const Interface* itf, bool wait_for_calls);
// Checks that the binding names an endpoint of this process that serves the interface.
RpcStatus ServerResolveBinding(RpcBinding binding, const Interface* itf);

// What peers may hold of the server. A connection whose request has not
// arrived whole within request_time of its accept is closed (a reply not
// taken within it is dropped); a peer process holds at most
// connections_per_peer connections at once and is answered
// kRpcServerTooBusy beyond them. New values apply to connections accepted
// afterwards; zeros are taken as the smallest values.
struct ServerLimits {
  std::chrono::milliseconds request_time{std::chrono::seconds(30)};
  unsigned connections_per_peer = 64;
};
void ServerSetLimits(const ServerLimits& limits);
ServerLimits ServerGetLimits();

// What the server holds for its peers: open connections (also those whose
// call is queued or running), the bytes held for requests not yet whole, and
// the call threads alive (idle ones beyond the minimum end after 30 s).
struct ServerLoad {
  std::size_t connections = 0;
  std::size_t buffered_bytes = 0;
  unsigned call_threads = 0;
};
ServerLoad ServerGetLoad();

// The caller of the call the present thread carries.
struct CallInfo {
  pid_t pid = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  std::u16string endpoint;
  bool impersonating = false;
};
// Null outside a call.
const CallInfo* CurrentCall();
// Marks the thread as acting for its caller. Callers are of the server's own
// user or group already, so the thread keeps its identity.
RpcStatus ImpersonateClient();
RpcStatus RevertToSelf();

}  // namespace zel::rpc
