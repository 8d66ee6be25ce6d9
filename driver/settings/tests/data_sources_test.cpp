// The settings object's item lookups, allowed-source masks and paper source
// queries over builder-made model data.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

// Builds settings objects over short model scripts and asks them which sources, papers, paper
// kinds and modes belong together. The two helpers print script lines for sources, and the fixture
// adds a group A line and keeps the record behind each object. A line's position among those of
// its type is the index that the lookups return. Many answers also depend on the current selection
// in the record, so the tests set the source, paper kind or quality first, and the order of those
// calls matters.
std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

// Puts the id at offset 0 and the two flag words at 8 and 12. Source(1, 0x400000, 17) gives
// "source: 0:s16=1 8:u32=0x400000 12:u32=0x11". Ids must fit a signed 16-bit value.
std::string Source(int id, std::uint32_t first, std::uint32_t second) {
  return "source: 0:s16=" + std::to_string(id) + " 8:u32=" + Hex(first) + " 12:u32=" + Hex(second) + "\n";
}

class DataSourcesTest : public ::testing::Test {
 protected:
  // Installs only the package. The model comes with each Object call, so one test can use several.
  void SetUp() override { ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\n", &package_)); }

  // A settings object over a fresh record and the model described.
  std::unique_ptr<CData> Object(const std::string& model) {
    return zel::test::BuiltSettingsObject(package_, "A: 0:s16=1\n" + model, &records_);
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  // Every record has its own allocation, so growing this vector moves the pointers but not the
  // bytes that living objects use.
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> records_;
};

TEST_F(DataSourcesTest, SourceCompatibilityRunsItsTestsInOrder) {
  // a1 and a2 are the flag words of the first source, b1 and b2 those of the second. Normally one
  // shared second-word bit is enough: 6 and 5 share 4. Sharing 16 still fails if 64 is on one side
  // only. When both have class C (first-word 0x4000) and the model has bit 0x200, only first-word
  // 0x80000 or second-word 8 on both sides will do, and a shared bit 4 no longer helps.
  const struct {
    const char* name;
    std::uint32_t a1, a2, b1, b2;
    bool model_bit;
    int want;
  } rows[] = {
      {"sharing only second-word bit 4", 0, 4 | 2, 0, 4 | 1, false, 1},
      {"sharing nothing", 0, 2, 0, 1, false, 0},
      {"bit 16 on both, bit 64 on one", 0, 16 | 64, 0, 16 | 4, false, 0},
      {"bit 16 on both", 0, 16 | 4, 0, 16, false, 1},
      {"bit 0x2000 on both", 0, 0x2000, 0, 0x2000, false, 1},
      {"class C on a model without bit 0x200", 0x4000, 0, 0x4000, 0, false, 1},
      {"class C with bit 0x200 sharing only bit 4: no later test", 0x4000, 4, 0x4000, 4, true, 0},
      {"class C with bit 0x200 and first-word 0x80000 on both", 0x84000, 0, 0x84000, 0, true, 1},
      {"class C with bit 0x200 and second-word bit 8 on both", 0x4000, 8, 0x4000, 8, true, 1},
      {"class C with bit 0x200, 0x80000 on one only", 0x84000, 0, 0x4000, 0, true, 0},
      {"class C on one only goes on to the later tests", 0x4000, 1, 0, 1, true, 1},
      {"0x80000 on A only", 0, 0x80000, 0, 0, false, 0},
      {"0x80000 on both", 0, 0x80000, 0, 0x80000, false, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The flags live in the model, so every row needs an object of its own. The two sources become
    // indexes 0 and 1.
    auto data = Object(std::string(row.model_bit ? "dat 28 u32 = 0x200\n" : "") + Source(1, row.a1, row.a2) +
                       Source(2, row.b1, row.b2));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->AreSourcesCompatible(0, 1), row.want);
  }
}

TEST_F(DataSourcesTest, TwinsFollowTheModelBit) {
  // An id without a twin answers itself, as 9 does. The model bit moves the twin of 0 from 12 to
  // 10, which leaves 12 alone, and pairs 1 with 41 and 33 with 34. The other pairs are the same
  // either way.
  const struct {
    std::int32_t id, without, with;
  } rows[] = {{0, 12, 10},  {1, 1, 41},   {10, 10, 0},  {12, 0, 12}, {33, 33, 34}, {34, 34, 33}, {41, 41, 1},
              {2, 4, 4},    {4, 2, 2},    {35, 37, 37}, {36, 38, 38}, {37, 35, 35}, {38, 36, 36}, {42, 43, 43},
              {43, 42, 42}, {46, 47, 47}, {49, 48, 48}, {50, 51, 51}, {51, 50, 50}, {9, 9, 9}};
  // Both objects are alive at once and must answer differently, so neither may pick up the other's
  // model.
  auto without = Object("");
  auto with = Object("dat 28 u32 = 0x200\n");
  ASSERT_NE(without, nullptr);
  ASSERT_NE(with, nullptr);
  for (const auto& row : rows) {
    EXPECT_EQ(without->GetTwinPaperId(row.id), row.without) << row.id;
    EXPECT_EQ(with->GetTwinPaperId(row.id), row.with) << row.id;
  }
  EXPECT_EQ(CData::NormalizePaperId(7), 259);
  EXPECT_EQ(CData::NormalizePaperId(256), 257);
  EXPECT_EQ(CData::NormalizePaperId(8), 8);
}

TEST_F(DataSourcesTest, SourceLookupsClassesAndFlags) {
  // Index 0: class A (id 1), 1: class B (id 4), 2: class C and B (id 2),
  // 3: class C only (id 7); all share second-word bit 1.
  const std::string sources =
      Source(1, 0x400000, 1 | 16) + Source(4, 0x40000, 1) + Source(2, 0x44000, 1) + Source(7, 0x4000, 1 | 8);
  auto data = Object(sources + "mode: 0:s16=1 20:u32=0x80000\nmode: 0:s16=2\n");
  ASSERT_NE(data, nullptr);

  // The return value is 1 even for an unknown id, so a caller has to check for -1 in the index.
  // FindSourceIndex, in contrast, falls back to 0.
  std::int32_t index = 5;
  EXPECT_EQ(data->FindSourceIndexById(&index, 9), 1);
  EXPECT_EQ(index, -1) << "an id that no source has";
  EXPECT_EQ(data->FindSourceIndexById(&index, 2), 1);
  EXPECT_EQ(index, 2);
  data->SetDmDefaultSource(7);
  EXPECT_EQ(data->FindSourceIndex(), 3);
  data->SetDmDefaultSource(99);
  EXPECT_EQ(data->FindSourceIndex(), 0);
  EXPECT_EQ(data->HasSourceId4(), 1);

  // Class C takes precedence by id: source 2 carries the class-B bit as well, yet it is not class
  // AB but CB. An unknown id belongs to no class.
  const struct {
    std::int32_t id;
    int ab, c, cb, c_only, either, a;
  } classes[] = {{1, 1, 0, 0, 0, 0, 1}, {4, 1, 0, 0, 0, 0, 0}, {2, 0, 1, 1, 0, 1, 0}, {7, 0, 1, 0, 1, 1, 0},
                 {99, 0, 0, 0, 0, 0, 0}};
  for (const auto& c : classes) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(data->IsClassABSourceId(c.id), c.ab);
    EXPECT_EQ(data->IsClassCSourceId(c.id), c.c);
    EXPECT_EQ(data->IsClassCBSourceId(c.id), c.cb);
    EXPECT_EQ(data->IsClassCOnlySourceId(c.id), c.c_only);
    EXPECT_EQ(data->IsClassCSourceEither(c.id), c.either);
    EXPECT_EQ(data->IsClassASourceId(c.id), c.a);
  }
  EXPECT_EQ(data->IsClassABSourceIndex(2), 1) << "by index the class-C bit does not count";
  // Two things must hold: the mode has 0x80000 at offset 20, which only mode 0 does, and the
  // current source is class AB by index. Source 2 passes in spite of its class-C bit, source 7
  // does not.
  data->SetDmDefaultSource(2);
  EXPECT_EQ(data->IsModeFlag80000ForSource(0), 1) << "a class-AB source, class C or not";
  EXPECT_EQ(data->IsModeFlag80000ForSource(1), 0);
  data->SetDmDefaultSource(7);
  EXPECT_EQ(data->IsModeFlag80000ForSource(0), 0);

  // Every source is compatible with every other through bit 1.
  std::int32_t plain = 0, class_a = 0, class_b = 0;
  // Sources 1 and 2 both have the class-B bit, so the later index 2 stays in class_b. Only source
  // 3 has neither class A nor B and ends up in plain.
  ASSERT_EQ(data->ClassifySourcesForPaper(&plain, &class_a, &class_b, 0), 1);
  EXPECT_EQ(plain, 3);
  EXPECT_EQ(class_a, 0);
  EXPECT_EQ(class_b, 2) << "the last one wins";
  EXPECT_EQ(data->FindCompatibleSource(0), 3u) << "from class AB: the first source that is not";
  EXPECT_EQ(data->FindCompatibleSource(3), 0u) << "otherwise the first class-AB source";
  EXPECT_EQ(data->HasCompatibleClassABSource(3), 1);

  // The current source is tested by its index, other ids by their record.
  data->SetDmDefaultSource(4);
  // The id and the index disagree here. The record of id 4 has neither the class-A bit nor flag
  // 16, but the source at index 0 has both, so an answer of 1 proves that the index was used.
  data->SetDmSourceIndex(0);
  EXPECT_EQ(data->SourceHasClassA(4), 1);
  EXPECT_EQ(data->SourceHasFlag16(4), 1);
  EXPECT_EQ(data->SourceHasClassB(2), 1);
  EXPECT_EQ(data->SourceHasFlag8(7), 1);
  EXPECT_EQ(data->SourceHasFlag8(99), 0);
  EXPECT_EQ(data->SourceHasSecondFlag1(7), 1);

  // The same sources with only the model bit added, so any changed answer is due to that bit.
  auto with = Object("dat 28 u32 = 0x200\n" + sources);
  ASSERT_NE(with, nullptr);
  EXPECT_EQ(with->IsClassASourceId(4), 1) << "class B counts as A with the model bit";
  EXPECT_EQ(with->HasCompatibleClassABSource(3), 1);
}

TEST_F(DataSourcesTest, MasksAndItemsAllowedWithASource) {
  // Source 3 (index 2) has no second mask bit. Paper kind 0 allows sources 0 and 2;
  // the current mode (kind 1, quality 1) source 1 only.
  auto data = Object(Source(1, 0, 0) + Source(2, 0, 0) + Source(3, 0x2000, 0) + Source(4, 0, 0) +
                     "kind: 0:u32=1 4:u32=0x11\nmode: 0:s16=1 12:u32=1 16:u32=0x4\n");
  ASSERT_NE(data, nullptr);
  data->Set336(1);
  data->Set334(1);
  // Every source owns two mask bits, at twice its index and one above. Index 1 has 0x4, or 0x8
  // when scaling flag 1 is set. Index 2 stays at 0x10 because its source has 0x2000. An unknown id
  // is treated as index 4, one past the last, which gives 1 << 8 = 0x100.
  EXPECT_EQ(data->GetSourceMaskByIndex(1), 0x4u);
  data->SetDmScalingFlags(1);
  EXPECT_EQ(data->GetSourceMaskByIndex(1), 0x8u) << "the feed bit";
  EXPECT_EQ(data->GetSourceMaskByIndex(2), 0x10u) << "a source without a second bit";
  data->SetDmScalingFlags(0);
  EXPECT_EQ(data->GetSourceMaskById(3), 0x10u);
  EXPECT_EQ(data->GetSourceMaskById(99), 0x100u) << "the index after the last source";

  // 50 reports the paper kind and 51 the mode. The kind's mask 0x11 covers indexes 0 and 2, the
  // mode's 0x4 only index 1, so no source satisfies both.
  EXPECT_EQ(data->CheckMediaForSource(0, 1), 51) << "the paper kind may, the mode may not";
  EXPECT_EQ(data->CheckMediaForSource(0, 2), 50) << "the mode may, the paper kind may not";
  EXPECT_EQ(data->CheckMediaForSource(0, 3), 51);
  EXPECT_EQ(data->CheckMediaForSource(0, 4), 50) << "neither: the paper kind is reported first";
  auto both = Object(Source(1, 0, 0) + Source(2, 0, 0) + "kind: 0:u32=1 4:u32=0x5\nmode: 0:s16=1 12:u32=1 16:u32=0x4\n");
  ASSERT_NE(both, nullptr);
  both->Set336(1);
  both->Set334(1);
  // Source 2 is index 1 with bit 0x4, which is in both masks (0x5 and 0x4), so there is nothing to
  // report.
  EXPECT_EQ(both->CheckMediaForSource(0, 2), 0);
  EXPECT_EQ(both->IsPaperKindAllowedForSourceIndex(0, 1), 1);
  EXPECT_EQ(both->IsModeAllowedForSourceIndex(0, 0), 0);
  EXPECT_EQ(both->IsPrintSettingAllowedForSource(0, 1), 0) << "the print-setting record has no mask";
  both->Set328(1);
  for (const auto& [source, want] : {std::pair{256, 2}, std::pair{257, 2}, std::pair{259, 4}, std::pair{1, 0}})
    EXPECT_EQ(both->CheckPresetForSource(source), want) << source;
}

TEST_F(DataSourcesTest, LookupsTellNoneFromIndexZero) {
  // Papers: 9 for the second bit of source 0, 9 for its first bit, 5 for
  // source 1. Mode 0 is hidden.
  auto data = Object(Source(1, 0, 0) + Source(2, 0, 0) +
                     "paper: 0:s16=9 16:u32=0x2\npaper: 0:s16=9 16:u32=0x1\npaper: 0:s16=5 16:u32=0x4\n"
                     "kind: 0:u32=3\nkind: 0:u32=1\n"
                     "mode: 0:s16=1 12:u32=1 24:u32=0x80\nmode: 0:s16=1 12:u32=1\nmode: 0:s16=2 12:u32=1\n");
  ASSERT_NE(data, nullptr);
  // Type 1 searches by the source's second bit, type 2 by its first, type 0 by either, and type 3
  // by id alone. Id 9 for source 0 is therefore index 0 with type 1 but index 1 with type 2. Type
  // 1 fails for id 5 on source 1, which would need 0x8 where the paper has 0x4.
  const struct {
    int type;
    std::int32_t id;
    std::uint32_t source;
    int found;
    std::uint16_t index;
  } searches[] = {{1, 9, 0, 1, 0}, {2, 9, 0, 1, 1}, {0, 9, 0, 1, 0}, {3, 5, 0, 1, 2},
                  {2, 5, 0, 0, 0}, {0, 5, 1, 1, 2}, {1, 5, 1, 0, 0}, {3, 7, 0, 0, 0}};
  for (const auto& s : searches) {
    // Starting from 77 shows that a failed search writes 0 too. Only the return value tells that
    // from a hit at index 0.
    std::uint16_t index = 77;
    EXPECT_EQ(data->FindItemIndexByValue(s.type, s.id, &index, s.source), s.found)
        << s.type << " " << s.id << " " << s.source;
    EXPECT_EQ(index, s.index);
  }
  // FindModelPaper takes the source from the record: with source 1 current, id 9 is not found
  // although two papers have it.
  data->SetDmSourceIndex(1);
  std::uint16_t index = 77;
  EXPECT_EQ(data->FindModelPaper(0, 9, &index), 0);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(data->FindModelPaper(0, 5, &index), 1);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(data->FindUserPaper(0, 5, &index), 0) << "no user papers";

  EXPECT_EQ(data->PaperKindIndexOf(1), 1);
  // An unknown kind gives 0, the same as the index of kind 3, so HasPaperKind is needed to tell
  // them apart.
  EXPECT_EQ(data->PaperKindIndexOf(8), 0);
  EXPECT_EQ(data->HasPaperKind(3), 1);
  EXPECT_EQ(data->HasPaperKind(8), 0);
  EXPECT_EQ(data->PaperIndexOf(5), 2);
  EXPECT_EQ(data->PaperIdAt(2), 5);
  EXPECT_EQ(data->SourceIndexOf(2), 1);
  std::int32_t word = 9;
  EXPECT_EQ(data->GetPaperKindWord16(1, &word), 1) << "the model data's query stays reachable";
  EXPECT_EQ(word, 0);
  EXPECT_EQ(data->GetPaperKindWord16(static_cast<std::uint16_t>(2)), 0) << "the paper kind of mode 2";

  // Hidden modes count only with the all-modes flag.
  EXPECT_EQ(data->FindModeByQuality(1, 1), 1);
  data->SetAllModes(1);
  EXPECT_EQ(data->FindModeByQuality(1, 1), 0);
  data->SetAllModes(0);
  EXPECT_EQ(data->FindModeByQuality(1, 0x10002), 2) << "compared as a signed 16-bit value";
  EXPECT_EQ(data->FindModeByQuality(3, 1), 0);
  EXPECT_EQ(data->GetModePaperKindIndex(2), 1);

  data->SetDmSourceIndex(0);
  std::int16_t ids[4] = {};
  // Two papers for source 0 have id 9, yet the list holds one entry, while counting with both bits
  // (0x3) gives 2.
  EXPECT_EQ(data->ListPapersForSource(ids), 1u);
  EXPECT_EQ(ids[0], 9);
  EXPECT_EQ(data->CountPapersForMask(0x3, 1), 2u);
}

TEST_F(DataSourcesTest, DefaultPaperFollowsTheLocale) {
  const std::string model = Source(1, 0, 0) + Source(2, 0, 0) +
                            "paper: 0:s16=1 4:s16=2 16:u32=0x1\npaper: 0:s16=9 4:s16=1 16:u32=0x1\n"
                            "paper: 0:s16=5 16:u32=0x4\n";
  auto data = Object(model);
  ASSERT_NE(data, nullptr);
  const std::u16string international = u"Control Panel\\International";
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::CurrentUser, international), zel::RegResult::Ok);
  // In Windows, iMeasure "0" is metric and "1" is the U.S. system. The word at offset 4 of a paper
  // marks the match: 1 wins for metric (index 1), 2 for U.S. (index 0). Until something is stored,
  // value 277 gives the same default.
  for (const auto& [measure, want] : {std::pair{u"0", 1}, std::pair{u"1", 0}}) {
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::CurrentUser, international, u"iMeasure",
                               zel::RegValue::String(measure)),
              zel::RegResult::Ok);
    EXPECT_EQ(data->DefaultPaperForSource(0x1), want);
    EXPECT_EQ(data->GetStoredValue277(), static_cast<std::uint32_t>(want)) << "the current source is 0";
  }
  EXPECT_EQ(data->DefaultPaperForSource(0x4), 2) << "no paper with the mark: the first allowed";
  EXPECT_EQ(data->DefaultPaperForSource(0x100), 0);
  // A stored value is returned as it is, even though the model has just three papers and no index
  // 7.
  const std::uint32_t stored = 7;
  ASSERT_EQ(data->Reg().WriteStoredValue(277, &stored, sizeof stored, 4), 0u);
  EXPECT_EQ(data->GetStoredValue277(), 7u);
}

TEST_F(DataSourcesTest, UserSizeReachesThePaperOnlyForTheUserSize) {
  auto data = Object(Source(1, 0, 0) + "paper: 0:s16=9 8:u32=100 12:u32=200\npaper: 0:s16=256 8:u32=1 12:u32=1\n");
  ASSERT_NE(data, nullptr);
  data->SetDmPaperSize(9);
  data->SetDmUserPaperWidth(1000);
  data->SetDmUserPaperHeight(2000);
  data->SetDmUserPaperUnit(1);
  // With paper size 9 current, nothing is stored, and the record of paper 256 keeps its width of
  // 1.
  EXPECT_EQ(data->StoreUserSizeInPaper(), 0);
  std::int32_t size[2] = {};
  ASSERT_EQ(data->CopyPaper56Block8(1, size, 8), 1);
  EXPECT_EQ(size[0], 1);
  EXPECT_EQ(data->IsSquarePaper(256), 0);

  data->SetDmPaperSize(256);
  EXPECT_EQ(data->StoreUserSizeInPaper(), 1);
  ASSERT_EQ(data->CopyPaper56Block8(1, size, 8), 1);
  // Adding half the divisor rounds to the nearest unit. The height gives 720127 / 254 = 2835,
  // where plain division of 720000 would give 2834. Unit 2 divides by 100 instead, so 1000 becomes
  // 3600.
  EXPECT_EQ(size[0], (1000 * 360 + 127) / 254);
  EXPECT_EQ(size[1], (2000 * 360 + 127) / 254);
  data->SetDmUserPaperUnit(2);
  EXPECT_EQ(data->StoreUserSizeInPaper(), 1);
  ASSERT_EQ(data->CopyPaper56Block8(1, size, 8), 1);
  EXPECT_EQ(size[0], (1000 * 360 + 50) / 100);

  EXPECT_EQ(data->IsSquarePaper(9), 0);
  // The paper record still holds the 2000 height as converted before, so the answer of 1 can only
  // come from the 1000 by 1000 user size.
  data->SetDmUserPaperHeight(1000);
  EXPECT_EQ(data->IsSquarePaper(256), 1) << "the user-defined size, not the paper record";
  EXPECT_EQ(data->IsSquarePaper(4), 0) << "a paper found nowhere";
}

}  // namespace
