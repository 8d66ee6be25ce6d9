// The capability queries over builder-made model data: source, media and
// paper lists in the two-call form, paper attributes, the source option
// and kind masks and the poster tiles of a page layout, each worked out by
// hand from the description below.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/settings/ucf.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

// Sources: 1 with options and the second option (0x4000, 0x80000), 2 that
// cuts (0x400000), 3 plain. Papers by source mask: 256 by source 0 in its
// first manner only, 9 by its second manner, 1 by sources 1 and 2, 9 again
// by source 1, 300 by a source index the model lacks, 301 by none.
const char kModel[] = R"(
source: 0:s16=1 8:u32=0x84000
source: 0:s16=2 8:u32=0x400000
source: 0:s16=3 8:u32=0
paper: 0:s16=256 16:u32=0x1
paper: 0:s16=9 16:u32=0x2
paper: 0:s16=1 16:u32=0x14
paper: 0:s16=9 16:u32=0x4
paper: 0:s16=300 16:u32=0x40
paper: 0:s16=301 16:u32=0
kind: 0:u32=1
kind: 0:u32=2
kind: 0:u32=3
)";

class CapabilityQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\n", &package_));
  }
  std::unique_ptr<CData> Object(const std::string& model) {
    auto data = zel::test::BuiltSettingsObject(package_, model, &records_);
    EXPECT_NE(data, nullptr);
    return data;
  }
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  zel::test::SettingsRecords records_;
};

TEST_F(CapabilityQueriesTest, ListsInTheTwoCallForm) {
  auto data = Object(kModel);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->EnumSources(nullptr), 3u);
  std::vector<std::uint16_t> sources(4, 0xEEEE);
  EXPECT_EQ(data->EnumSources(sources.data()), 3u);
  EXPECT_EQ(sources, (std::vector<std::uint16_t>{1, 2, 3, 0xEEEE}));

  EXPECT_EQ(data->EnumMedia(nullptr), 3u);
  std::vector<std::uint32_t> media(3);
  EXPECT_EQ(data->EnumMedia(media.data()), 3u);
  EXPECT_EQ(media, (std::vector<std::uint32_t>{1, 2, 3}));

  // 256, 1 and 9 (by source 1; its first record only by a second manner);
  // the second 9 counts once.
  EXPECT_EQ(data->EnumPapers(nullptr), 3u);
  std::vector<std::uint32_t> papers(4, 0xEEEE);
  EXPECT_EQ(data->EnumPapers(papers.data()), 3u);
  EXPECT_EQ(papers, (std::vector<std::uint32_t>{256, 1, 9, 0xEEEE}));
}

TEST_F(CapabilityQueriesTest, PaperAttributes) {
  auto data = Object(kModel);
  ASSERT_NE(data, nullptr);
  const struct {
    std::int32_t id;
    std::uint32_t flags;
  } cases[] = {{256, 21}, {9, 18}, {1, 17}, {300, 17}, {301, 16}, {302, 0}};
  for (const auto& c : cases) EXPECT_EQ(data->GetPaperAttributeFlags(c.id), c.flags) << c.id;
}

// User papers add 8; their manners are those the source sizes give,
// narrowed by the model's user-size record 256 (source 0's first manner).
TEST_F(CapabilityQueriesTest, UserPaperAttributes) {
  ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\n", &package_));
  // Room for four user papers.
  std::string model = std::string(kModel) + "count_e = 4\n";
  model.replace(model.find("source: 0:s16=1 8:u32=0x84000"), 29,
                "source: 0:s16=1 8:u32=0x84000 32:s32=3000 36:s32=6000 40:s32=1 44:s32=1");
  auto data = Object(model);
  ASSERT_NE(data, nullptr);
  const auto paper = [](std::int32_t width) {
    std::vector<std::uint8_t> r(ucf::kPaper, 0);
    const std::int16_t unit = 1;
    const std::int32_t length = 1000;
    std::memcpy(r.data() + 4, &unit, 2);
    std::memcpy(r.data() + 8, &width, 4);
    std::memcpy(r.data() + 12, &length, 4);
    return r;
  };
  auto fits = paper(1000), wide = paper(5000);
  std::memcpy(fits.data() + 64, u"Fits", 8);
  std::memcpy(wide.data() + 64, u"Wide", 8);
  ASSERT_EQ(data->SaveUserPaper(fits.data(), 0, 0, 0), 1);
  ASSERT_EQ(data->SaveUserPaper(wide.data(), 0, 0, 0), 1);
  std::int32_t fits_id = 0, wide_id = 0;
  ASSERT_EQ(data->CUcf::GetPaperId(0, &fits_id), 1);
  ASSERT_EQ(data->CUcf::GetPaperId(1, &wide_id), 1);
  EXPECT_EQ(data->GetPaperAttributeFlags(fits_id), 9u);
  EXPECT_EQ(data->GetPaperAttributeFlags(wide_id), 8u);
  EXPECT_EQ(data->GetPaperAttributeFlags(256), 21u);
}

TEST_F(CapabilityQueriesTest, SourceOptionAndKindMasks) {
  const struct {
    std::string extra;
    std::uint32_t option[4];
  } cases[] = {
      {"", {3, 0, 0, 0}},                        // the third model flag word (C) lacks 512
      {"dat 28 u32 = 0x200\n", {2, 0, 0, 0}},    // with 512: the second option
  };
  for (const auto& c : cases) {
    auto data = Object(std::string(kModel) + c.extra);
    ASSERT_NE(data, nullptr);
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(data->GetSourceOptionMask(i), c.option[i]) << c.extra << i;
    EXPECT_EQ(data->GetSourceOptionMask(0x10000), 0u);
    EXPECT_EQ(data->GetSourceKindMaskAll(), 3u);
  }
  auto one = Object("dat 28 u32 = 0x200\nsource: 0:s16=1 8:u32=0x80000\nsource: 0:s16=2 8:u32=0x40000\n");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->GetSourceOptionMask(0), 0u) << "no options without 0x4000, whatever the model flags";
  EXPECT_EQ(one->GetSourceKindMaskAll(), 3u);
  auto plain = Object("source: 0:s16=1 8:u32=0x80000\n");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetSourceKindMaskAll(), 1u);
}

// The current source (the record's source index) cuts with flag
// 0x400000, or with 0x40000 when the third model flag word has 512.
TEST_F(CapabilityQueriesTest, RollCutOfTheCurrentSource) {
  const std::string sources =
      "source: 0:s16=1 8:u32=0x400000\nsource: 0:s16=2 8:u32=0x40000\nsource: 0:s16=3 8:u32=0x4000\n";
  const struct {
    const char* flags;
    std::int16_t source;
    int cuts;
  } cases[] = {{"", 0, 1}, {"", 1, 0}, {"", 2, 0}, {"", 3, 0}, {"", -1, 0}, {"dat 28 u32 = 0x200\n", 0, 1},
               {"dat 28 u32 = 0x200\n", 1, 1}, {"dat 28 u32 = 0x200\n", 2, 0}};
  for (const auto& c : cases) {
    auto data = Object(sources + c.flags);
    ASSERT_NE(data, nullptr);
    data->SetDmSourceIndex(c.source);
    EXPECT_EQ(data->HasRollCut(), c.cuts) << c.flags << c.source;
  }
}

// Mode records by source mask and colour word: source 0 takes colour
// modes 0 and 1 (bits 1, 2), source 1 mode 2 (8) and a bit that is no
// colour mode (0x10), source 2 none; model flag 0x800 of the second word
// drops mode 0.
TEST_F(CapabilityQueriesTest, ColourModesOfTheCurrentSource) {
  const std::string modes = std::string(kModel) +
                            "mode: 0:s16=1 16:u32=0x1 48:u16=0x3\n"
                            "mode: 0:s16=2 16:u32=0x4 48:u16=0x8\n"
                            "mode: 0:s16=3 16:u32=0x4 48:u16=0x10\n";
  const struct {
    const char* flags;
    std::int16_t source;
    std::uint32_t mask, bit;
  } cases[] = {{"", 0, 0x3, 0x1},         {"", 1, 0x8, 0x4},        {"", 2, 0, 0x10}, {"", -1, 0, 0},
               {"", 16, 0, 0},            {"dat 24 u32 = 0x800\n", 0, 0x2, 0x1}};
  for (const auto& c : cases) {
    auto data = Object(modes + c.flags);
    ASSERT_NE(data, nullptr);
    data->SetDmSourceIndex(c.source);
    EXPECT_EQ(data->GetSourceBit(), c.bit) << c.source;
    EXPECT_EQ(data->GetColourModeMask(), c.mask) << c.flags << c.source;
  }
  auto data = Object(modes);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetMediaSupportFlags(), 0xBu) << "over every mode record";
}

TEST_F(CapabilityQueriesTest, PosterTilesByPageLayout) {
  auto data = Object(kModel);
  ASSERT_NE(data, nullptr);
  const struct {
    std::int16_t layout;
    std::uint32_t tiles;
  } cases[] = {{-5, 0}, {-4, 3}, {-3, 0xFFFF}, {-2, 511}, {-1, 15}, {0, 0}, {1, 0}};
  for (const auto& c : cases) {
    data->SetDmLayout(c.layout);
    EXPECT_EQ(data->GetPosterTileMask(), c.tiles) << c.layout;
  }
}

}  // namespace
