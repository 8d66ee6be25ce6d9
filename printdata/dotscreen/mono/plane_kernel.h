#pragma once
// The call every plane kernel of the monochrome engine takes: one line pair
// of 2 x 2 cells of one plane into two packed output rows.
#include <cstdint>

#include "printdata/dotscreen/mono/cell_types.h"

namespace zel::dotscreen::mono {

struct DiffusionStage;

struct PlaneLine {
  std::uint8_t* rows[2];            // top and bottom output row, at the line's first byte
  const DotValue* values;           // 256 records (8-bit cells) or 65535 (16-bit cells)
  const std::uint32_t* cells;       // the plane's cells of the line pair
  MatrixView matrix;
  std::int32_t column;              // first page column, also the first error column
  std::int32_t count;               // dots to produce
  std::uint32_t phase;              // first dot within the first output byte
  std::uint32_t position;           // matrix position at the line start
  std::uint32_t random;             // next output of the job's random state
  const DiffusionStage* stage;      // diffusion kernels only
  const std::uint32_t* level_table; // 16-bit cells only
  std::int32_t plane;
};

using PlaneKernel = void (*)(const PlaneLine& line);

}  // namespace zel::dotscreen::mono
