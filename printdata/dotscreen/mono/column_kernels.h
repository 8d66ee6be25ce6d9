#pragma once
// Column pass of the monochrome engine: two image rows into cells. Gray
// kernels reduce 3-byte pixels to gray (weights 30, 59, 11) in one 32-bit
// block word per two columns; the wide kernels pass 16-bit ink amounts of
// already separated input into two words per cell and plane.
#include <cstdint>

namespace zel::dotscreen::mono {

// Resampling pattern: nibble words read lowest nibble first, one per two
// output columns (column nibble 1: both columns show one input pixel;
// advance nibble: input pixels consumed).
struct ColumnPattern {
  std::int32_t scale_code;
  std::uint32_t columns;
  std::uint32_t advances;
};

// The pattern of a scale code the monochrome engine accepts (0, 1, 3, 7,
// 15); false for any other.
bool MonoColumnPattern(std::int32_t scale_code, ColumnPattern* out);

// Row cursors at the current pixel; the kernels move them.
struct GrayCursors {
  const std::uint8_t* top;
  const std::uint8_t* bottom;
};
struct WideCursors {
  const std::uint16_t* top;
  const std::uint16_t* bottom;
};

inline std::uint32_t Gray(const std::uint8_t* p) {
  return (30u * p[0] + 59u * p[1] + 11u * p[2]) / 100u;
}

// Blocks from x0 (even) up to x1 (exclusive), block of column x at word x / 2.
void GrayPairKernel(std::uint32_t* blocks, GrayCursors& cursors, const ColumnPattern& pattern, std::int32_t x0,
                    std::int32_t x1);
// The lone column x: the cursor pixels fill both columns of the block.
void GrayColumnKernel(std::uint32_t* blocks, GrayCursors& cursors, const ColumnPattern& pattern, std::int32_t x);

// n planes (8 or 10; no cells written otherwise); plane q takes channel
// order[q] of 0, 2, 4, 5, 1, 3, 6, 7, 8, 9. Cells of column x at words x, x + 1.
void WidePairKernel(std::uint32_t* const* planes, WideCursors& cursors, const ColumnPattern& pattern, int n,
                    std::int32_t x0, std::int32_t x1);
void WideColumnKernel(std::uint32_t* const* planes, WideCursors& cursors, const ColumnPattern& pattern, int n,
                      std::int32_t x, std::int32_t unused);

// Ink record column of plane q.
inline constexpr int kPlaneChannel[10] = {0, 2, 4, 5, 1, 3, 6, 7, 8, 9};

}  // namespace zel::dotscreen::mono
