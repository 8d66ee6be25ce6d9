#pragma once
// The calibration step: CalibBuilder (module 25) builds the correction from
// the target and the creation chart's measurement, and checks it against
// the verification chart's measurement.
#include <cstdint>
#include <string>

#include "maintenance/calibration/steps/step_plugin.h"

namespace zel::calib {

struct CalibrationFilePaths {
  char16_t resource_folder[1024] = {};
  char16_t default_target_folder[1024] = {};  // holds Grad.bin and ConvertParam.bin
  char16_t work_folder[1024] = {};            // measurements and corrections of the run
  char16_t target_file[1024] = {};
  std::uint8_t extended = 0;                  // the medium differs from the target's medium
  const std::int16_t* duty = nullptr;         // 50 values, or null
};

class CCreateCalibration {
 public:
  CCreateCalibration() = default;
  virtual ~CCreateCalibration() = default;
  CCreateCalibration(const CCreateCalibration&) = delete;
  CCreateCalibration& operator=(const CCreateCalibration&) = delete;

  int Load();
  // The correction built from work folder + "Correct.bin": its path
  // (work folder + "CorrectionBase.clb"). -1004 null arguments, -1002 no
  // plug-in, -1999 a conversion or the plug-in failed.
  int CreateCalib(std::u16string* correction, const CalibrationFilePaths* paths);
  // The colour difference of work folder + "Verify.bin" to the target, and
  // the correction's path ("CorrectionBaseEx.clb" when extended).
  int CheckCalib(std::u16string* correction, double* delta_e, const CalibrationFilePaths* paths);

 private:
  StepPlugin plugin_;
  NCBCreateCalibFn create_ = nullptr;
  NCBCheckCalibFn check_ = nullptr;
};

}  // namespace zel::calib
