#pragma once
// Every resource of ScreenTables, as the bundle holds them.
#include <cstdint>
#include <map>
#include <vector>

#include "printdata/screentables/blue_noise.h"
#include "printdata/screentables/colour_tables.h"
#include "printdata/screentables/dot_size_tables.h"

namespace zel::screentables {

// Unpacked type-2000 tables by table id, and how each is stored.
struct HalftoneTable {
  std::vector<std::uint8_t> bytes;
  bool planar;  // colour table stored channel-planar
};
std::map<std::uint32_t, HalftoneTable> HalftoneTables();

// Models behind the tables (the quality tool and tests read them).
struct DotSizeSet {
  std::uint32_t id;
  std::vector<DotRows> tables;  // dot table 0: codes 1 2 3 0; 1: codes 4 5
  std::vector<LevelCurve> curves;  // one per dot table
};
std::vector<DotSizeSet> DotSizeSets();
// The dot-size table of a set as HalftoneTables() holds it under set.id.
std::vector<std::uint8_t> DotSizeSetTable(const DotSizeSet& set);
// The printer model of a colour table (410 glossy, 411 luster, 420 matte)
// with the dot sizes its rows lay.
PaperInkModel ColourModel(std::uint32_t colour_table);
struct ScreenSpec {
  std::uint32_t id;
  int width;
  int height;
  std::uint32_t seed;
  VoidAndClusterShape shape{};  // its shifts are the matrix's staggers
};
std::vector<ScreenSpec> Screens();

// The whole bundle file.
std::vector<std::uint8_t> ScreenTablesBundle();

}  // namespace zel::screentables
