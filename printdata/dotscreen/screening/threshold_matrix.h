#pragma once
// Threshold matrices of ordered-dither screening, read from their two table
// formats: 12-bit thresholds in cell groups with a slot permutation, and a
// bit-packed format with optional start offsets per ink.
#include <cstddef>
#include <cstdint>

#include "printdata/dotscreen/memory/work_memory.h"

namespace zel::dotscreen {

inline constexpr int kBitPackedMatrixBad = 21;
inline constexpr int kCellMatrixBad = 22;

// How the thresholds are arranged after loading.
inline constexpr std::uint32_t kMatrixCellLayout = 0;  // 2x2 cells: UL, LL, UR, LR; two guard entries
inline constexpr std::uint32_t kMatrixRowLayout = 1;   // row after row
inline constexpr std::uint32_t kMatrixFileOrder = 2;   // cell groups in rank order, slot array kept

inline constexpr std::uint8_t kCellMatrixTag[4] = {0xE7, 0xCB, 0x0D, 0x1E};
inline constexpr std::uint8_t kBitPackedMatrixTag[4] = {0xCF, 0xF9, 0x2E, 0x47};

struct ThresholdMatrix {
  std::uint32_t* thresholds;  // work memory
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t stagger_x;  // column shift per vertical repetition
  std::uint32_t stagger_s;  // row shift per horizontal repetition
  std::uint32_t* slots;     // rank of every pixel of a cell group (file order only)
  std::uint32_t cells_across;
  std::uint32_t cells_down;
  std::uint32_t cell_width;
  std::uint32_t cell_height;
};

struct StartOffset {
  std::int32_t x;
  std::int32_t y;
};

// 0, 22 for a bad header or a cell size the layout cannot arrange (also a
// table shorter than its header and thresholds), or the work memory's code.
int ParseCellMatrix(std::uint32_t layout, WorkMemory* memory, const std::uint8_t* table, std::size_t size,
                    ThresholdMatrix* matrix);
// 0, 21 for a bad version, header, value width (0 or above 32 bits), offset marker, ink count
// without an offset table, or a table shorter than its values; or the work
// memory's code. Start offsets (one per ink) are filled when the table has them.
int ParseBitPackedMatrix(StartOffset* offsets, std::uint32_t layout, WorkMemory* memory, int ink_count,
                         const std::uint8_t* table, std::size_t size, ThresholdMatrix* matrix);

}  // namespace zel::dotscreen
