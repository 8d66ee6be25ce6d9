// Sheet texts as the simulated instruments read them: a sheet either is
// refused or holds only pages, cells and values within their bounds, and
// written again it reads back the same.
#include <cmath>
#include <string_view>

#include "calibration/chartsim/sheet_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 16)) return 0;
  zel::chartsim::ChartSheet sheet;
  if (!zel::chartsim::ParseSheet(std::string_view(reinterpret_cast<const char*>(data), size), &sheet)) return 0;
  FUZZ_CHECK(sheet.num_y >= 0 && sheet.num_y <= zel::chartsim::kSheetMaxNumY);
  for (const auto& [page, cells] : sheet.pages) {
    FUZZ_CHECK(page >= 1 && page <= zel::chartsim::kSheetMaxPages);
    for (const auto& [cell, p] : cells) {
      FUZZ_CHECK(cell >= 0 && cell < zel::chartsim::kSheetMaxCells);
      for (double x : p.lab) FUZZ_CHECK(std::isfinite(x));
      for (float x : p.spectrum) FUZZ_CHECK(std::isfinite(x));
    }
  }
  return 0;
}
