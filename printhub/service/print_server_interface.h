/*
 * Fixes the contract that both ends of the RPC connection are compiled against. Each Proc alias
 * ties a procedure number to its wire parameter types, and the server's routine table and the
 * client functions have to agree with it in number, order and type. Client calls go through one
 * shared binding handle, which must be filled first. The return value carries the server's answer,
 * while a failed transport arrives as an exception, so callers have two kinds of failure to
 * handle.
 */
#pragma once
// The print server's RPC interface: its identity, its 22 procedures and the
// client stubs through which EventRelay calls them on "\Pipe\PrintHubE01".
// A stub whose call fails in the RPC run time raises zel::rpc::RpcException.
#include <cstdint>

#include "platform/rpc_procedure.h"
#include "printhub/service/print_server_records.h"

namespace printserver {

using namespace zel::rpc;

// Client and server have to present the same UUID and a compatible version to be connected, so a
// change here has to reach both ends together.
inline constexpr InterfaceId kInterfaceId = MakeInterfaceId("c17fa057-0d2a-4334-911c-9ab26f7f18f1", 1, 0);
// Numbers run from 0 to 21. The count also sizes the server's routine table, so a procedure 22
// would need its Proc alias, a count of 23 and a table entry.
inline constexpr std::uint32_t kProcedureCount = 22;
// Names the pipe alone; the machine it is on is not part of an endpoint and belongs to the
// binding.
inline constexpr const char16_t* kEndpoint = u"\\Pipe\\PrintHubE01";

using Req = InRef<PSRequester>;
using Printer = In<std::int32_t>;

using DiscoveryServer = Proc<0, Req>;
using StartCheckup = Proc<1, Printer, Req>;
using ExecuteCheckup = Proc<2, Printer, Req, In<std::int32_t>>;
using TerminateCheckup = Proc<3, Printer, Req>;
using GetPrinterStatus = Proc<4, Printer, Req, InOut<PSPrinterStatus>, In<PSStatusKind>>;
using ReserveSendPrintData = Proc<5, Printer, Req>;
using RequestProductPrint = Proc<6, Printer, Req, WChars<kPSProductIdChars>>;
using CompleteSendPrintData = Proc<7, Printer, Req>;
using CancelProductPrint =
    Proc<8, Printer, Req, In<PSCancelKind>, WChars<kPSProductIdChars>, WChars<kPSCancelTextChars>>;
using StartMaintenance = Proc<9, Printer, Req>;
using ExecuteMaintenance = Proc<10, Req, Block>;
using TerminateMaintenance = Proc<11, Printer, Req>;
using SetTime = Proc<12, InRef<std::int64_t>>;
using GetTime = Proc<13, InOut<std::int64_t>>;
using FeedSorter = Proc<14, Printer, Req, InRef<PSSorterRecord>>;
using ReceiveReply = Proc<15, Printer, Req, InRef<PSReplyRecord>>;
using GetControlPcInfo = Proc<16, InOut<PSControlPcRecord>>;
using RebootPrinter = Proc<17, Printer, Req>;
using GetMagazineList = Proc<18, Printer, Req, InOut<PSMagazineList>>;
using GetFirmwareVersionInfo = Proc<19, Printer, Req, InOut<PSFirmwareVersion>>;
using ExecuteUniversalOrder = Proc<20, In<std::uint32_t>, In<std::int32_t>, In<std::int32_t>, Block>;
using CommunicationErrorOccurred = Proc<21, Unique<PSRequester>>;

// The interface as a client names it.
extern const Interface kClientInterface;

}  // namespace printserver

// The implicit binding handle of the client stubs (filled by CRpcClient::Binding).
extern zel::rpc::RpcBinding g_hPrintServerBinding;

std::int32_t ZEL_PS_DiscoveryServer(const PSRequester* requester);
std::int32_t ZEL_PS_StartCheckup(std::int32_t printer, const PSRequester* requester);
std::int32_t ZEL_PS_ExecuteCheckup(std::int32_t printer, const PSRequester* requester, std::int32_t item);
std::int32_t ZEL_PS_TerminateCheckup(std::int32_t printer, const PSRequester* requester);
// status is declared InOut with the full record type, so the caller provides all 2992 bytes even
// when kind asks for the state or the events alone.
std::int32_t ZEL_PS_GetPrinterStatus(std::int32_t printer, const PSRequester* requester, PSPrinterStatus* status,
                                     PSStatusKind kind);
std::int32_t ZEL_PS_ReserveSendPrintData(std::int32_t printer, const PSRequester* requester);
std::int32_t ZEL_PS_RequestProductPrint(std::int32_t printer, const PSRequester* requester,
                                        const char16_t* product_id);
std::int32_t ZEL_PS_CompleteSendPrintData(std::int32_t printer, const PSRequester* requester);
std::int32_t ZEL_PS_CancelProductPrint(std::int32_t printer, const PSRequester* requester, PSCancelKind kind,
                                       const char16_t* product_id, const char16_t* text);
std::int32_t ZEL_PS_StartMaintenance(std::int32_t printer, const PSRequester* requester);
// data and length travel as one Block, which is why the procedure lists two wire parameters for
// these three arguments.
std::int32_t ZEL_PS_ExecuteMaintenance(const PSRequester* requester, const std::uint8_t* data,
                                       std::uint32_t length);
std::int32_t ZEL_PS_TerminateMaintenance(std::int32_t printer, const PSRequester* requester);
std::int32_t ZEL_PS_SetTime(const std::int64_t* time);
std::int32_t ZEL_PS_GetTime(std::int64_t* time);
std::int32_t ZEL_PS_FeedSorter(std::int32_t printer, const PSRequester* requester, const PSSorterRecord* sorter);
std::int32_t ZEL_PS_ReceiveReply(std::int32_t printer, const PSRequester* requester, const PSReplyRecord* reply);
std::int32_t ZEL_PS_GetControlPcInfo(PSControlPcRecord* info);
std::int32_t ZEL_PS_RebootPrinter(std::int32_t printer, const PSRequester* requester);
std::int32_t ZEL_PS_GetMagazineList(std::int32_t printer, const PSRequester* requester, PSMagazineList* list);
std::int32_t ZEL_PS_GetFirmwareVersionInfo(std::int32_t printer, const PSRequester* requester,
                                           PSFirmwareVersion* version);
// Identifies the client by plain address and version instead of a PSRequester. Five arguments make
// four wire parameters, since data and length form one Block.
std::int32_t ZEL_PS_ExecuteUniversalOrder(std::uint32_t client_ip, std::int32_t client_version,
                                          std::int32_t order_id, const std::uint8_t* data, std::uint32_t length);
// The one procedure whose requester is Unique rather than InRef, the pointer kind that allows
// null.
std::int32_t ZEL_PS_CommunicationErrorOccurred(const PSRequester* requester);
