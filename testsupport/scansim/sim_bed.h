#pragma once
// Simulated scan beds: the scanner-manager library's bed source that scans
// each page file through the scan and print models and injects failures,
// read from the keys of "scanbed.ini" beyond those of the page files:
//   [Bed]    ReadBackResX ReadBackResY (0: the value set is kept)
//   [Fail]   <operation>=code (InitDevice, ClaimDevice, FeedPaper, ClearPaper,
//            Scan, StopScan, GetProperty, SetProperty, GetCapabilityCurrent,
//            CreateControl); BusyCalls=n (0x5007 from the next n calls);
//            ErrorAtPercent=k with ErrorCode=c (an error event at k per cent);
//            NeverFinish=1 (the scan never ends)
//   [Scan<n>] Busy (calls of this scan answered busy before it starts), the
//            scan model at the X and Y resolution set: Skew ScaleX ScaleY
//            OffsetX OffsetY (mm) Travel (pixels) TravelPeriod (mm) Lamp
//            BedWidth (mm) Noise Dust DustRadius Seed, and the print model:
//            HeadGain (list) Feed DivisionRows DivisionShift (list)
// Each finished scan leaves the values applied in "truth_<n>.txt" of the
// bed folder.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "scancorrect/scanbroker/bed_source.h"
#include "testsupport/scansim/print_model.h"
#include "testsupport/scansim/scan_model.h"

namespace scansim {

struct SimBedScan {
  ScanModel model;
  PrintModel print;
  std::uint32_t busy = 0;  // calls of this scan answered busy before it starts
};

struct SimBed {
  std::uint32_t read_back_x = 0, read_back_y = 0;
  std::map<std::string, std::uint32_t> fail;  // operation -> code
  std::uint32_t busy_calls = 0;
  std::uint32_t error_at_percent = 0;
  std::uint32_t error_code = 0;
  bool never_finish = false;
  std::map<std::uint32_t, SimBedScan> scans;
};

// The simulation keys of the folder's control file; nullopt when it is
// missing or they are broken.
std::optional<SimBed> LoadSimBed(const std::filesystem::path& folder);

// The bed source factory of simulated beds.
std::uint32_t MakeSimBedSource(const std::filesystem::path& folder,
                               std::unique_ptr<scanbroker::IBedSource>* source);

// Every scan bed opened from now on is simulated. Programs that link
// zelscansim_beds have this done before main.
void UseSimulatedScanBeds();

}  // namespace scansim
