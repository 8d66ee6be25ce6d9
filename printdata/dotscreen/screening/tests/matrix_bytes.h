/*
 * Builds the byte images of the matrix tables that the screening tests feed to the parsers. Both
 * builders write a zero size word and a tag first, then the header and the values, and patch the
 * real size into the first four bytes at the end, once the length is known.
 */
#pragma once
// Matrix and screen tables for the tests, written field by field.
#include <cstdint>
#include <vector>

namespace zel::dotscreen::testing {

// Chained writes append, low byte first; Put8 and Put32 overwrite bytes that must already exist.
class Bytes {
 public:
  Bytes& U8(std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Bytes& U16(std::uint32_t v) { return U8(v).U8(v >> 8); }
  Bytes& U32(std::uint32_t v) { return U16(v).U16(v >> 16); }
  Bytes& Zeros(std::size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  void Put8(std::size_t at, std::uint32_t v) { b[at] = static_cast<std::uint8_t>(v); }
  void Put32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::vector<std::uint8_t> b;
};

struct CellMatrixSpec {
  std::uint32_t width = 8, height = 4, cell_w = 4, cell_h = 2;
  std::uint32_t stagger_x = 0, stagger_s = 0, largest = 4080, kind = 2;
};

// A 12-bit matrix: `groups` holds, group by group, the pixel positions'
// thresholds (row by row within the group); the file stores each group in
// ascending order with every pixel's rank as its slot value.
inline std::vector<std::uint8_t> CellMatrix(const CellMatrixSpec& s, const std::vector<std::uint16_t>& groups) {
  Bytes w;
  w.U32(0).U8(0xE7).U8(0xCB).U8(0x0D).U8(0x1E);
  const std::uint32_t group = s.cell_w * s.cell_h;
  if (s.kind == 1) {
    w.U32(1).U32(0).U32(s.cell_w).U32(s.cell_h).U32(0).U32(s.width).U32(s.height);
  } else {
    w.U32(s.kind).U32(72).U32(group).U32(s.cell_w).U32(s.cell_h);
    w.U32(s.width * s.height / group).U32(s.width).U32(s.height).U32(s.largest);
    w.Zeros(8).U32(s.stagger_x).U32(s.stagger_s).Zeros(8).U32(0);
  }
  for (std::size_t at = 0; at + group <= groups.size(); at += group) {
    std::vector<std::uint32_t> order(group);
    for (std::uint32_t i = 0; i < group; ++i) order[i] = i;
    for (std::uint32_t i = 0; i < group; ++i)
      for (std::uint32_t j = i + 1; j < group; ++j)
        if (groups[at + order[j]] < groups[at + order[i]]) std::swap(order[i], order[j]);
    // The inverse of order: thresholds 30, 10, 20 give the order 1, 2, 0 and the ranks 2, 0, 1.
    // The first word then pairs 10, the lowest threshold, with 2, the rank of pixel 0. The rank
    // starts at bit 12, so thresholds must stay below 4096.
    std::vector<std::uint32_t> rank(group);
    for (std::uint32_t r = 0; r < group; ++r) rank[order[r]] = r;
    for (std::uint32_t i = 0; i < group; ++i) w.U16(groups[at + order[i]] | rank[i] << 12);
  }
  w.Put32(0, static_cast<std::uint32_t>(w.b.size()));
  return w.b;
}

// A bit-packed matrix of `bits` bits per value, values row by row.
inline std::vector<std::uint8_t> BitPackedMatrix(std::uint32_t version, std::uint32_t width, std::uint32_t height,
                                                 std::uint32_t bits, const std::vector<std::uint32_t>& values,
                                                 std::uint32_t marker = 0,
                                                 const std::vector<std::uint16_t>& offsets = {},
                                                 std::size_t offsets_at = 32,
                                                 std::uint32_t stagger = 0, bool stagger_to_x = true) {
  Bytes w;
  w.U32(0).U8(0xCF).U8(0xF9).U8(0x2E).U8(0x47);
  w.U8(0).U8(version).U16(160).U16(width).U16(height).Zeros(6);
  // Whole bytes and left-over bits: 12 bits are written as 1 and 4.
  w.U8(bits / 8).U8(bits % 8);
  if (version == 2) {
    w.U8(stagger).U8(0).U8(marker).U8(stagger_to_x ? 1 : 0);
  } else {
    w.U16(stagger).U8(stagger_to_x ? 1 : 0).U8(1);
  }
  // Pads the header to 160 bytes. The offsets are then written into it by index, so the bytes must
  // exist by now.
  w.Zeros(160 - w.b.size());
  std::size_t at = offsets_at;
  for (std::uint16_t o : offsets) {
    w.b[at] = static_cast<std::uint8_t>(o), w.b[at + 1] = static_cast<std::uint8_t>(o >> 8);
    at += 2;
  }
  std::uint64_t bit = 0;
  std::vector<std::uint8_t> stream((values.size() * bits + 7) / 8);
  for (std::uint32_t v : values) {
    // Low bits first, with no gap between values: two 12-bit values of 7 give the bytes 0x07,
    // 0x70, 0x00.
    for (std::uint32_t i = 0; i < bits; ++i, ++bit) {
      if ((std::uint64_t{v} >> i) & 1) stream[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    }
  }
  w.b.insert(w.b.end(), stream.begin(), stream.end());
  w.Put32(0, static_cast<std::uint32_t>(w.b.size()));
  return w.b;
}

}  // namespace zel::dotscreen::testing
