/*
 * Opens and closes the named-pipe binding to the print server and turns RPC failures into the
 * relay's codes. Binding publishes the handle that the server procedures use; Call in the header
 * refuses to run a procedure until m_bBound is set and after Unbinding clears it.
 */
#include "eventrelay/call_server_function.h"

#include "common/errors.h"
#include "common/rpc_binding_info.h"
#include "common/trace.h"
#include "link/common/zel_com_errors.h"
#include "printhub/service/print_server_interface.h"

CCallServerFunction::~CCallServerFunction() { Unbinding(); }

int CCallServerFunction::Binding() {
  std::unique_lock lock(m_CallLock);
  CRpcBindingInfo info;
  if (!info.Set(u"ncacn_np", nullptr, printserver::kEndpoint)) return zel::ZELERROR_NO_OBJECT;
  if (m_Client.Binding(info, &g_hPrintServerBinding) != 1) return zel::ZELERROR_NO_OBJECT;
  // Set last, so a failed binding leaves calls answered as unreachable.
  m_bBound = true;
  return zel::ZELERROR_NO_ERROR;
}

void CCallServerFunction::Unbinding() {
  // Calls in progress end first; later ones find no binding.
  std::unique_lock lock(m_CallLock);
  // Makes a repeated call harmless, such as the destructor's after an explicit Unbinding.
  if (!m_bBound) return;
  m_Client.Finalize(true);
  g_hPrintServerBinding = nullptr;
  m_bBound = false;
}

std::int32_t CCallServerFunction::MapRpcStatus(std::uint32_t status) {
  switch (status) {
    case zel::rpc::kRpcAccessDenied:
      return ZELERROR_COM_REFUSED;
    case zel::rpc::kRpcServerUnavailable:
      return ZELERROR_COM_NOT_REACHABLE;
    case zel::rpc::kRpcServerTooBusy:
      return ZELERROR_COM_SERVER_BUSY;
    default:
      return ZELERROR_COM_OTHER;
  }
}

std::int32_t CCallServerFunction::Failed(const char* name, std::int32_t code) {
  TraceFormatA(512, "%s %s(%d): %s %s %s Error (%d)\n", "[ZEL]", zel::trace_detail::BaseName(__FILE__), __LINE__,
               "", "", name, static_cast<int>(code));
  return code;
}

// Traces the raw status before mapping it, because many statuses end up as ZELERROR_COM_OTHER.
std::int32_t CCallServerFunction::RpcFailed(std::uint32_t status) {
  TraceFormatA(512, "%s %s(%d): %s %s RPC Error (%d)\n", "[ZEL]", zel::trace_detail::BaseName(__FILE__), __LINE__,
               "", "", static_cast<int>(status));
  return MapRpcStatus(status);
}
