#pragma once
// Finishing of the correction curves: the 256-entry tables of the correction
// file, a straightened top, and the ink top release.
#include <cstdint>
#include <functional>

#include "calibration/calibbuilder/work_record.h"

// Finishing codes.
enum : int {
  FINISH_OK = 0,
  FINISH_ERR_MEMORY = 2,
  FINISH_ERR_OTHER = 3,
  FINISH_ERR_ARGUMENT = 4,
};

namespace calib {

using Table = std::int32_t[256];

// Entry j = curve position 16 j.
void SampleCurve(const std::int32_t* curve, Table t);
// Straightens the top when a step from level 130 on falls or rises by 96 or
// more; the level where it starts (0: untouched).
int StraightenTop(Table t);
// Puts t[p + 1 .. q] on the integer line from t[p].
void StraightenRange(Table t, int p, int q);
// The release of one ink with start level l1, end level l2, threshold d.
void ReleaseInkTop(Table t, int l1, int l2, int d);

// Converts the ink top percentages of the request into levels in the
// working record (release start and end levels, threshold in sixteenths).
void ConvertInkTop(CBWorkRecord& work, int encode_low, int encode_high, const std::uint16_t* start,
                   const std::uint16_t* end, const std::uint16_t* threshold);

// The total ink limit over all tables; a finishing code.
using InkLimitHook = std::function<int(const CBWorkRecord& work, std::uint16_t* tables, int count)>;

// Finishes every ink's curve (kCurvePositions values each) into the tables
// (256 16-bit values each, output_bytes in all); a finishing code.
int FinishCurves(const CBWorkRecord& work, const std::int32_t* const* curves, int count, std::uint16_t* tables,
                 std::size_t output_bytes, const InkLimitHook& ink_limit);

}  // namespace calib
