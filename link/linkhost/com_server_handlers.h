#pragma once
// The request handlers a caller of LinkHost passes to ZELCom_SIInitialize.
// Each returns 0 or an error code that goes back to the requester and gets
// the table's context as its last argument; a null entry leaves the
// command unhandled. Record pointers point into the received request (the
// requester's address first) and live only during the call.
#include <cstdint>

#include "link/common/zel_com_records.h"

class CZELVariant;

struct ComServerHandlerTable {
  int (*RegistTerminal)(const ZELComClientRecord* client, void* context);
  int (*UnRegistTerminal)(const ZELComClientRecord* client, void* context);
  int (*Lock)(const ZELComClientRecord* client, std::uint32_t printer, std::uint32_t lock_type, void* context);
  int (*Unlock)(const ZELComClientRecord* client, std::uint32_t printer, std::uint32_t lock_type, void* context);
  int (*BootCtrlPc)(void* context);  // never called
  int (*ExecuteCheckup)(const ZELComClientRecord* client, std::uint32_t printer, std::uint32_t value,
                        void* context);
  int (*ExecuteMaintenance)(const ZELComClientRecord* client, CZELVariant* order, void* context);
  // status: 2992 bytes, set to 0.
  int (*GetPrinterStatus)(const ZELComClientRecord* client, std::uint32_t printer, std::uint8_t* status,
                          std::uint32_t value, void* context);
  // product: the serialised product record of 748 bytes.
  int (*SendProductData)(const ZELComClientRecord* client, std::uint32_t printer, const std::uint8_t* product,
                         void* context);
  // page: the serialised page record of 620 bytes.
  int (*SendPrintData)(const ZELComClientRecord* client, std::uint32_t printer, const char16_t* product_id,
                       const std::uint8_t* page, void* context);
  int (*CtrlPrintingStatus)(const ZELComClientRecord* client, std::uint32_t printer, const char16_t* product_id,
                            std::uint32_t kind, std::uint32_t second_value, const char16_t* path, void* context);
  int (*CtrlPCTime)(std::uint32_t mode, std::uint64_t* time, void* context);
  // argument: null when the request carries none.
  int (*PrinterRequest)(const ZELComClientRecord* client, std::uint32_t printer, std::uint32_t code,
                        CZELVariant* argument, void* context);
  int (*ReplyEvent)(const ZELComClientRecord* client, std::uint32_t printer, const std::uint8_t* reply,
                    void* context);
  // info: 172 bytes, set to 0.
  int (*GetControlPcInfo)(std::uint8_t* info, void* context);
  // list: 6144 bytes, set to 0.
  int (*GetMagazineList)(const ZELComClientRecord* client, std::uint32_t printer, std::uint8_t* list,
                         void* context);
  // versions: 152 bytes, set to 0.
  int (*GetSoftwareVersionInfo)(const ZELComClientRecord* client, std::uint8_t* versions, void* context);
  // path: 512 characters, set to 0; receives the path of the file to send.
  int (*GetPrintHistory)(const ZELComClientRecord* client, char16_t* path, void* context);
  // sender: the address the datagram came from.
  int (*DiscoveryServer)(const std::uint32_t* sender, void* context);
  // User requests and every number without a handler of its own. reply
  // becomes the answer when the handler gives it a tag.
  int (*UserRequest)(std::uint32_t sender, std::uint32_t version, std::int32_t command, CZELVariant* request,
                     CZELVariant* reply, void* context);
  // versions: 56 bytes, set to 0.
  int (*GetFirmwareVersionInfo)(const ZELComClientRecord* client, std::uint32_t printer, std::uint8_t* versions,
                                void* context);
  int (*CommunicationError)(const std::uint32_t* peer, void* context);
  void* pContext;
};
static_assert(sizeof(ComServerHandlerTable) == 23 * sizeof(void*));
