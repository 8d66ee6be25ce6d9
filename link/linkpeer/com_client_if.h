#pragma once
// LinkPeer's client object: loads the operator PC's transports, sends the
// operator PC's requests (with the files they name) to the control PC, and
// when given handlers listens for the control PC's notifications.
#include <cstdint>
#include <set>
#include <vector>

#include "link/comif/zel_com_if.h"
#include "link/linkpeer/zel_com_client.h"

class CComClientIF : public IZELComClient, public CZELComIF {
 public:
  CComClientIF();
  ~CComClientIF() override;

  int ZELCom_CIInitialize(const ComClientHandlerTable* handlers, const char16_t* receive_folder) override;
  int ZELCom_CIRelease() override;
  int ZELCom_CIRegistClient(const ZELComTargetInfo* target, const ZELComClientRecord* client) override;
  int ZELCom_CIUnRegistClient(const ZELComTargetInfo* target, const ZELComClientRecord* client) override;
  int ZELCom_CILock(const ZELComTargetInfo* target, const ZELComClientRecord* client, std::uint32_t printer,
                    std::uint32_t lock_type) override;
  int ZELCom_CIUnlock(const ZELComTargetInfo* target, const ZELComClientRecord* client, std::uint32_t printer,
                      std::uint32_t lock_type) override;
  int ZELCom_CIStartCtrlPC(const ZELComTargetInfo* target) override;
  int ZELCom_CICheckup(const ZELComTargetInfo* target, const ZELComClientRecord* client, std::uint32_t printer,
                       const CZELVariant* request) override;
  int ZELCom_CISendMaintenanceOrder(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                    const CZELVariant* order) override;
  int ZELCom_CIGetPrinterStatus(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                std::uint32_t printer, std::uint8_t* status, std::uint32_t value) override;
  int ZELCom_CISendProductData(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                               std::uint32_t printer, std::uint32_t source_kind, const void* product) override;
  int ZELCom_CISendPrintData(const ZELComTargetInfo* target, const ZELComClientRecord* client, std::uint32_t printer,
                             const char16_t* product_id, std::uint32_t source_kind, const void* page,
                             std::uint32_t data_kind, const char16_t* image_source,
                             std::uint32_t data_offset) override;
  int ZELCom_CICtrlPrintingStatus(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                  std::uint32_t printer, const char16_t* product_id, std::uint32_t kind,
                                  std::uint32_t second_value, const char16_t* path) override;
  int ZELCom_CICtrlPCTime(const ZELComTargetInfo* target, std::uint32_t mode, std::uint64_t* time) override;
  int ZELCom_CIPrinterRequest(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                              std::uint32_t printer, std::uint32_t code, const CZELVariant* argument) override;
  int ZELCom_CIReplyEvent(const ZELComTargetInfo* target, const ZELComClientRecord* client, std::uint32_t printer,
                          const std::uint8_t* reply) override;
  int ZELCom_CIGetCtrlPCInfo(const ZELComTargetInfo* target, std::uint8_t* info) override;
  int ZELCom_CIGetMagazineList(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                               std::uint32_t printer, std::uint8_t* list) override;
  int ZELCom_CIGetSoftwareVersionInfo(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                      std::uint8_t* versions) override;
  int ZELCom_CIGetPrintHistory(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                               char16_t* path) override;
  int ZELCom_CIDiscoveryServer(const ZELComTargetInfo* target, const ZELComClientRecord* client) override;
  int ZELCom_CISendRequest(const ZELComTargetInfo* target, std::uint32_t structure_version, std::int32_t command,
                           const CZELVariant* payload, CZELVariant* reply, const ZELComSocketOption* options) override;
  int ZELCom_CIGetFirmwareVersionInfo(const ZELComTargetInfo* target, std::uint32_t printer,
                                      const ZELComClientRecord* client, std::uint8_t* versions) override;
  int ZELCom_CINotifyIsReachable(const ZELComTargetInfo* target) override;
  int ZELCom_CIGetReachableIP(std::uint32_t destination, std::uint32_t* source) override;
  int ZELCom_CITransferBufferToFile(const ZELComTargetInfo* target, const void* data, std::uint32_t size,
                                    const char16_t* destination, const ZELComSocketOption* options) override;
  int ZELCom_CITransferFileToFile(const ZELComTargetInfo* target, const char16_t* source,
                                  const char16_t* destination, const ZELComSocketOption* options) override;

  // The sink's and the sending primitives' overrides, declared as LinkHost's
  // server object declares them (one base, two sides); the bodies differ.
  // Sink of the transports (notification reception).
  int ZELComNotifyReceive(IZELCommunicationModuleIF* transport, ZELComEndpoint from, ZELComEndpoint to,
                          const char* request, const std::uint8_t* data, std::uint32_t size, std::uint8_t** reply,
                          std::uint32_t* reply_size) override;
  int ZELComNotifyCommunicationError(const std::uint32_t* peer_address) override;
  // Files only from the control PCs this operator PC has sent requests to.
  int ZELComNotifyFileOffered(ZELComEndpoint from, const char16_t* name, std::uint64_t size) override;

  // Always to the given computer.
  int SendBufferAsFile(std::uint32_t address, int protocol, const std::uint8_t* data, std::uint32_t size,
                       const char16_t* destination, const ZELComSocketOption* options) override;
  int SendFileAsFile(std::uint32_t address, int protocol, const char16_t* source, const char16_t* destination,
                     const ZELComSocketOption* options) override;
  int SendMemMapAsFile(std::uint32_t address, int protocol, const char16_t* mapping, std::uint32_t offset,
                       std::uint32_t size, const char16_t* destination, const ZELComSocketOption* options) override;
  int SendFileAsFileUseOffset(std::uint32_t address, int protocol, const char16_t* source, std::uint32_t offset,
                              const char16_t* destination, const ZELComSocketOption* options) override;
  int SendAndReceiveRequest(std::uint32_t address, int protocol, const char* request, const std::uint8_t* message,
                            std::uint32_t size, std::vector<std::uint8_t>* reply,
                            const ZELComSocketOption* options) override;

 protected:
  ComClientHandlerTable handlers_{};

 private:
  int Initialize(const ComClientHandlerTable* handlers, const char16_t* receive_folder);
  // Sends one record as a command; with reply_tag set, copies a reply of
  // that tag (at most out_size bytes) into out.
  int SendRecord(const ZELComTargetInfo* target, std::int32_t command, std::uint32_t tag, const void* record,
                 std::size_t size, std::uint32_t reply_tag = 0, void* out = nullptr, std::size_t out_size = 0,
                 const ZELComSocketOption* options = nullptr);
  int BuildPageRequest(const ZELComTargetInfo* target, const CZELVariant& payload, CZELVariant* page);
  enum class EmptyPath { kSendAnyway, kSkip, kError };
  // Sends the file whose wide path lies at `at` of the order's data under a
  // new unique name, which then replaces the path.
  int TransferNamedFile(const ZELComTargetInfo* target, std::uint8_t* data, std::size_t size, std::size_t at,
                        EmptyPath empty);

};
