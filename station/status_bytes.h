#pragma once
// Little-endian fields of the status monitor's fixed records: numbers at a
// byte offset and UTF-16 texts in fixed fields.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace statusbytes {

template <typename T>
T Get(const void* p, std::size_t at) {
  T v{};
  std::memcpy(&v, static_cast<const std::uint8_t*>(p) + at, sizeof v);
  return v;
}

inline std::uint32_t WordAt(const void* p, std::size_t at) { return Get<std::uint32_t>(p, at); }

template <typename T>
void Put(void* p, std::size_t at, T v) {
  std::memcpy(static_cast<std::uint8_t*>(p) + at, &v, sizeof v);
}

// Two fixed UTF-16 fields of chars characters hold the same text.
inline bool SameText(const std::uint8_t* a, const std::uint8_t* b, std::size_t chars) {
  for (std::size_t i = 0; i < chars; ++i) {
    const auto x = Get<char16_t>(a, i * 2), y = Get<char16_t>(b, i * 2);
    if (x != y) return false;
    if (x == 0) return true;
  }
  return true;
}

}  // namespace statusbytes
