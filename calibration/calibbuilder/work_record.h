#pragma once
// The working record of one CalibBuilder call: what the entry point, the
// input reading, the generator, the finishing steps and the check share.
#include <cstdint>
#include <vector>

// Colour table grid of the total ink limit: per point of a 17 x 17 x 17
// grid, 16 bytes of which the first out_dim hold the table's outputs in the
// builder's ink order; point (i, j, k) at (17 i + j) x 17 + k.
struct CBColorGrid {
  static constexpr int kAxisPoints = 17;
  static constexpr int kPoints = kAxisPoints * kAxisPoints * kAxisPoints;
  static constexpr int kBytesPerPoint = 16;
  int out_dim = 0;
  std::vector<std::uint8_t> values;  // kPoints x kBytesPerPoint when filled
};
// Dot amount table: per ink of the builder's order, the ink laid at each
// level (weighted dot quantities).
struct CBDotAmounts {
  int ink_count = 0;
  int level_count = 0;
  std::uint32_t ink_codes[16] = {};  // as the dot LUT lists them
  std::vector<std::vector<double>> rows;  // ink_count rows of level_count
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
