#pragma once
// Bounded reads of a request's in variant and the one-element answers the
// request families write into an out variant.
#include <cstdint>
#include <cstring>
#include <string>

#include "common/variant.h"

namespace mcvariant {

// Bytes the variant holds (element size × count), 0 without data.
inline std::uint64_t DataBytes(const CZELVariant* v) {
  if (!v || !v->GetData() || v->GetDataSize() <= 0 || v->GetDataCount() <= 0) return 0;
  return static_cast<std::uint64_t>(v->GetDataSize()) * static_cast<std::uint64_t>(v->GetDataCount());
}

inline bool HasData(const CZELVariant* v) { return DataBytes(v) > 0; }

// The first bytes of the data as a T; false when fewer bytes are held.
template <typename T>
bool First(const CZELVariant* v, T* out) {
  if (DataBytes(v) < sizeof(T)) return false;
  std::memcpy(out, v->GetData(), sizeof(T));
  return true;
}

// Wide text of the data up to its NUL or the end of the data.
inline std::u16string WideText(const CZELVariant* v) {
  const std::uint64_t chars = DataBytes(v) / sizeof(char16_t);
  std::u16string text;
  const auto* p = static_cast<const unsigned char*>(v ? v->GetData() : nullptr);
  for (std::uint64_t i = 0; i < chars; ++i) {
    char16_t c;
    std::memcpy(&c, p + i * sizeof c, sizeof c);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

// One element of size bytes, tagged; 0 or -1003.
inline int SetOne(CZELVariant* out, std::uint32_t tag, const void* data, std::uint32_t size) {
  if (!out) return 0;
  return out->Set(tag, static_cast<int>(size), 1, data) == 0 ? 0 : -1003;
}

inline int SetInt32(CZELVariant* out, std::uint32_t tag, std::int32_t value) {
  return SetOne(out, tag, &value, sizeof value);
}

// A narrow text with its NUL.
inline int SetText(CZELVariant* out, std::uint32_t tag, const std::string& text) {
  return SetOne(out, tag, text.c_str(), static_cast<std::uint32_t>(text.size() + 1));
}

}  // namespace mcvariant
