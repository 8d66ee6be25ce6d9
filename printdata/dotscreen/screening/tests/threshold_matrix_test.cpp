/*
 * Builds small tables with CellMatrix and BitPackedMatrix, feeds them to the two parsers and
 * checks the arranged thresholds, staggers, start offsets and return codes. The fixture gives each
 * test fresh work memory and one result, m_, which every successful parse overwrites, so a test
 * that tries several layouts must check one before parsing the next. The first half covers the
 * cell format, the second the bit-packed one. Expected positions are computed in the tests by
 * their own index formulas, so a change of entry order in the parser has to be matched here.
 */
#include "printdata/dotscreen/screening/threshold_matrix.h"

#include <gtest/gtest.h>

#include "printdata/dotscreen/screening/tests/matrix_bytes.h"

namespace zel::dotscreen {
namespace {

using testing::BitPackedMatrix;
using testing::CellMatrix;
using testing::CellMatrixSpec;

class Matrix : public ::testing::Test {
 protected:
  void SetUp() override {
    int error = 0;
    // ASSERT stops the set-up when no memory is created, so no test body runs with a null pointer.
    memory_ = CreateWorkMemory(&error);
    ASSERT_TRUE(memory_);
  }
  void TearDown() override { EXPECT_EQ(DestroyWorkMemory(memory_), 0); }
  // Parses into the shared m_. A table refused by the header checks leaves m_ as the previous
  // parse filled it, so look at m_ only after a return of 0.
  int Cell(std::uint32_t layout, const std::vector<std::uint8_t>& t) {
    return ParseCellMatrix(layout, memory_, t.data(), t.size(), &m_);
  }
  WorkMemory* memory_ = nullptr;
  ThresholdMatrix m_{};
};

// Thresholds of an 8 x 4 matrix in 4 x 2 groups; pixel (x, y) holds
// 100 y + x scrambled within each group so the slots are not the identity.
std::vector<std::uint16_t> Groups8x4(std::uint16_t (*at)(std::uint32_t x, std::uint32_t y)) {
  // Values are listed group by group, as the table stores them, not row by row. Entry 13 is in the
  // second group (gx = 1, gy = 0) with i = 5, which is pixel (5, 1).
  std::vector<std::uint16_t> g;
  for (std::uint32_t gy = 0; gy < 2; ++gy)
    for (std::uint32_t gx = 0; gx < 2; ++gx)
      for (std::uint32_t i = 0; i < 8; ++i) g.push_back(at(gx * 4 + i % 4, gy * 2 + i / 4));
  return g;
}
std::uint16_t Scrambled(std::uint32_t x, std::uint32_t y) {
  // Values are distinct over an 8 x 8 area, so a misplaced pixel shows up: y * 4 + x % 4 stays
  // below 60 and tells apart all but x and x + 4, whose first terms differ. The largest possible
  // result is 63 * 60 + 28 + 3 = 3811, which fits in 12 bits.
  return static_cast<std::uint16_t>((x * 37 + y * 101) % 64 * 60 + y * 4 + x % 4);
}

TEST_F(Matrix, CellRowAndFileLayoutsOfTheTwelveBitFormat) {
  const auto table = CellMatrix({}, Groups8x4(Scrambled));
  ASSERT_EQ(Cell(kMatrixRowLayout, table), 0);
  EXPECT_EQ(m_.width, 8u);
  EXPECT_EQ(m_.height, 4u);
  EXPECT_EQ(m_.cells_across, 2u);
  EXPECT_EQ(m_.cells_down, 2u);
  // The row and cell layouts apply the slot permutation while arranging, so no slot array is
  // handed out.
  EXPECT_EQ(m_.slots, nullptr);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) EXPECT_EQ(m_.thresholds[y * 8 + x], Scrambled(x, y)) << x << "," << y;
  }

  ASSERT_EQ(Cell(kMatrixCellLayout, table), 0);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      // Each pair of rows takes 16 entries, with upper and lower pixel of a column side by side.
      // Pixel (3, 1) is entry 7 and pixel (3, 2) is entry 16 + 6 = 22.
      EXPECT_EQ(m_.thresholds[(y & ~1u) * 8 + 2 * x + (y & 1)], Scrambled(x, y)) << x << "," << y;
    }
  }
  // The 32 thresholds are followed by two guard entries that repeat the first column pair.
  EXPECT_EQ(m_.thresholds[32], m_.thresholds[0]);
  EXPECT_EQ(m_.thresholds[33], m_.thresholds[1]);

  ASSERT_EQ(Cell(kMatrixFileOrder, table), 0);
  ASSERT_NE(m_.slots, nullptr);
  for (std::uint32_t cell = 0; cell < 4; ++cell) {
    for (std::uint32_t i = 0; i < 8; ++i) {
      if (i > 0) {
        // Equal neighbours are allowed here; what counts is that thresholds within a group do not
        // fall as the rank rises.
        EXPECT_LE(m_.thresholds[cell * 8 + i - 1], m_.thresholds[cell * 8 + i]);
      }
      const std::uint32_t x = cell % 2 * 4 + i % 4, y = cell / 2 * 2 + i / 4;
      // The slot of pixel i is an index within its own group, so the group's start is added twice:
      // once to find the slot, once to find the threshold. Cell 3 with i = 5 is pixel (5, 3).
      EXPECT_EQ(m_.thresholds[cell * 8 + m_.slots[cell * 8 + i]], Scrambled(x, y));
    }
  }
}

TEST_F(Matrix, TwoByTwoCellsWithIdentitySlotsBecomeColumnPairs) {
  // Header kind 1, cells of 2 x 2, slot values 0, 1, 2, 3 in every group.
  CellMatrixSpec s;
  s.kind = 1, s.cell_w = 2, s.cell_h = 2, s.width = 4, s.height = 2;
  const auto table = CellMatrix(s, {10, 20, 30, 40, 50, 60, 70, 80});
  ASSERT_EQ(Cell(kMatrixCellLayout, table), 0);
  // The first group is 10, 20 over 30, 40, which read column by column gives 10, 30, 20, 40. The
  // last two entries are the guards.
  const std::uint32_t expected[] = {10, 30, 20, 40, 50, 70, 60, 80, 10, 30};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(m_.thresholds[i], expected[i]) << i;
  // A header of kind 1 has no stagger fields to read, so both staggers stay 0.
  EXPECT_EQ(m_.stagger_x, 0u);
  EXPECT_EQ(m_.stagger_s, 0u);
}

TEST_F(Matrix, TallAndSquareCellsInCellLayout) {
  // Groups four rows tall span two row pairs. The expected index depends on the pixel alone, so
  // both cell shapes must give the same arrangement.
  for (auto [cw, ch] : {std::pair{2u, 4u}, std::pair{4u, 4u}}) {
    CellMatrixSpec s;
    s.cell_w = cw, s.cell_h = ch, s.width = 8, s.height = 8;
    std::vector<std::uint16_t> groups;
    for (std::uint32_t gy = 0; gy < 8 / ch; ++gy)
      for (std::uint32_t gx = 0; gx < 8 / cw; ++gx)
        for (std::uint32_t i = 0; i < cw * ch; ++i) groups.push_back(Scrambled(gx * cw + i % cw, gy * ch + i / cw));
    ASSERT_EQ(Cell(kMatrixCellLayout, CellMatrix(s, groups)), 0) << cw << "x" << ch;
    for (std::uint32_t y = 0; y < 8; ++y) {
      for (std::uint32_t x = 0; x < 8; ++x) {
        EXPECT_EQ(m_.thresholds[(y & ~1u) * 8 + 2 * x + (y & 1)], Scrambled(x, y)) << cw << "x" << ch;
      }
    }
  }
}

TEST_F(Matrix, HeaderChecksOfTheTwelveBitFormat) {
  struct Case {
    const char* what;
    CellMatrixSpec spec;
    std::uint32_t layout;
    int rc;
  };
  CellMatrixSpec largest;
  largest.largest = 4095;
  CellMatrixSpec both;
  both.stagger_x = 4, both.stagger_s = 2;
  CellMatrixSpec one_stagger;
  one_stagger.stagger_x = 4;
  CellMatrixSpec kind3;
  kind3.kind = 3;
  CellMatrixSpec wide_cells;
  // Kind 1 headers skip the checks on cell shape and even sizes that kind 2 has to pass, so 8x1
  // and 3x1 cells are refused only where the layout needs cells of 2 or 4 pixels a side.
  wide_cells.kind = 1, wide_cells.cell_w = 8, wide_cells.cell_h = 1;
  CellMatrixSpec odd_cells;
  odd_cells.kind = 1, odd_cells.cell_w = 3, odd_cells.cell_h = 1, odd_cells.width = 6, odd_cells.height = 1;
  const Case cases[] = {
      {"largest threshold 4095", largest, kMatrixCellLayout, kCellMatrixBad},
      {"both staggers", both, kMatrixRowLayout, kCellMatrixBad},
      {"one stagger", one_stagger, kMatrixRowLayout, 0},
      {"header kind 3", kind3, kMatrixRowLayout, kCellMatrixBad},
      {"8x1 cells have no cell arrangement", wide_cells, kMatrixCellLayout, kCellMatrixBad},
      {"8x1 cells in row layout", wide_cells, kMatrixRowLayout, 0},
      {"3x1 cells in row layout", odd_cells, kMatrixRowLayout, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::uint16_t> groups(c.spec.width * c.spec.height);
    for (std::size_t i = 0; i < groups.size(); ++i) groups[i] = static_cast<std::uint16_t>(i * 7 % 61);
    EXPECT_EQ(Cell(c.layout, CellMatrix(c.spec, groups)), c.rc) << c.what;
  }
  // The data offset must be the block length plus 72.
  auto table = CellMatrix({}, Groups8x4(Scrambled));
  table[68] = 4;
  EXPECT_EQ(Cell(kMatrixCellLayout, table), kCellMatrixBad);
}

TEST_F(Matrix, ShortOrDamagedTablesAreRefusedWithoutReadingPastThem) {
  const auto table = CellMatrix({}, Groups8x4(Scrambled));
  // Lengths 1 and 20 are below the smallest header, 71 is one byte short of the 72-byte header,
  // and the last cuts the final threshold in half.
  for (std::size_t cut : {std::size_t{1}, std::size_t{20}, std::size_t{71}, table.size() - 1}) {
    std::vector<std::uint8_t> shorter(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(Cell(kMatrixCellLayout, shorter), kCellMatrixBad) << cut;
  }
  // A slot value that names no threshold of its group.
  auto bad_slot = table;
  // The top four bits of a threshold word are its slot. Slot 8 is one past the last slot, 7, of a
  // 4 x 2 group; the low four bits are kept so that only the slot changes.
  bad_slot[72 + 1] = 0x80 | (bad_slot[72 + 1] & 0x0F);
  EXPECT_EQ(Cell(kMatrixRowLayout, bad_slot), kCellMatrixBad);
  // Width 0 would leave nothing to tile a page with.
  CellMatrixSpec empty;
  empty.width = 0;
  EXPECT_EQ(Cell(kMatrixRowLayout, CellMatrix(empty, {})), kCellMatrixBad);
}

TEST_F(Matrix, BitPackedValuesOfTwelveBits) {
  // 12 bits a value: three values fill four and a half bytes.
  std::vector<std::uint32_t> values(4 * 2);
  // Every value differs from its neighbours in all three hex digits (0xABC, 0x9AB, 0x89A and on),
  // so a half byte taken from the wrong place is noticed.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint32_t>(0xABC - 0x111 * i);
  const auto table = BitPackedMatrix(2, 4, 2, 12, values, 0, {}, 32, 6, false);
  EXPECT_EQ(table.size(), 160u + 12u);
  ASSERT_EQ(ParseBitPackedMatrix(nullptr, kMatrixRowLayout, memory_, 4, table.data(), table.size(), &m_), 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(m_.thresholds[i], values[i]) << i;
  // Two entries more than the eight values are allocated in row layout too, but not filled from
  // the table; they must read as 0.
  EXPECT_EQ(m_.thresholds[8], 0u);
  EXPECT_EQ(m_.thresholds[9], 0u);
  EXPECT_EQ(m_.stagger_s, 6u);
  EXPECT_EQ(m_.stagger_x, 0u);
  ASSERT_EQ(ParseBitPackedMatrix(nullptr, kMatrixCellLayout, memory_, 4, table.data(), table.size(), &m_), 0);
  // Indices into the row order of a matrix 4 wide: column 0 is values 0 and 4, column 1 is 1 and
  // 5, and the two guards repeat column 0.
  const std::uint32_t cell_order[] = {0, 4, 1, 5, 2, 6, 3, 7, 0, 4};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(m_.thresholds[i], values[cell_order[i]]) << i;
}

TEST_F(Matrix, BitPackedWidthsFromOneToThirtyTwoBits) {
  // The widths cover values inside a byte, on byte borders and across them. At 31 bits the second
  // value starts at bit 31 and is gathered from five bytes as 1 + 8 + 8 + 8 + 6 bits.
  for (std::uint32_t bits : {1u, 7u, 8u, 13u, 24u, 31u, 32u}) {
    std::vector<std::uint32_t> values(6 * 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
      values[i] = static_cast<std::uint32_t>((0x9E3779B9ull * (i + 1)) & (bits == 32 ? 0xFFFFFFFFull : (1ull << bits) - 1));
    }
    const auto table = BitPackedMatrix(3, 6, 4, bits, values, 0, {}, 32, 4, true);
    ASSERT_EQ(ParseBitPackedMatrix(nullptr, kMatrixRowLayout, memory_, 1, table.data(), table.size(), &m_), 0)
        << bits;
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(m_.thresholds[i], values[i]) << bits << " " << i;
    EXPECT_EQ(m_.stagger_x, 4u);
  }
}

TEST_F(Matrix, BitPackedStartOffsetsPerInkCount) {
  const std::vector<std::uint32_t> values(4, 1);
  std::vector<std::uint16_t> eight;
  // Sixteen numbers make eight x, y pairs: ink 0 gets (10, 11), ink 7 gets (24, 25).
  for (std::uint16_t i = 0; i < 16; ++i) eight.push_back(static_cast<std::uint16_t>(10 + i));
  {
    const auto table = BitPackedMatrix(2, 2, 2, 8, values, 25, eight, 100);
    StartOffset offsets[10] = {};
    ASSERT_EQ(ParseBitPackedMatrix(offsets, kMatrixRowLayout, memory_, 10, table.data(), table.size(), &m_), 0);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(offsets[i].x, 10 + 2 * i);
      EXPECT_EQ(offsets[i].y, 11 + 2 * i);
    }
    // With ten inks only the first eight pairs come from the table; the last two are constants in
    // the parser.
    EXPECT_EQ(offsets[8].x, 100);
    EXPECT_EQ(offsets[8].y, 70);
    EXPECT_EQ(offsets[9].x, 250);
    EXPECT_EQ(offsets[9].y, 110);
  }
  struct Case {
    int inks;
    std::size_t at;
    int rc;
  };
  // The position of the offset table depends on the ink count, so each case puts it where the
  // parser looks for that count. One ink needs no table, and counts 2 and 9 have none.
  for (const Case& c : {Case{4, 32, 0}, Case{5, 48, 0}, Case{6, 48, 0}, Case{7, 72, 0}, Case{8, 100, 0},
                        Case{1, 32, 0}, Case{2, 32, kBitPackedMatrixBad}, Case{9, 100, kBitPackedMatrixBad}}) {
    const auto table = BitPackedMatrix(2, 2, 2, 8, values, 25, eight, c.at);
    StartOffset offsets[10];
    // No table value here is negative, so an entry still at -1 was not written by the parser.
    for (auto& o : offsets) o = StartOffset{-1, -1};
    ASSERT_EQ(ParseBitPackedMatrix(offsets, kMatrixRowLayout, memory_, c.inks, table.data(), table.size(), &m_),
              c.rc)
        << c.inks;
    if (c.rc != 0) continue;
    const int filled = c.inks == 1 ? 1 : c.inks;
    EXPECT_EQ(offsets[0].x, c.inks == 1 ? 0 : 10) << c.inks;
    EXPECT_EQ(offsets[filled - 1].y, c.inks == 1 ? 0 : 11 + 2 * (filled - 1)) << c.inks;
    // The entry after the last ink must be untouched, since callers may pass an array of just that
    // many inks.
    EXPECT_EQ(offsets[filled].x, -1) << c.inks;
  }
}

TEST_F(Matrix, BitPackedHeaderChecks) {
  const std::vector<std::uint32_t> values(4, 1);
  auto base = BitPackedMatrix(2, 2, 2, 8, values);
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"version 1", 9, 1},      {"version 4", 9, 4},         {"odd width", 12, 3},       {"odd height", 14, 1},
      {"33 bits", 23, 1 + 32},  {"version 2 byte 25", 25, 1}, {"marker 24", 26, 24},
  };
  for (const Case& c : cases) {
    auto t = base;
    t[c.at] = c.value;
    if (c.at == 23) t[22] = 4;
    EXPECT_EQ(ParseBitPackedMatrix(nullptr, kMatrixRowLayout, memory_, 4, t.data(), t.size(), &m_),
              kBitPackedMatrixBad)
        << c.what;
  }
  auto v3 = BitPackedMatrix(3, 2, 2, 8, values);
  // In version 3, byte 27 has to be 1.
  v3[27] = 0;
  EXPECT_EQ(ParseBitPackedMatrix(nullptr, kMatrixRowLayout, memory_, 4, v3.data(), v3.size(), &m_),
            kBitPackedMatrixBad);
  // Values of no bits.
  auto none = base;
  none[22] = 0;
  EXPECT_EQ(ParseBitPackedMatrix(nullptr, kMatrixRowLayout, memory_, 4, none.data(), none.size(), &m_),
            kBitPackedMatrixBad);
  // Values beyond the end of the table.
  auto cut = BitPackedMatrix(2, 2, 2, 8, values);
  // Four values of 8 bits need 32 bits; with the last byte gone only 24 remain.
  cut.pop_back();
  EXPECT_EQ(ParseBitPackedMatrix(nullptr, kMatrixRowLayout, memory_, 4, cut.data(), cut.size(), &m_),
            kBitPackedMatrixBad);
}

TEST_F(Matrix, HeaderOfAHugeMatrixOfNoBitsAllocatesNothing) {
  // 65534 x 65534 values of 0 bits in a 28-byte table: the header alone
  // would ask for 16 GiB of thresholds.
  auto t = BitPackedMatrix(2, 2, 2, 8, std::vector<std::uint32_t>(4, 1));
  t.resize(28);
  // The data offset equals the table's size, so no value bytes remain. Zero-bit values need none,
  // so the length check alone would let this header through.
  t[10] = 28, t[11] = 0;
  t[12] = t[14] = 0xFE, t[13] = t[15] = 0xFF;
  t[22] = 0, t[23] = 0;
  const std::uint64_t before = WorkSize(memory_);
  for (std::uint32_t layout : {kMatrixCellLayout, kMatrixRowLayout}) {
    EXPECT_EQ(ParseBitPackedMatrix(nullptr, layout, memory_, 4, t.data(), t.size(), &m_), kBitPackedMatrixBad);
  }
  // The refusal has to come before the first allocation, so the work memory's size may not change.
  EXPECT_EQ(WorkSize(memory_), before);
}

}  // namespace
}  // namespace zel::dotscreen
