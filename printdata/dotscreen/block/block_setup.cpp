/*
 * Turns the job's source and output descriptions into a ready block engine. SetUpSource builds one
 * settings record per source, each step using results of the one before; MergeSettings gathers
 * what the engine's parts need, nearly all of it from the primary source. CreateBlockEngine then
 * makes the parts from that merge and frees the settings records last, because the merge and the
 * colour order point into them. The first error ends the set-up, and the caller's pointer stays
 * null until all has succeeded.
 */
#include "printdata/dotscreen/block/block_setup.h"

#include "printdata/dotscreen/block/block_stages.h"
#include "printdata/dotscreen/dots/level_curves.h"
#include "printdata/dotscreen/interface/colour_order.h"
#include "printdata/dotscreen/interface/job_selectors.h"

namespace zel::dotscreen {

int SetUpSource(WorkMemory* memory, TableSource* tables, const SourceDescription* source,
                const OutputDescription* output, std::uint32_t extra, SourceSettings** out) {
  if (!source || !output || !memory || !out) return kNvhtMissing;
  *out = nullptr;
  if (source->reserved0 != 0 || source->reserved11 != 0) return kNvhtBadParams;
  int status = 0;
  auto* s = WorkNew<SourceSettings>(memory, &status);
  if (!s) return status;
  // These plain fields are filled first because CreateColourTable and ScaleColourTable below are
  // given the whole record.
  s->brightness = source->brightness;
  s->contrast = source->contrast;
  s->saturation = source->saturation;
  s->strength[0] = source->redStrength;
  s->strength[1] = source->greenStrength;
  s->strength[2] = source->blueStrength;
  const std::int32_t gamma = TagValue(source->tags, kTagGamma, -1);
  // A gamma tag of 0 is treated like an absent one, so later steps have a single value, -1, for
  // "not given".
  s->gamma = gamma == 0 ? -1 : gamma;
  s->source_mode = source->sourceMode;
  s->tone_record = nullptr;
  s->extra = extra;
  s->table_scale = TagValue(source->tags, kTagTableScale, -1);
  s->switch_values = static_cast<const std::uint8_t*>(FindTag(source->tags, kTagSwitchValues));
  s->curve_set = static_cast<const std::uint8_t*>(FindTag(source->tags, kTagCurveSet));
  s->selectors = JobSelectors(*source, *output, &s->document_type);

  // The selectors pick the parameter row, and the row supplies the keys for the rest: row_key for
  // the colour table, the black code for the colour order, smb_table for the dot sizes. The steps
  // cannot change places.
  if (int rc = ReadParameterRow(tables, s->selectors, &s->block)) return rc;
  const std::int32_t ink_set = s->selectors.ink_set_code;
  s->profile = CreateColourTable(s, static_cast<std::uint32_t>(s->block.row_key), ink_set, memory, tables, &status);
  if (!s->profile) return status;
  if (int rc = ScaleColourTable(s->profile, s, s->table_scale, s->extra, memory)) return rc;
  if (int rc = MakeColourOrder(ink_set, BlackCode(s->block), &s->colour_order)) return rc;
  s->dot_sizes = MakeDotSizeRecord(static_cast<std::uint32_t>(s->block.smb_table), s->colour_order,
                                   s->selectors.output_bit_code, memory, tables, &status);
  if (!s->dot_sizes) return status;
  const CurveAdjustInput adjust{s->block.ink_table, s->switch_values,      s->curve_set,
                                s->block.ink_set,   s->block.micro,        &s->colour_order,
                                ink_set,            s->selectors.output_bit_code};
  // Works on the dot-size record just made, so it has to come after the colour order and the dot
  // sizes.
  if (int rc = AdjustLevelCurves(s->dot_sizes, adjust, memory, tables)) return rc;
  *out = s;
  return 0;
}

// The result borrows: output points into params and colour_order into primary, so both must
// outlive it. A second source contributes nothing but its colour profile.
MergedSettings MergeSettings(const InitParams& params, SourceSettings& primary, const SourceSettings* second) {
  MergedSettings merged{};
  merged.output = &params.output;
  merged.primary_profile = primary.profile;
  merged.second_profile = second ? second->profile : nullptr;
  merged.two_sources = second ? 1 : 0;
  merged.dot_sizes = primary.dot_sizes;
  merged.screen_selection = primary.block.screen_selection;
  merged.start_offsets = primary.block.start_offsets;
  merged.ubec_extbl = primary.block.ubec_extbl;
  merged.halftone_table = primary.block.halftone_table;
  merged.colour_order = &primary.colour_order;
  return merged;
}

std::int32_t BlackIndex(const ColourOrder& order) {
  // Bounded by kMaxPlanes as well as by count, so a count that is too large cannot read past the
  // codes. The first match wins: codes 1, 2, 3, 0 give index 3.
  for (std::int32_t i = 0; i < order.count && i < kMaxPlanes; ++i)
    if (order.codes[i] == 0 || order.codes[i] == 12) return i;
  return -1;
}

int CreateBlockEngine(WorkMemory* memory, TableSource* tables, const InitParams& params, BlockEngine** out) {
  if (!memory || !out) return kNvhtMissing;
  *out = nullptr;
  const OutputDescription* output = params.output.output;
  SourceSettings* primary = nullptr;
  SourceSettings* second = nullptr;
  // Also rejects a null output description, which is why output can be dereferenced further down
  // without a check of its own.
  if (int rc = SetUpSource(memory, tables, params.primary, output, params.primaryExtra, &primary)) return rc;
  // Only the exact value 1 brings in the second source; with any other value it is ignored.
  if (params.twoSources == 1) {
    if (int rc = SetUpSource(memory, tables, params.second, output, params.secondExtra, &second)) return rc;
  }

  const MergedSettings merged = MergeSettings(params, *primary, second);

  int status = 0;
  auto* engine = WorkNew<BlockEngine>(memory, &status);
  if (!engine) return status;
  engine->page_width = output->pageWidth;
  const ColourOrder& order = primary->colour_order;
  // The buffer's plane count, both stages and the black index all come from this one colour order,
  // so plane numbers mean the same in every part.
  engine->ink_plane_buffer = CreateInkPlaneBuffer(engine->page_width, order.count, memory, &status);
  if (!engine->ink_plane_buffer) return status;
  engine->separation_stage = CreateSeparationStage(merged, order.count, order.codes, memory, &status);
  if (!engine->separation_stage) return status;
  engine->screen_stage = CreateScreenStage(merged, order.count, order.codes, memory, tables, &status);
  if (!engine->screen_stage) return status;
  engine->dither_generator = CreateGenerator(memory, &status);
  if (!engine->dither_generator) return status;
  engine->post_pass = CreatePostPass(*output, order.count, BlackIndex(order), memory, &status);
  if (!engine->post_pass) return status;

  // Only now may the settings go: order and merged.colour_order point into primary, and
  // CreatePostPass was the last to need them. The profiles and the dot-size record are separate
  // objects that were passed on to the stages.
  if (int rc = WorkFree(memory, primary)) return rc;
  if (second) {
    if (int rc = WorkFree(memory, second)) return rc;
  }
  *out = engine;
  return 0;
}

}  // namespace zel::dotscreen
