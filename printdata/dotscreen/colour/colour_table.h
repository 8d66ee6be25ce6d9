#pragma once
// Source colour profiles: the tagged colour table resource, the record
// built from it (look-up table from the input channels to the inks, its
// grid, gray axis) and the tone record of a source in tone mode 2.
#include <cstddef>
#include <cstdint>

#include "printdata/dotscreen/memory/work_memory.h"
#include "printdata/dotscreen/tables/table_source.h"

namespace zel::dotscreen {

struct SourceSettings;

inline constexpr int kMaxTableOutputs = 16;
inline constexpr int kMaxTableNodes = 64;

struct GrayAxisRecord {
  std::int32_t kind;
  std::int32_t level_count;       // L, rows
  std::int32_t values_per_level;  // V, width
  std::int32_t parameter;         // the gray axis's own reference gamma
  std::uint32_t value_format;     // 0: up to 4079, 1: up to 255
  std::uint8_t levels[256];       // node positions
  std::uint32_t* values;          // L x V
};

struct ColourTableRecord {
  std::uint32_t ink_codes[kMaxTableOutputs];
  std::uint32_t dot_gain[2];
  std::int32_t output_count;  // K
  std::uint32_t gamma;        // reference gamma
  std::int32_t dimensions;    // 3 or 4
  std::int32_t nodes[3];
  std::uint8_t node_values[3][kMaxTableNodes];
  std::uint8_t* table;        // K x N^3 or K x N^4, the ink fastest
  std::uint32_t value_format;
  GrayAxisRecord* gray_axis;
  std::uint32_t scale_a;      // kept scale factor of a four-dimensional table
  std::uint32_t scale_b;      // the job's second scale value
};

struct ToneRecord {
  std::int32_t density[3];   // "dncn"
  std::int32_t hue[3];       // "hucn"
  std::int32_t chroma;       // "chcn"
  std::uint8_t tone_curve[256];  // "gmcn"; byte 0 FF: none
  std::uint8_t* gray_table;  // K x N from "cgry", or null
  std::int32_t colour_flag;  // 1 colour, 0 monochrome
};

// Null with *status: 19 without settings, 14 for a bad resource, 18 for a
// gray table with a source mode, the table source's codes.
ColourTableRecord* CreateColourTable(SourceSettings* settings, std::uint32_t resource, std::int32_t colour_flag,
                                     WorkMemory* memory, TableSource* tables, int* status);
// Parses resource bytes into a record (the part of CreateColourTable after
// the fetch). 0 or a status as above.
int ParseColourTable(const std::uint8_t* data, std::size_t size, SourceSettings* settings,
                     std::int32_t colour_flag, WorkMemory* memory, ColourTableRecord* record);
// Tone adjustments and scaling by the table scale factor (-1: none).
int ScaleColourTable(ColourTableRecord* record, SourceSettings* settings, std::int32_t factor,
                     std::uint32_t second_value, WorkMemory* memory);

}  // namespace zel::dotscreen
