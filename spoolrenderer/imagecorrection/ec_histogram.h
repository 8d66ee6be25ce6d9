#pragma once
// Histogram figures of the scene statistics: a percentile and the maxima and
// minima of a smoothed 256-bin histogram.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { EC_HIST_BINS = 256 };

// First bin at which the running sum exceeds trunc(total * percent / 100);
// 0 when none does or the histogram is null.
int32_t EC_HistPercentile(const uint32_t* histogram, uint32_t total, int32_t percent);

// Turning points of the histogram smoothed over 2 * min(smoothing, 5) + 1
// bins; pairs weaker than threshold / 10000 * total are dropped and at most
// 2 * limit points (limit within 1 ... 128) kept. Each output array needs
// room for max(clamped limit, 2) entries (128 always do). 0, or 1001 for a
// null pointer.
int EC_HistExtrema(const uint32_t* histogram, uint32_t total, int32_t smoothing, int32_t threshold,
                   int32_t limit, int32_t* max_count, int32_t* max_positions, uint32_t* max_counts,
                   int32_t* min_count, int32_t* min_positions, uint32_t* min_counts);

#ifdef __cplusplus
}
#endif
