#pragma once
// Threshold matrices of the block engine: blue-noise ranks from the
// void-and-cluster method, stored in the 12-bit cell format (4 x 2 cells of
// eight thresholds each, every cell's thresholds ascending with the slot of
// each pixel).
#include <cstdint>
#include <vector>

namespace zel::screentables {

inline constexpr std::uint32_t kFullThreshold = 4080;

// Rank 0 to width x height - 1 of every pixel, row by row, on a torus.
// Deterministic for a seed.
std::vector<std::uint32_t> VoidAndClusterRanks(int width, int height, std::uint32_t seed);
// Threshold of each rank: 0 to 4079, spread evenly.
std::vector<std::uint16_t> RanksToThresholds(const std::vector<std::uint32_t>& ranks);
// The table bytes (total length, signature, header kind 2, the groups).
// Width a multiple of 4, height a multiple of 2.
std::vector<std::uint8_t> ThresholdMatrixTable(const std::vector<std::uint16_t>& thresholds, int width, int height);

struct ThresholdMatrix {
  int width;
  int height;
  std::vector<std::uint16_t> thresholds;  // row by row
};
// Reads a table written above back into row order; false when its header or
// groups break the cell format (4 x 2 cells, ascending groups, slot
// permutations, sizes and staggers of the required multiples).
bool ReadThresholdMatrixTable(const std::vector<std::uint8_t>& table, ThresholdMatrix* out);

}  // namespace zel::screentables
