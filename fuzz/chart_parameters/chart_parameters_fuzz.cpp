// The i1iSis chart parameter file as the plug-in reads it: a file is
// refused or gives a geometry within its bounds.
#include <string_view>

#include "calibration/meterbridge/plugins/instrument_plugs.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  zel::meter::IsisChartGeometry g;
  const std::u16string text = zel::meter::ChartParameterText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!zel::meter::ParseChartParameters(text, &g)) return 0;
  FUZZ_CHECK(g.rows >= 1 && g.rows <= 1000 && g.columns >= 1 && g.columns <= 1000);
  FUZZ_CHECK(g.total == g.rows * g.columns);
  FUZZ_CHECK(g.chart_size_x >= 0 && g.marker_to_patch <= 10000);
  return 0;
}
