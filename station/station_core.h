#pragma once
// StationCore's public surface: the client functions and the variant
// functions, exported by name and by ordinal (ordinal table "ZelOrdinalTable").
// Every function answers 0 or a negative code unless said otherwise; none
// needs ZEL_ClientInit to be safe to call.
#include <cstdint>

#include "station/client_types.h"

class CZELVariant;

// Control PC addressed by ZEL_ClientStartCtrlPC.
struct ZELClientTargetInfo {
  std::uint32_t nIP;
  std::uint8_t byMac[6];
};

extern "C" {
int ZEL_ClientInit(std::int32_t observer_mode);
int ZEL_ClientRelease();
int ZEL_ClientGetStatus(std::uint32_t printer, CZELVariant* variant);
int ZEL_ClientGetPrinters(std::uint32_t control_pc, CZELVariant* out);
int ZEL_ClientGetRegisteredPrinters(std::uint32_t control_pc, CZELVariant* out);
int ZEL_ClientRegisterPrinter(std::uint32_t printer);
int ZEL_ClientUnregisterPrinter(std::uint32_t printer);
int ZEL_ClientBeginPrint(std::uint32_t printer);
int ZEL_ClientEndPrint(std::uint32_t printer);
// callback: a ZELClientEventCallback for type 0, else a
// ZELClientNotifyCallback; user comes back as its last argument.
int ZEL_ClientAddObserver(std::int32_t type, void* callback, void* user);
int ZEL_ClientRemoveObserver(std::int32_t type);
int ZEL_ClientRemoveAllObservers();
int ZEL_ClientOrderMaintenance(std::uint32_t printer, std::uint32_t maintenance_id, CZELVariant* request,
                               ZELClientCompletionCallback completion, void* user);
int ZEL_ClientReplyEvent(std::uint32_t printer, CZELVariant* reply);
int ZEL_ClientCtrlPCTime(std::uint32_t control_pc, std::int32_t operation, std::int64_t* time);
int ZEL_ClientLock(std::uint32_t printer, std::int32_t lock_type);
int ZEL_ClientUnlock(std::uint32_t printer, std::int32_t lock_type);
int ZEL_ClientStartCtrlPC(const ZELClientTargetInfo* target);
int ZEL_ClientCheckup(std::uint32_t printer, std::uint32_t kind);
int ZEL_ClientSendProductData(std::uint32_t printer, std::int32_t source_kind, const void* data);
int ZEL_ClientSendPrintData(std::uint32_t printer, const char16_t* product_id, std::int32_t page_kind,
                            const void* page, std::int32_t value1, const char16_t* image, std::int32_t value2);
int ZEL_ClientCtrlPrintStatus(std::uint32_t printer, const char16_t* product_id, std::int32_t kind,
                              std::int32_t cancel_kind, const char16_t* text);
int ZEL_ClientPrinterRequest(std::uint32_t printer, std::int32_t type);
int ZEL_ClientOrderBoostMaintenance(std::uint32_t printer, std::uint32_t maintenance_id, CZELVariant* request,
                                    const ZELClientNotifyFunction* completion);
// function: a const ZELClientEventFunction* for type 0, else a const
// ZELClientNotifyFunction*.
int ZEL_ClientAddBoostObserver(std::int32_t type, const void* function);
int ZEL_ClientSearchPrinterID(std::uint32_t control_pc, const void* name, std::uint32_t* out);
int ZEL_ClientSetEventReceiver(std::uint32_t printer, std::int32_t flag);
int ZEL_ClientSearchNewPrinter(std::int32_t seconds, CZELVariant* out);
// 1 or 0.
int ZEL_ClientIsConnected(std::uint32_t printer);
int ZEL_ClientGetSavedPrinters(std::uint32_t control_pc, CZELVariant* out);
int ZEL_ClientBeginUtilization();
int ZEL_ClientQuitUtilization();
// The printer state code; 8 when the status monitor cannot tell.
int ZEL_ClientGetPrinterState(std::uint32_t printer);
int ZEL_ClientUpdateStatus(std::uint32_t printer);
int ZEL_ClientGetStatusDirectly(std::uint32_t printer, CZELVariant* variant);
int ZEL_ClientConnectPrinter(std::uint32_t printer);
int ZEL_ClientPrinterRequestEx(std::uint32_t printer, std::int32_t type, CZELVariant* data);
int ZEL_ClientOrderUniversal(std::uint32_t printer, std::uint32_t order, CZELVariant* request,
                             ZELClientCompletionCallback completion, void* user);
int ZEL_ClientOrderBoostUniversal(std::uint32_t printer, std::uint32_t order, CZELVariant* request,
                                  const ZELClientNotifyFunction* completion);
int ZEL_ClientGetLocalIP(std::uint32_t printer, std::uint32_t* out);
int ZEL_ClientSetLocalIP(std::uint32_t printer, std::uint32_t local_ip);

// Variant functions.
CZELVariant* ZEL_ClientVariantCreate();
int ZEL_ClientVariantDelete(CZELVariant* v);
CZELVariant* ZEL_ClientVariantClone(const CZELVariant* v);
std::uint32_t ZEL_ClientVariantGetTag(const CZELVariant* v);
int ZEL_ClientVariantGetDataSize(const CZELVariant* v);
int ZEL_ClientVariantGetDataCount(const CZELVariant* v);
void* ZEL_ClientVariantGetData(const CZELVariant* v);
int ZEL_ClientVariantSetTag(CZELVariant* v, std::int32_t tag);
int ZEL_ClientVariantSet(CZELVariant* v, std::int32_t tag, std::int32_t size, std::int32_t count, const void* data);
// Element pointers, then a null pointer.
int ZEL_ClientVariantSetList(CZELVariant* v, std::int32_t tag, std::int32_t size, ...);
int ZEL_ClientVariantSetArgs(CZELVariant* v, std::int32_t tag, std::int32_t size, const void** pointers);
int ZEL_ClientVariantAdd(CZELVariant* v, std::int32_t tag, std::int32_t size, std::int32_t count, const void* data);
int ZEL_ClientVariantAddList(CZELVariant* v, std::int32_t tag, std::int32_t size, ...);
int ZEL_ClientVariantAddArgs(CZELVariant* v, std::int32_t tag, std::int32_t size, const void** pointers);
int ZEL_ClientVariantClear(CZELVariant* v);
int ZEL_ClientVariantReserve(CZELVariant* v, std::int32_t capacity);
int ZEL_ClientVariantCapacity(const CZELVariant* v);
int ZEL_ClientVariantCopy(const CZELVariant* source, CZELVariant* destination);
}
