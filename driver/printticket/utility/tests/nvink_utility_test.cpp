// The paper-source, paper-size and media utilities over builder-made model
// data (worked out by hand from the description below) and over the
// staged QM-8200 model.
#include "driver/printticket/utility/nvink_utility.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/settings/tests/built_settings.h"

namespace {

using zel::drv::kEFail;
using zel::drv::kEPointer;
using zel::drv::kSFalse;
using zel::drv::kSOk;

// Sources in record order: the roll's borderless twin (id 257, cuts:
// 0x400000) before the roll itself (256), both of one feed family (second
// flag word 1), then a sheet feeder (7) of another (4). The rolls take
// 89 x 127 mm to 305 x 3810 mm of custom size.
// Papers (1/360 inch; two source-mask bits a source): the custom size on
// the rolls, A4 (2976 x 4209 = 210 x 297 mm, metric) everywhere, 4x6 in
// (1440 x 2160, inch) on the rolls, Letter (inch) on the sheet feeder only.
// Margin set 0: left 3, top 4, right 5, bottom 6 mm; set 1 (borderless)
// none. Media: 1 on the sheet feeder, 257 on the rolls.
const char kModel[] = R"(
source: 0:s16=257 8:u32=0x400000 12:u32=1 24:s32=890 28:s32=1270 32:s32=3050 36:s32=38100
source: 0:s16=256 8:u32=0 12:u32=1 24:s32=890 28:s32=1270 32:s32=3050 36:s32=38100
source: 0:s16=7 8:u32=0 12:u32=4 24:s32=890 28:s32=1270 32:s32=2159 36:s32=2794
paper: 0:s16=256 4:s16=1 16:u32=0xF 28:s16=0 30:s16=1
paper: 0:s16=9 4:s16=1 8:s32=2976 12:s32=4209 16:u32=0x3F 28:s16=0 30:s16=1
paper: 0:s16=280 4:s16=2 8:s32=1440 12:s32=2160 16:u32=0xF 28:s16=0 30:s16=1
paper: 0:s16=1 4:s16=2 8:s32=3060 12:s32=3960 16:u32=0x30 28:s16=0 30:s16=1
table1: 0:s32=43 4:s32=57 8:s32=71 12:s32=85
table1: 0:s32=0
kind: 0:u32=1 4:u32=0x30
kind: 0:u32=257 4:u32=0xF
mode: 0:s16=1 12:u32=1 16:u32=0x3F
mode: 0:s16=2 12:u32=257 16:u32=0x3F
)";

constexpr std::uint32_t kTwin = 0, kRoll = 1, kSheet = 2;
constexpr std::uint32_t kCustomIndex = 0, kA4Index = 1, k4x6Index = 2;

class UtilityTest : public zel::test::BuiltSettingsTest {
 protected:
  void SetUp() override {
    BuiltSettingsTest::SetUp();
    data_ = Object(kModel);
    ASSERT_NE(data_, nullptr);
    OnSource(kRoll, 256);
  }
  void OnSource(std::uint32_t index, std::int32_t id) {
    data_->SetDmSourceIndex(static_cast<std::int16_t>(index));
    data_->SetDmDefaultSource(static_cast<std::int16_t>(id));
  }
  std::unique_ptr<CData> data_;
};

TEST_F(UtilityTest, SourcesAndTheirFamilies) {
  CNVInkBinUtility bins(data_.get());
  std::uint32_t count = 0;
  ASSERT_EQ(bins.GetSourceCount(&count), kSOk);
  EXPECT_EQ(count, 3u);
  const struct {
    std::uint32_t index;
    std::int32_t id;
    int borderless;
    std::int32_t base_id;
  } cases[] = {{kTwin, 257, 1, 256}, {kRoll, 256, 0, 256}, {kSheet, 7, 0, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    std::int32_t id = -1;
    ASSERT_EQ(bins.GetSourceId(c.index, &id), kSOk);
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(bins.IsBorderlessSource(c.index), c.borderless);
    OnSource(c.index, c.id);
    std::uint32_t current = 9;
    ASSERT_EQ(bins.GetCurrentSource(&current), kSOk);
    EXPECT_EQ(current, c.index);
    EXPECT_EQ(bins.IsCurrentSourceBorderless(), c.borderless);
    // Never the borderless twin, though it comes first.
    std::int32_t base = -1;
    ASSERT_EQ(bins.GetBaseSourceId(&base), kSOk);
    EXPECT_EQ(base, c.base_id);
  }
  std::uint32_t found = 9;
  ASSERT_EQ(bins.FindBorderlessVariant(kRoll, &found), kSOk);
  EXPECT_EQ(found, kTwin);
  ASSERT_EQ(bins.FindBaseVariant(kTwin, &found), kSOk);
  EXPECT_EQ(found, kRoll);
  EXPECT_EQ(bins.FindBorderlessVariant(kSheet, &found), kEFail);
  EXPECT_EQ(found, 0u);
  std::int32_t id = 5;
  EXPECT_EQ(bins.GetSourceId(3, &id), kEFail);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(bins.IsTwoSidedFeedSource(kRoll), 0);
}

TEST_F(UtilityTest, PaperIdsSizesAndIndexes) {
  CNVInkPaperSizeUtility papers(data_.get());
  std::uint32_t count = 0;
  ASSERT_EQ(papers.GetStandardPaperCount(&count), kSOk);
  EXPECT_EQ(count, 4u);
  const struct {
    std::int32_t id;
    std::uint32_t index;
    std::int32_t width, length;
  } cases[] = {{9, kA4Index, 2100, 2970}, {280, k4x6Index, 1016, 1524}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::uint32_t index = 99;
    ASSERT_EQ(papers.FindPaperIndex(c.id, &index), kSOk);
    EXPECT_EQ(index, c.index);
    std::int32_t id = 0;
    ASSERT_EQ(papers.GetPaperId(c.index, &id), kSOk);
    EXPECT_EQ(id, c.id);
    NVInkSize size;
    ASSERT_EQ(papers.GetPaperSize(c.id, &size), kSOk);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.length, c.length);
    EXPECT_EQ(papers.IsUserPaper(c.id), 0);
  }
  // Letter is not on the roll; no paper has id 11.
  std::uint32_t index = 99;
  EXPECT_EQ(papers.FindPaperIndex(1, &index), kSFalse);
  EXPECT_EQ(papers.FindPaperIndex(11, &index), kSFalse);
  NVInkSize size;
  EXPECT_EQ(papers.GetPaperSize(11, &size), kSFalse);
  std::int32_t id = 5;
  EXPECT_EQ(papers.GetPaperId(40, &id), kSFalse);
  EXPECT_EQ(id, 0);
  // The custom size in tenths of a millimetre, or converted from
  // hundredths of an inch.
  data_->SetDmUserPaperUnit(1);
  data_->SetDmUserPaperWidth(1000);
  data_->SetDmUserPaperHeight(1500);
  ASSERT_EQ(papers.GetPaperSize(256, &size), kSOk);
  EXPECT_EQ(size.width, 1000);
  data_->SetDmUserPaperUnit(2);
  data_->SetDmUserPaperWidth(400);
  ASSERT_EQ(papers.GetPaperSize(256, &size), kSOk);
  EXPECT_EQ(size.width, 1016);
  NVInkSize maximum, minimum;
  ASSERT_EQ(papers.GetCustomSizeLimits(&maximum, &minimum, nullptr), kSOk);
  EXPECT_EQ(maximum.width, 3050);
  EXPECT_EQ(maximum.length, 38100);
  EXPECT_EQ(minimum.width, 890);
  EXPECT_EQ(minimum.length, 1270);
  EXPECT_EQ(papers.GetPaperSize(9, nullptr), kEPointer);
}

TEST_F(UtilityTest, ApplyPaperSelectsTheStandardPaperWithinATenthOfAMillimetre) {
  CNVInkPaperSizeUtility papers(data_.get());
  data_->SetDmUserPaperUnit(1);
  data_->SetDmUserPaperWidth(1000);
  data_->SetDmUserPaperHeight(1500);
  const struct {
    NVInkSize request;
    bool custom;
    NVInkSize stored;  // the custom size afterwards
  } cases[] = {
      {{2100, 2970}, false, {1000, 1500}},
      {{2101, 2970}, false, {1000, 1500}},
      {{2099, 2969}, false, {1000, 1500}},
      {{2102, 2970}, true, {2102, 2970}},
      {{2100, 2968}, true, {2100, 2968}},
      {{5000, 100}, true, {3050, 1270}},   // clamped to the roll's limits
      {{100, 50000}, true, {890, 38100}},
      {{-1, 2970}, true, {1000, 1500}},    // keeps the custom size
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.request.width << " x " << c.request.length);
    data_->SetDmUserPaperUnit(1);
    data_->SetDmUserPaperWidth(1000);
    data_->SetDmUserPaperHeight(1500);
    data_->SetDmPaperIndex(static_cast<std::int16_t>(k4x6Index));
    ASSERT_EQ(papers.ApplyPaper(kA4Index, &c.request), kSOk);
    EXPECT_EQ(data_->GetDmPaperIndex(), static_cast<std::int32_t>(kA4Index));
    EXPECT_EQ(data_->GetDmUserPaperWidth(), c.stored.width);
    EXPECT_EQ(data_->GetDmUserPaperHeight(), c.stored.length);
  }
  EXPECT_EQ(papers.ApplyPaper(kA4Index, nullptr), kEPointer);
}

TEST_F(UtilityTest, MarginsFollowTheRecordsOptions) {
  CNVInkPaperSizeUtility papers(data_.get());
  struct Case {
    const char* label;
    void (*set)(CData&);
    NVInkMargins margins;
  };
  const Case cases[] = {
      {"plain", [](CData&) {}, {30, 40, 50, 60}},
      {"turned by 180 degrees", [](CData& d) { d.SetBits456(0x100, 1); }, {50, 60, 30, 40}},
      {"both turn bits", [](CData& d) { d.SetBits456(0x900, 1); }, {30, 40, 50, 60}},
      {"equal margins", [](CData& d) { d.SetBits884(1, 1); }, {50, 60, 50, 60}},
      {"no side margins", [](CData& d) { d.SetBits468(8, 1); }, {0, 40, 0, 60}},
      {"no top and bottom margins", [](CData& d) { d.SetBits468(1, 1); }, {30, 0, 50, 0}},
      {"no margins at all", [](CData& d) { d.SetBits456(4, 1); }, {0, 0, 0, 0}},
      {"layout bit 1", [](CData& d) { d.SetBitsDmScalingFlags(2, 1); }, {0, 0, 0, 0}},
      {"layout bit 3", [](CData& d) { d.SetBitsDmScalingFlags(8, 1); }, {0, 0, 0, 0}},
      {"borderless margin set", [](CData& d) { d.SetBits884(2, 1); }, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    data_->SetBits456(0x904, 0);
    data_->SetBits884(3, 0);
    data_->SetBits468(9, 0);
    data_->SetBitsDmScalingFlags(0xA, 0);
    c.set(*data_);
    NVInkMargins m;
    ASSERT_EQ(papers.GetPaperMargins(9, &m), kSOk);
    EXPECT_EQ(m.left, c.margins.left);
    EXPECT_EQ(m.top, c.margins.top);
    EXPECT_EQ(m.right, c.margins.right);
    EXPECT_EQ(m.bottom, c.margins.bottom);
  }
  NVInkMargins m;
  EXPECT_EQ(papers.GetPaperMargins(11, &m), kSFalse);
}

TEST_F(UtilityTest, CurrentPaperAndMediaForASource) {
  CNVInkPaperSizeUtility papers(data_.get());
  data_->SetDmPaperSize(9);
  const NVInkSize a4{2100, 2970}, other{1000, 1000};
  EXPECT_EQ(papers.IsCurrentPaper(9, &a4), 1);
  EXPECT_EQ(papers.IsCurrentPaper(9, &other), 1);  // a standard paper by its id alone
  EXPECT_EQ(papers.IsCurrentPaper(280, &a4), 0);
  EXPECT_EQ(papers.IsCurrentPaper(9, nullptr), 0);
  data_->SetDmPaperSize(256);
  data_->SetDmUserPaperUnit(1);
  data_->SetDmUserPaperWidth(1000);
  data_->SetDmUserPaperHeight(1001);
  EXPECT_EQ(papers.IsCurrentPaper(256, &other), 1);
  const NVInkSize off{1000, 1003};
  EXPECT_EQ(papers.IsCurrentPaper(256, &off), 0);

  CNVInkMediaUtility media(data_.get());
  data_->Set336(1);
  ASSERT_EQ(media.SelectMediaForSource(kRoll), kSOk);
  EXPECT_EQ(data_->Get336(), 257u);
  EXPECT_EQ(media.SelectMediaForSource(7), kEFail);
}

// The staged QM-8200 model: two rolls of one kind (neither borderless),
// its photo papers and A4 and Letter on both, no margins.
class StagedUtilityTest : public zel::test::BuiltSettingsTest {};

TEST_F(StagedUtilityTest, ThePrintersRollsAndPapers) {
  auto data = StagedObject();
  ASSERT_NE(data, nullptr);
  // The model's defaults: 4x6 Glossy from the first roll.
  ASSERT_EQ(data->LoadDefaultSettings(), 1);
  ASSERT_EQ(data->GetDmPaperSize(), 280);
  CNVInkBinUtility bins(data.get());
  CNVInkPaperSizeUtility papers(data.get());
  const struct {
    std::uint32_t index;
    std::int32_t id;
  } rolls[] = {{0, 700}, {1, 701}};
  for (const auto& r : rolls) {
    SCOPED_TRACE(r.id);
    data->SetDmSourceIndex(static_cast<std::int16_t>(r.index));
    data->SetDmDefaultSource(static_cast<std::int16_t>(r.id));
    EXPECT_EQ(bins.IsBorderlessSource(r.index), 0);
    std::int32_t base = 0;
    ASSERT_EQ(bins.GetBaseSourceId(&base), kSOk);
    EXPECT_EQ(base, r.id);
    std::uint32_t conflicts = 99;
    ASSERT_EQ(bins.CheckSource(r.index, &conflicts), kSOk);
    EXPECT_EQ(conflicts & (CNVInkBinUtility::kOutputPaperConflict | CNVInkBinUtility::kDocumentPaperConflict), 0u);
  }
  // Sizes in tenths of a millimetre from the model's 1/360 inch.
  const struct {
    std::int32_t id;
    std::int32_t width, length;
  } sizes[] = {{280, 1016, 1524}, {700, 1270, 1778}, {701, 1524, 2032}, {615, 2032, 2540}, {9, 2100, 2970},
               {1, 2159, 2794}};
  for (const auto& c : sizes) {
    SCOPED_TRACE(c.id);
    NVInkSize size;
    ASSERT_EQ(papers.GetPaperSize(c.id, &size), kSOk);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.length, c.length);
    NVInkMargins m{-1, -1, -1, -1};
    ASSERT_EQ(papers.GetPaperMargins(c.id, &m), kSOk);
    EXPECT_EQ(m.left + m.top + m.right + m.bottom, 0);
    std::uint32_t index = 99;
    ASSERT_EQ(papers.FindPaperIndex(c.id, &index), kSOk);
    // A tenth of a millimetre off is still this paper.
    const NVInkSize request{c.width + 1, c.length - 1};
    ASSERT_EQ(papers.ApplyPaper(index, &request), kSOk);
    EXPECT_EQ(data->GetDmPaperIndex(), static_cast<std::int32_t>(index));
    // The width word follows the paper.
    EXPECT_EQ(zel::drv::ReadField<std::uint32_t>(data->CDevMode::GetRecord(), 972),
              static_cast<std::uint32_t>(data->GetDmPaperWidth()));
  }
  NVInkSize maximum, minimum;
  ASSERT_EQ(papers.GetCustomSizeLimits(&maximum, &minimum, nullptr), kSOk);
  EXPECT_EQ(maximum.width, 3050);
  EXPECT_EQ(minimum.length, 1270);
}

TEST(UtilityWithoutSettings, EveryOperationFails) {
  CNVInkBinUtility bins(nullptr);
  CNVInkPaperSizeUtility papers(nullptr);
  CNVInkMediaUtility media(nullptr);
  std::uint32_t count = 0;
  std::int32_t id = 0;
  NVInkSize size;
  NVInkMargins margins;
  EXPECT_EQ(bins.CheckSettings(), kEFail);
  EXPECT_EQ(bins.GetSourceCount(&count), kEFail);
  EXPECT_EQ(bins.GetBaseSourceId(&id), kEFail);
  EXPECT_EQ(bins.IsBorderlessSource(0), 0);
  EXPECT_EQ(bins.IsCurrentSourceBorderless(), 0);
  EXPECT_EQ(papers.GetPaperSize(9, &size), kEFail);
  EXPECT_EQ(papers.GetPaperMargins(9, &margins), kEFail);
  EXPECT_EQ(papers.ApplyPaper(0, &size), kEFail);
  EXPECT_EQ(papers.IsCurrentPaper(9, &size), 0);
  EXPECT_EQ(media.SelectMediaForSource(0), kEFail);
}

}  // namespace
