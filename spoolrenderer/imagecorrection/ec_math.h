#pragma once
// Small integer and fixed-point routines of the kernels.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t EC_ISqrt(int32_t value);
double EC_Cube(double x);
double EC_CubeRoot(double x);

#ifdef __cplusplus
}
#endif
