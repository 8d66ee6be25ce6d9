#pragma once
// Dithering one cell against the threshold matrix and the start of a line
// that begins at any dot of its first output byte: the dots before the
// first dot are taken back from the destination rows.
#include <cstdint>

#include "printdata/dotscreen/mono/cell_types.h"

namespace zel::dotscreen::mono {

// ORs the dots of the cell whose left dot column is d (even) into the two
// accumulators; thresholds p (top-left), p + 1 (bottom-left), p + 2
// (top-right), p + 3 (bottom-right), a value counting when strictly greater.
template <int kBits, CellWidth kWidth>
inline void DitherCell(std::uint32_t d, std::uint32_t p, const std::uint32_t* cells, const DotValue* values,
                       const std::uint32_t* thresholds, const std::uint32_t* level_table, std::uint32_t& top,
                       std::uint32_t& bottom) {
  const DotValue* r[4];
  CellRecords<kWidth>(cells, d / 2, values, level_table, r);
  const std::uint32_t t_tl = thresholds[p], t_bl = thresholds[p + 1];
  const std::uint32_t t_tr = thresholds[p + 2], t_br = thresholds[p + 3];
  if constexpr (kBits == 1) {
    if (r[0]->v[0] > t_tl) top |= 1u << (31 - d);
    if (r[1]->v[0] > t_tr) top |= 1u << (30 - d);
    if (r[2]->v[0] > t_bl) bottom |= 1u << (31 - d);
    if (r[3]->v[0] > t_br) bottom |= 1u << (30 - d);
  } else {
    auto code = [](const DotValue* v, std::uint32_t t) -> std::uint32_t {
      if (v->v[2] > t) return 3;
      if (v->v[1] > t) return 2;
      if (v->v[0] > t) return 1;
      return 0;
    };
    const std::uint32_t shift = 2 * (15 - d);
    top |= code(r[0], t_tl) << shift;
    top |= code(r[1], t_tr) << (shift - 2);
    bottom |= code(r[2], t_bl) << shift;
    bottom |= code(r[3], t_br) << (shift - 2);
  }
}

// Prepares the accumulators (0 on entry) for a line starting at phase x0;
// the position steps once when x0 is odd.
template <int kBits, CellWidth kWidth>
inline void StartCellLine(std::uint32_t& top, std::uint32_t& bottom, std::uint8_t* const rows[2],
                          std::uint32_t& position, const std::uint32_t* cells, const MatrixView& matrix,
                          const DotValue* values, const std::uint32_t* level_table, std::uint32_t x0) {
  if (x0 & 1) {
    DitherCell<kBits, kWidth>(x0 - 1, position, cells, values, matrix.thresholds, level_table, top, bottom);
    position = StepMatrixPosition(position, matrix);
  }
  if (x0 > 0) {
    const std::uint32_t kept =
        (kBits == 1 ? (0xFFu << (8 - x0)) : (0xFFu << (2 * (4 - x0)))) & 0xFFu;
    top = (((top >> 24) & ~kept) | (rows[0][0] & kept)) << 24;
    bottom = (((bottom >> 24) & ~kept) | (rows[1][0] & kept)) << 24;
  }
}

}  // namespace zel::dotscreen::mono
