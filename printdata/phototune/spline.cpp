/*
 * Prepare solves for the second derivatives with one forward and one backward sweep, and Evaluate
 * interpolates from them. The points are held by pointer, so run Prepare before the first Evaluate
 * and again after the points change. Until then the derivatives are 0 and Evaluate follows
 * straight lines.
 */
#include "printdata/phototune/spline.h"

namespace phototune {

namespace {
constexpr double kZeroWidth = 1e-30;
}

CSpline::CSpline(int n, const double* x, const double* y)
    : n_(n), x_(x), y_(y), d2_(static_cast<std::size_t>(n), 0.0),
      work_(static_cast<std::size_t>(n - 1), 0.0) {}

void CSpline::Prepare() {
  const double* x = x_;
  const double* y = y_;
  d2_[0] = 0.0;
  work_[0] = 0.0;
  for (int k = 1; k < n_ - 1; ++k) {
    const double s = (x[k] - x[k - 1]) / (x[k + 1] - x[k - 1]);
    const double p = s * d2_[k - 1] + 2.0;
    d2_[k] = (s - 1.0) / p;
    const double slopes =
        (y[k + 1] - y[k]) / (x[k + 1] - x[k]) - (y[k] - y[k - 1]) / (x[k] - x[k - 1]);
    work_[k] = (6.0 * slopes / (x[k + 1] - x[k - 1]) - s * work_[k - 1]) / p;
  }
  d2_[n_ - 1] = 0.0;
  for (int k = n_ - 2; k >= 0; --k) d2_[k] = d2_[k] * d2_[k + 1] + work_[k];
}

double CSpline::Evaluate(double t) const {
  int lo = 0;
  int hi = n_ - 1;
  // A t outside the points ends in the first or last interval, whose cubic is then extended.
  while (hi - lo > 1) {
    const int k = (hi + lo) / 2;
    if (x_[k] > t)
      hi = k;
    else
      lo = k;
  }
  double h = x_[hi] - x_[lo];
  if (h == 0.0) h = kZeroWidth;
  const double a = (x_[hi] - t) / h;
  const double b = (t - x_[lo]) / h;
  return a * y_[lo] + b * y_[hi] + ((a * a * a - a) * d2_[lo] + (b * b * b - b) * d2_[hi]) * h * h / 6.0;
}

}  // namespace phototune
