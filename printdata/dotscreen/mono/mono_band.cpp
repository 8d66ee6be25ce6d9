/*
 * Turns a band into calls of per-plane kernels. Ahead of screening, the curve and row helpers
 * build the dot values for gray levels, and a chooser assigns each plane a matrix or diffusion
 * kernel. ScreenPlanes then checks its inputs, works out where each plane starts in its matrix,
 * fills a PlaneLine and runs the kernel. The kernel pointer is also what marks a plane as diffused
 * there, so the chooser and the screening must be given the same stage.
 */
#include "printdata/dotscreen/mono/mono_band.h"

#include <algorithm>
#include <cstring>

#include "printdata/dotscreen/mono/matrix_kernels.h"

namespace zel::dotscreen::mono {
namespace {

// Keeps the result in 0 to m - 1 for negative a, where % alone would give a negative index:
// Mod(-3, 8) is 5.
std::int64_t Mod(std::int64_t a, std::int64_t m) {
  const std::int64_t r = a % m;
  return r < 0 ? r + m : r;
}

}  // namespace

int KernelSetCode(std::int32_t h, std::int32_t v, std::int32_t bits) {
  // Widened so that 2 * V and 4 * V cannot overflow. 1200 x 600 gives 8 at 1 bit and 3 at 2 bits;
  // a ratio of 4 has a code at 2 bits alone.
  const std::int64_t H = h, V = v;
  if (bits == 1) {
    if (H == V) return 7;
    if (H == 2 * V) return 8;
    return 0;
  }
  if (bits == 2) {
    if (H == V) return 1;
    if (H == 2 * V) return 3;
    if (H == 4 * V) return 5;
  }
  return 0;
}

std::uint32_t CurveValue(std::uint32_t amount, const std::uint32_t level_table[256]) {
  const std::uint32_t i = (amount >> 8) & 0xFF;
  const std::uint32_t f = amount & 0xFF;
  // Must come before the interpolation, which would otherwise read level_table[256].
  if (i == 255) return level_table[255];
  const std::int64_t lo = level_table[i];
  const std::int64_t hi = level_table[i + 1];
  // Signed arithmetic, because a curve may fall between levels. Amount 0x1280 is level 18 and
  // fraction 128: entries 400 and 420 give 410.
  return static_cast<std::uint32_t>(lo + (hi - lo) * static_cast<std::int64_t>(f) / 256);
}

void BuildLevelRows(const std::uint32_t curve_values[256], const DotValue* rows, std::uint32_t n, int output_kind,
                    DotValue out[256]) {
  n = std::min<std::uint32_t>(n, 6);
  for (int g = 0; g < 256; ++g) {
    const std::uint32_t v = curve_values[g];
    // The value splits into a row number and a fraction in 128ths: 1000 is row 7, fraction 104.
    // Entries 40 and 50 then give 40 + (1040 + 64) / 128 = 48. Clamping both row numbers keeps the
    // last row from reading past the table.
    const std::uint32_t i = std::min<std::uint32_t>((v >> 7) & 511, kDotRows - 1);
    const std::uint32_t i1 = std::min<std::uint32_t>(i + 1, kDotRows - 1);
    const std::int64_t f = v & 127;
    DotValue row{};
    for (std::uint32_t j = 0; j < n; ++j) {
      const std::int64_t a = rows[i].v[j];
      const std::int64_t b = rows[i1].v[j];
      row.v[j] = static_cast<std::uint32_t>(a + ((b - a) * f + 64) / 128);
    }
    if (output_kind == 2) {
      // The order matters: v[1] must already include v[2] when it is added to v[0]. 5, 3, 2
      // becomes 10, 5, 2.
      row.v[1] += row.v[2];
      row.v[0] += row.v[1];
    }
    out[g] = row;
  }
}

std::uint32_t PlaneStart(const MatrixView& m, std::int32_t e, std::int32_t f, std::int32_t dx, std::int32_t dy,
                         std::int32_t x, std::int32_t y) {
  const std::int64_t W = m.width, H = m.height;
  if (W <= 0 || H <= 0) return 0;
  const std::int64_t r = ((static_cast<std::int64_t>(dx) + x) / W) * f + dy + y;
  const std::int64_t c = ((static_cast<std::int64_t>(y) + dy) / H) * e + dx + x;
  // Thresholds are stored per row pair, two to a column, so the row is made even and the column
  // doubled. With W = 8, H = 4, no shifts or offsets and x = y = 3, the result is 2 * 8 + 3 * 2 =
  // 22.
  return static_cast<std::uint32_t>((Mod(r, H) & ~std::int64_t{1}) * W + Mod(c, W) * 2);
}

int ChoosePlaneKernels(int output_kind, bool wide_input, int method, int ink_set, int plane_count,
                       const DiffusionStage* stage, PlaneKernel kernels[10]) {
  PlaneKernel matrix = nullptr;
  if (output_kind == 1) matrix = wide_input ? &MatrixLine1Bit16 : &MatrixLine1Bit8;
  if (output_kind == 2) matrix = wide_input ? &MatrixLine2Bit16 : &MatrixLine2Bit8;
  if (!matrix) return kKernelRefused;
  for (int k = 0; k < 10; ++k) kernels[k] = nullptr;
  const int planes = std::clamp(plane_count, 0, 10);
  if (method == kDiffusionMethod) {
    if (!stage || !stage->kernel) return kKernelRefused;
    if (ink_set != 9 && ink_set != 16) return kKernelRefused;
    // The other planes keep the matrix kernel, so a diffusion job still needs an output kind of 1
    // or 2.
    for (int k = 0; k < planes; ++k) kernels[k] = (k >= 4 && k <= 6) ? stage->kernel : matrix;
    return 0;
  }
  for (int k = 0; k < planes; ++k) kernels[k] = matrix;
  return 0;
}

int ScreenPlanes(const MonoBand& band, const PlaneScreen* planes, int plane_count, DitherGenerator* generator,
                 const DiffusionStage* stage) {
  if (!band.rows[0] || !planes || !generator || plane_count < 1 || plane_count > 10) return kBandMissing;
  const int screened = std::min(plane_count, 8);
  // Every screened plane is checked before the first one is drawn, so a refused call writes no row
  // and takes no value from the generator.
  for (int k = 0; k < screened; ++k)
    if (!planes[k].kernel || !planes[k].values || !planes[k].cells || !planes[k].matrix.thresholds)
      return kBandMissing;
  if (!PhaseFits(band.output_kind, band.phase)) return kBandBadPhase;

  // A single row serves as both rows of the pair, so kernels can write the lower one without a
  // special case.
  std::uint8_t* lower = band.row_count == 2 && band.rows[1] ? band.rows[1] : band.rows[0];
  for (int k = 0; k < screened; ++k) {
    const PlaneScreen& p = planes[k];
    PlaneLine line{};
    line.rows[0] = band.rows[0] + static_cast<std::ptrdiff_t>(k) * band.plane_stride;
    line.rows[1] = lower + static_cast<std::ptrdiff_t>(k) * band.plane_stride;
    line.values = p.values;
    line.cells = p.cells;
    line.matrix = p.matrix;
    line.column = band.x;
    line.count = band.width;
    line.phase = band.phase;
    line.position = PlaneStart(p.matrix, p.shift_e, p.shift_f, p.dx, p.dy, band.x, band.y);
    line.stage = stage;
    line.level_table = p.level_table;
    line.plane = k;
    // Drawn for diffused planes alone and in plane order, so the number of such planes decides how
    // far the generator advances.
    if (stage && p.kernel == stage->kernel) line.random = NextRandom(generator);
    p.kernel(line);
  }
  if (plane_count == 10) {
    const int bits = band.output_kind == 1 ? 1 : 2;
    // Counts from the start of the first byte, phase included: phase 3 and width 10 at 2 bits give
    // (26 + 7) / 8 = 4 bytes.
    const std::size_t bytes = static_cast<std::size_t>(((band.phase + band.width) * bits + 7) / 8);
    for (int k = 8; k < 10; ++k) {
      std::memset(band.rows[0] + static_cast<std::ptrdiff_t>(k) * band.plane_stride, 0, bytes);
      std::memset(lower + static_cast<std::ptrdiff_t>(k) * band.plane_stride, 0, bytes);
    }
  }
  return 0;
}

}  // namespace zel::dotscreen::mono
