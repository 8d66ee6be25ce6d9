#pragma once
// The working record of one CalibBuilder call: what the entry point, the
// input reading, the generator, the finishing steps and the check share.
#include <cstdint>
#include <vector>

// Colour table grid and dot amount table of the total ink limit; filled by
// the ink-limit inputs.
struct CBColorGrid {
  std::vector<double> values;
};
struct CBDotAmounts {
  std::vector<double> values;
};

struct CBWorkRecord {
  std::uint16_t ink_count = 0;
  std::uint16_t output_channel_count = 0;
  std::uint16_t patch_count = 0;
  std::uint16_t step_counts[16] = {};
  std::vector<std::int32_t> gradation;  // patch count x ink count, patch-major
  std::vector<double> target_lab;       // patch count x 3
  std::vector<double> measured_lab;     // patch count x 3
  std::uint16_t header_extra_length = 0;
  std::uint32_t colorimetry_method = 0;
  std::uint32_t ink_top_enabled = 0;
  std::uint16_t release_start[16] = {};  // levels
  std::uint16_t release_end[16] = {};    // levels
  std::uint16_t threshold[16] = {};      // sixteenths of a level
  std::uint32_t ink_limit_enabled = 0;
  std::uint16_t lut_input_scale = 0;
  std::uint16_t total_ink_limit = 0;
  CBColorGrid color_grid;
  CBDotAmounts dot_amounts;
  std::uint32_t extended_enabled = 0;
};
