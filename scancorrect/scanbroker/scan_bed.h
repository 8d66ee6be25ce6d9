#pragma once
// The control file of a simulated scan bed, "scanbed.ini" in the bed folder:
//   [Bed]    ResXMin ResXMax ResYMin ResYMax Sources SourceState
//            ReadBackResX ReadBackResY (0: the value set is kept)
//   [Fail]   <operation>=code (InitDevice, ClaimDevice, FeedPaper, ClearPaper,
//            Scan, StopScan, GetProperty, SetProperty, GetCapabilityCurrent,
//            CreateControl); BusyCalls=n (0x5007 from the next n calls);
//            ErrorAtPercent=k with ErrorCode=c (an error event at k per cent);
//            NeverFinish=1 (the scan never ends)
//   [Scan<n>] Page (a file of the bed folder) PageDpi (0: the X resolution
//            set) and the scan model, at the X and Y resolution set:
//            Skew ScaleX ScaleY OffsetX OffsetY (mm) Travel (pixels)
//            TravelPeriod (mm) Lamp BedWidth (mm) Noise Dust DustRadius Seed,
//            and the print model: HeadGain (list) Feed DivisionRows
//            DivisionShift (list)
// Numbers take the C forms (decimal, 0x hex); a value that is no number
// makes the file unreadable.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "testsupport/scansim/print_model.h"
#include "testsupport/scansim/scan_model.h"

namespace scanbroker {

struct BedScan {
  std::string page;  // file name in the bed folder
  double page_dpi = 0;
  scansim::ScanModel model;
  scansim::PrintModel print;
  std::uint32_t busy = 0;  // calls of this scan answered busy before it starts
};

struct BedConfig {
  std::uint32_t res_x_min = 75, res_x_max = 2400, res_y_min = 75, res_y_max = 2400;
  std::uint32_t sources = 0x1;
  std::uint32_t source_state = 0;
  std::uint32_t read_back_x = 0, read_back_y = 0;
  std::map<std::string, std::uint32_t> fail;  // operation -> code
  std::uint32_t busy_calls = 0;
  std::uint32_t error_at_percent = 0;
  std::uint32_t error_code = 0;
  bool never_finish = false;
  std::map<std::uint32_t, BedScan> scans;
};

// The folder of a device: null for a name that is no plain file name.
std::optional<std::filesystem::path> BedFolder(const char* device_name);
// The control file of the folder; nullopt when it is missing or broken.
std::optional<BedConfig> LoadBedConfig(const std::filesystem::path& folder);

}  // namespace scanbroker
