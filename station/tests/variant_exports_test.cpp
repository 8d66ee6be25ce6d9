// The variant functions as a program that links StationCore calls them.
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "station/station_core.h"

namespace {

struct Content {
  std::uint32_t tag;
  int size;
  int count;
  std::vector<std::uint8_t> data;
  bool operator==(const Content&) const = default;
};

Content Of(const CZELVariant* v) {
  Content c{ZEL_ClientVariantGetTag(v), ZEL_ClientVariantGetDataSize(v), ZEL_ClientVariantGetDataCount(v), {}};
  const auto* p = static_cast<const std::uint8_t*>(ZEL_ClientVariantGetData(v));
  if (p && c.size > 0 && c.count > 0) c.data.assign(p, p + c.size * c.count);
  return c;
}

const std::uint8_t kA[8] = {1, 2, 3, 4, 5, 6, 7, 8};
const std::uint8_t kB[8] = {9, 10, 11, 12, 13, 14, 15, 16};

// Each case starts from a container holding one 4-byte element {1,2,3,4}
// of tag 7, runs one call and states the answer and the content after it.
struct Case {
  const char* name;
  std::function<int(CZELVariant*)> call;
  int result;
  Content after;
};

const Content kStart{7, 4, 1, {1, 2, 3, 4}};

std::vector<Case> Cases() {
  return {
      {"SetTagWhileHoldingData", [](CZELVariant* v) { return ZEL_ClientVariantSetTag(v, 9); }, -1000, kStart},
      {"SetTagAfterClear",
       [](CZELVariant* v) {
         ZEL_ClientVariantClear(v);
         return ZEL_ClientVariantSetTag(v, 9);
       },
       0, {9, 0, 0, {}}},
      {"AddOfAnotherSize", [](CZELVariant* v) { return ZEL_ClientVariantAdd(v, 7, 8, 1, kA); }, -1004, kStart},
      {"AddOfAnotherTag", [](CZELVariant* v) { return ZEL_ClientVariantAdd(v, 8, 4, 1, kA); }, -1004, kStart},
      {"AddOfSameSizeAndTag", [](CZELVariant* v) { return ZEL_ClientVariantAdd(v, 7, 4, 1, kB); }, 0,
       {7, 4, 2, {1, 2, 3, 4, 9, 10, 11, 12}}},
      {"AddToClearedTakesSizeAndTag",
       [](CZELVariant* v) {
         ZEL_ClientVariantClear(v);
         return ZEL_ClientVariantAdd(v, 3, 8, 1, kA);
       },
       0, {3, 8, 1, {1, 2, 3, 4, 5, 6, 7, 8}}},
      {"SetCountZeroKeeps", [](CZELVariant* v) { return ZEL_ClientVariantSet(v, 7, 4, 0, kA); }, -1004, kStart},
      {"SetSizeZeroKeeps", [](CZELVariant* v) { return ZEL_ClientVariantSet(v, 7, 0, 1, kA); }, -1004, kStart},
      {"SetNullDataKeeps", [](CZELVariant* v) { return ZEL_ClientVariantSet(v, 7, 4, 1, nullptr); }, -1004, kStart},
      {"SetReplaces", [](CZELVariant* v) { return ZEL_ClientVariantSet(v, 2, 2, 2, kB); }, 0, {2, 2, 2, {9, 10, 11, 12}}},
      {"SetBeyondThe32BitRangeIsRefused",
       [](CZELVariant* v) { return ZEL_ClientVariantSet(v, 7, 0x10000, 0x10000, kA); }, -1004, kStart},
      {"AddBeyondThe32BitRangeIsRefused",
       [](CZELVariant* v) { return ZEL_ClientVariantAdd(v, 7, 4, INT_MAX / 4, kA); }, -1004, kStart},
      {"SetListWithoutPointer", [](CZELVariant* v) { return ZEL_ClientVariantSetList(v, 7, 4, nullptr); }, -1004,
       kStart},
      {"SetListOfTwo",
       [](CZELVariant* v) { return ZEL_ClientVariantSetList(v, 5, 4, kA, kB, static_cast<void*>(nullptr)); }, 0,
       {5, 4, 2, {1, 2, 3, 4, 9, 10, 11, 12}}},
      {"AddListAppends",
       [](CZELVariant* v) { return ZEL_ClientVariantAddList(v, 7, 4, kB, static_cast<void*>(nullptr)); }, 0,
       {7, 4, 2, {1, 2, 3, 4, 9, 10, 11, 12}}},
      {"AddListOfAnotherSize",
       [](CZELVariant* v) { return ZEL_ClientVariantAddList(v, 7, 2, kB, static_cast<void*>(nullptr)); }, -1004,
       kStart},
      {"SetArgsOfOne",
       [](CZELVariant* v) {
         const void* list[] = {kB, nullptr};
         return ZEL_ClientVariantSetArgs(v, 6, 8, list);
       },
       0, {6, 8, 1, {9, 10, 11, 12, 13, 14, 15, 16}}},
      {"SetArgsEmpty",
       [](CZELVariant* v) {
         const void* list[] = {nullptr};
         return ZEL_ClientVariantSetArgs(v, 6, 8, list);
       },
       -1004, kStart},
      {"AddArgsAppends",
       [](CZELVariant* v) {
         const void* list[] = {kB, kA, nullptr};
         return ZEL_ClientVariantAddArgs(v, 7, 4, list);
       },
       0, {7, 4, 3, {1, 2, 3, 4, 9, 10, 11, 12, 1, 2, 3, 4}}},
      {"ReserveBelowKeepsCapacity",
       [](CZELVariant* v) {
         const int before = ZEL_ClientVariantCapacity(v);
         const int rc = ZEL_ClientVariantReserve(v, 1);
         return rc != 0 ? rc : ZEL_ClientVariantCapacity(v) - before;
       },
       0, kStart},
      {"ReserveKeepsElements",
       [](CZELVariant* v) {
         const int rc = ZEL_ClientVariantReserve(v, 4096);
         return rc != 0 ? rc : ZEL_ClientVariantCapacity(v) - 4096;
       },
       0, kStart},
      {"ClearKeepsCapacity",
       [](CZELVariant* v) {
         const int before = ZEL_ClientVariantCapacity(v);
         const int rc = ZEL_ClientVariantClear(v);
         return rc != 0 ? rc : ZEL_ClientVariantCapacity(v) - before;
       },
       0, {0, 0, 0, {}}},
      {"SetNeverShrinksTheBlock",
       [](CZELVariant* v) {
         ZEL_ClientVariantReserve(v, 64);
         const int rc = ZEL_ClientVariantSet(v, 1, 1, 1, kA);
         return rc != 0 ? rc : ZEL_ClientVariantCapacity(v) - 64;
       },
       0, {1, 1, 1, {1}}},
      {"CopyToItself", [](CZELVariant* v) { return ZEL_ClientVariantCopy(v, v); }, 0, kStart},
      {"CopyOfEmptyLeavesDestination",
       [](CZELVariant* v) {
         CZELVariant* empty = ZEL_ClientVariantCreate();
         const int rc = ZEL_ClientVariantCopy(empty, v);
         ZEL_ClientVariantDelete(empty);
         return rc;
       },
       0, kStart},
      {"CopyReplaces",
       [](CZELVariant* v) {
         CZELVariant* other = ZEL_ClientVariantCreate();
         ZEL_ClientVariantSet(other, 11, 2, 3, kB);
         const int rc = ZEL_ClientVariantCopy(other, v);
         ZEL_ClientVariantDelete(other);
         return rc;
       },
       0, {11, 2, 3, {9, 10, 11, 12, 13, 14}}},
  };
}

TEST(StationCoreVariant, EdgeCases) {
  for (const auto& c : Cases()) {
    CZELVariant* v = ZEL_ClientVariantCreate();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(ZEL_ClientVariantSet(v, 7, 4, 1, kA), 0);
    EXPECT_EQ(c.call(v), c.result) << c.name;
    EXPECT_EQ(Of(v), c.after) << c.name;
    EXPECT_EQ(ZEL_ClientVariantDelete(v), 0);
  }
}

TEST(StationCoreVariant, NullContainers) {
  EXPECT_EQ(ZEL_ClientVariantDelete(nullptr), 0);
  EXPECT_EQ(ZEL_ClientVariantClone(nullptr), nullptr);
  EXPECT_EQ(ZEL_ClientVariantGetTag(nullptr), 0u);
  EXPECT_EQ(ZEL_ClientVariantGetData(nullptr), nullptr);
  const std::vector<std::pair<const char*, int>> codes{
      {"GetDataSize", ZEL_ClientVariantGetDataSize(nullptr)},
      {"GetDataCount", ZEL_ClientVariantGetDataCount(nullptr)},
      {"SetTag", ZEL_ClientVariantSetTag(nullptr, 1)},
      {"Set", ZEL_ClientVariantSet(nullptr, 1, 1, 1, kA)},
      {"SetList", ZEL_ClientVariantSetList(nullptr, 1, 1, kA, static_cast<void*>(nullptr))},
      {"SetArgs", ZEL_ClientVariantSetArgs(nullptr, 1, 1, nullptr)},
      {"Add", ZEL_ClientVariantAdd(nullptr, 1, 1, 1, kA)},
      {"AddList", ZEL_ClientVariantAddList(nullptr, 1, 1, kA, static_cast<void*>(nullptr))},
      {"AddArgs", ZEL_ClientVariantAddArgs(nullptr, 1, 1, nullptr)},
      {"Clear", ZEL_ClientVariantClear(nullptr)},
      {"Reserve", ZEL_ClientVariantReserve(nullptr, 8)},
      {"Capacity", ZEL_ClientVariantCapacity(nullptr)},
      {"Copy from null", ZEL_ClientVariantCopy(nullptr, reinterpret_cast<CZELVariant*>(1))},
      {"Copy to null", ZEL_ClientVariantCopy(reinterpret_cast<CZELVariant*>(1), nullptr)},
  };
  for (const auto& [name, code] : codes) EXPECT_EQ(code, -1004) << name;
}

TEST(StationCoreVariant, CreateAndClone) {
  CZELVariant* v = ZEL_ClientVariantCreate();
  EXPECT_EQ(Of(v), (Content{0, 0, 0, {}}));
  EXPECT_EQ(ZEL_ClientVariantCapacity(v), 0);
  // An empty container of tag 7000 clones empty, with tag 0.
  ASSERT_EQ(ZEL_ClientVariantSetTag(v, 7000), 0);
  CZELVariant* clone = ZEL_ClientVariantClone(v);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(Of(clone), (Content{0, 0, 0, {}}));
  ZEL_ClientVariantDelete(clone);
  ASSERT_EQ(ZEL_ClientVariantSet(v, 9, 2, 4, kA), 0);
  clone = ZEL_ClientVariantClone(v);
  EXPECT_EQ(Of(clone), Of(v));
  EXPECT_NE(ZEL_ClientVariantGetData(clone), ZEL_ClientVariantGetData(v));
  ZEL_ClientVariantDelete(clone);
  ZEL_ClientVariantDelete(v);
}

}  // namespace
