#pragma once
// An RPC interface as the run time sees it: its identity and, on the server
// side, one stub per procedure number with the largest argument body it takes.
#include <cstdint>

#include "platform/rpc_marshal.h"
#include "platform/rpc_types.h"

namespace zel::rpc {

// run unmarshals the arguments from `in`, runs the procedure and marshals
// its result and out arguments into `out`; it answers kRpcBadStubData when
// the arguments do not match what arrived. A request announcing a body longer
// than max_body is refused before its body is read.
struct ServerStub {
  RpcStatus (*run)(Reader& in, Writer& out);
  std::uint32_t max_body;
};

struct Interface {
  InterfaceId id;
  const ServerStub* stubs;  // null in a client's description
  std::uint32_t count;
};

}  // namespace zel::rpc
