// The settings object's item checks against a paper source, the gamma
// values with their allowed lists, and the watermark selection.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "platform/text.h"
#include "testsupport/build_output_link.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

// Builds settings objects from short model texts and checks which items a paper source rules out,
// which gamma values are offered and accepted, and what choosing a watermark stores. SetUp
// installs the driver package first, because Object builds from it. A test then prepares fields
// through the numbered setters and reads the answers back, so the order of the setters is part of
// the case.
class DataItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zel::test::InstallDriverPackage(
        u"Queue",
        "CfgFileI=QM8200.dat\nWatFileI=QM8200.QM8200U.wat\nUIRESModuleI64=DriverUiText64.res\n"
        "UIRES2ModuleI64=DriverUiText64.res\nPreviewUII=NVPRVUI64.so\nPreviewUI2I=NVPRVUI64.so\n",
        &package_));
  }

  // A model line names a record kind and then sets fields as offset:type=value, so 16:u32=0x1
  // writes 1 as 32 bits at byte 16. Records of one kind are numbered from 0 in the order of their
  // lines. Callers check the result for null before use.
  std::unique_ptr<CData> Object(const std::string& model) {
    return zel::test::BuiltSettingsObject(package_, model, &records_, u"QM-8200 Studio");
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> records_;
};

TEST_F(DataItemsTest, ItemChecksReportTheItemsTheSourceDoesNotAllow) {
  // Source index 0 is allowed by the print-setting record, the paper (its
  // first bit only) and the paper kind; the mode allows source index 1.
  auto data = Object("source: 0:s16=1\nsource: 0:s16=2\npaper: 0:s16=9 16:u32=0x1\nkind: 0:u32=1 4:u32=0x1\n"
                     "mode: 0:s16=1 12:u32=1 16:u32=0x4\nA: 0:s16=1 6:s16=1 8:u32=1 96:u32=0x1\n");
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->SelectPrintSetting(0), 1);
  data->SetDmPaperSize(9);
  data->SetDmOutputPaper(9);
  std::uint16_t index = 7;
  EXPECT_EQ(data->FindCfgItemForKind(0, &index), 1);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(data->FindCfgItemForKind(1, &index), 0) << "group B has no records";
  EXPECT_EQ(index, 0);

  CData::ItemQuery query;
  EXPECT_EQ(data->CheckItemSetA(query), 0x20u) << "the mode";
  // Bit 0x40 of given makes the query's source count instead of the current one. Index 1 is bit 2
  // of the mode's mask 0x4, so the mode passes now, while the three masks of 0x1 fail: 0x01 + 0x04
  // + 0x10 = 0x15.
  query.given = 0x40;
  query.source = 1;
  EXPECT_EQ(data->CheckItemSetA(query), 0x15u) << "print setting, paper, paper kind";
  data->Set452(2);
  EXPECT_EQ(data->CheckItemSetA(query), 0x14u) << "preset state 2 skips the print-setting check";
  data->Set452(0);
  query.given = 0x08;
  query.user_paper = 0;
  EXPECT_EQ(data->CheckItemSetA(query), 0x28u) << "a given user paper is tested (there is none)";

  CData::ItemQuery b;
  EXPECT_EQ(data->CheckItemSetB(b), 0xA0u) << "the document paper for type 1 needs the second bit";
  // Paper 5 has no record. Given as both papers it fails twice, and 0x40 for the output paper
  // joins the 0xA0 from above.
  b.given = 0x100 | 0x80;
  b.document_paper = 5;
  b.output_paper = 5;
  EXPECT_EQ(data->CheckItemSetB(b), 0xE0u);

  // The two words start at opposite values, so the result shows bit 0x20000 being cleared while
  // the other flag bits stay.
  std::uint32_t mask = 0, flags = 0xFFFFFFFF;
  EXPECT_EQ(data->FillSourceMasks(&mask, &flags), 1);
  EXPECT_EQ(mask, 0u);
  EXPECT_EQ(flags, ~0x20000u);
}

TEST_F(DataItemsTest, GammaValuesAndTheirLists) {
  // Model flag A 0x40: the default gamma is 180.
  const std::string base =
      "dat 20 u32 = 0x40\nA: 0:s16=1\nkind: 0:u32=1\nmode: 0:s16=1 12:u32=1 50:s16=1 52:s16=1 54:s16=1\n";
  auto data = Object(base);
  ASSERT_NE(data, nullptr);
  data->Set336(1);
  data->Set334(1);
  const struct {
    const char* name;
    std::int32_t selector;
    std::uint32_t requested;
    int accept_any;
    std::uint32_t want;
  } rows[] = {
      {"150 under the short list gives the default", 0, 150, 1, 180},
      {"not fixed: a listed value stays", 0, 220, 0, 220},
      {"not listed", 0, 200, 1, 180},
      {"fixed: the default", 1, 220, 0, 180},
      {"fixed: the default stays", 1, 180, 0, 180},
      {"fixed, accept any", 1, 220, 1, 220},
  };
  // The short list is 150, 180 and 220. A request of 200 is not on it and falls back to 180; 220
  // is on it, but selector 1 fixes the value at 180 unless accept_any is set.
  for (const auto& row : rows) {
    data->Set340(row.selector);
    data->Set350(row.requested);
    EXPECT_EQ(data->SelectValidValue(row.accept_any, 0, 0), row.want) << row.name;
  }
  data->Set340(1);
  // With selector 1, a 3 in the word at 344 moves the default from 180 to 220. It goes back to 0
  // before 346 is tried, so that the second answer does not depend on it.
  data->Set344(3);
  int fixed = 0;
  EXPECT_EQ(data->GetDefaultGamma(0, 0, &fixed), 220u);
  EXPECT_EQ(fixed, 1);
  data->Set344(0);
  data->Set346(6);
  EXPECT_EQ(data->GetDefaultGamma(0, 0, &fixed), 180u);

  std::uint32_t count = 0;
  CData::AllowedValue values[5] = {};
  ASSERT_EQ(data->GetAllowedValuesWithState(&count, values), 1);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(values[0].value, 150);
  EXPECT_EQ(values[0].enabled, 0u) << "150 under the short list";
  EXPECT_EQ(values[1].enabled, 1u) << "the default";
  EXPECT_EQ(values[2].enabled, 0u) << "fixed";
  EXPECT_EQ(data->GetItemAvailability(0, 0), 0) << "selector 1 needs a gamma table entry";
  data->Set340(0);
  EXPECT_EQ(data->GetItemAvailability(0, 0), 1);
  data->Set344(3);
  EXPECT_EQ(data->GetItemAvailability(0, 0), 0);

  // Selector 2: the long list only with model flag B 0x8000.
  data->Set340(2);
  std::uint16_t list[5] = {};
  int is_long = 9;
  // An empty list is a success with count 0, not a failure; count still held 3 from the call
  // above.
  ASSERT_EQ(data->GetAllowedValueList(0, 0, &count, list, &is_long), 1);
  EXPECT_EQ(count, 0u);
  auto with_long = Object("dat 24 u32 = 0x8000\n" + base);
  ASSERT_NE(with_long, nullptr);
  with_long->Set336(1);
  with_long->Set334(1);
  with_long->Set340(2);
  ASSERT_EQ(with_long->GetAllowedValuesWithState(&count, values), 1);
  ASSERT_EQ(count, 5u);
  const std::uint16_t want[] = {160, 180, 200, 220, 240};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(values[i].value, want[i]);
    EXPECT_EQ(values[i].enabled, 1u) << "not fixed";
  }
  EXPECT_EQ(with_long->SelectValidValue(0, 0, 0), 220u) << "the default for selector 2";
  with_long->Set350(160);
  EXPECT_EQ(with_long->SelectValidValue(0, 0, 0), 160u);

  // A mode record without the quality word for the selector: no context.
  data->Set334(9);
  // Neither value matches a record in the model, yet the list is found through mode record 0. The
  // context fails only once the selector goes beyond the words at 50, 52 and 54, and it then
  // reports selector -1.
  data->Set336(7);
  EXPECT_EQ(data->GetAllowedValueList(0, 0, &count, list, &is_long), 1) << "mode record 0 stands in";
  CData::SelectionContext context;
  data->Set340(3);
  EXPECT_EQ(data->GetSelectionContext(0, 0, &context), 0);
  EXPECT_EQ(context.selector, -1);
}

TEST_F(DataItemsTest, WatermarkSelectionTakesTheRecordsValues) {
  zel::test::PlaceBuildOutput(zel::test::LibDir() / "DriverUiText64.res", package_.folder / "DriverUiText64.res");
  zel::test::PlaceBuildOutput(zel::test::LibDir() / "libPreviewUiModule64.so", package_.folder / "NVPRVUI64.so");
  auto data = Object("dat 62 u16 = 4\nA: 0:s16=1\npaper: 0:s16=1\n");
  ASSERT_NE(data, nullptr);
  std::uint32_t n = 0;
  ASSERT_EQ(data->GetCount(&n), 1);
  ASSERT_EQ(n, 13u);

  data->SelectWatermark(1);
  EXPECT_EQ(data->Get904(), 1);
  EXPECT_EQ(data->Get932(), 50);
  EXPECT_EQ(data->Get934(), 20);
  std::uint32_t colour = 0;
  data->Get928(&colour);
  EXPECT_EQ(colour, 0xFF0000u);
  EXPECT_EQ(data->Get908(), 1u | 0x10u) << "on, with the bit of kind 3";
  std::int32_t aspect = 0;
  ASSERT_EQ(data->GetAspect(1, &aspect), 1);
  EXPECT_EQ(data->Get936(), aspect);
  EXPECT_EQ(data->IsWatermarkOn(), 1);

  const struct {
    std::int16_t index;
    std::uint32_t flags;
  } rows[] = {{2, 0x11}, {-1, 0}, {13, 1}, {14, 0}, {17, 0}};
  // Thirteen watermarks have the indexes 0 to 12. Index 2 gets its kind bit added, 13 stays on
  // without one, and -1, 14 and 17 switch the watermark off. The word at 908 is set to 1 in every
  // round because an earlier row may have cleared it.
  for (const auto& row : rows) {
    data->Set908(1);
    data->Set904(row.index);
    data->RecheckWatermark();
    EXPECT_EQ(data->Get908(), row.flags) << row.index;
  }
  data->Set908(0);
  data->Set904(-1);
  data->RecheckWatermark();
  EXPECT_EQ(data->Get908(), 0u) << "only while the watermark is on";
}

}  // namespace
