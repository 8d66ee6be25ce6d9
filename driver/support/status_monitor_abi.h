#pragma once
// The entry points of the outside status-monitor library and of the
// maker's status library as the driver calls them, and the fields of the
// status-monitor library's information record of kind 3 (64-bit layout).
#include <cstddef>
#include <cstdint>

extern "C" {
// -1 failure, 0 no information, otherwise a positive code (2 and 3 occur).
// Without a buffer the size needed is told through needed.
using NsmGetInfoFn = std::int32_t (*)(const char16_t* printer_name, const char16_t* driver_name,
                                      std::uint16_t kind, void* buffer, std::uint32_t size, std::uint32_t* needed);
// The reply length (0 or less: failure); the reply is the library's until
// given back with PrReleasePrinterStatus.
using PrGetPrinterStatus2Fn = std::int32_t (*)(const char16_t* printer_name, std::uint8_t** reply,
                                               std::uint8_t* library_flag);
using PrReleasePrinterStatusFn = std::int32_t (*)(std::uint8_t* reply);
// The older form: ANSI printer name; the reply is a global-memory block that
// the caller frees.
using PrGetPrinterStatusFn = std::int32_t (*)(const char* printer_name, std::uint8_t** reply);
}

namespace nsm {

inline constexpr std::uint16_t kInfoKind = 3;
// Byte offsets of the kind-3 record. Text fields are pointers to UTF-16
// texts; the file names are relative to the driver directory.
inline constexpr std::size_t kInstallArgument = 0;  // after " /I:" (types 0 and 1)
inline constexpr std::size_t kProgram2 = 8;
inline constexpr std::size_t kProgram3 = 16;
inline constexpr std::size_t kMonitorProgram = 24;  // types 7 and 8; "APP2"
inline constexpr std::size_t kInstaller = 32;       // types 0 and 1
inline constexpr std::size_t kMode = 48;            // 32-bit: 1 on demand, 2 with the job switch
inline constexpr std::size_t kStatusLibrary = 60;   // type 6; not 8-byte aligned
inline constexpr std::size_t kRecordSize = 68;

// Kind 5: the printer's option state, a 32-bit record that is also the
// answer (4: the two-sided unit is fitted).
inline constexpr std::uint16_t kOptionInfoKind = 5;
inline constexpr std::size_t kOptionRecordSize = 4;

}  // namespace nsm
