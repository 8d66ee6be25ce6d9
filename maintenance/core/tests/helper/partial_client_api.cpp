// A client library that lacks ZEL_ClientCheckup: every other entry point a
// bridge binds, each answering as an idle library would.
#include <cstdint>

#define ZEL_STUB __attribute__((visibility("default")))

extern "C" {
ZEL_STUB int ZEL_ClientIsConnected(std::uint32_t) { return 0; }
ZEL_STUB int ZEL_ClientLock(std::uint32_t, std::int32_t) { return 0; }
ZEL_STUB int ZEL_ClientUnlock(std::uint32_t, std::int32_t) { return 0; }
ZEL_STUB int ZEL_ClientInit(std::int32_t) { return 0; }
ZEL_STUB int ZEL_ClientRelease() { return 0; }
ZEL_STUB int ZEL_ClientGetSavedPrinters(std::uint32_t, void*) { return 0; }
ZEL_STUB int ZEL_ClientSearchNewPrinter(std::int32_t, void*) { return 0; }
ZEL_STUB int ZEL_ClientBeginUtilization() { return 0; }
ZEL_STUB int ZEL_ClientQuitUtilization() { return 0; }
ZEL_STUB int ZEL_ClientRegisterPrinter(std::uint32_t) { return 0; }
ZEL_STUB int ZEL_ClientUnregisterPrinter(std::uint32_t) { return 0; }
ZEL_STUB int ZEL_ClientGetStatus(std::uint32_t, void*) { return 0; }
ZEL_STUB int ZEL_ClientGetStatusDirectly(std::uint32_t, void*) { return 0; }
ZEL_STUB int ZEL_ClientUpdateStatus(std::uint32_t) { return 0; }
ZEL_STUB int ZEL_ClientGetPrinterState(std::uint32_t) { return 0; }
ZEL_STUB int ZEL_ClientStartCtrlPC(const void*) { return 0; }
ZEL_STUB int ZEL_ClientOrderMaintenance(std::uint32_t, std::uint32_t, void*, void*, void*) { return 0; }
ZEL_STUB int ZEL_ClientOrderUniversal(std::uint32_t, std::uint32_t, void*, void*, void*) { return 0; }
ZEL_STUB int ZEL_ClientAddObserver(std::int32_t, void*, void*) { return 0; }
ZEL_STUB int ZEL_ClientRemoveObserver(std::int32_t) { return 0; }
ZEL_STUB void* ZEL_ClientVariantCreate() { return nullptr; }
ZEL_STUB int ZEL_ClientVariantSet(void*, std::int32_t, std::int32_t, std::int32_t, const void*) { return 0; }
ZEL_STUB std::uint32_t ZEL_ClientVariantGetTag(const void*) { return 0; }
ZEL_STUB int ZEL_ClientVariantSetTag(void*, std::int32_t) { return 0; }
ZEL_STUB int ZEL_ClientVariantGetDataCount(const void*) { return 0; }
ZEL_STUB void* ZEL_ClientVariantGetData(const void*) { return nullptr; }
ZEL_STUB int ZEL_ClientVariantClear(void*) { return 0; }
ZEL_STUB int ZEL_ClientVariantDelete(void*) { return 0; }
ZEL_STUB int ZEL_ClientVariantGetDataSize(const void*) { return 0; }
}
