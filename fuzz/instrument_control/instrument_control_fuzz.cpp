// Control files of the simulated instruments: a file is refused or gives
// values within their ranges.
#include <string_view>

#include "calibration/meterbridge/instruments/sim_instrument.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zel::meter::sim::Control c;
  if (!zel::meter::sim::ParseControl(std::string_view(reinterpret_cast<const char*>(data), size), &c)) return 0;
  FUZZ_CHECK(c.auto_button_ms >= -1 && c.lost_after >= -1 && c.short_strip >= 0 && c.chart_after_ms >= 0);
  FUZZ_CHECK(c.device_type.size() <= 64 && c.serial.size() <= 64 && c.filter.size() <= 64);
  FUZZ_CHECK(c.sheets.size() <= 99);
  return 0;
}
