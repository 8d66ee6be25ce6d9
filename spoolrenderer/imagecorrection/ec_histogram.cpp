/*
 * Finds a percentile bin and the alternating maxima and minima of a 256-bin histogram. The extrema
 * search smooths the counts, takes slopes, and lists the points where the slope changes sign. It
 * then thins that list by removing neighbouring points in pairs, so that maxima and minima keep
 * alternating and an index's parity tells which is which. The functions share no state, and the
 * work arrays live for one call.
 */
#include "spoolrenderer/imagecorrection/ec_histogram.h"

#include <cmath>

#include "spoolrenderer/imagecorrection/ec_memory.h"

namespace {

int Sign(int64_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Amplitude between two listed positions, measured on the smoothed counts.
int64_t Diff(const int64_t* m, int32_t a, int32_t b) {
  const int64_t d = m[a] - m[b];
  return d < 0 ? -d : d;
}

// Removes entries at and at + 1 together, which keeps the alternation: removing at 1 from a, b, c,
// d leaves a, d.
void RemovePair(int32_t* list, int32_t& count, int32_t at) {
  for (int32_t i = at; i + 2 < count; ++i) list[i] = list[i + 2];
  count -= 2;
}

}  // namespace

extern "C" {

// With total 1000 and percent 5 the limit is 50; bins of 30, 20 and 1 sum to 30, 50 and 51, so the
// answer is bin 2. The sum must exceed the limit, not just reach it.
int32_t EC_HistPercentile(const uint32_t* histogram, uint32_t total, int32_t percent) {
  if (!histogram) return 0;
  const double limit_d = std::trunc(static_cast<double>(total) * percent / 100.0);
  // Negative limits compare as large unsigned values, as the sum does.
  const uint32_t limit = limit_d >= 0 ? static_cast<uint32_t>(limit_d)
                                      : static_cast<uint32_t>(static_cast<int64_t>(limit_d));
  uint64_t sum = 0;
  for (int32_t i = 0; i < EC_HIST_BINS; ++i) {
    sum += histogram[i];
    if (sum > limit) return i;
  }
  return 0;
}

int EC_HistExtrema(const uint32_t* histogram, uint32_t total, int32_t smoothing, int32_t threshold,
                   int32_t limit, int32_t* max_count, int32_t* max_positions, uint32_t* max_counts,
                   int32_t* min_count, int32_t* min_positions, uint32_t* min_counts) {
  if (!histogram || !max_count || !max_positions || !max_counts || !min_count || !min_positions ||
      !min_counts) {
    return 1001;
  }
  auto* m = static_cast<int64_t*>(ECMem_GlobalAlloc(EC_HIST_BINS * sizeof(int64_t), 1));
  auto* d = static_cast<int64_t*>(ECMem_GlobalAlloc(EC_HIST_BINS * sizeof(int64_t), 1));
  auto* list = static_cast<int32_t*>(ECMem_GlobalAlloc((EC_HIST_BINS + 2) * sizeof(int32_t), 1));
  if (!m || !d || !list) {
    ECMem_GlobalFree(m);
    ECMem_GlobalFree(d);
    ECMem_GlobalFree(list);
    return 0;
  }
  // Centred box filter; the ends repeat the nearest smoothed value.
  const int32_t k = smoothing < 0 ? 0 : (smoothing > 5 ? 5 : smoothing);
  const int32_t window = 2 * k + 1;
  for (int32_t i = 0; i <= 255 - 2 * k; ++i) {
    uint64_t sum = 0;
    for (int32_t j = 0; j < window; ++j) sum += histogram[i + j];
    m[k + i] = static_cast<int64_t>(sum / static_cast<uint64_t>(window));
  }
  for (int32_t i = 256 - k; i <= 255; ++i) m[i] = m[255 - k];
  for (int32_t i = 0; i < k; ++i) m[i] = m[k];

  for (int32_t i = 0; i <= 254; ++i) d[i] = m[i + 1] - m[i];
  d[255] = d[254];

  // Turning points: the first slope, every change of sign, the end.
  int32_t count = 0;
  int32_t first = -1;
  for (int32_t i = 0; i <= 254; ++i) {
    if (d[i] != 0) {
      first = i;
      break;
    }
  }
  bool first_is_max = false;
  if (first < 0) {
    // A flat histogram has no slope; it ends up as one maximum at 255 and no minimum.
    list[count++] = 255;
  } else {
    // Set when the first slope rises. Entry 0 is then a minimum and the maxima sit at odd indexes;
    // a falling start puts them at even ones.
    first_is_max = d[first] > 0;
    list[count++] = first;
    int32_t prev = first;
    int32_t last = first;
    for (int32_t j = first + 1; j <= 254; ++j) {
      if (d[j] == 0) continue;
      // Flat bins are skipped, so a turn is placed midway between the slopes around it: slopes at
      // 10 and 20 give 15.
      if (Sign(d[j]) != Sign(d[prev])) list[count++] = (j + prev + 1) / 2;
      prev = j;
      last = j;
    }
    int32_t end = last + 1;
    if (end <= list[count - 1]) end = 255;
    list[count++] = end;
  }

  const int32_t clamped = limit < 1 ? 1 : (limit > 128 ? 128 : limit);
  const int32_t keep = 2 * clamped;

  // Pairs whose amplitude stays under the threshold go.
  const double amp_d = std::trunc(static_cast<double>(threshold) / 10000.0 * total);
  const int64_t amp = static_cast<int64_t>(amp_d);
  for (int32_t v = 1; v < count - 2;) {
    // After a removal v stays, because a new pair has moved to that index. The loop bounds keep
    // both end points out of it.
    if (Diff(m, list[v + 1], list[v]) < amp) RemovePair(list, count, v);
    else ++v;
  }
  // Then the weakest pair until the limit holds; the two ends stay.
  while (count > keep) {
    int32_t best = -1;
    int64_t best_diff = 0;
    for (int32_t c = 1; c <= count - 3; ++c) {
      const int64_t diff = Diff(m, list[c + 1], list[c]);
      if (best < 0 || diff < best_diff) {
        best = c;
        best_diff = diff;
      }
    }
    if (best < 0) break;  // only the ends and one point are left
    RemovePair(list, count, best);
  }

  const int32_t max_parity = first_is_max ? 1 : 0;
  int32_t nmax = 0, nmin = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t pos = list[i];
    if ((i & 1) == max_parity) {
      max_positions[nmax] = pos;
      // The reported counts are those of the original histogram; smoothing decides just the
      // positions.
      max_counts[nmax] = histogram[pos];
      ++nmax;
    } else {
      min_positions[nmin] = pos;
      min_counts[nmin] = histogram[pos];
      ++nmin;
    }
  }
  *max_count = nmax;
  *min_count = nmin;
  ECMem_GlobalFree(m);
  ECMem_GlobalFree(d);
  ECMem_GlobalFree(list);
  return 0;
}

}  // extern "C"
