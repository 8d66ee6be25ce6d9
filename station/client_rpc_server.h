#pragma once
// The client module's RPC server, through which the client interface
// library of other processes reaches the module: its endpoint is bound and
// served from the module's start to its release. It hands out callback
// indices and client process indices, keeps the binding to each client's
// callback server and calls it for remote observers and completions.
//
// Every index belongs to the process that obtained it (by its peer
// credentials): a call naming another process's callback index or client
// process index is refused, and a client may only register the callback
// endpoint made from its own callback index.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "station/client_types.h"

class CRpcServer;
class CRpcClient;

inline constexpr const char16_t* kZELClientRpcEndpoint = u"\\Pipe\\QM8200_CLIENT_RPC_SERVER";

// Codes of the server beyond the common list.
enum : int {
  ZELERROR_IMPERSONATE = -4006,
};

class CZELClientRpcServer : public std::enable_shared_from_this<CZELClientRpcServer> {
 public:
  CZELClientRpcServer();
  virtual ~CZELClientRpcServer();
  CZELClientRpcServer(const CZELClientRpcServer&) = delete;
  CZELClientRpcServer& operator=(const CZELClientRpcServer&) = delete;

  // Binds the endpoint and listens. 0; -1009 a step failed; -1003 no
  // memory; -1999 other failure. On failure nothing stays bound. The
  // procedures serve through the server that was initialised last (it must
  // be owned by a shared_ptr) until it is destroyed.
  int Init();
  static std::shared_ptr<CZELClientRpcServer> Current();

  // The peer a call comes from.
  struct Peer {
    pid_t pid = 0;
    uid_t uid = 0;
    bool operator==(const Peer&) const = default;
  };

  // Procedures 0 to 3 for the peer. NewCallbackIndex: -1005 without server.
  int NewCallbackIndex(const Peer& peer, std::int32_t* out);
  // 0; -1004 not the peer's own callback endpoint; -1003 no memory; -1005
  // without server.
  int RegisterCallback(const Peer& peer, const char16_t* protseq, const char16_t* address,
                       const char16_t* endpoint, std::int32_t index, std::uint64_t value);
  // 0; -1000 not registered; -1004 another peer's index.
  int UnregisterCallback(const Peer& peer, std::int32_t index);
  int NewClientIndex(const Peer& peer, std::int32_t* out);

  // Whether the peer obtained the client process index.
  bool OwnsClient(const Peer& peer, std::int32_t index);
  // The observer that calls the client's callback procedure through the
  // callback index's binding, and an order completion doing the same with
  // a fixed notify type. 0; -1004 another peer's index or one never
  // obtained; -1005 not registered or no server.
  int MakeRemoteObserver(const Peer& peer, std::int32_t callback, ZELClientObserverFunction* out);
  int MakeRemoteCompletion(const Peer& peer, std::int32_t callback, std::int32_t type,
                           ZELClientNotifyFunction* out);

  // Registered callback bindings, and the indices a process obtained (for
  // traces and tests).
  std::size_t CallbackCount();
  void IndicesOf(pid_t pid, std::vector<std::int32_t>* callbacks, std::vector<std::int32_t>* clients);

 private:
  std::shared_ptr<CRpcServer> Server();
  int FindBinding(const Peer& peer, std::int32_t callback, std::weak_ptr<CRpcClient>* out);

  std::mutex lock_;
  std::shared_ptr<CRpcServer> server_;
  std::int32_t client_counter_ = 0;
  std::map<std::int32_t, Peer> callback_owners_;
  std::map<std::int32_t, Peer> client_owners_;
};

// Calls the callback procedure of a client through its binding: the
// procedure's result; -1010 when the call failed in the RPC run time
// (traced "RPC Error #%d\n"); -1005 when the binding is gone.
int ZELClientRemoteCallback(const std::weak_ptr<CRpcClient>& client, std::int32_t type, std::uint32_t printer,
                            const void* variant);
