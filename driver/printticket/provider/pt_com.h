#pragma once
// The part of the COM contract the provider hands its results through:
// task-memory blocks and BSTRs (a length-prefixed char16_t string), over
// malloc/free, freed by the print system.
#include <cstdint>
#include <cstdlib>
#include <cstring>

using BSTR = char16_t*;

inline void* CoTaskMemAlloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
inline void CoTaskMemFree(void* block) { std::free(block); }

// The byte length stands in the four bytes before the text, which ends
// with a NUL; null for a null text or no memory.
inline BSTR SysAllocString(const char16_t* text) {
  if (!text) return nullptr;
  std::size_t n = 0;
  while (text[n]) ++n;
  if (n > 0x3FFFFFFF) return nullptr;
  auto* block = static_cast<std::uint8_t*>(std::malloc(4 + 2 * n + 2));
  if (!block) return nullptr;
  const auto bytes = static_cast<std::uint32_t>(2 * n);
  std::memcpy(block, &bytes, 4);
  std::memcpy(block + 4, text, 2 * n + 2);
  return reinterpret_cast<BSTR>(block + 4);
}

inline void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<std::uint8_t*>(text) - 4);
}

inline std::uint32_t SysStringLen(BSTR text) {
  if (!text) return 0;
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<std::uint8_t*>(text) - 4, 4);
  return bytes / 2;
}
