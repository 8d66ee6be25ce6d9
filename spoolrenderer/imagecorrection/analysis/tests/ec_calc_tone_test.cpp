/*
 * Tests the tone steps one by one on hand-filled records, without a tree or an image. Each step
 * reads the summary, preset and control through the context and returns its correction by pointer;
 * the matching apply step then changes the summary as the correction would change the picture.
 * Expected values are worked out with the same truncating integer arithmetic. Most steps depend on
 * the scene class, so tests set one first, and several change a single control between calls on
 * the same record.
 */
#include <gtest/gtest.h>

#include "spoolrenderer/imagecorrection/analysis/tests/ec_calc_fixture.h"

namespace {

using eccalc_test::Records;

TEST(CalcTone, KeyToneOfEqualAreaMeans) {
  Records r;
  r.AreaMeans(100);
  r.summary.highlight[0] = 250;
  EXPECT_EQ(ECCalc_KeyTone(&r.ctx), 100);
  EXPECT_EQ(ECCalc_KeyToneWide(&r.ctx), 100);
  // Only the reference itself counts when the tone spread is 0.
  for (int a = 0; a < 25; ++a) r.summary.area_mean[a][0] = a * 10;
  // Equal ends make the tone spread 0, so no neighbouring area can contribute to the result.
  r.summary.highlight[0] = r.summary.shadow[0] = 0;
  EXPECT_EQ(ECCalc_KeyTone(&r.ctx), 110);  // a11, the smallest of a11..a13
}

TEST(CalcTone, LevelZeroAndCustomSceneTwo) {
  Records r;
  r.Class(EC_CLASS_NORMAL);
  r.summary.highlight[0] = 200;
  r.summary.shadow[0] = 20;
  int32_t shadow[4], highlight[4];
  ASSERT_EQ(ECCalc_Level(&r.ctx, shadow, highlight), 0);
  EXPECT_EQ(shadow[0], 20);
  // The highlight correction is the distance to white, 255 - 200 = 55, while the shadow correction
  // is the shadow tone itself.
  EXPECT_EQ(highlight[0], 55);
  r.control.level = 0;
  ASSERT_EQ(ECCalc_Level(&r.ctx, shadow, highlight), 0);
  EXPECT_EQ(shadow[0], 0);
  EXPECT_EQ(highlight[0], 0);
  // The deviation lies 74 - 10 = 64 below the limit, a perfect square, so the full-level contrast
  // of 8 has no rounding in it.
  r.summary.y_deviation = 10;
  r.preset.ystd_limit = 74;
  r.preset.s_curve = 4;
  int32_t contrast = -1;
  ASSERT_EQ(ECCalc_Contrast(&r.ctx, &contrast), 0);
  EXPECT_EQ(contrast, 0);
  // The level control is still 0 here, so the -5 comes from custom scene 2 and not from the level.
  r.control.custom_scene = 2;
  ASSERT_EQ(ECCalc_Level(&r.ctx, shadow, highlight), 0);
  EXPECT_EQ(shadow[0], -5);
  EXPECT_EQ(highlight[0], 0);
  // Full level: isqrt(64) x 4 / 4.
  r.control.level = 5;
  ASSERT_EQ(ECCalc_Contrast(&r.ctx, &contrast), 0);
  EXPECT_EQ(contrast, 8);
}

TEST(CalcTone, LevelsWithoutClassOrContrastSwitch) {
  Records r;
  r.summary.highlight[0] = 200;
  // Filled with 9 so that the zeros below prove the step writes its outputs even when it has
  // nothing to correct.
  int32_t shadow[4] = {9, 9, 9, 9}, highlight[4] = {9, 9, 9, 9};
  ASSERT_EQ(ECCalc_Level(&r.ctx, shadow, highlight), 0);  // no class
  EXPECT_EQ(highlight[0], 0);
  EXPECT_EQ(shadow[1], 0);
  r.Class(EC_CLASS_PORTRAIT);
  r.control.contrast = 0;
  ASSERT_EQ(ECCalc_Level(&r.ctx, shadow, highlight), 0);
  EXPECT_EQ(highlight[0], 0);
  // White mode with a white share of 1..50 keeps the highlight.
  r.control.contrast = 3;
  r.control.white_mode = 1;
  r.summary.share[7] = 30;
  ASSERT_EQ(ECCalc_Level(&r.ctx, shadow, highlight), 0);
  EXPECT_EQ(highlight[0], 0);
}

TEST(CalcTone, ApplyLevelStretchesTheSummary) {
  Records r;
  r.summary.highlight[1] = 235;
  r.summary.shadow[1] = 20;
  r.summary.y_deviation = 100;
  const int32_t shadow[4] = {20, 0, 0, 0}, highlight[4] = {20, 0, 0, 0};
  ASSERT_EQ(ECCalc_ApplyLevel(&r.ctx, shadow, highlight), 0);
  // The remaining range is 255 - 20 - 20 = 215 and the factor 65025 / 215 = 302, a gain scaled by
  // 255. Shadow 20 becomes 23 - 23 = 0, highlight 235 becomes 278 - 23 = 255, and the deviation
  // 100 becomes 118 because an offset does not affect it.
  const int32_t a = 65025 / 215;
  EXPECT_EQ(r.summary.highlight[1], std::min(255, -(20 * a) / 255 + a * 235 / 255));
  EXPECT_EQ(r.summary.shadow[1], 0);
  EXPECT_EQ(r.summary.y_deviation, a * 100 / 255);
  // No range left: nothing changes.
  const int32_t wide[4] = {200, 0, 0, 0};
  r.summary.highlight[2] = 7;
  ASSERT_EQ(ECCalc_ApplyLevel(&r.ctx, wide, wide), 0);
  EXPECT_EQ(r.summary.highlight[2], 7);
}

TEST(CalcTone, HighlightWithoutColourCast) {
  Records r;
  r.Class(EC_CLASS_PORTRAIT);
  r.preset.wb_coefficient = 10;
  const int32_t quad[4] = {250, 250, 240, 250};
  std::copy(quad, quad + 4, r.summary.highlight);
  // Ones make a written zero visible and show that element 0 is left as it was.
  int32_t h[4] = {1, 1, 1, 1};
  ASSERT_EQ(ECCalc_ColorBalance(&r.ctx, h), 0);
  EXPECT_EQ(h[1], 0);
  EXPECT_EQ(h[2], 0);
  EXPECT_EQ(h[3], 0);
  EXPECT_EQ(h[0], 1);  // the level step's value stays
  // A bluish highlight gets a balance.
  r.preset.wb_coefficient = 100;
  const int32_t blue[4] = {240, 230, 240, 255};
  std::copy(blue, blue + 4, r.summary.highlight);
  ASSERT_EQ(ECCalc_ColorBalance(&r.ctx, h), 0);
  // Red lies 240 - 230 = 10 below the reference: 5000 / 1275 = 3. Blue lies 15 above it: -7500 /
  // 1275 = -5, since integer division truncates towards zero.
  EXPECT_EQ(h[1], 5 * 10 * 100 / 1275);
  EXPECT_EQ(h[2], 0);
  EXPECT_EQ(h[3], 5 * -15 * 100 / 1275);
}

TEST(CalcTone, ExposureHalvesTheBrightness) {
  // Each whole step of exposure halves the result in either direction: 20, 10, 5. The sign makes
  // no difference, as the rows for 1.0 and -1.0 show.
  const struct {
    double exposure;
    int32_t brightness;
  } cases[] = {{0.0, 20}, {1.0, 10}, {-1.0, 10}, {2.0, 5}};
  for (const auto& k : cases) {
    Records r;
    r.Class(EC_CLASS_NORMAL);
    r.AreaMeans(100);
    r.summary.highlight[0] = 250;
    r.preset.high_low = 200;  // 4 x (200 - 100) = 400, isqrt 20
    r.control.exposure = k.exposure;
    int32_t b = 0;
    ASSERT_EQ(ECCalc_Brightness(&r.ctx, &b), 0);
    EXPECT_EQ(b, k.brightness) << k.exposure;
  }
}

TEST(CalcTone, BrightnessNeedsNormalOrScenery) {
  Records r;
  r.AreaMeans(100);
  r.preset.high_low = 200;
  int32_t b = 1;
  r.Class(EC_CLASS_NIGHT);
  ASSERT_EQ(ECCalc_Brightness(&r.ctx, &b), 0);
  EXPECT_EQ(b, 0);
  r.Class(EC_CLASS_SCENERY);
  ASSERT_EQ(ECCalc_Brightness(&r.ctx, &b), 0);
  EXPECT_EQ(b, 20);
  // Darker than the aim: negative root.
  r.preset.high_low = 75;
  r.summary.highlight[0] = 250;
  ASSERT_EQ(ECCalc_Brightness(&r.ctx, &b), 0);
  // The difference 75 - 100 = -25 is expected as -5, its root with the sign put back. The factor 4
  // that turns a difference of 100 into 20 on the way up does not show here.
  EXPECT_EQ(b, -5);
  int32_t before = r.summary.area_mean[0][0];
  ASSERT_EQ(ECCalc_ApplyBrightness(&r.ctx, b), 0);
  EXPECT_LT(r.summary.area_mean[0][0], before);
}

TEST(CalcTone, ColourInformationModes) {
  // Modes 2 and 3 use the same pair, 25 and -25, but mode 2 returns it as shift and mode 3 as
  // offset. Element 0 stays 0 in every mode.
  const struct {
    int32_t mode;
    int32_t shift[4], offset[4];
  } cases[] = {{1, {0, 0, 0, 0}, {0, 0, 0, 0}},
               {2, {0, 25, 0, -25}, {0, 0, 0, 0}},
               {3, {0, 0, 0, 0}, {0, 25, 0, -25}},
               {4, {0, -6, 0, 6}, {0, 0, 0, 0}},
               {5, {0, 4, -1, -3}, {0, 0, 0, 0}}};
  for (const auto& k : cases) {
    Records r;
    r.Class(EC_CLASS_NORMAL);
    r.control.color_info = k.mode;
    // Left unset, so the step has to write all four elements of shift and offset, zeros included.
    int32_t shift[4], offset[4], work[4];
    ASSERT_EQ(ECCalc_ToneShift(&r.ctx, shift, offset, work), 0);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(shift[i], k.shift[i]) << k.mode << " " << i;
      EXPECT_EQ(offset[i], k.offset[i]) << k.mode << " " << i;
    }
  }
}

TEST(CalcTone, ToneShiftFromTheHighlightCast) {
  Records r;
  r.Class(EC_CLASS_NORMAL);
  r.preset.cb_coefficient = 5;
  const int32_t h[4] = {0, 200, 220, 240};
  std::copy(h, h + 4, r.summary.highlight);
  int32_t shift[4], offset[4];
  ASSERT_EQ(ECCalc_ToneShift(&r.ctx, shift, offset, nullptr), 0);
  // The luma of the highlight is 27680 >> 7 = 216, and each component moves half of its distance
  // to it: red by 8, blue by -12.
  const int32_t yh = (38 * 200 + 76 * 220 + 14 * 240) >> 7;
  EXPECT_EQ(shift[0], 0);
  EXPECT_EQ(shift[1], (yh - 200) / 2);
  EXPECT_EQ(shift[3], (yh - 240) / 2);
  // The lower setting does not scale both sides alike: 8 becomes 4, but -12 becomes -2.
  r.control.color_balance = 1;
  ASSERT_EQ(ECCalc_ToneShift(&r.ctx, shift, offset, nullptr), 0);
  EXPECT_EQ(shift[1], 4);
  EXPECT_EQ(shift[3], -2);
  // Applying moves only that component.
  r.summary.area_mean[3][0] = r.summary.area_mean[3][1] = 192;
  ASSERT_EQ(ECCalc_ApplyToneShift(&r.ctx, shift, offset), 0);
  EXPECT_EQ(r.summary.area_mean[3][1], 196);
  EXPECT_EQ(r.summary.area_mean[3][0], 192);
}

TEST(CalcTone, GammaFromTheKeyTone) {
  Records r;
  r.Class(EC_CLASS_NORMAL);
  r.summary.highlight[0] = 250;
  r.preset.high_low = 100;  // d = 120
  r.preset.gamma_level = 20;
  // Below half of d the gamma is held at the preset 20; the formula would already give 23 for a
  // key tone of 50. At 90 it gives 30 x 40 / 120 = 10, and above d it is 0.
  const struct {
    int32_t key, gamma;
  } cases[] = {{50, 20}, {90, (120 - 90) * 20 * 2 / 120}, {130, 0}};
  for (const auto& k : cases) {
    r.AreaMeans(k.key);
    int32_t g = -1;
    ASSERT_EQ(ECCalc_Gamma(&r.ctx, &g), 0);
    EXPECT_EQ(g, k.gamma) << k.key;
  }
  r.control.custom_scene = 2;
  r.AreaMeans(50);
  int32_t g = -1;
  ASSERT_EQ(ECCalc_Gamma(&r.ctx, &g), 0);
  EXPECT_EQ(g, 0);
  // The gamma curve moves the mid tones and keeps the ends.
  r.summary.highlight[1] = 255;
  r.summary.shadow[1] = 0;
  ASSERT_EQ(ECCalc_ApplyGamma(&r.ctx, 20), 0);
  EXPECT_NE(r.summary.area_mean[0][1], 50);
  EXPECT_EQ(r.summary.highlight[1], 255);
  EXPECT_EQ(r.summary.shadow[1], 0);
}

TEST(CalcTone, PrepareLevelsLimits) {
  Records r;
  r.preset.y_min_limit = 15;
  r.preset.y_max_limit = 240;
  // The brightest component, 230, is under the limit of 240, and the darkest, 20, is over the
  // limit of 15, so both limits win in the first call.
  const int32_t hi[4] = {200, 210, 220, 230}, lo[4] = {40, 30, 20, 25};
  std::copy(hi, hi + 4, r.summary.highlight);
  std::copy(lo, lo + 4, r.summary.shadow);
  ASSERT_EQ(ECCalc_PrepareLevels(&r.ctx), 0);
  EXPECT_EQ(r.summary.highlight[0], 240);
  EXPECT_EQ(r.summary.shadow[0], 15);
  r.Class(EC_CLASS_NIGHT);
  // The first call replaced element 0 with 240, which would hide the result of the lowered limit.
  // With 220 as limit the brightest component, 230, wins.
  std::copy(hi, hi + 4, r.summary.highlight);
  ASSERT_EQ(ECCalc_PrepareLevels(&r.ctx), 0);
  EXPECT_EQ(r.summary.highlight[0], 230);  // limit lowered to 220
}

TEST(CalcTone, NullArgumentsAnswer1001) {
  Records r;
  int32_t v[4];
  EXPECT_EQ(ECCalc_Level(nullptr, v, v), EC_CALC_BAD_ARG);
  EXPECT_EQ(ECCalc_Level(&r.ctx, nullptr, v), EC_CALC_BAD_ARG);
  EXPECT_EQ(ECCalc_Contrast(&r.ctx, nullptr), EC_CALC_BAD_ARG);
  // The offset is required, unlike the last argument, which ToneShiftFromTheHighlightCast passes
  // as null with success.
  EXPECT_EQ(ECCalc_ToneShift(&r.ctx, v, nullptr, nullptr), EC_CALC_BAD_ARG);
  EXPECT_EQ(ECCalc_ApplyGamma(nullptr, 3), EC_CALC_BAD_ARG);
}

}  // namespace
