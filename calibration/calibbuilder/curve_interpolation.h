#pragma once
// One colour component of an ink's samples as a function of the level,
// sampled at 16 positions per level: a degree-7 least-squares polynomial,
// with a natural cubic spline, local splines and straight lines where the
// polynomial runs against the samples' trend below level 16.
#include <cstddef>
#include <vector>

namespace calib {

constexpr int kOversampling = 16;
constexpr int kCurvePositions = 256 * kOversampling;

// Scratch arrays of the spline routine; one per run.
struct SplineScratch {
  std::vector<double> second;  // second derivatives
  std::vector<double> work;    // the tridiagonal solve's right-hand side
};

// Coefficients of the degree-7 fit of the samples with six-fold end weights.
void FitPolynomial7(const double* x, const double* y, int n, double coef[8]);

// Flags (one per segment, index 1 .. n-1) of the segments below level 16
// and the one crossing it that run against their trend by more than 1.0.
// True when none is flagged.
bool CheckMonotony(const double* curve, const double* x, int n, std::vector<char>& flags);

// Natural cubic spline through (x, y): second derivatives into scratch.second.
void BuildSpline(const double* x, const double* y, int n, SplineScratch& scratch);
// Its value at level v (the interval ending at the first knot at or above v).
double EvalSpline(const double* x, const double* y, int n, const SplineScratch& scratch, double v);

// The curve of n samples sorted by level (x[0] = 0), kCurvePositions values.
void InterpolateCurve(const double* x, const double* y, int n, double* curve, SplineScratch& scratch);

}  // namespace calib
