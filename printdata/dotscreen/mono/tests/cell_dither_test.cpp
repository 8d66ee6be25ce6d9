#include "printdata/dotscreen/mono/cell_dither.h"

#include <gtest/gtest.h>

#include <vector>

#include "printdata/dotscreen/mono/tests/mono_test_support.h"

namespace zel::dotscreen::mono {
namespace {

using testing::Cell8;
using testing::CellLayout;
using testing::LinearValues;

// Thresholds of the first cell: top-left 100, bottom-left 200, top-right
// 300, bottom-right 400 (grid rows: 100 300 / 200 400).
const std::vector<std::uint32_t> kGrid = {100, 300, 500, 700, 200, 400, 600, 800};

TEST(CellDither, OneBitComparesStrictlyGreater) {
  auto values = LinearValues();
  auto m = CellLayout(kGrid, 4, 2);
  // Levels x16: 112 > 100, 288 < 300, 208 > 200, 400 = 400.
  const std::uint32_t cells[] = {Cell8(7, 18, 13, 25)};
  std::uint32_t top = 0, bottom = 0;
  DitherCell<1, CellWidth::k8>(0, 0, cells, values.data(), m.view.thresholds, nullptr, top, bottom);
  EXPECT_EQ(top, 0x80000000u);
  EXPECT_EQ(bottom, 0x80000000u);
}

TEST(CellDither, TwoBitCodesByLargestValueAboveThreshold) {
  std::vector<DotValue> values(256);
  values[1] = {{150, 0, 0}};      // small only
  values[2] = {{500, 350, 0}};    // medium
  values[3] = {{500, 500, 450}};  // large
  values[4] = {{0, 0, 900}};      // value 2 alone still gives a large dot
  auto m = CellLayout(kGrid, 4, 2);
  // Cell at d = 2 (word 1): thresholds of the second cell 500/600/700/800,
  // so place the records against the first cell through p = 0 instead.
  const std::uint32_t cells[] = {0, Cell8(1, 2, 3, 4)};
  std::uint32_t top = 0, bottom = 0;
  DitherCell<2, CellWidth::k8>(2, 0, cells, values.data(), m.view.thresholds, nullptr, top, bottom);
  // Dot 2 at shift 26, dot 3 at 24: top 1 then 2 (350 > 300); bottom 3, 3.
  EXPECT_EQ(top, (1u << 26) | (2u << 24));
  EXPECT_EQ(bottom, (3u << 26) | (3u << 24));
}

struct StartCase {
  std::uint32_t x0;
  std::uint8_t top_byte;  // destination's first bytes
  std::uint8_t bottom_byte;
  std::uint32_t want_top;
  std::uint32_t want_bottom;
  std::uint32_t want_position;
};

TEST(CellDither, LineStartMergesTheFirstByte) {
  auto values = LinearValues();
  auto m = CellLayout(kGrid, 4, 2);
  // Every sample at level 255: each dithered dot is set.
  std::vector<std::uint32_t> cells(8, Cell8(255, 255, 255, 255));
  const StartCase cases[] = {
      {0, 0xFF, 0xFF, 0, 0, 0},                     // nothing happens
      {2, 0xAA, 0x55, 0x80000000u, 0x40000000u, 0},  // merge only, position kept
      {4, 0xF0, 0x0F, 0xF0000000u, 0x00000000u, 0},
      // Odd: the cell of dots 2 and 3 is dithered, dot 2 comes back from the
      // destination (0), dot 3 keeps the dither's dot; the position steps.
      {3, 0x00, 0xE0, 0x10000000u, 0xF0000000u, 4},
      {1, 0x80, 0x00, 0xC0000000u, 0x40000000u, 4},
  };
  for (const StartCase& c : cases) {
    std::uint8_t top_row[4] = {c.top_byte, 0x11, 0x22, 0x33};
    std::uint8_t bottom_row[4] = {c.bottom_byte, 0x44, 0x55, 0x66};
    std::uint8_t* rows[2] = {top_row, bottom_row};
    std::uint32_t top = 0, bottom = 0, position = 0;
    StartCellLine<1, CellWidth::k8>(top, bottom, rows, position, cells.data(), m.view, values.data(), nullptr,
                                    c.x0);
    EXPECT_EQ(top, c.want_top) << "x0 " << c.x0;
    EXPECT_EQ(bottom, c.want_bottom) << "x0 " << c.x0;
    EXPECT_EQ(position, c.want_position) << "x0 " << c.x0;
  }
}

TEST(CellDither, TwoBitLineStartKeepsEarlierDots) {
  std::vector<DotValue> values(256, DotValue{{4080, 4080, 4080}});
  auto m = CellLayout(kGrid, 4, 2);
  std::vector<std::uint32_t> cells(4, Cell8(9, 9, 9, 9));
  std::uint8_t top_row[1] = {0x9C};     // codes 2 1 3 0
  std::uint8_t bottom_row[1] = {0x00};
  std::uint8_t* rows[2] = {top_row, bottom_row};
  std::uint32_t top = 0, bottom = 0, position = 0;
  // x0 = 1: the first cell (dots 0 and 1) is dithered to large dots, dot 0
  // comes back from the destination.
  StartCellLine<2, CellWidth::k8>(top, bottom, rows, position, cells.data(), m.view, values.data(), nullptr, 1);
  EXPECT_EQ(top, 0xB0000000u);
  EXPECT_EQ(bottom, 0x30000000u);
  EXPECT_EQ(position, 4u);
}

TEST(CellDither, PositionStepsWithStagger) {
  std::vector<std::uint32_t> thresholds(4 * 4 + 2, 0);
  struct Case {
    std::uint32_t stagger;
    std::uint32_t from;
    std::uint32_t want;
  };
  // W = 4, H = 4: a row pair holds two cells (8 entries), the matrix 16.
  const Case cases[] = {
      {2, 0, 4}, {2, 4, 8}, {2, 12, 0},  // runs on, wraps at W x H
      {0, 0, 4}, {0, 4, 0},              // returns to the row pair's start
      {4, 0, 4}, {4, 4, 0},              // skips one row pair: 8 + 8 wraps to 0
      {4, 8, 12}, {6, 4, 8},
  };
  for (const Case& c : cases) {
    MatrixView m{thresholds.data(), 4, 4, c.stagger};
    EXPECT_EQ(StepMatrixPosition(c.from, m), c.want) << "stagger " << c.stagger << " from " << c.from;
  }
}

TEST(CellDither, WideSamplesClampAtTheLastLevelEntry) {
  // Exactly 256 entries: a high byte of 255 must not read a 257th.
  std::vector<std::uint32_t> table(256);
  for (std::uint32_t i = 0; i < 256; ++i) table[i] = i * 256;
  EXPECT_EQ(WideRecordIndex(0xFF00, table.data()), 65280u);
  EXPECT_EQ(WideRecordIndex(0xFFFF, table.data()), 65280u);
  EXPECT_EQ(WideRecordIndex(0x0180, table.data()), 256u + 128u);
  EXPECT_EQ(WideRecordIndex(0, table.data()), 0u);
  // A table beyond the records' range stays inside them.
  std::vector<std::uint32_t> steep(256, 70000);
  EXPECT_EQ(WideRecordIndex(0x1234, steep.data()), 65534u);
}

}  // namespace
}  // namespace zel::dotscreen::mono
