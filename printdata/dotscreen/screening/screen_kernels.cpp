/*
 * Turns one plane of a row pair into packed dots, one 4 x 2 cell per step. Two block words per
 * step give ink amounts, which become dithered levels; a level indexes the cell's byte table, and
 * the byte found there picks a word of the cell's pattern table. Masks then take each pixel from
 * the pattern of its own level. One template serves the three output forms, which differ in their
 * masks and in how the finished bits are stored. The seed is drawn once per call and advanced
 * locally.
 */
#include "printdata/dotscreen/screening/screen_kernels.h"

namespace zel::dotscreen {
namespace {

enum class Form { kOneBit, kTwoBit, kSplit };

// Bit positions of the cell's pixels in a pattern word, matching what the screen compiler writes.
// Masks 0 to 3 are the upper row from left to right, 4 to 7 the lower row. kFlatA joins the masks
// of the left two columns, kFlatB those of the right two.
template <Form kForm>
struct Layout;
template <>
struct Layout<Form::kOneBit> {
  static constexpr std::uint32_t kFlatA = 0xCC, kFlatB = 0x33;
  static constexpr std::uint32_t kMask[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
};
template <>
struct Layout<Form::kTwoBit> {
  static constexpr std::uint32_t kFlatA = 0xF0F0, kFlatB = 0x0F0F;
  static constexpr std::uint32_t kMask[8] = {0xC000, 0x3000, 0x0C00, 0x0300, 0x00C0, 0x0030, 0x000C, 0x0003};
};
template <>
struct Layout<Form::kSplit> {
  // Each pixel has two fields 16 bits apart: the main value in the high half, the extra value in
  // the low half.
  static constexpr std::uint32_t kFlatA = 0xF0F0F0F0, kFlatB = 0x0F0F0F0F;
  static constexpr std::uint32_t kMask[8] = {0xC000C000, 0x30003000, 0x0C000C00, 0x03000300,
                                             0x00C000C0, 0x00300030, 0x000C000C, 0x00030003};
};

// Level of an amount: 255 at a full level value, else the dithered level.
inline std::uint32_t Level(const std::uint32_t* levels, std::uint32_t amount, std::uint32_t off) {
  const std::uint32_t v = levels[amount];
  // The offset of 0 to 255 rounds up in proportion to the fraction: 1000 gives 3 up to offset 23
  // and 4 from 24 on. Without the first test, 65300 + 236 = 65536 would wrap to level 0.
  return v >= 65280 ? 255 : ((v + off) >> 8) & 255;
}

// The four levels of a block (upper-left, upper-right, lower-left,
// lower-right); all equal for a flat block.
inline bool BlockLevels(const std::uint32_t* levels, std::uint32_t word, bool detail, std::uint32_t off,
                        std::uint32_t* q) {
  // One offset serves all four amounts, so equal amounts in a detailed block still get equal
  // levels.
  if (detail) {
    q[0] = Level(levels, word >> 24, off), q[1] = Level(levels, (word >> 16) & 0xFF, off);
    q[2] = Level(levels, (word >> 8) & 0xFF, off), q[3] = Level(levels, word & 0xFF, off);
  } else {
    q[0] = q[1] = q[2] = q[3] = Level(levels, word & 0xFF, off);
  }
  return detail;
}

// Cells between the one screened and the one whose tables are prefetched.
constexpr std::uint32_t kAhead = 4;

template <Form kForm>
int Screen(PlaneRows out, PlaneRows extra, DitherGenerator* generator, const CompiledScreen* set,
           const std::uint32_t* levels, const std::uint32_t* plane_row, const std::uint32_t* bitmap,
           std::uint32_t start_cell, std::int32_t end_column) {
  using L = Layout<kForm>;
  if (!out.upper || !out.lower) return 1;
  if (kForm == Form::kSplit && (!extra.upper || !extra.lower)) return 1;
  std::uint32_t seed = DrawSeed(generator);
  const std::int32_t c = static_cast<std::int32_t>(set->cell_width);
  // Rounds up: 10 columns of 4-pixel cells take 3 steps. The last cell is written whole, so the
  // rows need room for it.
  const std::int32_t steps = (c + end_column - 1) / c;
  const std::uint32_t a = set->cells_across, cells = set->cells_across * set->cell_rows;
  const std::uint32_t f = set->row_shift;
  const std::uint32_t per_cell = set->patterns_per_cell;
  // The next row of cells starts at a multiple of a: counting the cells left
  // in the row stands in for a remainder per step.
  const std::uint32_t next_row = f > 0 ? ((f / 2) - 1) * a : 0;
  std::uint32_t cell = start_cell;
  // With 8 cells across and start cell 5, 3 cells remain before the wrap. The start cell must lie
  // inside the matrix.
  std::uint32_t left = a > 0 ? a - start_cell % a : 0;
  std::uint32_t map = 0;
  for (std::int32_t s = 0; s < steps; ++s) {
    const std::uint32_t b0 = 2u * static_cast<std::uint32_t>(s), b1 = b0 + 1;
    // One bit per block, lowest first. Since b0 is even, b1 is always in the same word.
    if (b0 % 32 == 0) map = bitmap[b0 / 32];
    // Every step reads a cell the row pair has not read yet: its tables are
    // fetched a few steps ahead (no prefetch across the end of a row).
    if (left > kAhead) {
      const std::uint8_t* next_bytes = set->byte_table + std::size_t{cell + kAhead} * 256;
      for (int line = 0; line < 256; line += 64) __builtin_prefetch(next_bytes + line);
      __builtin_prefetch(set->pattern_table + std::size_t{cell + kAhead} * per_cell);
    }
    // The seed moves four times per step, but only the first and third values are used. Dropping
    // an unused advance would change all later offsets.
    seed = seed * 17u - 1u;
    std::uint32_t q0[4], q1[4];
    const bool d0 = BlockLevels(levels, plane_row[b0], (map >> (b0 % 32)) & 1, seed >> 24, q0);
    seed = seed * 17u - 1u;
    seed = seed * 17u - 1u;
    const bool d1 = BlockLevels(levels, plane_row[b1], (map >> (b1 % 32)) & 1, seed >> 24, q1);
    seed = seed * 17u - 1u;
    const std::uint8_t* bytes = set->byte_table + std::size_t{cell} * 256;
    const std::uint32_t* patterns = set->pattern_table + std::size_t{cell} * per_cell;
    auto pattern = [&](std::uint32_t q) { return patterns[bytes[q]]; };
    std::uint32_t bits;
    // Each flat block has a single level, so two lookups replace eight with the same result: 0x80,
    // 0x40, 0x08 and 0x04 together are 0xCC.
    if (!d0 && !d1) {
      bits = (pattern(q0[0]) & L::kFlatA) | (pattern(q1[0]) & L::kFlatB);
    } else {
      bits = (pattern(q0[0]) & L::kMask[0]) | (pattern(q0[1]) & L::kMask[1]) | (pattern(q1[0]) & L::kMask[2]) |
             (pattern(q1[1]) & L::kMask[3]) | (pattern(q0[2]) & L::kMask[4]) | (pattern(q0[3]) & L::kMask[5]) |
             (pattern(q1[2]) & L::kMask[6]) | (pattern(q1[3]) & L::kMask[7]);
    }
    if constexpr (kForm == Form::kOneBit) {
      const std::size_t at = static_cast<std::size_t>(s / 2);
      // Two cells share a byte. The even step assigns it, clearing old contents, and the odd step
      // only adds its low nibble.
      if (s % 2 == 0) {
        out.upper[at] = static_cast<std::uint8_t>(bits & 0xF0);
        out.lower[at] = static_cast<std::uint8_t>((bits & 0x0F) << 4);
      } else {
        out.upper[at] = static_cast<std::uint8_t>(out.upper[at] | (bits >> 4));
        out.lower[at] = static_cast<std::uint8_t>(out.lower[at] | (bits & 0x0F));
      }
    } else if constexpr (kForm == Form::kTwoBit) {
      out.upper[s] = static_cast<std::uint8_t>(bits >> 8);
      out.lower[s] = static_cast<std::uint8_t>(bits);
    } else {
      out.upper[s] = static_cast<std::uint8_t>(bits >> 24);
      out.lower[s] = static_cast<std::uint8_t>(bits >> 16);
      extra.upper[s] = static_cast<std::uint8_t>(bits >> 8);
      extra.lower[s] = static_cast<std::uint8_t>(bits);
    }
    ++cell;
    if (--left == 0) {
      // Past the right edge, the walk goes down f / 2 rows of cells, modulo the matrix. With a = 8
      // and f = 4, cell 8 becomes 16, the start of row 2. With f = 0 it returns to the start of
      // the same row.
      cell = f > 0 ? (next_row + cell) % cells : cell - a;
      left = a;
    }
  }
  return 0;
}

}  // namespace

ScreenKernel OneBitKernel() { return Screen<Form::kOneBit>; }
ScreenKernel TwoBitKernel() { return Screen<Form::kTwoBit>; }
ScreenKernel SplitKernel() { return Screen<Form::kSplit>; }

}  // namespace zel::dotscreen
