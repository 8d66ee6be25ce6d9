/*
 * Serves the SDK's remote calls by turning each one into a call on the CZELCPSFacade singleton,
 * with one process-wide mutex serialising the work. Most routines go through Run, which takes the
 * lock, has Checked match the connection ID to the calling process, and then runs a small lambda
 * on the facade. The connection set-up and tear-down routines take the lock themselves, because
 * they create or remove the registration that Checked relies on. Results come back as ZELERROR
 * codes, and data queries travel in a CZELVariant that is copied into the caller's record or
 * buffer. The stub table at the end ties the routines to their procedure numbers.
 */
#include "stationagent/sdk_procedures.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/rpc_server_runtime.h"
#include "station/station_core.h"
#include "stationagent/cps_facade.h"
#include "stationagent/cps_rpc_server.h"
#include "stationagent/sdk_interface.h"

using namespace zel;

namespace {

// Procedures run one after another.
std::mutex g_procedure_lock;

// Process ID of the client whose call this thread is serving, or 0 when no call is current.
// Registration and the ownership checks compare this value, so it has to be read on the thread
// that runs the procedure.
pid_t CallerPid() {
  const rpc::CallInfo* call = rpc::CurrentCall();
  return call ? call->pid : 0;
}

// Passes the code through unchanged, so it can wrap a return expression; anything but
// ZELERROR_NO_ERROR leaves a trace entry on the way out.
int Traced(int rc) {
  if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("nRet == ZELERROR_NO_ERROR", rc);
  return rc;
}

// The facade when the connection is registered by the caller; else null
// with the code.
CZELCPSFacade* Checked(std::int32_t connection, int* code) {
  // Either singleton may be null, for example after StationAgentRelease has deleted them. That
  // case answers ZELERROR_MEMORY, which keeps it distinct from the ZELERROR_PARAMETER of an
  // unregistered connection.
  CZELCPSFacade* facade = CZELCPSFacade::PeekInstance();
  CZELCPSRPCServer* server = CZELCPSRPCServer::PeekInstance();
  if (!facade || !server) {
    *code = ZELERROR_MEMORY;
    ZEL_TRACE_CHECK("(pFacade != NULL) && (pServer != NULL)", *code);
    return nullptr;
  }
  // The ID alone is not enough: it must be registered for this caller's process, so one client
  // cannot act on another's connection by passing its number.
  if (!server->IsRegistered(connection, CallerPid())) {
    *code = ZELERROR_PARAMETER;
    ZEL_TRACE_CHECK("IsRegisteredClient(in_nConnectionID)", *code);
    return nullptr;
  }
  return facade;
}

// Runs a checked procedure body under the procedure lock.
template <class F>
std::int32_t Run(std::int32_t connection, F body) {
  // The lock is taken before the lookup, so code holding LockSdkProcedures cannot come between the
  // check and the body. The mutex is not recursive: a body that called another procedure of this
  // file would deadlock.
  std::lock_guard lk(g_procedure_lock);
  return Traced(ZelGuard([&]() -> int {
    int code = 0;
    CZELCPSFacade* facade = Checked(connection, &code);
    // On a failed check the body is skipped and the code set by Checked becomes the result.
    return facade ? body(facade) : code;
  }));
}

// Does not use Run, since the caller has no registered connection yet. The index handed out here
// is the one the client later sends back in its binding record, where Connect uses it as the
// connection ID.
std::int32_t ZEL_CPS_GetClientIndex(std::uint32_t* index) {
  std::lock_guard lk(g_procedure_lock);
  return Traced(ZelGuard([&]() -> int {
    if (!index) return ZELERROR_PARAMETER;
    CZELCPSRPCServer* server = CZELCPSRPCServer::PeekInstance();
    if (!server || !CZELCPSFacade::PeekInstance()) return ZELERROR_MEMORY;
    *index = static_cast<std::uint32_t>(server->NewClientIndex(CallerPid()));
    return ZELERROR_NO_ERROR;
  }));
}

std::int32_t ZEL_CPS_Connect(const _SZELRpcBindingInfo* record) {
  std::lock_guard lk(g_procedure_lock);
  return Traced(ZelGuard([&]() -> int {
    CZELCPSRPCServer* server = CZELCPSRPCServer::PeekInstance();
    CZELCPSFacade* facade = CZELCPSFacade::PeekInstance();
    if (!server || !facade) return ZELERROR_MEMORY;
    if (!record) return ZELERROR_PARAMETER;
    // Registration comes first, tying the client index to the caller's process; if it is refused,
    // the facade never hears of the connection. From then on Checked accepts this ID for this
    // process.
    const int rc = server->RegisterClient(*record, CallerPid());
    if (rc != ZELERROR_NO_ERROR) return rc;
    return facade->Connect(static_cast<std::int32_t>(record->nClientIndex));
  }));
}

std::int32_t ZEL_CPS_Disconnect(std::int32_t connection) {
  std::lock_guard lk(g_procedure_lock);
  return Traced(ZelGuard([&]() -> int {
    CZELCPSRPCServer* server = CZELCPSRPCServer::PeekInstance();
    CZELCPSFacade* facade = CZELCPSFacade::PeekInstance();
    if (!server || !facade) return ZELERROR_MEMORY;
    // Asks only whether the connection belongs to another process, so an ID that is not registered
    // at all gets past this line and is left for UnregisterClient to judge. The refusal is
    // ZELERROR_STATE here, while BeforeDisconnect answers ZELERROR_PARAMETER to the same test.
    if (server->IsOtherPeers(connection, CallerPid())) return ZELERROR_STATE;
    // Unregistering before the facade call means that later procedures with this ID fail in
    // Checked. If it fails, the facade's side of the connection stays as it was.
    const int rc = server->UnregisterClient(connection);
    if (rc != ZELERROR_NO_ERROR) return rc;
    return facade->Disconnect(connection);
  }));
}

std::int32_t ZEL_CPS_BeforeDisconnect(std::int32_t connection) {
  std::lock_guard lk(g_procedure_lock);
  return Traced(ZelGuard([&]() -> int {
    CZELCPSRPCServer* server = CZELCPSRPCServer::PeekInstance();
    CZELCPSFacade* facade = CZELCPSFacade::PeekInstance();
    if (!server || !facade) return ZELERROR_MEMORY;
    if (server->IsOtherPeers(connection, CallerPid())) return ZELERROR_PARAMETER;
    // The registration is left in place, so the connection remains usable until Disconnect removes
    // it.
    return facade->BeforeDisconnect(connection);
  }));
}

std::int32_t ZEL_CPS_OpenPrinter(std::int32_t connection, std::int32_t printer, std::uint8_t flag) {
  return Run(connection,
             [&](CZELCPSFacade* f) { return f->OpenPrinterW(connection, static_cast<std::uint32_t>(printer), flag); });
}

std::int32_t ZEL_CPS_ClosePrinter(std::int32_t connection, std::int32_t printer) {
  return Run(connection,
             [&](CZELCPSFacade* f) { return f->ClosePrinter(connection, static_cast<std::uint32_t>(printer)); });
}

std::int32_t ZEL_CPS_GetLockedTaskID(std::int32_t connection, std::int32_t printer, std::int32_t* task_id) {
  // A null output pointer is answered before the lock is taken and without a trace entry, unlike
  // failures inside Run. The other routines with such a check ahead of Run behave the same way.
  if (!task_id) return ZELERROR_PARAMETER;
  return Run(connection, [&](CZELCPSFacade* f) {
    return f->GetLockedTaskID(connection, static_cast<std::uint32_t>(printer), task_id);
  });
}

// The unnamed byte is part of the procedure's argument list in the interface and is not passed on.
// It has to stay in the signature for the routine to fit its stub.
std::int32_t ZEL_CPS_LockPrinterQue(std::int32_t connection, std::int32_t printer, std::uint8_t,
                                    std::int32_t* task_id) {
  if (!task_id) return ZELERROR_PARAMETER;
  return Run(connection, [&](CZELCPSFacade* f) {
    return f->LockPrinterQue(connection, static_cast<std::uint32_t>(printer), task_id);
  });
}

std::int32_t ZEL_CPS_UnLockPrinterQue(std::int32_t connection, std::int32_t printer, std::int32_t task_id) {
  return Run(connection, [&](CZELCPSFacade* f) {
    return f->UnLockPrinterQue(connection, static_cast<std::uint32_t>(printer), task_id);
  });
}

std::int32_t ZEL_CPS_GetPrinterNum(std::int32_t connection, std::int32_t* count) {
  if (!count) return ZELERROR_PARAMETER;
  return Run(connection, [&](CZELCPSFacade* f) {
    CZELVariant list;
    // The tag tells the facade's answer apart by kind, so it is set before the variant is handed
    // over.
    list.SetTag(cpstag::kPrinterInfo);
    const int rc = f->GetPrinterList(&list);
    // The count is written only on success; after a failure the caller's value is unchanged.
    if (rc == ZELERROR_NO_ERROR) *count = list.GetDataCount();
    return rc;
  });
}

std::int32_t ZEL_CPS_GetPrinterList(std::int32_t connection, std::int32_t index, SZELPrinterInfo* record) {
  if (!record) return ZELERROR_PARAMETER;
  return Run(connection, [&](CZELCPSFacade* f) {
    // The list is fetched afresh on each call, so the index refers to the list as it is now, which
    // may differ from the one an earlier GetPrinterNum counted.
    CZELVariant list;
    list.SetTag(cpstag::kPrinterInfo);
    const int rc = f->GetPrinterList(&list);
    if (rc != ZELERROR_NO_ERROR) return rc;
    // Valid indexes run from 0 to count - 1: with three printers, 2 is accepted and 3 refused. The
    // element size must equal the record's 608 bytes, because the copy below steps by that size;
    // index 2 starts at byte 1216. The casts keep the lambda's deduced return type int on every
    // path.
    if (index < 0 || index >= list.GetDataCount() || !list.GetData() ||
        list.GetDataSize() != static_cast<int>(sizeof(SZELPrinterInfo)))
      return static_cast<int>(ZELERROR_PARAMETER);
    std::memcpy(record, static_cast<const SZELPrinterInfo*>(list.GetData()) + index, sizeof *record);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

std::int32_t ZEL_CPS_GetPrintCountInformation(std::int32_t connection, std::int32_t printer, std::int32_t* unsent,
                                              std::int32_t* server_queue, std::int32_t* in_printer,
                                              std::int32_t* total) {
  return Run(connection, [&](CZELCPSFacade* f) {
    return f->GetPrintCountInformation(connection, static_cast<std::uint32_t>(printer), unsent, server_queue,
                                       in_printer, total);
  });
}

std::int32_t ZEL_CPS_SetPrinterEventReaction(std::int32_t connection, std::int32_t printer, const SZELEventInfo* event,
                                             const SZELEventReplyInfo* reply) {
  if (!event || !reply) return ZELERROR_PARAMETER;
  return Run(connection, [&](CZELCPSFacade* f) {
    // The facade takes both records by reference, which is why null pointers are turned away
    // before Run.
    return f->SetPrinterEventReaction(connection, static_cast<std::uint32_t>(printer), *event, *reply);
  });
}

std::int32_t ZEL_CPS_PrintPage(std::int32_t connection, std::int32_t printer, std::int32_t task_id,
                               std::int32_t magazine_select, std::int32_t magazine_id, std::int32_t quality,
                               std::int32_t surface, std::int32_t paper_type, const SZELSize* size_px,
                               const SZELSize* size_mm, const SZELPagePrintInfo* page, std::int32_t image_type,
                               const char16_t* image_name, std::int32_t map_offset, std::int32_t* page_id) {
  if (!size_px || !size_mm || !page || !image_name) return ZELERROR_PARAMETER;
  return Run(connection, [&](CZELCPSFacade* f) {
    return f->PrintPage(connection, static_cast<std::uint32_t>(printer), task_id, magazine_select, magazine_id, quality,
                        surface, paper_type, *size_px, *size_mm, *page, image_type, image_name, map_offset, page_id);
  });
}

std::int32_t ZEL_CPS_PrintCancel(std::int32_t connection, std::int32_t printer, std::int32_t task_id,
                                 std::int32_t page_id) {
  return Run(connection, [&](CZELCPSFacade* f) {
    // The facade expects the task ID ahead of the printer here, the reverse of UnLockPrinterQue
    // and MoveUpSorterTray. With both being integers, a swap would compile silently.
    return f->PrintCancel(connection, task_id, static_cast<std::uint32_t>(printer), page_id);
  });
}

std::int32_t ZEL_CPS_MoveUpSorterTray(std::int32_t connection, std::int32_t printer, std::int32_t task_id) {
  return Run(connection, [&](CZELCPSFacade* f) {
    return f->MoveUpSorterTray(connection, static_cast<std::uint32_t>(printer), task_id);
  });
}

std::int32_t ZEL_CPS_PrintStop(std::int32_t connection, std::int32_t printer) {
  return Run(connection,
             [&](CZELCPSFacade* f) { return f->PrintStop(connection, static_cast<std::uint32_t>(printer), 0, 0); });
}

std::int32_t ZEL_CPS_PrintResume(std::int32_t connection, std::int32_t printer) {
  return Run(connection,
             [&](CZELCPSFacade* f) { return f->PrintResume(connection, static_cast<std::uint32_t>(printer), 0, 0); });
}

std::int32_t ZEL_CPS_PrinterIsSelfOperation(std::int32_t connection, std::uint8_t all, std::int32_t printer,
                                            std::uint8_t* result) {
  if (!result) return ZELERROR_PARAMETER;
  return Run(connection, [&](CZELCPSFacade* f) {
    // Works on a copy that starts from the caller's value, so a failing facade call cannot leave a
    // half-made answer in the output.
    std::uint8_t answer = *result;
    const int rc = f->PrinterIsSelfOperation(connection, all, static_cast<std::uint32_t>(printer), &answer);
    if (rc == ZELERROR_NO_ERROR) *result = answer;
    return rc;
  });
}

// Copies the variant's data to the front of the caller's buffer.
int CopyOut(const CZELVariant& v, std::int32_t size, std::uint8_t* buffer) {
  // Multiplied in 64 bits, as two large int factors could overflow. Three records of 608 bytes
  // need 1824: a buffer of 1824 or more passes, one of 1823 is refused with nothing copied.
  const long long bytes = static_cast<long long>(v.GetDataSize()) * v.GetDataCount();
  if (size < bytes) {
    ZEL_TRACE_CHECK("in_nDataSize >= variantObj.GetDataSize() * variantObj.GetDataCount()", ZELERROR_PARAMETER);
    return ZELERROR_PARAMETER;
  }
  // An empty variant is a success that leaves the buffer untouched, and bytes beyond the copied
  // data keep their former contents.
  if (bytes > 0 && v.GetData()) std::memcpy(buffer, v.GetData(), static_cast<std::size_t>(bytes));
  return ZELERROR_NO_ERROR;
}

std::int32_t ZEL_CPS_GetPageInformation(std::int32_t connection, std::int32_t printer, std::int32_t page_id,
                                        std::int32_t tag, std::int32_t size, std::uint8_t* buffer) {
  if (!buffer) return ZELERROR_PARAMETER;
  return Run(connection, [&](CZELCPSFacade* f) {
    CZELVariant v;
    // The variant carries the request in as its tag and the answer out as its data. The caller's
    // size is not given to the facade; CopyOut compares it with the result afterwards. The two
    // printer queries below work alike.
    v.SetTag(static_cast<std::uint32_t>(tag));
    const int rc = f->GetPageInformation(connection, static_cast<std::uint32_t>(printer), page_id, &v);
    return rc != ZELERROR_NO_ERROR ? rc : CopyOut(v, size, buffer);
  });
}

std::int32_t ZEL_CPS_GetPrinterInformation(std::int32_t connection, std::int32_t printer, std::int32_t tag,
                                           std::int32_t size, std::uint8_t* buffer) {
  if (!buffer) return ZELERROR_PARAMETER;
  return Run(connection, [&](CZELCPSFacade* f) {
    CZELVariant v;
    v.SetTag(static_cast<std::uint32_t>(tag));
    const int rc = f->GetPrinterInformation(connection, static_cast<std::uint32_t>(printer), &v);
    return rc != ZELERROR_NO_ERROR ? rc : CopyOut(v, size, buffer);
  });
}

std::int32_t ZEL_CPS_GetPrinterStatus(std::int32_t connection, std::int32_t printer, std::int32_t tag,
                                      std::int32_t size, std::uint8_t* buffer) {
  if (!buffer) return ZELERROR_PARAMETER;
  return Run(connection, [&](CZELCPSFacade* f) {
    CZELVariant v;
    v.SetTag(static_cast<std::uint32_t>(tag));
    const int rc = f->GetPrinterStatus(connection, static_cast<std::uint32_t>(printer), &v);
    return rc != ZELERROR_NO_ERROR ? rc : CopyOut(v, size, buffer);
  });
}

std::int32_t ZEL_CPS_ConnectPrinter(std::int32_t, std::int32_t printer) {
  std::lock_guard lk(g_procedure_lock);
  // Calls ZEL_ClientConnectPrinter directly instead of going through the facade, but still under
  // the procedure lock.
  return Traced(ZelGuard([&] { return ZEL_ClientConnectPrinter(static_cast<std::uint32_t>(printer)); }));
}

// The position in this table matches the number in each Proc declaration, from GetClientIndex at 0
// to ConnectPrinter at 22. A new procedure needs its declaration, its entry here and
// kProcedureCount changed together.
const rpc::ServerStub kStubs[cpssdk::kProcedureCount] = {
    cpssdk::GetClientIndex::Stub<&ZEL_CPS_GetClientIndex>,
    cpssdk::Connect::Stub<&ZEL_CPS_Connect>,
    cpssdk::Disconnect::Stub<&ZEL_CPS_Disconnect>,
    cpssdk::BeforeDisconnect::Stub<&ZEL_CPS_BeforeDisconnect>,
    cpssdk::OpenPrinter::Stub<&ZEL_CPS_OpenPrinter>,
    cpssdk::ClosePrinter::Stub<&ZEL_CPS_ClosePrinter>,
    cpssdk::GetLockedTaskID::Stub<&ZEL_CPS_GetLockedTaskID>,
    cpssdk::LockPrinterQue::Stub<&ZEL_CPS_LockPrinterQue>,
    cpssdk::UnLockPrinterQue::Stub<&ZEL_CPS_UnLockPrinterQue>,
    cpssdk::GetPrinterNum::Stub<&ZEL_CPS_GetPrinterNum>,
    cpssdk::GetPrinterList::Stub<&ZEL_CPS_GetPrinterList>,
    cpssdk::GetPrintCountInformation::Stub<&ZEL_CPS_GetPrintCountInformation>,
    cpssdk::SetPrinterEventReaction::Stub<&ZEL_CPS_SetPrinterEventReaction>,
    cpssdk::PrintPage::Stub<&ZEL_CPS_PrintPage>,
    cpssdk::PrintCancel::Stub<&ZEL_CPS_PrintCancel>,
    cpssdk::MoveUpSorterTray::Stub<&ZEL_CPS_MoveUpSorterTray>,
    cpssdk::PrintStop::Stub<&ZEL_CPS_PrintStop>,
    cpssdk::PrintResume::Stub<&ZEL_CPS_PrintResume>,
    cpssdk::PrinterIsSelfOperation::Stub<&ZEL_CPS_PrinterIsSelfOperation>,
    cpssdk::GetPageInformation::Stub<&ZEL_CPS_GetPageInformation>,
    cpssdk::GetPrinterInformation::Stub<&ZEL_CPS_GetPrinterInformation>,
    cpssdk::GetPrinterStatus::Stub<&ZEL_CPS_GetPrinterStatus>,
    cpssdk::ConnectPrinter::Stub<&ZEL_CPS_ConnectPrinter>,
};

const rpc::Interface kServerInterface{cpssdk::kInterfaceId, kStubs, cpssdk::kProcedureCount};

}  // namespace

const zel::rpc::Interface& SdkServerInterface() { return kServerInterface; }

// The lock is held for as long as the returned object lives, so the caller must keep it in a named
// variable; a discarded result unlocks at once. Calling this from inside a procedure would
// deadlock.
std::unique_lock<std::mutex> LockSdkProcedures() { return std::unique_lock<std::mutex>(g_procedure_lock); }
