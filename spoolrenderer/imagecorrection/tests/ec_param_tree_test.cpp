#include "spoolrenderer/imagecorrection/ec_param_tree.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spoolrenderer/imagecorrection/ec_keys.h"

namespace {

class EcTree : public ::testing::Test {
 protected:
  void SetUp() override {
    zone_ = ECMem_ZoneCreate();
    root_ = ECParam_NewNode(zone_, "Root");
    ASSERT_NE(root_, nullptr);
  }
  void TearDown() override {
    // Releasing the root must give every block of the tree back.
    ECMem_Sweep(zone_);
    ECParam_Release(root_);
    ECMem_Sweep(zone_);
    EXPECT_EQ(zone_->count, held_blocks_);
    ECMem_ZoneDestroy(zone_);
  }
  ECZone* zone_ = nullptr;
  ECParamNode* root_ = nullptr;
  int held_blocks_ = 0;  // blocks a test keeps on purpose
};

TEST(EcKeys, SplitGivesLengthPrefixedParts) {
  ECZone* zone = ECMem_ZoneCreate();
  struct Case {
    const char* text;
    std::vector<std::string> parts;
  } cases[] = {
      {".Control.Calculation", {"", "Control", "Calculation"}},
      {"", {""}},
      {"Root..A", {"Root", "", "A"}},
      {"LongPartOfTwentyChars", {"LongPartOfTwentyChars"}},
  };
  for (const Case& c : cases) {
    ECKeyPart* parts = ECMem_SplitKey(zone, c.text, '.');
    ASSERT_NE(parts, nullptr) << c.text;
    size_t n = 0;
    for (; parts[n]; ++n) {
      ASSERT_LT(n, c.parts.size());
      EXPECT_EQ(ECMem_KeyPartText(parts[n]), c.parts[n]);
      EXPECT_EQ(ECMem_KeyPartLength(parts[n]), c.parts[n].size());
      const uint32_t block = ECMem_Header(parts[n])->length;
      EXPECT_EQ(block, std::max<uint32_t>(8, c.parts[n].size() + 5));
    }
    EXPECT_EQ(n, c.parts.size());
    ECMem_FreeKeyList(parts);
    EXPECT_EQ(zone->count, 0);
  }
  ECMem_FreeKeyList(nullptr);
  ECMem_ZoneDestroy(zone);
}

TEST(EcKeys, SplitThatRunsOutOfBudgetFreesWhatItTook) {
  ECZone* zone = ECMem_ZoneCreate();
  zone->limit = 40 + 4 * 8 + 2 * 48;  // list and two parts only
  EXPECT_EQ(ECMem_SplitKey(zone, "a.b.c", '.'), nullptr);
  EXPECT_EQ(zone->count, 0);
  ECMem_ZoneDestroy(zone);
}

TEST(EcKeys, StrCmpComparesSignedBytes) {
  struct Case {
    const char* a;
    const char* b;
    int result;
  } cases[] = {{"Index", "Index", 0}, {"Index", "Inde", 1}, {"Inde", "Index", -1},
               {"A", "B", -1},        {"\xC0", "A", -1},    {"", "", 0}};
  for (const Case& c : cases) EXPECT_EQ(EC_StrCmp(c.a, c.b), c.result) << c.a << "|" << c.b;
}

TEST_F(EcTree, FindWithAndWithoutRootName) {
  ASSERT_EQ(ECParam_SetSInt(root_, ".Control.Calculation.PortraitMode", -3), 0);
  ECParamNode* node = ECParam_Find(root_, ".Control.Calculation.PortraitMode");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->type, EC_NODE_SINT);
  EXPECT_EQ(node->value.i, -3);
  struct Case {
    const char* key;
    bool found;
  } cases[] = {
      {"Root.Control.Calculation.PortraitMode", true},
      {"Other.Control.Calculation.PortraitMode", false},
      {".Control.Calculation.Portrait", false},
      {".Control.Calculation", true},
      {".", false},
  };
  for (const Case& c : cases) {
    ECParamNode* n = ECParam_Find(root_, c.key);
    EXPECT_EQ(n != nullptr, c.found) << c.key;
    if (c.found && std::strstr(c.key, "PortraitMode")) { EXPECT_EQ(n, node); }
  }
  int32_t found = 5;
  EXPECT_EQ(ECParam_GetSInt(root_, "Root.Control.Calculation.PortraitMode", &found), -3);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(ECParam_GetSInt(root_, "X.Control.Calculation.PortraitMode", &found), 0);
  EXPECT_EQ(found, -1);
}

TEST_F(EcTree, SameNamedChildIsReplaced) {
  for (bool held : {true, false}) {
    ECParamNode* parent = ECParam_FindOrCreate(root_, ".Parent");
    ECParamNode* old_child = ECParam_NewNode(zone_, "X");
    ECParam_AddChild(parent, old_child);
    if (!held) ECParam_Release(old_child);  // the parent's reference is the only one
    ECParamNode* new_child = ECParam_NewNode(zone_, "X");
    ASSERT_EQ(ECParam_AddChild(parent, new_child), new_child);
    ECParam_Release(new_child);
    EXPECT_EQ(ECParam_GetArrayCount(parent), 1);
    EXPECT_EQ(ECParam_ChildByName(parent, "X"), new_child);
    EXPECT_EQ(ECMem_Header(old_child)->refs, held ? 1 : 0) << held;
    const int32_t before = zone_->count;
    ECMem_Sweep(zone_);
    EXPECT_EQ(zone_->count < before, !held);
    if (held) ECParam_Release(old_child);
    ECParam_RemoveChild(root_, parent);
  }
}

TEST_F(EcTree, ShortNamesInlineLongNamesInABlock) {
  struct Case {
    const char* name;
    bool separate;
  } cases[] = {{"Sampling", false}, {"Sampling1", true}, {"", false}, {"CalcCompletion", true}};
  for (const Case& c : cases) {
    const int32_t before = zone_->count;
    ECParamNode* node = ECParam_NewNode(zone_, c.name);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->long_name != nullptr, c.separate) << c.name;
    EXPECT_STREQ(ECParam_Name(node), c.name);
    EXPECT_EQ(zone_->count - before, c.separate ? 2 : 1) << c.name;
    ECParam_Release(node);
    ECMem_Sweep(zone_);
    EXPECT_EQ(zone_->count, before);
  }
}

TEST_F(EcTree, ChildSlotsGrowByTwo) {
  ECParamNode* parent = ECParam_FindOrCreate(root_, ".P");
  const uint32_t slots_after[] = {2, 2, 4, 4, 6, 6, 8};
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(ECParam_SetUInt(parent, (".c" + std::to_string(i)).c_str(), i), 0);
    EXPECT_EQ(ECParam_SlotCount(parent), slots_after[i]) << "child " << i + 1;
    EXPECT_EQ(ECParam_GetArrayCount(parent), i + 1);
  }
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(ECParam_GetInt(parent, (".c" + std::to_string(i)).c_str(), nullptr), static_cast<uint32_t>(i));
}

TEST_F(EcTree, RemovingAChildShiftsTheRest) {
  ECParamNode* parent = ECParam_FindOrCreate(root_, ".P");
  for (const char* k : {".a", ".b", ".c"}) ECParam_SetUInt(parent, k, 1);
  ECParamNode* b = ECParam_ChildByName(parent, "b");
  EXPECT_EQ(ECParam_RemoveChild(parent, b), nullptr);  // nobody else held it
  EXPECT_EQ(ECParam_GetArrayCount(parent), 2);
  EXPECT_STREQ(ECParam_Name(parent->children[0]), "a");
  EXPECT_STREQ(ECParam_Name(parent->children[1]), "c");
  EXPECT_EQ(parent->children[2], nullptr);
  EXPECT_EQ(ECParam_RemoveChild(parent, b), nullptr);  // no longer there
  ECParamNode* c = ECParam_ChildByName(parent, "c");
  ECMem_Retain(c);
  EXPECT_EQ(ECParam_RemoveChild(parent, c), c);
  ECParam_Release(c);
}

TEST_F(EcTree, DoubleReadsOfIntegerAndTextNodes) {
  static const char kText[] = "RGB24";
  ECParam_SetUInt(root_, ".U", 4294967295u);
  ECParam_SetSInt(root_, ".S", -1);
  ECParamEntry write[] = {{".T", EC_NODE_TEXT, {const_cast<char*>(kText)}}, {nullptr, 0, {nullptr}}};
  ASSERT_EQ(ECParam_WriteTable(zone_, root_, write), root_);
  struct Case {
    const char* key;
    double value;
  } cases[] = {{".U", 4294967295.0}, {".S", -1.0}, {".T", 0.0}};
  for (const Case& c : cases) {
    double d = 99.0;
    ECParamEntry read[] = {{c.key, EC_NODE_DOUBLE, {&d}}, {nullptr, 0, {nullptr}}};
    EXPECT_EQ(ECParam_ReadTable(root_, read), 0) << c.key;  // found
    EXPECT_EQ(d, c.value) << c.key;
  }
  EXPECT_EQ(ECParam_GetDataSize(ECParam_Find(root_, ".T"), nullptr), sizeof kText);
}

TEST_F(EcTree, IntegerReadsOfDoubleNodes) {
  struct Case {
    double value;
    uint32_t as_unsigned;
    int32_t as_signed;
  } cases[] = {{3.9, 3, 3}, {-1.5, 0xFFFFFFFFu, -1}, {4294967296.0 + 7, 7, INT32_MIN}, {1e300, 0, INT32_MIN}};
  for (const Case& c : cases) {
    double v = c.value;
    ECParamEntry write[] = {{".D", EC_NODE_DOUBLE, {&v}}, {nullptr, 0, {nullptr}}};
    ECParam_WriteTable(zone_, root_, write);
    EXPECT_EQ(ECParam_GetInt(root_, ".D", nullptr), c.as_unsigned) << c.value;
    EXPECT_EQ(ECParam_GetSInt(root_, ".D", nullptr), c.as_signed) << c.value;
  }
}

TEST_F(EcTree, MissingCountSkipsCopyingEntries) {
  ECParam_SetUInt(root_, ".Here", 5);
  uint32_t a = 1, here = 0;
  int32_t copy[4] = {7, 7, 7, 7};
  ECParamEntry read[] = {{".Missing.One", EC_NODE_UINT, {&a}},
                         {".Missing.Two", EC_ENTRY_COPY_INTS, {copy}},
                         {".Here", EC_NODE_UINT, {&here}},
                         {nullptr, 0, {nullptr}}};
  EXPECT_EQ(ECParam_ReadTable(root_, read), 1);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(here, 5u);
  EXPECT_EQ(copy[0], 7);
  ECParamEntry empty[] = {{nullptr, 0, {nullptr}}};
  EXPECT_EQ(ECParam_ReadTable(root_, empty), 0);
  EXPECT_EQ(ECParam_ReadTable(nullptr, read), -1);
}

TEST_F(EcTree, CopyingEntriesTakeTheirOwnTypeOnly) {
  auto* ints = static_cast<int32_t*>(ECMem_ZoneAlloc(zone_, 12, 1));
  auto* buffer = static_cast<int32_t*>(ECMem_ZoneAlloc(zone_, 8, 1));
  auto* doubles = static_cast<double*>(ECMem_ZoneAlloc(zone_, 16, 1));
  ints[0] = 1, ints[1] = 2, ints[2] = 3;
  buffer[0] = 4, buffer[1] = 5;
  doubles[0] = 0.5, doubles[1] = 1.5;
  ECParamEntry write[] = {{".Arr.Ints", EC_NODE_INTS, {ints}},
                          {"..Buf", EC_NODE_BUFFER, {buffer}},
                          {"..Dbl", EC_NODE_DOUBLES, {doubles}},
                          {nullptr, 0, {nullptr}}};
  ASSERT_EQ(ECParam_WriteTable(zone_, root_, write), root_);
  EXPECT_EQ(ECParam_GetElementCount(ECParam_Find(root_, ".Arr.Ints"), nullptr), 3u);
  EXPECT_EQ(ECParam_GetElementCount(ECParam_Find(root_, ".Arr.Dbl"), nullptr), 2u);
  int32_t got_ints[3] = {}, got_buf[2] = {}, wrong[3] = {9, 9, 9};
  double got_dbl[2] = {};
  void* pointer = nullptr;
  ECParamEntry read[] = {{".Arr.Ints", EC_ENTRY_COPY_INTS, {got_ints}},
                         {"..Buf", EC_ENTRY_COPY_BUFFER, {got_buf}},
                         {"..Dbl", EC_ENTRY_COPY_DOUBLES, {got_dbl}},
                         {"..Buf", EC_ENTRY_COPY_INTS, {wrong}},
                         {"..Ints", EC_NODE_INTS, {&pointer}},
                         {nullptr, 0, {nullptr}}};
  EXPECT_EQ(ECParam_ReadTable(root_, read), 0);
  EXPECT_EQ(got_ints[2], 3);
  EXPECT_EQ(got_buf[1], 5);
  EXPECT_EQ(got_dbl[1], 1.5);
  EXPECT_EQ(wrong[0], 9);
  EXPECT_EQ(pointer, ints);
}

TEST_F(EcTree, BufferKeepsFloatingBlockUntilCleared) {
  enum Drop { kClear, kNewSetter, kReset };
  for (Drop drop : {kClear, kNewSetter, kReset}) {
    void* block = ECMem_ZoneAlloc(zone_, 64, 1);
    ASSERT_EQ(ECParam_SetBufferByKey(root_, ".Sampling.Buffer", block), 0);
    ECParamNode* node = ECParam_Find(root_, ".Sampling.Buffer");
    EXPECT_EQ(node->type, EC_NODE_BUFFER);
    EXPECT_EQ(ECParam_GetDataSize(node, nullptr), 64u);
    const int32_t with_block = zone_->count;
    ECMem_Sweep(zone_);
    EXPECT_EQ(zone_->count, with_block);
    EXPECT_EQ(ECParam_GetBuffer(root_, ".Sampling.Buffer", nullptr), block);
    if (drop == kClear) ECParam_ClearValue(node);
    if (drop == kNewSetter) ECParam_SetUInt(root_, ".Sampling.Buffer", 1);
    if (drop == kReset) {
      const char* names[] = {"Sampling"};
      ECParam_ResetBranches(root_, names, 1, 1);
      EXPECT_EQ(ECParam_Find(root_, ".Sampling"), nullptr);
      continue;
    }
    ECMem_Sweep(zone_);
    EXPECT_EQ(zone_->count, with_block - 1) << drop;
  }
}

TEST_F(EcTree, ResolvedTableKeys) {
  struct Case {
    const char* previous;
    const char* key;
    const char* resolved;
  } cases[] = {
      {".Preset.ECParamP.MovieMode.Index", "...Okao.1.DetectMode.Index", ".Preset.ECParamP.Okao.1.DetectMode.Index"},
      {".Preset.ECParamP.Okao.1.DetectMode.Index", ".....Use.Index", ".Preset.ECParamP.Okao.1.Use.Index"},
      {".A.X", "..B", ".A.B"},
      {".Manual", "..Level.Shadow", ".Manual.Level.Shadow"},
      {".Calculation.SceneInfo.Confidence", "....Standard", ".Calculation.SceneInfo.Confidence.Standard"},
      {nullptr, "..First", "..First"},
      {".A", ".B.C", ".B.C"},
      {".A", "....D", ".A...D"},
  };
  for (const Case& c : cases) {
    char* resolved = ECParam_ResolveKey(zone_, c.key, c.previous);
    ASSERT_NE(resolved, nullptr);
    EXPECT_STREQ(resolved, c.resolved) << c.key;
    ECMem_Free(resolved);
  }
}

TEST_F(EcTree, TableWithRelativeKeysWritesAndReadsBack) {
  const ECParamEntry first[] = {{".A.X", EC_ENTRY_UINT_VALUE, {.value = 1}},
                                {"..B", EC_ENTRY_SINT_VALUE, {.value = -2}},
                                {nullptr, 0, {nullptr}}};
  ASSERT_EQ(ECParam_WriteTable(zone_, root_, first), root_);
  EXPECT_EQ(ECParam_GetSInt(root_, ".A.B", nullptr), -2);
  EXPECT_EQ(ECParam_Find(root_, ".A.X")->type, EC_NODE_UINT);

  int32_t movie = 0, detect = 1, use = 1, angle = 2;
  const ECParamEntry okao[] = {{".Preset.ECParamP.MovieMode.Index", EC_NODE_SINT, {&movie}},
                               {"...Okao.1.DetectMode.Index", EC_NODE_SINT, {&detect}},
                               {".....Use.Index", EC_NODE_SINT, {&use}},
                               {".....Angle.Index", EC_NODE_SINT, {&angle}},
                               {nullptr, 0, {nullptr}}};
  ASSERT_EQ(ECParam_WriteTable(zone_, root_, okao), root_);
  EXPECT_EQ(ECParam_GetSInt(root_, ".Preset.ECParamP.Okao.1.Angle.Index", nullptr), 2);
  EXPECT_EQ(ECParam_GetArrayCount(ECParam_Find(root_, ".Preset.ECParamP.Okao.1")), 3);
  int32_t got[4] = {9, 9, 9, 9};
  const ECParamEntry read[] = {{".Preset.ECParamP.MovieMode.Index", EC_NODE_SINT, {&got[0]}},
                               {"...Okao.1.DetectMode.Index", EC_NODE_SINT, {&got[1]}},
                               {".....Use.Index", EC_NODE_SINT, {&got[2]}},
                               {".....Angle.Index", EC_NODE_SINT, {&got[3]}},
                               {nullptr, 0, {nullptr}}};
  EXPECT_EQ(ECParam_ReadTable(root_, read), 0);
  EXPECT_EQ(got[0], 0);
  EXPECT_EQ(got[1], 1);
  EXPECT_EQ(got[2], 1);
  EXPECT_EQ(got[3], 2);
}

TEST_F(EcTree, WriteTableWithoutRootMakesOneFromTheFirstKey) {
  const ECParamEntry entries[] = {{"Made.Branch.Leaf", EC_ENTRY_UINT_VALUE, {.value = 3}},
                                  {"Made.Branch.Path", 77, {nullptr}},
                                  {nullptr, 0, {nullptr}}};
  ECParamNode* made = ECParam_WriteTable(zone_, nullptr, entries);
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(ECParam_Name(made), "Made");
  EXPECT_EQ(ECParam_GetInt(made, "Made.Branch.Leaf", nullptr), 3u);
  EXPECT_EQ(ECParam_Find(made, ".Branch.Path")->type, EC_NODE_NONE);
  const ECParamEntry nameless[] = {{".A", EC_ENTRY_UINT_VALUE, {.value = 3}}, {nullptr, 0, {nullptr}}};
  EXPECT_EQ(ECParam_WriteTable(zone_, nullptr, nameless), nullptr);
  ECParam_Release(made);
}

TEST_F(EcTree, ResetBranchesDropsOnlyTheNamedOnes) {
  for (const char* k : {".BasicInfo.ImageWidth", ".Sampling.Status.X", ".Preset.P.Index", ".Control.Calculation.Level"})
    ECParam_SetUInt(root_, k, 1);
  const int32_t full = zone_->count;
  const char* names[] = {"BasicInfo", "Sampling", "Preset", "Absent"};
  ECParam_ResetBranches(root_, names, 4, 0);
  EXPECT_EQ(ECParam_GetArrayCount(root_), 1);
  EXPECT_EQ(ECParam_GetInt(root_, ".Control.Calculation.Level", nullptr), 1u);
  EXPECT_LT(zone_->count, full);
}

TEST_F(EcTree, NullArgumentsTouchNothing) {
  int32_t found = 0;
  EXPECT_EQ(ECParam_Find(nullptr, ".A"), nullptr);
  EXPECT_EQ(ECParam_Find(root_, nullptr), nullptr);
  EXPECT_EQ(ECParam_GetInt(nullptr, ".A", &found), 0u);
  EXPECT_EQ(found, -1);
  EXPECT_EQ(ECParam_SetUInt(nullptr, ".A", 1), -1);
  EXPECT_EQ(ECParam_SetBuffer(nullptr, nullptr), -1);
  EXPECT_EQ(ECParam_AddChild(root_, nullptr), nullptr);
  EXPECT_EQ(ECParam_Release(nullptr), nullptr);
  EXPECT_EQ(ECParam_GetArrayCount(nullptr), 0);
  EXPECT_EQ(ECParam_GetDataSize(nullptr, &found), 0u);
  EXPECT_EQ(found, -1);
  EXPECT_EQ(ECParam_ChildByName(root_, "none"), nullptr);
}

}  // namespace
