#include "printdata/screentables/screen_quality.h"

#include <gtest/gtest.h>

#include <cmath>

#include "printdata/screentables/screen_tables.h"
#include "printdata/screentables/tests/built_tables.h"

namespace zel::screentables {
namespace {

// Every level of every dot-size table, thresholded with every matrix: each
// dot size covers the share its row asks for, and patterns from 5 % to 95 %
// keep their low frequencies at most a quarter of white noise's.
TEST(ScreenQuality, EveryLevelMeetsTheTargets) {
  const auto tables = test::BuiltHalftoneTables();
  ASSERT_FALSE(tables.empty()) << test::BuiltBundlePath();
  const std::vector<PatternFigure> figures = EvaluateScreens(tables);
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

// The shipped screens: the printed plane of any level repeats nowhere
// within 255 pixels (the largest autocorrelation at shifts of 16 to 255
// pixels stays near white noise's 0), and levels from 5 % to 95 % keep
// their power below a tenth of a cycle per pixel small.
TEST(ScreenQuality, ShippedScreensShowNoPeriodWithin255Pixels) {
  const auto tables = test::BuiltHalftoneTables();
  ASSERT_FALSE(tables.empty()) << test::BuiltBundlePath();
  for (const ScreenSpec& screen : Screens()) {
    SCOPED_TRACE(screen.id);
    ThresholdMatrix read;
    ASSERT_TRUE(ReadThresholdMatrixTable(tables.at(screen.id).bytes, &read));
    EXPECT_EQ(read.row_shift, screen.shape.row_shift);
    EXPECT_EQ(read.column_shift, screen.shape.column_shift);
    const ThresholdMatrix tile = PeriodicTile(read);
    ASSERT_EQ(tile.width, 512);
    ASSERT_EQ(tile.height, 512);
    for (double share : {0.05, 0.25, 0.5, 0.75, 0.95}) {
      std::vector<std::uint8_t> pattern(tile.thresholds.size());
      for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = tile.thresholds[i] < share * kFullThreshold;
      EXPECT_LT(MaxTileAutocorrelation(pattern, 512, 512, 16, 255), 0.05) << share;
      double white = 0;
      const double low = LowFrequencyPowerShare(pattern, 512, 512, 0.1, &white);
      EXPECT_LT(low, (share == 0.05 || share == 0.95 ? 0.06 : 0.02) * white) << share;
    }
  }
}

// A matrix tiled with a row stagger repeats only along its sheared
// lattice: unstaggered, the 32 x 64 matrix repeats 32 pixels to the right;
// staggered by 32 rows (searched on the same sheared torus), its nearest
// repeats lie 45 and 64 pixels away, and the seams stay as blue as the rest.
TEST(ScreenQuality, RowStaggerMovesTheRepeatOffTheAxis) {
  struct Case {
    int row_shift;
    double max_corr_16_to_40;  // bound, or at least this when negative
  };
  // (A matrix this small shows chance peaks of about 0.1 where a repeat
  // gives 1.)
  for (const Case c : {Case{0, -0.9}, Case{32, 0.2}}) {
    SCOPED_TRACE(c.row_shift);
    VoidAndClusterShape shape;
    shape.row_shift = c.row_shift;
    const std::vector<std::uint16_t> thresholds = RanksToThresholds(VoidAndClusterRanks(32, 64, 7, shape));
    ThresholdMatrix read;
    ASSERT_TRUE(ReadThresholdMatrixTable(ThresholdMatrixTable(thresholds, 32, 64, c.row_shift), &read));
    EXPECT_EQ(read.row_shift, c.row_shift);
    EXPECT_EQ(read.thresholds, thresholds);
    ThresholdMatrix tile = PeriodicTile(read);
    if (c.row_shift == 0) {  // a square tile to measure on
      tile = ThresholdMatrix{64, 64, 0, 0, {}};
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) tile.thresholds.push_back(read.thresholds[static_cast<std::size_t>(y) * 32 + x % 32]);
    }
    ASSERT_EQ(tile.width, 64);
    ASSERT_EQ(tile.height, 64);
    if (c.row_shift != 0) {  // the right neighbour continues 32 rows down
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x)
          EXPECT_EQ(tile.thresholds[static_cast<std::size_t>(y) * 64 + x + 32],
                    read.thresholds[static_cast<std::size_t>((y + 32) % 64) * 32 + x]);
    }
    for (double share : {0.1, 0.25, 0.5}) {
      std::vector<std::uint8_t> pattern(tile.thresholds.size());
      for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = tile.thresholds[i] < share * kFullThreshold;
      const double corr = MaxTileAutocorrelation(pattern, 64, 64, 16, 40);
      if (c.max_corr_16_to_40 < 0) {
        EXPECT_GT(corr, -c.max_corr_16_to_40) << share;
      } else {
        EXPECT_LT(corr, c.max_corr_16_to_40) << share;
      }
      double white = 0;
      const double low = LowFrequencyPowerShare(pattern, 64, 64, std::sqrt(share) / 2, &white);
      EXPECT_LT(low, 0.25 * white) << share;
    }
  }
  // The measure: a plane without variance has none; an exact repeat gives 1.
  std::vector<std::uint8_t> flat(64 * 64, 1), stripes(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) stripes[y * 64 + x] = (x / 4) % 8 == 0;
  EXPECT_EQ(MaxTileAutocorrelation(flat, 64, 64, 16, 40), -1);
  EXPECT_NEAR(MaxTileAutocorrelation(stripes, 64, 64, 16, 40), 1.0, 1e-9);
}

// A column stagger is the row stagger turned over the diagonal: the 64 x 32
// matrix whose tile below is shifted by 32 columns is the transpose of the
// 32 x 64 one staggered by 32 rows, its table says so, and one matrix
// further down the periodic tile reads the matrix 32 columns on.
TEST(ScreenQuality, ColumnStaggerIsTheTransposedRowStagger) {
  VoidAndClusterShape rows, columns;
  rows.row_shift = 32;
  columns.column_shift = 32;
  const std::vector<std::uint32_t> by_rows = VoidAndClusterRanks(32, 64, 7, rows);
  const std::vector<std::uint32_t> by_columns = VoidAndClusterRanks(64, 32, 7, columns);
  ASSERT_EQ(by_columns.size(), by_rows.size());
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(by_columns[static_cast<std::size_t>(y) * 64 + x], by_rows[static_cast<std::size_t>(x) * 32 + y]);
  const std::vector<std::uint16_t> thresholds = RanksToThresholds(by_columns);
  ThresholdMatrix read;
  ASSERT_TRUE(ReadThresholdMatrixTable(ThresholdMatrixTable(thresholds, 64, 32, 0, 32), &read));
  EXPECT_EQ(read.row_shift, 0);
  EXPECT_EQ(read.column_shift, 32);
  EXPECT_EQ(read.thresholds, thresholds);
  const ThresholdMatrix tile = PeriodicTile(read);
  ASSERT_EQ(tile.width, 64);
  ASSERT_EQ(tile.height, 64);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      EXPECT_EQ(tile.thresholds[static_cast<std::size_t>(y + 32) * 64 + x],
                read.thresholds[static_cast<std::size_t>(y) * 64 + (x + 32) % 64]);
  for (double share : {0.1, 0.25, 0.5}) {
    std::vector<std::uint8_t> pattern(tile.thresholds.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = tile.thresholds[i] < share * kFullThreshold;
    EXPECT_LT(MaxTileAutocorrelation(pattern, 64, 64, 16, 40), 0.2) << share;
  }
}

}  // namespace
}  // namespace zel::screentables
