#pragma once
// The print model of the scan simulator: what the printer adds to a page
// before it is scanned. Rows of the page are print rasters.
//   head shading: the darkness (255 - v) of raster r is multiplied by
//     1 + head_gain[r % head_gain.size()] (a density gain per nozzle raster);
//   paper feed: the page is fed in divisions of division_rows rasters; every
//     raster of division i is displaced downwards by
//     feed_constant + division_shift[i % division_shift.size()] rasters.
#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/scansim/scan_model.h"

namespace scansim {

struct PrintModel {
  std::vector<double> head_gain;
  double feed_constant = 0;
  std::uint32_t division_rows = 0;
  std::vector<double> division_shift;

  bool IsIdentity() const;
  // Displacement of raster row (rasters).
  double FeedShift(std::uint32_t row) const;
};

// The printed page: same size and resolution; paper without print is white.
GreyPage ApplyPrintModel(const GreyPage& page, const PrintModel& model);

// Truth lines of the print model ("key=value").
std::string PrintTruthText(const PrintModel& model);

}  // namespace scansim
