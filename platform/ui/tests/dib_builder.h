/*
 * Writes Windows bitmap structures into byte vectors, low byte first. A DibSpec is filled through
 * chained setters and turned into a header block by DibHeader; that block can be used as a
 * BITMAPINFO in memory or joined to pixel bytes by BmpFile. IcoFile packs image data that is
 * already encoded. Values are written as given, with no check that sizes, counts and tables agree.
 */
#pragma once
// Builds DIBs, BMP and ICO files byte by byte for the tests.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ui/gdi/gdi_types.h"

namespace zel::ui::test {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, std::uint16_t v) {
  b.push_back(v & 0xFF);
  b.push_back(v >> 8);
}
inline void Put32(Bytes& b, std::uint32_t v) {
  // 0x0436 becomes 36 04 00 00.
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}

// Setters change the object and return a reference to it, so a chain begun on a temporary must be
// used or copied within the same expression.
struct DibSpec {
  int width = 1;
  int height = 1;  // negative: top-down
  int bits = 24;
  std::uint32_t compression = BI_RGB;
  std::uint32_t clr_used = 0;
  bool core = false;
  std::vector<std::uint32_t> colors;  // 0xRRGGBB
  std::vector<std::uint32_t> masks;   // BI_BITFIELDS after a 40-byte header
  DibSpec& Width(int v) { width = v; return *this; }
  DibSpec& Height(int v) { height = v; return *this; }
  DibSpec& Bits(int v) { bits = v; return *this; }
  DibSpec& Compression(std::uint32_t v) { compression = v; return *this; }
  DibSpec& ClrUsed(std::uint32_t v) { clr_used = v; return *this; }
  DibSpec& Core() { core = true; return *this; }
  DibSpec& Colors(std::vector<std::uint32_t> v) { colors = std::move(v); return *this; }
  DibSpec& Masks(std::vector<std::uint32_t> v) { masks = std::move(v); return *this; }
};

// The header block: header, masks, colour table.
inline Bytes DibHeader(const DibSpec& s) {
  Bytes b;
  if (s.core) {
    Put32(b, 12);
    Put16(b, static_cast<std::uint16_t>(s.width));
    // Only the low 16 bits are kept: a height of -2 is written as 0xFFFE.
    Put16(b, static_cast<std::uint16_t>(s.height));
    Put16(b, 1);
    Put16(b, static_cast<std::uint16_t>(s.bits));
  } else {
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(s.width));
    Put32(b, static_cast<std::uint32_t>(s.height));
    Put16(b, 1);
    Put16(b, static_cast<std::uint16_t>(s.bits));
    Put32(b, s.compression);
    Put32(b, 0);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, s.clr_used);
    Put32(b, 0);
  }
  // Masks are written whenever present, whatever the compression says.
  for (std::uint32_t m : s.masks) Put32(b, m);
  // Stored blue, green, red: 0x102030 gives 30 20 10, plus a zero byte unless the header is the
  // 12-byte one.
  for (std::uint32_t c : s.colors) {
    b.push_back(c & 0xFF);
    b.push_back((c >> 8) & 0xFF);
    b.push_back((c >> 16) & 0xFF);
    if (!s.core) b.push_back(0);
  }
  return b;
}

// Rounds a row up to whole 32-bit units: 33 pixels of 1 bit take 8 bytes, 3 pixels of 24 bits take
// 12.
inline std::size_t Stride(int width, int bits) { return ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4; }

// A BMP file of the header block and the bits.
inline Bytes BmpFile(const Bytes& header, const Bytes& bits) {
  Bytes b = {'B', 'M'};
  Put32(b, static_cast<std::uint32_t>(14 + header.size() + bits.size()));
  Put32(b, 0);
  // Pixels start after the 14-byte file header and the whole block: at 66 for a 40-byte header
  // with three masks.
  Put32(b, static_cast<std::uint32_t>(14 + header.size()));
  b.insert(b.end(), header.begin(), header.end());
  b.insert(b.end(), bits.begin(), bits.end());
  return b;
}

struct IcoEntry {
  int width;
  int height;
  int bits;
  Bytes data;
};

inline Bytes IcoFile(const std::vector<IcoEntry>& entries) {
  Bytes b;
  Put16(b, 0);
  Put16(b, 1);
  Put16(b, static_cast<std::uint16_t>(entries.size()));
  // Image data follows the directory, so with two entries the first image starts at 6 + 32 = 38.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
  for (const auto& e : entries) {
    // 256 wraps to 0, which is how the ICO format writes 256.
    b.push_back(static_cast<std::uint8_t>(e.width & 0xFF));
    b.push_back(static_cast<std::uint8_t>(e.height & 0xFF));
    b.push_back(0);
    b.push_back(0);
    Put16(b, 1);
    Put16(b, static_cast<std::uint16_t>(e.bits));
    Put32(b, static_cast<std::uint32_t>(e.data.size()));
    Put32(b, offset);
    // The offsets hold only while the loop below appends the data in this same order.
    offset += static_cast<std::uint32_t>(e.data.size());
  }
  for (const auto& e : entries) b.insert(b.end(), e.data.begin(), e.data.end());
  return b;
}

}  // namespace zel::ui::test
