#pragma once
// Ink separation of a row pair into the ink-plane buffer: the row-pair
// kernels fill whole 2 x 2 blocks (detail form, or one smoothed amount in
// flat form), the single-column kernels fill a lone column at an odd start
// or end. Separating kernels look pixels up in the separation grid;
// pass-through kernels take input that already holds ink amounts.
#include <cstdint>

#include "printdata/dotscreen/block/ink_plane_buffer.h"
#include "printdata/dotscreen/separation/separation_table.h"

namespace zel::dotscreen {

// Image rows of a row pair, advanced in place as pixels are consumed.
struct RowCursor {
  const std::uint8_t* upper;
  const std::uint8_t* lower;
  const std::uint8_t* attribute_upper;
  const std::uint8_t* attribute_lower;
};

// How output columns take input pixels: both nibble words are read lowest
// nibble first, one nibble per two output columns.
struct ResamplingPattern {
  std::int32_t scale;      // horizontal scale code; negative: halving
  std::uint32_t columns;   // 1: both columns show one input pixel
  std::uint32_t advances;  // input pixels consumed after the block
  std::uint32_t count;     // nibbles in use
};

using PairKernel = void (*)(InkPlaneBuffer* planes, std::uint32_t* seed, RowCursor* cursor,
                            const ResamplingPattern* pattern, const SeparationTable* table, std::int32_t x0,
                            std::int32_t x1);
// The end column of the band's range is width + first. 0, or the code of
// the column write.
using ColumnKernel = int (*)(InkPlaneBuffer* planes, const std::uint32_t* seed, RowCursor* cursor,
                             const ResamplingPattern* pattern, const SeparationTable* table, std::int32_t x,
                             std::int32_t width, std::int32_t first);

// The separating row-pair kernel for an ink count (1, 4, 5, 6, 7, 8, 10),
// halving or not; null for any other count.
PairKernel SeparatingPairKernel(std::int32_t ink_count, bool halving);
PairKernel PassThroughPairKernel(bool halving);
ColumnKernel SeparatingColumnKernel();
ColumnKernel PassThroughColumnKernel();

// Colour order of ink planes from six inks on: plane k takes ink order[k].
inline constexpr std::uint32_t kPlaneInkOrder[10] = {0, 2, 4, 5, 1, 3, 6, 7, 8, 9};

}  // namespace zel::dotscreen
