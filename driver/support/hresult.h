#pragma once
// Result codes of the driver's COM-style operations.
#include <cstdint>

namespace zel::drv {

using HResult = std::int32_t;

inline constexpr HResult kSOk = 0;
inline constexpr HResult kSFalse = 1;
inline constexpr HResult kEFail = static_cast<HResult>(0x80004005u);
inline constexpr HResult kEInvalidArg = static_cast<HResult>(0x80070057u);
inline constexpr HResult kEOutOfMemory = static_cast<HResult>(0x8007000Eu);
// Bounded text functions: the output did not fit and was cut.
inline constexpr HResult kEInsufficientBuffer = static_cast<HResult>(0x8007007Au);
inline constexpr HResult kEPointer = static_cast<HResult>(0x80004003u);
inline constexpr HResult kENoInterface = static_cast<HResult>(0x80004002u);
inline constexpr HResult kClassENoAggregation = static_cast<HResult>(0x80040110u);
inline constexpr HResult kClassEClassNotAvailable = static_cast<HResult>(0x80040111u);
// Print-ticket provider contract: a ticket that is not a valid print
// ticket, and a ticket whose conflicts were resolved.
inline constexpr HResult kEPrintTicketFormat = static_cast<HResult>(0x80040001u);
inline constexpr HResult kSPtConflictResolved = static_cast<HResult>(0x00040002);

inline constexpr bool Succeeded(HResult hr) { return hr >= 0; }

}  // namespace zel::drv
