#pragma once
// Threshold matrices of the block engine: blue-noise ranks from the
// void-and-cluster method, stored in the 12-bit cell format (4 x 2 cells of
// eight thresholds each, every cell's thresholds ascending with the slot of
// each pixel).
#include <cstdint>
#include <vector>

namespace zel::screentables {

inline constexpr std::uint32_t kFullThreshold = 4080;

// How the matrix tiles the page and how wide its energy kernel gets.
struct VoidAndClusterShape {
  // Rows the next tile to the right starts further down (the matrix's row
  // stagger): the search wraps the same way, so the seams stay blue.
  int row_shift = 0;
  // Columns the next tile below is shifted by (the column stagger;
  // at most one of the two staggers is set). A row of the page then reads
  // one row of the matrix only, which keeps the screening's working set
  // small on wide pages.
  int column_shift = 0;
  // Width (sigma, pixels) of the Gaussian the dots are spread by: the
  // scale over the square root of the minority share (dots or holes),
  // within the bounds. Wider kernels keep a level smoother over larger
  // distances.
  double sigma_scale = 0.474;  // 1.5 at a tenth of the pixels
  double min_sigma = 0.6;
  double max_sigma = 2.5;
  // A second, wider Gaussian of a fixed width added with this weight (0:
  // none): it evens the density out over distances of ten pixels and more
  // while the first keeps the dots' fine spacing.
  double broad_sigma = 0;
  double broad_weight = 0;
  // Share of the pixels in the prototype (the ranks below it are taken
  // away from it, those above it fill its voids).
  double prototype_share = 0.1;
};
// Rank 0 to width x height - 1 of every pixel, row by row, on a torus
// (sheared by the row or the column shift). Deterministic for a seed.
std::vector<std::uint32_t> VoidAndClusterRanks(int width, int height, std::uint32_t seed,
                                               const VoidAndClusterShape& shape = {});
// Threshold of each rank: 0 to 4079, spread evenly.
std::vector<std::uint16_t> RanksToThresholds(const std::vector<std::uint32_t>& ranks);
// The table bytes (total length, signature, header kind 2, the groups).
// Width and column shift multiples of 4, height and row shift multiples of
// 2, at most one of the shifts set.
std::vector<std::uint8_t> ThresholdMatrixTable(const std::vector<std::uint16_t>& thresholds, int width, int height,
                                               int row_shift = 0, int column_shift = 0);

struct ThresholdMatrix {
  int width;
  int height;
  int row_shift = 0;     // rows the tile to the right starts further down
  int column_shift = 0;  // columns the tile below is shifted by
  std::vector<std::uint16_t> thresholds;  // row by row
};
// Reads a table written above back into row order; false when its header or
// groups break the cell format (4 x 2 cells, ascending groups, slot
// permutations, sizes and staggers of the required multiples).
bool ReadThresholdMatrixTable(const std::vector<std::uint8_t>& table, ThresholdMatrix* out);

}  // namespace zel::screentables
