/*
 * Packs two image rows into 2 x 2 cells while stretching them horizontally by a nibble pattern.
 * The pair kernels walk a range of columns and the column kernels fill one cell from a single
 * pixel; both move the caller's cursors, so consecutive calls continue along the rows. Gray cells
 * take one word, wide cells two words in each plane.
 */
#include "printdata/dotscreen/mono/column_kernels.h"

namespace zel::dotscreen::mono {

bool MonoColumnPattern(std::int32_t scale_code, ColumnPattern* out) {
  switch (scale_code) {
    case 0: *out = {0, 0x22222222u, 0x22222222u}; return true;
    case 1: *out = {1, 0x11111111u, 0x11111111u}; return true;
    // Read from the lowest nibble, the advances are 0, 1, 0, 1, so one pixel covers two cells, or
    // four columns; codes 7 and 15 stretch it to eight and sixteen.
    case 3: *out = {3, 0x11111111u, 0x10101010u}; return true;
    case 7: *out = {7, 0x11111111u, 0x10001000u}; return true;
    case 15: *out = {15, 0x11111111u, 0x10000000u}; return true;
    default: return false;
  }
}

void GrayPairKernel(std::uint32_t* blocks, GrayCursors& cursors, const ColumnPattern& pattern, std::int32_t x0,
                    std::int32_t x1) {
  std::uint32_t columns = pattern.columns;
  std::uint32_t advances = pattern.advances;
  for (std::int32_t x = x0; x < x1; x += 2) {
    const bool one = (columns & 15) == 1;
    const std::uint8_t* t = cursors.top;
    const std::uint8_t* b = cursors.bottom;
    const std::uint32_t tl = Gray(t), bl = Gray(b);
    // The next pixel is read only when the cell shows two, so a repeated last pixel causes no read
    // beyond it.
    const std::uint32_t tr = one ? tl : Gray(t + 3);
    const std::uint32_t br = one ? bl : Gray(b + 3);
    blocks[x / 2] = tl << 24 | tr << 16 | bl << 8 | br;
    cursors.top += (advances & 15) * 3;
    cursors.bottom += (advances & 15) * 3;
    columns >>= 4;
    advances >>= 4;
    // No column nibble is zero, so the word runs out after exactly eight cells and both words
    // reload together. Each call starts again at the first nibble.
    if (columns == 0) {
      columns = pattern.columns;
      advances = pattern.advances;
    }
  }
}

void GrayColumnKernel(std::uint32_t* blocks, GrayCursors& cursors, const ColumnPattern& pattern, std::int32_t x) {
  const std::uint32_t top = Gray(cursors.top), bottom = Gray(cursors.bottom);
  blocks[x / 2] = top << 24 | top << 16 | bottom << 8 | bottom;
  // At code 0 a pixel is one column wide and is used up here; at the other codes the cursors stay
  // on it.
  if (pattern.scale_code == 0) {
    cursors.top += 3;
    cursors.bottom += 3;
  }
}

void WidePairKernel(std::uint32_t* const* planes, WideCursors& cursors, const ColumnPattern& pattern, int n,
                    std::int32_t x0, std::int32_t x1) {
  if (x0 >= x1) return;
  const bool write = n == 8 || n == 10;
  // Rounds up to whole cells: x0 = 0 and x1 = 5 give (4 >> 1) + 1 = 3.
  const std::int32_t cells = ((x1 - x0 - 1) >> 1) + 1;
  std::uint32_t columns = pattern.columns;
  std::uint32_t advances = pattern.advances;
  std::int32_t x = x0 & ~1;
  for (std::int32_t i = 0; i < cells; ++i, x += 2) {
    const bool one = (columns & 15) == 1;
    if (write) {
      for (int q = 0; q < n; ++q) {
        const int ch = kPlaneChannel[q];
        const std::uint32_t tl = cursors.top[ch], bl = cursors.bottom[ch];
        // Samples are interleaved, n to a pixel, so n + ch is the same channel of the next pixel.
        const std::uint32_t tr = one ? tl : cursors.top[n + ch];
        const std::uint32_t br = one ? bl : cursors.bottom[n + ch];
        planes[q][x] = tl << 16 | tr;
        planes[q][x + 1] = bl << 16 | br;
      }
    }
    // The cursors move even when n is neither 8 nor 10 and nothing is written.
    cursors.top += (advances & 15) * n;
    cursors.bottom += (advances & 15) * n;
    columns >>= 4;
    advances >>= 4;
    if (columns == 0) {
      columns = pattern.columns;
      advances = pattern.advances;
    }
  }
}

void WideColumnKernel(std::uint32_t* const* planes, WideCursors& cursors, const ColumnPattern& pattern, int n,
                      std::int32_t x, std::int32_t) {
  if (n == 8 || n == 10) {
    const std::int32_t cell = x & ~1;
    for (int q = 0; q < n; ++q) {
      const int ch = kPlaneChannel[q];
      const std::uint32_t top = cursors.top[ch], bottom = cursors.bottom[ch];
      planes[q][cell] = top << 16 | top;
      planes[q][cell + 1] = bottom << 16 | bottom;
    }
  }
  if (pattern.scale_code == 0) {
    cursors.top += n;
    cursors.bottom += n;
  }
}

}  // namespace zel::dotscreen::mono
