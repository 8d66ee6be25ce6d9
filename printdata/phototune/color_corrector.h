#pragma once
// The colour corrector behind a PhotoTune handle: the corrections set so far,
// applied in the order of their names, and the values last given to them.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "printdata/phototune/correction.h"
#include "printdata/phototune/gray_data.h"

namespace phototune {

class CColorCorrector {
 public:
  CColorCorrector();

  void SetBalance(const std::int32_t values[kComponents]);
  // False (nothing changed) when the density is refused.
  bool SetDensity(std::int32_t value);
  void SetGradation(const std::int32_t values[18]);

  // count pixels of 3 bytes; source and destination may be the same.
  void Enhance(std::int32_t count, const std::uint8_t* source, std::uint8_t* destination) const;

  // Balance, density and gradation as last given (defaults for the unset).
  const GrayParameters& Values() const { return values_; }

 private:
  template <typename T>
  T& Correction(const char* name);

  std::map<std::string, std::unique_ptr<CCorrection>> corrections_;
  GrayParameters values_;
};

}  // namespace phototune
