// The total ink limit on tables, a colour table grid and dot amounts made
// here: linear inks (level e lays e / 255 of a full ink).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "calibration/calibbuilder/ink_limit.h"

namespace {

using calib::ApplyTotalInkLimit;
using calib::GridTotals;

constexpr int kInks = 6;

CBWorkRecord LinearWork(int limit, int scale = 100) {
  CBWorkRecord w;
  w.ink_limit_enabled = 1;
  w.total_ink_limit = static_cast<std::uint16_t>(limit);
  w.lut_input_scale = static_cast<std::uint16_t>(scale);
  w.color_grid.out_dim = kInks;
  w.color_grid.values.assign(CBColorGrid::kPoints * CBColorGrid::kBytesPerPoint, 0);
  w.dot_amounts.ink_count = kInks;
  w.dot_amounts.level_count = 256;
  w.dot_amounts.rows.assign(kInks, std::vector<double>(256));
  for (auto& row : w.dot_amounts.rows)
    for (int e = 0; e < 256; ++e) row[e] = 16.0 * e;
  return w;
}

void SetPoint(CBWorkRecord& w, int point, std::initializer_list<int> values) {
  int c = 0;
  for (int v : values) w.color_grid.values[point * 16 + c++] = static_cast<std::uint8_t>(v);
}

std::vector<std::uint16_t> Identity() {
  std::vector<std::uint16_t> t(kInks * 256);
  for (int i = 0; i < kInks; ++i)
    for (int j = 0; j < 256; ++j) t[i * 256 + j] = static_cast<std::uint16_t>(16 * j);
  return t;
}

bool NonDecreasing(const std::vector<std::uint16_t>& t, int count = kInks) {
  for (int i = 0; i < count; ++i)
    for (int j = 1; j < 256; ++j)
      if (t[i * 256 + j] < t[i * 256 + j - 1]) return false;
  return true;
}

TEST(TotalInkLimit, TotalsBelowTheLimitLeaveTheTables) {
  CBWorkRecord w = LinearWork(400);
  std::mt19937 rng(7);
  for (int p = 0; p < CBColorGrid::kPoints; ++p) {
    // Up to four full inks: at most 400 %.
    int left = 4 * 255;
    for (int c = 0; c < kInks; ++c) {
      const int v = std::min<int>(left, rng() % 256);
      w.color_grid.values[p * 16 + c] = static_cast<std::uint8_t>(v);
      left -= v;
    }
  }
  auto t = Identity();
  // A rising table below the identity stays as it is too.
  for (int j = 0; j < 256; ++j) t[2 * 256 + j] = static_cast<std::uint16_t>(12 * j + (j % 3));
  const auto before = t;
  ASSERT_EQ(ApplyTotalInkLimit(w, t.data(), kInks), 0);
  EXPECT_EQ(t, before);
}

// One grid point of three inks at level 200 (235 %) over a limit of 230:
// only those inks' tables are lowered, most at level 200, less and less
// towards the neighbouring levels.
TEST(TotalInkLimit, OnePointLowersOnlyItsLevelsWithFallingWeight) {
  CBWorkRecord w = LinearWork(230);
  SetPoint(w, 1234, {200, 200, 200, 0, 0, 0});
  auto t = Identity();
  const auto totals = GridTotals(w, t.data(), kInks);
  ASSERT_NEAR(totals[1234], 3 * 200 / 2.55, 1e-9);
  ASSERT_EQ(ApplyTotalInkLimit(w, t.data(), kInks), 0);
  EXPECT_TRUE(NonDecreasing(t));
  for (int i = 0; i < kInks; ++i) {
    std::vector<int> d(256);
    for (int j = 0; j < 256; ++j) d[j] = t[i * 256 + j] - 16 * j;
    if (i >= 3) {
      EXPECT_TRUE(std::all_of(d.begin(), d.end(), [](int v) { return v == 0; })) << i;
      continue;
    }
    // The raw share at level 200: (230 - 235.29) / 3 % of 4080 sixteenths.
    EXPECT_NEAR(d[200], (230 - 600 / 2.55) / 3 * 40.8, 1.0) << i;
    for (int k = 0; k < 20; ++k) {
      EXPECT_LE(std::abs(d[200 + k + 1]), std::abs(d[200 + k])) << i << " +" << k;
      EXPECT_LE(std::abs(d[200 - k - 1]), std::abs(d[200 - k])) << i << " -" << k;
    }
    EXPECT_LT(d[195], 0);
    EXPECT_LT(d[205], 0);
    EXPECT_GT(d[195], d[200]);
    for (int j = 0; j < 256; ++j)
      if (std::abs(j - 200) > 12) {
        EXPECT_EQ(d[j], 0) << i << " level " << j;
      }
  }
  // The point's total through the new tables is below the old one.
  EXPECT_LT(GridTotals(w, t.data(), kInks)[1234], totals[1234]);
}

// An input scale of 50 halves the grid values before the look-up: 200 is
// looked up as 100.
TEST(TotalInkLimit, InputScaleHalvesTheGridValues) {
  CBWorkRecord w = LinearWork(230, 50);
  SetPoint(w, 99, {200, 200, 200, 0, 0, 0});
  auto t = Identity();
  EXPECT_NEAR(GridTotals(w, t.data(), kInks)[99], 3 * 100 / 2.55, 1e-9);
  const auto before = t;
  ASSERT_EQ(ApplyTotalInkLimit(w, t.data(), kInks), 0);
  EXPECT_EQ(t, before);
  // 255 at 50 % is 127.5: between two entries.
  SetPoint(w, 99, {255, 0, 0, 0, 0, 0});
  EXPECT_NEAR(GridTotals(w, t.data(), kInks)[99], 127.5 / 2.55, 1e-9);
  // Above 100 the level stays within the table.
  w.lut_input_scale = 400;
  EXPECT_NEAR(GridTotals(w, t.data(), kInks)[99], 100.0, 1e-9);
}

// A heavy limit on a busy grid: every table stays non-decreasing within
// 0 .. 4080, no grid total rises and the largest excess falls.
TEST(TotalInkLimit, HeavyLimitKeepsTablesRising) {
  CBWorkRecord w = LinearWork(150);
  std::mt19937 rng(3);
  for (auto& v : w.color_grid.values) v = static_cast<std::uint8_t>(rng() % 256);
  auto t = Identity();
  const auto before = GridTotals(w, t.data(), kInks);
  ASSERT_EQ(ApplyTotalInkLimit(w, t.data(), kInks), 0);
  EXPECT_TRUE(NonDecreasing(t));
  for (auto v : t) EXPECT_LE(v, 4080);
  const auto after = GridTotals(w, t.data(), kInks);
  for (int p = 0; p < CBColorGrid::kPoints; ++p) EXPECT_LE(after[p], before[p] + 1e-9) << p;
  EXPECT_LT(*std::max_element(after.begin(), after.end()), *std::max_element(before.begin(), before.end()));
}

// A table that falls to 0 at level 10 is made rising from the top down:
// the levels below become 0, never negative.
TEST(TotalInkLimit, FallToZeroStaysAtZero) {
  CBWorkRecord w = LinearWork(400);
  auto t = Identity();
  t[10] = 0;
  ASSERT_EQ(ApplyTotalInkLimit(w, t.data(), kInks), 0);
  EXPECT_TRUE(NonDecreasing(t));
  for (int j = 0; j <= 10; ++j) EXPECT_EQ(t[j], 0) << j;
  EXPECT_EQ(t[11], 176);
}

// Dot amounts far out of scale ask for reductions beyond any table value:
// the entries end at 0, not at a wrapped integer.
TEST(TotalInkLimit, AmountsOutOfScaleEndAtZero) {
  CBWorkRecord w = LinearWork(100);
  for (auto& row : w.dot_amounts.rows)
    for (int e = 0; e < 256; ++e) row[e] = 1e300 * e;
  SetPoint(w, 500, {200, 200, 0, 0, 0, 0});
  auto t = Identity();
  ASSERT_EQ(ApplyTotalInkLimit(w, t.data(), kInks), 0);
  EXPECT_TRUE(NonDecreasing(t));
  EXPECT_EQ(t[200], 0);
  EXPECT_EQ(t[256 + 200], 0);
  for (std::uint16_t v : t) ASSERT_LE(v, 4080);
}

TEST(TotalInkLimit, SizeMismatchFails) {
  CBWorkRecord w = LinearWork(200);
  auto t = Identity();
  EXPECT_EQ(ApplyTotalInkLimit(w, t.data(), 5), -1);
  w.color_grid.values.clear();
  EXPECT_EQ(ApplyTotalInkLimit(w, t.data(), kInks), -1);
  EXPECT_EQ(ApplyTotalInkLimit(LinearWork(200), nullptr, kInks), -1);
  EXPECT_TRUE(GridTotals(w, t.data(), kInks).empty());
}

TEST(TotalInkLimitFilters, SpreadValleyAndAverage) {
  std::vector<double> v(256, 0.0);
  v[100] = -8;
  calib::SpreadReduction(v.data());
  const double spread[] = {-2, -4, -6, -8, -8, -8, -8, -8, -6, -4, -2};
  for (int k = -5; k <= 5; ++k) EXPECT_DOUBLE_EQ(v[100 + k], spread[k + 5]) << k;
  EXPECT_EQ(v[94], 0);
  EXPECT_EQ(v[106], 0);

  // Two dips with a gap between them are joined.
  std::vector<double> g(256, 0.0);
  g[96] = -4;
  g[104] = -4;
  calib::FillValleys(g.data(), 8);
  for (int n = 97; n <= 103; ++n) EXPECT_DOUBLE_EQ(g[n], -4) << n;
  EXPECT_EQ(g[90], 0);
  // Values equal in thousandths are no valley.
  std::vector<double> flat(256, -1.0);
  flat[128] = -1.0004;
  flat[120] = -1.0009;
  flat[136] = -1.0009;
  calib::FillValleys(flat.data(), 8);
  EXPECT_DOUBLE_EQ(flat[128], -1.0004);

  // The weighted average keeps a constant and spreads a step of 256.
  std::vector<double> s(256, -3.0);
  calib::SmoothReduction(s.data());
  for (double x : s) EXPECT_DOUBLE_EQ(x, -3.0);
  std::vector<double> one(256, 0.0);
  one[50] = -256;
  calib::SmoothReduction(one.data());
  EXPECT_DOUBLE_EQ(one[50], -58);
  EXPECT_DOUBLE_EQ(one[45], -1);
  EXPECT_DOUBLE_EQ(one[55], -1);
  EXPECT_EQ(one[44], 0);
}

}  // namespace
