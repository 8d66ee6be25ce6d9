#pragma once
// ChartMaker's three calls: the page count of a chart, one page of a
// calibration chart, and the gray chart that carries only the information
// text. Each returns 0 or a negative result code and keeps nothing.
#include "calibration/include/ncb_requests.h"

namespace zel::chart {

int QueryChartNum(const NCBDataRef* gradation, const NCBDataRef* settings, int* pages);
int MakeChart(const NCBChartRequest* request, const char16_t* output_path);
int MakeGrayChart(const NCBChartRequest* request, const char16_t* output_path);

// The result for a renderer code.
int ResultOfRenderCode(int code);

}  // namespace zel::chart
