#pragma once
// The inputs of the total ink limit: the printer's colour table read into
// the colour table grid and its dot LUT into the dot amount table.
#include <cstdint>
#include <vector>

#include "calibration/calibbuilder/resource_modules.h"
#include "calibration/calibbuilder/work_record.h"
#include "calibration/include/ncb_requests.h"

namespace calib {

// The bytes a reference names, expanded when they are a container. 0; -3
// invalid reference; -2 no memory; -10 the path cannot be read; -1 the
// container cannot be expanded.
int ReadResourceBuffer(const NCBDataRef& ref, const ResourceModules& modules, std::vector<std::uint8_t>* out);

// Fills the grid from a colour table resource; `inks` is the builder's ink
// order (channel codes). 0; -10 not a consistent 8-bit colour table or one
// the grid cannot hold; -3 not three inputs.
int FillColorGrid(const std::vector<std::uint8_t>& resource, const std::int32_t* inks, int ink_count,
                  CBColorGrid* grid);

// Fills the dot amount table from a dot LUT resource. 0; -3 divisor too
// small; -1 not a dot LUT of version 4 or 5 with 256 levels; -10 fewer than
// three dot sizes or an ink of the builder missing.
int FillDotAmounts(const std::vector<std::uint8_t>& resource, double divisor, const double (*weights)[3],
                   const std::int32_t* inks, int ink_count, const ResourceModules& modules, CBDotAmounts* amounts);

// Both, from the request's references: 0 or -10.
int ReadInkLimitInputs(const NCBCalibRequest& request, const std::int32_t* inks, int ink_count, CBWorkRecord& work,
                       const ResourceModules& modules = DefaultResourceModules());

}  // namespace calib
