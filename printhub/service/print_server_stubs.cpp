// Server routine table of the print server's interface: routine n is
// procedure n and hands its arguments to the RPC service object.
#include "printhub/service/print_server_stubs.h"

#include "printhub/service/rpc_pss_service.h"

namespace printserver {
namespace {

// Fetched anew for each call, so building the table below does not touch the service object. The
// routines use the pointer as it comes, so GetInstance has to yield an object whenever a call can
// arrive.
CRpcPssService* S() { return CRpcPssService::GetInstance(); }

// The parameters follow the wire types of the Proc with the same number: In comes as a value,
// InRef and WChars as const pointers, InOut as a writable pointer, Block as a pointer and a
// length. S()-> matters, because the client stubs bear the same names as the service's methods: a
// bare call would pick the client stub and go out over RPC.
std::int32_t R0(const PSRequester* r) { return S()->ZEL_PS_DiscoveryServer(r); }
std::int32_t R1(std::int32_t p, const PSRequester* r) { return S()->ZEL_PS_StartCheckup(p, r); }
std::int32_t R2(std::int32_t p, const PSRequester* r, std::int32_t i) { return S()->ZEL_PS_ExecuteCheckup(p, r, i); }
std::int32_t R3(std::int32_t p, const PSRequester* r) { return S()->ZEL_PS_TerminateCheckup(p, r); }
std::int32_t R4(std::int32_t p, const PSRequester* r, PSPrinterStatus* s, PSStatusKind k) {
  return S()->ZEL_PS_GetPrinterStatus(p, r, s, k);
}
std::int32_t R5(std::int32_t p, const PSRequester* r) { return S()->ZEL_PS_ReserveSendPrintData(p, r); }
std::int32_t R6(std::int32_t p, const PSRequester* r, const char16_t* id) {
  return S()->ZEL_PS_RequestProductPrint(p, r, id);
}
std::int32_t R7(std::int32_t p, const PSRequester* r) { return S()->ZEL_PS_CompleteSendPrintData(p, r); }
// id and t have the same type, so the compiler would not notice a swap; the product ID comes
// first, then the cancel text.
std::int32_t R8(std::int32_t p, const PSRequester* r, PSCancelKind k, const char16_t* id, const char16_t* t) {
  return S()->ZEL_PS_CancelProductPrint(p, r, k, id, t);
}
std::int32_t R9(std::int32_t p, const PSRequester* r) { return S()->ZEL_PS_StartMaintenance(p, r); }
std::int32_t R10(const PSRequester* r, const std::uint8_t* d, std::uint32_t n) {
  return S()->ZEL_PS_ExecuteMaintenance(r, d, n);
}
std::int32_t R11(std::int32_t p, const PSRequester* r) { return S()->ZEL_PS_TerminateMaintenance(p, r); }
std::int32_t R12(const std::int64_t* t) { return S()->ZEL_PS_SetTime(t); }
std::int32_t R13(std::int64_t* t) { return S()->ZEL_PS_GetTime(t); }
std::int32_t R14(std::int32_t p, const PSRequester* r, const PSSorterRecord* s) {
  return S()->ZEL_PS_FeedSorter(p, r, s);
}
std::int32_t R15(std::int32_t p, const PSRequester* r, const PSReplyRecord* reply) {
  return S()->ZEL_PS_ReceiveReply(p, r, reply);
}
std::int32_t R16(PSControlPcRecord* c) { return S()->ZEL_PS_GetControlPcInfo(c); }
std::int32_t R17(std::int32_t p, const PSRequester* r) { return S()->ZEL_PS_RebootPrinter(p, r); }
std::int32_t R18(std::int32_t p, const PSRequester* r, PSMagazineList* l) { return S()->ZEL_PS_GetMagazineList(p, r, l); }
std::int32_t R19(std::int32_t p, const PSRequester* r, PSFirmwareVersion* v) {
  return S()->ZEL_PS_GetFirmwareVersionInfo(p, r, v);
}
// v and o are both 32-bit integers, client version first and order ID second; here too a swap
// would compile.
std::int32_t R20(std::uint32_t ip, std::int32_t v, std::int32_t o, const std::uint8_t* d, std::uint32_t n) {
  return S()->ZEL_PS_ExecuteUniversalOrder(ip, v, o, d, n);
}
std::int32_t R21(const PSRequester* r) { return S()->ZEL_PS_CommunicationErrorOccurred(r); }

// The index decides which routine answers a procedure number: entry 14, the first of the eighth
// row, is FeedSorter, Proc<14>, with R14. Leaving out an entry shifts those behind it, and the
// array's end is then value-initialized without a compile error.
const ServerStub kRoutines[kProcedureCount] = {
    DiscoveryServer::Stub<&R0>,       StartCheckup::Stub<&R1>,
    ExecuteCheckup::Stub<&R2>,        TerminateCheckup::Stub<&R3>,
    GetPrinterStatus::Stub<&R4>,      ReserveSendPrintData::Stub<&R5>,
    RequestProductPrint::Stub<&R6>,   CompleteSendPrintData::Stub<&R7>,
    CancelProductPrint::Stub<&R8>,    StartMaintenance::Stub<&R9>,
    ExecuteMaintenance::Stub<&R10>,   TerminateMaintenance::Stub<&R11>,
    SetTime::Stub<&R12>,              GetTime::Stub<&R13>,
    FeedSorter::Stub<&R14>,           ReceiveReply::Stub<&R15>,
    GetControlPcInfo::Stub<&R16>,     RebootPrinter::Stub<&R17>,
    GetMagazineList::Stub<&R18>,      GetFirmwareVersionInfo::Stub<&R19>,
    ExecuteUniversalOrder::Stub<&R20>, CommunicationErrorOccurred::Stub<&R21>,
};

}  // namespace

// The routine table is local to this source file and is handed out through this object. The ID and
// the count come from the header that the client stubs are declared in.
const Interface kServerInterface{kInterfaceId, kRoutines, kProcedureCount};

}  // namespace printserver
