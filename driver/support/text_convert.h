#pragma once
// ANSI and wide text in new global-memory blocks (platform/global_memory.h),
// freed by the caller with GlobalFreeBlock. The ANSI code page is the
// platform's (SystemCodePage).

namespace zel::drv {

// The text with its NUL; null for a null argument or when the conversion or
// the memory fails.
char16_t* AnsiToWideAlloc(const char* text);
char* WideToAnsiAlloc(const char16_t* text);

}  // namespace zel::drv
