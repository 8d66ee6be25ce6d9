// An NBAPI library without "NBReceive"; the others answer kMarker so a test
// can tell a forwarded call from an unbound one.
#include <cstdint>

#include "platform/module_loader.h"

namespace {
constexpr int kMarker = 4242;
}

extern "C" {

ZEL_EXPORT int NBInitialize() { return kMarker; }
ZEL_EXPORT int NBRelease() { return kMarker; }
ZEL_EXPORT int NBGetDeviceID(int, const char*, char*, std::uint32_t*) { return kMarker; }
ZEL_EXPORT int NBGetAvailableChannel(int, std::intptr_t, void*, std::uint32_t*) { return kMarker; }
ZEL_EXPORT int NBOpenChannel(int, const char*, std::uint32_t) { return kMarker; }
ZEL_EXPORT int NBCloseChannel(int) { return kMarker; }
ZEL_EXPORT int NBSetOption(int, std::uint32_t, std::uint32_t) { return kMarker; }
ZEL_EXPORT int NBGetOption(int, std::uint32_t, void*, std::uint32_t*) { return kMarker; }
ZEL_EXPORT int NBReceiveCancel(int) { return kMarker; }
ZEL_EXPORT int NBGetStatus(int, std::uint32_t*, std::uint32_t*) { return kMarker; }
ZEL_EXPORT int NBSend(int, const void*, std::uint32_t) { return kMarker; }
ZEL_EXPORT int NBSendThrough(int, const void*, std::uint32_t) { return kMarker; }

}  // extern "C"
