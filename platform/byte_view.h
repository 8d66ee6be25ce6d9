#pragma once
// Little-endian reads of outside bytes (files, tables, replies, records)
// and the writes of their fields, done byte by byte so that no alignment is
// needed. ByteView checks every read against its size: a read past the end
// fails instead of reading outside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zel {

// The value of the bytes at p, which the caller has already bounded (a
// cursor that took them, a view that checked them).
constexpr std::uint16_t LoadLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | static_cast<std::uint32_t>(p[1]) << 8);
}
constexpr std::uint32_t LoadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
constexpr std::uint64_t LoadLe64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(LoadLe32(p)) | static_cast<std::uint64_t>(LoadLe32(p + 4)) << 32;
}
// Writes the value's bytes at p, which the caller has bounded.
constexpr void StoreLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
constexpr void StoreLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
constexpr void StoreLe64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

class ByteView {
 public:
  ByteView() = default;
  ByteView(const std::uint8_t* data, std::size_t size) : data_(data), size_(data ? size : 0) {}
  ByteView(const void* data, std::size_t size) : ByteView(static_cast<const std::uint8_t*>(data), size) {}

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
    *out = LoadLe16(data_ + offset);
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
    *out = LoadLe32(data_ + offset);
    return true;
  }
  bool S32(std::uint64_t offset, std::int32_t* out) const {
    std::uint32_t v = 0;
    if (!U32(offset, &v)) return false;
    *out = static_cast<std::int32_t>(v);
    return true;
  }
  // The value at offset, 0 when the bytes are not all there: for fields
  // whose presence the caller has checked by the record's size.
  std::uint32_t U16At(std::uint64_t offset) const { return Has(offset, 2) ? LoadLe16(data_ + offset) : 0; }
  std::uint32_t U32At(std::uint64_t offset) const { return Has(offset, 4) ? LoadLe32(data_ + offset) : 0; }
  std::int32_t S32At(std::uint64_t offset) const { return static_cast<std::int32_t>(U32At(offset)); }
  // True when the n bytes at offset equal `text`.
  bool Equals(std::uint64_t offset, const void* text, std::size_t n) const {
    return Has(offset, n) && std::memcmp(data_ + offset, text, n) == 0;
  }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace zel
