#pragma once
// Little-endian fields of the settings model's fixed records, read and
// written at byte offsets.
#include <cstddef>
#include <cstring>

namespace zel::drv {

template <typename T>
T ReadField(const void* record, std::size_t offset = 0) {
  T v;
  std::memcpy(&v, static_cast<const unsigned char*>(record) + offset, sizeof v);
  return v;
}

template <typename T>
void WriteField(void* record, std::size_t offset, T v) {
  std::memcpy(static_cast<unsigned char*>(record) + offset, &v, sizeof v);
}

}  // namespace zel::drv
