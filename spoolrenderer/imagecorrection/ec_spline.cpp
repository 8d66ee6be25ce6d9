/*
 * Fits a natural cubic spline through integer points and evaluates it with integer arithmetic.
 * Setup solves a tridiagonal system for one coefficient per point, and evaluation needs those
 * coefficients with the same x, y and n. The x values must rise, since evaluation finds its
 * interval by binary search, while setup refuses only equal neighbours.
 */
#include "spoolrenderer/imagecorrection/ec_spline.h"

#include <cmath>

#include "spoolrenderer/imagecorrection/ec_memory.h"

namespace {

constexpr int64_t kOne = int64_t{1} << 19;

// trunc(z * 2^19), kept within 32 bits.
int64_t Fixed(double z) {
  const double v = std::trunc(z * 524288.0);
  // Written as a negated comparison so that NaN also lands here, before the cast.
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (v > 2147483647.0) return INT32_MAX;
  return static_cast<int64_t>(v);
}

}  // namespace

extern "C" {

// Each z is a sixth of the second derivative at its point. Points (0,0), (10,10), (20,0) have
// slopes 1 and -1, so z[1] = -2 / 40 = -0.05. Returns 1001 for bad input and 1002 when memory is
// short.
int EC_SplineSetup(const int32_t* x, const int32_t* y, double* z, int32_t n) {
  if (!x || !y || !z || n <= 2) return 1001;
  for (int32_t i = 0; i + 1 < n; ++i) {
    if (x[i] == x[i + 1]) return 1001;
  }
  const uint64_t bytes = static_cast<uint64_t>(n) * sizeof(double);
  if (bytes > 0x7FFFFFFFu) return 1002;
  auto* slope = static_cast<double*>(ECMem_GlobalAlloc(static_cast<uint32_t>(bytes), 1));
  auto* diag = static_cast<double*>(ECMem_GlobalAlloc(static_cast<uint32_t>(bytes), 1));
  if (!slope || !diag) {
    ECMem_GlobalFree(slope);
    ECMem_GlobalFree(diag);
    return 1002;
  }
  auto h = [x](int32_t i) { return static_cast<double>(static_cast<int64_t>(x[i + 1]) - x[i]); };
  for (int32_t i = 0; i + 1 < n; ++i) {
    slope[i] = static_cast<double>(static_cast<int64_t>(y[i + 1]) - y[i]) / h(i);
  }
  // z holds the right-hand sides until the back substitution replaces them.
  double* r = z;
  diag[1] = 2.0 * static_cast<double>(static_cast<int64_t>(x[2]) - x[0]);
  r[1] = slope[1] - slope[0];
  // Forward elimination: each row needs the finished diag and r of the row before it.
  for (int32_t j = 2; j <= n - 2; ++j) {
    const double f = h(j - 1) / diag[j - 1];
    r[j] = (slope[j] - slope[j - 1]) - f * r[j - 1];
    diag[j] = 2.0 * static_cast<double>(static_cast<int64_t>(x[j + 1]) - x[j - 1]) - f * h(j - 1);
  }
  z[n - 1] = 0.0;
  // Runs downwards because z[j + 1] must already be final; the zero at each end makes the spline
  // natural.
  for (int32_t j = n - 2; j >= 1; --j) z[j] = (r[j] - h(j) * z[j + 1]) / diag[j];
  z[0] = 0.0;
  ECMem_GlobalFree(slope);
  ECMem_GlobalFree(diag);
  return 0;
}

int32_t EC_SplineEval(const int32_t* x, const int32_t* y, const double* z, int32_t n, int32_t a) {
  if (!x || !y || !z || n <= 2) return 0;
  // 64-bit throughout: the products of the fixed-point form pass 32 bits for
  // large second derivatives; every division still truncates towards 0.
  if (a < x[0] || a > x[n - 1]) {
    // Outside the points the line through the two nearest end points is continued. In the example,
    // 25 gives 5 * -10 / 10 + 0 = -5.
    const int32_t i = a < x[0] ? 0 : n - 2;
    const int64_t dx = static_cast<int64_t>(x[i + 1]) - x[i];
    const int64_t ref = a < x[0] ? x[0] : x[n - 1];
    const int64_t yref = a < x[0] ? y[0] : y[n - 1];
    if (dx == 0) return static_cast<int32_t>(yref);
    return static_cast<int32_t>((static_cast<int64_t>(a) - ref) * (static_cast<int64_t>(y[i + 1]) - y[i]) / dx +
                                yref);
  }
  int32_t lo = 0, hi = n - 1;
  // Finds the first point not below a; the interval starts one before it, or at 0 when a equals
  // x[0].
  while (lo < hi) {
    const int32_t mid = (lo + hi) / 2;
    if (x[mid] < a) lo = mid + 1;
    else hi = mid;
  }
  const int32_t i = lo > 0 ? lo - 1 : 0;
  const int64_t zi = Fixed(z[i]);
  const int64_t zn = Fixed(z[i + 1]);
  const int64_t t = static_cast<int64_t>(a) - x[i];
  const int64_t h = static_cast<int64_t>(x[i + 1]) - x[i];
  if (h == 0) return y[i];
  const int64_t p = 3 * zi + ((zn - zi) * t) / h;
  const int64_t q = p * t + ((static_cast<int64_t>(y[i + 1]) - y[i]) * kOne) / h;
  const int64_t r = q - (zn + 2 * zi) * h;
  // Adding 262144, half of 2^19, rounds to nearest. In the example, a = 5 gives r = 720893 and
  // about 6.875, hence 7.
  return static_cast<int32_t>((r * t + static_cast<int64_t>(y[i]) * kOne + 262144) >> 19);
}

}  // extern "C"
