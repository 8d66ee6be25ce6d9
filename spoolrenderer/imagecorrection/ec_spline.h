#pragma once
// Natural cubic spline through integer points, evaluated in fixed point
// (values held as 2^19 fractions).
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { EC_SPLINE_MAX_POINTS = 24 };

// z receives n values (second derivatives / 6, both ends 0).
// 0; 1001 bad input (null, n <= 2, equal neighbouring x); 1002 no memory.
int EC_SplineSetup(const int32_t* x, const int32_t* y, double* z, int32_t n);
// Value at a; linear beyond the end points; 0 for null arrays or n <= 2.
int32_t EC_SplineEval(const int32_t* x, const int32_t* y, const double* z, int32_t n, int32_t a);

#ifdef __cplusplus
}
#endif
