#pragma once
// Clears the block words of the ink of code 10 after separation: over the
// whole column range, or where the attribute bytes of the image rows say.
#include <cstdint>

#include "printdata/dotscreen/block/ink_plane_buffer.h"
#include "printdata/dotscreen/colour/colour_table.h"
#include "printdata/dotscreen/separation/separation_kernels.h"

namespace zel::dotscreen {

inline constexpr std::uint32_t kMaskedInkCode = 10;

struct AttributeMask {
  std::uint32_t mode;    // 0: no attribute rows, 1: attribute rows present
  std::uint32_t flag_a;  // second scale value of the first colour table
  std::uint32_t flag_b;  // that of the second colour table (mode 1), else 0
  std::int32_t plane;    // the ink of code 10, -1 when none
};

// Null with *error 19 (no first table or memory, or mode 1 without a second
// table) or the allocation's code; nothing without an error cell.
AttributeMask* CreateAttributeMask(std::uint32_t mode, const ColourTableRecord* first,
                                   const ColourTableRecord* second, std::int32_t plane, WorkMemory* memory,
                                   int* error);
// 0, 19 (a missing argument), 11 (attribute rows expected but missing).
int ApplyAttributeMask(InkPlaneBuffer* planes, const AttributeMask* mask, const RowCursor* cursor,
                       std::int32_t columns, std::int32_t x0, const ResamplingPattern* pattern);

}  // namespace zel::dotscreen
