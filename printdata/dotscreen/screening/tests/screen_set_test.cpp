/*
 * Exercises the creation, start offsets and release of screen sets on tables packed into a
 * resource bundle in memory. The fixture writes good and spoilt tables under fixed numbers and
 * opens a table source on the bundle; the tests then create sets by table number. They pin down
 * which slot a colour gets, how an offset entry becomes a start point and which code a refused
 * table returns.
 */
#include "printdata/dotscreen/screening/screen_set.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "printdata/dotscreen/screening/tests/matrix_bytes.h"
#include "printdata/dotscreen/tools/table_packer.h"

namespace zel::dotscreen {
namespace {

using testing::BitPackedMatrix;
using testing::Bytes;
using testing::CellMatrix;

constexpr std::uint32_t kCell = 700, kPacked = 701, kList3 = 702, kList4 = 703, kOffsets = 704, kShortList = 705,
                        kOther = 706, kOddStagger = 707, kShortOffsets = 708, kListFormat2 = 709, kPackedPlain = 710;

// A declared count of -1 writes the true count; another value lets the header promise more entries
// than the table holds. The ids begin after 16 header bytes.
std::vector<std::uint8_t> List(std::vector<std::uint16_t> ids, std::uint32_t format = 1, int declared = -1) {
  Bytes w;
  w.U32(0).U8(0xFC).U8(0xF9).U8(0x2E).U8(0xB8).U8(format).U8(declared < 0 ? ids.size() : declared).Zeros(6);
  for (auto id : ids) w.U16(id);
  w.Put32(0, static_cast<std::uint32_t>(w.b.size()));
  return w.b;
}

// Entries (a, b, c, d, e, f) in list order.
std::vector<std::uint8_t> Offsets(const std::vector<std::array<std::uint8_t, 6>>& entries) {
  // An entry stands for x = a * width / b + c and y = d * height / e + f in whole numbers, with
  // the matrix size of the entry's colour; a zero divisor drops the product.
  Bytes w;
  w.U32(0).U8(0xE7).U8(0xCB).U8(0x0D).U8(0xFF).Zeros(8).U32(static_cast<std::uint32_t>(entries.size()));
  for (const auto& e : entries)
    for (auto v : e) w.U8(v);
  w.Put32(0, static_cast<std::uint32_t>(w.b.size()));
  return w.b;
}

class Screens : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::uint16_t> groups(32);
    for (std::size_t i = 0; i < groups.size(); ++i) groups[i] = static_cast<std::uint16_t>(i * 97 % 4080);
    ResourceBundleWriter writer;
    auto add = [&](std::uint32_t id, const std::vector<std::uint8_t>& t) {
      writer.Add(kTableResourceType, TableResourceId(id), PackTable(t));
    };
    add(kCell, CellMatrix({}, groups));
    // Marker 25 goes with the four offset pairs (1, 2), (3, 4), (5, 6) and (7, 8) at byte 32,
    // numbered from 0 by colour.
    add(kPacked, BitPackedMatrix(2, 4, 2, 12, std::vector<std::uint32_t>(8, 7), 25,
                                 {1, 2, 3, 4, 5, 6, 7, 8}, 32));
    add(kPackedPlain, BitPackedMatrix(3, 4, 2, 12, std::vector<std::uint32_t>(8, 9)));
    add(kList3, List({kCell, kPackedPlain, kCell}));
    add(kList4, List({kPacked, kCell, kCell, kCell}));
    add(kShortList, List({kCell, kCell}, 1, 4));
    add(kListFormat2, List({kCell, kCell, kCell, kCell}, 2));
    add(kOffsets, Offsets({{1, 2, 3, 1, 4, 0}, {0, 0, 5, 3, 4, 1}, {9, 0, 0, 0, 0, 2}, {2, 3, 0, 1, 2, 6}}));
    add(kShortOffsets, Offsets({{1, 2, 3, 1, 4, 0}}));
    // Just a size word and an unknown tag.
    add(kOther, Bytes().U32(8).U32(0x12345678).b);
    testing::CellMatrixSpec odd;
    odd.stagger_x = 3;
    std::vector<std::uint16_t> odd_groups(32, 5);
    add(kOddStagger, CellMatrix(odd, odd_groups));
    bundle_ = ResourceBundle::FromBytes(writer.Bytes());
    ASSERT_TRUE(bundle_);
    int error = 0;
    memory_ = CreateWorkMemory(&error);
    source_ = OpenTableSource(memory_, bundle_.get(), &error);
    ASSERT_TRUE(source_);
  }
  void TearDown() override { EXPECT_EQ(DestroyWorkMemory(memory_), 0); }

  ScreenSet* Create(std::uint32_t id, int n, int* error) {
    ScreenSet* set = CreateScreenSet(id, n, kMatrixFileOrder, memory_, source_, error);
    ReleaseTable(source_);  // a failed creation may leave its table held
    return set;
  }

  std::unique_ptr<ResourceBundle> bundle_;
  WorkMemory* memory_ = nullptr;
  TableSource* source_ = nullptr;
};

TEST_F(Screens, AMatrixTableServesEveryColour) {
  // Starts at -1, so the test can see that success writes a 0.
  int error = -1;
  ScreenSet* set = Create(kCell, 6, &error);
  ASSERT_TRUE(set);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(set->slot_count, 1u);
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(set->slot_of_colour[c], 0u);
    EXPECT_EQ(set->start_offset[c].x, 0);
  }
  EXPECT_EQ(set->slots[0].width, 8u);
  EXPECT_NE(set->slots[0].slots, nullptr);  // file order keeps the ranks
  // The release has to show in the size of the work memory, not only in the return code.
  const std::uint64_t before = WorkSize(memory_);
  EXPECT_EQ(FreeScreenSet(set, memory_), 0);
  EXPECT_LT(WorkSize(memory_), before);
}

TEST_F(Screens, SharedMatrixTablesLoadOnce) {
  int error = -1;
  ScreenSet* set = Create(kList3, 3, &error);
  ASSERT_TRUE(set) << error;
  // Three entries name two different tables: colour 2 finds its matrix already in slot 0 and
  // shares it, so slot 2 stays empty.
  EXPECT_EQ(set->slot_count, 2u);
  EXPECT_EQ(set->slot_of_colour[0], 0u);
  EXPECT_EQ(set->slot_of_colour[1], 1u);
  EXPECT_EQ(set->slot_of_colour[2], 0u);
  EXPECT_EQ(set->slots[0].width, 8u);
  EXPECT_EQ(set->slots[1].width, 4u);
  EXPECT_EQ(set->slots[2].thresholds, nullptr);
  EXPECT_EQ(FreeScreenSet(set, memory_), 0);
}

TEST_F(Screens, FourColoursTakeTheListInTheirOrder) {
  int error = -1;
  // With four colours the first entry goes to colour 3 and the other three to colours 0 to 2.
  // Slots are numbered in colour order, so kCell lands in slot 0 and kPacked, though first in the
  // list, in slot 1.
  ScreenSet* set = Create(kList4, 4, &error);
  ASSERT_TRUE(set) << error;
  EXPECT_EQ(set->slot_count, 2u);
  // The first entry is colour 3's; slots follow the colours' order.
  EXPECT_EQ(set->slot_of_colour[3], 1u);
  EXPECT_EQ(set->slots[1].width, 4u);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(set->slot_of_colour[c], 0u);
  // Colour 3's start offset comes from the bit-packed matrix, pair 3.
  EXPECT_EQ(set->start_offset[3].x, 7);
  EXPECT_EQ(set->start_offset[3].y, 8);
  EXPECT_EQ(set->start_offset[0].x, 0);

  // The offset table uses the same order, and its values replace those from the matrix: colour 3
  // goes from (7, 8) to (5, 0).
  ASSERT_EQ(ApplyStartOffsets(set, kOffsets, 4, source_), 0);
  // Entry 0 is colour 3 (4 x 2 matrix): x = 1 x 4 / 2 + 3, y = 1 x 2 / 4 + 0.
  EXPECT_EQ(set->start_offset[3].x, 5);
  EXPECT_EQ(set->start_offset[3].y, 0);
  // Entry 1, colour 0 (8 x 4): b = 0 gives x = c = 5; y = 3 x 4 / 4 + 1.
  EXPECT_EQ(set->start_offset[0].x, 5);
  EXPECT_EQ(set->start_offset[0].y, 4);
  // Entry 2, colour 1: both divisors 0.
  EXPECT_EQ(set->start_offset[1].x, 0);
  EXPECT_EQ(set->start_offset[1].y, 2);
  // Entry 3, colour 2: 2 x 8 / 3 = 5; 1 x 4 / 2 + 6 = 8.
  EXPECT_EQ(set->start_offset[2].x, 5);
  EXPECT_EQ(set->start_offset[2].y, 8);

  // Too few entries, or not an offset table: 23, offsets kept.
  EXPECT_EQ(ApplyStartOffsets(set, kShortOffsets, 4, source_), kStartOffsetTableBad);
  // As after a failed creation, the table is let go before the next one is asked for.
  ReleaseTable(source_);
  EXPECT_EQ(ApplyStartOffsets(set, kCell, 4, source_), kStartOffsetTableBad);
  ReleaseTable(source_);
  EXPECT_EQ(set->start_offset[2].y, 8);
  EXPECT_EQ(ApplyStartOffsets(set, 9999, 4, source_), kTableMissing);
}

TEST_F(Screens, RefusedTables) {
  struct Case {
    const char* what;
    std::uint32_t id;
    int n;
    int rc;
  };
  // The kList3 that serves three colours above is refused for four, since a list has to cover the
  // colours asked for.
  const Case cases[] = {
      {"list shorter than its colours", kShortList, 4, kMatrixListBad},
      {"list with fewer entries than colours", kList3, 4, kMatrixListBad},
      {"list format 2", kListFormat2, 4, kMatrixListBad},
      {"unknown kind", kOther, 2, kBitPackedMatrixBad},
      {"odd stagger", kOddStagger, 2, kBitPackedMatrixBad},
      {"no such table", 9999, 2, kTableMissing},
      {"no colour", kCell, 0, kScreenSetBad},
      {"eleven colours", kCell, 11, kScreenSetBad},
  };
  for (const Case& c : cases) {
    int error = 0;
    EXPECT_EQ(Create(c.id, c.n, &error), nullptr) << c.what;
    EXPECT_EQ(error, c.rc) << c.what;
  }
  // Without an error pointer the result is null even for a good table; the null memory below does
  // report a code.
  EXPECT_EQ(CreateScreenSet(kCell, 4, kMatrixFileOrder, memory_, source_, nullptr), nullptr);
  int error = 0;
  EXPECT_EQ(CreateScreenSet(kCell, 4, kMatrixFileOrder, nullptr, source_, &error), nullptr);
  EXPECT_EQ(error, kScreenSetBad);
  EXPECT_EQ(FreeScreenSet(nullptr, memory_), kScreenSetBad);
}

}  // namespace
}  // namespace zel::dotscreen
