// Set-up of a monochrome job: selectors, parameter row, gray-to-ink table,
// colour order, 511-row dot-size record with its curve adjustments, then
// the engine's buffers, column kernels, table record and generator.
#include "printdata/dotscreen/mono/mono_engine.h"

#include <memory>

#include "printdata/dotscreen/dots/level_curves.h"
#include "printdata/dotscreen/interface/colour_order.h"
#include "printdata/dotscreen/interface/job_selectors.h"
#include "printdata/dotscreen/mono/mono_band.h"
#include "printdata/dotscreen/mono/mono_tables.h"

namespace zel::dotscreen {

// Every step returns its own error at once. *out is cleared first and set only after the last
// step, so a caller never receives a half-built engine.
int CreateMonoEngine(WorkMemory* memory, TableSource* tables, const InitParams& params, MonoEngine** out) {
  using namespace mono;
  if (out) *out = nullptr;
  const SourceDescription* source = params.primary;
  const OutputDescription* output = params.output.output;
  if (!memory || !out || !source || !output) return kNvhtMissing;
  if (source->reserved0 != 0 || source->reserved11 != 0 || source->monoValue == 0) return kNvhtBadParams;

  const ParameterSelectors selectors = JobSelectors(*source, *output);
  // A scale of -1 leaves the ink table as it is, because ScaleInkTable returns early on negative
  // factors.
  const std::int32_t table_scale = TagValue(source->tags, kTagTableScale, -1);
  const auto* switch_values = static_cast<const std::uint8_t*>(FindTag(source->tags, kTagSwitchValues));
  const auto* curve_set = static_cast<const std::uint8_t*>(FindTag(source->tags, kTagCurveSet));

  ParameterBlock block{};
  if (int rc = ReadParameterRow(tables, selectors, &block)) return rc;

  int status = 0;
  // The ink record is needed only during set-up: it feeds the table record and is freed at the
  // end.
  auto* ink = WorkNew<MonoInkRecord>(memory, &status);
  if (!ink) return status;
  MonoInkSetup setup{};
  if (int rc = ReadInkResource(ink, &setup, static_cast<std::uint32_t>(block.row_key), tables)) return rc;
  // This needs the gamma base that ReadInkResource has just put in setup. Scaling follows, so the
  // ink limit is applied to unscaled amounts.
  if (int rc = BuildToneCurve(ink, setup, JobTone(output->toneValues, setup.gamma_base))) return rc;
  ScaleInkTable(ink, table_scale);

  ColourOrder order{};
  // The colour order must exist before the dot sizes are loaded, since its count and codes decide
  // which planes are filled.
  if (int rc = MakeColourOrder(selectors.ink_set_code, BlackCode(block), &order)) return rc;
  DotSizeRecord* dot_sizes = LoadMonoDotSizes(static_cast<std::uint32_t>(block.smb_table), order,
                                              selectors.output_bit_code, memory, tables, &status);
  if (!dot_sizes) return status;
  const CurveAdjustInput adjust{block.ink_table, switch_values, curve_set, block.ink_set, block.micro,
                                &order,          selectors.ink_set_code, selectors.output_bit_code};
  // The curves are adjusted in place, before the table record is built from dot_sizes.
  if (int rc = AdjustLevelCurves(dot_sizes, adjust, memory, tables)) return rc;

  auto* engine = WorkNew<MonoEngine>(memory, &status);
  if (!engine) return status;
  engine->page_width = output->pageWidth;
  engine->colour_count = order.count;
  if (!AcceptedInputKind(output->inputKind)) return kNvhtBadParams;
  if (int rc = CreateMonoBuffers(engine, output->inputKind, output->horizontalScale, memory)) return rc;
  // Stays 0 for any method but diffusion. With diffusion, 0 means that no kernel set fits the
  // resolutions and output bits, and the job is refused.
  std::int32_t kernel_set = 0;
  if (output->halftoneMethod == kDiffusionMethod) {
    kernel_set = KernelSetCode(output->horizontalResolution, output->verticalResolution, output->outputBits);
    if (kernel_set == 0) return kNvhtMissing;
  }
  if (int rc = CheckGrayToInk(order.count, *ink)) return rc;
  // The matrices live on this call's stack and start zeroed; LoadMonoScreens fills them and inputs
  // passes them on to the table record.
  PlaneMatrix matrices[kMaxPlanes]{};
  if (int rc = LoadMonoScreens(block.screen_selection, block.start_offsets, order.count, memory, tables, matrices))
    return rc;
  MonoTableInputs inputs{order.count,       selectors.ink_set_code, output->halftoneMethod,
                         kernel_set,        output->inputKind,      output->outputBits,
                         output->pageWidth, output,                 dot_sizes,
                         ink,               matrices};
  inputs.provider = params.output.provider;
  inputs.provider_context = params.output.providerContext;
  if (int rc = CreateMonoTableRecord(inputs, memory, &engine->table_record)) return rc;
  engine->dither_generator = CreateGenerator(memory, &status);
  if (!engine->dither_generator) return status;
  // The ink record may go only now that CreateMonoTableRecord has used it. If freeing fails, *out
  // stays null.
  if (int rc = WorkFree(memory, ink)) return rc;
  *out = engine;
  return 0;
}

}  // namespace zel::dotscreen
