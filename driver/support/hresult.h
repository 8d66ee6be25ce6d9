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

inline constexpr bool Succeeded(HResult hr) { return hr >= 0; }

}  // namespace zel::drv
