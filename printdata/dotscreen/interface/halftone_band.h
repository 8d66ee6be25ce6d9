#pragma once
// One Halftone call as the engines' band stages receive it, after the
// interface checked its pointers, row count and width.
#include <cstdint>

#include "printdata/dotscreen/interface/dotscreen.h"

namespace zel::dotscreen {

struct HalftoneBand {
  const HalftoneRowsIn* rows_in;
  const HalftoneRowsOut* rows_out;
  std::int32_t plane_stride;  // bytes between the planes of one output row
  std::int32_t phase;         // column of the first pixel in the first output byte
  std::int32_t width;         // pixels
  std::int32_t x;             // page column of the first pixel
  std::int32_t row_count;     // 1 or 2
  std::int32_t y;             // page line of the rows
};

}  // namespace zel::dotscreen
