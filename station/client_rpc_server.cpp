#include "station/client_rpc_server.h"

#include <new>

#include "common/errors.h"
#include "common/rpc_binding_info.h"
#include "common/rpc_server.h"
#include "common/trace.h"
#include "platform/rpc_interface.h"
#include "station/client_types.h"

using namespace zel;

namespace {

constexpr rpc::ServerStub kNoStub{nullptr, 0};
const rpc::Interface kClientInterface{
    rpc::MakeInterfaceId("b0b55be4-05e4-45a1-906e-0dce440cac82", 1, 0), &kNoStub, 0};

constexpr unsigned kMaxCalls = 1234;

}  // namespace

CZELClientRpcServer::CZELClientRpcServer() = default;

CZELClientRpcServer::~CZELClientRpcServer() {
  std::lock_guard lk(lock_);
  server_.reset();
}

int CZELClientRpcServer::Init() {
  ZEL_TRACE_IN("CZELClientRpcServer::Init");
  std::lock_guard lk(lock_);
  const int rc = ZelGuard([&]() -> int {
    if (server_) return ZELERROR_NO_ERROR;
    server_.reset(new CRpcServer);
    ZEL_CHECK(server_->Initialize() == 1, ZELERROR_CLIENT_RPC_START);
    CRpcBindingInfo info;
    ZEL_CHECK(info.Set(u"ncacn_np", u"", kZELClientRpcEndpoint) != 0, ZELERROR_CLIENT_RPC_START);
    ZEL_CHECK(server_->Binding(&kClientInterface, info, 10) == 1, ZELERROR_CLIENT_RPC_START);
    ZEL_CHECK(server_->Listen(1, kMaxCalls, true) == 1, ZELERROR_CLIENT_RPC_START);
    return ZELERROR_NO_ERROR;
  });
  if (rc != ZELERROR_NO_ERROR) server_.reset();
  return rc;
}
