#pragma once
// Screening of one plane of a row pair: the ink amounts of the plane's
// block words go through the plane's level table, are dithered to one of
// 256 levels and pick the compiled dot pattern of each 4 x 2 cell.
#include <cstdint>

#include "printdata/dotscreen/block/dither_generator.h"
#include "printdata/dotscreen/screening/screen_compiler.h"

namespace zel::dotscreen {

// Upper and lower output rows of one plane.
struct PlaneRows {
  std::uint8_t* upper;
  std::uint8_t* lower;
};

// 0, or 1 when an output row (the split kernel: also an extra row) is missing.
using ScreenKernel = int (*)(PlaneRows out, PlaneRows extra, DitherGenerator* generator, const CompiledScreen* set,
                             const std::uint32_t* levels, const std::uint32_t* plane_row,
                             const std::uint32_t* detail_bitmap, std::uint32_t start_cell, std::int32_t end_column);

// One bit a pixel; two bits a pixel; two bits a pixel in a main and an
// extra plane.
ScreenKernel OneBitKernel();
ScreenKernel TwoBitKernel();
ScreenKernel SplitKernel();

}  // namespace zel::dotscreen
