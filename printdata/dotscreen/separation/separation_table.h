#pragma once
// The separation table of a colour job: a grid of 32 (or 64) nodes per
// input channel whose entries hold every ink's amount, packed for the
// separation kernels, and the table that maps an 8-bit channel value to its
// grid coordinate times 256.
#include <cstdint>

#include "printdata/dotscreen/memory/work_memory.h"

namespace zel::dotscreen {

inline constexpr int kSeparationBad = 19;
inline constexpr int kSeparationInkCount = 25;

// The parts of a colour table the grid is built from.
struct SeparationGrayAxis {
  std::uint32_t kind;            // must be 8
  std::uint32_t level_count;
  std::uint32_t values_per_level;
  const std::uint8_t* levels;    // increasing, first 0, reaching 255
  const std::uint32_t* values;   // values_per_level per level, 0 to 255
};
struct SeparationSource {
  std::uint32_t dot_gain[2];     // A, B: 100 <= B <= A <= B + 6450
  std::int32_t output_count;     // K
  std::int32_t node_count;       // N, on all three axes
  const std::uint8_t* node_values;  // N values, first 0, last 255, increasing
  const std::uint8_t* table;     // N x N x N nodes of K bytes
  const SeparationGrayAxis* gray_axis;  // may be null
};

struct SeparationTable {
  std::uint32_t coordinate[256];  // grid coordinate x 256 of each channel value
  const std::uint32_t* grid;
  const std::uint32_t* grid_again;
  std::uint32_t grid_size;        // nodes per axis
  std::uint32_t entry_words;      // 32-bit words per entry
};

// Entry words for an ink count: 1 up to 4 inks, 2 for 5 to 8, 3 for 9 and 10.
std::uint32_t SeparationEntryWords(int ink_count);

// 0; 19 (a missing argument, a grid size other than 32 or 64, a dot-gain
// pair, node list or gray axis that cannot be built); 25 (the ink count does
// not fit the table); or the work memory's code.
int BuildSeparationTable(SeparationTable* out, const SeparationSource* source, int ink_count,
                         const std::uint32_t* ink_codes, int grid_size, WorkMemory* memory);

}  // namespace zel::dotscreen
