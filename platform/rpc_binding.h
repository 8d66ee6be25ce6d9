#pragma once
// Client side of the local RPC run time: string bindings, binding handles and
// the call itself. The only protocol sequence is "ncacn_np" on this machine:
// endpoint "\Pipe\Name" is the socket <root>/run/pipe/Name. Each call opens
// its own connection, so one binding may be used from several threads.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rpc_interface.h"
#include "platform/rpc_marshal.h"
#include "platform/rpc_types.h"

namespace zel::rpc {

struct BindingData;
using RpcBinding = BindingData*;

inline constexpr unsigned kAuthnLevelPacketPrivacy = 6;
inline constexpr unsigned kAuthnWinNT = 10;

// Composes "[uuid@]protseq:address[endpoint,options]". A null protocol
// sequence fails; other null parts are left out.
RpcStatus ComposeStringBinding(const char16_t* object_uuid, const char16_t* protseq,
                               const char16_t* network_address, const char16_t* endpoint,
                               const char16_t* options, std::u16string* out);

// Parses a string binding into a new handle (freed with BindingFree).
RpcStatus BindingFromStringBinding(const char16_t* text, RpcBinding* out);
// Frees the handle and sets it to null; a null handle is accepted.
RpcStatus BindingFree(RpcBinding* binding);
// Records the authentication the client asks for. The server identifies the
// caller by its socket credentials whatever is asked here.
RpcStatus BindingSetAuthInfo(RpcBinding binding, unsigned level, unsigned service);
// Time a call may take from connecting to the end of the reply.
RpcStatus BindingSetCallTimeout(RpcBinding binding, std::chrono::milliseconds timeout);
// The endpoint text of the handle (empty for a null handle).
std::u16string BindingEndpoint(RpcBinding binding);

// The server process that answered on the handle, taken from the socket of
// its last connected call.
struct ServerCredentials {
  pid_t pid = 0;
  uid_t uid = 0;
  gid_t gid = 0;
};
// False for a null handle or before any call reached a server.
bool BindingServerCredentials(RpcBinding binding, ServerCredentials* out);

// Sends procedure `procnum` of `itf` with the marshalled arguments and
// receives the reply body. kRpcOk, or the status of the transport or of the
// server's run time.
RpcStatus CallProcedure(RpcBinding binding, const Interface& itf, std::uint32_t procnum,
                        const Writer& args, std::vector<std::uint8_t>* reply);

}  // namespace zel::rpc
