/*
 * Checks which two-column blocks an attribute mask clears in one ink plane, given a mode, a flag
 * from each of two records and rows of attribute bytes. The fixture fills three planes with
 * non-zero words, so a word that reads zero afterwards was cleared by the mask. Planes and masks
 * come from one work memory, made before each test and destroyed after it.
 */
#include "printdata/dotscreen/separation/attribute_mask.h"

#include <gtest/gtest.h>

#include <vector>

namespace zel::dotscreen {
namespace {

class Mask : public ::testing::Test {
 protected:
  void SetUp() override {
    int error = 0;
    memory_ = CreateWorkMemory(&error);
    planes_ = CreateInkPlaneBuffer(32, 3, memory_, &error);
    ASSERT_TRUE(planes_);
  }
  void TearDown() override { EXPECT_EQ(DestroyWorkMemory(memory_), 0); }
  void Fill() {
    // Word i of plane p is 0x01010101 times p + 1, plus i, so it is never zero here, as Cleared
    // needs.
    for (int p = 0; p < 3; ++p)
      for (int i = 0; i < planes_->stride_words; ++i) PlaneRow(planes_, p)[i] = 0x01010101u * (p + 1) + i;
  }
  // Blocks of plane `plane` that were cleared, from block 0 to 7.
  std::vector<int> Cleared(int plane) {
    std::vector<int> out;
    for (int i = 0; i < 8; ++i)
      if (PlaneRow(planes_, plane)[i] == 0) out.push_back(i);
    return out;
  }
  WorkMemory* memory_ = nullptr;
  InkPlaneBuffer* planes_ = nullptr;
};

TEST_F(Mask, FlagsChooseTheClearedBlocks) {
  ColourTableRecord first{}, second{};
  // One attribute byte per input pixel; scale 0 moves two pixels a block.
  const std::vector<std::uint8_t> attributes = {3, 3, 0, 0, 3, 1, 7, 3, 3, 3, 0, 0, 0, 0, 3, 3};
  // The cursor starts at the pixel of column 2, so block 1 reads the first pair. Block 3 reads 3,
  // 1 and counts as attribute 3; block 4 reads 7, 3 and does not: the first pixel of a pair
  // decides.
  const ResamplingPattern pattern{0, 0x22222222, 0x22222222, 8};
  struct Case {
    const char* what;
    std::uint32_t mode, a, b;
    std::int32_t plane;
    std::vector<int> cleared;  // blocks of plane 1, columns 2 to 15
  };
  const Case cases[] = {
      {"no ink of code 10", 1, 1, 1, -1, {}},
      {"mode 0, flag A 1", 0, 1, 0, 1, {1, 2, 3, 4, 5, 6, 7}},
      {"mode 0, flag A 0", 0, 0, 1, 1, {}},
      {"attributes 3 cleared", 1, 1, 0, 1, {1, 3, 5}},
      {"attributes not 3 cleared", 1, 0, 1, 1, {2, 4, 6, 7}},
      {"both flags", 1, 1, 1, 1, {1, 2, 3, 4, 5, 6, 7}},
      {"other flags", 1, 2, 1, 1, {}},
  };
  for (const Case& c : cases) {
    // Without a refill, words cleared by one case would count in the next.
    Fill();
    first.scale_b = c.a;
    second.scale_b = c.b;
    int error = -1;
    AttributeMask* mask = CreateAttributeMask(c.mode, &first, &second, c.plane, memory_, &error);
    ASSERT_TRUE(mask) << c.what;
    EXPECT_EQ(error, 0);
    const RowCursor cursor{nullptr, nullptr, attributes.data(), attributes.data()};
    // 14 columns from column 2 on are blocks 1 to 7, so block 0 must keep its word.
    ASSERT_EQ(ApplyAttributeMask(planes_, mask, &cursor, 14, 2, &pattern), 0) << c.what;
    EXPECT_EQ(Cleared(1), c.cleared) << c.what;
    EXPECT_TRUE(Cleared(0).empty()) << c.what;
    EXPECT_TRUE(Cleared(2).empty()) << c.what;
  }
}

TEST_F(Mask, MissingRecordsAndRows) {
  ColourTableRecord first{};
  first.scale_b = 1;
  int error = 0;
  // Mode 1 needs both records; mode 0 fails when the first is null.
  EXPECT_EQ(CreateAttributeMask(1, &first, nullptr, 0, memory_, &error), nullptr);
  EXPECT_EQ(error, 19);
  EXPECT_EQ(CreateAttributeMask(0, nullptr, nullptr, 0, memory_, &error), nullptr);
  EXPECT_EQ(error, 19);
  EXPECT_EQ(CreateAttributeMask(0, &first, nullptr, 0, memory_, nullptr), nullptr);
  AttributeMask* with_rows = CreateAttributeMask(1, &first, &first, 0, memory_, &error);
  ASSERT_TRUE(with_rows);
  const ResamplingPattern pattern{0, 0x22222222, 0x22222222, 8};
  const std::uint8_t attribute = 3;
  // A cursor without its lower attribute row gives 11, a missing cursor or pattern 19.
  const RowCursor no_lower{nullptr, nullptr, &attribute, nullptr};
  EXPECT_EQ(ApplyAttributeMask(planes_, with_rows, &no_lower, 4, 0, &pattern), 11);
  EXPECT_EQ(ApplyAttributeMask(planes_, with_rows, nullptr, 4, 0, &pattern), 19);
  EXPECT_EQ(ApplyAttributeMask(planes_, with_rows, &no_lower, 4, 0, nullptr), 19);
}

}  // namespace
}  // namespace zel::dotscreen
