// The pattern measures on the simulator's printed patterns: a known head
// shading, dust specks placed in given rasters, noise from the scan model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "scancorrect/chartscanner/concentration.h"
#include "scancorrect/chartscanner/tests/chart_fixture.h"
#include "testsupport/scansim/pattern.h"

using namespace scancorrect;

namespace {

// Configuration 1 of the authored set: a pattern wide enough for all its
// bands and one Normal period.
struct PatternSession : test::ChartSession {
  PatternSession() : test::ChartSession(1) {}
};

std::unique_ptr<CBmpFile> Bmp(const scansim::GreyPage& page) {
  return test::ToBmp(page.pixels, page.width, page.height);
}

// A head shading that changes every raster (period 7, up to 12 %).
scansim::PrintModel Shading() {
  // The gains run from 0 at k = 0 through about +0.117 at k = 2 to about -0.117 at k = 5, so some
  // rasters print darker and others lighter than the mean.
  scansim::PrintModel m;
  for (int k = 0; k < 7; ++k) m.head_gain.push_back(0.12 * std::sin(k * 0.9));
  return m;
}

}  // namespace

// The clean page stays the reference for the whole test, while image and profiles are filled anew
// for each picture.
TEST(SimulatedPattern, ProfilesFollowTheHeadShadingAndDustIsExcluded) {
  PatternSession s;
  ASSERT_EQ(s.load_result, 0);
  DefData& d = s.Def();
  const std::uint32_t bands = d.aPatternConcentCnt[0];
  ASSERT_GE(bands, 3u);
  scansim::GreyPage clean;
  ASSERT_TRUE(scansim::RenderPattern(d, 0, Shading(), {}, &clean));
  std::unique_ptr<CBmpFile> image = Bmp(clean);
  std::vector<CConcentration> profiles(bands);
  ASSERT_EQ(s.engine->CollectPatternConcent(image.get(), 0, profiles.data()), 0u);
  for (std::uint32_t b = 0; b < bands; ++b) {
    std::uint32_t x0 = 0, x1 = 0;
    scansim::PatternBandColumns(d, b, &x0, &x1);
    for (std::uint32_t r = 0; r < d.PATTERN_RASTER; ++r)
      ASSERT_NEAR(profiles[b].Value(r), clean.At((x0 + x1) / 2, r), 1.0) << "band " << b << " raster " << r;
  }

  // A speck in band 1 at a Normal raster: left out, the raster's value
  // stays within a grey level of the clean one.
  std::uint32_t x0 = 0, x1 = 0;
  scansim::PatternBandColumns(d, 1, &x0, &x1);
  const std::uint32_t raster = d.UPPER_RASTER + 17;
  // Both band edges count here, hence the + 1. The speck widths below are whole percentages cut
  // down to a pixel: 150 columns at 13 % give 19, not 19.5. The 3 points added to the minimum
  // outweigh that loss once a band has 34 columns.
  const std::uint32_t columns = x1 - x0 + 1;
  // Wide enough to be beyond the per-raster minimum, below the maximum.
  const std::uint32_t small = columns * (d.DUSTDETECT_LIMIT_PER_RASTER_MIN + 3) / 100;
  scansim::GreyPage dusty;
  ASSERT_TRUE(scansim::RenderPattern(d, 0, Shading(), {{x0 + 10, raster, small, 2, 5}}, &dusty));
  image = Bmp(dusty);
  ASSERT_EQ(s.engine->CollectPatternConcent(image.get(), 0, profiles.data()), 0u);
  EXPECT_NEAR(profiles[1].Value(raster), clean.At((x0 + x1) / 2, raster), 1.0);
  EXPECT_NEAR(profiles[1].Value(raster + 1), clean.At((x0 + x1) / 2, raster + 1), 1.0);
  // Without dust detection the speck darkens the raster.
  d.DUSTDETECT_SWITCH = 0;
  // The same dusty picture is collected again, so the switch alone makes the difference. A drop of
  // more than 3 grey levels cannot also meet the tolerance of 1 used above.
  ASSERT_EQ(s.engine->CollectPatternConcent(image.get(), 0, profiles.data()), 0u);
  EXPECT_LT(profiles[1].Value(raster), clean.At((x0 + x1) / 2, raster) - 3.0);
  // d refers to the session's own settings, so detection has to be on again before the oversized
  // speck is collected, or no dust error would come.
  d.DUSTDETECT_SWITCH = 1;

  // A speck covering more than the per-raster maximum fails at its raster.
  const std::uint32_t big = columns * (d.DUSTDETECT_LIMIT_PER_RASTER_MAX + 5) / 100;
  ASSERT_TRUE(scansim::RenderPattern(d, 0, Shading(), {{x0 + 1, raster, big, 1, 5}}, &dusty));
  image = Bmp(dusty);
  EXPECT_EQ(s.engine->CollectPatternConcent(image.get(), 0, profiles.data()), kCorrDustError);
  const std::string log = s.OpeLog();
  EXPECT_NE(log.find("== DETECT DUST ERROR =="), std::string::npos);
  // The log counts rasters and bands from 1: with 10 upper rasters the speck is at index 27 and is
  // logged as 28, and band index 1 as 2.
  EXPECT_NE(log.find("Raster No. : " + std::to_string(raster + 1)), std::string::npos) << log;
  EXPECT_NE(log.find("Band No. : 2"), std::string::npos);
  EXPECT_NE(log.find("Failed at CConcentration::CollectConcent()."), std::string::npos);
}

TEST(SimulatedPattern, AFlatPatternGivesNeutralCorrectionValues) {
  PatternSession s;
  ASSERT_EQ(s.load_result, 0);
  DefData& d = s.Def();
  // Every sampling tone measured from its own pattern.
  for (std::uint32_t m = 0; m < d.SAMPLING_CNT; ++m) d.CALC_PROC[0][m][0] = 0;
  // Each tone is calculated from its neighbours. For tones 64, 128, 192 the middle one gets 64 and
  // 192, while the first and last get 128 twice. At least two sampling tones are needed, as index
  // 1 is read for m = 0.
  for (std::uint32_t m = 0; m < d.SAMPLING_CNT; ++m) {
    d.CALC_PROC[0][m][2] = d.SAMPLING[m > 0 ? m - 1 : m + 1];
    d.CALC_PROC[0][m][3] = d.SAMPLING[m + 1 < d.SAMPLING_CNT ? m + 1 : m - 1];
  }
  d.NORMAL_OFFSET = 1;  // all three parts
  ASSERT_EQ(s.info->BuildCorrectTable(), 0);
  s.info->SetCurrentInk(0);
  scansim::GreyPage page;
  ASSERT_TRUE(scansim::RenderPattern(d, 0, scansim::PrintModel{}, {}, &page));
  std::unique_ptr<CBmpFile> image = Bmp(page);
  std::vector<CConcentration> profiles(d.aPatternConcentCnt[0]);
  ASSERT_EQ(s.engine->CollectPatternConcent(image.get(), 0, profiles.data()), 0u);
  // The check wants densities that fall from band to band, such as 200, 140, 80; the opposite
  // direction gives kCorrEdgeConcent.
  ASSERT_EQ(s.engine->CheckEdgeConcent(0, profiles.data()), 0u);
  for (std::uint32_t m = 0; m < d.SAMPLING_CNT; ++m)
    ASSERT_EQ(s.engine->CalcCorrectDataMeasured(profiles.data(), m, 1, 1, 1), 0u) << m;
  // Held by reference, so the values recalculated for the shaded page further down are read
  // through the same t.
  const CCorrectTable& t = s.info->CorrectTable();
  // Ink orders count from 1 and table slots from 0; an order of 0 would wrap around.
  const std::uint32_t slot = d.PATTERN_INK_ORDER[0] - 1;
  // Counts the compared cells, because parts without data are skipped and the loop could otherwise
  // pass without comparing anything.
  std::uint32_t cells = 0;
  for (int p = 0; p < 3; ++p) {
    if (!t.PartData(p)) continue;
    for (std::uint32_t r = 0; r < t.Rasters(p); ++r)
      for (std::uint32_t m = 0; m < t.SamplingCount(); ++m, ++cells)
        ASSERT_EQ(*t.Cell(p, r, slot, m), 128) << p << " " << r << " " << m;
  }
  EXPECT_GT(cells, 0u);
  // With the head shading the values move away from 128 where a raster is
  // lighter or darker than the mean.
  ASSERT_TRUE(scansim::RenderPattern(d, 0, Shading(), {}, &page));
  image = Bmp(page);
  ASSERT_EQ(s.engine->CollectPatternConcent(image.get(), 0, profiles.data()), 0u);
  // Only sampling column 2 is recalculated; the other columns still hold the 128 of the flat page,
  // so the loop below reads column 2 alone.
  ASSERT_EQ(s.engine->CalcCorrectDataMeasured(profiles.data(), 2, 1, 1, 1), 0u);
  bool moved = false;
  for (std::uint32_t r = 0; r < t.Rasters(1); ++r) moved |= *t.Cell(1, r, slot, 2) != 128;
  EXPECT_TRUE(moved);
}

TEST(SimulatedPattern, DustLimitsAndDensitiesOnANoisyScan) {
  for (const double sigma : {0.0, 3.0}) {
    PatternSession s;
    ASSERT_EQ(s.load_result, 0);
    DefData& d = s.Def();
    scansim::GreyPage page;
    ASSERT_TRUE(scansim::RenderPattern(d, 0, Shading(), {}, &page));
    // Scanned at the print resolution: only the noise is added.
    scansim::ScanModel model;
    model.noise_sigma = sigma;
    model.seed = 11;
    // The area spans the whole page at the page's own resolution, so the scan has the width and
    // height that ToBmp is given.
    const scansim::ScanArea area{0, 0, std::int32_t(page.width), std::int32_t(page.height)};
    std::unique_ptr<CBmpFile> image =
        test::ToBmp(scansim::ScanPage(page, model, {page.dpi, page.dpi}, area), page.width, page.height);
    ASSERT_TRUE(image);
    // The order matters: the limits need their storage first, and the densities further down are
    // calculated from the stored limits.
    ASSERT_EQ(s.info->AllocDustLimit(), 0);
    // The margin of 300 forces the last group's limit to 255 whatever the spread, which in turn
    // makes its light value 255 and its dark value 0.
    const std::uint32_t margins[3] = {4, 6, 300};
    ASSERT_EQ(s.engine->GetPatternDustLimit(image.get(), 0, margins), 0u);
    const std::uint32_t notuse = d.DUSTDETECT_RASTER_NOTUSE;
    // Half-open raster ranges without the unused rasters at both ends: 40 rasters with 2 unused
    // and 10 each for upper and lower give 2 to 10, 10 to 30 and 30 to 38.
    const std::uint32_t groups[3][2] = {{notuse, d.UPPER_RASTER},
                                        {d.UPPER_RASTER, d.PATTERN_RASTER - d.LOWER_RASTER},
                                        {d.PATTERN_RASTER - d.LOWER_RASTER, d.PATTERN_RASTER - notuse}};
    // First rasters of the groups, light 5 % and dark 10 %, 20 rasters a group.
    std::uint32_t values[10] = {notuse, 0, d.UPPER_RASTER, 0, d.PATTERN_RASTER - d.LOWER_RASTER, 0, 5, 10, 0, 20};
    // Each density window is 20 rasters from its group's first one, whatever the group's length,
    // so the lower part needs at least 20 rasters to stay inside the picture.
    ASSERT_EQ(s.engine->GetPatternDustDensity(image.get(), 0, values), 0u);
    // Whole words keep the block aligned for the cast below, and the extra one covers a size that
    // is not a multiple of 4.
    std::vector<std::uint32_t> block(s.info->DustLimitSize() / 4 + 1);
    ASSERT_EQ(s.info->CopyDustLimit(block.data(), block.size() * 4), 0);
    const auto* data = reinterpret_cast<const QSCN_DUSTLIMIT_DATA*>(block.data());
    // Takes the row first, unlike GetPixelAddress, which takes the column first.
    auto px = [&](std::uint32_t r, std::uint32_t c) { return int(image->GetPixelAddress(c, r)[0]); };
    for (std::uint32_t b = 0; b < d.aPatternConcentCnt[0]; ++b) {
      const std::uint32_t x0 = CCorrection::Px(d.CONCENTRATION_START_OFFSET[b], d.X_RESOLUTION);
      const std::uint32_t x1 = CCorrection::Px(d.CONCENTRATION_END_OFFSET[b], d.X_RESOLUTION);
      // value holds the three limits at 0 to 2, the light values at 3 to 5 and the dark values at
      // 6 to 8, in group order.
      const QSCN_DUSTLIMIT_ENTRY& e = data->inks[0].entries[b];
      for (std::uint32_t grp = 0; grp < 3; ++grp) {
        // The limit, recomputed.
        std::uint64_t smax = 0, smin = 0;
        for (std::uint32_t y = groups[grp][0]; y < groups[grp][1]; ++y) {
          int lo = 255, hi = 0;
          for (std::uint32_t x = x0; x < x1; ++x) {
            lo = std::min(lo, px(y, x));
            hi = std::max(hi, px(y, x));
          }
          smax += hi;
          smin += lo;
        }
        const std::uint32_t rows = groups[grp][1] - groups[grp][0];
        // The sums are divided once, not row by row: spreads of 3, 4 and 4 give 11 / 3 = 3. An
        // empty group counts as 0.
        const std::uint32_t spread = rows ? std::uint32_t((smax - smin) / rows) : 0;
        const std::uint32_t limit = std::min<std::uint32_t>(spread + margins[grp], 255);
        EXPECT_EQ(e.value[grp], limit) << "band " << b << " group " << grp << " sigma " << sigma;
        if (sigma == 0) {
          EXPECT_EQ(e.value[grp], std::min<std::uint32_t>(margins[grp], 255));
        }
        // The light and dark values, recomputed.
        const std::uint32_t start = values[2 * grp], end = start + values[9];
        std::vector<int> L, D;
        for (std::uint32_t y = start; y < end; ++y) {
          int lo = 255, hi = 0;
          // Unlike the limit loop, this one leaves out the picture's last column: a band ending at
          // 300 in a picture 300 wide is read up to column 298.
          for (std::uint32_t x = x0; x < std::min(x1, image->GetWidth() - 1); ++x) {
            lo = std::min(lo, px(y, x));
            hi = std::max(hi, px(y, x));
          }
          // Clamped as signed numbers, since a limit above hi would wrap around in unsigned
          // arithmetic.
          L.push_back(std::min<int>(lo + int(limit), 255));
          D.push_back(std::max<int>(hi - int(limit), 0));
        }
        std::sort(L.rbegin(), L.rend());
        std::sort(D.begin(), D.end());
        // Rounds the share of rows half up: 5 % of 20 gives 300 / 200 = 1 and 10 % gives 500 / 200
        // = 2. The minimum of 1 keeps the index nL - 1 valid for a share of 0.
        const std::size_t nL = std::max<std::size_t>((5 * 20 * 2 + 100) / 200, 1);
        const std::size_t nD = std::max<std::size_t>((10 * 20 * 2 + 100) / 200, 1);
        EXPECT_EQ(e.value[3 + grp], std::uint32_t(L[nL - 1])) << "band " << b << " group " << grp;
        EXPECT_EQ(e.value[6 + grp], std::uint32_t(D[nD - 1])) << "band " << b << " group " << grp;
      }
    }
  }
}
