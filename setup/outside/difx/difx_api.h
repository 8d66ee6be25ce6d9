#pragma once
// The driver-package library's exports (built as NV_DIFX01.so and
// DIFxAPI.so), over the machine root's driver store, devices and spooler.
// Strings are UTF-16.
#include <cstdint>

extern "C" {

inline constexpr std::uint32_t kDriverPackageSilent = 0x2;
inline constexpr std::uint32_t kDriverPackageOnlyIfDevicePresent = 0x8;
inline constexpr std::uint32_t kDriverPackageLegacyMode = 0x10;

inline constexpr std::uint32_t kDifxErrorAlreadyExists = 183;
inline constexpr std::uint32_t kDifxErrorNoMoreItems = 259;
inline constexpr std::uint32_t kDifxErrorRequiresInteractive = 0x5B3;
inline constexpr std::uint32_t kDifxErrorNoSuchDevinst = 0xE000020B;
inline constexpr std::uint32_t kDifxErrorNotInStore = 0xE0000302;

// DIFXAPI_LOG: 0 success, 1 information, 2 warning, 3 error.
using DifxLogCallback = void (*)(int event, std::uint32_t error, const char16_t* description, void* context);

std::uint32_t DriverPackagePreinstallW(const char16_t* inf, std::uint32_t flags);
std::uint32_t DriverPackageInstallW(const char16_t* inf, std::uint32_t flags, const void* installer,
                                    int* restart_needed);
std::uint32_t DriverPackageUninstallW(const char16_t* inf, std::uint32_t flags, const void* installer,
                                      int* restart_needed);
// *length in characters with the terminator; 122 when the buffer is
// missing or short (the length then tells the need).
std::uint32_t DriverPackageGetPathW(const char16_t* oem_inf, char16_t* path, std::uint32_t* length);
void DIFXAPISetLogCallbackW(DifxLogCallback callback, void* context);
}
