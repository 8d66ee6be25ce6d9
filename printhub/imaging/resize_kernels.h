#pragma once
// Filter weights of the bicubic resampler: three kernels of 64 rows; row p
// holds the 10-bit weights (summing to 1024) of the source samples at X-1, X,
// X+1 and X+2 for a source position with the 6-bit fraction p/64.
#include <cstdint>

inline constexpr int kResizeKernelCount = 3;
inline constexpr int kResizeKernelRows = 64;

using ResizeKernel = std::int16_t[kResizeKernelRows][4];

struct ResizeKernelSet {
  ResizeKernel kernel[kResizeKernelCount];  // 0 soft, 1, 2 sharp
};

extern const ResizeKernelSet kResizeKernels;
