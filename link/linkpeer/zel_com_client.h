#pragma once
// The operator PC's communication interface (LinkPeer): the client object a
// caller gets from ZEL_COM_CICreateInstance, and the notification handlers
// it passes in to receive the control PC's notifications. Every request goes
// to port 33200 of the control PC named by the target record; addresses
// are IPv4 in host byte order. Every operation returns 0 or an error code.
#include <cstdint>

#include "link/common/zel_com_command.h"
#include "link/common/zel_com_errors.h"
#include "link/common/zel_com_module.h"
#include "link/common/zel_com_records.h"

class CZELVariant;

// The control PC: its address, and the MAC address that wakes it.
struct ZELComTargetInfo {
  std::uint32_t nIP;
  std::uint8_t byMac[6];
  std::uint8_t byReserved[2];
};
static_assert(sizeof(ZELComTargetInfo) == 12);

// Handlers of the control PC's notifications. Each returns 0 or an error
// code that goes back to the control PC and gets the context last; a null
// entry leaves the notification unhandled. Pointers point into the
// received notification and live only during the call.
struct ComClientHandlerTable {
  int (*NotifyBootSystem)(const std::uint8_t* control_pc_info, void* context);
  int (*NotifyEventOccurred)(std::uint32_t value, const std::uint8_t* event_info, void* context);
  int (*NotifyCtrlPrint)(std::uint32_t kind, std::uint32_t printer, const char16_t* product_id,
                         std::uint32_t second_value, const char16_t* path, void* context);
  int (*NotifyPrinting)(std::uint32_t kind, std::uint32_t printer, const char16_t* product_id,
                        const std::uint8_t* progress_info, void* context);
  int (*NotifyMaintenance)(CZELVariant* result, void* context);
  int (*NotifyDiscoveryServer)(const std::uint8_t* control_pc_info, void* context);
  // User requests and every number without a handler of its own; reply
  // becomes the answer when the handler gives it a tag.
  int (*UserRequest)(std::uint32_t sender, std::uint32_t version, std::int32_t command, CZELVariant* request,
                     CZELVariant* reply, void* context);
  int (*CommunicationError)(const std::uint32_t* peer, void* context);
  void* pContext;
};
static_assert(sizeof(ComClientHandlerTable) == 9 * sizeof(void*));

class IZELComClient {
 public:
  virtual int ZELCom_CIInitialize(const ComClientHandlerTable* handlers, const char16_t* receive_folder) = 0;
  virtual int ZELCom_CIRelease() = 0;
  virtual int ZELCom_CIRegistClient(const ZELComTargetInfo* target, const ZELComClientRecord* client) = 0;
  virtual int ZELCom_CIUnRegistClient(const ZELComTargetInfo* target, const ZELComClientRecord* client) = 0;
  virtual int ZELCom_CILock(const ZELComTargetInfo* target, const ZELComClientRecord* client, std::uint32_t printer,
                            std::uint32_t lock_type) = 0;
  virtual int ZELCom_CIUnlock(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                              std::uint32_t printer, std::uint32_t lock_type) = 0;
  virtual int ZELCom_CIStartCtrlPC(const ZELComTargetInfo* target) = 0;
  virtual int ZELCom_CICheckup(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                               std::uint32_t printer, const CZELVariant* request) = 0;
  virtual int ZELCom_CISendMaintenanceOrder(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                            const CZELVariant* order) = 0;
  virtual int ZELCom_CIGetPrinterStatus(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                        std::uint32_t printer, std::uint8_t* status, std::uint32_t value) = 0;
  // source_kind 0: product is a 748-byte product record; 1: the path of a
  // product information file.
  virtual int ZELCom_CISendProductData(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                       std::uint32_t printer, std::uint32_t source_kind, const void* product) = 0;
  // source_kind 0: page is a 620-byte page record; 1: the path of a page
  // information file. data_kind 1: image_source is a file, 2: a named
  // shared section; its bytes from data_offset travel first as the page
  // image file.
  virtual int ZELCom_CISendPrintData(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                     std::uint32_t printer, const char16_t* product_id, std::uint32_t source_kind,
                                     const void* page, std::uint32_t data_kind, const char16_t* image_source,
                                     std::uint32_t data_offset) = 0;
  virtual int ZELCom_CICtrlPrintingStatus(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                          std::uint32_t printer, const char16_t* product_id, std::uint32_t kind,
                                          std::uint32_t second_value, const char16_t* path) = 0;
  // mode 0 sets the control PC's time, 1 reads it into *time.
  virtual int ZELCom_CICtrlPCTime(const ZELComTargetInfo* target, std::uint32_t mode, std::uint64_t* time) = 0;
  virtual int ZELCom_CIPrinterRequest(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                      std::uint32_t printer, std::uint32_t code, const CZELVariant* argument) = 0;
  virtual int ZELCom_CIReplyEvent(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                  std::uint32_t printer, const std::uint8_t* reply) = 0;
  virtual int ZELCom_CIGetCtrlPCInfo(const ZELComTargetInfo* target, std::uint8_t* info) = 0;
  virtual int ZELCom_CIGetMagazineList(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                       std::uint32_t printer, std::uint8_t* list) = 0;
  virtual int ZELCom_CIGetSoftwareVersionInfo(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                              std::uint8_t* versions) = 0;
  virtual int ZELCom_CIGetPrintHistory(const ZELComTargetInfo* target, const ZELComClientRecord* client,
                                       char16_t* path) = 0;
  virtual int ZELCom_CIDiscoveryServer(const ZELComTargetInfo* target, const ZELComClientRecord* client) = 0;
  virtual int ZELCom_CISendRequest(const ZELComTargetInfo* target, std::uint32_t structure_version,
                                   std::int32_t command, const CZELVariant* payload, CZELVariant* reply,
                                   const ZELComSocketOption* options) = 0;
  virtual int ZELCom_CIGetFirmwareVersionInfo(const ZELComTargetInfo* target, std::uint32_t printer,
                                              const ZELComClientRecord* client, std::uint8_t* versions) = 0;
  virtual int ZELCom_CINotifyIsReachable(const ZELComTargetInfo* target) = 0;
  virtual int ZELCom_CIGetReachableIP(std::uint32_t destination, std::uint32_t* source) = 0;
  virtual int ZELCom_CITransferBufferToFile(const ZELComTargetInfo* target, const void* data, std::uint32_t size,
                                            const char16_t* destination, const ZELComSocketOption* options) = 0;
  virtual int ZELCom_CITransferFileToFile(const ZELComTargetInfo* target, const char16_t* source,
                                          const char16_t* destination, const ZELComSocketOption* options) = 0;

 protected:
  // Destroyed through ZEL_COM_CIDeleteInstance only.
  virtual ~IZELComClient() = default;
};

extern "C" {
IZELComClient* ZEL_COM_CICreateInstance();
void ZEL_COM_CIDeleteInstance(IZELComClient* client);
}
