#include "spoolrenderer/imagecorrection/ec_spline.h"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The evaluator's arithmetic in 32-bit integers; empty when a step would
// overflow.
std::optional<int32_t> Eval32(const int32_t* x, const int32_t* y, const double* z, int32_t n, int32_t a) {
  int32_t r = 0;
  if (a < x[0] || a > x[n - 1]) {
    const int32_t i = a < x[0] ? 0 : n - 2;
    const int32_t ref = a < x[0] ? x[0] : x[n - 1];
    const int32_t yref = a < x[0] ? y[0] : y[n - 1];
    int32_t p;
    if (__builtin_mul_overflow(a - ref, y[i + 1] - y[i], &p)) return std::nullopt;
    return p / (x[i + 1] - x[i]) + yref;
  }
  int32_t lo = 0, hi = n - 1;
  while (lo < hi) {
    const int32_t mid = (lo + hi) / 2;
    if (x[mid] < a) lo = mid + 1;
    else hi = mid;
  }
  const int32_t i = lo > 0 ? lo - 1 : 0;
  const int32_t zi = static_cast<int32_t>(std::trunc(z[i] * 524288.0));
  const int32_t zn = static_cast<int32_t>(std::trunc(z[i + 1] * 524288.0));
  const int32_t t = a - x[i], h = x[i + 1] - x[i];
  int32_t m1, p, m2, q, m3, rr, m4, m5, s;
  if (__builtin_mul_overflow(zn - zi, t, &m1)) return std::nullopt;
  if (__builtin_add_overflow(3 * zi, m1 / h, &p)) return std::nullopt;
  if (__builtin_mul_overflow(p, t, &m2)) return std::nullopt;
  if (__builtin_mul_overflow(y[i + 1] - y[i], 524288, &m3)) return std::nullopt;
  if (__builtin_add_overflow(m2, m3 / h, &q)) return std::nullopt;
  if (__builtin_mul_overflow(zn + 2 * zi, h, &m4)) return std::nullopt;
  if (__builtin_sub_overflow(q, m4, &rr)) return std::nullopt;
  if (__builtin_mul_overflow(rr, t, &m5)) return std::nullopt;
  if (__builtin_mul_overflow(y[i], 524288, &s)) return std::nullopt;
  if (__builtin_add_overflow(m5, s, &r)) return std::nullopt;
  if (__builtin_add_overflow(r, 262144, &r)) return std::nullopt;
  return r >> 19;
}

TEST(EcSpline, ThreeCollinearPointsGiveTheIdentity) {
  const int32_t x[] = {0, 128, 255}, y[] = {0, 128, 255};
  double z[3] = {9, 9, 9};
  ASSERT_EQ(EC_SplineSetup(x, y, z, 3), 0);
  for (int32_t k = 0; k <= 255; ++k) EXPECT_EQ(EC_SplineEval(x, y, z, 3, k), k) << k;
}

TEST(EcSpline, SecondDerivativesOfASmallCase) {
  // One interior point: 4 z1 = -2, so z = (0, -1/2, 0) and the peak is 1.
  const int32_t x[] = {0, 1, 2}, y[] = {0, 1, 0};
  double z[3];
  ASSERT_EQ(EC_SplineSetup(x, y, z, 3), 0);
  EXPECT_DOUBLE_EQ(z[0], 0.0);
  EXPECT_DOUBLE_EQ(z[1], -0.5);
  EXPECT_DOUBLE_EQ(z[2], 0.0);
  EXPECT_EQ(EC_SplineEval(x, y, z, 3, 1), 1);
}

TEST(EcSpline, BadInputIsRefused) {
  const int32_t x[] = {0, 10, 10, 20}, y[] = {0, 5, 6, 20};
  const int32_t ok_x[] = {0, 10, 20};
  double z[4];
  struct Case {
    const int32_t* x;
    const int32_t* y;
    double* z;
    int32_t n;
  } cases[] = {
      {x, y, z, 4},  // equal neighbouring x
      {nullptr, y, z, 3}, {ok_x, nullptr, z, 3}, {ok_x, y, nullptr, 3},
      {ok_x, y, z, 2}, {ok_x, y, z, 0}, {ok_x, y, z, -5},
  };
  for (const Case& c : cases) EXPECT_EQ(EC_SplineSetup(c.x, c.y, c.z, c.n), 1001) << c.n;
  EXPECT_EQ(EC_SplineEval(nullptr, y, z, 3, 5), 0);
  EXPECT_EQ(EC_SplineEval(ok_x, y, z, 2, 5), 0);
}

TEST(EcSpline, EndSegmentsExtendLinearly) {
  const int32_t x[] = {64, 128, 192}, y[] = {0, 128, 255};
  double z[3];
  ASSERT_EQ(EC_SplineSetup(x, y, z, 3), 0);
  struct Case {
    int32_t a, v;
  } cases[] = {{0, -128}, {63, -2}, {64, 0}, {192, 255}, {255, 380}, {300, 469}};
  for (const Case& c : cases) EXPECT_EQ(EC_SplineEval(x, y, z, 3, c.a), c.v) << c.a;
}

// The 64-bit evaluator gives the 32-bit form's results wherever that form
// stays within 32 bits, which it does over the engine's tone-curve ranges.
TEST(EcSpline, SixtyFourBitFormMatchesThirtyTwoBitOnToneCurveRanges) {
  std::mt19937 rng(94);
  for (int32_t top : {255, 1020}) {
    for (int trial = 0; trial < 300; ++trial) {
      // Monotone curves with points at least a tenth of the range apart,
      // as the level, contrast and tone curves of the engine are.
      const int32_t n = 3 + static_cast<int32_t>(rng() % 3);
      std::vector<int32_t> x(n), y(n);
      const int32_t gap = top / 10;
      for (int32_t i = 0; i < n; ++i) {
        x[i] = i == 0 ? 0 : (i == n - 1 ? top : x[i - 1] + gap + static_cast<int32_t>(rng() % gap));
        y[i] = i == 0 ? static_cast<int32_t>(rng() % (top / 4))
                      : std::min(top, y[i - 1] + static_cast<int32_t>(rng() % (top / 2)));
      }
      if (x[n - 2] >= x[n - 1]) continue;
      std::vector<double> z(n);
      ASSERT_EQ(EC_SplineSetup(x.data(), y.data(), z.data(), n), 0);
      for (int32_t a = -top / 4; a <= top + top / 4; ++a) {
        const auto narrow = Eval32(x.data(), y.data(), z.data(), n, a);
        ASSERT_TRUE(narrow.has_value()) << "32-bit overflow at " << a;
        ASSERT_EQ(EC_SplineEval(x.data(), y.data(), z.data(), n, a), *narrow) << a;
      }
    }
  }
}

// Large second derivatives overflow the 32-bit products; the result is then
// still the rounded cubic.
TEST(EcSpline, LargeCurvatureDoesNotWrap) {
  const int32_t x[] = {0, 2, 4096}, y[] = {0, 60000, 0};
  double z[3];
  ASSERT_EQ(EC_SplineSetup(x, y, z, 3), 0);
  bool overflowed = false;
  for (int32_t a = 0; a <= 4096; a += 7) {
    if (!Eval32(x, y, z, 3, a)) overflowed = true;
    const int32_t i = a <= 2 ? 0 : 1;
    const double t = a - x[i], h = x[i + 1] - x[i];
    // The cubic with the fixed-point second derivatives it works with.
    const double z0 = std::trunc(z[i] * 524288.0) / 524288.0, z1 = std::trunc(z[i + 1] * 524288.0) / 524288.0;
    const double exact =
        y[i] + t * (y[i + 1] - y[i]) / h - t * h * (2 * z0 + z1) + 3 * t * t * z0 + t * t * t * (z1 - z0) / h;
    // Each truncating division may lose one unit, which t^2 / 2^19 carries on.
    EXPECT_NEAR(EC_SplineEval(x, y, z, 3, a), exact, 2.0 + t * t / 524288.0) << a;
  }
  EXPECT_TRUE(overflowed);
}

}  // namespace
