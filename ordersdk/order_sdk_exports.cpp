// OrderSdk's 14 functions and its ordinal table (the names in alphabetical
// order). Unloading the library, or the process's end, closes the channel
// as ZELAPI_Terminate does.
#include <cstdlib>
#include <mutex>

#include "ordersdk/order_sdk.h"
#include "ordersdk/zel_if.h"
#include "platform/module_loader.h"

namespace {

void CloseAtUnload() { CZELIF::Instance().Finalize(); }

// Registered once the run time the channel uses is up, so that the close
// runs before its parts are torn down.
void CloseAtUnloadOnce() {
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(&CloseAtUnload); });
}

}  // namespace

extern "C" {

ZEL_EXPORT int32_t ZELAPI_Initialize(void) {
  const int rc = CZELIF::Instance().Initialize();
  CloseAtUnloadOnce();
  return rc;
}

ZEL_EXPORT int32_t ZELAPI_Terminate(void) { return CZELIF::Instance().Finalize(); }

ZEL_EXPORT int32_t ZELAPI_GetPrinterNum(int32_t* out_pnPrinterCount) {
  return CZELIF::Instance().GetPrinterCount(out_pnPrinterCount);
}

ZEL_EXPORT int32_t ZELAPI_GetPrinterList(int32_t in_nPrinterCount, SZELPrinterInfo* out_pstPrinterInfo) {
  return CZELIF::Instance().GetPrinterList(in_nPrinterCount, out_pstPrinterInfo);
}

ZEL_EXPORT int32_t ZELAPI_OpenPrinter(uint32_t in_serial, ZELAPI_ProgressCallback Progress,
                                      ZELAPI_StateChangeCallback StateChange, void* Param) {
  return CZELIF::Instance().Open(in_serial, Progress, StateChange, Param);
}

ZEL_EXPORT int32_t ZELAPI_ClosePrinter(uint32_t in_serial) { return CZELIF::Instance().Close(in_serial); }

ZEL_EXPORT int32_t ZELAPI_GetPrinterInfo(uint32_t in_serial, int32_t in_eInfoId, uint32_t in_unByteSize,
                                         void* out_pstInfo) {
  return CZELIF::Instance().GetInfo(in_serial, in_eInfoId, in_unByteSize, out_pstInfo);
}

ZEL_EXPORT int32_t ZELAPI_GetPrintCountInformation(uint32_t in_serial, int32_t* out_pnClientUnsentCount,
                                                   int32_t* out_pnServerQueCount, int32_t* out_pnServerSentCount,
                                                   int32_t* out_pnClientReceivedCount) {
  return CZELIF::Instance().GetPrintCountInformation(in_serial, out_pnClientUnsentCount, out_pnServerQueCount,
                                                     out_pnServerSentCount, out_pnClientReceivedCount);
}

ZEL_EXPORT int32_t ZELAPI_BeginTask(uint32_t in_serial, uint32_t* out_punTaskId) {
  return CZELIF::Instance().Begin(in_serial, out_punTaskId);
}

ZEL_EXPORT int32_t ZELAPI_EndTask(uint32_t in_serial, uint8_t in_bIsSorterUp, uint32_t in_unTaskId) {
  return CZELIF::Instance().End(in_serial, in_bIsSorterUp, in_unTaskId);
}

ZEL_EXPORT int32_t ZELAPI_Print(uint32_t in_serial, uint32_t in_unTaskId, int32_t in_eImageType,
                                const char16_t* in_strImageName, uint32_t in_unMapOffset, uint32_t in_unPrintNum,
                                int32_t in_ePaperType, int32_t in_ePaperSurface, int32_t in_eImageQuality,
                                uint32_t in_unInputResolution, const SZELSize* in_pstPixInputImageSize,
                                const SZELSize* in_pstMmOutputPaperSize, const SZELSize* in_pstPixOutputPaperSize,
                                const SZELRect* in_pstPixOutputPaperRect, uint8_t in_bIsBorderless,
                                int32_t in_eFitting, int32_t in_eRotate, const char16_t* in_strBackPrint1,
                                const char16_t* in_strBackPrint2, int32_t in_eMagazineId, int32_t in_eMagazineSelect,
                                uint32_t* out_punPageId) {
  return CZELIF::Instance().Print(in_serial, in_unTaskId, in_eImageType, in_strImageName, in_unMapOffset,
                                  in_unPrintNum, in_ePaperType, in_ePaperSurface, in_eImageQuality,
                                  in_unInputResolution, in_pstPixInputImageSize, in_pstMmOutputPaperSize,
                                  in_pstPixOutputPaperSize, in_pstPixOutputPaperRect, in_bIsBorderless, in_eFitting,
                                  in_eRotate, in_strBackPrint1, in_strBackPrint2, in_eMagazineId,
                                  in_eMagazineSelect, out_punPageId);
}

ZEL_EXPORT int32_t ZELAPI_CancelPrint(uint32_t in_serial, uint32_t in_unTaskId) {
  return CZELIF::Instance().Cancel(in_serial, in_unTaskId);
}

ZEL_EXPORT int32_t ZELAPI_SetCallbackEvent(uint32_t in_serial, ZELAPI_EventCallback Event) {
  return CZELIF::Instance().SetCallbackEvent(in_serial, Event);
}

ZEL_EXPORT int32_t ZELAPI_EventReaction(uint32_t in_serial, SZELEventInfo Event, SZELEventReplyInfo ReplyButton) {
  return CZELIF::Instance().EventReaction(in_serial, Event, ReplyButton);
}

#define ZEL_ORDINAL(n, f) \
  zel::OrdinalExport { n, #f, reinterpret_cast<void*>(&::f) }

ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {
    ZEL_ORDINAL(1, ZELAPI_BeginTask),
    ZEL_ORDINAL(2, ZELAPI_CancelPrint),
    ZEL_ORDINAL(3, ZELAPI_ClosePrinter),
    ZEL_ORDINAL(4, ZELAPI_EndTask),
    ZEL_ORDINAL(5, ZELAPI_EventReaction),
    ZEL_ORDINAL(6, ZELAPI_GetPrintCountInformation),
    ZEL_ORDINAL(7, ZELAPI_GetPrinterInfo),
    ZEL_ORDINAL(8, ZELAPI_GetPrinterList),
    ZEL_ORDINAL(9, ZELAPI_GetPrinterNum),
    ZEL_ORDINAL(10, ZELAPI_Initialize),
    ZEL_ORDINAL(11, ZELAPI_OpenPrinter),
    ZEL_ORDINAL(12, ZELAPI_Print),
    ZEL_ORDINAL(13, ZELAPI_SetCallbackEvent),
    ZEL_ORDINAL(14, ZELAPI_Terminate),
    zel::OrdinalExport{0, nullptr, nullptr},
};

#undef ZEL_ORDINAL

}  // extern "C"
