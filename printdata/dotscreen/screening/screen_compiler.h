#pragma once
// Compiles threshold matrices and dot value tables into per-cell dot
// patterns: for every 4 x 2 cell of a matrix and every level 0 to 255, the
// index of the pattern of dots (and dot sizes) the cell shows.
#include <cstdint>

#include "printdata/dotscreen/memory/work_memory.h"
#include "printdata/dotscreen/screening/screen_set.h"

namespace zel::dotscreen {

inline constexpr int kCompileBad = 19;

struct CompiledScreen {
  std::uint8_t* byte_table;  // cells x 256: pattern index per cell and level
  std::uint32_t patterns_per_cell;
  std::uint32_t* pattern_table;  // cells x patterns_per_cell
  std::uint32_t cells_across;    // A
  std::uint32_t cell_rows;       // B
  std::uint32_t cell_width;      // C, 4
  std::uint32_t cell_height;     // D, 2
  std::uint32_t column_shift;    // E, per vertical repetition
  std::uint32_t row_shift;       // F, per horizontal repetition
};

struct CompiledScreens {
  CompiledScreen sets[10];
  std::uint32_t set_count;
  std::uint32_t plane_set[10];
  StartOffset start_offset[10];
};

// The dot value table a plane screens with: 256 rows of six values (4080
// per full dot, running sums), its type (1, 3, 5 or 6 dot kinds) and its
// index among the job's tables (planes of equal matrix and index share a
// compiled set).
struct PlaneDotValues {
  const std::uint32_t* rows;
  std::uint32_t type;
  std::uint32_t table_index;
};

// 0, 22 (a matrix not of 4 x 2 cells in the needed multiples), 19 (no set,
// unknown table type, a cell with too many patterns) or the allocator's code.
int CompileScreens(const ScreenSet* screens, CompiledScreens* out, const PlaneDotValues* planes,
                   std::uint32_t last_level, int plane_count, WorkMemory* memory);

}  // namespace zel::dotscreen
