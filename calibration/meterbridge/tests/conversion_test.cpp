/*
 * Checks the path from a measured 36-band spectrum to a verdict on a patch. A converter is
 * prepared for an illuminant and observer and then turns spectra into XYZ and Lab; its white point
 * is what the results are scaled to. ModelTargets supplies the Lab values expected of ink patches
 * between paper and solid. The patch checks then pick a rule for a patch from its inks, find its
 * cell on the chart and grade the measured Lab against the rule. The inputs are small literal
 * tables, so the expected values can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calibration/datafiles/tests/calib_test_files.h"
#include "calibration/meterbridge/color_converter.h"
#include "calibration/meterbridge/patch_checks.h"

namespace zel::meter {
namespace {

// A reflectance of 1 in each band is the illuminant's own white, so Y is 100 and Lab is 100, 0, 0
// whatever the illuminant and observer. A wrong table or normalisation shows up as a colour cast
// here.
TEST(ColorConverter, PerfectReflectorAndErrors) {
  const struct {
    int illuminant;
    int observer;
  } cases[] = {{kIlluminantD50, kObserver2Degree}, {kIlluminantD65, kObserver10Degree}, {kIlluminantA, 1},
               {kIlluminantF2, 1}, {kIlluminantF11, 2}, {kIlluminantTable, 1}};
  const std::vector<float> white(36, 1.0f);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.illuminant);
    // A new converter for each case keeps the tables of the previous illuminant out of the result.
    ColorConverter cv;
    ASSERT_EQ(cv.Prepare(c.illuminant, c.observer), CCV_OK);
    float xyz[3], lab[3];
    ASSERT_EQ(cv.SpectralToXyz(white.data(), 36, xyz), CCV_OK);
    EXPECT_NEAR(xyz[1], 100.0f, 1e-3);
    ASSERT_EQ(cv.SpectralToLab(white.data(), 36, lab), CCV_OK);
    EXPECT_NEAR(lab[0], 100.0f, 1e-3);
    EXPECT_NEAR(lab[1], 0.0f, 1e-3);
    EXPECT_NEAR(lab[2], 0.0f, 1e-3);
  }
  ColorConverter cv;
  EXPECT_EQ(cv.Prepare(kIlluminantD50, 3), CCV_OBSERVER);
  EXPECT_EQ(cv.Prepare(6, 1), CCV_ILLUMINANT);
  // A successful Prepare comes first, so the two refusals that follow stem from the vector
  // lengths, 35 bands instead of 36 and two XYZ values instead of three, and not from an
  // unprepared converter.
  ASSERT_EQ(cv.Prepare(kIlluminantD50, 1), CCV_OK);
  float lab[3];
  EXPECT_EQ(cv.SpectralToLab(white.data(), 35, lab), CCV_SPECTRAL_VECTOR);
  EXPECT_EQ(cv.XyzToLab(white.data(), 2, lab), CCV_LAB_VECTOR);
  double s[kIlluminantBands];
  // The colour temperature has to be at least 4000 K, or close to it, and below 25000 K: both
  // values tried here are refused, the upper one being a round limit that does not itself belong
  // to the range.
  EXPECT_EQ(DaylightSpectrum(3999, s), CCV_TEMPERATURE);
  EXPECT_EQ(DaylightSpectrum(25000, s), CCV_TEMPERATURE);
}

TEST(ColorConverter, WhitePointsOfTheDaylights) {
  // D50 and D65 computed from the daylight components land on their white
  // points (x, y of CIE 15: 0.3457, 0.3585 and 0.3127, 0.3290).
  const struct {
    int illuminant;
    double x, y;
  } cases[] = {{kIlluminantD50, 0.3457, 0.3585}, {kIlluminantD65, 0.3127, 0.3290}};
  for (const auto& c : cases) {
    ColorConverter cv;
    ASSERT_EQ(cv.Prepare(c.illuminant, kObserver2Degree), CCV_OK);
    const auto& w = cv.White();
    // Chromaticity is each of X and Y over the sum of all three, which removes the scale of the
    // white point and leaves its hue and saturation to compare.
    const double sum = w[0] + w[1] + w[2];
    EXPECT_NEAR(w[0] / sum, c.x, 0.0005);
    EXPECT_NEAR(w[1] / sum, c.y, 0.0005);
  }
  // A grey of reflectance 0.18 is neutral with L* about 49.5.
  const std::vector<float> grey(36, 0.18f);
  float lab[3];
  ASSERT_EQ(SpectralToLabD50(grey.data(), 36, lab), CCV_OK);
  // L* = 116 * cbrt(0.18) - 16 = 116 * 0.5646 - 16 = 49.5; a flat spectrum has equal ratios to
  // white in X, Y and Z, so a* and b* vanish.
  EXPECT_NEAR(lab[0], 49.496, 0.01);
  EXPECT_NEAR(lab[1], 0, 1e-3);
}

TEST(TargetModel, PaperWhiteToSolidColours) {
  // Rows: inks C M Y K lc lm.
  std::vector<std::vector<float>> sets = {
      {10, 0, 0, 0, 0, 0}, {255, 0, 0, 0, 0, 0}, {132.5f, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 255, 0, 0}};
  const double solids[6][3] = {{45.44, -31.47, -60.71}, {42.44, 80.32, 0.54}, {86.58, 7.88, 115.52},
                               {3.5, -0.24, -4.18},     {86.34, -31.47, -60.71}, {80.44, 80.32, 0.54}};
  std::vector<float*> in;
  // The pointers refer into the vectors of sets, so sets must not grow or be reassigned while in
  // is in use; the same holds for out and outp.
  for (auto& s : sets) in.push_back(s.data());
  std::vector<std::vector<float>> out(sets.size(), std::vector<float>(3));
  std::vector<float*> outp;
  for (auto& o : out) outp.push_back(o.data());
  // The all-zero set makes lo 0; without it lo is 10.
  ASSERT_EQ(ModelTargets(in.data(), 3, 6, solids, outp.data()), 0);
  EXPECT_NEAR(out[0][0], 96.56, 1e-4);  // cyan 10 is lo: paper white
  EXPECT_NEAR(out[1][0], 45.44, 1e-4);
  EXPECT_NEAR(out[1][2], -60.71, 1e-4);
  // 132.5 lies halfway between lo 10 and hi 255, as (132.5 - 10) / 245 = 0.5, so the target is the
  // mean of paper and solid cyan: L* = 71.0.
  EXPECT_NEAR(out[2][0], (96.56 + 45.44) / 2, 1e-4);
  EXPECT_NEAR(out[2][1], (-1.08 - 31.47) / 2, 1e-4);
  ASSERT_EQ(ModelTargets(in.data(), 5, 6, solids, outp.data()), 0);
  EXPECT_NEAR(out[3][0], 96.56, 1e-4);
  EXPECT_NEAR(out[3][2], -0.61, 1e-4);
  EXPECT_NEAR(out[4][0], 3.5, 1e-4);
  // Every set with the same first value: hi equals lo, and a patch of
  // another ink takes that ink's solid colour.
  std::vector<std::vector<float>> flat = {{0, 128, 0, 0, 0, 0}, {0, 128, 0, 0, 0, 0}};
  std::vector<float*> fin = {flat[0].data(), flat[1].data()};
  ASSERT_EQ(ModelTargets(fin.data(), 2, 6, solids, outp.data()), 0);
  EXPECT_NEAR(out[0][0], 96.56, 1e-4);  // 128 is lo itself
  std::vector<std::vector<float>> mixed = {{0, 128, 0, 0, 0, 0}, {0, 128, 200, 0, 0, 0}};
  std::vector<float*> min = {mixed[0].data(), mixed[1].data()};
  // Both sets have 128 as their first ink value, so the span from lo to hi is zero and cannot
  // serve as a divisor. The second set must still get a finite target, the solid yellow of its
  // 200.
  ASSERT_EQ(ModelTargets(min.data(), 2, 6, solids, outp.data()), 0);
  EXPECT_NEAR(out[1][0], 86.58, 1e-4);
  EXPECT_FALSE(std::isnan(out[1][1]));
  EXPECT_EQ(ModelTargets(nullptr, 1, 6, solids, outp.data()), -10);
}

// Each case pins the status and the difference of one rule. The range difference counts from the
// upper limit on both sides: 31 - 30 = 1 and 19 - 30 = -11.
TEST(PatchChecks, EvaluateTable) {
  CheckRecord range;
  range.kind = kCheckRange;
  range.params[0] = 20;
  range.params[1] = 30;
  range.lab[0] = 25;
  CheckRecord hue;
  hue.kind = kCheckHueAngle;
  hue.params[1] = std::cos(170 * M_PI / 180) * 40;
  hue.params[2] = std::sin(170 * M_PI / 180) * 40;
  hue.lab[0] = 50;
  CheckRecord chroma;
  chroma.kind = kCheckChroma;
  chroma.params[0] = 5;
  chroma.lab[0] = 90;
  CheckRecord diff;
  diff.kind = kCheckDifference;
  diff.lab[0] = 50;
  // The target hue is 170 degrees and the measured one -170, which is 20 degrees apart the short
  // way round and 340 the long way. 20 passes, so hue is judged by the limit of 25 and not by the
  // 10 for colour differences.
  const double m170[3] = {50, std::cos(-170 * M_PI / 180) * 40, std::sin(-170 * M_PI / 180) * 40};
  const struct {
    const char* name;
    CheckRecord rec;
    double m[3];
    int page, later_copy;
    int status;
    double difference;
  } cases[] = {
      {"range_above", range, {31, 0, 0}, 1, 0, kCheckWarning, 1},
      {"range_below", range, {19, 0, 0}, 1, 0, kCheckWarning, -11},
      {"range_inside", range, {25, 0, 0}, 1, 0, kCheckPassed, 0},
      {"hue_across_180", hue, {m170[0], m170[1], m170[2]}, 1, 0, kCheckPassed, 20},
      {"chroma_over", chroma, {90, 3, 4.5}, 1, 0, kCheckWarning, std::hypot(3, 4.5) - 5},
      {"chroma_under", chroma, {90, 3, 3}, 1, 0, kCheckPassed, 0},
      {"difference_at_limit", diff, {60, 0, 0}, 1, 0, kCheckWarning, 10},
      {"difference_first_copy_page_2", diff, {60, 0, 0}, 2, 0, kCheckWarning, 10},
      {"difference_later_copy", diff, {60, 0, 0}, 2, 1, kCheckError, 10},
      {"difference_below", diff, {59.9, 0, 0}, 2, 1, kCheckPassed, 9.9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Worst starts again at 0 for each case because it keeps the largest difference; a negative
    // one, such as -11, leaves it at 0.
    float worst = 0;
    const auto out = EvaluateCheck(c.rec, c.m, 20, 17, 10, c.page, c.later_copy != 0, 10.0, 25.0, &worst);
    EXPECT_EQ(out.status, c.status);
    EXPECT_NEAR(out.difference, c.difference, 1e-6);
    EXPECT_NEAR(worst, std::max(0.0, c.difference), 1e-5);
  }
  // Cells outside the page's patches and cells expecting black pass.
  const double far[3] = {0, 0, 0};
  // The page's patches start at cell 17 and number 10, so they fill cells 17 to 26; 16 and 27 are
  // the nearest cells outside. Inside, a difference of 50 would not pass.
  EXPECT_EQ(EvaluateCheck(diff, far, 16, 17, 10, 1, false, 10, 25, nullptr).status, kCheckPassed);
  EXPECT_EQ(EvaluateCheck(diff, far, 27, 17, 10, 1, false, 10, 25, nullptr).status, kCheckPassed);
  CheckRecord black = diff;
  black.lab[0] = 0;
  EXPECT_EQ(EvaluateCheck(black, far, 20, 17, 10, 1, false, 10, 25, nullptr).status, kCheckPassed);
}

TEST(PatchChecks, CellsPagesAndChoice) {
  const struct {
    int order_x, order_y, direction;
    int cell;
  } cells[] = {{0, 0, 1, 5}, {0, 0, 0, 4}, {1, 0, 1, 6}, {0, 1, 1, 5}, {1, 1, 0, 7}};
  // Patch 5 sits at column 1, row 1 of the 4 by 3 grid. Mirrored in x it moves to column 2, hence
  // cell 1 * 4 + 2 = 6 along the rows; mirrored in both and counted down the columns it is 2 * 3 +
  // 1 = 7.
  for (const auto& c : cells) {
    const TiffChartGrid grid{0, 1, 1, 0, 0, 4, 3};
    const TiffPatchPlacement p{0, 5, c.order_x, c.order_y, c.direction};
    EXPECT_EQ(PlacementCell(grid, p), c.cell) << c.order_x << c.order_y << c.direction;
  }
  EXPECT_EQ(FirstPatchCell(nullptr, nullptr), -10);
  // Eight pages in two copies make four pages a copy, so page 5 is index 0 again and page 7 is
  // index 2. One page in two copies makes 1 / 2 = 0 pages a copy in integers, which must not
  // become a divisor.
  EXPECT_EQ(PageWithinCopy(1, 8, 2), 0);
  EXPECT_EQ(PageWithinCopy(5, 8, 2), 0);
  EXPECT_EQ(PageWithinCopy(7, 8, 2), 2);
  EXPECT_EQ(PageWithinCopy(1, 1, 2), 0);

  CheckDefinition cyan_hue;
  cyan_hue.kind = kCheckHueAngle;
  cyan_hue.channel = 0;
  CheckDefinition cyan_range;
  cyan_range.kind = kCheckRange;
  cyan_range.channel = 0;
  CheckDefinition magenta;
  magenta.kind = kCheckChroma;
  magenta.channel = 1;
  const std::vector<CheckDefinition> list = {cyan_hue, cyan_range, magenta};
  const float c50[6] = {50, 0, 0, 0, 0, 0}, c64[6] = {64, 0, 0, 0, 0, 0}, m10[6] = {0, 10, 0, 0, 0, 0},
              k10[6] = {0, 0, 0, 10, 0, 0};
  // Where an ink has both a range and a hue rule, the ink value decides: 50 takes the range and 64
  // the hue, so the change lies between them. An ink with a single rule takes it even at 10.
  EXPECT_EQ(ChooseCheck(c50, 6, list).kind, kCheckRange);
  EXPECT_EQ(ChooseCheck(c64, 6, list).kind, kCheckHueAngle);
  EXPECT_EQ(ChooseCheck(m10, 6, list).kind, kCheckChroma);
  EXPECT_EQ(ChooseCheck(k10, 6, list).kind, kCheckNone);
  EXPECT_EQ(ChooseCheck(k10, 6, list).channel, kNoChannel);

  // [Color] entries belong to their own ink: entry i has channel i.
  const std::u16string text = zel::ToUtf16(
      "[Chart]\nUnit=0\nWidth=1\nHeight=1\nPosX=0\nPosY=0\nNumX=4\nNumY=3\n"
      "[Color]\nCMYK_C=2,40,-50\nCMYK_M=1,20,60\nCMYK_Y=3,70\nCMYK_K=0\nCMYK_lc=0\nCMYK_lm=1,50,80\n");
  NCBDataRef ref = calibtest::MemoryRef(text);
  CTiffSettings settings(0);
  ASSERT_EQ(settings.Load(&ref), 0);
  const auto checks = CheckList(settings);
  // Inks whose entry is 0 stay in the list as well; dropping them would shift the later entries
  // away from their channels.
  ASSERT_EQ(checks.size(), 6u);
  EXPECT_EQ(checks[0].kind, kCheckHueAngle);
  // The hue rule stores its a* and b* in params[1] and params[2], so the 40 that follows the kind
  // lands in params[1]. A range fills params[0] and params[1], which is why 80 is found there for
  // the last ink.
  EXPECT_EQ(checks[0].params[1], 40);
  EXPECT_EQ(checks[4].channel, 4);
  EXPECT_EQ(checks[5].channel, 5);
  const float lm[6] = {0, 0, 0, 0, 0, 100};
  EXPECT_EQ(ChooseCheck(lm, 6, checks).kind, kCheckRange);
  EXPECT_EQ(ChooseCheck(lm, 6, checks).params[1], 80);
}

}  // namespace
}  // namespace zel::meter
