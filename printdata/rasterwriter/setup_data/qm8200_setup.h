#pragma once
// The print set-up resources (type 4000) of the QM-8200, authored
// here; README.md beside this file explains every value.
#include <cstdint>
#include <map>
#include <vector>

namespace zel::rstr {

inline constexpr std::uint32_t kSetupResourceType = 4000;

// Resource id to bytes: 256 head, 257 colours, 258 command parameters,
// 512 print modes, 513 pass patterns.
std::map<std::uint32_t, std::vector<std::uint8_t>> Qm8200SetupResources();

// Print modes the data holds, for callers and tests.
struct Qm8200Mode {
  std::uint8_t number;
  std::uint16_t horizontal_resolution;
  std::uint16_t vertical_resolution;
  std::uint16_t passes;  // horizontal passes, also passes per raster line
  std::uint16_t split;   // horizontal resolution over the pass resolution
  std::uint16_t bits_per_dot;
  std::int8_t threshold;
  bool long_form;
  std::uint16_t features;  // of the job kind 2 sub-mode; the others have 0
  std::uint16_t row_step;  // raster lines between the nozzle rows of consecutive colours
};
const std::vector<Qm8200Mode>& Qm8200Modes();

}  // namespace zel::rstr
