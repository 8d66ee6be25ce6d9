#pragma once
// What the monochrome screening kernels read: 2 x 2 cells of one plane,
// dot value records, a threshold matrix in cell layout and the matrix
// position stepping shared by the line start and the 2-bit kernels.
#include <cstdint>

#include "printdata/dotscreen/dots/dot_value_tables.h"

namespace zel::dotscreen::mono {

// Six values per input level on the scale of 4080 per full dot: value 0 any
// dot, value 1 medium or large, value 2 large (1-bit output: value 0 dots).
using DotValue = zel::dotscreen::DotValue;

// A threshold matrix in cell layout: row pairs of 2W entries, each cell as
// top-left, bottom-left, top-right, bottom-right.
struct MatrixView {
  const std::uint32_t* thresholds;
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t stagger;
};

// One step of the matrix position after a cell.
inline std::uint32_t StepMatrixPosition(std::uint32_t p, const MatrixView& m) {
  std::int64_t pos = static_cast<std::int64_t>(p) + 4;
  const std::int64_t w = m.width;
  if (m.stagger != 2 && w > 0) {
    const std::int64_t r = pos % (2 * w);
    if (r == 0 || r == 2) pos += (static_cast<std::int64_t>(m.stagger) - 2) * w;
  }
  const std::int64_t size = static_cast<std::int64_t>(m.width) * m.height;
  if (size > 0 && pos >= size) pos %= size;
  if (pos < 0) pos = 0;
  return static_cast<std::uint32_t>(pos);
}

// The record index of a 16-bit amount through a plane's level table of 256
// entries (level x 256). A high byte of 255 interpolates towards the last
// entry itself; the index never passes the last of the 65535 records.
inline std::uint32_t WideRecordIndex(std::uint32_t sample, const std::uint32_t* table) {
  const std::uint32_t h = (sample >> 8) & 0xFF;
  const std::uint32_t l = sample & 0xFF;
  const std::uint32_t lo = table[h];
  const std::uint32_t hi = table[h < 255 ? h + 1 : 255];
  const std::uint32_t index = lo + (((hi - lo) * l) >> 8);
  return index < 65535 ? index : 65534;
}

// Input width of the cells: 8-bit block words or 16-bit pairs.
enum class CellWidth { k8, k16 };

// The four samples of cell c mapped to their records, in the order
// top-left, top-right, bottom-left, bottom-right.
template <CellWidth kWidth>
inline void CellRecords(const std::uint32_t* cells, std::uint32_t c, const DotValue* values,
                        const std::uint32_t* level_table, const DotValue* out[4]) {
  if constexpr (kWidth == CellWidth::k8) {
    const std::uint32_t word = cells[c];
    out[0] = &values[word >> 24];
    out[1] = &values[(word >> 16) & 0xFF];
    out[2] = &values[(word >> 8) & 0xFF];
    out[3] = &values[word & 0xFF];
  } else {
    const std::uint32_t top = cells[2 * c];
    const std::uint32_t bottom = cells[2 * c + 1];
    out[0] = &values[WideRecordIndex(top >> 16, level_table)];
    out[1] = &values[WideRecordIndex(top & 0xFFFF, level_table)];
    out[2] = &values[WideRecordIndex(bottom >> 16, level_table)];
    out[3] = &values[WideRecordIndex(bottom & 0xFFFF, level_table)];
  }
}

// Stores a word most significant byte first.
inline void StoreWord(std::uint8_t* out, std::uint32_t word, int bytes = 4) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(word >> (24 - 8 * i));
}

}  // namespace zel::dotscreen::mono
