#pragma once
// What the monochrome engine takes from the other parts of a job's set-up:
// its 511-row dot-size record and the screen matrices of its planes.
#include <cstdint>

#include "printdata/dotscreen/dots/dot_size_record.h"
#include "printdata/dotscreen/mono/cell_types.h"
#include "printdata/dotscreen/tables/table_source.h"

namespace zel::dotscreen::mono {

struct PlaneMatrix {
  MatrixView view;    // cell layout
  std::int32_t e;     // column shift per vertical repetition
  std::int32_t f;     // row shift per horizontal repetition
  std::int32_t dx;    // start offset
  std::int32_t dy;
};

// The job's dot-size record with 511 rows per table, read with the
// monochrome callbacks; null with *status (15 for a bad table).
DotSizeRecord* LoadMonoDotSizes(std::uint32_t smb_table, const ColourOrder& order, std::int32_t output_bits,
                                WorkMemory* memory, TableSource* tables, int* status);

// The matrices of the screen selection in cell layout and, unless the
// start-offset id is -1, the planes' start offsets. 0 or the first error.
int LoadMonoScreens(std::int32_t selection, std::int32_t start_offsets, int plane_count, WorkMemory* memory,
                    TableSource* tables, PlaneMatrix matrices[10]);

}  // namespace zel::dotscreen::mono
