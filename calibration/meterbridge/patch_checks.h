#pragma once
// The check each chart cell's measured colour must pass, the cell of a
// page's first patch, and the expected colours of model-based targets.
#include <cstdint>
#include <vector>

#include "calibration/datafiles/tiff_settings.h"

namespace zel::meter {

enum CheckKind : std::int32_t {
  kCheckNone = 0,
  kCheckRange = 1,       // L* between the first and second parameter
  kCheckHueAngle = 2,    // hue of (second, third parameter)
  kCheckChroma = 3,      // chroma below the first parameter
  kCheckDifference = 4,  // distance from the expected colour
};
constexpr std::uint16_t kNoChannel = 255;

// One check of the [Color] list with the ink it belongs to.
struct CheckDefinition {
  std::int32_t kind = kCheckNone;
  double params[3] = {};
  std::uint16_t channel = kNoChannel;  // low byte: the ink's position
};

// What one chart cell should measure.
struct CheckRecord {
  std::int32_t kind = kCheckDifference;
  double params[3] = {};
  std::uint16_t channel = kNoChannel;
  double lab[3] = {};  // expected, then measured
};

enum CheckStatus : int { kCheckPassed = 0, kCheckWarning = 1, kCheckError = 2 };

struct CheckOutcome {
  int code = 0;  // 0, or the failure of the first cell
  int status = kCheckPassed;
  double difference = 0;
};

// Cell index of the page's first patch; -10 without settings.
int FirstPatchCell(const CTiffSettings* settings, int* cell);
// The cell of a grid position counted from placement's Offset.
int PlacementCell(const TiffChartGrid& grid, const TiffPatchPlacement& placement);

// (page - 1) mod (page_count / copies); 0 when page_count < copies.
int PageWithinCopy(int page, int page_count, int copies);

// The [Color] entries as checks: entry i belongs to ink i of the list.
std::vector<CheckDefinition> CheckList(const CTiffSettings& settings);

// The first check of the first ink with a value (in ink order) that has
// one; a hue-angle check needs an ink value of 64 or more.
CheckDefinition ChooseCheck(const float* values, int inks, const std::vector<CheckDefinition>& checks);

// Tests the measured colour of cell index against its record. first_cell
// and patches bound the page's patches. A colour-difference warning on a
// page of a later copy (compared with the first copy's readings) is an
// error. worst takes the larger difference.
CheckOutcome EvaluateCheck(const CheckRecord& record, const double (&measured)[3], int index, int first_cell,
                           int patches, int page, bool later_copy, double difference_limit, double hue_limit,
                           float* worst);

// Expected Lab of every gradation set when no target file is given: from
// the paper white to the solid colour of the set's ink. solids holds the
// six inks' L*, a*, b* in ink order. -10 for null arrays.
int ModelTargets(const float* const* sets, int count, int inks, const double (*solids)[3], float* const* out);

}  // namespace zel::meter
