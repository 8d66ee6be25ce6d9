// The hatch and dash pattern generator and the binary raster code table.
#include <cstring>

#include "spoolrenderer/device/dspl_device.h"

namespace zel::dspl {
namespace {

// Six 16 by 16 cells, one word per row; Hatch takes bit 15 as the leftmost pixel.
constexpr std::uint16_t kHatch16[6][16] = {
    {0, 0, 0, 0, 0, 0, 0, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0, 0, 0},
    {0x0180, 0x0180, 0x0180, 0x0180, 0x0180, 0x0180, 0x0180, 0x0180, 0x0180, 0x0180, 0x0180, 0x0180, 0x0180,
     0x0180, 0x0180, 0x0180},
    {0xC000, 0x6000, 0x3000, 0x1800, 0x0C00, 0x0600, 0x0300, 0x0180, 0x00C0, 0x0060, 0x0030, 0x0018, 0x000C,
     0x0006, 0x0003, 0x8001},
    {0x0003, 0x0006, 0x000C, 0x0018, 0x0030, 0x0060, 0x00C0, 0x0180, 0x0300, 0x0600, 0x0C00, 0x1800, 0x3000,
     0x6000, 0xC000, 0x8001},
    {0x0180, 0x0180, 0x0180, 0x0180, 0x0180, 0x0180, 0x0180, 0xFFFF, 0xFFFF, 0x0180, 0x0180, 0x0180, 0x0180,
     0x0180, 0x0180, 0x0180},
    {0xC001, 0x6003, 0x3006, 0x180C, 0x0C18, 0x0630, 0x0360, 0x01C0, 0x01C0, 0x0360, 0x0630, 0x0C18, 0x180C,
     0x3006, 0x6003, 0xC001},
};

// The cells for 540 by 540. Each row uses the low 24 bits, which Hatch stores as three bytes,
// highest first.
constexpr std::uint32_t kHatch24[6][24] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0x003800, 0x003800, 0x003800, 0x003800, 0x003800, 0x003800, 0x003800, 0x003800, 0x003800, 0x003800, 0x003800,
     0x003800, 0x003800, 0x003800, 0x003800, 0x003800, 0x003800, 0x003800, 0x003800, 0x003800, 0x003800, 0x003800,
     0x003800, 0x003800},
    {0xE00000, 0x700000, 0x380000, 0x1C0000, 0x0E0000, 0x070000, 0x038000, 0x01C000, 0x00E000, 0x007000, 0x003800,
     0x001C00, 0x000E00, 0x000700, 0x000380, 0x0001C0, 0x0000E0, 0x000070, 0x000038, 0x00001C, 0x00000E, 0x000007,
     0x800003, 0xC00001},
    {0x000380, 0x000700, 0x000E00, 0x001C00, 0x003800, 0x007000, 0x00E000, 0x01C000, 0x038000, 0x070000, 0x0E0000,
     0x1C0000, 0x380000, 0x700000, 0xE00000, 0xC00001, 0x800003, 0x000007, 0x00000E, 0x00001C, 0x000038, 0x000070,
     0x0000E0, 0x0001C0},
    {0x01C000, 0x01C000, 0x01C000, 0x01C000, 0x01C000, 0x01C000, 0x01C000, 0x01C000, 0x01C000, 0x01C000, 0x01C000,
     0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x01C000, 0x01C000, 0x01C000, 0x01C000, 0x01C000, 0x01C000, 0x01C000, 0x01C000,
     0x01C000, 0x01C000},
    {0xE00003, 0x700007, 0x38000E, 0x1C001C, 0x0E0038, 0x070070, 0x0380E0, 0x01C1C0, 0x00E380, 0x007700, 0x003E00,
     0x001C00, 0x001C00, 0x003E00, 0x007700, 0x00E380, 0x01C1C0, 0x0380E0, 0x070070, 0x0E0038, 0x1C001C, 0x38000E,
     0x700007, 0xE00003},
};

// Returns the cell width in the high 16 bits and the height in the low 16. With a null out nothing
// is written, so a caller can ask for the size first. An index outside 0 to 5 falls back to 0.
std::uint32_t Hatch(const PatternRequest& q) {
  const int index = q.index < 0 || q.index > 5 ? 0 : q.index;
  auto* out = static_cast<std::uint8_t*>(q.out);
  // 540 is 1.5 times 360, and the integer division below would round that factor down to 1, hence
  // a table of its own with 16 * 1.5 = 24 rows.
  if (q.x_resolution == 540 && q.y_resolution == 540) {
    if (out != nullptr)
      for (int y = 0; y < 24; ++y) {
        const std::uint32_t row = kHatch24[index][y];
        out[3 * y] = static_cast<std::uint8_t>(row >> 16);
        out[3 * y + 1] = static_cast<std::uint8_t>(row >> 8);
        out[3 * y + 2] = static_cast<std::uint8_t>(row);
      }
    return (24u << 16) | 24u;
  }
  // Whole-number scaling per axis: 720 by 360 gives rx = 2 and ry = 1, so a cell of 32 by 16 with
  // 4-byte rows, returned as 0x00200010.
  int rx = q.x_resolution / 360, ry = q.y_resolution / 360;
  if (rx < 1) rx = 1;
  if (ry < 1) ry = 1;
  // The 16-bit result fields bound the cell.
  if (rx > 64) rx = 64;
  if (ry > 64) ry = 64;
  const int w = 16 * rx, h = 16 * ry, row_bytes = (w + 7) / 8;
  if (out != nullptr) {
    std::memset(out, 0, static_cast<std::size_t>(row_bytes) * h);
    for (int y = 0; y < h; ++y) {
      const std::uint16_t row = kHatch16[index][y / ry];
      std::uint8_t* r = out + static_cast<std::size_t>(y) * row_bytes;
      // Bits are set but not cleared here, which is why the buffer is zeroed first. With rx = 2, x
      // = 5 reads bit 15 - 2 = 13 of the row and sets mask 0x04 in byte 0.
      for (int x = 0; x < w; ++x)
        if ((row >> (15 - x / rx)) & 1) r[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return (static_cast<std::uint32_t>(w) << 16) | static_cast<std::uint32_t>(h);
}

// Returns the number of lengths and writes them as 32-bit values, at most six, if out is given.
// Unlike Hatch, an unknown index yields 0 and writes nothing.
std::uint32_t Dashes(const PatternRequest& q) {
  std::int32_t dash = 45, gap = 15;
  // At 360 these give 45 and 15, the fixed values used below that. At 600 with a pen width of 5
  // the results are 75 + 5 = 80 and 25 + 5 = 30.
  if (q.x_resolution >= 360) dash = q.x_resolution / 8, gap = q.x_resolution / 24;
  dash += q.pen_width;
  gap += q.pen_width;
  std::int32_t v[6] = {};
  std::uint32_t n = 0;
  switch (q.index) {
    case 1: v[0] = dash, v[1] = gap, n = 2; break;
    case 2: v[0] = gap, v[1] = gap, n = 2; break;
    case 3: v[0] = dash, v[1] = v[2] = v[3] = gap, n = 4; break;
    case 4: v[0] = dash, v[1] = v[2] = v[3] = v[4] = v[5] = gap, n = 6; break;
    default: return 0;
  }
  if (q.out != nullptr) std::memcpy(q.out, v, n * sizeof(std::int32_t));
  return n;
}

}  // namespace

// A result of 0 means an unknown kind or dash index, since Hatch cannot return 0.
std::uint32_t GeneratePattern(const PatternRequest& q) {
  switch (q.kind) {
    case 1: return Hatch(q);
    case 2: return Dashes(q);
    default: return 0;
  }
}

// Codes run from 1, so code 7 reads kTable[6] = 0x5A. Anything outside 1 to 16, 0 included, gives
// 0xF0, the same as code 13.
std::uint8_t TernaryOfBinary(unsigned code) {
  static constexpr std::uint8_t kTable[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                              0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
  return code >= 1 && code <= 16 ? kTable[code - 1] : 0xF0;
}

}  // namespace zel::dspl
