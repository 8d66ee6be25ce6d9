#pragma once
// Bounds-checked little-endian reads of table bytes, done byte by byte so
// that no alignment is needed. A read past the end fails instead of
// reading outside the table.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zel::dotscreen {

class ByteView {
 public:
  ByteView() = default;
  ByteView(const std::uint8_t* data, std::size_t size) : data_(data), size_(data ? size : 0) {}

  std::size_t Size() const { return size_; }
  const std::uint8_t* Data() const { return data_; }
  // True when [offset, offset + count) lies inside the bytes.
  bool Has(std::uint64_t offset, std::uint64_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }
  const std::uint8_t* At(std::uint64_t offset, std::uint64_t count) const {
    return Has(offset, count) ? data_ + offset : nullptr;
  }
  bool U8(std::uint64_t offset, std::uint32_t* out) const {
    if (!Has(offset, 1)) return false;
    *out = data_[offset];
    return true;
  }
  bool S8(std::uint64_t offset, std::int32_t* out) const {
    if (!Has(offset, 1)) return false;
    *out = static_cast<std::int8_t>(data_[offset]);
    return true;
  }
  bool U16(std::uint64_t offset, std::uint32_t* out) const {
    if (!Has(offset, 2)) return false;
    *out = static_cast<std::uint32_t>(data_[offset]) | static_cast<std::uint32_t>(data_[offset + 1]) << 8;
    return true;
  }
  bool S16(std::uint64_t offset, std::int32_t* out) const {
    std::uint32_t v = 0;
    if (!U16(offset, &v)) return false;
    *out = static_cast<std::int16_t>(v);
    return true;
  }
  bool U32(std::uint64_t offset, std::uint32_t* out) const {
    if (!Has(offset, 4)) return false;
    *out = static_cast<std::uint32_t>(data_[offset]) | static_cast<std::uint32_t>(data_[offset + 1]) << 8 |
           static_cast<std::uint32_t>(data_[offset + 2]) << 16 | static_cast<std::uint32_t>(data_[offset + 3]) << 24;
    return true;
  }
  // True when the n bytes at offset equal `text`.
  bool Equals(std::uint64_t offset, const void* text, std::size_t n) const {
    return Has(offset, n) && std::memcmp(data_ + offset, text, n) == 0;
  }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace zel::dotscreen
