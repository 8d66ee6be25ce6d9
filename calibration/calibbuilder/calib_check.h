#pragma once
// The calibration check: the mean colour difference between the target and
// the measured colours of the coloured patches, after the measured colours
// are adapted to the target's paper white.
#include <array>
#include <cstdint>
#include <vector>

#include "calibration/calibbuilder/work_record.h"

namespace calib {

// CIEDE2000 with kL = kC = kH = 1.
double DeltaE2000(const double a[3], const double b[3]);
// Euclidean distance in Lab.
double DeltaE76(const double a[3], const double b[3]);

}  // namespace calib

class CCalibPaperWhite {
 public:
  using Lab = std::array<double, 3>;

  virtual ~CCalibPaperWhite() = default;

  // The constants of the adaptation (p0 or q0 0: none).
  void SetAdaptation(double a, double b, double p0, double q0);
  // Rows of both sets from the working record: row 0 the mean paper colour,
  // row p + 1 patch p. 0, -3 no paper patch, -2 no memory.
  int Fill(const CBWorkRecord& work);
  // Adapts the measured rows to the target's paper white; 0 or -3 for
  // constants out of range.
  int Adapt();
  // Mean difference over the coloured patches (CIEDE2000 when de2000);
  // 0, or -3 when there is none.
  int MeanDifference(const CBWorkRecord& work, bool de2000, double* result) const;

  const std::vector<Lab>& Target() const { return target_; }
  const std::vector<Lab>& Measured() const { return measured_; }

 private:
  std::uint16_t patch_count_ = 0;
  std::uint16_t ink_count_ = 0;
  const std::uint16_t dimension_ = 3;
  std::vector<Lab> target_;
  std::vector<Lab> measured_;
  double a_ = 0, b_ = 0, p0_ = 0, q0_ = 0;
  double lightness_clamp_ = 1.5;
};

namespace calib {

// The whole check on a filled working record; 0 with *result set, or a code.
int CheckCalibration(const CBWorkRecord& work, bool adaptation, bool de2000, double* result);

}  // namespace calib
