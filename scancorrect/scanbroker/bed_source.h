#pragma once
// Where a scan bed's pictures come from. The control of a bed asks its
// source before each operation, for the resolution a set value reads back
// as, and for the picture of each scan. The library's own source serves the
// bed's page files (scan_bed.h); a program may put another source in its
// place for every bed it opens from then on.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "scancorrect/scanbroker/scan_broker.h"

namespace scanbroker {

struct BedScanRequest {
  std::uint32_t number = 0;
  std::filesystem::path page;  // the page file of the scan
  double page_dpi = 0;         // the page's resolution (never 0)
  std::uint32_t dpi_x = 0;     // the resolutions set
  std::uint32_t dpi_y = 0;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // scan pixels
};

// Progress of a picture (0..100); false: stop making it.
using BedProgress = bool (*)(void* context, std::uint32_t percent);

class SCANBROKER_EXPORT IBedSource {
 public:
  virtual ~IBedSource() = default;
  // Asked before an operation of the control (its name, e.g. "Scan"): 0
  // lets it run, any other value is its answer.
  virtual std::uint32_t Intercept(const char* operation) = 0;
  // Asked when a scan of the number is about to start: 0 or its answer.
  virtual std::uint32_t ScanStarting(std::uint32_t number) = 0;
  // The value a resolution (kPropResX, kPropResY) set to value reads back as.
  virtual std::uint32_t ReadBack(std::uint32_t property, std::uint32_t value) = 0;
  // The picture of the request, rows from the top, (right - left) x
  // (bottom - top) pixels: 0 or an error code. Called on the scan's thread;
  // when progress answers false the picture is abandoned.
  virtual std::uint32_t Render(const BedScanRequest& request, BedProgress progress, void* context,
                               std::vector<std::uint8_t>* pixels) = 0;
  // The picture is written and about to be put in place: false fails the
  // scan with kErrFile.
  virtual bool Finishing(const BedScanRequest& request) = 0;
};

// Makes the source of the bed in folder: 0, or the code CreateControl
// answers (kErrNoDevice for a bed it cannot read).
using BedSourceFactory = std::uint32_t (*)(const std::filesystem::path& folder, std::unique_ptr<IBedSource>* source);

// The factory of the beds opened from now on; null restores the page files.
SCANBROKER_EXPORT void SetBedSourceFactory(BedSourceFactory factory);

// Inside the library: the source of a bed being opened, from the factory
// set or else the bed's page files.
std::uint32_t MakeBedSource(const std::filesystem::path& folder, std::unique_ptr<IBedSource>* source);

}  // namespace scanbroker
