#pragma once
// The correction curve generator: for every ink, the target and the measured
// colour as functions of the level, and for each input position the position
// whose measured colour lies nearest to the target colour.
#include <array>
#include <cstdint>
#include <vector>

#include "calibration/calibbuilder/curve_interpolation.h"
#include "calibration/calibbuilder/work_record.h"

// Generator codes.
enum : int {
  GENCAL_OK = 0,
  GENCAL_ERR_ARGUMENT = 1,
  GENCAL_ERR_MEMORY = 2,
  GENCAL_ERR_NO_PAPER = 3,
  GENCAL_ERR_SAMPLES = 4,
  GENCAL_ERR_KEY = 5,
  GENCAL_ERR_ADAPTATION = 6,
};

// One entry of an ink's sample list.
struct GencalSample {
  double level;
  double lab[3];
};

class CGencal {
 public:
  static constexpr int kFullScale = 16 * 255;  // 4080

  // The paper-white adaptation constants (all 0: none).
  void SetAdaptation(double a, double b, double p0, double q0);
  void SetChannelIds(const std::int32_t* ids, int count);

  // Runs on the working record; a generator code.
  int Run(const CBWorkRecord& work);

  int InkCount() const { return ink_count_; }
  // The correction curve of an ink: kCurvePositions values, 0 to 4080.
  const std::int32_t* Curve(int ink) const { return curves_[ink].data(); }
  const std::int32_t* ChannelIds() const { return channel_ids_; }

  // Steps of a run, open for the tests.
  const std::vector<GencalSample>& TargetSamples(int ink) const { return target_samples_[ink]; }
  const std::vector<GencalSample>& MeasuredSamples(int ink) const { return measured_samples_[ink]; }

  // Position of the nearest measured colour to each target colour.
  static void SearchCurve(const double* target /* 3 x positions, planar */,
                          const double* measured /* 3 x positions, planar */, std::int32_t* curve);
  // The same with the search's arrays kept between calls.
  struct SearchScratch;
  static void SearchCurve(const double* target, const double* measured, std::int32_t* curve,
                          SearchScratch& scratch);
  // The same by comparing every pair: the reference, and the way where the
  // colours cannot be ordered.
  static void ScanCurve(const double* target, const double* measured, std::int32_t* curve);

 private:
  int BuildSamples(const CBWorkRecord& work);
  int Adapt();

  [[maybe_unused]] const int oversampling_ = calib::kOversampling;
  int ink_count_ = 0;
  const int dimension_ = 3;
  double a_ = 0, b_ = 0, p0_ = 0, q0_ = 0;
  std::int32_t channel_ids_[16] = {};
  std::vector<std::vector<GencalSample>> target_samples_;
  std::vector<std::vector<GencalSample>> measured_samples_;
  std::vector<std::vector<std::int32_t>> curves_;
};
