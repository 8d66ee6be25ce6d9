/*
 * Exercises a container that holds a tag, an element size, a count and the elements, and
 * serialises them as one block behind a 12 byte header. The tests fill it through Set, Add,
 * argument lists or a received block, then read back tag, count, capacity and bytes. Bad arguments
 * give -1004, and a tag change while data is held gives -1000. The plain functions do the same
 * work through a pointer and also answer for a null one.
 */
#include "common/variant.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Builds a block by hand: tag, size and count as three 4 byte values in native byte order, then
// payload bytes of 0xAB. Nothing ties size * count to payload, so a test can make a header that
// promises more than follows.
std::vector<unsigned char> Block(std::uint32_t tag, std::uint32_t size, std::uint32_t count,
                                 std::size_t payload) {
  std::vector<unsigned char> b(12 + payload, 0xAB);
  std::memcpy(b.data(), &tag, 4);
  std::memcpy(b.data() + 4, &size, 4);
  std::memcpy(b.data() + 8, &count, 4);
  return b;
}

TEST(Variant, NewVariantIsEmpty) {
  CZELVariant v;
  // The size counts the header even while there is no block to fetch.
  EXPECT_EQ(v.GetBlockSize(), 12);
  EXPECT_EQ(v.GetBlock(), nullptr);
  EXPECT_EQ(v.GetTag(), 0u);
}

TEST(Variant, SetGivesSerialisedBlock) {
  CZELVariant v;
  std::int32_t value = -42;
  ASSERT_EQ(v.Set(7000, 4, 1, &value), 0);
  EXPECT_EQ(v.GetBlockSize(), 16);
  auto* b = static_cast<unsigned char*>(v.GetBlock());
  ASSERT_NE(b, nullptr);
  std::uint32_t h[3];
  std::memcpy(h, b, 12);
  EXPECT_EQ(h[0], 7000u);
  EXPECT_EQ(h[1], 4u);
  EXPECT_EQ(h[2], 1u);
  std::int32_t back;
  std::memcpy(&back, b + 12, 4);
  EXPECT_EQ(back, -42);
}

TEST(Variant, TagCannotChangeWhileHoldingData) {
  CZELVariant v;
  int x = 1;
  ASSERT_EQ(v.Set(5, 4, 1, &x), 0);
  EXPECT_EQ(v.SetTag(6), -1000);
  EXPECT_EQ(v.GetTag(), 5u);
  // Clear drops the data, and with it the hold on the tag.
  v.Clear();
  EXPECT_EQ(v.SetTag(6), 0);
  EXPECT_EQ(v.GetTag(), 6u);
}

TEST(Variant, AddRefusesOtherTagOrSize) {
  CZELVariant v;
  std::uint64_t a[2] = {1, 2};
  ASSERT_EQ(v.Add(9, 8, 2, a), 0);  // empty, tag 0: takes the given tag and size
  EXPECT_EQ(v.GetTag(), 9u);
  // Tag and element size must both match what is held; the count of 2 below shows that neither
  // refused call appended anything.
  EXPECT_EQ(v.Add(10, 8, 1, a), -1004);
  EXPECT_EQ(v.Add(9, 4, 1, a), -1004);
  EXPECT_EQ(v.GetDataCount(), 2);
  EXPECT_EQ(v.GetTag(), 9u);
}

TEST(Variant, GrowthIsExactAndKeepsData) {
  CZELVariant v;
  std::uint64_t first[2] = {11, 22};
  std::uint64_t more[3] = {33, 44, 55};
  ASSERT_EQ(v.Set(1, 8, 2, first), 0);
  ASSERT_EQ(v.Add(1, 8, 3, more), 0);
  EXPECT_EQ(v.GetDataCount(), 5);
  // Capacity is in bytes: 5 elements of 8, with no spare room.
  EXPECT_EQ(v.GetCapacity(), 40);
  auto* d = static_cast<std::uint64_t*>(v.GetData());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d[i], static_cast<std::uint64_t>(11 * (i + 1)));
}

TEST(Variant, BadSetLeavesVariantAsItWas) {
  CZELVariant v;
  int x = 3;
  ASSERT_EQ(v.Set(2, 4, 1, &x), 0);
  struct Case { int size; int count; const void* p; };
  // Zero count, zero size, null data and negative size are each refused with the held tag, count
  // and value intact.
  for (const Case& c : {Case{4, 0, &x}, Case{0, 1, &x}, Case{4, 1, nullptr}, Case{-4, 1, &x}}) {
    EXPECT_EQ(v.Set(77, c.size, c.count, c.p), -1004);
    EXPECT_EQ(v.GetTag(), 2u);
    EXPECT_EQ(v.GetDataCount(), 1);
    EXPECT_EQ(*static_cast<int*>(v.GetData()), 3);
  }
}

TEST(Variant, SetFromBlockChecksSizes) {
  CZELVariant v;
  auto ok = Block(3, 4, 2, 8);
  struct Case { const char* name; std::vector<unsigned char> block; int size; int rc; };
  // A block needs 12 + size * count bytes: 3 elements of 4 need 24, more than the 20 given.
  // 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits and would then seem to fit. Surplus
  // bytes are accepted: the last case needs only 16 of its 20.
  const Case cases[] = {
      {"below header", Block(1, 4, 0, 0), 11, -1004},
      {"empty block", Block(1, 4, 0, 0), 12, -1004},
      {"count promises more than arrived", Block(1, 4, 3, 8), 20, -1004},
      {"huge count", Block(1, 0x10000, 0x10000, 8), 20, -1004},
      {"exact", ok, 20, 0},
      {"longer than needed", Block(3, 4, 1, 8), 20, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(v.SetFromBlock(c.size, c.block.data()), c.rc) << c.name;
  }
  EXPECT_EQ(v.SetFromBlock(20, nullptr), -1004);
  // Fills v afresh, since the last accepted case left a count of 1.
  ASSERT_EQ(v.SetFromBlock(20, ok.data()), 0);
  EXPECT_EQ(v.GetTag(), 3u);
  EXPECT_EQ(v.GetDataCount(), 2);
}

TEST(Variant, AssignOfEmptyLeavesDestination) {
  CZELVariant src, dst;
  int x = 8;
  ASSERT_EQ(dst.Set(4, 4, 1, &x), 0);
  // Copying an empty source returns 0 yet changes nothing, so success does not mean that dst now
  // equals src.
  EXPECT_EQ(VariantCopy(&src, &dst), 0);
  EXPECT_EQ(dst.GetTag(), 4u);
  EXPECT_EQ(dst.GetDataCount(), 1);
  EXPECT_EQ(VariantCopy(nullptr, &dst), -1004);
}

TEST(Variant, ClearKeepsCapacity) {
  CZELVariant v;
  int xs[4] = {1, 2, 3, 4};
  ASSERT_EQ(v.Set(1, 4, 4, xs), 0);
  void* data = v.GetData();
  v.Clear();
  EXPECT_EQ(v.GetCapacity(), 16);
  EXPECT_EQ(v.GetTag(), 0u);
  ASSERT_EQ(v.Set(2, 4, 2, xs), 0);
  // The 8 new bytes fit the 16 kept by Clear, so the same buffer is used again.
  EXPECT_EQ(v.GetData(), data);
}

TEST(Variant, SetArgsCollectsPointers) {
  CZELVariant v;
  EXPECT_EQ(v.SetArgs(1, 4, nullptr), -1004);
  int a = 1, b = 2, c = 3;
  // Each pointer supplies one 4 byte element and the null ends the list; AddArgs below takes the
  // same kind of list as an array.
  ASSERT_EQ(v.SetArgs(5, 4, &a, &b, &c, nullptr), 0);
  EXPECT_EQ(v.GetDataCount(), 3);
  EXPECT_EQ(static_cast<int*>(v.GetData())[2], 3);
  const void* more[] = {&c, nullptr};
  ASSERT_EQ(v.AddArgs(5, 4, more), 0);
  EXPECT_EQ(v.GetDataCount(), 4);
  EXPECT_EQ(v.AddArgs(6, 4, more), -1004);
}

TEST(Variant, DataBytesCountEveryElementAndNeedData) {
  CZELVariant empty;
  EXPECT_EQ(VariantDataBytes(empty), 0u);
  // Even a need of 0 gets null when no data is held, so a non-null result means there is data.
  EXPECT_EQ(VariantDataAtLeast(&empty, 0), nullptr);
  EXPECT_EQ(VariantDataAtLeast(nullptr, 0), nullptr);

  const std::int16_t values[3] = {1, 2, 3};
  CZELVariant v;
  ASSERT_EQ(v.Set(7001, 2, 3, values), 0);
  EXPECT_EQ(VariantDataBytes(v), 6u);
  const std::size_t needs[] = {0, 1, 6};
  for (std::size_t need : needs) {
    const std::uint8_t* data = VariantDataAtLeast(&v, need);
    ASSERT_NE(data, nullptr) << need;
    EXPECT_EQ(std::memcmp(data, values, sizeof values), 0);
  }
  EXPECT_EQ(VariantDataAtLeast(&v, 7), nullptr);

  // Data taken from a received block count the same way; a cleared variant
  // holds none.
  const auto block = Block(7002, 4, 5, 20);
  ASSERT_EQ(v.SetFromBlock(static_cast<int>(block.size()), block.data()), 0);
  EXPECT_EQ(VariantDataBytes(v), 20u);
  ASSERT_EQ(v.Clear(), 0);
  EXPECT_EQ(VariantDataBytes(v), 0u);
  EXPECT_EQ(VariantDataAtLeast(&v, 0), nullptr);
}

TEST(Variant, PlainFunctionsHandleNull) {
  EXPECT_EQ(VariantGetTag(nullptr), 0u);
  EXPECT_EQ(VariantGetData(nullptr), nullptr);
  EXPECT_EQ(VariantGetBlockSize(nullptr), -1004);
  EXPECT_EQ(VariantGetBlock(nullptr), nullptr);
  EXPECT_EQ(VariantSetFromBlock(nullptr, 12, "x"), -1004);
  EXPECT_EQ(VariantClear(nullptr), -1004);
  EXPECT_EQ(VariantSet(nullptr, 1, 1, 1, "x"), -1004);
  CZELVariant* v = VariantCreate();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(VariantSet(v, 1, 1, 1, "x"), 0);
  EXPECT_EQ(VariantDelete(v), 0);
}

}  // namespace
