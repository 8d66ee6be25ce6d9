/*
 * Builds the 16-bit lookup tables of the balance, density and gradation corrections. Balance
 * shifts levels, density applies a power curve, and gradation samples a spline per component.
 * Setting values recomputes whole tables, so readers of Tables() do no curve arithmetic.
 */
#include "printdata/phototune/correction.h"

#include <algorithm>
#include <cmath>

namespace phototune {

namespace {

constexpr double kDefaultPoints[CColorGradation::kPoints] = {0, 64, 128, 191, 255};

// A table entry from a level 0..255; anything outside (or not a number) is
// limited first.
std::uint16_t Entry(double level) {
  // Written as a negated test so that a NaN also ends up as 0.
  if (!(level > 0.0)) return 0;
  if (level > 255.0) level = 255.0;
  return static_cast<std::uint16_t>(level * 257.0);
}

}  // namespace

void CColorBalance::BuildTable(std::int32_t value, LevelTable& table) {
  const int v = std::clamp<std::int32_t>(value, -128, 127);
  for (int i = 0; i < kLevels; ++i)
    table[i] = static_cast<std::uint16_t>(std::clamp((v + i) * 257, 0, 65535));
  if (v < 0) {
    // The top rises to full level instead of stopping short of it.
    const int a = v + 250;
    // The line aims at 256 for index 256, one past the table, so no entry overflows. With v = -6,
    // a is 244 and b is 2: entry 255 becomes 254 * 257 = 65278 instead of 63993.
    const double b = (256.0 - a) / 6.0;
    for (int i = 250; i < kLevels; ++i)
      table[i] = static_cast<std::uint16_t>((a + b * (i - 250)) * 257.0);
  }
}

void CColorBalance::Set(const std::int32_t values[kComponents]) {
  for (int c = 0; c < kComponents; ++c) BuildTable(values[c], tables_.table[c]);
}

bool CColorDensity::Set(std::int32_t value) {
  if (!Accepts(value)) return false;
  // Value 25 gives exponent 2 and maps level 128 to about 64; value -50 gives 0.5 and brightens.
  const double exponent = 1.0 / (1.0 - 0.02 * value);
  LevelTable table;
  for (int i = 0; i < kLevels; ++i)
    table[i] = static_cast<std::uint16_t>(std::pow(i / 255.0, exponent) * 65535.0);
  tables_.table.fill(table);
  return true;
}

CColorGradation::CColorGradation()
    : splines_{CSpline(kPoints, x_[0], y_[0]), CSpline(kPoints, x_[1], y_[1]),
               CSpline(kPoints, x_[2], y_[2])} {
  for (int c = 0; c < kComponents; ++c) {
    std::copy(std::begin(kDefaultPoints), std::end(kDefaultPoints), x_[c]);
    std::copy(std::begin(kDefaultPoints), std::end(kDefaultPoints), y_[c]);
  }
  Rebuild();
}

void CColorGradation::Set(const std::int32_t values[kComponents * kValuesPerComponent]) {
  for (int c = 0; c < kComponents; ++c) {
    const std::int32_t* group = values + c * kValuesPerComponent;
    for (int k = 0; k < 3; ++k) {
      // Points 0 and 4 are never written here, so the curve keeps its ends at 0 and 255.
      x_[c][k + 1] = group[k];
      y_[c][k + 1] = group[k + 3];
    }
  }
  Rebuild();
}

void CColorGradation::Rebuild() {
  for (int c = 0; c < kComponents; ++c) {
    // The splines were given the x_ and y_ arrays at construction, before these were filled, so
    // Prepare has to run after every change of the points and before Evaluate.
    splines_[c].Prepare();
    for (int i = 0; i < kLevels; ++i) tables_.table[c][i] = Entry(splines_[c].Evaluate(i));
  }
}

}  // namespace phototune
