#pragma once
// The band of the monochrome engine: per-band level rows of gray input, the
// start of every plane in its matrix, the choice of each plane's kernel and
// the screening of a row pair plane by plane.
#include <cstdint>

#include "printdata/dotscreen/block/dither_generator.h"
#include "printdata/dotscreen/mono/diffusion_stage.h"
#include "printdata/dotscreen/mono/plane_kernel.h"

namespace zel::dotscreen::mono {

inline constexpr int kBandMissing = 19;
inline constexpr int kBandBadPhase = 11;
inline constexpr int kKernelRefused = 20;
inline constexpr int kDotRows = 511;

// The diffusion algorithm (kernel set code) of resolutions H x V and output
// bit code B; 0 for none.
int KernelSetCode(std::int32_t h, std::int32_t v, std::int32_t bits);

// The level of plane amount a (8.8: level in bits 15 to 8) on its level
// table: L[255] at level 255, else linear between L[i] and L[i + 1].
std::uint32_t CurveValue(std::uint32_t amount, const std::uint32_t level_table[256]);

// Level rows of one plane from its 511 dot rows (n sizes in use) at the
// curve value of each gray level; running sums for output kind 2. A curve
// value of 65280 or above reads the last row.
void BuildLevelRows(const std::uint32_t curve_values[256], const DotValue* rows, std::uint32_t n, int output_kind,
                    DotValue out[256]);

// Start position of a plane at page column x and line y; E the column shift
// per vertical repetition, F the row shift per horizontal repetition,
// (dx, dy) the plane's start offset.
std::uint32_t PlaneStart(const MatrixView& m, std::int32_t e, std::int32_t f, std::int32_t dx, std::int32_t dy,
                         std::int32_t x, std::int32_t y);

// The phase lies inside the first output byte: below 8 for output kind 1,
// below 4 otherwise.
inline bool PhaseFits(int output_kind, std::uint32_t phase) { return phase < (output_kind == 1 ? 8u : 4u); }

// Kernel of every plane: matrix kernels by output kind (1 or 2) and input
// width; with method 1 the diffusion kernel serves planes 4 to 6 of ink
// sets 9 and 16. 0 or 20.
int ChoosePlaneKernels(int output_kind, bool wide_input, int method, int ink_set, int plane_count,
                       const DiffusionStage* stage, PlaneKernel kernels[10]);

struct PlaneScreen {
  PlaneKernel kernel;
  const DotValue* values;             // gray: the level rows; separated: 65535 rows
  const std::uint32_t* cells;         // the plane's cells of the row pair
  MatrixView matrix;
  std::int32_t shift_e;
  std::int32_t shift_f;
  std::int32_t dx;
  std::int32_t dy;
  const std::uint32_t* level_table;   // separated input only
};

struct MonoBand {
  std::uint8_t* rows[2];
  std::int32_t plane_stride;
  std::uint32_t phase;
  std::int32_t width;
  std::int32_t x;
  std::int32_t row_count;
  std::int32_t y;
  int output_kind;
};

// Screens planes 0 to 7 (each diffused plane draws the generator's next
// value) and clears the first bytes of planes 8 and 9 of a ten-plane job.
// 0, 11 (phase beyond the first byte) or 19.
int ScreenPlanes(const MonoBand& band, const PlaneScreen* planes, int plane_count, DitherGenerator* generator,
                 const DiffusionStage* stage);

}  // namespace zel::dotscreen::mono
