// Density profiles, dust exclusion, dust limits and densities, correction
// values and line measures on small made pictures with known values.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "scancorrect/chartscanner/concentration.h"
#include "scancorrect/chartscanner/tests/chart_fixture.h"

using namespace scancorrect;

namespace {

// A grey picture whose row y is rows[y] (repeated to the width when
// shorter), or the pixel function.
template <typename F>
std::unique_ptr<CBmpFile> Picture(std::uint32_t w, std::uint32_t h, F f) {
  auto bmp = std::make_unique<CBmpFile>();
  EXPECT_EQ(bmp->Create(w, h, 0), kBmpOk);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) bmp->GetPixelAddress(x, y)[0] = std::uint8_t(f(x, y));
  return bmp;
}

DustSettings Dust(std::uint32_t limit, std::uint32_t min, std::uint32_t max, std::uint32_t rasters) {
  DustSettings d{};
  d.upper_limit = d.normal_limit = d.lower_limit = limit;
  d.per_raster_min = min;
  d.per_raster_max = max;
  d.pattern_rasters = rasters;
  d.upper_rasters = 1;
  d.lower_rasters = 1;
  d.not_used_rasters = 0;
  return d;
}

}  // namespace

TEST(DensityProfile, DustExclusionOfOneRow) {
  // Row 1 is 200, 200, 200, 60; rows 0 and 2 uniform.
  const int row1[4] = {200, 200, 200, 60};
  auto img = Picture(4, 3, [&](auto x, auto y) { return y == 1 ? row1[x] : 90; });
  struct Case {
    const char* name;
    std::uint32_t min, max;
    int rc;
    double value;
  };
  const Case cases[] = {
      {"warning: the dark pixel left out", 10, 50, 0, 200.0},
      {"share above the maximum", 10, 20, kConcentDustError, 0},
      {"share below the minimum: plain mean", 30, 50, 0, 165.0},
  };
  for (const Case& c : cases) {
    CConcentration p;
    const DustSettings d = Dust(50, c.min, c.max, 3);
    EXPECT_EQ(p.CollectConcent(img.get(), 0, 3, 0, 3, &d), c.rc) << c.name;
    if (c.rc == 0) {
      EXPECT_DOUBLE_EQ(p.Value(1), c.value) << c.name;
      EXPECT_DOUBLE_EQ(p.Value(0), 90.0) << c.name;
    } else {
      EXPECT_EQ(p.Count(), 0u) << c.name;
      EXPECT_TRUE(std::isinf(p.Value(1))) << c.name;
    }
  }
  // A NotUsed row is never treated; without settings nothing is excluded.
  CConcentration p;
  DustSettings d = Dust(50, 10, 20, 3);
  d.not_used_rasters = 2;
  d.upper_rasters = 2;
  EXPECT_EQ(p.CollectConcent(img.get(), 0, 3, 0, 3, &d), 0);
  EXPECT_DOUBLE_EQ(p.Value(1), 165.0);
  EXPECT_EQ(p.CollectConcent(img.get(), 0, 3, 0, 3, nullptr), 0);
  EXPECT_DOUBLE_EQ(p.Value(1), 165.0);
  // Refusals.
  EXPECT_EQ(p.CollectConcent(img.get(), 2, 1, 0, 3, nullptr), 203);
  EXPECT_EQ(p.CollectConcent(img.get(), 0, 4, 0, 3, nullptr), 203);
  EXPECT_EQ(p.CollectConcent(img.get(), 0, 3, 1, 3, nullptr), 203);
  const DustSettings other = Dust(50, 10, 20, 4);
  EXPECT_EQ(p.CollectConcent(img.get(), 0, 3, 0, 3, &other), 203);
}

TEST(DensityProfile, AveragesAndSlantRemoval) {
  // Rows rising by 1 per raster from 100.
  auto img = Picture(3, 20, [](auto, auto y) { return 100 + y; });
  CConcentration p;
  ASSERT_EQ(p.CollectAverageConcent(img.get(), 0, 2, 2, 10, 3, nullptr), 0);
  EXPECT_EQ(p.First(), 2u);
  EXPECT_DOUBLE_EQ(p.Value(2), 103.0);  // (102 + 103 + 104) / 3
  EXPECT_EQ(p.CollectAverageConcent(img.get(), 0, 2, 2, 10, 0, nullptr), 203);
  ASSERT_EQ(p.CollectConcent(img.get(), 0, 2, 0, 20, nullptr), 0);
  ASSERT_EQ(p.ReviseSlant(0, 19), 0);
  for (std::uint32_t i = 0; i < 20; ++i) EXPECT_NEAR(p.Value(i), 109.5, 1e-9) << i;
  EXPECT_EQ(p.ReviseSlant(0, 20), 203);
  // Moving-average form: away from the ends the rising line is flattened.
  ASSERT_EQ(p.CollectConcent(img.get(), 0, 2, 0, 20, nullptr), 0);
  ASSERT_EQ(p.ReviseSlant(5, 14, 2), 0);
  for (std::uint32_t i = 5; i <= 14; ++i) EXPECT_NEAR(p.Value(i), 109.5, 1e-9) << i;
  // Before begin: the correction of begin.
  EXPECT_NEAR(p.Value(0), 100 + (109.5 - 105), 1e-9);
}

TEST(DustMeasure, RowSpreadLimitsAndDensities) {
  test::ChartSession s(1);
  ASSERT_EQ(s.load_result, 0);
  DefData& d = s.Def();
  d.InkCnt = 1;
  d.aPatternConcentCnt[0] = 1;
  d.X_RESOLUTION = 254;  // 1 px per tenth of a millimetre
  d.CONCENTRATION_START_OFFSET[0] = 0;
  d.CONCENTRATION_END_OFFSET[0] = 4;
  d.PATTERN_RASTER = 40;
  d.DUSTDETECT_RASTER_NOTUSE = 2;
  d.UPPER_RASTER = 10;
  d.LOWER_RASTER = 10;
  ASSERT_EQ(s.info->AllocDustLimit(), 0);
  // Uniform: every limit is its margin; a spread of 250 with 10 is 255.
  auto flat = Picture(4, 40, [](auto, auto) { return 120; });
  EXPECT_EQ(CCorrection::MeanRowSpread(flat.get(), 0, 4, 0, 40), 0u);
  EXPECT_EQ(CCorrection::MeanRowSpread(flat.get(), 0, 4, 5, 5), 0u);  // empty range
  const std::uint32_t margins[3] = {3, 4, 5};
  ASSERT_EQ(s.engine->GetPatternDustLimit(flat.get(), 0, margins), 0u);
  for (std::uint32_t b = 0; b < 3; ++b) EXPECT_EQ(s.info->GetDustLimit(0, 0, b), margins[b]);
  auto wide = Picture(4, 40, [](auto x, auto) { return x == 0 ? 0 : 250; });
  const std::uint32_t ten[3] = {10, 10, 10};
  ASSERT_EQ(s.engine->GetPatternDustLimit(wide.get(), 0, ten), 0u);
  EXPECT_EQ(s.info->GetDustLimit(0, 0, 1), 255u);

  // Densities: rows of min 100 + y % 7, max 140 + y % 5 over group 1.
  auto img = Picture(4, 40, [](auto x, auto y) { return x == 1 ? 100 + y % 7 : x == 2 ? 140 + y % 5 : 120; });
  ASSERT_EQ(s.engine->GetPatternDustLimit(img.get(), 0, margins), 0u);
  const std::uint32_t limit = s.info->GetDustLimit(0, 0, 1);
  // First rasters 2, 10, 30; light 5 %, dark 10 %; 20 rasters a group.
  std::uint32_t values[10] = {2, 0, 10, 0, 30, 0, 5, 10, 0, 20};
  ASSERT_EQ(s.engine->GetRasterCtlDustDensity(img.get(), 0, values, 1), 0u);
  std::vector<int> L, D;
  for (std::uint32_t y = 10; y < 30; ++y) {
    L.push_back(std::min<int>(100 + y % 7 + int(limit), 255));
    D.push_back(std::max<int>(140 + y % 5 - int(limit), 0));
  }
  std::sort(L.rbegin(), L.rend());
  std::sort(D.begin(), D.end());
  // nL = (5 * 20 * 2 + 100) / 200 = 1, nD = 2.
  std::uint32_t block[64] = {};
  ASSERT_EQ(s.info->CopyDustLimit(block, sizeof block), 0);
  const auto* data = reinterpret_cast<const QSCN_DUSTLIMIT_DATA*>(block);
  const QSCN_DUSTLIMIT_ENTRY& e = data->inks[0].entries[0];
  EXPECT_EQ(e.value[4], std::uint32_t(L[0]));
  EXPECT_EQ(e.value[7], std::uint32_t(D[1]));
  // A share above 100 % is refused; so is a group beyond the picture.
  values[7] = 150;
  EXPECT_EQ(s.engine->GetRasterCtlDustDensity(img.get(), 0, values, 1), 203u);
  values[7] = 10;
  values[4] = 500;
  EXPECT_EQ(s.engine->GetRasterCtlDustDensity(img.get(), 0, values, 2), 203u);
  EXPECT_EQ(s.engine->GetPatternDustDensity(img.get(), 0, values), 203u);
  EXPECT_NE(s.OpeLog().find("Failed at GetPatternDustDensity(pBmpScale, LOWER))"), std::string::npos);
  EXPECT_EQ(s.engine->GetRasterCtlDustDensity(img.get(), 0, values, 3), 203u);
}

TEST(LineMeasure, WidthsLevelsAndLimits) {
  test::ChartSession s(1);
  ASSERT_EQ(s.load_result, 0);
  // Two dark runs of 3 and 5 rows; one reaching the last row.
  auto runs = Picture(4, 20, [](auto, auto y) { return (y >= 2 && y < 5) || (y >= 9 && y < 14) ? 30 : 220; });
  std::uint32_t width = 0;
  ASSERT_EQ(s.engine->GetLineWidth(runs.get(), 0, 0, 4, 20, 128, 1, &width), 0u);
  EXPECT_EQ(width, 5u);
  auto to_end = Picture(4, 20, [](auto, auto y) { return y >= 13 ? 30 : 220; });
  ASSERT_EQ(s.engine->GetLineWidth(to_end.get(), 0, 0, 4, 20, 128, 1, &width), 0u);
  EXPECT_EQ(width, 7u);
  auto cols = Picture(20, 4, [](auto x, auto) { return x >= 6 && x < 10 ? 30 : 220; });
  ASSERT_EQ(s.engine->GetLineWidth(cols.get(), 0, 0, 20, 4, 128, 0, &width), 0u);
  EXPECT_EQ(width, 4u);
  // No line: not the tone as a width, but "not detected".
  auto white = Picture(20, 20, [](auto, auto) { return 220; });
  EXPECT_EQ(s.engine->GetLineWidth(white.get(), 0, 0, 20, 20, 128, 1, &width), kCorrNoHorzLine);
  EXPECT_EQ(s.engine->GetLineWidth(white.get(), 0, 0, 20, 20, 128, 0, &width), kCorrNoVertLine);
  EXPECT_EQ(s.engine->GetLineWidth(white.get(), 21, 0, 2, 2, 128, 0, &width), 203u);

  // Line at the very top and an exclusion width of 4.
  s.info->SetLineLimitInputs(4, 0);
  auto top = Picture(4, 12, [](auto, auto y) { return y == 0 ? 20 : y < 4 ? 150 : 200 + y; });
  std::uint32_t line = 0, paper = 0;
  ASSERT_EQ(s.engine->GetHorzLineAndPaperConcent(top.get(), 0, 0, 4, 12, &line, &paper), 0u);
  EXPECT_EQ(line, 20u);
  EXPECT_EQ(paper, 20u);  // row 0 counts (r <= start)
  auto mid = Picture(4, 12, [](auto, auto y) { return y == 6 ? 25 : y == 5 || y == 7 ? 60 : y == 4 || y == 8 ? 100 : 190 + y; });
  ASSERT_EQ(s.engine->GetHorzLineAndPaperConcent(mid.get(), 0, 0, 4, 12, &line, &paper), 0u);
  EXPECT_EQ(line, 25u);
  EXPECT_EQ(paper, 100u);  // start 4, end 8: rows 5 to 7 are skipped, 4 and 8 count
  EXPECT_EQ(s.engine->GetHorzLineAndPaperConcent(mid.get(), 0, 0, 4, 12, nullptr, &paper), 203u);

  // The limits of the worked example.
  const std::uint32_t lines[6] = {20, 25, 30, 22, 28, 26}, papers[6] = {200, 210, 190, 205, 215, 198};
  const std::uint32_t L = *std::max_element(lines, lines + 6), P = *std::min_element(papers, papers + 6);
  EXPECT_EQ(CCorrection::ToneLimit(L, P), 110u);
  EXPECT_EQ(CCorrection::ToneLimit(0, 255), 127u);
  EXPECT_EQ(CCorrection::WidthLimit(0, 6), 6u);
}

TEST(CorrectionValues, InterpolationCopyAndMeasuredRows) {
  test::ChartSession s(1);
  ASSERT_EQ(s.load_result, 0);
  DefData& d = s.Def();
  IniData& ini = s.Ini();
  d.InkCnt = 1;
  d.SAMPLING_CNT = 3;
  d.SAMPLING[0] = 64;
  d.SAMPLING[1] = 128;
  d.SAMPLING[2] = 192;
  d.PATTERN_INK_ORDER[0] = 1;
  d.IN_OUT_RESOLUTION = 4;
  d.PATTERN_RASTER = 30;
  d.UPPER_RASTER = 10;
  d.NORMAL_RASTER = 8;
  d.NORMAL_RASTER_CNT = 1;
  d.LOWER_RASTER = 10;  // 30 = 10 + 8 + 2 unused + 10
  d.UPPER_OFFSET = d.NORMAL_OFFSET = d.LOWER_OFFSET = 1;
  d.SKIP_RASTER_U = 0;
  d.SKIP_RASTER_L = 0;
  ini.CORRECTION_MIN_MAX[0] = 1;
  ini.CORRECTION_MIN_MAX[1] = 255;
  ini.INEFFECTIVE_MIN_MAX[0] = 127;
  ini.INEFFECTIVE_MIN_MAX[1] = 129;
  ASSERT_EQ(s.info->BuildCorrectTable(), 0);
  CCorrectTable& t = s.info->CorrectTable();
  s.info->SetCurrentInk(0);
  EXPECT_EQ(t.Rasters(2), 3u);

  // Type 2 from columns 0 (tone 64: 100) and 2 (tone 192: 140) at 128: 120.
  for (int p = 0; p < 3; ++p)
    for (std::uint32_t r = 0; r < t.Rasters(p); ++r) {
      *t.Cell(p, r, 0, 0) = 100;
      *t.Cell(p, r, 0, 2) = 140;
    }
  d.CALC_PROC[0][1][0] = 2;
  d.CALC_PROC[0][1][2] = 64;
  d.CALC_PROC[0][1][3] = 192;
  ASSERT_EQ(s.engine->CalcCorrectDataInterpolated(nullptr, 1, 1, 1, 1), 0u);
  EXPECT_EQ(*t.Cell(0, 0, 0, 1), 120);
  EXPECT_EQ(*t.Cell(2, 2, 0, 1), 120);
  // Equal tones: column a's value.
  d.CALC_PROC[0][1][3] = 64;
  ASSERT_EQ(s.engine->CalcCorrectDataInterpolated(nullptr, 1, 1, 1, 1), 0u);
  EXPECT_EQ(*t.Cell(1, 0, 0, 1), 100);
  // Type 1 from a column not computed yet: 23; then from column 2.
  *t.Cell(1, 0, 0, 1) = 0;
  d.CALC_PROC[0][0][2] = 128;
  EXPECT_EQ(s.engine->CalcCorrectDataCopied(nullptr, 0, 1, 1, 1), kCorrLookup);
  d.CALC_PROC[0][1][2] = 192;
  ASSERT_EQ(s.engine->CalcCorrectDataCopied(nullptr, 1, 1, 1, 1), 0u);
  EXPECT_EQ(*t.Cell(0, 1, 0, 1), 140);
  d.CALC_PROC[0][1][2] = 77;
  EXPECT_EQ(s.engine->CalcCorrectDataCopied(nullptr, 1, 1, 1, 1), 203u);

  // Type 0 on profiles flat along the rasters: 128 in every cell.
  d.aPatternConcentCnt[0] = 3;
  d.PATTERN_CONCENT[0][0] = 64;
  d.PATTERN_CONCENT[0][1] = 128;
  d.PATTERN_CONCENT[0][2] = 192;
  for (int m = 0; m < 3; ++m) d.CALC_PROC[0][m][0] = 0;
  d.CALC_PROC[0][1][2] = 64;
  d.CALC_PROC[0][1][3] = 192;
  auto img = Picture(3, 30, [](auto x, auto) { return 200 - 60 * x; });
  CConcentration profiles[3];
  for (std::uint32_t k = 0; k < 3; ++k) ASSERT_EQ(profiles[k].CollectConcent(img.get(), k, k, 0, 30, nullptr), 0);
  ASSERT_EQ(s.engine->CalcCorrectDataMeasured(profiles, 1, 1, 1, 1), 0u);
  for (int p = 0; p < 3; ++p)
    for (std::uint32_t r = 0; r < t.Rasters(p); ++r) EXPECT_EQ(*t.Cell(p, r, 0, 1), 128) << p << " " << r;
  // D = d_o gives 128; a raster lighter than the mean moves the tone.
  double v = 0;
  ASSERT_EQ(s.engine->CalcCorrectValue(profiles, 0, 140.0, 1, 0, 2, &v), 0u);
  EXPECT_DOUBLE_EQ(v, 128.0);
  ASSERT_EQ(s.engine->CalcCorrectValue(profiles, 0, 110.0, 1, 0, 2, &v), 0u);
  // T = 128 + (110 - 140) * (192 - 128) / (80 - 140) = 160: (160/128 - 1) * 256 + 128.
  EXPECT_DOUBLE_EQ(v, 192.0);
  // Two patterns of one density: no line, 128.
  CConcentration same[3];
  auto flat = Picture(3, 30, [](auto, auto) { return 150; });
  for (std::uint32_t k = 0; k < 3; ++k) ASSERT_EQ(same[k].CollectConcent(flat.get(), k, k, 0, 30, nullptr), 0);
  ASSERT_EQ(s.engine->CalcCorrectValue(same, 0, 120.0, 1, 0, 2, &v), 0u);
  EXPECT_DOUBLE_EQ(v, 128.0);
  // The edge check: densities that run the wrong way give 6.
  EXPECT_EQ(s.engine->CheckEdgeConcent(0, profiles), 0u);
  CConcentration reversed[3];
  auto rev = Picture(3, 30, [](auto x, auto) { return 80 + 60 * x; });
  for (std::uint32_t k = 0; k < 3; ++k) ASSERT_EQ(reversed[k].CollectConcent(rev.get(), k, k, 0, 30, nullptr), 0);
  EXPECT_EQ(s.engine->CheckEdgeConcent(0, reversed), kCorrEdgeConcent);
}

TEST(PatternCutOut, RectangleCutAtThePictureAndEmptyInk) {
  test::ChartSession s(1);
  ASSERT_EQ(s.load_result, 0);
  DefData& d = s.Def();
  auto located = Picture(300, 200, [](auto x, auto y) { return (x + y) % 256; });
  // At 254 dpi a tenth of a millimetre is one pixel.
  d.TRIMMING_LEFT_TOP[0][0] = 250;
  d.TRIMMING_LEFT_TOP[0][1] = 20;
  d.TRIMMING_WIDTH_HEIGHT[0][0] = 100;
  d.TRIMMING_WIDTH_HEIGHT[0][1] = 500;
  CBmpFile* raw = nullptr;
  ASSERT_EQ(s.engine->CutInkPattern(0, located.get(), 254, 254, &raw), 0u);
  std::unique_ptr<CBmpFile> pattern(raw);
  EXPECT_EQ(pattern->GetWidth(), 50u);
  EXPECT_EQ(pattern->GetHeight(), 180);
  EXPECT_EQ(pattern->GetPixelAddress(0, 0)[0], (250 + 20) % 256);
  EXPECT_EQ(pattern->GetPixelAddress(49, 179)[0], (299 + 199) % 256);
  // No bands: nothing collected, nothing touched.
  d.aPatternConcentCnt[0] = 0;
  CConcentration untouched[1];
  EXPECT_EQ(s.engine->CollectPatternConcent(pattern.get(), 0, untouched), 0u);
  EXPECT_EQ(untouched[0].Count(), 0u);
  EXPECT_EQ(s.engine->CollectPatternConcent(nullptr, 0, untouched), 203u);
  EXPECT_EQ(s.engine->CollectPatternConcent(pattern.get(), 0, nullptr), 203u);
}

TEST(DustMeasure, ShareOfRowsRoundedHalfUp) {
  test::ChartSession s(1);
  ASSERT_EQ(s.load_result, 0);
  DefData& d = s.Def();
  d.InkCnt = 1;
  d.aPatternConcentCnt[0] = 1;
  d.X_RESOLUTION = 254;
  d.CONCENTRATION_START_OFFSET[0] = 0;
  d.CONCENTRATION_END_OFFSET[0] = 3;
  ASSERT_EQ(s.info->AllocDustLimit(), 0);
  ASSERT_EQ(s.info->SetDustLimit(0, 0, 0, 10), 1);
  // Row y has its darkest pixel at 100 + y: L = 110 + y over 40 rows.
  auto img = Picture(4, 50, [](auto x, auto y) { return x == 0 ? 100 + y : 200; });
  struct Case {
    std::uint32_t light;
    std::uint32_t expected;
  };
  for (const Case c : {Case{5, 148}, Case{0, 149}, Case{100, 110}}) {
    const std::uint32_t values[10] = {0, 0, 0, 0, 0, 0, c.light, 0, 0, 40};
    ASSERT_EQ(s.engine->GetRasterCtlDustDensity(img.get(), 0, values, 0), 0u);
    std::uint32_t block[64] = {};
    ASSERT_EQ(s.info->CopyDustLimit(block, sizeof block), 0);
    const auto* data = reinterpret_cast<const QSCN_DUSTLIMIT_DATA*>(block);
    EXPECT_EQ(data->inks[0].entries[0].value[3], c.expected) << c.light;
    // Dark share 0: the smallest D, of rows whose maximum 200 - 10.
    EXPECT_EQ(data->inks[0].entries[0].value[6], 190u);
  }
}
