#pragma once
// The total ink limit: lowers the correction tables so that no colour of the
// printer's colour table asks for more than the limit's percentage of total
// ink after correction.
#include <cstdint>
#include <vector>

#include "calibration/calibbuilder/work_record.h"

namespace calib {

// Per grid point, the total ink in percent through the tables (C tables of
// 256 entries, table order = the grid's output order); empty on a size
// mismatch.
std::vector<double> GridTotals(const CBWorkRecord& work, const std::uint16_t* tables, int count);

// Applies the limit to `count` tables of 256 entries; 0 or -1 (the grid's
// outputs differ from the table count, or no memory).
int ApplyTotalInkLimit(const CBWorkRecord& work, std::uint16_t* tables, int count);

// The filters of the reduction, open for the tests: each reads a padded
// copy of the 256 values and writes them.
void SpreadReduction(double* values);
void FillValleys(double* values, int half_width);
void SmoothReduction(double* values);

}  // namespace calib
