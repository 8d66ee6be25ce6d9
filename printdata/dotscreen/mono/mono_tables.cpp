/*
 * Builds the lookup tables and buffers of a monochrome job, then screens its bands with them.
 * CreateMonoTableRecord and CreateMonoBuffers come first, the latter on an engine whose page width
 * and colour count are already set. RunMonoBand then works in two passes: column kernels pack
 * source pixels into 2 x 2 cells in the block buffers, and ScreenPlanes turns those cells into
 * dots with each plane's kernel, values and matrix. Between the passes it refreshes error lines,
 * curves and gray level rows inside the shared table record, so one record serves one band at a
 * time.
 */
#include "printdata/dotscreen/mono/mono_tables.h"

#include <algorithm>
#include <cstring>

#include "printdata/dotscreen/mono/mono_band.h"

namespace zel::dotscreen {
namespace mono {
namespace {

}  // namespace

// The order of the tests picks the code: 9 planes give kBandMissing even with an ink count of 9,
// while 10 planes with 8 inks give 18.
int CheckGrayToInk(std::int32_t plane_count, const MonoInkRecord& ink) {
  if (plane_count != 8 && plane_count != 10) return kBandMissing;
  if (static_cast<std::int32_t>(ink.ink_count) != plane_count) return 18;
  if (ink.level_count != 256) return kBandMissing;
  return 0;
}

bool AcceptedInputKind(std::int32_t kind) {
  return kind == 0 || kind == 1 || kind == 2 || kind == 3 || kind == 7 || kind == 9 || kind == 10;
}

int CreateMonoTableRecord(const MonoTableInputs& in, WorkMemory* memory, MonoTableRecord** out) {
  if (!out) return kBandMissing;
  *out = nullptr;
  // A null provider is let through here. *out stays null until the last step, so a caller never
  // gets a half-filled record.
  if (!memory || !in.dot_sizes || !in.ink || !in.matrices || !in.output) return kBandMissing;
  if (int rc = CheckGrayToInk(in.plane_count, *in.ink)) return rc;
  int status = 0;
  auto* record = WorkNew<MonoTableRecord>(memory, &status);
  if (!record) return status;
  record->plane_count = in.plane_count;
  record->input_kind = in.input_kind;
  record->output_kind = in.output_kind;

  // Gray-to-ink table, columns in plane order.
  for (int g = 0; g < 256; ++g)
    for (int k = 0; k < in.plane_count; ++k) record->gray_to_ink[g][k] = in.ink->table[g][kPlaneChannel[k]];

  const bool wide = IsWideInput(in.input_kind);
  record->values = CreateMonoValueTables(in.dot_sizes, in.output, in.plane_count, memory, &status);
  if (!record->values) return status;
  if (wide) {
    record->wide_rows = static_cast<DotValue*>(WorkAllocate(
        memory, sizeof(DotValue) * kExpandedRecords * static_cast<std::size_t>(in.plane_count), true, &status));
    if (!record->wide_rows) return status;
    if (int rc = ExpandMonoValueTables(record->wide_rows, record->values, in.plane_count, in.output_kind)) return rc;
  }
  InitCurveSet(&record->curves, *in.dot_sizes, in.provider, in.provider_context);
  // RunMonoBand reads curves.levels[k] for each plane, so the curve set must cover them all.
  if (record->curves.plane_count < in.plane_count) return kBandMissing;
  for (int k = 0; k < in.plane_count; ++k) {
    // Planes reach their dot table by index and may share one. The index is checked before use,
    // and dot_rows points into record->values rather than holding a copy.
    const std::uint32_t t = record->values->colour_table[k];
    if (t >= kMaxDotTables) return kBandMissing;
    record->dot_rows[k] = record->values->tables[t].records;
    record->sizes[k] = record->values->tables[t].column_count;
    record->matrices[k] = in.matrices[k];
    if (!record->matrices[k].view.thresholds) return kBandMissing;
  }

  record->diffusion = CreateDiffusionStage(in.method, in.plane_count, static_cast<std::uint32_t>(in.page_width),
                                           in.output_kind, in.input_kind, in.kernel_set, memory, &status);
  if (!record->diffusion) return status;
  if (int rc = ChoosePlaneKernels(in.output_kind, wide, in.method, in.ink_set, in.plane_count, record->diffusion,
                                  record->kernels))
    return rc;
  *out = record;
  return 0;
}

int CreateMonoBuffers(MonoEngine* engine, std::int32_t input_kind, std::int32_t scale_code, WorkMemory* memory) {
  int status = 0;
  // Each unit covers four columns. Width 100 gives 112 >> 2 = 28 units: 448 bytes per plane for
  // separated input, with two words per cell, or 224 bytes for gray, with one word per cell.
  const std::size_t quarter = static_cast<std::size_t>(std::max(engine->page_width, 0) + 12) >> 2;
  const bool separated = IsWideInput(input_kind);
  const int buffers = separated ? std::clamp(engine->colour_count, 0, kMaxPlanes) : 1;
  for (int k = 0; k < buffers; ++k) {
    engine->block_buffers[k] = WorkAllocate(memory, quarter * (separated ? 16 : 8), true, &status);
    if (!engine->block_buffers[k]) return status;
  }
  auto* kernels = WorkNew<MonoColumnKernels>(memory, &status);
  if (!kernels) return status;
  // column_kernels is assigned only after the scale code is accepted, and RunMonoBand refuses an
  // engine where it is null.
  if (!MonoColumnPattern(scale_code, &kernels->pattern)) return kKernelRefused;
  kernels->separated = separated;
  engine->column_kernels = kernels;
  return 0;
}

// The error carried to the next line pair is dropped when a page starts:
// the generator is in its seed state only before the first band of a job or
// after a page end, as every band of a diffused job draws from it.
void StartPageIfDue(const MonoEngine& engine) {
  const MonoTableRecord& t = *engine.table_record;
  if (!t.diffusion || !engine.dither_generator) return;
  for (int w = 0; w < 4; ++w)
    if (engine.dither_generator->s[w] != kDitherSeedState.s[w]) return;
  // A size in bytes: width 100 gives 2 x 640 = 1280, or 320 error entries per buffer. The engine's
  // page width has to agree with the one given to CreateDiffusionStage.
  const std::size_t block = 2 * (4 * static_cast<std::size_t>(std::max(engine.page_width, 0)) + 240);
  for (std::int32_t* buffer : t.diffusion->buffers)
    if (buffer) std::memset(buffer, 0, block);
}

}  // namespace mono

int RunMonoBand(MonoEngine* engine, const HalftoneBand& band) {
  using namespace mono;
  if (!engine || !engine->column_kernels || !engine->table_record || !band.rows_in || !band.rows_out)
    return kBandMissing;
  MonoTableRecord& t = *engine->table_record;
  const MonoColumnKernels& ck = *engine->column_kernels;
  const int planes = t.plane_count;
  const std::int32_t phase = band.phase;
  const std::int32_t end = phase + band.width;
  // The error lines and matrices are indexed by page column.
  if (phase < 0 || band.width < 0 || band.x < 0) return kBandBadPhase;

  // Column pass.
  const std::uint8_t* upper = band.rows_in->source[0];
  // A band of one row, or one without a second source row, reads the upper row twice, so both
  // halves of its cells come from the same pixels.
  const std::uint8_t* lower = band.row_count == 2 && band.rows_in->source[1] ? band.rows_in->source[1] : upper;
  if (!upper) return kBandMissing;
  if (ck.separated) {
    std::uint32_t* rows[kMaxPlanes];
    for (int k = 0; k < planes; ++k) {
      rows[k] = static_cast<std::uint32_t*>(engine->block_buffers[k]);
      if (!rows[k]) return kBandMissing;
    }
    WideCursors cursors{reinterpret_cast<const std::uint16_t*>(upper), reinterpret_cast<const std::uint16_t*>(lower)};
    // Cells start at even page columns, so odd ends are done alone: phase 3 and width 4 give end
    // 7, hence column 3, the pair from 4 up to 6, then column 6. The cursors carry over from call
    // to call, so the three calls must stay in this order.
    if (phase & 1) WideColumnKernel(rows, cursors, ck.pattern, planes, phase, 0);
    WidePairKernel(rows, cursors, ck.pattern, planes, (phase + 1) & ~1, end & ~1);
    if (end & 1) WideColumnKernel(rows, cursors, ck.pattern, planes, end & ~1, 0);
  } else {
    // Gray input fills a single buffer that all planes read.
    auto* blocks = static_cast<std::uint32_t*>(engine->block_buffers[0]);
    if (!blocks) return kBandMissing;
    GrayCursors cursors{upper, lower};
    if (phase & 1) GrayColumnKernel(blocks, cursors, ck.pattern, phase);
    GrayPairKernel(blocks, cursors, ck.pattern, (phase + 1) & ~1, end & ~1);
    if (end & 1) GrayColumnKernel(blocks, cursors, ck.pattern, end & ~1);
  }

  // Must precede ScreenPlanes, which is handed the generator: once that has moved on, the start of
  // the page can no longer be recognised.
  StartPageIfDue(*engine);
  if (!PhaseFits(t.output_kind, static_cast<std::uint32_t>(phase))) return kBandBadPhase;
  // The provider's curves for this page line; they hold until the next band.
  if (UpdateCurves(&t.curves, band.y) != 0) return kBandMissing;

  // Per-band rows of gray input.
  const int screened = std::min(planes, 8);
  if (!ck.separated) {
    // The curves may change with each band, so the chain from gray through ink amount and curve to
    // dot values is worked out again for all 256 levels.
    for (int g = 0; g < 256; ++g)
      for (int k = 0; k < planes; ++k) t.curve_rows[g][k] = CurveValue(t.gray_to_ink[g][k], t.curves.levels[k]);
    for (int k = 0; k < screened; ++k) {
      // curve_rows is ordered by level first, so one plane's column is gathered into a contiguous
      // array.
      std::uint32_t values[256];
      for (int g = 0; g < 256; ++g) values[g] = t.curve_rows[g][k];
      BuildLevelRows(values, t.dot_rows[k], t.sizes[k], t.output_kind, t.level_rows[k]);
    }
  }

  PlaneScreen screens[kMaxPlanes]{};
  for (int k = 0; k < planes; ++k) {
    const PlaneMatrix& m = t.matrices[k];
    // Separated input passes the curve as a level table for the kernel to apply to each sample;
    // for gray it is already folded into level_rows. Those rows exist for eight planes only, so
    // planes 8 and 9 of a gray job get null values.
    screens[k] = PlaneScreen{t.kernels[k],
                             ck.separated ? t.wide_rows + static_cast<std::size_t>(k) * kExpandedRecords
                                          : (k < 8 ? t.level_rows[k] : nullptr),
                             static_cast<const std::uint32_t*>(engine->block_buffers[ck.separated ? k : 0]),
                             m.view,
                             m.e,
                             m.f,
                             m.dx,
                             m.dy,
                             ck.separated ? t.curves.levels[k] : nullptr};
  }
  MonoBand mb{};
  mb.rows[0] = band.rows_out->rows[0];
  mb.rows[1] = band.rows_out->rows[1];
  mb.plane_stride = band.plane_stride;
  mb.phase = static_cast<std::uint32_t>(phase);
  mb.width = band.width;
  mb.x = band.x;
  mb.row_count = band.row_count;
  mb.y = band.y;
  mb.output_kind = t.output_kind;
  // The generator and the error lines keep their state for the next band, so the bands of a page
  // have to run in order.
  return ScreenPlanes(mb, screens, planes, engine->dither_generator, t.diffusion);
}

}  // namespace zel::dotscreen
