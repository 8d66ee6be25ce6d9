#pragma once
// Dot value records: per ink amount, how much of each dot size it stands
// for on the common scale of 4080 per full dot, as running sums from the
// largest size down. 256-record tables for the block engine, 511-point
// tables (expanded to 65535 records) for the monochrome engine's 16-bit
// input; the check of a job's ink codes; the inversion of a level curve.
#include <cstddef>
#include <cstdint>

#include "printdata/dotscreen/dots/dot_size_record.h"
#include "printdata/dotscreen/interface/dotscreen.h"
#include "printdata/dotscreen/memory/work_memory.h"

namespace zel::dotscreen {

inline constexpr std::uint32_t kFullDotValue = 4080;
inline constexpr std::uint32_t kMonoPoints = 511;
inline constexpr std::uint32_t kExpandedRecords = 65535;

struct DotValue {
  std::uint32_t v[kMaxDotSizes];
};

struct BlockValueTable {
  DotValue records[256];
  std::uint32_t column_count;
};
struct BlockValueTables {
  std::uint32_t distinct;  // number of distinct table ids
  BlockValueTable tables[kMaxDotTables];
  std::uint32_t colour_table[kMaxPlanes];  // table index of every colour
};

struct MonoValueTable {
  DotValue records[kMonoPoints];
  std::uint32_t column_count;
};
struct MonoValueTables {
  std::uint32_t distinct;
  MonoValueTable tables[kMaxDotTables];
  std::uint32_t colour_table[kMaxPlanes];
};

// 19 for a null record or codes, a count other than the record's, or a
// differing ink code; else 0.
int CheckInkCodes(const DotSizeRecord* record, std::int32_t n, const std::uint32_t* codes);
// Null with *error (19, or 20 for an output kind other than 1, 2, 34, 66).
BlockValueTables* CreateBlockValueTables(const DotSizeRecord* record, const OutputDescription* output,
                                         WorkMemory* memory, int* error);
int FreeBlockValueTables(BlockValueTables* tables, WorkMemory* memory);
// The first n colours of a 511-row record; null with *error.
MonoValueTables* CreateMonoValueTables(const DotSizeRecord* record, const OutputDescription* output, std::int32_t n,
                                       WorkMemory* memory, int* error);
// 65535 records per plane into destination, plane after plane. 19 for a
// null destination or set, else 0.
int ExpandMonoValueTables(DotValue* destination, const MonoValueTables* tables, std::int32_t n,
                          std::int32_t output_kind);
// Position of every level 0 to 255 between ascending node levels (first 0,
// last 255), in 1/256 nodes. 1 for a null pointer or no nodes, else 0.
int InvertLevelCurve(std::uint32_t output[256], const std::uint8_t* nodes, std::size_t node_count);

}  // namespace zel::dotscreen
