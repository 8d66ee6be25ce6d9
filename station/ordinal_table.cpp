// StationCore's ordinal table: the client functions, the variant functions
// and the product and page functions, by the ordinals their callers bind.
#include "orderfiles/order_files.h"
#include "platform/module_loader.h"
#include "station/station_core.h"

extern "C" {

#define ZEL_ORDINAL(n, f) \
  zel::OrdinalExport { n, #f, reinterpret_cast<void*>(&::f) }
#define ZEL_ORDINAL_AS(n, name, f) \
  zel::OrdinalExport { n, name, reinterpret_cast<void*>(&::f) }

ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {
    ZEL_ORDINAL(1, ZEL_ClientInit),
    ZEL_ORDINAL(2, ZEL_ClientRelease),
    ZEL_ORDINAL(3, ZEL_ClientGetStatus),
    ZEL_ORDINAL(4, ZEL_ClientGetPrinters),
    ZEL_ORDINAL(5, ZEL_ClientGetRegisteredPrinters),
    ZEL_ORDINAL(6, ZEL_ClientRegisterPrinter),
    ZEL_ORDINAL(7, ZEL_ClientUnregisterPrinter),
    ZEL_ORDINAL(8, ZEL_ClientBeginPrint),
    ZEL_ORDINAL(9, ZEL_ClientEndPrint),
    ZEL_ORDINAL(10, ZEL_ClientAddObserver),
    ZEL_ORDINAL(11, ZEL_ClientRemoveObserver),
    ZEL_ORDINAL(12, ZEL_ClientRemoveAllObservers),
    ZEL_ORDINAL(13, ZEL_ClientOrderMaintenance),
    ZEL_ORDINAL(14, ZEL_ClientReplyEvent),
    ZEL_ORDINAL(15, ZEL_ClientVariantCreate),
    ZEL_ORDINAL(16, ZEL_ClientVariantDelete),
    ZEL_ORDINAL(17, ZEL_ClientVariantClone),
    ZEL_ORDINAL(18, ZEL_ClientVariantGetTag),
    ZEL_ORDINAL(19, ZEL_ClientVariantGetDataSize),
    ZEL_ORDINAL(20, ZEL_ClientVariantGetDataCount),
    ZEL_ORDINAL(21, ZEL_ClientVariantGetData),
    ZEL_ORDINAL(22, ZEL_ClientVariantSetTag),
    ZEL_ORDINAL(23, ZEL_ClientVariantSet),
    ZEL_ORDINAL(24, ZEL_ClientVariantSetList),
    ZEL_ORDINAL(25, ZEL_ClientVariantSetArgs),
    ZEL_ORDINAL(26, ZEL_ClientVariantAdd),
    ZEL_ORDINAL(27, ZEL_ClientVariantAddList),
    ZEL_ORDINAL(28, ZEL_ClientVariantAddArgs),
    ZEL_ORDINAL(29, ZEL_ClientVariantClear),
    ZEL_ORDINAL(30, ZEL_ClientVariantReserve),
    ZEL_ORDINAL(31, ZEL_ClientVariantCapacity),
    ZEL_ORDINAL(32, ZEL_ClientCtrlPCTime),
    ZEL_ORDINAL(33, ZEL_ClientLock),
    ZEL_ORDINAL(34, ZEL_ClientUnlock),
    ZEL_ORDINAL(35, ZEL_ClientStartCtrlPC),
    ZEL_ORDINAL(36, ZEL_ClientCheckup),
    ZEL_ORDINAL(37, ZEL_ClientSendProductData),
    ZEL_ORDINAL(38, ZEL_ClientSendPrintData),
    ZEL_ORDINAL(39, ZEL_ClientCtrlPrintStatus),
    ZEL_ORDINAL(40, ZEL_ClientPrinterRequest),
    ZEL_ORDINAL(41, ZEL_ClientOrderBoostMaintenance),
    ZEL_ORDINAL(42, ZEL_ClientAddBoostObserver),
    ZEL_ORDINAL(43, ZEL_ClientSearchPrinterID),
    ZEL_ORDINAL_AS(44, "_DestroyPage@4", DestroyPage),
    ZEL_ORDINAL(45, ZEL_ClientSetEventReceiver),
    ZEL_ORDINAL(46, ZEL_ClientSearchNewPrinter),
    ZEL_ORDINAL(47, ZEL_ClientIsConnected),
    ZEL_ORDINAL(48, ZEL_ClientGetSavedPrinters),
    ZEL_ORDINAL(49, ZEL_ClientBeginUtilization),
    ZEL_ORDINAL(50, ZEL_ClientQuitUtilization),
    ZEL_ORDINAL(51, ZEL_ClientGetPrinterState),
    ZEL_ORDINAL(52, ZEL_ClientVariantCopy),
    ZEL_ORDINAL(53, ZEL_ClientUpdateStatus),
    ZEL_ORDINAL(54, ZEL_ClientGetStatusDirectly),
    ZEL_ORDINAL(55, ZEL_ClientConnectPrinter),
    ZEL_ORDINAL(56, ZEL_ClientPrinterRequestEx),
    ZEL_ORDINAL(57, ZEL_ClientOrderUniversal),
    ZEL_ORDINAL(58, ZEL_ClientOrderBoostUniversal),
    ZEL_ORDINAL(59, ZEL_ClientGetLocalIP),
    ZEL_ORDINAL(60, ZEL_ClientSetLocalIP),
    ZEL_ORDINAL_AS(61, "_DestroyProduct@4", DestroyProduct),
    ZEL_ORDINAL_AS(62, "_GeneratePageInfoFileName@20", GeneratePageInfoFileName),
    ZEL_ORDINAL_AS(63, "_GetPageInfo@8", GetPageInfo),
    ZEL_ORDINAL_AS(64, "_GetProductInfo@8", GetProductInfo),
    ZEL_ORDINAL_AS(65, "_InitPage@0", InitPage),
    ZEL_ORDINAL_AS(66, "_InitProduct@4", InitProduct),
    ZEL_ORDINAL_AS(67, "_ParsePage@8", ParsePage),
    ZEL_ORDINAL_AS(68, "_ParseProduct@8", ParseProduct),
    ZEL_ORDINAL_AS(69, "_ParseProductIDFromPageFileName@20", ParseProductIDFromPageFileName),
    ZEL_ORDINAL_AS(70, "_SerializePage@8", SerializePage),
    ZEL_ORDINAL_AS(71, "_SerializeProduct@8", SerializeProduct),
    ZEL_ORDINAL_AS(72, "_SetPageInfo@8", SetPageInfo),
    ZEL_ORDINAL_AS(73, "_SetProductInfo@12", SetProductInfo),
    ZEL_ORDINAL_AS(74, "_UtilGetIPAddress@0", UtilGetIPAddress),
    ZEL_ORDINAL_AS(75, "_UtilGetTemporaryFolder@8", UtilGetTemporaryFolder),
    zel::OrdinalExport{0, nullptr, nullptr},
};

#undef ZEL_ORDINAL_AS
#undef ZEL_ORDINAL

}  // extern "C"
