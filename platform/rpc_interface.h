#pragma once
// An RPC interface as the run time sees it: its identity and, on the server
// side, one stub per procedure number.
#include <cstdint>

#include "platform/rpc_marshal.h"
#include "platform/rpc_types.h"

namespace zel::rpc {

// Unmarshals the arguments from `in`, runs the procedure and marshals its
// result and out arguments into `out`. Answers kRpcBadStubData when the
// arguments do not match what arrived.
using ServerStub = RpcStatus (*)(Reader& in, Writer& out);

struct Interface {
  InterfaceId id;
  const ServerStub* stubs;  // null in a client's description
  std::uint32_t count;
};

}  // namespace zel::rpc
