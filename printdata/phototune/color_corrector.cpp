/*
 * Keeps up to three corrections in a map keyed by name and applies them to 3-byte pixels. A setter
 * creates its correction on first use, rebuilds that correction's tables and records the raw
 * values. Enhance then runs through the map in key order, so balance comes before density and
 * density before gradation, whatever the order of the setter calls.
 */
#include "printdata/phototune/color_corrector.h"

#include <algorithm>
#include <array>

namespace phototune {

namespace {
constexpr const char* kBalanceName = "CColorBalance";
constexpr const char* kDensityName = "CColorDensity";
constexpr const char* kGradationName = "CColorGradation";
}  // namespace

CColorCorrector::CColorCorrector() : values_(GrayParameters::Defaults()) {}

template <typename T>
T& CColorCorrector::Correction(const char* name) {
  // The cast below is unchecked, so a name must always be used with the same T.
  auto& slot = corrections_[name];
  if (!slot) slot = std::make_unique<T>();
  return static_cast<T&>(*slot);
}

void CColorCorrector::SetBalance(const std::int32_t values[kComponents]) {
  Correction<CColorBalance>(kBalanceName).Set(values);
  // Stored as given, while the table is built from the clamped value: 200 shifts by 127 but is
  // kept as 200.
  std::copy(values, values + kComponents, values_.balance.begin());
}

bool CColorCorrector::SetDensity(std::int32_t value) {
  // Tested before Correction, which would otherwise add an entry for a refused value.
  if (!CColorDensity::Accepts(value)) return false;
  Correction<CColorDensity>(kDensityName).Set(value);
  values_.density = value;
  return true;
}

void CColorCorrector::SetGradation(const std::int32_t values[18]) {
  Correction<CColorGradation>(kGradationName).Set(values);
  std::copy(values, values + values_.gradation.size(), values_.gradation.begin());
}

void CColorCorrector::Enhance(std::int32_t count, const std::uint8_t* source,
                              std::uint8_t* destination) const {
  // Chain the corrections into one 8-bit table per component.
  std::array<std::array<std::uint8_t, kLevels>, kComponents> lut;
  for (int c = 0; c < kComponents; ++c)
    for (int i = 0; i < kLevels; ++i) {
      unsigned e = static_cast<unsigned>(i) * 257u;
      // Each table is indexed by the high byte of the previous result. With balance 10, level 100
      // gives 110 * 257 = 28270, and the next correction is looked up at 110.
      for (const auto& [name, correction] : corrections_) e = correction->Tables().table[c][e >> 8];
      lut[c][i] = static_cast<std::uint8_t>(e >> 8);
    }
  for (std::int32_t p = 0; p < count; ++p) {
    const std::uint8_t* s = source + static_cast<std::size_t>(p) * 3;
    std::uint8_t* d = destination + static_cast<std::size_t>(p) * 3;
    // All three bytes are read before any is written, which lets source and destination be the
    // same buffer.
    const std::uint8_t c0 = lut[0][s[0]], c1 = lut[1][s[1]], c2 = lut[2][s[2]];
    d[0] = c0;
    d[1] = c1;
    d[2] = c2;
  }
}

}  // namespace phototune
