#pragma once
// The print server's RPC server object and the manager of its interface.
// The core (both facades) starts on the first procedure call; a failed start
// is tried again by the next call.
#include <cstdint>
#include <memory>
#include <mutex>

#include "common/rpc_server.h"
#include "printhub/service/print_server_facade.h"
#include "printhub/service/print_server_records.h"

class CRpcPssService : public CRpcServer {
 public:
  static CRpcPssService* GetInstance();

  int Initialize() override;
  // 0 when the core runs, else the code of the failed step.
  std::int32_t StartCoreSystem();

  std::int32_t ZEL_PS_DiscoveryServer(const PSRequester* requester);
  std::int32_t ZEL_PS_StartCheckup(std::int32_t printer, const PSRequester* requester);
  std::int32_t ZEL_PS_ExecuteCheckup(std::int32_t printer, const PSRequester* requester, std::int32_t item);
  std::int32_t ZEL_PS_TerminateCheckup(std::int32_t printer, const PSRequester* requester);
  std::int32_t ZEL_PS_GetPrinterStatus(std::int32_t printer, const PSRequester* requester,
                                       PSPrinterStatus* status, PSStatusKind kind);
  std::int32_t ZEL_PS_ReserveSendPrintData(std::int32_t printer, const PSRequester* requester);
  std::int32_t ZEL_PS_RequestProductPrint(std::int32_t printer, const PSRequester* requester,
                                          const char16_t* product_id);
  std::int32_t ZEL_PS_CompleteSendPrintData(std::int32_t printer, const PSRequester* requester);
  std::int32_t ZEL_PS_CancelProductPrint(std::int32_t printer, const PSRequester* requester, PSCancelKind kind,
                                         const char16_t* product_id, const char16_t* text);
  std::int32_t ZEL_PS_StartMaintenance(std::int32_t printer, const PSRequester* requester);
  std::int32_t ZEL_PS_ExecuteMaintenance(const PSRequester* requester, const std::uint8_t* data,
                                         std::uint32_t length);
  std::int32_t ZEL_PS_TerminateMaintenance(std::int32_t printer, const PSRequester* requester);
  std::int32_t ZEL_PS_SetTime(const std::int64_t* time);
  std::int32_t ZEL_PS_GetTime(std::int64_t* time);
  std::int32_t ZEL_PS_FeedSorter(std::int32_t printer, const PSRequester* requester, const PSSorterRecord* sorter);
  std::int32_t ZEL_PS_ReceiveReply(std::int32_t printer, const PSRequester* requester,
                                   const PSReplyRecord* reply);
  std::int32_t ZEL_PS_GetControlPcInfo(PSControlPcRecord* info);
  std::int32_t ZEL_PS_RebootPrinter(std::int32_t printer, const PSRequester* requester);
  std::int32_t ZEL_PS_GetMagazineList(std::int32_t printer, const PSRequester* requester, PSMagazineList* list);
  std::int32_t ZEL_PS_GetFirmwareVersionInfo(std::int32_t printer, const PSRequester* requester,
                                             PSFirmwareVersion* version);
  std::int32_t ZEL_PS_ExecuteUniversalOrder(std::uint32_t client_ip, std::int32_t client_version,
                                            std::int32_t order_id, const std::uint8_t* data,
                                            std::uint32_t length);
  std::int32_t ZEL_PS_CommunicationErrorOccurred(const PSRequester* requester);

  ~CRpcPssService() override;

 private:
  CRpcPssService() = default;
  // Sends the boot notice once the core has started; traces what became of it.
  void NotifyBootCompleted();
  template <class Op>
  std::int32_t Serve(const char* method, bool trace_entry, Op&& op);

  bool m_bStarted = false;
  std::mutex m_StartLock;
  std::shared_ptr<IPrintServerFacade> m_spProductPrint;
  std::shared_ptr<IPrintServerFacade> m_spMaintenance;
};
