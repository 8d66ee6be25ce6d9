#include "printdata/screentables/screen_quality.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zel::screentables {
namespace {

// Every level of every dot-size table, thresholded with every matrix: each
// dot size covers the share its row asks for, and patterns from 5 % to 95 %
// keep their low frequencies at most a quarter of white noise's.
TEST(ScreenQuality, EveryLevelMeetsTheTargets) {
  const std::vector<PatternFigure> figures = EvaluateScreens();
  ASSERT_EQ(figures.size(), 2u * 3 * 2 * 255 * 3);
  int measured = 0;
  for (const PatternFigure& f : figures) {
    SCOPED_TRACE(::testing::Message() << "screen " << f.screen << " table " << f.dot_size_table << "/" << f.dot_table
                                      << " level " << f.level << " size " << f.size);
    EXPECT_LE(std::fabs(f.share - f.wanted_share), 0.01);
    if (f.low_power < 0) continue;
    ++measured;
    EXPECT_LE(f.low_power, 0.25 * f.white_low_power);
  }
  EXPECT_GT(measured, 1000);
}

// The tool's measure itself: a checkerboard has all its AC power at the
// highest frequency, a half-plane pattern almost all of it low.
TEST(ScreenQuality, LowFrequencyShareOfKnownPatterns) {
  std::vector<std::uint8_t> checker(64 * 64), halves(64 * 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      checker[y * 64 + x] = (x + y) % 2;
      halves[y * 64 + x] = x < 32;
    }
  }
  double white = 0;
  EXPECT_NEAR(LowFrequencyPowerShare(checker, 64, 64, 0.35, &white), 0.0, 1e-9);
  EXPECT_GT(white, 0.3);
  EXPECT_LT(white, 0.45);  // about pi x 0.35^2 of the bins
  EXPECT_GT(LowFrequencyPowerShare(halves, 64, 64, 0.35, &white), 0.9);
}

}  // namespace
}  // namespace zel::screentables
