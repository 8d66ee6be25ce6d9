// The exports of the ChartMaker plug-in.
#include "calibration/chartmaker/chart_maker.h"

// C linkage keeps the exported names unmangled for lookup by name, and default visibility keeps
// them exported when the library is built with hidden symbols. Results are passed through
// unchanged.
#define CHART_EXPORT extern "C" __attribute__((visibility("default")))

CHART_EXPORT int NCBQueryChartNum(const NCBDataRef* gradation, const NCBDataRef* settings, int* pages) {
  return zel::chart::QueryChartNum(gradation, settings, pages);
}

CHART_EXPORT int NCBMakeChart(const NCBChartRequest* request, const char16_t* output_path) {
  return zel::chart::MakeChart(request, output_path);
}

CHART_EXPORT int NCBMakeGrayChart(const NCBChartRequest* request, const char16_t* output_path) {
  return zel::chart::MakeGrayChart(request, output_path);
}
