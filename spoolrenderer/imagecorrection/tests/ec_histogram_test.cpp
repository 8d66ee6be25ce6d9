/*
 * Checks the percentile lookup and the search for maxima and minima on histograms of 256 bins.
 * Most searches go through one helper, which sums the total, supplies the output arrays and
 * returns the results as vectors. Another helper builds triangular peaks whose tops and feet are
 * known, so the expected positions can be worked out by hand. The cases then vary smoothing,
 * amplitude threshold and limit.
 */
#include "spoolrenderer/imagecorrection/ec_histogram.h"

#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Extrema {
  int rc = -1;
  std::vector<int32_t> max_pos, min_pos;
  std::vector<uint32_t> max_cnt, min_cnt;
};

// The output arrays hold 128 entries, so the search must keep within that even for a limit of 500.
// On an error the vectors stay empty.
Extrema Find(const std::vector<uint32_t>& h, int32_t smoothing, int32_t threshold, int32_t limit) {
  const uint32_t total = std::accumulate(h.begin(), h.end(), 0u);
  int32_t nmax = -1, nmin = -1;
  int32_t maxp[128], minp[128];
  uint32_t maxc[128], minc[128];
  Extrema e;
  e.rc = EC_HistExtrema(h.data(), total, smoothing, threshold, limit, &nmax, maxp, maxc, &nmin, minp, minc);
  if (e.rc != 0) return e;
  e.max_pos.assign(maxp, maxp + nmax);
  e.max_cnt.assign(maxc, maxc + nmax);
  e.min_pos.assign(minp, minp + nmin);
  e.min_cnt.assign(minc, minc + nmin);
  return e;
}

// Each peak falls in a straight line to zero 20 bins from its centre: height 1000 at 50 gives 500
// at 40 and 0 at 30. Centres must lie between 20 and 235 to stay inside the histogram.
std::vector<uint32_t> Peaks(std::initializer_list<std::pair<int, uint32_t>> peaks) {
  std::vector<uint32_t> h(256, 0);
  for (const auto& [centre, height] : peaks) {
    for (int i = centre - 20; i <= centre + 20; ++i) {
      const int d = std::abs(i - centre);
      h[i] += static_cast<uint32_t>(height * (20 - d) / 20);
    }
  }
  return h;
}

TEST(EcHistogram, Percentile) {
  std::vector<uint32_t> one_bin(256, 0);
  one_bin[200] = 5000;
  std::vector<uint32_t> two(256, 0);
  two[0] = 10;
  two[1] = 10;
  const std::vector<uint32_t> empty(256, 0);
  struct Case {
    const std::vector<uint32_t>* h;
    uint32_t total;
    int32_t percent;
    int32_t bin;
  } cases[] = {
      {&one_bin, 5000, 50, 200}, {&one_bin, 5000, 0, 200}, {&one_bin, 5000, 100, 0},  // never exceeded
      {&empty, 0, 50, 0},        {&two, 20, 50, 1},        {&two, 20, 49, 0},
      {&two, 20, 0, 0},
  };
  // The result is the first bin where the running count exceeds the share. With 10 and 10, 50 % is
  // 10, which bin 0 only equals, so bin 1 is returned; 49 % is 9.8 and stops at bin 0.
  for (const Case& c : cases) EXPECT_EQ(EC_HistPercentile(c.h->data(), c.total, c.percent), c.bin) << c.percent;
  EXPECT_EQ(EC_HistPercentile(nullptr, 10, 50), 0);
}

TEST(EcHistogram, OneSmoothPeakHasOneMaximumAndTwoEndMinima) {
  std::vector<uint32_t> h(256, 0);
  for (int i = 0; i < 256; ++i) h[i] = static_cast<uint32_t>(100000.0 * std::exp(-(i - 128.0) * (i - 128.0) / 800.0));
  const Extrema e = Find(h, 2, 0, 2);
  ASSERT_EQ(e.rc, 0);
  ASSERT_EQ(e.max_pos.size(), 1u);
  EXPECT_EQ(e.max_pos[0], 128);
  // The count is read from the histogram as given, not from the smoothed copy.
  EXPECT_EQ(e.max_cnt[0], h[128]);
  ASSERT_EQ(e.min_pos.size(), 2u);
  EXPECT_LT(e.min_pos[0], 128);
  EXPECT_GT(e.min_pos[1], 128);
  EXPECT_EQ(e.min_cnt[0], h[e.min_pos[0]]);
  EXPECT_EQ(e.min_cnt[1], h[e.min_pos[1]]);
}

TEST(EcHistogram, FlatHistogramHasOneMaximumAt255) {
  for (uint32_t level : {0u, 7u}) {
    const std::vector<uint32_t> h(256, level);
    const Extrema e = Find(h, 3, 0, 4);
    ASSERT_EQ(e.rc, 0);
    ASSERT_EQ(e.max_pos.size(), 1u);
    // A level run counts as one plateau, reported at its last bin. It has no slopes, so there are
    // no minima.
    EXPECT_EQ(e.max_pos[0], 255);
    EXPECT_EQ(e.max_cnt[0], level);
    EXPECT_TRUE(e.min_pos.empty());
  }
}

TEST(EcHistogram, WeakestPairsGoFirst) {
  // Peaks at 50 (1000), 128 (300) and 200 (800), valleys of 0 between them.
  const std::vector<uint32_t> h = Peaks({{50, 1000}, {128, 300}, {200, 800}});
  struct Case {
    int32_t threshold, limit;
    std::vector<int32_t> maxima;
  } cases[] = {
      {0, 128, {50, 128, 200}},
      {0, 3, {50, 200}},   // the weakest peak's pair is dropped
      {0, 1, {50}},        // then the next weakest
      {0, 0, {50}},        // a limit of 0 counts as 1
      {0, 500, {50, 128, 200}},
  };
  for (const Case& c : cases) {
    const Extrema e = Find(h, 0, c.threshold, c.limit);
    ASSERT_EQ(e.rc, 0);
    EXPECT_EQ(e.max_pos, c.maxima) << c.limit;
    // Each dropped maximum takes one minimum with it, so the minima stay one ahead: a limit of 3
    // leaves two maxima and three minima.
    EXPECT_EQ(e.min_pos.size(), e.max_pos.size() + 1) << c.limit;
    EXPECT_EQ(e.min_pos.front(), 30) << c.limit;  // first rising slope
    EXPECT_EQ(e.min_pos.back(), 220) << c.limit;  // after the last falling one
  }
}

TEST(EcHistogram, AmplitudeThresholdDropsSmallPeaks) {
  const std::vector<uint32_t> h = Peaks({{50, 1000}, {128, 300}, {200, 800}});
  const double total = std::accumulate(h.begin(), h.end(), 0.0);
  // An amplitude between 300 and 800 counts.
  const int32_t threshold = static_cast<int32_t>(500.0 / total * 10000.0) + 1;
  // The threshold is in ten-thousandths of the total. The total is 20 * 2100 = 42000, so 500
  // becomes 119 + 1 = 120, or an amplitude of 504.
  const Extrema e = Find(h, 0, threshold, 128);
  ASSERT_EQ(e.rc, 0);
  EXPECT_EQ(e.max_pos, (std::vector<int32_t>{50, 200}));
}

TEST(EcHistogram, SmoothingWindowIsCappedAtEleven) {
  // A two-bin spike: smoothing beyond 5 behaves as 5.
  std::vector<uint32_t> h(256, 0);
  h[100] = 1100;
  h[101] = 1100;
  const Extrema five = Find(h, 5, 0, 8);
  // A smoothing of n averages 2n + 1 bins; 9 would mean 19 bins but is held at 11, so both runs
  // must agree.
  const Extrema nine = Find(h, 9, 0, 8);
  ASSERT_EQ(five.rc, 0);
  EXPECT_EQ(five.max_pos, nine.max_pos);
  EXPECT_EQ(five.min_pos, nine.min_pos);
  ASSERT_EQ(five.max_pos.size(), 1u);
}

TEST(EcHistogram, NullPointersAreRefused) {
  const std::vector<uint32_t> h(256, 1);
  int32_t n = 0, p[128];
  uint32_t c[128];
  // Inputs and outputs are checked before use, so sharing n, p and c between maxima and minima
  // does no harm here.
  EXPECT_EQ(EC_HistExtrema(nullptr, 1, 0, 0, 1, &n, p, c, &n, p, c), 1001);
  EXPECT_EQ(EC_HistExtrema(h.data(), 1, 0, 0, 1, nullptr, p, c, &n, p, c), 1001);
  EXPECT_EQ(EC_HistExtrema(h.data(), 1, 0, 0, 1, &n, p, c, &n, nullptr, c), 1001);
  EXPECT_EQ(EC_HistExtrema(h.data(), 1, 0, 0, 1, &n, p, c, &n, p, nullptr), 1001);
}

}  // namespace
