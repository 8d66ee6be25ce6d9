#pragma once
// A facade that serves nothing: every operation answers -1000. The two
// facades derive from it and override what they serve.
#include "printhub/service/print_server_facade.h"

class CUnservedFacade : public IPrintServerFacade {
 public:
  std::int32_t PSC_CancelProductPrint(std::int32_t, const PSRequester*, PSCancelKind, const char16_t*,
                                      const char16_t*) override;
  std::int32_t PSC_CompleteSendPrintData(std::int32_t, const PSRequester*) override;
  std::int32_t PSC_ExecuteCheckup(std::int32_t, const PSRequester*, std::int32_t) override;
  std::int32_t PSC_ExecuteMaintenance(const PSRequester*, const std::uint8_t*, std::uint32_t) override;
  std::int32_t PSC_FeedSorter(std::int32_t, const PSRequester*, const PSSorterRecord*) override;
  std::int32_t PSC_GetControlPcInfo(PSControlPcRecord*) override;
  std::int32_t PSC_GetMagazineList(std::int32_t, const PSRequester*, PSMagazineList*) override;
  std::int32_t PSC_GetPrinterStatus(std::int32_t, const PSRequester*, PSPrinterStatus*, PSStatusKind) override;
  std::int32_t PSC_Unused(std::int32_t, std::int32_t) override;
  std::int32_t PSC_GetFirmwareVersionInfo(std::int32_t, const PSRequester*, PSFirmwareVersion*) override;
  std::int32_t PSC_GetTime(std::int64_t*) override;
  std::int32_t PSC_Initialize() override;
  std::int32_t PSC_RebootPrinter(std::int32_t, const PSRequester*) override;
  std::int32_t PSC_RequestProductPrint(std::int32_t, const PSRequester*, const char16_t*) override;
  std::int32_t PSC_ReceiveReply(std::int32_t, const PSRequester*, const PSReplyRecord*) override;
  std::int32_t PSC_ReserveSendPrintData(std::int32_t, const PSRequester*) override;
  std::int32_t PSC_SetTime(const std::int64_t*) override;
  std::int32_t PSC_StartCheckup(std::int32_t, const PSRequester*) override;
  std::int32_t PSC_StartMaintenance(std::int32_t, const PSRequester*) override;
  std::int32_t PSC_TerminateCheckup(std::int32_t, const PSRequester*) override;
  std::int32_t PSC_TerminateMaintenance(std::int32_t, const PSRequester*) override;
  std::int32_t PSC_DiscoveryServer(const PSRequester*) override;
  std::int32_t PSC_CommunicationErrorOccurred(const PSRequester*) override;
  std::int32_t PSC_ExecuteUniversalOrder(std::uint32_t, std::int32_t, std::int32_t, const std::uint8_t*,
                                         std::uint32_t) override;
};
