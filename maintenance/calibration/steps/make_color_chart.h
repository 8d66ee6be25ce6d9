#pragma once
// The chart step: ChartMaker (module 26) writes the chart TIFF of a chart
// kind, instrument and medium; the TIFF becomes the printer's raw image.
#include <cstdint>

#include "maintenance/calibration/print_target_info.h"
#include "maintenance/calibration/steps/step_plugin.h"

namespace zel::calib {

struct ChartParameters {
  std::int16_t chart_kind = 0;  // 2 base, 3 creation, 4 verification chart
  std::int16_t one = 1;
  std::int16_t resolution_x = 720;
  std::int16_t resolution_y = 720;
  std::int16_t media_id = 0;
  char16_t resource_folder[1024] = {};
  char16_t default_target_folder[1024] = {};
  char16_t tiff_library[1024] = {};
  char16_t chart_tiff[1024] = {};
  char16_t instrument[64] = {};
  char16_t model[64] = {};
  char16_t serial[33] = {};
  char16_t medium_name[32] = {};
  PrintTargetInfo target;
  std::int32_t width = 0;  // results: the chart image's size
  std::int32_t height = 0;
};

class CMakeColorChart {
 public:
  CMakeColorChart() = default;
  virtual ~CMakeColorChart() = default;
  CMakeColorChart(const CMakeColorChart&) = delete;
  CMakeColorChart& operator=(const CMakeColorChart&) = delete;

  int Load();
  // Writes the chart TIFF: -1004 null parameters or a preset ID the chart
  // cannot be identified by, -1002 no plug-in, -1999 an instrument outside
  // the list or a plug-in failure.
  int MakeChart(ChartParameters* parameters);
  // The TIFF as the printer's raw image: each pixel's six bytes s0..s5 as
  // s0, ~s4, s1, ~s5, s2, s3. -1004 null output, -1002 the TIFF does not
  // read, -1999 a row or the file write failed.
  int MakeRawFile(const char16_t* chart_tiff, const char16_t* raw_file, std::int32_t* width,
                  std::int32_t* height);

 private:
  StepPlugin plugin_;
  NCBQueryChartNumFn query_chart_num_ = nullptr;
  NCBMakeChartFn make_chart_ = nullptr;
};

}  // namespace zel::calib
