#pragma once
// What LinkHost sends on its own: the notification payloads, the maintenance
// result whose file goes first, reachability questions and file transfers,
// built here once and handed to the send operations of the object that
// derives (the real server object, or the recording stand-in of the tests).
#include <cstdint>
#include <string>

#include "link/linkhost/zel_com_server.h"

class CComServerNotifier : public IZELComServer {
 public:
  int ZELCom_SINotifyCompleteBootSystem(const ZELComClientInfo* client, const void* control_pc_info) override;
  int ZELCom_SINotifyEventOccurred(const ZELComClientInfo* client, std::uint32_t value,
                                   const void* event_info) override;
  int ZELCom_SINotifyCtrlPrint(const ZELComClientInfo* client, std::uint32_t kind, std::uint32_t printer,
                               const char16_t* product_id, std::uint32_t second_value,
                               const char16_t* path) override;
  int ZELCom_SINotifyPrintingProgress(const ZELComClientInfo* client, std::uint32_t kind, std::uint32_t printer,
                                      const char16_t* product_id, const void* progress_info) override;
  int ZELCom_SINotifyCompleteMaintenance(const ZELComClientInfo* client, const CZELVariant* result) override;
  int ZELCom_SINotifyDiscoveryServer(const ZELComClientInfo* client, const void* control_pc_info) override;
  int ZELCom_SINotifyIsReachable(const ZELComClientInfo* client) override;
  int ZELCom_SIGetReachableIP(std::uint32_t destination, std::uint32_t* source) override;
  int ZELCom_SITransferBufferToFile(const ZELComClientInfo* target, const void* data, std::uint32_t size,
                                    const char16_t* destination, const ZELComSocketOption* options) override;
  int ZELCom_SITransferFileToFile(const ZELComClientInfo* target, const char16_t* source,
                                  const char16_t* destination, const ZELComSocketOption* options) override;

 protected:
  // A whole file to one operator PC, or to every registered one for
  // address 0; an unreadable or empty file gives -1002 before any send.
  virtual int SendFileTo(std::uint32_t address, const char16_t* source, const char16_t* destination,
                         const ZELComSocketOption* options) = 0;
  virtual int SendBufferTo(std::uint32_t address, const std::uint8_t* data, std::uint32_t size,
                           const char16_t* destination, const ZELComSocketOption* options) = 0;
  // The unique name a transferred result file is stored under.
  virtual std::u16string NewTransferName();

  static int Parameter(const char* name);
  static int Check(const char* text);

 private:
  int SendRecord(const ZELComClientInfo* client, const void* checked, const char* name, std::int32_t command,
                 std::uint32_t tag, const void* record, std::size_t size);
};
