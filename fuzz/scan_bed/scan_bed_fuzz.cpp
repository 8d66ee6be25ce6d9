// Control files of the scan beds: whatever the bytes, the file is refused or
// gives a bed whose pages are plain names in the bed folder, and the keys of
// simulated beds are refused or give usable scan models.
#include <cmath>

#include "fuzz/fuzz_support.h"
#include "scancorrect/scanbroker/scan_bed.h"
#include "testsupport/scansim/sim_bed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  const auto path = zel::fuzz::WriteInput("scanbed.ini", data, size);
  if (const auto bed = scanbroker::LoadBedConfig(path.parent_path())) {
    for (const auto& [number, scan] : bed->scans) {
      FUZZ_CHECK(!scan.page.empty() && scan.page.size() <= 255);
      FUZZ_CHECK(scan.page.find('/') == std::string::npos && scan.page != "..");
      FUZZ_CHECK(std::isfinite(scan.page_dpi));
    }
  }
  if (const auto sim = scansim::LoadSimBed(path.parent_path())) {
    for (const auto& [number, scan] : sim->scans) {
      FUZZ_CHECK(scan.model.scale_x > 0 && scan.model.scale_y > 0);
      FUZZ_CHECK(std::isfinite(scan.model.skew_deg));
      FUZZ_CHECK(scan.model.dust_count <= 100000);
      FUZZ_CHECK(scan.print.head_gain.size() <= 128 && scan.print.division_shift.size() <= 128);
    }
  }
  return 0;
}
