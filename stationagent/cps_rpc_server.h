#pragma once
// StationAgent's SDK RPC server on "\Pipe\ZELCPS_02": the procedures of the
// SDK interface, the registry of connected SDK clients with the binding to
// each client's callback server, and the calls of that callback interface.
//
// Each connection ID belongs to the process that obtained it (procedure 0),
// known by the caller's credentials: a call naming a connection ID of
// another process is answered as one never registered, and a client may
// only register a callback endpoint made from its own ID.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "common/rpc_server.h"
#include "stationagent/sdk_records.h"

class CZELCPSRPCServer : public CRpcServer {
 public:
  // Made on first use; deleted by DeleteInstance.
  static CZELCPSRPCServer* GetInstance();
  static CZELCPSRPCServer* PeekInstance();
  // Stops listening, drops every client and deletes the server.
  static void DeleteInstance();

  CZELCPSRPCServer();
  ~CZELCPSRPCServer() override;

  // Binds "\Pipe\ZELCPS_02" and listens; false when it cannot.
  bool Listen();
  // The connection ID of the n-th registered client in ascending order; 0
  // beyond them.
  std::int32_t ClientAtIndex(int n);
  int RegisteredClientCount();
  // The registered clients of the instance; 0 without one.
  static int CountRegisteredClients();

  // Registry operations of the procedures.
  std::int32_t NewClientIndex(pid_t owner);
  // 0; -1004 a record not made for the caller's own callback endpoint;
  // -1003 no memory.
  int RegisterClient(const _SZELRpcBindingInfo& record, pid_t caller);
  // 0; -1000 not registered.
  int UnregisterClient(std::int32_t connection);
  // Registered with a binding, and obtained by the caller.
  bool IsRegistered(std::int32_t connection, pid_t caller);
  // Obtained by another process than the caller.
  bool IsOtherPeers(std::int32_t connection, pid_t caller);

  // Calls of the callback interface: the client's answer, or -1009 when the
  // client is not registered or the call failed in the RPC run time.
  static int CallProcessState(std::int32_t connection, std::int32_t printer, std::int16_t type, std::int32_t task,
                              std::int32_t page);
  static int CallPrinterEvent(std::int32_t connection, std::int32_t printer, bool on, const SZELEventInfo& event);
  static int CallStateChange(std::int32_t connection, std::int32_t printer, const SZELStatusInfo& status0,
                             const SZELStatusInfo& status1);
  static int CallAlive(std::int32_t connection, std::int32_t printer);
  // Runs fn with the client's callback binding, which stays valid meanwhile;
  // -1009 when the client is not registered with a binding.
  int WithClientBinding(std::int32_t connection, const std::function<int(zel::rpc::RpcBinding)>& fn);

 private:
  struct Client;
  std::shared_ptr<Client> FindClient(std::int32_t connection);

  std::mutex registry_lock_;
  std::map<std::int32_t, std::shared_ptr<Client>> clients_;
  std::map<std::int32_t, pid_t> owners_;
  std::int32_t counter_ = 0;
  bool bound_ = false;
};
