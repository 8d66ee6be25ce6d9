#include "printdata/dotscreen/mono/diffusion_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "printdata/dotscreen/mono/diffusion_stage.h"
#include "printdata/dotscreen/mono/tests/mono_test_support.h"
#include "printdata/screentables/dot_size_tables.h"

namespace zel::dotscreen::mono {
namespace {

using testing::Cell8;
using testing::CellLayout;
using testing::LinearValues;

// A job's diffusion stage for one plane of a page of the given width.
class Stage {
 public:
  Stage(int depth, int algorithm, std::uint32_t width = 64) {
    int error = 0;
    memory_ = CreateWorkMemory(&error);
    stage_ = CreateDiffusionStage(1, 1, width, depth, 0, algorithm, memory_, &error);
  }
  ~Stage() { DestroyWorkMemory(memory_); }
  DiffusionStage* get() const { return stage_; }
  std::int32_t& line1(int column) const { return stage_->line1[0][column]; }
  std::int32_t& line2(int column) const { return stage_->line2[0][column]; }
  std::int32_t& line(int which, int column) const { return which == 1 ? line1(column) : line2(column); }

 private:
  WorkMemory* memory_ = nullptr;
  DiffusionStage* stage_ = nullptr;
};

struct Output {
  std::array<std::uint8_t, 72> top{};
  std::array<std::uint8_t, 72> bottom{};
};

void RunLine(const Stage& stage, const std::vector<DotValue>& values, const std::vector<std::uint32_t>& cells,
             const MatrixView& matrix, std::int32_t count, std::uint32_t random, Output& out,
             std::uint32_t phase = 0, std::uint32_t position = 0) {
  PlaneLine line{};
  line.rows[0] = out.top.data();
  line.rows[1] = out.bottom.data();
  line.values = values.data();
  line.cells = cells.data();
  line.matrix = matrix;
  line.column = 0;
  line.count = count;
  line.phase = phase;
  line.position = position;
  line.random = random;
  line.stage = stage.get();
  stage.get()->kernel(line);
}

const std::vector<std::uint32_t> kFlatGrid(8, 2000);

// Hand-worked from the band rules: algorithm 7, eight cells, the error
// line holding 1024 at column 0 and 500, 36 at columns 10 and 11.
// Empty cells pass E = e0 + e1 + D + F on (q = E >> 2) five times, then
// clear what lies behind them; full cells keep passing.
struct HandLine {
  const char* name;
  std::uint32_t level;
  std::map<int, std::int32_t> want;  // error line columns -2 to 15
  std::uint8_t dots;
};

TEST(DiffusionKernels, EmptyRunAndFullCellsCellByCell) {
  const HandLine lines[] = {
      {"empty", 0,
       {{-2, 0}, {-1, 256}, {0, 256}, {1, 64}, {2, 320}, {3, 16}, {4, 80}, {5, 4}, {6, 20}, {7, 1},
        {8, 0}, {9, 0}, {10, 0}, {11, 0}, {12, 0}, {13, 0}, {14, 0}, {15, 0}},
       0x00},
      {"full", 255,
       {{-2, 0}, {-1, 256}, {0, 256}, {1, 64}, {2, 320}, {3, 16}, {4, 80}, {5, 4}, {6, 20}, {7, 1},
        {8, 5}, {9, 134}, {10, 135}, {11, 33}, {12, 167}, {13, 8}, {14, 41}, {15, 0}},
       0xFF},
  };
  auto values = LinearValues();
  auto m = CellLayout(kFlatGrid, 4, 2);
  for (const HandLine& hand : lines) {
    for (int depth : {1, 2}) {
      Stage stage(depth, depth == 1 ? 7 : 1);
      ASSERT_TRUE(stage.get());
      for (int which : {1, 2}) {
        stage.line(which, 0) = 1024;
        stage.line(which, 10) = 500;
        stage.line(which, 11) = 36;
      }
      std::vector<std::uint32_t> cells(8, Cell8(hand.level, hand.level, hand.level, hand.level));
      Output out;
      RunLine(stage, values, cells, m.view, 16, 0x12345678, out);
      for (const auto& [column, want] : hand.want) {
        EXPECT_EQ(stage.line1(column), want) << hand.name << " depth " << depth << " column " << column;
        if (depth == 2) {
          EXPECT_EQ(stage.line2(column), want) << hand.name << " medium line, column " << column;
        }
      }
      const int bytes = depth == 1 ? 2 : 4;
      for (int i = 0; i < bytes; ++i) {
        EXPECT_EQ(out.top[i], hand.dots) << hand.name << " depth " << depth;
        EXPECT_EQ(out.bottom[i], hand.dots) << hand.name << " depth " << depth;
      }
      EXPECT_EQ(out.top[bytes], 0) << hand.name;
    }
  }
}

// Algorithm 8 passes E on as t = E >> 3, u = (E >> 2) + t, seven times.
TEST(DiffusionKernels, AlgorithmEightPassesSevenEmptyCells) {
  auto values = LinearValues();
  auto m = CellLayout(kFlatGrid, 4, 2);
  Stage stage(1, 8);
  stage.line1(0) = 1024;
  stage.line1(14) = 700;
  std::vector<std::uint32_t> cells(8, 0);
  Output out;
  RunLine(stage, values, cells, m.view, 16, 1, out);
  const std::map<int, std::int32_t> want = {{-2, 0},  {-1, 384}, {0, 128}, {1, 144}, {2, 176}, {3, 54},
                                            {4, 66},  {5, 19},   {6, 24},  {7, 6},   {8, 8},   {9, 1},
                                            {10, 2},  {11, 0},   {12, 0},  {13, 0},  {14, 0},  {15, 0}};
  for (const auto& [column, value] : want) EXPECT_EQ(stage.line1(column), value) << "column " << column;
}

// Every algorithm: with error everywhere, the first run-length empty cells
// pass it on and every later one leaves zeros behind it.
TEST(DiffusionKernels, EmptyRunLengthPerAlgorithm) {
  struct Case {
    int depth;
    int algorithm;
    int run;
  };
  const Case cases[] = {{1, 7, 5}, {1, 8, 7}, {2, 1, 5}, {2, 3, 7}, {2, 5, 12}};
  auto values = LinearValues();
  auto m = CellLayout(kFlatGrid, 4, 2);
  for (const Case& c : cases) {
    Stage stage(c.depth, c.algorithm);
    for (int column = 0; column < 40; ++column) stage.line1(column) = stage.line2(column) = 64;
    std::vector<std::uint32_t> cells(20, 0);
    Output out;
    RunLine(stage, values, cells, m.view, 40, 7, out);
    for (int which = 1; which <= c.depth; ++which) {
      // Cell k writes columns 2k - 2 and 2k - 1: the last passing cell is
      // run - 1, the first clearing one is run.
      EXPECT_NE(stage.line(which, 2 * c.run - 4), 0) << c.algorithm;
      for (int column = 2 * c.run - 2; column < 40; ++column)
        EXPECT_EQ(stage.line(which, column), 0) << "algorithm " << c.algorithm << " column " << column;
    }
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out.top[i] | out.bottom[i], 0) << c.algorithm;
  }
}

TEST(DiffusionKernels, LightCellDotFollowsTheNoise) {
  // Random words whose first noise word w = (g x 17 - 1) >> 16 has its two
  // low bits 0, 1, 2, 3.
  struct Case {
    std::uint32_t random;
    std::uint8_t top;
    std::uint8_t bottom;
  };
  const Case cases[] = {{0x00010000, 0x80, 0}, {0x00020000, 0x40, 0}, {0x00030000, 0, 0x80}, {0x00040000, 0, 0x40}};
  auto values = LinearValues();
  auto m = CellLayout(kFlatGrid, 4, 2);
  for (int algorithm : {7, 8}) {
    for (const Case& c : cases) {
      Stage stage(1, algorithm);
      stage.line1(0) = 4000;  // far above the level threshold
      std::vector<std::uint32_t> cells = {Cell8(6, 6, 6, 6)};  // S = 384
      Output out;
      RunLine(stage, values, cells, m.view, 2, c.random, out);
      EXPECT_EQ(out.top[0], c.top) << algorithm << " random " << c.random;
      EXPECT_EQ(out.bottom[0], c.bottom) << algorithm << " random " << c.random;
    }
  }
}

TEST(DiffusionKernels, LineEnds) {
  auto values = LinearValues();
  auto m = CellLayout(kFlatGrid, 4, 2);
  std::vector<std::uint32_t> full(40, Cell8(255, 255, 255, 255));
  struct Case {
    int depth;
    std::int32_t count;
    std::uint32_t phase;
    std::vector<std::uint8_t> top;  // then untouched (0)
  };
  const Case cases[] = {
      // n + x0 odd: the right dot of the last cell is cleared.
      {1, 5, 0, {0xF8, 0}},
      {1, 33, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0}},
      // A multiple of 32: written inside the loop, nothing at the end.
      {1, 32, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0}},
      // n = 1 with x0 odd: only the line-start dither, merged, written at the end.
      {1, 1, 1, {0x40, 0}},
      {2, 3, 0, {0xFC, 0}},
      {2, 16, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0}},
  };
  for (const Case& c : cases) {
    Stage stage(c.depth, c.depth == 1 ? 7 : 1);
    Output out;
    RunLine(stage, values, full, m.view, c.count, 99, out, c.phase);
    for (std::size_t i = 0; i < c.top.size(); ++i) {
      EXPECT_EQ(out.top[i], c.top[i]) << "n " << c.count << " x0 " << c.phase << " byte " << i;
      EXPECT_EQ(out.bottom[i], c.top[i]) << "n " << c.count << " x0 " << c.phase << " byte " << i;
    }
  }
  // No cell screened: no error entry written.
  Stage stage(1, 7);
  for (int column = -2; column < 4; ++column) stage.line1(column) = 77;
  Output out;
  RunLine(stage, values, full, m.view, 1, 99, out, 1);
  for (int column = -2; column < 4; ++column) EXPECT_EQ(stage.line1(column), 77);
}

TEST(DiffusionKernels, TwoBitLargeDotsComeFromTheMatrix) {
  // Value 2 above the threshold gives code 3 even when neither stage would
  // place a dot; value 1 and 0 are 0, so both stages see empty cells.
  std::vector<DotValue> values(256);
  values[9] = {{0, 0, 3000}};
  auto m = CellLayout({1000, 4000, 1000, 4000, 4000, 1000, 4000, 1000}, 4, 2);
  for (int algorithm : {1, 3, 5}) {
    Stage stage(2, algorithm);
    std::vector<std::uint32_t> cells(2, Cell8(9, 9, 9, 9));
    Output out;
    RunLine(stage, values, cells, m.view, 4, 5, out);
    // Top: 1000 (left), 4000 (right) per cell: 3 0 3 0; bottom 0 3 0 3.
    EXPECT_EQ(out.top[0], 0xCC) << algorithm;
    EXPECT_EQ(out.bottom[0], 0x33) << algorithm;
  }
}

TEST(DiffusionKernels, SmallStageFullCellOfAlgorithmFive) {
  // Value 0 full, value 1 and 2 empty: every place gets a small dot; a large
  // dot from the matrix at the top-left stays large.
  std::vector<DotValue> values(256);
  values[1] = {{4080, 0, 0}};
  values[2] = {{4080, 0, 3000}};
  auto m = CellLayout(std::vector<std::uint32_t>(8, 2000), 4, 2);
  Stage stage(2, 5);
  std::vector<std::uint32_t> cells(2, Cell8(2, 1, 1, 1));
  Output out;
  RunLine(stage, values, cells, m.view, 4, 5, out);
  EXPECT_EQ(out.top[0], 0xDD);  // 3 1 3 1
  EXPECT_EQ(out.bottom[0], 0x55);
}

// A flat patch screened line pair after line pair: each plane's share of
// pixels per dot size comes within one percentage point of its record,
// leaving the first 32 lines out.
struct Shares {
  double small, medium, large;
};

Shares ScreenPatch(int depth, int algorithm, const DotValue& record, const MatrixView& matrix) {
  constexpr int kSize = 512;
  Stage stage(depth, algorithm, kSize);
  std::vector<DotValue> values(256, record);
  std::vector<std::uint32_t> cells(kSize / 2, 0);
  std::vector<std::uint8_t> top(kSize / 4 + 8), bottom(kSize / 4 + 8);
  std::uint32_t random = 0x207A4465;
  std::uint32_t position = 0;
  std::array<std::uint64_t, 4> counts{};
  for (int pair = 0; pair < kSize / 2; ++pair) {
    random = random * 1664525u + 1013904223u;
    PlaneLine line{};
    line.rows[0] = top.data();
    line.rows[1] = bottom.data();
    line.values = values.data();
    line.cells = cells.data();
    line.matrix = matrix;
    line.count = kSize;
    line.position = position;
    line.random = random;
    line.stage = stage.get();
    stage.get()->kernel(line);
    position = (position + 2 * matrix.width) % (matrix.width * matrix.height);
    if (pair < 16) continue;
    for (const auto* row : {&top, &bottom}) {
      for (int x = 0; x < kSize; ++x) {
        const std::uint8_t byte = (*row)[x * depth / 8];
        const int code = depth == 1 ? (byte >> (7 - x % 8)) & 1 : (byte >> (6 - 2 * (x % 4))) & 3;
        ++counts[code];
      }
    }
  }
  const double total = static_cast<double>(kSize) * (kSize - 32);
  if (depth == 1) return {0, 0, counts[1] / total};
  return {counts[1] / total, counts[2] / total, counts[3] / total};
}

// A 16 x 16 ordered matrix whose thresholds spread evenly over 0 to 4080.
testing::Matrix EvenMatrix() {
  std::vector<std::uint32_t> grid(256);
  for (std::uint32_t y = 0; y < 16; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) {
      std::uint32_t rank = 0;
      for (int bit = 0; bit < 4; ++bit) {
        const std::uint32_t xb = (x >> bit) & 1, yb = (y >> bit) & 1;
        rank |= ((xb ^ yb) << (2 * (3 - bit) + 1)) | (yb << (2 * (3 - bit)));
      }
      grid[y * 16 + x] = rank * 16 + 8;
    }
  }
  return CellLayout(grid, 16, 16);
}

TEST(DiffusionKernels, FlatPatchSharesMatchTheRecord) {
  auto matrix = EvenMatrix();
  for (int algorithm : {7, 8}) {
    for (std::uint32_t level = 0; level < 256; level += 5) {
      const DotValue record{{level * 16}};
      Shares got = ScreenPatch(1, algorithm, record, matrix.view);
      EXPECT_NEAR(got.large, level / 255.0, 0.01) << "algorithm " << algorithm << " level " << level;
    }
  }
  // Rows of the authored dot-size tables: small dots alone up to full
  // coverage, then traded for medium ones, then medium for large.
  const screentables::DotRows rows = screentables::DotSizeRows({0.25, 0.5, 1.0, 1.0});
  for (int algorithm : {1, 3, 5}) {
    for (std::uint32_t level = 0; level < 256; level += 5) {
      const auto& r = rows[level];
      const DotValue record{{r[0] + r[1] + r[2], r[1] + r[2], r[2]}};
      Shares got = ScreenPatch(2, algorithm, record, matrix.view);
      // Once small dots cover the paper every cell of algorithm 5's small
      // stage is full, and a full cell lays its small dot over whatever a
      // place holds: medium dots become large, the rest of the paper small.
      if (algorithm == 5 && record.v[0] >= 4080) {
        const double medium_or_large = std::min(record.v[1] / 4080.0, 1.0);
        EXPECT_NEAR(got.large, medium_or_large, 0.01) << "algorithm 5 level " << level;
        EXPECT_EQ(got.medium, 0.0) << "algorithm 5 level " << level;
        EXPECT_NEAR(got.small, 1.0 - medium_or_large, 0.01) << "algorithm 5 level " << level;
        continue;
      }
      EXPECT_NEAR(got.large, record.v[2] / 4080.0, 0.01) << "algorithm " << algorithm << " level " << level;
      EXPECT_NEAR(got.medium, (record.v[1] - record.v[2]) / 4080.0, 0.01)
          << "algorithm " << algorithm << " level " << level;
      EXPECT_NEAR(got.small, (record.v[0] - record.v[1]) / 4080.0, 0.01)
          << "algorithm " << algorithm << " level " << level;
    }
  }
}

TEST(DiffusionKernels, SameInputSameDots) {
  auto matrix = EvenMatrix();
  for (int algorithm : {7, 8, 1, 3, 5}) {
    const int depth = algorithm == 7 || algorithm == 8 ? 1 : 2;
    const DotValue record{{1500, 900, 300}};
    std::vector<std::vector<std::uint8_t>> runs;
    for (int attempt = 0; attempt < 2; ++attempt) {
      Stage stage(depth, algorithm, 128);
      std::vector<DotValue> values(256, record);
      std::vector<std::uint32_t> cells(64, 0);
      std::vector<std::uint8_t> rows;
      for (int pair = 0; pair < 8; ++pair) {
        Output out;
        RunLine(stage, values, cells, matrix.view, 128, 1000u + pair, out);
        rows.insert(rows.end(), out.top.begin(), out.top.end());
        rows.insert(rows.end(), out.bottom.begin(), out.bottom.end());
      }
      for (int column = -30; column < 158; ++column) rows.push_back(static_cast<std::uint8_t>(stage.line1(column)));
      runs.push_back(rows);
    }
    EXPECT_EQ(runs[0], runs[1]) << algorithm;
  }
}

}  // namespace
}  // namespace zel::dotscreen::mono
