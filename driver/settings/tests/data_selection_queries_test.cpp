// The capability queries that depend on the current selection, over one
// builder-made model and the staged QM-8200 model; every answer is worked
// out by hand from the model description.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/settings/ucf.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

// Sources (index: id, first flag word, second flag word):
//   0: 1, a sheet source with borderless amounts (0x4000), feed-check kind
//      0x100, option word 0x1F; second 0x2000 pairs it with source 1.
//   1: 2, a roll that cuts (0x400000); second 0x80 | 0x2000.
//   2: 3, its borderless twin (0x40000); second 0x80 pairs it with 1.
//   3: 4, a hidden (0x8000) two-sided feed source (0x100000); second
//      0x200 fixes bidirectional printing.
// Source bits: 0 -> 0x1/0x2, 1 -> 0x4/0x8, 2 -> 0x10/0x20, 3 -> 0x40/0x80.
// Papers (id, source mask, kind word, flags at 20, mode byte, margin words
// 32/34, word 42):
//   0: 9 (A4) 0x43, margin records 1 and -, alt 2
//   1: 300 (4x6) 0x14, kind 2 (roll), feed mode 1, margin records 3 and 1, alt 3
//   2: 500 (square) 0x45
//   3: 9 again 0x10
//   4: 256 (user size) 0x1, no expansion records (record 0)
//   5: 301 0x4, no two-sided kind 1 (0x10000)
// Table-1 records: 0 zeros, 1 (10, 20, 30, 40), 2 (5, 6, 7, 8),
// 3 (36, 72, 108, 144).
// Media (id, source mask, first flag word):
//   0: 1 0x55, 0
//   1: 2 0x15, no monochrome (0x80), feed check (0x200000), no two-sided
//      kind 1 (0x400)
//   2: 3 0x14, no roll monochrome (0x10000), narrow amounts (0x2000000)
// Modes (quality id, media, source mask, colour word, variant qualities
// 50/52/54; sub-record words bidirectional/adjustment/correction for
// colour modes 1 (66/78/84), 0 (154/166/172), 2 (242/254/260)):
//   0: 1, 1, 0x55, 0x0B, 1/1/1; 0/0x102/0x48, 1/0x100/0x8, 3/0x2/0x400
//   1: 2, 1, 0x10, 0x08, 2/1/2; 0/0x4/0, -/0x10/-, -/0x20/-
//   2: 1, 2, 0x05, 0x03
//   3: 1, 3, 0x14, 0x01
// Print settings: A the quality records (id, level, quality id, media,
// colour mode, words 16/18, source mask), B the user records (enabled by
// bit 0 of byte 112).
const char kModel[] = R"(
source: 0:s16=1 6:u16=0x1F 8:u32=0x4100 12:u32=0x2000
source: 0:s16=2 8:u32=0x400000 12:u32=0x2080
source: 0:s16=3 8:u32=0x40000 12:u32=0x80
source: 0:s16=4 8:u32=0x108000 12:u32=0x200
paper: 0:s16=9 8:s32=2976 12:s32=4209 16:u32=0x43 32:s16=1 42:s16=2
paper: 0:s16=300 6:u16=2 8:s32=1440 12:s32=2160 16:u32=0x14 20:u32=0x400 32:s16=3 34:s16=1 42:s16=3 46:u8=1
paper: 0:s16=500 8:s32=1440 12:s32=1440 16:u32=0x45
paper: 0:s16=9 8:s32=2976 12:s32=4209 16:u32=0x10
paper: 0:s16=256 16:u32=0x1
paper: 0:s16=301 8:s32=1800 12:s32=2520 16:u32=0x4 20:u32=0x10000
table1: 0:s32=0
table1: 0:s32=10 4:s32=20 8:s32=30 12:s32=40
table1: 0:s32=5 4:s32=6 8:s32=7 12:s32=8
table1: 0:s32=36 4:s32=72 8:s32=108 12:s32=144
kind: 0:u32=1 4:u32=0x55
kind: 0:u32=2 4:u32=0x15 8:u32=0x200480
kind: 0:u32=3 4:u32=0x14 8:u32=0x2010000
mode: 0:s16=1 12:u32=1 16:u32=0x55 48:u16=0x0B 50:s16=1 52:s16=1 54:s16=1 66:s16=0 78:u16=0x102 84:s16=0x48 154:s16=1 166:u16=0x100 172:s16=0x8 242:s16=3 254:u16=0x2 260:s16=0x400
mode: 0:s16=2 12:u32=1 16:u32=0x10 48:u16=0x08 50:s16=2 52:s16=1 54:s16=2 78:u16=0x4 166:u16=0x10 254:u16=0x20
mode: 0:s16=1 12:u32=2 16:u32=0x05 48:u16=0x03 50:s16=1 52:s16=1 54:s16=1
mode: 0:s16=1 12:u32=3 16:u32=0x14 48:u16=0x01 50:s16=1 52:s16=1 54:s16=1
A: 0:s16=1 2:s16=2 6:s16=1 8:u32=1 12:s16=1 16:u16=11 18:u16=21 96:u32=0x1
A: 0:s16=2 2:s16=1 6:s16=1 8:u32=1 12:s16=1 16:u16=12 18:u16=22 96:u32=0x1
A: 0:s16=3 2:s16=0 6:s16=2 8:u32=1 12:s16=1 16:u16=13 18:u16=23 96:u32=0x1
A: 0:s16=4 2:s16=0 6:s16=1 8:u32=1 12:s16=1 16:u16=14 18:u16=24 96:u32=0x4
B: 0:s16=7 6:s16=5 8:u32=1 12:s16=1 16:u16=17 18:u16=27 96:u32=0x1 112:u8=1
B: 0:s16=8 6:s16=6 8:u32=1 12:s16=1 16:u16=18 18:u16=28 96:u32=0x1 112:u8=1
B: 0:s16=9 6:s16=6 8:u32=1 12:s16=1 16:u16=19 18:u16=29 96:u32=0x1
)";

using Ids = std::vector<std::uint32_t>;
using SourceIds = std::vector<std::uint16_t>;

// The selection a case sets on a fresh object.
struct Selection {
  std::int16_t source = 0;
  std::uint16_t output_paper = 9;
  std::uint32_t media = 1;
  std::int16_t colour = 1;
  std::int16_t default_source = 1;
  std::int16_t duplex = 1;          // dmDuplex
  std::uint32_t duplex_flags = 0;   // 896
};

class SelectionQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\n", &package_));
  }
  std::unique_ptr<CData> Object(const std::string& model, const Selection& s = {}) {
    auto data = zel::test::BuiltSettingsObject(package_, model, &records_);
    EXPECT_NE(data, nullptr);
    if (data) Select(data.get(), s);
    return data;
  }
  static void Select(CData* data, const Selection& s) {
    data->SetDmSourceIndex(s.source);
    data->SetDmOutputPaper(s.output_paper);
    data->Set336(s.media);
    data->Set340(s.colour);
    data->Set334(1);
    data->SetDmDefaultSource(s.default_source);
    data->SetDmDuplex(s.duplex);
    data->SetDmDuplexFlags(s.duplex_flags);
    data->SetDmLayout(1);
  }
  // The record's bytes, for the words that have no setter.
  std::uint8_t* Record() { return records_.back()->data(); }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  zel::test::SettingsRecords records_;
};

TEST_F(SelectionQueriesTest, FeedCheckMaskOfTheModel) {
  const struct {
    std::string model;
    std::uint32_t mask;
  } cases[] = {
      // Paper 300's mode byte 1 adds 2, medium 2's feed check 1, source
      // 0's kind 0x100 adds 4.
      {kModel, 7},
      {"source: 0:s16=1 8:u32=0x20000\n", 1},
      {"source: 0:s16=1 12:u32=0x100\n", 1},
      {"dat 20 u32 = 0x800000\nsource: 0:s16=1\n", 2},
      // A plain source, a medium remembered (model flag 16) and a paper
      // without a mode byte give both values.
      {"dat 20 u32 = 0x10\nsource: 0:s16=1\nkind: 0:u32=1\npaper: 0:s16=9\n", 3},
      {"dat 20 u32 = 0x800010\nsource: 0:s16=1\nkind: 0:u32=1\npaper: 0:s16=9\n", 2},
      {"kind: 0:u32=1 12:u32=0x40\n", 3},
      {"paper: 0:s16=9 20:u32=0x400 46:u8=2\n", 1},
      {"paper: 0:s16=9 20:u32=0x400 46:u8=3\n", 3},
      {"dat 32 u32 = 0x4000\n", 1},
      {"source: 0:s16=1 8:u32=0x200\n", 4},
      {"source: 0:s16=1 8:u32=0x300\n", 0},
  };
  for (const auto& c : cases) {
    auto data = Object(c.model);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetFeedCheckMaskAll(), c.mask) << c.model;
  }
}

TEST_F(SelectionQueriesTest, FeedCheckStateAndMaskOfTheSelection) {
  const std::string model = kModel;
  const struct {
    std::string extra;
    Selection s;
    std::uint32_t state, mask;
  } cases[] = {
      // Paper 300 on the roll: its mode byte 1 gives 2.
      {"", {.source = 1, .output_paper = 300}, 2, 2},
      {"", {.source = 2, .output_paper = 300}, 2, 2},
      // Paper 300 is not on the sheet source: the user-size record has no
      // mode byte, medium 2 its feed check, medium 1 the plain 1; the
      // sheet source adds 4 to the mask.
      {"", {.source = 0, .output_paper = 300, .media = 2}, 1, 5},
      {"", {.source = 0, .output_paper = 300, .media = 1}, 1, 5},
      // With model flag 16 the default source decides: a roll without the
      // borderless amounts 2, the sheet source 3.
      {"dat 20 u32 = 0x10\n", {.source = 0, .output_paper = 300, .default_source = 2}, 2, 6},
      {"dat 20 u32 = 0x10\n", {.source = 0, .output_paper = 300, .default_source = 1}, 3, 7},
      {"dat 20 u32 = 0x800000\n", {.source = 0}, 2, 6},
      {"dat 20 u32 = 0x800000\n", {.source = 1, .output_paper = 300}, 2, 2},
      // The feed override: two-sided kind 2 on a model with flag 0x4000.
      {"dat 32 u32 = 0x4000\n", {.source = 1, .output_paper = 300, .duplex = 2, .duplex_flags = 4}, 1, 1},
      {"dat 32 u32 = 0x4000\n", {.source = 1, .output_paper = 300, .duplex = 2}, 2, 2},
      // Source 3's second flag word lacks 0x100: the user-size record.
      {"", {.source = 3, .output_paper = 256}, 1, 1},
  };
  for (const auto& c : cases) {
    auto data = Object(model + c.extra, c.s);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetFeedCheckState(), c.state) << c.extra << c.s.source << " " << c.s.output_paper;
    EXPECT_EQ(data->GetFeedCheckMask(), c.mask) << c.extra << c.s.source << " " << c.s.output_paper;
  }
}

// The current mode (medium 1, quality id 1 or 2) and its variant for the
// colour mode: mode 1's variant for colour mode 0 is mode 0.
TEST_F(SelectionQueriesTest, AdjustmentCorrectionAndBidirectionalWords) {
  const struct {
    std::int16_t source, colour, quality;
    std::uint32_t adjustment, correction;
    int bidirectional;
  } cases[] = {
      {0, 1, 1, 0x102, 0x48, 1}, {0, 0, 1, 0x100, 0x8, 0}, {0, 2, 1, 0x2, 0x400, 1},
      {0, 1, 2, 0x4, 0, 1},      {0, 0, 2, 0x100, 0x8, 0}, {0, 2, 2, 0x20, 0, 1},
      // Colour modes other than 1 and 2 read colour mode 0's words.
      {0, 5, 1, 0x100, 0x8, 0},
      // Source 3 fixes bidirectional printing.
      {3, 1, 1, 0x102, 0x48, 0},
  };
  auto data = Object(kModel);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetAdjustmentMaskAll(), 0x136u);
  for (const auto& c : cases) {
    data->SetDmSourceIndex(c.source);
    data->Set340(c.colour);
    data->Set334(c.quality);
    EXPECT_EQ(data->GetAdjustmentMask(), c.adjustment) << c.colour << " " << c.quality;
    EXPECT_EQ(data->GetCorrectionMask(), c.correction) << c.colour << " " << c.quality;
    EXPECT_EQ(data->CanChangeBidirectional(), c.bidirectional) << c.colour << " " << c.quality;
  }
  // No mode record for medium 3 with quality 2: nothing to read.
  data->Set336(7);
  EXPECT_EQ(data->GetAdjustmentMask(), 0x102u) << "mode 0 stands in for a missing mode";
}

TEST_F(SelectionQueriesTest, NonRollSources) {
  const struct {
    std::string model;
    int answer;
  } cases[] = {
      {kModel, 1},
      {"source: 0:s16=1 8:u32=0x1000\npaper: 0:s16=9\n", 0},
      {"source: 0:s16=1\npaper: 0:s16=300 6:u16=2\npaper: 0:s16=301 6:u16=3\n", 0},
      {"source: 0:s16=1\npaper: 0:s16=300 6:u16=2\npaper: 0:s16=301 6:u16=1\n", 1},
      {"paper: 0:s16=9\n", 0},
  };
  for (const auto& c : cases) {
    auto data = Object(c.model);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->HasNonRollSource(), c.answer) << c.model;
  }
}

// Sources 0 and 1 are compatible (both 0x2000), 2 pairs with no source of
// the other kind, 3 with none. Two-sided kind 3 keeps source 1 out unless
// its turned variant (0x40) is on.
TEST_F(SelectionQueriesTest, SourceKindMaskOfTheSelection) {
  const std::string two_sided = std::string(kModel) + "dat 32 u32 = 0x8\n";
  const struct {
    std::string model;
    Selection s;
    std::uint32_t mask;
  } cases[] = {
      {kModel, {.source = 0}, 3},
      {kModel, {.source = 1}, 3},
      {kModel, {.source = 2}, 2},
      {kModel, {.source = 3}, 1},
      {kModel, {.source = -1}, 0},
      {two_sided, {.source = 0, .duplex = 2, .duplex_flags = 0x20}, 1},
      {two_sided, {.source = 0, .duplex = 2, .duplex_flags = 0x60}, 3},
      {two_sided, {.source = 0, .duplex = 1, .duplex_flags = 0x20}, 3},
  };
  for (const auto& c : cases) {
    auto data = Object(c.model, c.s);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetSourceKindMask(), c.mask) << c.s.source << " " << c.s.duplex_flags;
  }
}

TEST_F(SelectionQueriesTest, BorderlessMask) {
  const std::string model = std::string(kModel) + "kind: 0:u32=4 4:u32=0x1 8:u32=4\n";
  const struct {
    Selection s;
    std::uint32_t mask;
  } cases[] = {
      {{.source = 0, .media = 1}, 0x1F},
      {{.source = 0, .media = 3}, 0x16},  // narrow amounts: less 1 and 8
      {{.source = 0, .media = 4}, 0},     // no borderless medium
      {{.source = 1, .media = 1}, 0},     // no borderless amounts
      {{.source = -1, .media = 1}, 0},
  };
  for (const auto& c : cases) {
    auto data = Object(model, c.s);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetBorderlessMask(), c.mask) << c.s.source << " " << c.s.media;
  }
  auto narrow = Object("source: 0:s16=1 6:u16=0x1F 8:u32=0x2004000\n", {.source = 0});
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(narrow->GetBorderlessMask(), 0u);
}

TEST_F(SelectionQueriesTest, PosterLayoutMask) {
  const struct {
    std::string model;
    Selection s;
    std::uint32_t mask;
  } cases[] = {
      // A4 is below twice its width: the two-page poster too.
      {kModel, {.source = 0, .output_paper = 9}, 15},
      {kModel, {.source = 0, .output_paper = 500}, 7},
      {kModel, {.source = 1, .output_paper = 300}, 0},  // a roll paper
      {kModel, {.source = 0, .output_paper = 9, .duplex = 2}, 0},
      {"source: 0:s16=1 8:u32=0x1000\npaper: 0:s16=9 8:s32=2976 12:s32=4209 16:u32=1\n", {.source = 0}, 0},
  };
  for (const auto& c : cases) {
    auto data = Object(c.model, c.s);
    ASSERT_NE(data, nullptr);
    data->SetDmPaperSize(static_cast<std::int16_t>(c.s.output_paper));
    EXPECT_EQ(data->GetPosterLayoutMask(), c.mask) << c.s.source << " " << c.s.output_paper;
  }
  // The record's lengths never leave the poster range.
  auto data = Object(kModel);
  ASSERT_NE(data, nullptr);
  data->SetDmPaperLength(32767);
  data->SetDmPaperWidth(32767);
  EXPECT_EQ(data->GetLargestPosterLayout(), -3);
}

// The first source compatible with the current one that cuts or feeds
// borderless, asked whether it takes the output paper, medium and mode.
TEST_F(SelectionQueriesTest, RollSourceFlags) {
  const std::string two_sided = std::string(kModel) + "dat 32 u32 = 0x8\n";
  const struct {
    std::string model;
    Selection s;
    std::uint32_t flags;
  } cases[] = {
      {kModel, {.source = 0, .output_paper = 300}, 3},
      {kModel, {.source = 0, .output_paper = 300, .media = 2}, 3},
      {kModel, {.source = 2, .output_paper = 300}, 3},
      // Source 1 takes no A4 in its first manner.
      {kModel, {.source = 0, .output_paper = 9}, 1},
      // Source 3 has no compatible roll.
      {kModel, {.source = 3, .output_paper = 300}, 1},
      {kModel, {.source = 0, .output_paper = 300, .media = 3, .colour = 0}, 1},
      {two_sided, {.source = 0, .output_paper = 300, .duplex = 2, .duplex_flags = 0x20}, 1},
      {two_sided, {.source = 0, .output_paper = 300, .duplex = 2, .duplex_flags = 0x60}, 3},
      {"paper: 0:s16=9\n", {}, 0},
  };
  for (const auto& c : cases) {
    auto data = Object(c.model, c.s);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetItem150Flags(), c.flags) << c.s.source << " " << c.s.output_paper << " " << c.s.media;
  }
}

TEST_F(SelectionQueriesTest, AllowedSources) {
  const std::string two_sided = std::string(kModel) + "dat 32 u32 = 0x8\n";
  const struct {
    std::string model;
    Selection s;
    SourceIds ids;
  } cases[] = {
      {kModel, {}, {1, 2, 3}},  // the hidden source 4 left out
      {two_sided, {.duplex = 2, .duplex_flags = 0x20}, {1}},
      {two_sided, {.duplex = 2, .duplex_flags = 0x60}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    auto data = Object(c.model, c.s);
    ASSERT_NE(data, nullptr);
    const std::uint32_t n = data->EnumAllowedSources(nullptr);
    ASSERT_EQ(n, c.ids.size());
    SourceIds ids(n + 1, 0xEEEE);
    EXPECT_EQ(data->EnumAllowedSources(ids.data()), n);
    ids.pop_back();
    EXPECT_EQ(ids, c.ids);
  }
  // With the source option installed (model flag A 2 and the printer's head
  // information) the hidden source is offered too.
  auto data = Object(std::string(kModel) + "dat 20 u32 = 2\n");
  ASSERT_NE(data, nullptr);
  std::uint8_t head[112] = {};
  head[56] = 1;
  head[60] = 1;
  ASSERT_EQ(data->WriteStoredValue(116, head, sizeof head, 4), 0u);
  SourceIds ids(4, 0);
  EXPECT_EQ(data->EnumAllowedSources(ids.data()), 4u);
  EXPECT_EQ(ids, (SourceIds{1, 2, 3, 4}));
}

// Every paper the model offers, and those the current source offers with
// the two-sided and square-paper tests; a user paper that the sheet
// source's user-size limits take follows in the forms with user papers.
TEST_F(SelectionQueriesTest, PaperLists) {
  std::string model = std::string(kModel) + "count_e = 4\n";
  model.replace(model.find("source: 0:s16=1 6:u16=0x1F"), 26,
                "source: 0:s16=1 6:u16=0x1F 32:s32=3000 36:s32=6000 40:s32=1 44:s32=1");
  auto data = Object(model);
  ASSERT_NE(data, nullptr);
  // The user size is no square.
  data->SetDmUserPaperWidth(1000);
  data->SetDmUserPaperHeight(1500);
  std::vector<std::uint8_t> paper(ucf::kPaper, 0);
  const std::int16_t unit = 1;
  const std::int32_t size[2] = {1000, 1200};
  std::memcpy(paper.data() + 4, &unit, 2);
  std::memcpy(paper.data() + 8, size, 8);
  std::memcpy(paper.data() + 64, u"Card", 8);
  ASSERT_EQ(data->SaveUserPaper(paper.data(), 0, 0, 0), 1);
  std::int32_t user_id = 0;
  ASSERT_EQ(data->CUcf::GetPaperId(0, &user_id), 1);
  const auto user = static_cast<std::uint32_t>(user_id);

  const auto list = [&](std::uint32_t (CData::*query)(std::uint32_t*)) {
    const std::uint32_t n = (data.get()->*query)(nullptr);
    Ids ids(n + 1, 0xEEEE);
    EXPECT_EQ((data.get()->*query)(ids.data()), n);
    EXPECT_EQ(ids.back(), 0xEEEEu) << "no more than the count";
    ids.pop_back();
    return ids;
  };
  EXPECT_EQ(list(&CData::EnumPapers), (Ids{9, 300, 500, 256, 301}));
  EXPECT_EQ(list(&CData::EnumPapersWithUser), (Ids{9, 300, 500, 256, 301, user}));
  const struct {
    Selection s;
    Ids allowed, with_user;
  } cases[] = {
      {{.source = 0}, {9, 500, 256}, {9, 500, 256, user}},
      {{.source = 1}, {300, 500, 301}, {300, 500, 301}},
      // Two-sided kind 1: no square paper, none that excludes the kind.
      {{.source = 1, .duplex = 2}, {300}, {300}},
      {{.source = 0, .duplex = 2}, {9, 256}, {9, 256, user}},
      {{.source = 3}, {9, 500}, {9, 500}},
  };
  for (const auto& c : cases) {
    Select(data.get(), c.s);
    EXPECT_EQ(list(&CData::EnumAllowedPapers), c.allowed) << c.s.source << " " << c.s.duplex;
    EXPECT_EQ(list(&CData::EnumAllowedPapersWithUser), c.with_user) << c.s.source << " " << c.s.duplex;
  }
}

TEST_F(SelectionQueriesTest, MediaForColourModes) {
  const struct {
    Selection s;
    Ids by_colour[3];
  } cases[] = {
      {{.source = 0}, {{1}, {1, 2}, {1}}},
      // The cutter keeps medium 3 out of colour mode 0.
      {{.source = 1}, {{1}, {1, 2}, {1}}},
      {{.source = 2}, {{1, 3}, {1}, {1}}},
      // Medium 2 excludes two-sided kind 1.
      {{.source = 0, .duplex = 2}, {{1}, {1}, {1}}},
  };
  auto data = Object(kModel);
  ASSERT_NE(data, nullptr);
  for (const auto& c : cases) {
    for (std::int16_t colour = 0; colour < 3; ++colour) {
      Select(data.get(), c.s);
      data->Set340(colour);
      const std::uint32_t n = data->ListMediaForColorMode(nullptr, colour);
      Ids ids(n, 0);
      EXPECT_EQ(data->ListMediaForColorMode(ids.data(), colour), n);
      EXPECT_EQ(ids, c.by_colour[colour]) << c.s.source << " colour " << colour;
      Ids current(n, 0);
      EXPECT_EQ(data->EnumAllowedMedia(current.data()), n);
      EXPECT_EQ(current, ids);
    }
  }
  EXPECT_EQ(data->ListMediaForColorMode(nullptr, 3), 0u);
  EXPECT_EQ(data->ListMediaForColorMode(nullptr, -1), 0u);
}

// Selection: medium 1, colour mode 1, source 0. Rule 1 by the quality
// level (mode kind 1), rule 2 the user record of the user quality number
// (preset state 2), rule 3 the lowest quality word among the quality id's
// records, rule 4 the first enabled user record of the quality id, rule 5
// the lowest quality word of all.
TEST_F(SelectionQueriesTest, QualityRecordValuesByRule) {
  const struct {
    const char* rule;
    std::uint16_t method;
    std::int16_t level, number, state, quality;
    std::uint32_t media;
    int found;
    std::uint16_t first, second;
  } cases[] = {
      {"1", 1, 2, 0, 0, 2, 1, 1, 11, 21},
      {"1", 1, 1, 0, 0, 9, 1, 1, 12, 22},
      {"1 misses, 3", 1, 3, 0, 0, 1, 1, 1, 12, 22},
      {"2", 0, 0, 8, 2, 1, 1, 1, 18, 28},
      {"2 (not enabled), 3", 0, 0, 9, 2, 1, 1, 1, 12, 22},
      {"2 needs state 2, 3", 0, 0, 8, 0, 1, 1, 1, 12, 22},
      {"3", 0, 0, 0, 0, 2, 1, 1, 13, 23},
      {"4", 0, 0, 0, 0, 5, 1, 1, 17, 27},
      {"4 (first enabled)", 0, 0, 0, 0, 6, 1, 1, 18, 28},
      {"5", 0, 0, 0, 0, 9, 1, 1, 13, 23},
      {"none", 0, 0, 0, 0, 1, 3, 0, 0, 0},
  };
  auto data = Object(kModel);
  ASSERT_NE(data, nullptr);
  for (const auto& c : cases) {
    data->SetDmSelectionMethod(c.method);
    zel::drv::WriteField<std::int16_t>(Record(), 330, c.level);
    data->Set328(c.number);
    data->Set452(c.state);
    data->Set334(c.quality);
    data->Set336(c.media);
    std::uint16_t first = 0, second = 0;
    EXPECT_EQ(data->FindQualityRecordValues(&first, &second), c.found) << c.rule;
    EXPECT_EQ(first, c.first) << c.rule;
    EXPECT_EQ(second, c.second) << c.rule;
  }
  std::uint16_t value = 0;
  EXPECT_EQ(data->FindQualityRecordValues(&value, nullptr), 0);
  EXPECT_EQ(data->FindQualityRecordValues(nullptr, &value), 0);
}

// Paper 300 on the roll: margin kind 0's record 3 (36, 72, 108, 144),
// kind 1's record 1; word 42 names the alternative record.
TEST_F(SelectionQueriesTest, ExpansionAmounts) {
  auto data = Object(kModel, {.source = 1, .output_paper = 300});
  ASSERT_NE(data, nullptr);
  data->SetDmResolution(720, 720);
  std::int32_t a[4] = {};
  EXPECT_EQ(data->GetExpansionAmounts(-1, a), 1);
  EXPECT_EQ(std::vector<std::int32_t>(a, a + 4), (std::vector<std::int32_t>{36, 72, 108, 144}));
  data->Set476(1);
  EXPECT_EQ(data->GetExpansionAmounts(1, a), 1);
  EXPECT_EQ(std::vector<std::int32_t>(a, a + 4), (std::vector<std::int32_t>{36, 72, 108, 144}))
      << "without expansion levels the margin kind is 0";
  EXPECT_EQ(data->GetExpansionAmountsDots(-1, a), 1);
  EXPECT_EQ(std::vector<std::int32_t>(a, a + 4), (std::vector<std::int32_t>{72, 144, 216, 288}));
  EXPECT_EQ(data->GetBorderlessExpansion(a), 1);
  EXPECT_EQ(std::vector<std::int32_t>(a, a + 4), (std::vector<std::int32_t>{36, 72, 108, 144}));

  EXPECT_EQ(data->GetPaperAltExpansion(1, a), 1);
  EXPECT_EQ(std::vector<std::int32_t>(a, a + 4), (std::vector<std::int32_t>{36, 72, 108, 144}));
  EXPECT_EQ(data->GetPaperAltExpansion(0, a), 1);
  EXPECT_EQ(std::vector<std::int32_t>(a, a + 4), (std::vector<std::int32_t>{5, 6, 7, 8}));
  EXPECT_EQ(data->GetPaperAltExpansion(99, a), 1);
  EXPECT_EQ(std::vector<std::int32_t>(a, a + 4), (std::vector<std::int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(data->GetPaperAltExpansion(0, nullptr), 0);

  // A4's margin words: kind 0 record 1, kinds 1 to 3 record 0, kind 4 (word
  // 42) record 2; no kind 5 or -1, no paper past the model's.
  const struct {
    std::int32_t level;
    std::uint32_t paper;
    int read;
    std::int32_t record;
  } records[] = {{0, 0, 1, 1}, {1, 0, 1, 0}, {3, 0, 1, 0}, {4, 0, 1, 2}, {0, 1, 1, 3}, {1, 1, 1, 1},
                 {5, 0, 0, -7}, {-1, 0, 0, -7}, {0, 6, 0, -7}};
  for (const auto& r : records) {
    std::int32_t record = -7;
    EXPECT_EQ(data->GetExpansionRecordIndex(r.level, r.paper, 0, &record), r.read) << r.level << " " << r.paper;
    EXPECT_EQ(record, r.record) << r.level << " " << r.paper;
  }
  EXPECT_EQ(data->GetExpansionRecordIndex(0, 0, 0, nullptr), 0);
  std::int32_t record = -7;
  EXPECT_EQ(data->GetExpansionRecordIndex(0, 0, 1, &record), 0) << "no user paper";

  // With expansion levels the cutting source takes the level's record.
  auto levels = Object(std::string(kModel) + "dat 20 u32 = 0x8000\n", {.source = 1, .output_paper = 300});
  ASSERT_NE(levels, nullptr);
  levels->Set476(1);
  EXPECT_EQ(levels->GetExpansionAmounts(1, a), 1);
  EXPECT_EQ(std::vector<std::int32_t>(a, a + 4), (std::vector<std::int32_t>{10, 20, 30, 40}));
  EXPECT_EQ(levels->GetBorderlessExpansion(a), 1);
  EXPECT_EQ(std::vector<std::int32_t>(a, a + 4), (std::vector<std::int32_t>{10, 20, 30, 40}));
  levels->SetDmSourceIndex(2);  // the twin does not cut: level 0
  EXPECT_EQ(levels->GetBorderlessExpansion(a), 1);
  EXPECT_EQ(std::vector<std::int32_t>(a, a + 4), (std::vector<std::int32_t>{36, 72, 108, 144}));
  // The user-size paper has no expansion records: record 0.
  levels->SetDmOutputPaper(256);
  EXPECT_EQ(levels->GetBorderlessExpansion(a), 1);
  EXPECT_EQ(std::vector<std::int32_t>(a, a + 4), (std::vector<std::int32_t>{0, 0, 0, 0}));
}

// The margin record the settings API's printable area rests on: the stored
// extent counts only on the cutting source of a model with expansion levels.
TEST_F(SelectionQueriesTest, MarginRecordOfTheCurrentPaper) {
  using Record = std::vector<std::int32_t>;
  const Record level0{36, 72, 108, 144}, level1{10, 20, 30, 40};
  struct Case {
    bool levels;
    std::uint32_t source;
    std::uint32_t extent;
    Record want;
    const char* why;
  };
  const Case cases[] = {
      {true, 1, 1, level1, "cutting source, model with levels"},
      {true, 2, 1, level0, "a source without 0x400000 takes level 0"},
      {false, 1, 1, level0, "a model without 0x8000 ignores the stored extent"},
      {true, 1, 0, level0, "extent 0"},
      {true, 1, 9, level0, "an extent past level 4 takes level 0"},
  };
  for (const Case& c : cases) {
    auto data = Object(std::string(kModel) + (c.levels ? "dat 20 u32 = 0x8000\n" : ""),
                       {.source = 1, .output_paper = 300});
    ASSERT_NE(data, nullptr);
    data->SetDmSourceIndex(c.source);
    data->Set476(c.extent);
    std::int32_t out[4] = {-1, -1, -1, -1};
    EXPECT_EQ(data->GetMarginRecord(out), 1) << c.why;
    EXPECT_EQ(Record(out, out + 4), c.want) << c.why;
  }
  auto data = Object(kModel, {.source = 1, .output_paper = 300});
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetMarginRecord(nullptr), 0);
}

// Resolution 720 dpi both ways (dots = 2 x 1/360 inch); amounts (36, 72,
// 108, 144) give x 288 and y 432 dots. Page situation codes: 0x40
// borderless (456 bit 4), 2944 = 0xB80 (468 bit 8, 472 bits 1 and 2),
// 2688 = 0xA80 (the same with 468 bit 256), 1152 = 0x480 (468 bits 1 and
// 256, 472 bit 1); on a roll model (C 0x200) 16448 = 0x4040 (468 bit 8,
// 478 = 1). The page is 2881 x 4321 dots, the second resolution 360.
TEST_F(SelectionQueriesTest, ExpansionExtentAndLayoutShift) {
  const std::string roll = std::string(kModel) + "dat 28 u32 = 0x200\n";
  const struct {
    std::string model;
    std::uint32_t bits456, bits468, bits472, bits460, word478;
    std::uint16_t code;
    std::int32_t extent[2], shift[2];
  } cases[] = {
      {kModel, 0, 0, 0, 0, 0, 0, {0, 0}, {0, 0}},
      {kModel, 4, 0, 0, 0, 0, 64, {288, 432}, {0, 0}},
      // y = -((720 x 142 + 180) / 360) = -284; shift (top, r + e.y -
      // bottom) = (144, 4321 + 284 - 284 - 288) in the second resolution
      // (360), halves rounded up: (72, 2017).
      {kModel, 0, 8, 3, 0, 0, 2944, {288, -284}, {72, 2017}},
      // (left, r - left) = (72, 4249): (36, 2125).
      {kModel, 0, 8 | 256, 3, 0, 0, 2688, {288, 0}, {36, 2125}},
      // (0, r) with r the page height 4321, or the width 2881 less e.x
      // with private flag 512.
      {kModel, 0, 1 | 256, 1, 0, 0, 1152, {0, 0}, {0, 2161}},
      {kModel, 0, 1 | 256, 1, 512, 0, 1152, {0, 0}, {0, 1441}},
      {roll, 0, 8, 0, 0, 1, 16448, {288, 0}, {0, 0}},
      {roll, 0, 8, 0, 0, 0, 64, {288, 432}, {0, 0}},
  };
  for (const auto& c : cases) {
    auto data = Object(c.model, {.source = 1, .output_paper = 300});
    ASSERT_NE(data, nullptr);
    data->SetDmResolution(720, 720);
    const std::uint32_t second[2] = {360, 360};
    data->SetGeometry800(second);
    data->Set808(2881);
    data->Set812(4321);
    data->Set456(c.bits456);
    data->Set468(c.bits468);
    data->Set472(c.bits472);
    data->SetBits460(c.bits460, 1);
    data->Set478(static_cast<std::uint16_t>(c.word478));
    ASSERT_EQ(data->GetPageSituationCode(), c.code);
    std::int32_t e[2] = {-1, -1}, s[2] = {-1, -1};
    data->GetExpansionExtent(e);
    data->GetLayoutShift(s);
    EXPECT_EQ(std::vector<std::int32_t>(e, e + 2), std::vector<std::int32_t>(c.extent, c.extent + 2)) << c.code;
    EXPECT_EQ(std::vector<std::int32_t>(s, s + 2), std::vector<std::int32_t>(c.shift, c.shift + 2)) << c.code;
  }
}

// A vertical resolution of 0 leaves the rescaled value 0 (no division).
TEST_F(SelectionQueriesTest, LayoutShiftWithoutVerticalResolution) {
  auto data = Object(kModel, {.source = 1, .output_paper = 300});
  ASSERT_NE(data, nullptr);
  data->SetDmResolution(720, 0);
  ASSERT_EQ(zel::drv::ReadField<std::uint32_t>(Record(), 788), 0u);
  const std::uint32_t second[2] = {360, 360};
  data->SetGeometry800(second);
  data->Set808(2880);
  data->Set812(4320);
  data->Set468(8 | 256);
  data->Set472(3);
  ASSERT_EQ(data->GetPageSituationCode(), 2688);
  std::int32_t s[2] = {-1, -1};
  data->GetLayoutShift(s);
  EXPECT_EQ(s[0], 36);
  EXPECT_EQ(s[1], 0);
}

// Extent 3200 x 4800 dots at 720 dpi; paper 300 is 1440 x 2160 (2880 x
// 4320 dots) with amounts (36, 72, 108, 144): x = (3200 - 3168) / 2 = 16,
// y = (4800 - 4752) / 2 = 24; portrait (16 + 72, 24 + 144), landscape
// (24 + 144, 16 + 216); turned by 180 degrees measured from the far
// corner. Sheet source 0 reads the margin rectangle (11, 22, 33, 44).
TEST_F(SelectionQueriesTest, PrintOriginInBothOrientations) {
  const struct {
    Selection s;
    std::int16_t orientation;
    std::uint32_t bits456, bits468, bits472;
    std::int16_t unit;
    std::int32_t origin[2];
  } cases[] = {
      {{.source = 0, .output_paper = 300}, 1, 0, 0, 0, 1, {11, 22}},
      {{.source = 0, .output_paper = 300}, 2, 0, 0, 0, 1, {22, 33}},
      {{.source = 1, .output_paper = 300}, 1, 0, 0, 0, 1, {-88, -168}},
      {{.source = 1, .output_paper = 300}, 2, 0, 0, 0, 1, {-168, -232}},
      {{.source = 1, .output_paper = 300}, 1, 0x100, 0, 0, 1, {-232, -312}},
      {{.source = 1, .output_paper = 300}, 2, 0x100, 0, 0, 1, {-312, -88}},
      // The twin with margin option 256 centres the paper alone, y =
      // (4800 - 4320) / 2 = 240, and does not move it by the top amount
      // unless option 2 makes the top the left amount (36: 72 dots).
      {{.source = 2, .output_paper = 300}, 1, 0, 256, 0, 1, {-88, -240}},
      {{.source = 2, .output_paper = 300}, 1, 0, 256, 2, 1, {-88, -312}},
      {{.source = 2, .output_paper = 300}, 1, 0, 0, 0, 1, {-88, -168}},
      // The user size 101.6 x 152.4 mm or 4.00 x 6.00 in is 1440 x 2160;
      // the user-size record has no expansion.
      {{.source = 1, .output_paper = 256}, 1, 0, 0, 0, 1, {-160, -240}},
      {{.source = 1, .output_paper = 256}, 1, 0, 0, 0, 0, {-160, -240}},
      {{.source = 1, .output_paper = 256}, 2, 0, 0, 0, 0, {-240, -160}},
  };
  for (const auto& c : cases) {
    auto data = Object(kModel, c.s);
    ASSERT_NE(data, nullptr);
    data->SetDmOrientation(c.orientation);
    data->SetDmResolution(720, 720);
    data->Set848(3200);
    data->Set852(4800);
    const std::int32_t rect[4] = {11, 22, 33, 44};
    data->SetGeometry856(rect);
    data->Set456(c.bits456);
    data->Set468(c.bits468);
    data->Set472(c.bits472);
    data->SetDmUserPaperUnit(static_cast<std::uint16_t>(c.unit));
    data->SetDmUserPaperWidth(c.unit == 1 ? 1016 : 400);
    data->SetDmUserPaperHeight(c.unit == 1 ? 1524 : 600);
    std::int32_t origin[2] = {};
    data->GetPrintOrigin(origin);
    EXPECT_EQ(std::vector<std::int32_t>(origin, origin + 2), std::vector<std::int32_t>(c.origin, c.origin + 2))
        << c.s.source << " " << c.s.output_paper << " orientation " << c.orientation << " 456 " << c.bits456
        << " 468 " << c.bits468 << " 472 " << c.bits472;
  }
}

// The staged QM-8200 model: two roll-fed sources (0x80000, neither cutter
// nor borderless flag), six media, seven papers on both sources in both
// manners, modes in every colour mode, print settings without values at
// 16 and 18.
TEST_F(SelectionQueriesTest, StagedModel) {
  const std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
  auto data = Object(model, {.source = 0, .output_paper = 280, .media = 257, .default_source = 700});
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetFeedCheckMaskAll(), 0u);
  EXPECT_EQ(data->GetFeedCheckState(), 1u);
  EXPECT_EQ(data->GetFeedCheckMask(), 1u);
  EXPECT_EQ(data->GetSourceKindMask(), 1u);
  EXPECT_EQ(data->GetItem150Flags(), 1u);
  EXPECT_EQ(data->GetBorderlessMask(), 0u);
  EXPECT_EQ(data->HasNonRollSource(), 1);
  EXPECT_EQ(data->GetAdjustmentMaskAll(), 0u);
  EXPECT_EQ(data->CanChangeBidirectional(), 1);
  EXPECT_EQ(data->GetPaperAttributeFlags(256), 23u);
  const Ids papers{280, 700, 701, 615, 9, 1, 256};
  for (auto query : {&CData::EnumPapers, &CData::EnumPapersWithUser, &CData::EnumAllowedPapers,
                     &CData::EnumAllowedPapersWithUser}) {
    Ids ids(7, 0);
    EXPECT_EQ((data.get()->*query)(nullptr), 7u);
    EXPECT_EQ((data.get()->*query)(ids.data()), 7u);
    EXPECT_EQ(ids, papers);
  }
  SourceIds sources(2, 0);
  EXPECT_EQ(data->EnumSources(sources.data()), 2u);
  EXPECT_EQ(sources, (SourceIds{700, 701}));
  EXPECT_EQ(data->EnumAllowedSources(sources.data()), 2u);
  EXPECT_EQ(sources, (SourceIds{700, 701}));
  Ids media(6, 0);
  EXPECT_EQ(data->EnumMedia(media.data()), 6u);
  EXPECT_EQ(media, (Ids{257, 260, 262, 264, 271, 276}));
  EXPECT_EQ(data->GetSourceOptionMask(0), 0u);
  EXPECT_EQ(data->GetSourceOptionMask(1), 0u);
  EXPECT_EQ(data->GetSourceKindMaskAll(), 1u);
  EXPECT_EQ(data->HasRollCut(), 0);
  EXPECT_EQ(data->GetMediaSupportFlags(), 0x0Bu);
  EXPECT_EQ(data->GetColourModeMask(), 0x0Bu);
  // The Glossy mode of quality 1 carries no adjustment or correction words.
  EXPECT_EQ(data->GetAdjustmentMask(), 0u);
  EXPECT_EQ(data->GetCorrectionMask(), 0u);
  // 4x6 is below twice its width: every poster layout.
  EXPECT_EQ(data->GetPosterLayoutMask(), 15u);
  EXPECT_EQ(data->GetPosterTileMask(), 0u);
  // Neither source cuts nor feeds borderless: the margin rectangle's
  // first two values; no expansion and no shift on a plain page.
  const std::int32_t rect[4] = {5, 6, 7, 8};
  data->SetGeometry856(rect);
  data->SetDmOrientation(1);
  std::int32_t pair[2] = {-1, -1};
  data->GetPrintOrigin(pair);
  EXPECT_EQ(pair[0], 5);
  EXPECT_EQ(pair[1], 6);
  data->GetExpansionExtent(pair);
  EXPECT_EQ(pair[0], 0);
  EXPECT_EQ(pair[1], 0);
  data->GetLayoutShift(pair);
  EXPECT_EQ(pair[0], 0);
  EXPECT_EQ(pair[1], 0);
  for (std::int32_t colour = 0; colour < 3; ++colour) {
    Ids media(6, 0);
    EXPECT_EQ(data->ListMediaForColorMode(media.data(), colour), 6u) << colour;
    EXPECT_EQ(media, (Ids{257, 260, 262, 264, 271, 276})) << colour;
  }
  // Rule 3: the Glossy preset of quality id 1, without values.
  std::uint16_t first = 9, second = 9;
  EXPECT_EQ(data->FindQualityRecordValues(&first, &second), 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  // The 4x6 paper has margin record 0 (all 0) for every kind.
  std::int32_t a[4] = {-1, -1, -1, -1};
  EXPECT_EQ(data->GetBorderlessExpansion(a), 1);
  EXPECT_EQ(std::vector<std::int32_t>(a, a + 4), (std::vector<std::int32_t>{0, 0, 0, 0}));
}

}  // namespace

namespace {

TEST_F(SelectionQueriesTest, CustomSizePairAndColourMatchingReset) {
  auto data = Object(kModel);
  ASSERT_NE(data, nullptr);
  data->SetDmUserPaperWidth(1000);
  data->SetDmUserPaperHeight(1500);
  const struct {
    std::int32_t size[2];
    int stored;
    std::int32_t width, length;
  } cases[] = {{{2000, 3000}, 1, 2000, 3000}, {{0, 4000}, 0, 2000, 3000}, {{5000, -1}, 0, 2000, 3000},
               {{1, 1}, 1, 1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(data->SetCustomSize(c.size), c.stored) << c.size[0] << " " << c.size[1];
    EXPECT_EQ(data->GetDmUserPaperWidth(), c.width);
    EXPECT_EQ(data->GetDmUserPaperHeight(), c.length);
  }
  EXPECT_EQ(data->SetCustomSize(nullptr), 0);

  // 3 (the driver matches colours), or 1 while "None" does not apply.
  for (const std::uint32_t page : {0u, 0x4000u}) {
    data->SetDmColorManagementMode(7);
    data->SetDmICMMethod(2);
    data->Set456(page);
    data->ResetIcmMethod();
    EXPECT_EQ(data->GetDmColorManagementMode(), 0u);
    EXPECT_EQ(data->GetDmICMMethod(), page ? 1u : 3u);
  }
}

}  // namespace
