/*
 * Resamples a page row by row: FeedShift tells which raster lands on a paper row, and that
 * raster's darkness is scaled by its head gain. The input page stays as it is, and a model without
 * effect returns a plain copy.
 */
#include "testsupport/scansim/print_model.h"

#include <cmath>
#include <cstdio>

namespace scansim {

bool PrintModel::IsIdentity() const {
  for (double g : head_gain)
    if (g != 0) return false;
  if (feed_constant != 0) return false;
  for (double d : division_shift)
    if (d != 0) return false;
  return true;
}

// The shifts repeat over the divisions: with division_rows 100 and two shifts, row 250 lies in
// division 2 and takes shift 0.
double PrintModel::FeedShift(std::uint32_t row) const {
  double shift = feed_constant;
  if (division_rows != 0 && !division_shift.empty())
    shift += division_shift[(row / division_rows) % division_shift.size()];
  return shift;
}

GreyPage ApplyPrintModel(const GreyPage& page, const PrintModel& m) {
  if (m.IsIdentity()) return page;
  GreyPage out = page;
  std::fill(out.pixels.begin(), out.pixels.end(), 255);
  // Each raster is laid down displaced; the paper row y shows the raster
  // that lands on it (linear between the two nearest).
  for (std::uint32_t y = 0; y < page.height; ++y) {
    double src = double(y) - m.FeedShift(y);
    // The raster's own division decides its shift.
    if (src >= 0 && src < page.height) src = double(y) - m.FeedShift(std::uint32_t(src));
    // With a total shift of 0.25, row 10 has src 9.75 and mixes a quarter of raster 9 with three
    // quarters of raster 10.
    const double s0 = std::floor(src);
    const double a = src - s0;
    const auto dark = [&](double sy, std::uint32_t x) -> double {
      if (sy < 0 || sy >= page.height) return 0;
      const auto r = std::uint32_t(sy);
      double d = 255.0 - page.At(x, r);
      // The gain goes by source raster, not paper row, so the shading moves with the feed.
      if (!m.head_gain.empty()) d *= 1 + m.head_gain[r % m.head_gain.size()];
      return d;
    };
    for (std::uint32_t x = 0; x < page.width; ++x) {
      const double d = a == 0 ? dark(s0, x) : (1 - a) * dark(s0, x) + a * dark(s0 + 1, x);
      // Gain can push darkness past 255: 200 at gain 0.5 becomes 300, which clamps to black.
      const double v = std::round(255.0 - d);
      out.pixels[std::size_t(y) * page.width + x] = std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
  return out;
}

std::string PrintTruthText(const PrintModel& m) {
  std::string t = "head_gain=";
  char buf[128];
  for (std::size_t i = 0; i < m.head_gain.size(); ++i) {
    // 17 significant digits let a double be read back exactly.
    std::snprintf(buf, sizeof buf, "%s%.17g", i ? "," : "", m.head_gain[i]);
    t += buf;
  }
  std::snprintf(buf, sizeof buf, "\nfeed_constant=%.17g\ndivision_rows=%u\ndivision_shift=", m.feed_constant,
                m.division_rows);
  t += buf;
  for (std::size_t i = 0; i < m.division_shift.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%s%.17g", i ? "," : "", m.division_shift[i]);
    t += buf;
  }
  return t + "\n";
}

}  // namespace scansim
