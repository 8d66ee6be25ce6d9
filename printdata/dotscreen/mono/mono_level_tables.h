#pragma once
// The monochrome engine's dot-size tables: 511 rows per table, read through
// the dot-size table reader with callbacks of their own, 256-row tables
// expanded to 511 rows.
#include <cstdint>

#include "printdata/dotscreen/dots/dot_size_record.h"

namespace zel::dotscreen::mono {

inline constexpr std::uint32_t kMonoDotRows = 511;

// The callbacks the monochrome set-up hands to the dot-size table reader.
const DotTableCallbacks& MonoDotTableCallbacks();

// Fill: every table's values row by row (layout 0) or column by column
// (layout 1), 1 or 2 bytes wide; 512 rows are taken as 511. 0, or 1 for a
// missing table, a bad width or layout, or values beyond the table's end.
int FillMonoRows(DotSizeRecord* record, const DotLoaderDescriptor* loader, std::uint32_t row_count);
// count 16-bit values, stride bytes apart, into column c of rows 0 on.
const std::uint8_t* ReadMonoColumn(DotRow* rows, const std::uint8_t* samples, std::uint32_t count,
                                   std::uint32_t column, std::uint32_t stride);
// Expands every table from 256 rows to 511.
int FinishMonoRows(DotSizeRecord* record);
// One table's columns: rows 0 to 255 become rows 0 to 510.
void ExpandTo511(DotRow* rows, std::uint32_t columns);

}  // namespace zel::dotscreen::mono
