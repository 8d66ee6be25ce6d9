/*
 * Sets up a job's screening once and then turns bands of ink amounts into output rows.
 * CreateScreenStage checks the settings, loads the base curves, compiles the screens and picks a
 * kernel for each plane. For a band, UpdateCurves refreshes the level tables that ScreenRowPair
 * then reads, so the update has to come first for the band to see its own curves. The kernels run
 * in ink order on one generator held by the stage, which takes over the engine generator's state
 * at the start of each row pair.
 */
#include "printdata/dotscreen/screening/screen_stage.h"

#include <algorithm>
#include <cstring>

#include "printdata/dotscreen/block/block_stages.h"
#include "printdata/dotscreen/dots/dot_value_tables.h"
#include "printdata/dotscreen/screening/screen_set.h"

namespace zel::dotscreen {
namespace {

// The two kinds in which inks 0 and 1 each write a second output plane, so a band has two more
// output planes than inks.
bool SplitKind(std::int32_t kind) { return kind == 34 || kind == 66; }

void CopyBase(CurveSet* c) {
  for (std::int32_t p = 0; p < c->plane_count; ++p) std::memcpy(c->levels[p], c->base[p], sizeof c->base[p]);
}

// Floor division and remainder, so that a negative start offset still
// lands inside the matrix.
std::int64_t Mod(std::int64_t a, std::int64_t m) { return ((a % m) + m) % m; }

// The compiled sets, start offsets and kernels of the job.
int BuildScreens(ScreenStage* stage, const MergedSettings& merged, std::int32_t n, WorkMemory* memory,
                 TableSource* tables) {
  const OutputDescription& output = *merged.output->output;
  int status = 0;
  BlockValueTables* values = CreateBlockValueTables(merged.dot_sizes, &output, memory, &status);
  if (!values) return status;
  ScreenSet* set = CreateScreenSet(static_cast<std::uint32_t>(merged.screen_selection), n, kMatrixFileOrder, memory,
                                   tables, &status);
  if (!set) return status;
  // -1 stands for no table; the offsets that came with the matrix set then stay.
  if (merged.start_offsets != -1) {
    if (int rc = ApplyStartOffsets(set, static_cast<std::uint32_t>(merged.start_offsets), n, tables)) return rc;
  }
  PlaneDotValues planes[kMaxPlanes];
  for (std::int32_t p = 0; p < n; ++p) {
    const std::uint32_t t = values->colour_table[p];
    // Bounded before it picks a dot table. It also goes along as the plane's table number, which
    // lets planes share a compiled set.
    if (t >= kMaxDotTables) return kNvhtMissing;
    planes[p] = PlaneDotValues{values->tables[t].records[0].v, values->tables[t].column_count, t};
  }
  // The compiler reads both the matrix set and the dot value records that the planes point to, so
  // neither may be freed before it returns.
  if (int rc = CompileScreens(set, &stage->screens, planes, 255, n, memory)) return rc;
  if (int rc = FreeScreenSet(set, memory)) return rc;
  return FreeBlockValueTables(values, memory);
}

}  // namespace

ScreenStage* CreateScreenStage(const MergedSettings& merged, std::int32_t n, const std::uint32_t* colour_codes,
                               WorkMemory* memory, TableSource* tables, int* status) {
  if (!status) return nullptr;
  *status = kNvhtMissing;
  if (!merged.dot_sizes || !merged.output || !merged.output->output || !colour_codes || !memory || !tables) {
    return nullptr;
  }
  const OutputDescription& output = *merged.output->output;
  const DotSizeRecord& record = *merged.dot_sizes;
  if (n < 1 || n > kMaxPlanes || record.plane_count < 1 || record.plane_count > kMaxPlanes) return nullptr;
  const std::int32_t kind = output.outputBits;
  // Split kinds need two inks, because the first two both get the split kernel.
  if ((kind != 1 && kind != 2 && !SplitKind(kind)) || (SplitKind(kind) && n < 2)) {
    *status = kNvhtBadCount;
    return nullptr;
  }
  std::int32_t method = output.halftoneMethod == 0 ? 3 : output.halftoneMethod;
  if (method != 3) {
    *status = kNvhtBadCount;
    return nullptr;
  }
  auto* stage = WorkNew<ScreenStage>(memory, status);
  if (!stage) return nullptr;
  // Curve set: base curves from the dot-size record.
  InitCurveSet(&stage->curves, record, merged.output->provider, merged.output->providerContext);

  if ((*status = CheckInkCodes(merged.dot_sizes, n, colour_codes)) != 0) return nullptr;
  if ((*status = BuildScreens(stage, merged, n, memory, tables)) != 0) return nullptr;
  stage->output_kind = kind;
  stage->plane_count = n;
  for (std::int32_t p = 0; p < n; ++p) {
    stage->kernel[p] = kind == 1 ? OneBitKernel() : (SplitKind(kind) && p < 2) ? SplitKernel() : TwoBitKernel();
  }
  stage->generator = CreateGenerator(memory, status);
  if (!stage->generator) return nullptr;
  *status = 0;
  return stage;
}

int ScreenStagePageEnd(ScreenStage* stage) { return stage ? 0 : kNvhtPageEndNoEngine; }

void InitCurveSet(CurveSet* c, const DotSizeRecord& record, CurveProvider provider, void* context) {
  c->provider = provider;
  c->context = context;
  c->called = 0;
  // Clamped while still unsigned, so that a huge count cannot turn negative in the cast.
  c->plane_count = static_cast<std::int32_t>(std::min<std::uint32_t>(record.plane_count, kMaxPlanes));
  for (std::int32_t p = 0; p < c->plane_count; ++p) {
    std::memcpy(c->base[p], record.planes[p].curve, sizeof c->base[p]);
    // Pointers into the record, not copies: the record has to stay alive until the first provider
    // call has used them.
    c->planes[p] = &record.planes[p];
  }
  CopyBase(c);
}

int UpdateCurves(CurveSet* c, std::int32_t page_line) {
  if (!c) return 0;
  if (!c->provider) {
    CopyBase(c);
    return 0;
  }
  CurveRequest request{};
  if (!c->called) {
    request.plane_count = c->plane_count;
    request.planes = c->planes;
    // Set before the call, so even a provider that fails the first time is not given the planes
    // again.
    c->called = 1;
  }
  request.page_line = page_line & ~1;
  request.modulation = c->modulation;
  if (c->provider(c->context, &request) != 0) return 1;
  // A null first table means no modulation for the whole set, whatever the other entries hold; a
  // null entry further on affects just its own plane.
  if (!c->modulation[0]) {
    CopyBase(c);
    return 0;
  }
  for (std::int32_t p = 0; p < c->plane_count; ++p) {
    const std::uint32_t* m = c->modulation[p];
    const std::uint32_t* base = c->base[p];
    if (!m) {
      std::memcpy(c->levels[p], base, sizeof c->base[p]);
      continue;
    }
    for (int i = 0; i < 256; ++i) {
      // The 12-bit value becomes a level with 8 fraction bits. Example: 805 gives 12880, which is
      // level 50 and fraction 80; with base[50] = 2500 and base[51] = 2601 the result is 2500 +
      // (101 * 80 >> 8) = 2531.
      const std::uint32_t v = (m[i] & 4095) * 16;
      // From level 255 on there is no base[j + 1] to interpolate towards.
      if (v >= 65280) {
        c->levels[p][i] = base[255];
      } else {
        const std::uint32_t j = v >> 8;
        const auto step = static_cast<std::int64_t>(base[j + 1]) - static_cast<std::int64_t>(base[j]);
        c->levels[p][i] = static_cast<std::uint32_t>(static_cast<std::int64_t>(base[j]) + ((step * (v & 255)) >> 8));
      }
    }
  }
  return 0;
}

int ScreenRowPair(ScreenStage* stage, DitherGenerator* engine_generator, InkPlaneBuffer* planes,
                  const HalftoneBand& band) {
  if (!stage || !stage->generator || IsIncomplete(planes) || !engine_generator) return kNvhtMissing;
  const std::int32_t n = stage->plane_count;
  const bool split = SplitKind(stage->output_kind);
  // The planes are checked before the first kernel runs, so a missing table leaves the output rows
  // untouched.
  for (std::int32_t p = 0; p < n; ++p) {
    const CompiledScreen& set = stage->screens.sets[stage->screens.plane_set[p]];
    if (!stage->kernel[p] || !set.byte_table || !set.pattern_table) return kNvhtMissing;
  }
  const std::int32_t per_byte = stage->output_kind == 1 ? 8 : 4;
  if (band.phase < 0 || band.phase >= per_byte) return kNvhtBadRows;
  CopyGenerator(stage->generator, engine_generator);

  const std::int32_t output_planes = n + (split ? 2 : 0);
  // A one-row band points both rows at the same buffer; rows[1] is not read and may be null.
  std::uint8_t* row[2] = {band.rows_out->rows[0],
                          band.row_count == 1 ? band.rows_out->rows[0] : band.rows_out->rows[1]};
  auto plane_row = [&](std::int32_t r, std::int32_t j) { return row[r] + static_cast<std::ptrdiff_t>(j) * band.plane_stride; };
  // Output plane of ink k: with split kinds the extra planes of inks 0 and
  // 1 follow the first four inks, and inks from 4 on move up by two. With
  // fewer than four inks the extra planes follow the last ink, inside the
  // caller's planes.
  auto output_of = [&](std::int32_t k) { return split && k >= 4 ? k + 2 : k; };
  const std::int32_t first_extra = n < 4 ? n : 4;

  const std::int32_t end = band.phase + band.width;
  const std::int32_t bits = stage->output_kind == 1 ? 1 : 2;
  const bool keep_first = band.phase > 0;
  const bool keep_end = end % per_byte != 0;
  const std::int32_t end_byte = end / per_byte;
  std::uint8_t first_saved[2][kMaxPlanes + 2], end_saved[2][kMaxPlanes + 2];
  for (std::int32_t r = 0; r < 2; ++r) {
    for (std::int32_t j = 0; j < output_planes; ++j) {
      // Saved before the kernels run: they are told where the band ends but not its phase, so the
      // bits around the band are put back afterwards. end_byte is read only when the band stops
      // inside it; otherwise it lies past the band.
      if (keep_first) first_saved[r][j] = plane_row(r, j)[0];
      if (keep_end) end_saved[r][j] = plane_row(r, j)[end_byte];
    }
  }

  const std::int64_t x = band.x, y = band.y;
  for (std::int32_t p = 0; p < n; ++p) {
    const CompiledScreen& set = stage->screens.sets[stage->screens.plane_set[p]];
    const StartOffset o = stage->screens.start_offset[p];
    const std::int64_t a = set.cells_across, c = set.cell_width, d = set.cell_height;
    const std::int64_t w = c * a, h = d * set.cell_rows;
    // Each matrix width passed moves the row by row_shift, each matrix height passed moves the
    // column by column_shift. Example with a 16 x 4 matrix of 4 x 2 cells, shifts 2 and 0, offset
    // (6, 10), x 16, y 6: r = 1 * 2 + 16 = 18, matrix row 2, cell row 1; column 22 wraps to 6,
    // cell 1; start = 1 * 4 + 1 = 5.
    const std::int64_t r = ((x + o.x) / w) * set.row_shift + o.y + y;
    const std::int64_t cell_row = (Mod(r, h) & ~std::int64_t{1}) / d;
    const std::int64_t col = ((o.y + y) / h) * set.column_shift + o.x + x;
    const auto start = static_cast<std::uint32_t>(cell_row * a + Mod(col, w) / c);
    const std::int32_t j = output_of(p);
    const PlaneRows out{plane_row(0, j), plane_row(1, j)};
    const PlaneRows extra = split && p < 2 ? PlaneRows{plane_row(0, first_extra + p), plane_row(1, first_extra + p)} : PlaneRows{};
    // The plane order matters: the kernels take their seeds in turn from the one generator.
    if (stage->kernel[p](out, extra, stage->generator, &set, stage->curves.levels[p], PlaneRow(planes, p),
                         DetailBitmap(planes), start, end) != 0) {
      return kNvhtMissing;
    }
  }

  for (std::int32_t r = 0; r < 2; ++r) {
    for (std::int32_t j = 0; j < output_planes; ++j) {
      if (keep_first) {
        // Phase 3 at 2 bits per pixel gives 0x03: the last pixel of the byte is the kernel's, the
        // first three are the saved ones.
        const std::uint8_t kernel_bits = static_cast<std::uint8_t>(0xFFu >> (band.phase * bits));
        std::uint8_t& b = plane_row(r, j)[0];
        b = static_cast<std::uint8_t>((b & kernel_bits) | (first_saved[r][j] & ~kernel_bits));
      }
      if (keep_end) {
        // The mirror image: one pixel into the byte at 2 bits gives 0xC0. A band that starts and
        // ends in the same byte passes through both masks, which works because both saved copies
        // were taken before the kernels ran.
        const std::uint8_t kernel_bits = static_cast<std::uint8_t>(0xFF00u >> ((end % per_byte) * bits));
        std::uint8_t& b = plane_row(r, j)[end_byte];
        b = static_cast<std::uint8_t>((b & kernel_bits) | (end_saved[r][j] & ~kernel_bits));
      }
    }
  }
  return 0;
}

}  // namespace zel::dotscreen
