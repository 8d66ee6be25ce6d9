#pragma once
// The block engine's band-processing parts as the set-up and the interface
// call them: made at set-up after the ink-plane buffer, run for every
// Halftone call, told of every page end.
#include <cstdint>

#include "printdata/dotscreen/block/block_engine.h"
#include "printdata/dotscreen/block/block_setup.h"
#include "printdata/dotscreen/interface/halftone_band.h"
#include "printdata/dotscreen/memory/work_memory.h"
#include "printdata/dotscreen/tables/table_source.h"

namespace zel::dotscreen {

// Set-up: each returns the part, or null with *status.
SeparationStage* CreateSeparationStage(const MergedSettings& merged, std::int32_t plane_count,
                                       const std::uint32_t* colour_codes, WorkMemory* memory, int* status);
ScreenStage* CreateScreenStage(const MergedSettings& merged, std::int32_t plane_count,
                               const std::uint32_t* colour_codes, WorkMemory* memory, TableSource* tables,
                               int* status);
PostPass* CreatePostPass(const OutputDescription& output, std::int32_t plane_count, std::int32_t black_index,
                         WorkMemory* memory, int* status);

// One Halftone call (separation, screening, post-pass); the first result
// other than 0, else 0. The interface has checked the engine's parts.
int RunBlockBand(BlockEngine* engine, const HalftoneBand& band);
// The page end of the screen stage (the interface reseeds the generator).
int ScreenStagePageEnd(ScreenStage* stage);

}  // namespace zel::dotscreen
