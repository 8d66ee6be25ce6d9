#pragma once
// Dot-size tables of a job: for every plane its colour code, its dot table
// and its level curve; for every dot table, per ink level, how much of each
// dot size is laid. Loaded from the table the parameter row names, changed
// by the level curve adjustments, read by the screen stage and the dot
// value tables.
#include <cstddef>
#include <cstdint>

#include "printdata/dotscreen/interface/dotscreen.h"
#include "printdata/dotscreen/memory/work_memory.h"
#include "printdata/dotscreen/tables/table_source.h"

namespace zel::dotscreen {

inline constexpr int kMaxDotTables = 10;
inline constexpr int kMaxDotSizes = 6;
inline constexpr int kCurveLevels = 256;

// Compensation of one plane by the level curve adjustments.
struct CurveAdjustment {
  std::uint32_t width;                           // switch indexes per dot size
  std::uint32_t switch_indexes[kMaxDotSizes][2];
  std::uint32_t mode;                            // of the ink weight table
  // Mode 0: 256 weights per dot size; mode 1: {x0, y0, x1, y1} per dot size.
  std::uint32_t weights[kMaxDotSizes][256];
};

// One plane's block (1808 words; the curve provider reads it).
struct DotSizePlane {
  std::uint32_t colour_code;
  std::uint32_t dot_table;
  std::uint32_t curve[kCurveLevels];  // level i unchanged: i x 256
  CurveAdjustment adjustment;
};
static_assert(sizeof(DotSizePlane) == 1808 * 4);

struct DotRow {
  std::uint32_t size[kMaxDotSizes];
};

struct DotTable {
  std::uint32_t full_dot;                  // the value of a full dot in the rows
  std::uint32_t size_count;                // columns in use
  DotRow* rows;                            // 256 rows (511 in the monochrome engine)
  std::uint32_t size_values[kMaxDotSizes]; // dot weight of each size
};

struct DotSizeRecord {
  std::uint32_t table_count;  // 1 to 10
  std::uint32_t plane_count;  // the ColourOrder count
  std::uint32_t class_count;  // dot-size classes of a version-5 table, else 0
  DotSizePlane planes[kMaxPlanes];
  DotTable tables[kMaxDotTables];
};

// Reading a dot-size table into a record; the monochrome engine passes its
// own callbacks for 511 rows.
struct DotLoaderDescriptor {
  std::uint32_t layout;  // 0 row by row, 1 column by column
  struct {
    std::uint32_t sample_width;   // bytes, 1 or 2
    const std::uint8_t* samples;  // null: none
  } tables[kMaxDotTables];
  const std::uint8_t* end;  // end of the table bytes
};

struct DotTableCallbacks {
  // Versions 2 to 4: fill the rows of every dot table. 0 on success.
  int (*load_rows)(DotSizeRecord* record, const DotLoaderDescriptor* loader, std::uint32_t row_count);
  // Version 5: one column of levels into the rows; returns the position
  // after the samples.
  const std::uint8_t* (*read_column)(DotRow* rows, const std::uint8_t* samples, std::uint32_t level_count,
                                     std::uint32_t column, std::uint32_t sample_stride);
  // Version 5, after a successful read; may be null.
  int (*finish)(DotSizeRecord* record);
  // Version 2: the reader of its header. 0 on success.
  int (*read_version2)(DotSizeRecord* record, const std::uint8_t* table, std::size_t size,
                       const ColourOrder* order, const DotTableCallbacks* callbacks);
};

// The block engine's callbacks (256 rows).
const DotTableCallbacks& BlockDotTableCallbacks();

// Makes the record from the table `smb_table`; null with *status (15 for
// any fault of the table, fetch and allocation codes passed on).
DotSizeRecord* MakeDotSizeRecord(std::uint32_t smb_table, const ColourOrder& order, std::int32_t output_bits,
                                 WorkMemory* memory, TableSource* tables, int* status);
// Reads the table bytes into an initialised record: 0, or the failure
// (the caller reports it as 15).
int ReadDotSizeTables(DotSizeRecord* record, const std::uint8_t* table, std::size_t size, const ColourOrder& order,
                      const DotTableCallbacks& callbacks);
// Keeps one size per table for one-bit output (low four bits of the output
// code 1): tables of 3 sizes keep the third. 0 when a table has neither 1
// nor 3 sizes, else 1.
int ReduceForOneBit(DotSizeRecord* record, std::int32_t output_bits, std::uint32_t row_count);
// Normalised colour code of a table entry: 0..17, 128..133, 142..144 stay,
// anything else becomes 254.
std::uint32_t NormaliseColourCode(std::uint32_t code);
// The entry of a plane among normalised entry codes: the first of its own
// code; for codes 12 and 13 with a black slot the entry of code 0; else the
// entry of code 254. -1 when none.
int MatchColourEntry(const std::uint32_t* entry_codes, std::size_t count, std::uint32_t plane_code,
                     bool black_slot);

}  // namespace zel::dotscreen
