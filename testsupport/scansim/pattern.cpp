/*
 * Prints one ink's density bands on white paper, passes them through the print model and stamps
 * the dust specks on the result. The page is built in a local and handed over at the end, so a
 * failure at any step leaves the caller's page empty.
 */
#include "testsupport/scansim/pattern.h"

#include <algorithm>

#include "testsupport/scansim/chart.h"

namespace scansim {

void PatternBandColumns(const scancorrect::DefData& def, std::uint32_t band, std::uint32_t* first,
                        std::uint32_t* last) {
  *first = TenthsToDots(def.CONCENTRATION_START_OFFSET[band], def.X_RESOLUTION);
  *last = TenthsToDots(def.CONCENTRATION_END_OFFSET[band], def.X_RESOLUTION);
}

bool RenderPattern(const scancorrect::DefData& def, std::uint32_t ink, const PrintModel& print,
                   const std::vector<PatternSpeck>& specks, GreyPage* page) {
  *page = GreyPage{};
  if (ink >= scancorrect::kMaxInks || def.PATTERN_WIDTH == 0 || def.PATTERN_RASTER == 0) return false;
  GreyPage p;
  p.width = def.PATTERN_WIDTH;
  p.height = def.PATTERN_RASTER;
  p.dpi = def.X_RESOLUTION;
  p.pixels.assign(std::size_t(p.width) * p.height, 255);
  const std::uint32_t bands = std::min<std::uint32_t>(def.aPatternConcentCnt[ink], scancorrect::kMaxConcents);
  for (std::uint32_t b = 0; b < bands; ++b) {
    std::uint32_t x0 = 0, x1 = 0;
    PatternBandColumns(def, b, &x0, &x1);
    // Both columns belong to the band, so x0 = 10 and x1 = 20 fill 11 dots; the order check keeps
    // that unsigned width from wrapping.
    if (x0 > x1 || x1 >= p.width) return false;
    const auto grey = std::uint8_t(255 - std::min<std::uint32_t>(def.PATTERN_CONCENT[ink][b], 255));
    for (std::uint32_t y = 0; y < p.height; ++y)
      std::fill_n(&p.pixels[std::size_t(y) * p.width + x0], x1 - x0 + 1, grey);
  }
  p = ApplyPrintModel(p, print);
  // Specks come after the print model, so head shading and feed shift leave them untouched.
  for (const PatternSpeck& s : specks) {
    if (s.width == 0 || s.height == 0 || std::uint64_t(s.x) + s.width > p.width ||
        std::uint64_t(s.y) + s.height > p.height)
      return false;
    for (std::uint32_t y = s.y; y < s.y + s.height; ++y)
      std::fill_n(&p.pixels[std::size_t(y) * p.width + s.x], s.width, s.grey);
  }
  *page = std::move(p);
  return true;
}

}  // namespace scansim
