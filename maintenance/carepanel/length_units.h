#pragma once
// The length conversions with which the maintenance pages show lengths in
// the chosen display unit and take them back from the operator.
#include <cstdint>

namespace carepanel {

// value × factor rounded to the nearest whole number, halves away from 0,
// judged on the tenths digit (the digits below it are dropped first).
std::int32_t RoundToTenth(std::int64_t value, double factor);
// Millimetres to hundredths of an inch; equally tenths of a millimetre to
// thousandths of an inch.
std::int32_t MillimetresToInchHundredths(std::int32_t value);
// Hundredths of an inch to millimetres; equally thousandths of an inch to
// tenths of a millimetre.
std::int32_t InchHundredthsToMillimetres(std::int32_t value);

}  // namespace carepanel
