#pragma once
// Bounded text functions of the driver. Each works within a capacity of 1 to
// 0x7FFFFFFF units, always ends its output with a NUL, and on a bad capacity
// or a cut result answers a failure and runs DebugBreakIfEnabled. Wide text
// is UTF-16. Results: kSOk, kEInsufficientBuffer (cut), kEInvalidArg.
#include <cstdarg>
#include <cstddef>

#include "driver/support/hresult.h"

namespace zel::drv {

inline constexpr std::size_t kMaxTextCapacity = 0x7FFFFFFF;
// Capacity of the buffer SafeCatA appends to, in bytes.
inline constexpr std::size_t kSafeCatCapacity = 520;

HResult SafeCopyW(char16_t* dst, std::size_t cap, const char16_t* src);
HResult SafeCopyA(char* dst, std::size_t cap, const char* src);
// At most count units of src.
HResult SafeCopyNW(char16_t* dst, std::size_t cap, const char16_t* src, std::size_t count);
HResult SafeCopyNA(char* dst, std::size_t cap, const char* src, std::size_t count);
// Appends src to the text in dst, a buffer of kSafeCatCapacity bytes.
HResult SafeCatA(char* dst, const char* src);
// Appends src to the text in dst, a buffer of cap units; kEInvalidArg when
// dst holds no NUL within cap.
HResult SafeCatW(char16_t* dst, std::size_t cap, const char16_t* src);
// Length without the NUL; kEInvalidArg when no NUL lies within max units
// (the length is then 0).
HResult SafeLengthW(const char16_t* text, std::size_t max, std::size_t* length);
HResult SafeLengthA(const char* text, std::size_t max, std::size_t* length);
// printf into UTF-16: %s takes UTF-16 text, %S narrow (UTF-8) text, %c one
// UTF-16 unit; d i u x X o with h, l, ll, z; flags - + 0 space #, width and
// precision (also *); %%.
HResult SafePrintfW(char16_t* dst, std::size_t cap, const char16_t* format, ...);
HResult SafeVPrintfW(char16_t* dst, std::size_t cap, const char16_t* format, std::va_list args);

}  // namespace zel::drv
