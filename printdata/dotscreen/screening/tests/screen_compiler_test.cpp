/*
 * Checks CompileScreens against a slow model that decides the dot kind of each pixel on its own.
 * The fixture parses one matrix into a screen set, the tests pass it in with tables of dot values,
 * and PatternAt looks a level up in the compiled result. Further tests cover an exact level
 * boundary, empty tables, planes that share a set and inputs that are refused.
 */
#include "printdata/dotscreen/screening/screen_compiler.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "printdata/dotscreen/screening/tests/matrix_bytes.h"

namespace zel::dotscreen {
namespace {

using Rows = std::vector<std::array<std::uint32_t, 6>>;

// Dot value rows of `kinds` dot kinds as running sums: value k - 1 is the
// amount of dots of kind k and larger, each rising with the level.
Rows RunningSums(int kinds, std::uint32_t scale) {
  Rows rows(256);
  for (std::uint32_t l = 0; l < 256; ++l) {
    for (int k = 0; k < kinds; ++k) {
      const std::uint32_t start = 40u * static_cast<std::uint32_t>(k);
      // With scale 23, level 100 gives 2300, 1380 and 460 for the first three kinds. Amounts never
      // rise from one kind to the next, which the model relies on.
      rows[l][k] = l <= start ? 0 : std::min<std::uint32_t>(4080, (l - start) * scale);
    }
  }
  return rows;
}

// The pixel value of a dot kind in a type's pattern word, at position p.
std::uint32_t PixelBits(std::uint32_t type, std::uint32_t kind, int p) {
  if (type == 1) return kind << (7 - p);
  if (type == 3) return kind << (14 - 2 * p);
  // Kinds 1 to 3 fill only the low half of the word; from 4 on the low half stays at 3 and the
  // high half holds kind - 3. Kind 5 at position 0 gives 2 << 30 | 3 << 14.
  const std::uint32_t main = kind > 3 ? kind - 3 : 0, extra = kind > 3 ? 3 : kind;
  return main << (30 - 2 * p) | extra << (14 - 2 * p);
}

// The model: with rising rows, the cell's pattern at a level is every
// pixel's own dot kind at that level (level 0 shows nothing).
std::uint32_t ModelPattern(const ThresholdMatrix& m, std::uint32_t cell, const Rows& rows, std::uint32_t type,
                           std::uint32_t level) {
  if (level == 0) return 0;
  const std::uint32_t kinds = type == 1 ? 1 : type;
  std::uint32_t word = 0;
  for (int p = 0; p < 8; ++p) {
    // The slot is the pixel's rank in its cell and picks its threshold from the cell's sorted
    // list.
    const std::uint32_t t = m.thresholds[cell * 8 + m.slots[cell * 8 + p]];
    std::uint32_t kind = 0;
    for (std::uint32_t k = 1; k <= kinds; ++k) {
      // The last match wins, so the largest kind that reaches the pixel is kept: a threshold of
      // 1000 against 2300, 1380 and 460 gives kind 2.
      if (t < rows[level][k - 1]) kind = k;
    }
    word |= PixelBits(type, kind, p);
  }
  return word;
}

class Compiler : public ::testing::Test {
 protected:
  void SetUp() override {
    int error = 0;
    memory_ = CreateWorkMemory(&error);
    ASSERT_TRUE(memory_);
    std::vector<std::uint16_t> groups(16 * 4);
    // The 64 thresholds are all different, because 2741 and 4080 have no common factor.
    for (std::size_t i = 0; i < groups.size(); ++i) groups[i] = static_cast<std::uint16_t>((i * 2741) % 4080);
    testing::CellMatrixSpec spec;
    spec.width = 16, spec.height = 4;
    const auto table = testing::CellMatrix(spec, groups);
    ASSERT_EQ(ParseCellMatrix(kMatrixFileOrder, memory_, table.data(), table.size(), &set_.slots[0]), 0);
    set_.slot_count = 1;
  }
  void TearDown() override { EXPECT_EQ(DestroyWorkMemory(memory_), 0); }
  std::uint32_t PatternAt(const CompiledScreen& c, std::uint32_t cell, std::uint32_t level) {
    // The byte table turns a cell and a level into a pattern number, which counts within that
    // cell's own stretch of the pattern table.
    return c.pattern_table[c.patterns_per_cell * cell + c.byte_table[cell * 256 + level]];
  }
  WorkMemory* memory_ = nullptr;
  ScreenSet set_{};
  CompiledScreens out_{};
};

TEST_F(Compiler, PatternsEqualThePerPixelModelForEveryType) {
  for (std::uint32_t type : {1u, 3u, 5u, 6u}) {
    const Rows rows = RunningSums(type == 1 ? 1 : static_cast<int>(type), 23);
    const PlaneDotValues plane{rows[0].data(), type, 0};
    ASSERT_EQ(CompileScreens(&set_, &out_, &plane, 255, 1, memory_), 0) << type;
    const CompiledScreen& c = out_.sets[0];
    EXPECT_EQ(c.cells_across, 4u);
    EXPECT_EQ(c.cell_rows, 2u);
    EXPECT_EQ(c.cell_width, 4u);
    EXPECT_EQ(c.cell_height, 2u);
    // With rising rows a pixel only moves up through its kinds, so a cell of 8 pixels has at most
    // 8 * 5 + 1 = 41 patterns for type 5 and 49 for type 6, which these counts can hold.
    EXPECT_EQ(c.patterns_per_cell, type == 5 ? 48u : type == 6 ? 56u : 32u);
    for (std::uint32_t cell = 0; cell < 8; ++cell) {
      for (std::uint32_t level = 0; level < 256; ++level) {
        ASSERT_EQ(PatternAt(c, cell, level), ModelPattern(set_.slots[0], cell, rows, type, level))
            << "type " << type << " cell " << cell << " level " << level;
      }
    }
  }
}

TEST_F(Compiler, FourDotsFromTheLevelTheirThresholdsFallBelow) {
  // Type 1: R[0] of level 100 lies above the four lowest thresholds of
  // every cell and no higher one; level 99 lies below them all.
  Rows rows(256);
  for (std::uint32_t l = 100; l < 256; ++l) rows[l][0] = 0;
  std::vector<std::array<std::uint32_t, 8>> sorted(8);
  for (std::uint32_t cell = 0; cell < 8; ++cell) {
    for (int i = 0; i < 8; ++i) sorted[cell][i] = set_.slots[0].thresholds[cell * 8 + i];
  }
  // One cell at a time, so the level fits exactly.
  for (std::uint32_t cell = 0; cell < 8; ++cell) {
    // The comparison is strict: a value equal to the lowest threshold fires no pixel at level 99,
    // while the fourth threshold plus one fires ranks 0 to 3.
    for (std::uint32_t l = 0; l < 256; ++l) rows[l][0] = l >= 100 ? sorted[cell][3] + 1 : sorted[cell][0];
    // With the fifth threshold equal to the fourth, a fifth dot would fire as well.
    if (sorted[cell][4] == sorted[cell][3]) continue;
    const PlaneDotValues plane{rows[0].data(), 1, 0};
    ASSERT_EQ(CompileScreens(&set_, &out_, &plane, 255, 1, memory_), 0);
    const CompiledScreen& c = out_.sets[0];
    EXPECT_EQ(PatternAt(c, cell, 99), 0u);
    std::uint32_t expected = 0;
    for (int p = 0; p < 8; ++p) {
      if (set_.slots[0].slots[cell * 8 + p] < 4) expected |= 0x80u >> p;
    }
    EXPECT_EQ(PatternAt(c, cell, 100), expected) << cell;
    EXPECT_EQ(PatternAt(c, cell, 255), expected) << cell;
    // Pattern 0 is the empty one, so the first pattern with dots is number 1, and entry 2 stays
    // unused.
    EXPECT_EQ(c.byte_table[cell * 256 + 100], 1);
    EXPECT_EQ(c.pattern_table[cell * c.patterns_per_cell + 2], 0u);
  }
}

TEST_F(Compiler, EmptyRowsGiveOnlyTheEmptyPattern) {
  const Rows rows(256);
  const PlaneDotValues plane{rows[0].data(), 3, 0};
  ASSERT_EQ(CompileScreens(&set_, &out_, &plane, 255, 1, memory_), 0);
  for (std::uint32_t i = 0; i < 8 * 256; ++i) ASSERT_EQ(out_.sets[0].byte_table[i], 0) << i;
  for (std::uint32_t i = 0; i < 8 * 32; ++i) ASSERT_EQ(out_.sets[0].pattern_table[i], 0u) << i;
}

TEST_F(Compiler, PlanesOfOneMatrixAndTableShareASet) {
  const Rows a = RunningSums(3, 20), b = RunningSums(3, 30);
  set_.slot_of_colour[0] = set_.slot_of_colour[1] = set_.slot_of_colour[2] = 0;
  set_.start_offset[2] = StartOffset{12, -4};
  // Planes 0 and 1 agree in matrix slot and table number; plane 2 uses the same matrix with table
  // 1 and so needs a second set. Its start offset belongs to the plane, not to the set.
  const PlaneDotValues planes[3] = {{a[0].data(), 3, 0}, {a[0].data(), 3, 0}, {b[0].data(), 3, 1}};
  ASSERT_EQ(CompileScreens(&set_, &out_, planes, 255, 3, memory_), 0);
  EXPECT_EQ(out_.set_count, 2u);
  EXPECT_EQ(out_.plane_set[0], 0u);
  EXPECT_EQ(out_.plane_set[1], 0u);
  EXPECT_EQ(out_.plane_set[2], 1u);
  EXPECT_EQ(out_.start_offset[2].x, 12);
  EXPECT_EQ(out_.start_offset[2].y, -4);
  EXPECT_NE(out_.sets[0].byte_table, out_.sets[1].byte_table);
}

TEST_F(Compiler, RefusedMatricesAndTables) {
  const Rows rows = RunningSums(3, 20);
  const PlaneDotValues three{rows[0].data(), 3, 0};
  const PlaneDotValues two{rows[0].data(), 2, 0};
  EXPECT_EQ(CompileScreens(&set_, &out_, &two, 255, 1, memory_), kCompileBad);
  EXPECT_EQ(CompileScreens(nullptr, &out_, &three, 255, 1, memory_), kCompileBad);
  ScreenSet empty{};
  EXPECT_EQ(CompileScreens(&empty, &out_, &three, 255, 1, memory_), kCompileBad);
  struct Case {
    const char* what;
    void (*spoil)(ThresholdMatrix&);
  };
  const Case cases[] = {
      {"6 pixels wide", [](ThresholdMatrix& m) { m.width = 6; }},
      {"cells 2 wide", [](ThresholdMatrix& m) { m.cell_width = 2; }},
      {"column shift 2", [](ThresholdMatrix& m) { m.stagger_x = 2; }},
      {"row shift 1", [](ThresholdMatrix& m) { m.stagger_s = 1; }},
      {"no ranks", [](ThresholdMatrix& m) { m.slots = nullptr; }},
  };
  for (const Case& c : cases) {
    // The copy shares the matrix data, but a spoiler changes only the copy's own fields, so set_
    // stays good for the next case.
    ScreenSet spoilt = set_;
    c.spoil(spoilt.slots[0]);
    EXPECT_EQ(CompileScreens(&spoilt, &out_, &three, 255, 1, memory_), kCellMatrixBad) << c.what;
  }
}

}  // namespace
}  // namespace zel::dotscreen
