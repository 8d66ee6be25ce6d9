#pragma once
// One printed ink pattern of a correction chart at print resolution, as the
// analysis sees it once the sheet is located and scaled to print dots:
// PATTERN_WIDTH x PATTERN_RASTER dots of white paper holding the
// PATTERN_CONCENT_n_CNT density bands of ink n, band b over the columns
// from CONCENTRATION_b_START_OFFSET to CONCENTRATION_b_END_OFFSET (tenths of
// a millimetre at X_RESOLUTION, both columns included) printed at tone
// PATTERN_CONCENT_n[b] on every raster: the tone is the ink amount, so the
// band's grey level is 255 - tone (a higher tone is darker, as the
// analysis' edge check expects); then the print model (head shading per
// raster), then the dust specks.
#include <cstdint>
#include <vector>

#include "scancorrect/chartscanner/param_file.h"
#include "testsupport/scansim/print_model.h"

namespace scansim {

// A speck of dust of a grey level: width x height dots from (x, y).
struct PatternSpeck {
  std::uint32_t x, y, width, height;
  std::uint8_t grey;
};

// First and last column of band b (inclusive).
void PatternBandColumns(const scancorrect::DefData& def, std::uint32_t band, std::uint32_t* first,
                        std::uint32_t* last);

// False (page empty) when the ink has no pattern or a band or speck lies
// outside the pattern.
bool RenderPattern(const scancorrect::DefData& def, std::uint32_t ink, const PrintModel& print,
                   const std::vector<PatternSpeck>& specks, GreyPage* page);

}  // namespace scansim
