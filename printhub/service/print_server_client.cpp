// Client stubs of the print server's interface.
#include "printhub/service/print_server_interface.h"

zel::rpc::RpcBinding g_hPrintServerBinding = nullptr;

namespace printserver {

const Interface kClientInterface{kInterfaceId, nullptr, kProcedureCount};

namespace {

template <class P, class... A>
std::int32_t Invoke(A... args) {
  std::int32_t result = 0;
  RpcStatus status = P::Call(g_hPrintServerBinding, kClientInterface, &result, args...);
  if (status != kRpcOk) throw RpcException{status};
  return result;
}

}  // namespace
}  // namespace printserver

using namespace printserver;

std::int32_t ZEL_PS_DiscoveryServer(const PSRequester* r) { return Invoke<DiscoveryServer>(r); }
std::int32_t ZEL_PS_StartCheckup(std::int32_t p, const PSRequester* r) { return Invoke<StartCheckup>(p, r); }
std::int32_t ZEL_PS_ExecuteCheckup(std::int32_t p, const PSRequester* r, std::int32_t item) {
  return Invoke<ExecuteCheckup>(p, r, item);
}
std::int32_t ZEL_PS_TerminateCheckup(std::int32_t p, const PSRequester* r) {
  return Invoke<TerminateCheckup>(p, r);
}
std::int32_t ZEL_PS_GetPrinterStatus(std::int32_t p, const PSRequester* r, PSPrinterStatus* s, PSStatusKind k) {
  return Invoke<GetPrinterStatus>(p, r, s, k);
}
std::int32_t ZEL_PS_ReserveSendPrintData(std::int32_t p, const PSRequester* r) {
  return Invoke<ReserveSendPrintData>(p, r);
}
std::int32_t ZEL_PS_RequestProductPrint(std::int32_t p, const PSRequester* r, const char16_t* id) {
  return Invoke<RequestProductPrint>(p, r, id);
}
std::int32_t ZEL_PS_CompleteSendPrintData(std::int32_t p, const PSRequester* r) {
  return Invoke<CompleteSendPrintData>(p, r);
}
std::int32_t ZEL_PS_CancelProductPrint(std::int32_t p, const PSRequester* r, PSCancelKind k, const char16_t* id,
                                       const char16_t* text) {
  return Invoke<CancelProductPrint>(p, r, k, id, text);
}
std::int32_t ZEL_PS_StartMaintenance(std::int32_t p, const PSRequester* r) {
  return Invoke<StartMaintenance>(p, r);
}
std::int32_t ZEL_PS_ExecuteMaintenance(const PSRequester* r, const std::uint8_t* data, std::uint32_t length) {
  return Invoke<ExecuteMaintenance>(r, ByteBlock{data, length});
}
std::int32_t ZEL_PS_TerminateMaintenance(std::int32_t p, const PSRequester* r) {
  return Invoke<TerminateMaintenance>(p, r);
}
std::int32_t ZEL_PS_SetTime(const std::int64_t* t) { return Invoke<SetTime>(t); }
std::int32_t ZEL_PS_GetTime(std::int64_t* t) { return Invoke<GetTime>(t); }
std::int32_t ZEL_PS_FeedSorter(std::int32_t p, const PSRequester* r, const PSSorterRecord* s) {
  return Invoke<FeedSorter>(p, r, s);
}
std::int32_t ZEL_PS_ReceiveReply(std::int32_t p, const PSRequester* r, const PSReplyRecord* reply) {
  return Invoke<ReceiveReply>(p, r, reply);
}
std::int32_t ZEL_PS_GetControlPcInfo(PSControlPcRecord* info) { return Invoke<GetControlPcInfo>(info); }
std::int32_t ZEL_PS_RebootPrinter(std::int32_t p, const PSRequester* r) { return Invoke<RebootPrinter>(p, r); }
std::int32_t ZEL_PS_GetMagazineList(std::int32_t p, const PSRequester* r, PSMagazineList* list) {
  return Invoke<GetMagazineList>(p, r, list);
}
std::int32_t ZEL_PS_GetFirmwareVersionInfo(std::int32_t p, const PSRequester* r, PSFirmwareVersion* v) {
  return Invoke<GetFirmwareVersionInfo>(p, r, v);
}
std::int32_t ZEL_PS_ExecuteUniversalOrder(std::uint32_t ip, std::int32_t version, std::int32_t order_id,
                                          const std::uint8_t* data, std::uint32_t length) {
  return Invoke<ExecuteUniversalOrder>(ip, version, order_id, ByteBlock{data, length});
}
std::int32_t ZEL_PS_CommunicationErrorOccurred(const PSRequester* r) {
  return Invoke<CommunicationErrorOccurred>(r);
}
