#pragma once
// One chart of a calibration run: printed, measured and calibrated as one.
#include <cstdint>

namespace zel::calib {

struct PrintTargetInfo {
  std::int32_t media = 0;  // media ID of the chart
  std::int32_t mode = 0;   // 1 Standard (720 dpi), 2 Quality (1440 dpi)
  std::int32_t width = 0;  // pixel size of the chart image
  std::int32_t height = 0;
  std::uint8_t printed = 0;         // the chart's print order completed
  std::uint8_t shared = 0;          // uses the chart of its adjust-data medium
  std::int32_t adjust_media = 0;    // media ID of the adjust data (mode 0)
  std::int32_t base_media = 0;      // media ID of the base data (mode 1)
  char16_t chart_image[512] = {};   // the raw chart image
  char16_t correction_file[512] = {};  // correction built for this target
};

}  // namespace zel::calib
