#pragma once
// Set-up of a colour job: one SourceSettings per source (selectors,
// parameter row, colour profile, colour order, dot-size record with its
// curve adjustments), merged into the MergedSettings from which the block
// engine's parts are made.
#include <cstdint>

#include "printdata/dotscreen/block/block_engine.h"
#include "printdata/dotscreen/colour/colour_table.h"
#include "printdata/dotscreen/dots/dot_size_record.h"
#include "printdata/dotscreen/interface/dotscreen.h"
#include "printdata/dotscreen/tables/parameter_table.h"

namespace zel::dotscreen {

struct SourceSettings {
  std::int32_t brightness;
  std::int32_t contrast;
  std::int32_t saturation;
  std::int32_t strength[3];       // red, green, blue
  std::int32_t gamma;             // tag 1 in hundredths; -1 when absent or 0
  std::int32_t document_type;     // before its last two adjustments (2: tone mode 2)
  std::int32_t source_mode;
  ToneRecord* tone_record;        // made by the colour profile in tone mode 2
  std::uint32_t extra;            // the source's extra value
  std::int32_t table_scale;       // tag 768; -1 when absent
  const std::uint8_t* switch_values;  // tag 514, or null
  const std::uint8_t* curve_set;      // tag 560, or null
  ParameterSelectors selectors;
  ParameterBlock block;
  ColourTableRecord* profile;
  DotSizeRecord* dot_sizes;
  ColourOrder colour_order;
};

// Handed to the engine's parts; nothing of it is read after the creation.
struct MergedSettings {
  const OutputTriple* output;
  ColourTableRecord* primary_profile;
  ColourTableRecord* second_profile;  // null without a second source
  std::int32_t two_sources;
  DotSizeRecord* dot_sizes;           // primary
  std::int32_t screen_selection;      // "ubec_dither"
  std::int32_t start_offsets;         // "ubec_vinfo"
  std::int32_t ubec_extbl;
  std::int32_t halftone_table;        // "HT-ID"
  const ColourOrder* colour_order;    // primary
};

// Sets up one source: *out receives the SourceSettings (kept in the work
// memory). 0 or the first step's error.
int SetUpSource(WorkMemory* memory, TableSource* tables, const SourceDescription* source,
                const OutputDescription* output, std::uint32_t extra, SourceSettings** out);

// The merge of the source records (the second one may be null).
MergedSettings MergeSettings(const InitParams& params, SourceSettings& primary, const SourceSettings* second);

// Black index of the engine: the first plane of colour code 0 or 12, -1 when none.
std::int32_t BlackIndex(const ColourOrder& order);

// Makes the block engine of a job; what was made stays in the work memory
// on failure. 0 or the first error.
int CreateBlockEngine(WorkMemory* memory, TableSource* tables, const InitParams& params, BlockEngine** out);

}  // namespace zel::dotscreen
