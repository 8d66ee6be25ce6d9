/*
 * Reduces finely sampled correction curves to 256 entries per ink and repairs their upper end.
 * FinishCurves drives the work ink by ink: sampling, straightening, the optional release of the
 * ink top, then clamping to 16 bits. The ink limit hook runs last because it needs all tables at
 * once. ConvertInkTop must have filled the record's release fields before FinishCurves uses them.
 */
#include "calibration/calibbuilder/curve_finishing.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "calibration/calibbuilder/curve_interpolation.h"
#include "calibration/calibbuilder/encode_decode.h"

namespace calib {

namespace {
constexpr int kFullScale = 16 * 255;
constexpr int kSteepStep = 16 * 1536 / 255;  // 96

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }
}  // namespace

void SampleCurve(const std::int32_t* curve, Table t) {
  for (int j = 0; j < 256; ++j) t[j] = curve[kOversampling * j];
}

int StraightenTop(Table t) {
  int j = 130;
  while (j <= 255) {
    const int step = t[j] - t[j - 1];
    if (step < 0 || step >= kSteepStep) break;
    ++j;
  }
  // A bad step at level 255 alone, or none at all, leaves the table untouched.
  if (j >= 255) return 0;
  // Least-squares line over the levels 2j - 255 .. 255.
  const int first = 2 * j - 255;
  const double m = 256 - first;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int x = first; x <= 255; ++x) {
    sx += x;
    sy += t[x];
    sxx += static_cast<double>(x) * x;
    sxy += static_cast<double>(x) * t[x];
  }
  const double mx = sx / m, my = sy / m, mxx = sxx / m, mxy = sxy / m;
  const double variance = mxx - mx * mx;
  const double g = (mxy - mx * my) / variance;
  const double c = (mxx * my - mxy * mx) / variance;
  // Subtracting f shifts the fitted line so that it passes through the existing entry at j - 1.
  const double f = c + g * (j - 1) - t[j - 1];
  // The ramp leaves from this entry and would meet the shifted line at j + 1, four steps on, where
  // the last loop takes over.
  const int base = t[j - 3];
  // The ramp stays within the full scale as the line above it does: a steep
  // top would otherwise lead it past level 255 and fall back to it after.
  for (int x = j - 3; x <= j; ++x)
    t[x] = std::min(Trunc(base + (c + g * (j + 1) - f - base) * (x - j + 3) / 4), kFullScale);
  for (int x = j + 1; x <= 255; ++x) t[x] = std::min(Trunc(c + g * x - f), kFullScale);
  return j;
}

void StraightenRange(Table t, int p, int q) {
  if (p >= q || p < 0 || q > 255) return;
  // The division drops the remainder, so t[q] can change as well: going from 100 to 110 over 4
  // levels gives steps of 2 and ends at 108.
  const int k = (t[q] - t[p]) / (q - p);
  for (int m = 1; m <= q - p; ++m) t[p + m] = t[p] + k * m;
}

void ReleaseInkTop(Table t, int l1, int l2, int d) {
  l1 = std::clamp(l1, 0, 255);
  l2 = std::clamp(l2, 0, 255);
  // Nothing is released without a threshold, or when the entry at the end level already reaches
  // it.
  if (d == 0 || l1 > l2 || t[l2] >= d) return;
  if (l2 - l1 <= 10) {
    StraightenRange(t, l1, l2);
    for (int x = l2; x <= 255; ++x) t[x] = 16 * x;
    return;
  }
  // The slope of the three levels below the start (entry 0 below level 0).
  const double a = (t[l1] - t[std::max(l1 - 3, 0)]) / 3.0;
  const int start = t[l1];
  for (int k = 1; k <= 5; ++k) t[l1 + k] = Trunc(start + k * a);
  const int v = t[l1 + 5];
  // With l1 = 200 and l2 = 230 the old slope runs on to 205, a line covers 206 to 224, and from
  // 225 the table is 16 x. The span is above 10 here, so delta is at least 1.
  const int delta = l2 - l1 - 10;
  const double b = (16.0 * (l2 - 5) - v) / delta;
  for (int k = 1; k < delta; ++k) t[l1 + 5 + k] = Trunc(v + k * b);
  for (int x = l2 - 5; x <= 255; ++x) t[x] = 16 * x;
  // Levels around both joins are straightened to soften the change of slope.
  if (l2 - l1 > 15) {
    StraightenRange(t, l1 + 3, l1 + 7);
    StraightenRange(t, l2 - 7, l2 - 3);
  }
}

void ConvertInkTop(CBWorkRecord& w, int encode_low, int encode_high, const std::uint16_t* start,
                   const std::uint16_t* end, const std::uint16_t* threshold) {
  CEncodeDecode map;
  map.Setup(encode_low, encode_high);
  for (int i = 0; i < w.output_channel_count && i < 16; ++i) {
    const int l1 = map.Map(start[i] * 255.0 / 100.0);
    w.release_start[i] = static_cast<std::uint16_t>(std::min(l1, 255));
    w.release_end[i] = static_cast<std::uint16_t>(map.Map(end[i] * 255.0 / 100.0));
    // The threshold is scaled by 16 to compare with table entries: 50 percent under the identity
    // map gives level 128, stored as 2048.
    w.threshold[i] = static_cast<std::uint16_t>(Trunc(map.Map(threshold[i] * 255.0 / 100.0) * 16.0));
  }
}

int FinishCurves(const CBWorkRecord& w, const std::int32_t* const* curves, int count, std::uint16_t* tables,
                 std::size_t output_bytes, const InkLimitHook& ink_limit) {
  if (curves == nullptr || tables == nullptr || count < 0 || count > 16 ||
      output_bytes < static_cast<std::size_t>(count) * 512)
    return FINISH_ERR_ARGUMENT;
  try {
    for (int ink = 0; ink < count; ++ink) {
      // A null curve stops the run with the tables of earlier inks already written.
      if (curves[ink] == nullptr) return FINISH_ERR_ARGUMENT;
      Table t;
      SampleCurve(curves[ink], t);
      StraightenTop(t);
      if (w.ink_top_enabled && !w.extended_enabled && w.threshold[ink] != 0)
        ReleaseInkTop(t, w.release_start[ink], w.release_end[ink], w.threshold[ink]);
      // Entries are sixteenths of a level: one outside 0 .. 4080 would wrap
      // or pass the top as a 16-bit value.
      for (int j = 0; j < 256; ++j)
        tables[ink * 256 + j] = static_cast<std::uint16_t>(std::clamp(t[j], 0, kFullScale));
    }
    if (w.ink_limit_enabled && !w.extended_enabled && ink_limit) return ink_limit(w, tables, count);
    return FINISH_OK;
  } catch (const std::bad_alloc&) {
    return FINISH_ERR_MEMORY;
  } catch (...) {
    return FINISH_ERR_OTHER;
  }
}

}  // namespace calib
