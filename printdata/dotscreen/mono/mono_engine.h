#pragma once
// The monochrome engine (document-type index 7) as the interface makes,
// runs and ends it.
#include <cstdint>

#include "printdata/dotscreen/block/dither_generator.h"
#include "printdata/dotscreen/interface/dotscreen.h"
#include "printdata/dotscreen/interface/halftone_band.h"
#include "printdata/dotscreen/memory/work_memory.h"
#include "printdata/dotscreen/tables/table_source.h"

namespace zel::dotscreen {

// Defined by the monochrome engine.
struct MonoColumnKernels;
struct MonoTableRecord;

struct MonoEngine {
  void* block_buffers[kMaxPlanes];
  std::int32_t colour_count;  // ColourOrder count
  DitherGenerator* dither_generator;
  MonoColumnKernels* column_kernels;
  MonoTableRecord* table_record;
  std::int32_t page_width;  // OutputDescription page width
};

// Makes the engine of a job from the primary source; what was made stays
// in the work memory on failure. 0 or the first error.
int CreateMonoEngine(WorkMemory* memory, TableSource* tables, const InitParams& params, MonoEngine** out);
// One Halftone call; the interface has checked pointers, row count, width
// and the engine's parts. The first result other than 0, else 0.
int RunMonoBand(MonoEngine* engine, const HalftoneBand& band);

}  // namespace zel::dotscreen
