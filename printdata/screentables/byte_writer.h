/*
 * Appends integers, text and raw bytes to one growing buffer, where offsets and sizes can be
 * reserved as zeros and patched later.
 */
#pragma once
// Little-endian byte building for the generated tables.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zel::screentables {

class ByteWriter {
 public:
  // Keeps the low eight bits only, which U16 relies on: 4080 (0x0FF0) becomes F0, 0F.
  void U8(std::uint32_t v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
  void U16(std::uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(std::uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void Text(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  void Zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  void Bytes(const std::vector<std::uint8_t>& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  // Overwrites in place without growing the buffer, so all four bytes must already be appended.
  void Put32At(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::size_t Size() const { return bytes_.size(); }
  std::vector<std::uint8_t>& Data() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace zel::screentables
