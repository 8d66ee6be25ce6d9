/*
 * Converts lengths between millimetres and inch fractions; both conversions scale in 64 bits and
 * share one rounding step.
 */
#include "maintenance/carepanel/length_units.h"

namespace carepanel {

std::int32_t RoundToTenth(std::int64_t value, double factor) {
  const auto t = static_cast<std::int64_t>(static_cast<long double>(value * 10) * static_cast<long double>(factor));
  // The bias follows the sign because of the truncation: 15 tenths give 20 / 10 = 2, -15 give -2.
  const std::int64_t biased = t >= 0 ? t + 5 : t - 5;
  return static_cast<std::int32_t>(biased / 10);  // truncates toward 0
}

std::int32_t MillimetresToInchHundredths(std::int32_t value) {
  return RoundToTenth(static_cast<std::int64_t>(value) * 1000, 1.0 / 254.0);
}

std::int32_t InchHundredthsToMillimetres(std::int32_t value) {
  return RoundToTenth(static_cast<std::int64_t>(value) * 10, 0.0254);
}

}  // namespace carepanel
