#pragma once
// The three corrections of a colour corrector. Each owns one table set that
// it rebuilds whenever its values are set.
#include <array>
#include <cstdint>

#include "printdata/phototune/interrupt.h"
#include "printdata/phototune/spline.h"

namespace phototune {

class CCorrection {
 public:
  virtual ~CCorrection() = default;
  const CInterrupt& Tables() const { return tables_; }

 protected:
  CInterrupt tables_;
};

// A shift per component, each clamped to -128..127.
class CColorBalance : public CCorrection {
 public:
  void Set(const std::int32_t values[kComponents]);
  static void BuildTable(std::int32_t value, LevelTable& table);
};

// One gamma for all components: entry i = (i / 255) ^ (1 / (1 - 0.02 d)).
class CColorDensity : public CCorrection {
 public:
  // The exponent is defined and positive only below 50.
  static constexpr std::int32_t kLimit = 50;
  static bool Accepts(std::int32_t value) { return value < kLimit; }

  // False (tables untouched) when the value is refused.
  bool Set(std::int32_t value);
};

// A curve per component through (0, 0), three control points and (255, 255).
class CColorGradation : public CCorrection {
 public:
  static constexpr int kPoints = 5;
  static constexpr int kValuesPerComponent = 6;

  CColorGradation();
  CColorGradation(const CColorGradation&) = delete;
  CColorGradation& operator=(const CColorGradation&) = delete;

  // values: for component c, x1..x3 then y1..y3 at index 6c.
  void Set(const std::int32_t values[kComponents * kValuesPerComponent]);

 private:
  void Rebuild();

  double x_[kComponents][kPoints];
  double y_[kComponents][kPoints];
  std::array<CSpline, kComponents> splines_;
};

}  // namespace phototune
