#include "calibration/calibbuilder/curve_interpolation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace calib {

namespace {

// A polynomial of degree 7 summed term by term from the lowest power; the
// coefficients held apart, so that its values at many levels read no memory.
class Poly7 {
 public:
  explicit Poly7(const double coef[8])
      : c0_(coef[0]), c1_(coef[1]), c2_(coef[2]), c3_(coef[3]), c4_(coef[4]), c5_(coef[5]), c6_(coef[6]),
        c7_(coef[7]) {}
  double At(double x) const {
    double v = 0, p = 1;
    auto term = [&v, &p, x](double c) {
      v += c * p;
      p *= x;
    };
    term(c0_), term(c1_), term(c2_), term(c3_), term(c4_), term(c5_), term(c6_), term(c7_);
    return v;
  }

 private:
  double c0_, c1_, c2_, c3_, c4_, c5_, c6_, c7_;
};

// The spline's value at v in the interval ending at the knot khi (1 .. n-1).
double SplineAt(const double* x, const double* y, const SplineScratch& scratch, int khi, double v) {
  const int klo = khi - 1;
  const double h = x[khi] - x[klo];
  const double a = (x[khi] - v) / h;
  const double b = (v - x[klo]) / h;
  const auto& y2 = scratch.second;
  return a * y[klo] + b * y[khi] + ((a * a * a - a) * y2[klo] + (b * b * b - b) * y2[khi]) * (h * h) / 6.0;
}

// Knots of a spline: equal consecutive levels are taken once (a spline has
// no interval of length 0).
void UniqueKnots(const double* x, const double* y, int n, std::vector<double>& ux, std::vector<double>& uy) {
  ux.clear();
  uy.clear();
  for (int i = 0; i < n; ++i) {
    if (!ux.empty() && x[i] == ux.back()) continue;
    ux.push_back(x[i]);
    uy.push_back(y[i]);
  }
}

// Spline of the samples lo .. hi written over curve at every level from
// first to last (16 positions a level).
void WriteSpline(const double* x, const double* y, int lo, int hi, int first, int last, double* curve,
                 SplineScratch& scratch) {
  std::vector<double> ux, uy;
  UniqueKnots(x + lo, y + lo, hi - lo + 1, ux, uy);
  const int n = static_cast<int>(ux.size());
  if (n < 2) return;
  BuildSpline(ux.data(), uy.data(), n, scratch);
  // The levels rise: the knot of EvalSpline's search only moves up.
  int knot = 0;
  for (int l = std::max(first, 0); l <= last && l < 256; ++l)
    for (int m = 0; m < kOversampling; ++m) {
      const double v = l + static_cast<double>(m) / kOversampling;
      while (knot < n - 1 && ux[knot] < v) ++knot;
      curve[kOversampling * l + m] = SplineAt(ux.data(), uy.data(), scratch, std::max(knot, 1), v);
    }
}

int Pos(double x) { return static_cast<int>(kOversampling * x); }

}  // namespace

void FitPolynomial7(const double* x, const double* y, int n, double coef[8]) {
  // Sums of the powers of x (0 .. 14) and of y times x^k (0 .. 7) over the
  // samples and five more copies of the first and of the last.
  double sx[15] = {}, sy[8] = {};
  auto add = [&](double xv, double yv) {
    double p = 1;
    for (int k = 0; k < 15; ++k) {
      sx[k] += p;
      if (k < 8) sy[k] += yv * p;
      p *= xv;
    }
  };
  for (int i = 0; i < n; ++i) add(x[i], y[i]);
  for (int c = 0; c < 5; ++c) add(x[0], y[0]);
  for (int c = 0; c < 5; ++c) add(x[n - 1], y[n - 1]);

  double a[8][9];
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) a[r][c] = sx[r + c];
    a[r][8] = sy[r];
  }
  // Gaussian elimination without pivoting, then back substitution.
  for (int i = 0; i < 8; ++i)
    for (int r = i + 1; r < 8; ++r) {
      const double f = a[r][i] / a[i][i];
      for (int c = i; c < 9; ++c) a[r][c] -= f * a[i][c];
    }
  for (int i = 7; i >= 0; --i) {
    double v = a[i][8];
    for (int c = i + 1; c < 8; ++c) v -= a[i][c] * coef[c];
    coef[i] = v / a[i][i];
  }
}

bool CheckMonotony(const double* curve, const double* x, int n, std::vector<char>& flags) {
  flags.assign(static_cast<std::size_t>(std::max(n, 1)), 0);
  bool ok = true;
  for (int i = 1; i < n; ++i) {
    const int start = Pos(x[i - 1]);
    const int end = Pos(x[i]);
    double first = curve[start + 1] - curve[start];
    int trend = first > 0 ? 1 : first < 0 ? -1 : 0;
    int p = start + 1;
    // The trend is that of the first step that moves; once set, it stays.
    for (; p < end && trend == 0; ++p) {
      const double step = curve[p + 1] - curve[p];
      trend = step > 0 ? 1 : step < 0 ? -1 : 0;
    }
    // A step of more than 1 against the trend flags the segment (each value
    // read once, its step taken from the one before).
    bool against = false;
    if (trend != 0 && p < end) {
      const double* q = curve + p;
      const double* const stop = curve + end;
      double before = *q;
      while (q != stop && !against) {
        const double value = *++q;
        against = trend > 0 ? value - before < -1.0 : value - before > 1.0;
        before = value;
      }
    }
    if (against) {
      flags[i] = 1;
      ok = false;
    }
    if (end >= 255) break;  // the segment that reaches level 16 is the last examined
  }
  return ok;
}

void BuildSpline(const double* x, const double* y, int n, SplineScratch& scratch) {
  auto& y2 = scratch.second;
  auto& u = scratch.work;
  y2.assign(static_cast<std::size_t>(n), 0.0);
  u.assign(static_cast<std::size_t>(n), 0.0);
  for (int i = 1; i < n - 1; ++i) {
    const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    const double p = sig * y2[i - 1] + 2.0;
    y2[i] = (sig - 1.0) / p;
    u[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
    u[i] = (6.0 * u[i] / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
  }
  y2[n - 1] = 0.0;
  for (int k = n - 2; k >= 0; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
}

double EvalSpline(const double* x, const double* y, int n, const SplineScratch& scratch, double v) {
  // The first knot at or above v (the last when none is), and the interval
  // ending there.
  int lo = 0, hi = n - 1;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (x[mid] >= v) hi = mid;
    else lo = mid + 1;
  }
  return SplineAt(x, y, scratch, std::clamp(lo, 1, n - 1), v);
}

void InterpolateCurve(const double* x, const double* y_in, int n, double* curve, SplineScratch& scratch) {
  if (n < 2) {
    std::fill(curve, curve + kCurvePositions, n == 1 ? y_in[0] : 0.0);
    return;
  }
  // 1. The polynomial.
  double coef[8];
  FitPolynomial7(x, y_in, n, coef);
  const Poly7 poly(coef);
  // A level's positions summed into a local, copied out at once.
  for (int l = 0; l < 256; ++l) {
    double level[kOversampling];
    for (int m = 0; m < kOversampling; ++m) level[m] = poly.At(l + static_cast<double>(m) / kOversampling);
    std::memcpy(curve + kOversampling * l, level, sizeof level);
  }
  std::vector<char> poly_flags;
  if (CheckMonotony(curve, x, n, poly_flags)) return;

  // 3. The samples moved onto the polynomial, and a spline through them.
  std::vector<double> y(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) y[i] = curve[Pos(x[i])];
  std::vector<double> spline(curve, curve + kCurvePositions);
  WriteSpline(x, y.data(), 0, n - 1, static_cast<int>(x[0]), static_cast<int>(x[n - 1]), spline.data(), scratch);
  std::vector<char> flags;
  if (CheckMonotony(spline.data(), x, n, flags)) {
    std::copy(spline.begin(), spline.begin() + 256, curve);
    return;
  }

  // 5. Local splines over the segments the polynomial's check flagged.
  for (int i = 1; i < n; ++i) {
    if (!poly_flags[i]) continue;
    const int lo = std::max(0, i - 3);
    const int hi = std::min(n - 1, i + 2);
    WriteSpline(x, y.data(), lo, hi, static_cast<int>(std::trunc(x[i - 1])), static_cast<int>(std::trunc(x[i])),
                curve, scratch);
  }
  if (CheckMonotony(curve, x, n, flags)) return;

  // 6. Straight lines over the segments still flagged.
  for (int i = 1; i < n; ++i) {
    if (!flags[i]) continue;
    const int p0 = Pos(x[i - 1]), p1 = Pos(x[i]);
    for (int p = p0 + 1; p < p1; ++p)
      curve[p] = y[i - 1] + (y[i] - y[i - 1]) * (p - p0) / static_cast<double>(p1 - p0);
  }
}

}  // namespace calib
