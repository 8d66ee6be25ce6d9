#include "calibration/calibbuilder/curve_finishing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calibration/calibbuilder/encode_decode.h"

namespace {

void Identity(calib::Table t) {
  for (int j = 0; j < 256; ++j) t[j] = 16 * j;
}

TEST(CurveFinishing, SamplingTakesEverySixteenthPosition) {
  std::vector<std::int32_t> curve(4096);
  for (int p = 0; p < 4096; ++p) curve[p] = p / 2;
  calib::Table t;
  calib::SampleCurve(curve.data(), t);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], 8);
  EXPECT_EQ(t[255], 2040);
}

TEST(CurveFinishing, StepsBelowNinetySixAreLeft) {
  calib::Table t;
  for (int j = 0; j < 256; ++j) t[j] = j < 130 ? 16 * j : 16 * 129 + 95 * (j - 129);
  calib::Table before;
  std::copy(t, t + 256, before);
  EXPECT_EQ(calib::StraightenTop(t), 0);
  EXPECT_TRUE(std::equal(t, t + 256, before));
  // A step of 96 at level 255 is the last entry: nothing to straighten.
  t[255] = t[254] + 96;
  EXPECT_EQ(calib::StraightenTop(t), 0);
  // At level 254 it is.
  t[254] = t[253] + 96;
  EXPECT_EQ(calib::StraightenTop(t), 254);
}

TEST(CurveFinishing, AFallAtLevelTwoHundredStraightensFromOneNinetySeven) {
  calib::Table t;
  Identity(t);
  t[200] = t[199] - 1;
  calib::Table before;
  std::copy(t, t + 256, before);
  ASSERT_EQ(calib::StraightenTop(t), 200);
  // The regression over levels 145 to 255, by the centred form.
  double mx = 0, my = 0;
  for (int x = 145; x <= 255; ++x) mx += x, my += before[x];
  mx /= 111;
  my /= 111;
  double sxy = 0, sxx = 0;
  for (int x = 145; x <= 255; ++x) sxy += (x - mx) * (before[x] - my), sxx += (x - mx) * (x - mx);
  const double g = sxy / sxx, c = my - g * mx;
  const double f = c + g * 199 - before[199];
  for (int x = 0; x <= 197; ++x) EXPECT_EQ(t[x], before[x]) << x;
  for (int x = 198; x <= 200; ++x)
    EXPECT_NEAR(t[x], std::trunc(before[197] + (c + g * 201 - f - before[197]) * (x - 197) / 4), 1) << x;
  for (int x = 201; x <= 255; ++x) EXPECT_NEAR(t[x], std::min(std::trunc(c + g * x - f), 4080.0), 1) << x;
  for (int x = 198; x <= 255; ++x) EXPECT_GE(t[x], t[x - 1]) << x;  // the fall is gone
}

TEST(CurveFinishing, ShortReleaseFollowsTheLineThenSixteenTimesTheLevel) {
  calib::Table t;
  for (int j = 0; j < 256; ++j) t[j] = 14 * j;
  calib::Table old;
  std::copy(t, t + 256, old);
  calib::ReleaseInkTop(t, 100, 105, old[105] + 1);
  const int k = (old[105] - old[100]) / 5;
  for (int x = 0; x <= 100; ++x) EXPECT_EQ(t[x], old[x]);
  for (int x = 101; x <= 104; ++x) EXPECT_EQ(t[x], old[100] + k * (x - 100)) << x;
  for (int x = 105; x <= 255; ++x) EXPECT_EQ(t[x], 16 * x) << x;
  // At or above the threshold nothing happens; nor with L1 above L2 or D 0.
  for (const auto& args : {std::array<int, 3>{100, 105, old[105]}, {106, 105, 4000}, {100, 105, 0}}) {
    std::copy(old, old + 256, t);
    calib::ReleaseInkTop(t, args[0], args[1], args[2]);
    EXPECT_TRUE(std::equal(t, t + 256, old)) << args[0] << " " << args[2];
  }
}

TEST(CurveFinishing, LongReleaseBlendsIntoSixteenTimesTheLevel) {
  calib::Table t;
  for (int j = 0; j < 256; ++j) t[j] = 12 * j;
  calib::ReleaseInkTop(t, 150, 200, 4080);
  EXPECT_EQ(t[150], 1800);
  // The first levels follow the slope below the start (the straightening
  // of levels 153 to 157 rewrites the rest of them).
  for (int x = 151; x <= 153; ++x) EXPECT_EQ(t[x], 1800 + 12 * (x - 150));
  for (int x = 198; x <= 255; ++x) EXPECT_EQ(t[x], 16 * x);
  for (int x = 151; x <= 255; ++x) EXPECT_GE(t[x], t[x - 1]) << x;
  // A start below level 3 reads entry 0 for the levels below 0.
  for (int j = 0; j < 256; ++j) t[j] = 12 * j;
  calib::ReleaseInkTop(t, 1, 30, 4080);
  EXPECT_EQ(t[2], 12 + 4);  // slope (t[1] - t[0]) / 3
  for (int x = 28; x <= 255; ++x) EXPECT_EQ(t[x], 16 * x);
}

TEST(CurveFinishing, LevelScalingCurve) {
  CEncodeDecode same;
  same.Setup(100, 100);
  for (int x = 0; x <= 255; ++x) ASSERT_EQ(same.Map(x), x) << x;
  EXPECT_EQ(same.Map(-5), 0);
  EXPECT_EQ(same.Map(400), 255);
  EXPECT_EQ(same.Map(127.49), 127);
  CEncodeDecode eighty;
  eighty.Setup(80, 80);
  for (int j = 0; j <= 256; ++j) ASSERT_NEAR(eighty.Table()[j], 0.8 * j, 1e-9) << j;
  for (int x = 0; x <= 255; ++x) ASSERT_EQ(eighty.Map(x), static_cast<int>(std::trunc(0.8 * x + 0.5))) << x;
  CEncodeDecode odd;
  odd.Setup(0, 0);  // no level divides by 0
  for (int x = 0; x <= 255; x += 15) EXPECT_GE(odd.Map(x), 0);
}

TEST(CurveFinishing, InkTopPercentagesBecomeLevels) {
  CBWorkRecord w;
  w.output_channel_count = 6;
  const std::uint16_t start[16] = {80, 90, 200, 0, 50, 50};
  const std::uint16_t end[16] = {90, 100, 150, 0, 60, 60};
  const std::uint16_t threshold[16] = {95, 100, 300, 0, 1, 0};
  calib::ConvertInkTop(w, 100, 100, start, end, threshold);
  EXPECT_EQ(w.release_start[0], 204);
  EXPECT_EQ(w.release_end[0], 230);
  EXPECT_EQ(w.threshold[0], 242 * 16);
  EXPECT_EQ(w.release_end[1], 255);
  EXPECT_EQ(w.release_start[2], 255);  // above 100 percent: clamped
  EXPECT_EQ(w.release_end[2], 255);
  EXPECT_EQ(w.threshold[2], 255 * 16);
  EXPECT_EQ(w.threshold[4], 3 * 16);
  EXPECT_EQ(w.threshold[5], 0);
}

TEST(CurveFinishing, FinishingAppliesTheReleaseOnlyWhenAsked) {
  std::vector<std::int32_t> curve(4096);
  for (int p = 0; p < 4096; ++p) curve[p] = std::min(p * 14 / 16, 4080);
  const std::int32_t* curves[2] = {curve.data(), curve.data()};
  CBWorkRecord w;
  w.ink_top_enabled = 1;
  w.release_start[0] = 100;
  w.release_end[0] = 105;
  w.threshold[0] = 4000;
  std::vector<std::uint16_t> tables(512);
  ASSERT_EQ(calib::FinishCurves(w, curves, 2, tables.data(), 1024, {}), 0);
  EXPECT_EQ(tables[200], 16 * 200);        // ink 0 released
  EXPECT_EQ(tables[256 + 200], 14 * 200);  // ink 1 has no threshold
  w.extended_enabled = 1;
  ASSERT_EQ(calib::FinishCurves(w, curves, 2, tables.data(), 1024, {}), 0);
  EXPECT_EQ(tables[200], 14 * 200);
  EXPECT_EQ(calib::FinishCurves(w, curves, 2, tables.data(), 1023, {}), FINISH_ERR_ARGUMENT);
  EXPECT_EQ(calib::FinishCurves(w, nullptr, 2, tables.data(), 1024, {}), FINISH_ERR_ARGUMENT);
}

TEST(CurveFinishing, ASteepTopStraightensWithinTheFullScale) {
  // 28 sixteenths a level up to 4060 at level 145, a step of 100 at 146:
  // the line through level 145 reaches past 4080 at 147, and the ramp of
  // levels 143 to 146 towards it stops at 4080 as the entries above do.
  calib::Table t;
  for (int j = 0; j < 256; ++j) t[j] = j <= 145 ? 28 * j : 4160 + 28 * (j - 146);
  ASSERT_EQ(calib::StraightenTop(t), 146);
  for (int x = 0; x <= 143; ++x) EXPECT_EQ(t[x], 28 * x) << x;
  for (int x = 144; x <= 255; ++x) {
    EXPECT_LE(t[x], 4080) << x;
    EXPECT_GE(t[x], t[x - 1]) << x;
  }
  EXPECT_EQ(t[146], 4080);
}

TEST(CurveFinishing, StoredEntriesStayWithinZeroAndTheFullScale) {
  // A curve that starts below 0 and ends steeply above the top.
  std::vector<std::int32_t> curve(4096);
  for (int p = 0; p < 4096; ++p) curve[p] = p < 16 ? -40 : p / 16 <= 145 ? 28 * (p / 16) : 4160 + 28 * (p / 16 - 146);
  const std::int32_t* curves[1] = {curve.data()};
  CBWorkRecord w;
  std::vector<std::uint16_t> tables(256);
  ASSERT_EQ(calib::FinishCurves(w, curves, 1, tables.data(), 512, {}), 0);
  EXPECT_EQ(tables[0], 0);
  for (int x = 1; x < 256; ++x) {
    EXPECT_LE(tables[x], 4080) << x;
    EXPECT_GE(tables[x], tables[x - 1]) << x;
  }
  EXPECT_EQ(tables[255], 4080);
}

}  // namespace
