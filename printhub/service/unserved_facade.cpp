#include "printhub/service/unserved_facade.h"

#include "common/errors.h"

namespace {
constexpr std::int32_t kNotServed = zel::ZELERROR_STATE;
}

std::int32_t CUnservedFacade::PSC_CancelProductPrint(std::int32_t, const PSRequester*, PSCancelKind,
                                                     const char16_t*, const char16_t*) {
  return kNotServed;
}
std::int32_t CUnservedFacade::PSC_CompleteSendPrintData(std::int32_t, const PSRequester*) { return kNotServed; }
std::int32_t CUnservedFacade::PSC_ExecuteCheckup(std::int32_t, const PSRequester*, std::int32_t) {
  return kNotServed;
}
std::int32_t CUnservedFacade::PSC_ExecuteMaintenance(const PSRequester*, const std::uint8_t*, std::uint32_t) {
  return kNotServed;
}
std::int32_t CUnservedFacade::PSC_FeedSorter(std::int32_t, const PSRequester*, const PSSorterRecord*) {
  return kNotServed;
}
std::int32_t CUnservedFacade::PSC_GetControlPcInfo(PSControlPcRecord*) { return kNotServed; }
std::int32_t CUnservedFacade::PSC_GetMagazineList(std::int32_t, const PSRequester*, PSMagazineList*) {
  return kNotServed;
}
std::int32_t CUnservedFacade::PSC_GetPrinterStatus(std::int32_t, const PSRequester*, PSPrinterStatus*,
                                                   PSStatusKind) {
  return kNotServed;
}
std::int32_t CUnservedFacade::PSC_Unused(std::int32_t, std::int32_t) { return kNotServed; }
std::int32_t CUnservedFacade::PSC_GetFirmwareVersionInfo(std::int32_t, const PSRequester*, PSFirmwareVersion*) {
  return kNotServed;
}
std::int32_t CUnservedFacade::PSC_GetTime(std::int64_t*) { return kNotServed; }
std::int32_t CUnservedFacade::PSC_Initialize() { return kNotServed; }
std::int32_t CUnservedFacade::PSC_RebootPrinter(std::int32_t, const PSRequester*) { return kNotServed; }
std::int32_t CUnservedFacade::PSC_RequestProductPrint(std::int32_t, const PSRequester*, const char16_t*) {
  return kNotServed;
}
std::int32_t CUnservedFacade::PSC_ReceiveReply(std::int32_t, const PSRequester*, const PSReplyRecord*) {
  return kNotServed;
}
std::int32_t CUnservedFacade::PSC_ReserveSendPrintData(std::int32_t, const PSRequester*) { return kNotServed; }
std::int32_t CUnservedFacade::PSC_SetTime(const std::int64_t*) { return kNotServed; }
std::int32_t CUnservedFacade::PSC_StartCheckup(std::int32_t, const PSRequester*) { return kNotServed; }
std::int32_t CUnservedFacade::PSC_StartMaintenance(std::int32_t, const PSRequester*) { return kNotServed; }
std::int32_t CUnservedFacade::PSC_TerminateCheckup(std::int32_t, const PSRequester*) { return kNotServed; }
std::int32_t CUnservedFacade::PSC_TerminateMaintenance(std::int32_t, const PSRequester*) { return kNotServed; }
std::int32_t CUnservedFacade::PSC_DiscoveryServer(const PSRequester*) { return kNotServed; }
std::int32_t CUnservedFacade::PSC_CommunicationErrorOccurred(const PSRequester*) { return kNotServed; }
std::int32_t CUnservedFacade::PSC_ExecuteUniversalOrder(std::uint32_t, std::int32_t, std::int32_t,
                                                        const std::uint8_t*, std::uint32_t) {
  return kNotServed;
}
