#pragma once
// Small fixtures of the monochrome kernel tests: value records, matrices in
// cell layout and cells built from levels.
#include <cstdint>
#include <vector>

#include "printdata/dotscreen/mono/cell_types.h"

namespace zel::dotscreen::mono::testing {

// 256 records: value 0 = 16 x level for 1-bit tests; for 2-bit the three
// running sums given as fractions of the level's value.
inline std::vector<DotValue> LinearValues() {
  std::vector<DotValue> values(256);
  for (std::uint32_t l = 0; l < 256; ++l) values[l] = DotValue{{16 * l, 16 * l, 16 * l, 0, 0, 0}};
  return values;
}

// A matrix in cell layout from a row-major W x H threshold grid.
struct Matrix {
  std::vector<std::uint32_t> cells;
  MatrixView view;
};
inline Matrix CellLayout(const std::vector<std::uint32_t>& grid, std::uint32_t w, std::uint32_t h,
                         std::uint32_t stagger = 2) {
  Matrix m;
  m.cells.assign(static_cast<std::size_t>(w) * h + 2, 0);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) m.cells[(y & ~1u) * w + 2 * x + (y & 1)] = grid[y * w + x];
  m.cells[w * h] = m.cells[0];
  m.cells[w * h + 1] = m.cells[1];
  m.view = MatrixView{m.cells.data(), w, h, stagger};
  return m;
}

inline std::uint32_t Cell8(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br) {
  return tl << 24 | tr << 16 | bl << 8 | br;
}

}  // namespace zel::dotscreen::mono::testing
