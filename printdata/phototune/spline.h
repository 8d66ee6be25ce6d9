#pragma once
// Natural cubic spline through n points (second derivative 0 at both ends).
#include <vector>

namespace phototune {

class CSpline {
 public:
  // x and y hold n (at least 2) points each and must outlive the spline.
  CSpline(int n, const double* x, const double* y);

  // Computes the second derivatives; again after the points changed.
  void Prepare();

  // Value at t; the interval is found by bisection over x.
  double Evaluate(double t) const;

 private:
  int n_;
  const double* x_;
  const double* y_;
  std::vector<double> d2_;    // second derivatives, n values
  std::vector<double> work_;  // sweep values, n - 1 values
};

}  // namespace phototune
