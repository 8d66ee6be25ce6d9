/*
 * Converts between tenths of a millimetre and dots in tenths of the result, so that adding 5 and
 * cutting the last digit rounds half away from 0; values out of range stop at the type's limits.
 */
#include "common/unit_conversion.h"

#include <climits>
#include <cmath>

namespace {

// Truncation toward 0 that saturates instead of overflowing.
long long TruncToLL(double v) {
  if (std::isnan(v)) return 0;
  // Casting a double beyond the range is undefined, so the limit sits a little below LLONG_MAX,
  // about 9.22e18.
  if (v >= 9.2e18) return LLONG_MAX;
  if (v <= -9.2e18) return LLONG_MIN;
  return static_cast<long long>(v);
}

int TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

// The value in tenths (times 10) scaled by factor, rounded half away from
// 0 in the tenths and brought back.
int ScaleRounded(long long tenths, double factor) {
  long long v = TruncToLL(static_cast<double>(tenths) * factor);
  if (v >= 0)
    v = v > LLONG_MAX - 5 ? LLONG_MAX : v + 5;
  else
    v = v < LLONG_MIN + 5 ? LLONG_MIN : v - 5;
  return TruncToInt(static_cast<double>(v) * 0.1);
}

long long TimesTen(long long v) {
  long long out;
  if (__builtin_mul_overflow(v, 10LL, &out)) return v > 0 ? LLONG_MAX : LLONG_MIN;
  return out;
}

}  // namespace

int TenthMmToDots(int tenth_mm, int resolution) {
  if (resolution == 0) resolution = kZELDefaultResolution;
  long long product = static_cast<long long>(tenth_mm) * resolution;
  // For 100 at 360 dpi, 360000 / 254 is cut to 1417, plus 5 gives 1422, and the result is 142. The
  // product fits 64 bits, but ten times it may not, hence TimesTen.
  return ScaleRounded(TimesTen(product), 1.0 / 254.0);
}

int DotsToTenthMm(int dots, int resolution) {
  if (resolution == 0) resolution = kZELDefaultResolution;
  return ScaleRounded(TimesTen(dots), 25.4 / (resolution * 0.1));
}

int RoundHalfAway(double value) {
  return value > 0 ? TruncToInt(value + 0.5) : TruncToInt(value - 0.5);
}

bool ZELUtilIsStructVersion4(std::uint32_t version) { return version == 0x40000; }

int ScaleIndexBy16(unsigned index) { return index <= 4 ? static_cast<int>(index * 16) : -2; }
