#pragma once
// The control PC's communication interface (LinkHost): the server object a
// caller gets from ZEL_COM_SICreateInstance, the command numbers and payload
// tags of the notifications it sends, and the payload records it builds.
// Addresses are IPv4 in host byte order; address 0 in a client record means
// every registered operator PC. Every operation returns 0 or an error code.
#include <cstddef>
#include <cstdint>

#include "link/common/zel_com_command.h"
#include "link/common/zel_com_errors.h"

class CZELVariant;
struct ComServerHandlerTable;
struct ZELComSocketOption;

// First field the address of the operator PC; the others 0.
struct ZELComClientInfo {
  std::uint32_t nIP;
  std::uint32_t nReserved[2];
};
static_assert(sizeof(ZELComClientInfo) == 12);

// A maintenance result that names a file which is transferred first.
inline constexpr std::uint32_t ZELCOM_TAG_RESULT_FILE = 7138;

// Sizes of the print server's records carried as opaque bytes.
inline constexpr std::size_t kZELComControlPcInfoSize = 172;
inline constexpr std::size_t kZELComEventInfoSize = 1536;
inline constexpr std::size_t kZELComProgressInfoSize = 332;
inline constexpr std::size_t kZELComProductIdChars = 64;
inline constexpr std::size_t kZELComPathChars = 512;

// Command 22 payload.
struct ZELComEventRecord {
  std::uint32_t nValue;  // the printer ID
  std::uint32_t nReserved;
  std::uint8_t byEvents[kZELComEventInfoSize];
};
static_assert(sizeof(ZELComEventRecord) == 1544);
static_assert(offsetof(ZELComEventRecord, byEvents) == 8);

// Command 23 payload.
struct ZELComPrintControlRecord {
  std::uint32_t nClientIP;  // 0 in the notification
  std::uint32_t nPrinterID;
  char16_t szProductID[kZELComProductIdChars];
  std::uint32_t nKind;
  std::uint32_t nSecondValue;
  char16_t szText[kZELComPathChars];
};
static_assert(sizeof(ZELComPrintControlRecord) == 1168);
static_assert(offsetof(ZELComPrintControlRecord, szProductID) == 8);
static_assert(offsetof(ZELComPrintControlRecord, nKind) == 136);
static_assert(offsetof(ZELComPrintControlRecord, nSecondValue) == 140);
static_assert(offsetof(ZELComPrintControlRecord, szText) == 144);

// Command 24 payload.
struct ZELComProgressRecord {
  std::uint32_t nKind;
  std::uint32_t nPrinterID;
  char16_t szProductID[kZELComProductIdChars];
  std::uint8_t byProgress[kZELComProgressInfoSize];
};
static_assert(sizeof(ZELComProgressRecord) == 468);
static_assert(offsetof(ZELComProgressRecord, szProductID) == 8);
static_assert(offsetof(ZELComProgressRecord, byProgress) == 136);

// Commands 27 and 28 payload.
struct ZELComAddressRecord {
  std::uint32_t nIP;
  std::uint32_t nReserved[2];
};
static_assert(sizeof(ZELComAddressRecord) == 12);

// Command 25 payload: {address, B, B bytes of the result variant's block, 0}.
inline constexpr std::size_t kZELComMaintenanceHeader = 8;

class IZELComServer {
 public:
  // Loads the transports; with a handler table (and a receive folder) it
  // also listens for the operator PCs' requests. -7005 on any failure.
  virtual int ZELCom_SIInitialize(const ComServerHandlerTable* handlers, const char16_t* receive_folder) = 0;
  virtual int ZELCom_SIRelease() = 0;
  virtual int ZELCom_SINotifyCompleteBootSystem(const ZELComClientInfo* client, const void* control_pc_info) = 0;
  virtual int ZELCom_SINotifyEventOccurred(const ZELComClientInfo* client, std::uint32_t value,
                                           const void* event_info) = 0;
  virtual int ZELCom_SINotifyCtrlPrint(const ZELComClientInfo* client, std::uint32_t kind, std::uint32_t printer,
                                       const char16_t* product_id, std::uint32_t second_value,
                                       const char16_t* path) = 0;
  virtual int ZELCom_SINotifyPrintingProgress(const ZELComClientInfo* client, std::uint32_t kind,
                                              std::uint32_t printer, const char16_t* product_id,
                                              const void* progress_info) = 0;
  virtual int ZELCom_SINotifyCompleteMaintenance(const ZELComClientInfo* client, const CZELVariant* result) = 0;
  virtual int ZELCom_SINotifyDiscoveryServer(const ZELComClientInfo* client, const void* control_pc_info) = 0;
  // Sends one request; reply may be null (no answer asked).
  virtual int ZELCom_SISendRequest(const ZELComClientInfo* client, std::uint32_t structure_version,
                                   std::int32_t command, const CZELVariant* payload, CZELVariant* reply,
                                   const ZELComSocketOption* options) = 0;
  virtual int ZELCom_SINotifyIsReachable(const ZELComClientInfo* client) = 0;
  virtual int ZELCom_SIGetReachableIP(std::uint32_t destination, std::uint32_t* source) = 0;
  virtual int ZELCom_SITransferBufferToFile(const ZELComClientInfo* target, const void* data, std::uint32_t size,
                                            const char16_t* destination, const ZELComSocketOption* options) = 0;
  virtual int ZELCom_SITransferFileToFile(const ZELComClientInfo* target, const char16_t* source,
                                          const char16_t* destination, const ZELComSocketOption* options) = 0;

 protected:
  // Destroyed through ZEL_COM_SIDeleteInstance only.
  virtual ~IZELComServer() = default;
};

// The library's exports.
extern "C" {
IZELComServer* ZEL_COM_SICreateInstance();
void ZEL_COM_SIDeleteInstance(IZELComServer* server);
}
