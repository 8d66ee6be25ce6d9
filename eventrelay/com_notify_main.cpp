/*
 * Passes requests that arrive through LinkHost on to the print server. Start loads the LinkHost
 * module, creates its server object, gives it a table of plain functions and binds the RPC
 * channel; Stop closes the channel first and then deletes the server object. A request enters
 * through a table entry, which finds the object in the context pointer and calls the matching On
 * method. That method checks its arguments, copies raw bytes into typed records and calls the
 * server through m_CallServer, which supplies the locking and error mapping. Some requests are
 * answered here without a call.
 */
#include "eventrelay/com_notify_main.h"

#include <algorithm>
#include <cstring>

#include "common/errors.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "common/variant.h"
#include "link/common/zel_com_errors.h"
#include "link/linkhost/zel_com_server.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "printhub/service/print_server_interface.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr std::uint32_t kComServerModuleId = 51;  // LinkHost, controller side
constexpr int kReceiveFolderDataId = 3;          // the control PC's temporary folder

// Lock types of a printer session.
enum : std::int32_t { kLockCheckup = 0, kLockPrintData = 1, kLockRefused = 2, kLockMaintenance = 3 };
// Printing-control kinds.
enum : std::int32_t { kControlCancel = 0, kControlPause = 1, kControlResume = 2 };
// Printer-request kinds.
enum : std::int32_t { kRequestFeedSorter = 0, kRequestReboot = 1 };
// Time kinds.
enum : std::int32_t { kTimeSet = 0, kTimeGet = 1 };

// The server knows a caller by its IP address only; a request without a client record gets address
// 0.
PSRequester Requester(const ZELComClientRecord* client) { return PSRequester{client ? client->nIP : 0u}; }

// Leaves the enclosing function, or the enclosing lambda in Start, with the given code after
// tracing the text of the failed condition. The do/while makes it a single statement, so it also
// works under an if without braces.
#define RELAY_BAIL(cond, code)                 \
  do {                                         \
    if (!(cond)) {                             \
      ZEL_TRACE_WORD(#cond, "bail");           \
      return (code);                           \
    }                                          \
  } while (0)

// The table's entries: plain functions that find their object in the context.
CZELComNotifyMain* Main(void* context) { return static_cast<CZELComNotifyMain*>(context); }

}  // namespace

// Frees only the module. Stop has to delete the server object before this, since the function that
// deletes it lives in the module. m_CallServer unbinds itself afterwards, when the members are
// destroyed.
CZELComNotifyMain::~CZELComNotifyMain() {
  if (m_stComIf.hModule) zel::FreeModule(m_stComIf.hModule);
  m_stComIf.hModule = nullptr;
  m_stComIf.fnSIGCreateInstance = nullptr;
  m_stComIf.fnSIGDeleteInstance = nullptr;
}

// Loads the module once. It stays loaded through Stop, so a later Start goes straight on to
// creating the server object.
int CZELComNotifyMain::LoadLinkHost() {
  if (m_stComIf.hModule) return ZELERROR_NO_ERROR;
  char16_t path[kZELPathChars] = {};
  const int nResult = ZELUtilGetModulePath(ZELSide_Controller, kComServerModuleId, 1, path);
  RELAY_BAIL(ZELERROR_NO_ERROR == nResult, nResult);
  m_stComIf.hModule = zel::LoadModule(zel::PathFromU16(path));
  // A module that does not load and an entry point that is not found both give
  // ZELERROR_COM_INITIALIZE, while a failed path lookup above keeps its own code.
  RELAY_BAIL(NULL != m_stComIf.hModule, ZELERROR_COM_INITIALIZE);
  // The entry points are found by name at run time, so a renamed export shows up here and not when
  // the program is linked.
  m_stComIf.fnSIGCreateInstance = zel::GetModuleFunction<CreateFn>(m_stComIf.hModule, "ZEL_COM_SICreateInstance");
  RELAY_BAIL(NULL != m_stComIf.fnSIGCreateInstance, ZELERROR_COM_INITIALIZE);
  m_stComIf.fnSIGDeleteInstance = zel::GetModuleFunction<DeleteFn>(m_stComIf.hModule, "ZEL_COM_SIDeleteInstance");
  RELAY_BAIL(NULL != m_stComIf.fnSIGDeleteInstance, ZELERROR_COM_INITIALIZE);
  return ZELERROR_NO_ERROR;
}

// The steps run in a fixed order and the first failure ends them with its code. What earlier steps
// made is kept: the server object waits for another Start to use it or for Stop to delete it.
int CZELComNotifyMain::Start() {
  return zel::ZelGuard([&]() -> int {
    int nResult = LoadLinkHost();
    if (nResult != ZELERROR_NO_ERROR) return nResult;
    // An object left by an earlier Start is used again instead of being replaced and lost.
    if (!m_stComIf.pServer) m_stComIf.pServer = m_stComIf.fnSIGCreateInstance();
    RELAY_BAIL(NULL != m_stComIf.pServer, ZELERROR_COM_INITIALIZE);
    // The table is a member because the server is given its address; a local one would be gone
    // once Start returns. It also holds this object's address, so the object must stay in place
    // while the server runs.
    m_HandlerTable = MakeHandlerTable(this);
    char16_t folder[kZELPathChars] = {};
    nResult = ZELUtilGetAppDataPath(kReceiveFolderDataId, folder);
    RELAY_BAIL(ZELERROR_NO_ERROR == nResult, nResult);
    nResult = m_stComIf.pServer->ZELCom_SIInitialize(&m_HandlerTable, folder);
    RELAY_BAIL(ZELERROR_NO_ERROR == nResult, nResult);
    // A request forwarded before this point gets ZELERROR_COM_NOT_REACHABLE, because Call finds no
    // binding yet.
    nResult = m_CallServer.Binding();
    RELAY_BAIL(ZELERROR_NO_ERROR == nResult, nResult);
    return ZELERROR_NO_ERROR;
  });
}

// Can be called again or without a successful Start: with nothing bound and no server object it
// does nothing and still reports success.
int CZELComNotifyMain::Stop() {
  // A request still arriving finds the channel unbound under the call lock.
  m_CallServer.Unbinding();
  if (m_stComIf.pServer) {
    // The object is released first and then deleted by the module that created it, not by this
    // program's own delete. Clearing the pointer lets the next Start create a new one.
    m_stComIf.pServer->ZELCom_SIRelease();
    m_stComIf.fnSIGDeleteInstance(m_stComIf.pServer);
    m_stComIf.pServer = nullptr;
  }
  return ZELERROR_NO_ERROR;
}

// These three notices are acknowledged without telling the print server, so they succeed even
// while the channel is unbound.
int CZELComNotifyMain::OnREGISTTERMINAL(const ZELComClientRecord*) { return ZELERROR_NO_ERROR; }
int CZELComNotifyMain::OnUNREGISTTERMINAL(const ZELComClientRecord*) { return ZELERROR_NO_ERROR; }
int CZELComNotifyMain::OnBOOTCTRLPC() { return ZELERROR_NO_ERROR; }

// Chooses the server procedure that opens a printer session of the given type. No record of the
// session is kept here; the server's answer is returned as it comes from Call.
int CZELComNotifyMain::OnLOCK(const ZELComClientRecord* client, std::int32_t printer, std::int32_t lock_type) {
  ZEL_TRACE_IN("CZELComNotifyMain::OnLOCK");
  const PSRequester r = Requester(client);
  switch (lock_type) {
    case kLockCheckup:
      // The lambda may refer to the local requester because Call runs it before returning. All
      // session calls take the lock shared, so they can run side by side.
      return m_CallServer.Call("ZEL_PS_StartCheckup", false, [&] { return ZEL_PS_StartCheckup(printer, &r); });
    case kLockPrintData:
      return m_CallServer.Call("ZEL_PS_ReserveSendPrintData", false,
                               [&] { return ZEL_PS_ReserveSendPrintData(printer, &r); });
    case kLockMaintenance:
      return m_CallServer.Call("ZEL_PS_StartMaintenance", false,
                               [&] { return ZEL_PS_StartMaintenance(printer, &r); });
    // This type is known but not served, which the caller can tell from an unknown number by the
    // different code.
    case kLockRefused:
      return zel::ZELERROR_IMPLEMENTATION;
    default:
      return zel::ZELERROR_PARAMETER;
  }
}

// Closes what OnLOCK opened. The type in the request alone picks the procedure, so the caller must
// name the one it locked with: type 1 reserves the sending of print data there and completes it
// here.
int CZELComNotifyMain::OnUNLOCK(const ZELComClientRecord* client, std::int32_t printer, std::int32_t lock_type) {
  ZEL_TRACE_IN("CZELComNotifyMain::OnUNLOCK");
  const PSRequester r = Requester(client);
  switch (lock_type) {
    case kLockCheckup:
      return m_CallServer.Call("ZEL_PS_TerminateCheckup", false,
                               [&] { return ZEL_PS_TerminateCheckup(printer, &r); });
    case kLockPrintData:
      return m_CallServer.Call("ZEL_PS_CompleteSendPrintData", false,
                               [&] { return ZEL_PS_CompleteSendPrintData(printer, &r); });
    case kLockMaintenance:
      return m_CallServer.Call("ZEL_PS_TerminateMaintenance", false,
                               [&] { return ZEL_PS_TerminateMaintenance(printer, &r); });
    case kLockRefused:
      return zel::ZELERROR_IMPLEMENTATION;
    default:
      return zel::ZELERROR_PARAMETER;
  }
}

// The value goes to the server unchecked; its meaning and range are the server's matter.
int CZELComNotifyMain::OnCHECKUP(const ZELComClientRecord* client, std::int32_t printer, std::int32_t value) {
  ZEL_TRACE_IN("CZELComNotifyMain::OnCHECKUP");
  const PSRequester r = Requester(client);
  return m_CallServer.Call("ZEL_PS_ExecuteCheckup", false, [&] { return ZEL_PS_ExecuteCheckup(printer, &r, value); });
}

// Sends the order's bytes on as one opaque block. There is no separate printer argument, unlike in
// most other requests.
int CZELComNotifyMain::OnMAINTENANCEORDER(const ZELComClientRecord* client, CZELVariant* order) {
  ZEL_TRACE_IN("CZELComNotifyMain::OnMAINTENANCEORDER");
  if (!order) return zel::ZELERROR_PARAMETER;
  const PSRequester r = Requester(client);
  const auto* block = static_cast<const std::uint8_t*>(order->GetBlock());
  const int size = order->GetBlockSize();
  // The size is tested while still signed: cast to unsigned, -1 would become 4294967295 and pass
  // as a length.
  if (!block || size <= 0) return zel::ZELERROR_PARAMETER;
  return m_CallServer.Call("ZEL_PS_ExecuteMaintenance", false, [&] {
    return ZEL_PS_ExecuteMaintenance(&r, block, static_cast<std::uint32_t>(size));
  });
}

// The status buffer is both input and output and must hold at least a whole PSPrinterStatus.
// Unlike its neighbours, this handler writes no entry trace.
int CZELComNotifyMain::OnGETPRINTERSTATUS(const ZELComClientRecord* client, std::int32_t printer,
                                          std::uint8_t* status, std::int32_t kind) {
  if (!status) return zel::ZELERROR_PARAMETER;
  const PSRequester r = Requester(client);
  PSPrinterStatus record{};
  // Starting from the caller's bytes means that a call which never reaches the server hands them
  // back unchanged. Copying through a local record also spares the byte buffer any alignment
  // requirement.
  std::memcpy(&record, status, sizeof record);
  const std::int32_t result = m_CallServer.Call("ZEL_PS_GetPrinterStatus", false, [&] {
    return ZEL_PS_GetPrinterStatus(printer, &r, &record, static_cast<PSStatusKind>(kind));
  });
  // Copied back whatever the result, so the caller has to look at the returned code before using
  // the record.
  std::memcpy(status, &record, sizeof record);
  return result;
}

// Only the product ID is taken from the record; the remaining fields are not passed to the server.
int CZELComNotifyMain::OnSENDPRODUCTDATA(const ZELComClientRecord* client, std::int32_t printer,
                                         const std::uint8_t* product) {
  ZEL_TRACE_IN("CZELComNotifyMain::OnSENDPRODUCTDATA");
  if (!product) return zel::ZELERROR_PARAMETER;
  const PSRequester r = Requester(client);
  // The product ID begins 4 bytes into the product record.
  char16_t id[kPSProductIdChars] = {};
  // Copies the whole fixed-size field, so the record must hold at least 4 + sizeof id bytes. A
  // byte copy is used because the raw record need not be aligned for char16_t.
  std::memcpy(id, product + 4, sizeof id);
  return m_CallServer.Call("ZEL_PS_RequestProductPrint", false,
                           [&] { return ZEL_PS_RequestProductPrint(printer, &r, id); });
}

int CZELComNotifyMain::OnSENDPRINTDATA(const ZELComClientRecord*) {
  ZEL_TRACE_IN("CZELComNotifyMain::OnSENDPRINTDATA");
  // LinkHost has stored the page file itself.
  return ZELERROR_NO_ERROR;
}

// Only cancelling reaches the print server. Pause and resume are recognised, traced and refused,
// and other kinds count as bad parameters.
int CZELComNotifyMain::OnCTRLPRINTINGSTATUS(const ZELComClientRecord* client, std::int32_t printer,
                                            const char16_t* product_id, std::int32_t kind, std::int32_t cancel_kind,
                                            const char16_t* text) {
  ZEL_TRACE_IN("CZELComNotifyMain::OnCTRLPRINTINGSTATUS");
  switch (kind) {
    case kControlCancel: {
      // The two strings are required for a cancel only; the other kinds return without looking at
      // them.
      if (!product_id || !text) return zel::ZELERROR_PARAMETER;
      const PSRequester r = Requester(client);
      // The server procedure is given zero-filled arrays of the fixed field sizes instead of the
      // caller's pointers, whose strings may have other lengths.
      char16_t id[kPSProductIdChars] = {};
      char16_t message[kPSCancelTextChars] = {};
      zel::U16Copy(id, kPSProductIdChars, zel::U16Field(product_id, kPSProductIdChars));
      zel::U16Copy(message, kPSCancelTextChars, zel::U16Field(text, kPSCancelTextChars));
      return m_CallServer.Call("ZEL_PS_CancelProductPrint", false, [&] {
        return ZEL_PS_CancelProductPrint(printer, &r, static_cast<PSCancelKind>(cancel_kind), id, message);
      });
    }
    case kControlPause:
      ZEL_TRACE_MSG("CZELComNotifyMain::OnCTRLPRINTINGSTATUS", "ZEL_PS_PauseProductPrint is not implementation.");
      return zel::ZELERROR_IMPLEMENTATION;
    case kControlResume:
      ZEL_TRACE_MSG("CZELComNotifyMain::OnCTRLPRINTINGSTATUS", "ZEL_PS_ResumeProductPrint is not implementation.");
      return zel::ZELERROR_IMPLEMENTATION;
    default:
      return zel::ZELERROR_PARAMETER;
  }
}

// Sets or reads the clock through one value. The server procedures take a signed 64-bit time,
// hence the local copy of the caller's unsigned one.
int CZELComNotifyMain::OnCTRLPCTIME(std::int32_t kind, std::uint64_t* time) {
  ZEL_TRACE_IN("CZELComNotifyMain::OnCTRLPCTIME");
  if (!time) return zel::ZELERROR_PARAMETER;
  std::int64_t value = static_cast<std::int64_t>(*time);
  switch (kind) {
    case kTimeSet:
      // The one call here that takes the lock alone: it waits for calls in progress and holds back
      // new ones until the time is changed. The caller's value is not written back.
      return m_CallServer.Call("ZEL_PS_SetTime", true, [&] { return ZEL_PS_SetTime(&value); });
    case kTimeGet: {
      // Reading needs no exclusive lock. If no procedure runs, value still holds what the caller
      // sent, so the write-back changes nothing.
      const std::int32_t result = m_CallServer.Call("ZEL_PS_GetTime", false, [&] { return ZEL_PS_GetTime(&value); });
      *time = static_cast<std::uint64_t>(value);
      return result;
    }
    default:
      return zel::ZELERROR_PARAMETER;
  }
}

// Only feeding the sorter uses the data container; a reboot request may come without one.
int CZELComNotifyMain::OnPRINTERREQUEST(const ZELComClientRecord* client, std::int32_t printer, std::int32_t kind,
                                        CZELVariant* data) {
  ZEL_TRACE_IN("CZELComNotifyMain::OnPRINTERREQUEST");
  const PSRequester r = Requester(client);
  switch (kind) {
    case kRequestFeedSorter: {
      // A request without a container is refused here. The operator PC's
      // default argument (20 bytes of 0, sent with a chart print) is
      // shorter than the record: what it holds is taken, the rest stays 0.
      if (!data || !data->GetData()) return zel::ZELERROR_PARAMETER;
      PSSorterRecord sorter{};
      // Both factors are widened before they are multiplied, so that the product is not formed in
      // int.
      const std::size_t bytes =
          static_cast<std::size_t>(data->GetDataSize()) * static_cast<std::size_t>(data->GetDataCount());
      // The smaller size wins: 20 bytes of data fill the first 20 bytes of a longer record, and a
      // container larger than the record is cut to its size.
      std::memcpy(&sorter, data->GetData(), std::min(bytes, sizeof sorter));
      return m_CallServer.Call("ZEL_PS_FeedSorter", false, [&] { return ZEL_PS_FeedSorter(printer, &r, &sorter); });
    }
    case kRequestReboot:
      return m_CallServer.Call("ZEL_PS_RebootPrinter", false, [&] { return ZEL_PS_RebootPrinter(printer, &r); });
    default:
      return zel::ZELERROR_PARAMETER;
  }
}

// Carries an answer one way, from the client to the server. The buffer must hold a whole
// PSReplyRecord and, unlike in the query handlers, is not written back.
int CZELComNotifyMain::OnREPLYEVENT(const ZELComClientRecord* client, std::int32_t printer,
                                    const std::uint8_t* reply) {
  ZEL_TRACE_IN("CZELComNotifyMain::OnREPLYEVENT");
  if (!reply) return zel::ZELERROR_PARAMETER;
  const PSRequester r = Requester(client);
  PSReplyRecord record{};
  std::memcpy(&record, reply, sizeof record);
  return m_CallServer.Call("ZEL_PS_ReceiveReply", false, [&] { return ZEL_PS_ReceiveReply(printer, &r, &record); });
}

// The server is not told who asks: this request comes without a client record. The buffer is
// filled in the same way as in OnGETPRINTERSTATUS and must hold a whole PSControlPcRecord.
int CZELComNotifyMain::OnGETCTRLPCINFO(std::uint8_t* info) {
  ZEL_TRACE_IN("CZELComNotifyMain::OnGETCTRLPCINFO");
  if (!info) return zel::ZELERROR_PARAMETER;
  PSControlPcRecord record{};
  std::memcpy(&record, info, sizeof record);
  const std::int32_t result =
      m_CallServer.Call("ZEL_PS_GetControlPcInfo", false, [&] { return ZEL_PS_GetControlPcInfo(&record); });
  std::memcpy(info, &record, sizeof record);
  return result;
}

// The list buffer must hold a whole PSMagazineList. It goes in and comes back through a local
// record, also when the call fails.
int CZELComNotifyMain::OnGETMAGAZINELIST(const ZELComClientRecord* client, std::int32_t printer,
                                         std::uint8_t* list) {
  ZEL_TRACE_IN("CZELComNotifyMain::OnGETMAGAZINELIST");
  if (!list) return zel::ZELERROR_PARAMETER;
  const PSRequester r = Requester(client);
  PSMagazineList record{};
  std::memcpy(&record, list, sizeof record);
  const std::int32_t result = m_CallServer.Call("ZEL_PS_GetMagazineList", false,
                                                [&] { return ZEL_PS_GetMagazineList(printer, &r, &record); });
  std::memcpy(list, &record, sizeof record);
  return result;
}

// The caller gets 0 with its buffer untouched, or ZELERROR_COM_NOT_REACHABLE when nothing is
// bound, because Run tests the binding before it runs the lambda.
int CZELComNotifyMain::OnGETSOFTWAREVERSIONINFO(const ZELComClientRecord*, std::uint8_t*) {
  ZEL_TRACE_IN("CZELComNotifyMain::OnGETSOFTWAREVERSIONINFO");
  // No procedure serves it; the lock is taken and released all the same.
  return m_CallServer.Call("GetSoftwareVersionInfo", false, [] { return static_cast<std::int32_t>(0); });
}

// Refused at once, without taking the call lock, so the answer is the same whether or not the
// server is bound.
int CZELComNotifyMain::OnGETPRINTHISTORY(const ZELComClientRecord*, char16_t*) {
  ZEL_TRACE_IN("CZELComNotifyMain::OnGETPRINTHISTORY");
  return zel::ZELERROR_IMPLEMENTATION;
}

// The sender's address arrives directly, not in a client record, so it becomes the requester as it
// is. A missing address is refused here, where Requester would turn a missing client into 0.
int CZELComNotifyMain::OnDISCOVERYSERVER(const std::uint32_t* sender) {
  ZEL_TRACE_IN("CZELComNotifyMain::OnDISCOVERYSERVER");
  if (!sender) return zel::ZELERROR_PARAMETER;
  const PSRequester r{*sender};
  return m_CallServer.Call("ZEL_PS_DiscoveryServer", false, [&] { return ZEL_PS_DiscoveryServer(&r); });
}

// Forwards a general request as an opaque block, with the sender as a plain number instead of a
// PSRequester. The second container, meant for a reply, is left as it came, so only the code goes
// back.
int CZELComNotifyMain::OnNOTIFYFROMCLIENT(std::uint32_t sender, std::uint32_t version, std::int32_t request_id,
                                          CZELVariant* request, CZELVariant*) {
  ZEL_TRACE_IN("CZELComNotifyMain::OnNOTIFYFROMCLIENT");
  if (!request) return zel::ZELERROR_PARAMETER;
  const auto* block = static_cast<const std::uint8_t*>(request->GetBlock());
  const int size = request->GetBlockSize();
  // As for a maintenance order, an empty block or a size not above 0 is refused before the cast to
  // unsigned.
  if (!block || size <= 0) return zel::ZELERROR_PARAMETER;
  return m_CallServer.Call("ZEL_PS_ExecuteUniversalOrder", false, [&] {
    return ZEL_PS_ExecuteUniversalOrder(sender, static_cast<std::int32_t>(version), request_id, block,
                                        static_cast<std::uint32_t>(size));
  });
}

// The versions buffer must hold a whole PSFirmwareVersion; it is read first and written back even
// when the call fails.
int CZELComNotifyMain::OnGETFIRMWAREVERSIONINFO(const ZELComClientRecord* client, std::int32_t printer,
                                                std::uint8_t* versions) {
  ZEL_TRACE_IN("CZELComNotifyMain::OnGETFIRMWAREVERSIONINFO");
  if (!versions) return zel::ZELERROR_PARAMETER;
  const PSRequester r = Requester(client);
  PSFirmwareVersion record{};
  std::memcpy(&record, versions, sizeof record);
  const std::int32_t result = m_CallServer.Call("ZEL_PS_GetFirmwareVersionInfo", false, [&] {
    return ZEL_PS_GetFirmwareVersionInfo(printer, &r, &record);
  });
  std::memcpy(versions, &record, sizeof record);
  return result;
}

// An unknown peer is allowed and reaches the server as a null pointer, which keeps it distinct
// from a peer whose address is 0.
int CZELComNotifyMain::OnCOMMUNICATIONERROROCCURRED(const std::uint32_t* peer) {
  ZEL_TRACE_IN("CZELComNotifyMain::OnCOMMUNICATIONERROROCCURRED");
  PSRequester r{peer ? *peer : 0u};
  return m_CallServer.Call("ZEL_PS_CommunicationErrorOccurred", false,
                           [&] { return ZEL_PS_CommunicationErrorOccurred(peer ? &r : nullptr); });
}

// Builds the table LinkHost calls into. The lambdas capture nothing, so each converts to a plain
// function pointer and has to find its object in the last argument. An entry called with a null
// context answers ZELERROR_PARAMETER instead of using it.
ComServerHandlerTable CZELComNotifyMain::MakeHandlerTable(CZELComNotifyMain* context) {
  // Being constexpr, it can be used in the lambdas without a capture, which would stop them
  // converting to function pointers.
  constexpr int kNoContext = zel::ZELERROR_PARAMETER;
  // Zero-initialised, so a pointer entry not assigned below stays null.
  ComServerHandlerTable t{};
  t.RegistTerminal = [](const ZELComClientRecord* c, void* x) {
    return x ? Main(x)->OnREGISTTERMINAL(c) : kNoContext;
  };
  t.UnRegistTerminal = [](const ZELComClientRecord* c, void* x) {
    return x ? Main(x)->OnUNREGISTTERMINAL(c) : kNoContext;
  };
  // The table passes unsigned numbers and the handlers take signed ones. A lock type of 4294967295
  // becomes -1, matches no case in OnLOCK and is answered with ZELERROR_PARAMETER.
  t.Lock = [](const ZELComClientRecord* c, std::uint32_t p, std::uint32_t type, void* x) {
    return x ? Main(x)->OnLOCK(c, static_cast<std::int32_t>(p), static_cast<std::int32_t>(type)) : kNoContext;
  };
  t.Unlock = [](const ZELComClientRecord* c, std::uint32_t p, std::uint32_t type, void* x) {
    return x ? Main(x)->OnUNLOCK(c, static_cast<std::int32_t>(p), static_cast<std::int32_t>(type)) : kNoContext;
  };
  t.BootCtrlPc = [](void* x) { return x ? Main(x)->OnBOOTCTRLPC() : kNoContext; };
  t.ExecuteCheckup = [](const ZELComClientRecord* c, std::uint32_t p, std::uint32_t v, void* x) {
    return x ? Main(x)->OnCHECKUP(c, static_cast<std::int32_t>(p), static_cast<std::int32_t>(v)) : kNoContext;
  };
  t.ExecuteMaintenance = [](const ZELComClientRecord* c, CZELVariant* order, void* x) {
    return x ? Main(x)->OnMAINTENANCEORDER(c, order) : kNoContext;
  };
  t.GetPrinterStatus = [](const ZELComClientRecord* c, std::uint32_t p, std::uint8_t* s, std::uint32_t k,
                          void* x) {
    return x ? Main(x)->OnGETPRINTERSTATUS(c, static_cast<std::int32_t>(p), s, static_cast<std::int32_t>(k))
             : kNoContext;
  };
  t.SendProductData = [](const ZELComClientRecord* c, std::uint32_t p, const std::uint8_t* product, void* x) {
    return x ? Main(x)->OnSENDPRODUCTDATA(c, static_cast<std::int32_t>(p), product) : kNoContext;
  };
  // The unnamed arguments are dropped because the handler does nothing with them.
  t.SendPrintData = [](const ZELComClientRecord* c, std::uint32_t, const char16_t*, const std::uint8_t*, void* x) {
    return x ? Main(x)->OnSENDPRINTDATA(c) : kNoContext;
  };
  t.CtrlPrintingStatus = [](const ZELComClientRecord* c, std::uint32_t p, const char16_t* id, std::uint32_t kind,
                            std::uint32_t cancel_kind, const char16_t* text, void* x) {
    return x ? Main(x)->OnCTRLPRINTINGSTATUS(c, static_cast<std::int32_t>(p), id, static_cast<std::int32_t>(kind),
                                             static_cast<std::int32_t>(cancel_kind), text)
             : kNoContext;
  };
  t.CtrlPCTime = [](std::uint32_t kind, std::uint64_t* time, void* x) {
    return x ? Main(x)->OnCTRLPCTIME(static_cast<std::int32_t>(kind), time) : kNoContext;
  };
  t.PrinterRequest = [](const ZELComClientRecord* c, std::uint32_t p, std::uint32_t kind, CZELVariant* data,
                        void* x) {
    return x ? Main(x)->OnPRINTERREQUEST(c, static_cast<std::int32_t>(p), static_cast<std::int32_t>(kind), data)
             : kNoContext;
  };
  t.ReplyEvent = [](const ZELComClientRecord* c, std::uint32_t p, const std::uint8_t* reply, void* x) {
    return x ? Main(x)->OnREPLYEVENT(c, static_cast<std::int32_t>(p), reply) : kNoContext;
  };
  t.GetControlPcInfo = [](std::uint8_t* info, void* x) { return x ? Main(x)->OnGETCTRLPCINFO(info) : kNoContext; };
  t.GetMagazineList = [](const ZELComClientRecord* c, std::uint32_t p, std::uint8_t* list, void* x) {
    return x ? Main(x)->OnGETMAGAZINELIST(c, static_cast<std::int32_t>(p), list) : kNoContext;
  };
  t.GetSoftwareVersionInfo = [](const ZELComClientRecord* c, std::uint8_t* v, void* x) {
    return x ? Main(x)->OnGETSOFTWAREVERSIONINFO(c, v) : kNoContext;
  };
  t.GetPrintHistory = [](const ZELComClientRecord* c, char16_t* path, void* x) {
    return x ? Main(x)->OnGETPRINTHISTORY(c, path) : kNoContext;
  };
  t.DiscoveryServer = [](const std::uint32_t* sender, void* x) {
    return x ? Main(x)->OnDISCOVERYSERVER(sender) : kNoContext;
  };
  // This entry leads to OnNOTIFYFROMCLIENT; the names differ, so search for the handler when
  // tracing a user request.
  t.UserRequest = [](std::uint32_t sender, std::uint32_t version, std::int32_t id, CZELVariant* request,
                     CZELVariant* reply, void* x) {
    return x ? Main(x)->OnNOTIFYFROMCLIENT(sender, version, id, request, reply) : kNoContext;
  };
  t.GetFirmwareVersionInfo = [](const ZELComClientRecord* c, std::uint32_t p, std::uint8_t* v, void* x) {
    return x ? Main(x)->OnGETFIRMWAREVERSIONINFO(c, static_cast<std::int32_t>(p), v) : kNoContext;
  };
  t.CommunicationError = [](const std::uint32_t* peer, void* x) {
    return x ? Main(x)->OnCOMMUNICATIONERROROCCURRED(peer) : kNoContext;
  };
  // Handed back to every entry as its last argument; the object must outlive the server's use of
  // the table.
  t.pContext = context;
  return t;
}
