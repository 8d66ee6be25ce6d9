#pragma once
// The client module's RPC server, through which the client interface
// library of other processes reaches the module: its endpoint is bound and
// served from the module's start to its release. It serves no procedure
// yet.
#include <cstdint>
#include <memory>
#include <mutex>

class CRpcServer;

inline constexpr const char16_t* kZELClientRpcEndpoint = u"\\Pipe\\QM8200_CLIENT_RPC_SERVER";

class CZELClientRpcServer {
 public:
  CZELClientRpcServer();
  virtual ~CZELClientRpcServer();
  CZELClientRpcServer(const CZELClientRpcServer&) = delete;
  CZELClientRpcServer& operator=(const CZELClientRpcServer&) = delete;

  // Binds the endpoint and listens. 0; -1009 a step failed; -1003 no
  // memory; -1999 other failure. On failure nothing stays bound.
  int Init();

 private:
  std::mutex lock_;
  std::unique_ptr<CRpcServer> server_;
};
