#pragma once
// A model of the screening of a plane, pixel by pixel, for the screening
// and band tests.
#include <cstdint>
#include <vector>

#include "printdata/dotscreen/screening/screen_compiler.h"

namespace zel::dotscreen::testing {

// A model of the screening of one plane, pixel by pixel: every pixel's
// level from its own amount and its block's offset, and its dot from the
// pattern its cell shows at that level.
struct ScreeningModel {
  const CompiledScreen* set;
  const std::uint32_t* levels;
  const std::uint32_t* row;     // block words
  const std::uint32_t* bitmap;  // detail bits
  int bits;                     // 1 or 2 per pixel (2 also for the split main and extra planes)
  bool extra_plane;             // read the extra half of a split pattern
  bool split;                   // a split kernel: main and extra halves of 16 bits

  // Dots of columns 0 to end - 1 of the upper (r = 0) and lower row.
  std::vector<int> Pixels(std::uint32_t seed, std::uint32_t start_cell, int end, int r) const {
    std::vector<int> out;
    std::uint32_t cell = start_cell;
    const int steps = (end + 3) / 4;
    for (int s = 0; s < steps; ++s) {
      std::uint32_t offs[2];
      seed = seed * 17 - 1;
      offs[0] = seed >> 24;
      seed = seed * 17 - 1;
      seed = seed * 17 - 1;
      offs[1] = seed >> 24;
      seed = seed * 17 - 1;
      for (int col = 0; col < 4; ++col) {
        const int block = 2 * s + col / 2;
        const std::uint32_t word = row[block];
        const bool detail = (bitmap[block / 32] >> (block % 32)) & 1;
        const int byte = detail ? 3 - (col % 2) - 2 * r : 0;
        const std::uint32_t amount = (word >> (8 * byte)) & 0xFF;
        const std::uint32_t v = levels[amount];
        const std::uint32_t q = v >= 65280 ? 255 : ((v + offs[col / 2]) >> 8) & 255;
        const std::uint32_t p = set->pattern_table[cell * set->patterns_per_cell + set->byte_table[cell * 256 + q]];
        const int position = r * 4 + col;
        int value;
        if (bits == 1) {
          value = (p >> (7 - position)) & 1;
        } else if (!split) {
          value = (p >> (14 - 2 * position)) & 3;
        } else {
          value = (p >> ((extra_plane ? 14 : 30) - 2 * position)) & 3;
        }
        out.push_back(value);
      }
      ++cell;
      if (cell % set->cells_across == 0) {
        cell = set->row_shift > 0 ? (((set->row_shift / 2) - 1) * set->cells_across + cell) %
                                        (set->cells_across * set->cell_rows)
                                  : cell - set->cells_across;
      }
    }
    out.resize(static_cast<std::size_t>(end));
    return out;
  }
};

inline int PixelOf(const std::uint8_t* row, int x, int bits) {
  const int per_byte = 8 / bits;
  return (row[x / per_byte] >> (8 - bits - bits * (x % per_byte))) & ((1 << bits) - 1);
}

}  // namespace zel::dotscreen::testing
