/*
 * Declares the print-server core as a set of pure virtual calls, so the RPC layer can work with
 * any object that implements them. Inputs come as values or const pointers, results go into
 * storage the caller provides, and the return value carries only the code. Apart from
 * PSC_Initialize and PSC_Unused, each operation has a counterpart among the 22 RPC procedures with
 * the same name after the prefix. The order here is not that of the procedure numbers, so the two
 * are matched by name.
 */
#pragma once
// The seam between the RPC layer and the print-server core. Each operation
// answers 0 or a negative code; a facade answers -1000 for an operation it
// does not serve.
#include <cstdint>

#include "printhub/service/print_server_records.h"

class IPrintServerFacade {
 public:
  IPrintServerFacade() = default;
  virtual ~IPrintServerFacade() = 0;

  // Neither string carries a length here; the RPC procedure declares product_id with 64 characters
  // and text with 512.
  virtual std::int32_t PSC_CancelProductPrint(std::int32_t printer, const PSRequester* requester,
                                              PSCancelKind kind, const char16_t* product_id,
                                              const char16_t* text) = 0;
  virtual std::int32_t PSC_CompleteSendPrintData(std::int32_t printer, const PSRequester* requester) = 0;
  virtual std::int32_t PSC_ExecuteCheckup(std::int32_t printer, const PSRequester* requester,
                                          std::int32_t item) = 0;
  // Takes no printer number of its own, unlike the calls that start and terminate maintenance.
  virtual std::int32_t PSC_ExecuteMaintenance(const PSRequester* requester, const std::uint8_t* data,
                                              std::uint32_t length) = 0;
  virtual std::int32_t PSC_FeedSorter(std::int32_t printer, const PSRequester* requester,
                                      const PSSorterRecord* sorter) = 0;
  virtual std::int32_t PSC_GetControlPcInfo(PSControlPcRecord* info) = 0;
  virtual std::int32_t PSC_GetMagazineList(std::int32_t printer, const PSRequester* requester,
                                           PSMagazineList* list) = 0;
  virtual std::int32_t PSC_GetPrinterStatus(std::int32_t printer, const PSRequester* requester,
                                            PSPrinterStatus* status, PSStatusKind kind) = 0;
  // Called by no procedure.
  virtual std::int32_t PSC_Unused(std::int32_t first, std::int32_t second) = 0;
  virtual std::int32_t PSC_GetFirmwareVersionInfo(std::int32_t printer, const PSRequester* requester,
                                                  PSFirmwareVersion* version) = 0;
  virtual std::int32_t PSC_GetTime(std::int64_t* time) = 0;
  virtual std::int32_t PSC_Initialize() = 0;
  virtual std::int32_t PSC_RebootPrinter(std::int32_t printer, const PSRequester* requester) = 0;
  virtual std::int32_t PSC_RequestProductPrint(std::int32_t printer, const PSRequester* requester,
                                               const char16_t* product_id) = 0;
  virtual std::int32_t PSC_ReceiveReply(std::int32_t printer, const PSRequester* requester,
                                        const PSReplyRecord* reply) = 0;
  virtual std::int32_t PSC_ReserveSendPrintData(std::int32_t printer, const PSRequester* requester) = 0;
  virtual std::int32_t PSC_SetTime(const std::int64_t* time) = 0;
  virtual std::int32_t PSC_StartCheckup(std::int32_t printer, const PSRequester* requester) = 0;
  virtual std::int32_t PSC_StartMaintenance(std::int32_t printer, const PSRequester* requester) = 0;
  virtual std::int32_t PSC_TerminateCheckup(std::int32_t printer, const PSRequester* requester) = 0;
  virtual std::int32_t PSC_TerminateMaintenance(std::int32_t printer, const PSRequester* requester) = 0;
  virtual std::int32_t PSC_DiscoveryServer(const PSRequester* requester) = 0;
  // The matching procedure declares the requester as a Unique pointer, which in RPC may be null,
  // so null has to be reckoned with here.
  virtual std::int32_t PSC_CommunicationErrorOccurred(const PSRequester* requester) = 0;
  virtual std::int32_t PSC_ExecuteUniversalOrder(std::uint32_t client_ip, std::int32_t client_version,
                                                 std::int32_t order_id, const std::uint8_t* data,
                                                 std::uint32_t length) = 0;
};

// A pure destructor still needs this body, because the destructor of a derived class calls it;
// without it an implementation would not link. inline lets several source files include the
// header.
inline IPrintServerFacade::~IPrintServerFacade() {}
