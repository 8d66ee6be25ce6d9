/*
 * Checks conversion between tenths of a millimetre and dots in both directions, rounding to whole
 * numbers, saturation at the int limits and two small helpers, mostly by comparing tables of
 * inputs with expected results.
 */
#include "common/unit_conversion.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

struct Case {
  int value;
  int resolution;
  int expect;
};

TEST(UnitConversion, TenthsOfAMillimetreToDots) {
  // 254 tenths make one inch, so the result is value * resolution / 254, and resolution 0 counts
  // as 360: 100 gives 141.7, rounded to 142.
  const Case cases[] = {
      {254, 0, 360}, {100, 0, 142}, {-100, 0, -142}, {100, 720, 283}, {0, 0, 0},
      {254, 360, 360}, {1, 360, 1}, {-1, 360, -1}, {2540, 1200, 12000}, {127, 360, 180},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TenthMmToDots(c.value, c.resolution), c.expect) << c.value << " @" << c.resolution;
}

TEST(UnitConversion, DotsToTenthsOfAMillimetre) {
  // The inverse, value * 254 / resolution: 100 dots at resolution 0 give 70.6, so 71.
  const Case cases[] = {
      {360, 0, 254}, {100, 0, 71}, {-100, 0, -71}, {0, 0, 0}, {720, 720, 254}, {1, 360, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DotsToTenthMm(c.value, c.resolution), c.expect) << c.value << " @" << c.resolution;
}

TEST(UnitConversion, ExtremesSaturateInsteadOfOverflowing) {
  EXPECT_EQ(TenthMmToDots(INT_MAX, INT_MAX), INT_MAX);
  EXPECT_EQ(TenthMmToDots(INT_MIN, INT_MAX), INT_MIN);
  // Resolution 1 would multiply INT_MAX by 254, so the result is clamped.
  EXPECT_EQ(DotsToTenthMm(INT_MAX, 1), INT_MAX);
  EXPECT_EQ(RoundHalfAway(1e300), INT_MAX);
  EXPECT_EQ(RoundHalfAway(-1e300), INT_MIN);
}

TEST(UnitConversion, RoundingAndSmallChecks) {
  EXPECT_EQ(RoundHalfAway(2.5), 3);
  EXPECT_EQ(RoundHalfAway(-2.5), -3);
  EXPECT_EQ(RoundHalfAway(0.0), 0);
  EXPECT_EQ(RoundHalfAway(2.49), 2);
  EXPECT_EQ(RoundHalfAway(-0.4), 0);
  EXPECT_TRUE(ZELUtilIsStructVersion4(0x40000));
  EXPECT_FALSE(ZELUtilIsStructVersion4(0x30000));
  // Indexes 0 to 4 give 16 times the index; 5 and the largest unsigned value give -2.
  const std::pair<unsigned, int> scale[] = {{0, 0}, {1, 16}, {2, 32}, {3, 48}, {4, 64}, {5, -2}, {~0u, -2}};
  for (auto [i, v] : scale) EXPECT_EQ(ScaleIndexBy16(i), v) << i;
}

}  // namespace
