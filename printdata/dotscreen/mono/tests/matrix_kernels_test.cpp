#include "printdata/dotscreen/mono/matrix_kernels.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "printdata/dotscreen/mono/tests/mono_test_support.h"

namespace zel::dotscreen::mono {
namespace {

using testing::Cell8;
using testing::CellLayout;
using testing::LinearValues;

constexpr std::uint8_t kSentinel = 0x5A;

struct Rows {
  std::array<std::uint8_t, 16> top;
  std::array<std::uint8_t, 16> bottom;
};

Rows Screen(PlaneKernel kernel, const std::vector<DotValue>& values, const std::vector<std::uint32_t>& cells,
           const MatrixView& matrix, std::uint32_t phase, std::int32_t count, std::int32_t column = 100) {
  Rows run;
  run.top.fill(kSentinel);
  run.bottom.fill(kSentinel);
  PlaneLine line{};
  line.rows[0] = run.top.data();
  line.rows[1] = run.bottom.data();
  line.values = values.data();
  line.cells = cells.data();
  line.matrix = matrix;
  line.column = column;
  line.count = count;
  line.phase = phase;
  kernel(line);
  return run;
}

struct EdgeCase {
  std::uint32_t phase;
  std::int32_t count;
  std::vector<std::uint8_t> want;  // top row, then the sentinel
};

TEST(MatrixKernels, OneBitLineEdges) {
  auto values = LinearValues();
  auto m = CellLayout({10, 30, 50, 70, 20, 40, 60, 80}, 4, 2);
  std::vector<std::uint32_t> cells(40, Cell8(255, 255, 255, 255));
  const EdgeCase cases[] = {
      // p = 3: the first three dots keep the destination's bits (010).
      {3, 5, {0x5F, kSentinel}},
      // w + p = 37: four whole bytes, then one byte of five dots; the dot
      // beyond the end is cleared.
      {3, 34, {0x5F, 0xFF, 0xFF, 0xFF, 0xF8, kSentinel}},
      {0, 37, {0xFF, 0xFF, 0xFF, 0xFF, 0xF8, kSentinel}},
      // w + p = 64: both words written whole in the loop, nothing after.
      {0, 64, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, kSentinel}},
      {2, 62, {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, kSentinel}},
      // Nothing to screen and no phase: nothing written.
      {0, 0, {kSentinel}},
  };
  for (const EdgeCase& c : cases) {
    Rows run = Screen(&MatrixLine1Bit8, values, cells, m.view, c.phase, c.count);
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(run.top[i], c.want[i]) << "p " << c.phase << " w " << c.count << " byte " << i;
      EXPECT_EQ(run.bottom[i], c.want[i]) << "p " << c.phase << " w " << c.count << " byte " << i;
    }
  }
}

TEST(MatrixKernels, TwoBitCodesAgainstTheMatrix) {
  // Thresholds: cell 0 top-left 0, bottom-left 250, top-right 500,
  // bottom-right 750; cell 1 1000, 1250, 1500, 2500.
  auto m = CellLayout({0, 500, 1000, 1500, 250, 750, 1250, 2500}, 4, 2);
  std::vector<DotValue> values(256);
  values[7] = {{2000, 1000, 300}};
  std::vector<std::uint32_t> cells(8, Cell8(7, 7, 7, 7));
  Rows run = Screen(&MatrixLine2Bit8, values, cells, m.view, 0, 8);
  // Top: 3 2 1 1 per matrix repeat; bottom: 3 2 1 0 (value 1 = 1000 is
  // not above 1000, value 0 = 2000 not above 2500).
  EXPECT_EQ(run.top[0], 0xE5);
  EXPECT_EQ(run.top[1], 0xE5);
  EXPECT_EQ(run.top[2], kSentinel);
  EXPECT_EQ(run.bottom[0], 0xE4);
  EXPECT_EQ(run.bottom[1], 0xE4);
  EXPECT_EQ(run.bottom[2], kSentinel);
}

TEST(MatrixKernels, WideInputReadsThroughTheLevelTable) {
  std::vector<std::uint32_t> level(256);
  for (std::uint32_t i = 0; i < 256; ++i) level[i] = i * 256;
  std::vector<DotValue> values(65535);
  // Record index = the 16-bit amount (identity level table): a dot where
  // the record's value 0 passes the threshold 1000.
  values[0x1234] = {{2000}};
  values[0xFF00] = {{2000}};
  auto m = CellLayout(std::vector<std::uint32_t>(8, 1000), 4, 2);
  // One cell: top-left 0x1234, top-right 0, bottom-left 0xFFFF (clamps to
  // record 0xFF00), bottom-right 0.
  std::vector<std::uint32_t> cells = {0x12340000u, 0xFFFF0000u};
  Rows run{};
  run.top.fill(0);
  run.bottom.fill(0);
  PlaneLine line{};
  line.rows[0] = run.top.data();
  line.rows[1] = run.bottom.data();
  line.values = values.data();
  line.cells = cells.data();
  line.matrix = m.view;
  line.count = 2;
  line.level_table = level.data();
  MatrixLine1Bit16(line);
  EXPECT_EQ(run.top[0], 0x80);
  EXPECT_EQ(run.bottom[0], 0x80);
}

}  // namespace
}  // namespace zel::dotscreen::mono
