#pragma once
// Packed resource containers as the tests write them by hand: the signature
// with its variant byte, the stream length, the announced size, then coded
// bytes followed by a bit text ("0"/"1", anything else ignored) zero-padded
// to whole bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/packedstream/packed_stream.h"

namespace zel::packed::test {

inline void PutLe32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::vector<std::uint8_t> PackedContainer(std::uint32_t announced, std::vector<std::uint8_t> coded,
                                                 const std::string& bits, std::uint8_t variant = kPlainVariant) {
  std::uint8_t byte = 0;
  int filled = 0;
  for (char c : bits) {
    if (c != '0' && c != '1') continue;
    byte = static_cast<std::uint8_t>((byte << 1) | (c == '1'));
    if (++filled == 8) {
      coded.push_back(byte);
      byte = 0;
      filled = 0;
    }
  }
  if (filled) coded.push_back(static_cast<std::uint8_t>(byte << (8 - filled)));
  std::vector<std::uint8_t> r(std::begin(kSignature), std::end(kSignature));
  r.push_back(variant);
  r.resize(16);
  PutLe32(r, 8, static_cast<std::uint32_t>(4 + coded.size()));
  PutLe32(r, 12, announced);
  r.insert(r.end(), coded.begin(), coded.end());
  return r;
}

}  // namespace zel::packed::test
