#include "calibration/calibbuilder/curve_interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using calib::kCurvePositions;

TEST(CurveInterpolation, SamplesOnALineGiveALine) {
  std::vector<double> x, y;
  for (int l = 0; l <= 255; l += 8) x.push_back(l);
  x.push_back(255);
  for (double v : x) y.push_back(90.0 - 0.3 * v);
  std::vector<double> curve(kCurvePositions);
  calib::SplineScratch scratch;
  calib::InterpolateCurve(x.data(), y.data(), static_cast<int>(x.size()), curve.data(), scratch);
  for (int p = 0; p < kCurvePositions; p += 7) EXPECT_NEAR(curve[p], 90.0 - 0.3 * p / 16.0, 1e-6) << p;
}

// A curve falling by 2 a position, with one step changed.
std::vector<double> Falling(int at, double step) {
  std::vector<double> c(kCurvePositions);
  for (int p = 0; p < kCurvePositions; ++p) c[p] = 8000 - 2.0 * p;
  for (int p = at + 1; p < kCurvePositions; ++p) c[p] += 2.0 + step;
  return c;
}

TEST(CurveInterpolation, MonotonyToleratesARiseOfOne) {
  const double x[] = {0, 4, 8, 16, 32};
  struct Case {
    int at;
    double step;
    bool passes;
    int segment;
  } cases[] = {
      {40, 1.0, true, 0},      // exactly 1.0 against the falling trend
      {40, 1.0001, false, 1},  // just more
      {100, 1.5, false, 2},
      {200, 3.0, false, 3},    // the segment that crosses level 16 is examined
      {300, 50.0, true, 0},    // above level 16 nothing is examined
  };
  for (const auto& c : cases) {
    const auto curve = Falling(c.at, c.step);
    std::vector<char> flags;
    EXPECT_EQ(calib::CheckMonotony(curve.data(), x, 5, flags), c.passes) << c.at << " " << c.step;
    for (int i = 1; i < 5; ++i) EXPECT_EQ(flags[i] != 0, i == c.segment) << c.at << " segment " << i;
  }
}

TEST(CurveInterpolation, ATrendOfZeroTakesTheFirstStepThatMoves) {
  const double x[] = {0, 16};
  std::vector<double> curve(kCurvePositions, 50.0);
  for (int p = 5; p < kCurvePositions; ++p) curve[p] = 50.0 - (p - 4);  // flat, then falling
  std::vector<char> flags;
  EXPECT_TRUE(calib::CheckMonotony(curve.data(), x, 2, flags));
  curve[100] += 3;  // rising against the taken trend
  EXPECT_FALSE(calib::CheckMonotony(curve.data(), x, 2, flags));
}

TEST(CurveInterpolation, EqualLevelsHaveNoInnerPositions) {
  const double x[] = {0, 8, 8, 16};
  // Rising, except a fall at the start of the zero-length segment's position.
  std::vector<double> curve(kCurvePositions);
  for (int p = 0; p < kCurvePositions; ++p) curve[p] = p;
  std::vector<char> flags;
  EXPECT_TRUE(calib::CheckMonotony(curve.data(), x, 4, flags));
  EXPECT_EQ(flags[2], 0);

  // Through the cascade: a curve with a doubled level stays finite.
  const double xs[] = {0, 4, 8, 8, 12, 16, 64, 128, 255};
  const double ys[] = {95, 80, 60, 61, 75, 40, 30, 20, 10};
  calib::SplineScratch scratch;
  calib::InterpolateCurve(xs, ys, 9, curve.data(), scratch);
  for (int p = 0; p < kCurvePositions; ++p) ASSERT_TRUE(std::isfinite(curve[p])) << p;
}

TEST(CurveInterpolation, NonMonotoneSamplesBelowLevelSixteenAreRepaired) {
  // A hump at level 8 that the polynomial follows: the fallbacks leave a
  // curve whose examined segments pass the check.
  const double x[] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 32, 64, 128, 255};
  // Lightness in hundredths, so that the hump rises by more than 1.0 a position.
  const double y[] = {9500, 9000, 9600, 8000, 7500, 7000, 6800, 6600, 6500, 5000, 4000, 2000, 1000};
  std::vector<double> curve(kCurvePositions);
  calib::SplineScratch scratch;
  calib::InterpolateCurve(x, y, 13, curve.data(), scratch);
  std::vector<char> flags;
  std::vector<double> poly(kCurvePositions);
  double coef[8];
  calib::FitPolynomial7(x, y, 13, coef);
  for (int p = 0; p < kCurvePositions; ++p) {
    double v = 0, xp = 1;
    for (double c : coef) {
      v += c * xp;
      xp *= p / 16.0;
    }
    poly[p] = v;
  }
  EXPECT_FALSE(calib::CheckMonotony(poly.data(), x, 13, flags));
  // Above level 16 the result is the polynomial.
  for (int p = 300; p < kCurvePositions; p += 50) EXPECT_DOUBLE_EQ(curve[p], poly[p]) << p;
  for (int p = 0; p < kCurvePositions; ++p) ASSERT_TRUE(std::isfinite(curve[p]));
  EXPECT_TRUE(calib::CheckMonotony(curve.data(), x, 13, flags));
  bool changed = false;
  for (int p = 0; p < 256; ++p) changed = changed || curve[p] != poly[p];
  EXPECT_TRUE(changed);
}

TEST(CurveInterpolation, NaturalSplineThroughItsKnots) {
  const double x[] = {0, 1, 3, 6};
  const double y[] = {1, 3, 2, 5};
  calib::SplineScratch scratch;
  calib::BuildSpline(x, y, 4, scratch);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(calib::EvalSpline(x, y, 4, scratch, x[i]), y[i], 1e-12);
  EXPECT_DOUBLE_EQ(scratch.second[0], 0.0);
  EXPECT_DOUBLE_EQ(scratch.second[3], 0.0);
}

}  // namespace
