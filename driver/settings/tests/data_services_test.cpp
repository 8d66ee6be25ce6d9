// The settings object's small services to the print ticket and the
// settings API: the source's collate and reverse-order defaults, whether
// the page may be turned by 180 degrees, and the application's destination
// profile, over builder-made models and the staged QM-8200 model.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"

namespace {

std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

// One source (id 1) with the given flag words and an A4 paper on it.
std::string OneSource(std::uint32_t first, std::uint32_t second, const std::string& extra = "") {
  return extra + "source: 0:s16=1 8:u32=" + Hex(first) + " 12:u32=" + Hex(second) +
         "\npaper: 0:s16=9 8:s32=2976 12:s32=4209 16:u32=0x3\nkind: 0:u32=1 4:u32=0x3\n"
         "mode: 0:s16=1 12:u32=1 16:u32=0x3 48:u16=0x3\n";
}

class DataServicesTest : public zel::test::BuiltSettingsTest {
 protected:
  std::unique_ptr<CData> Object(const std::string& model) {
    auto data = BuiltSettingsTest::Object(model);
    EXPECT_NE(data, nullptr);
    if (data) data->SetDmSourceIndex(0);
    return data;
  }
};

TEST_F(DataServicesTest, ItemDefaultsOfTheSource) {
  const struct {
    std::uint32_t nibbles;
    std::string model_flags;
    int keep;
    std::int16_t collate;
    std::uint32_t page_flags;
    std::int16_t want_collate;
    std::uint32_t want_reverse;
  } cases[] = {
      // Soft defaults (1, 2; 16, 32) only with keep 1.
      {0x01, "", 1, 0, 0, 1, 0},
      {0x01, "", 0, 0, 0, 0, 0},
      {0x02, "", 1, 1, 0, 0, 0},
      {0x02, "", 0, 1, 0, 1, 0},
      {0x10, "", 1, 0, 0, 0, 128},
      {0x10, "", 0, 0, 0, 0, 0},
      {0x20, "", 1, 0, 128, 0, 0},
      {0x20, "", 0, 0, 128, 0, 128},
      // Firm defaults whatever the keep flag.
      {0x03, "", 0, 0, 0, 1, 0},
      {0x04, "", 0, 1, 0, 0, 0},
      {0x30, "", 0, 0, 0, 0, 128},
      {0x40, "", 0, 0, 128, 0, 0},
      {0x34, "", 2, 1, 0, 0, 128},
      // Model flag C 0x100 leaves the page flag alone, not the collate.
      {0x33, "dat 28 u32 = 0x100\n", 0, 0, 0, 1, 0},
      {0x44, "dat 28 u32 = 0x100\n", 0, 1, 128, 0, 128},
      // No nibbles: nothing changes.
      {0x00, "", 1, 1, 128, 1, 128},
  };
  for (const auto& c : cases) {
    auto data = Object(OneSource(c.nibbles, 0, c.model_flags));
    ASSERT_NE(data, nullptr);
    data->SetDmCollate(c.collate);
    data->Set456(c.page_flags | 0x100);
    data->ApplyItemDefaults(c.keep);
    EXPECT_EQ(data->GetDmCollate(), c.want_collate) << c.nibbles << " " << c.keep << " " << c.model_flags;
    EXPECT_EQ(data->Get456() & 128, c.want_reverse) << c.nibbles << " " << c.keep << " " << c.model_flags;
    EXPECT_EQ(data->Get456() & 0x100, 0x100u) << "other page flags stay";
  }
  // The staged rolls (first flag word 0x80000) set no defaults: the
  // choices stay whichever they are.
  auto staged = StagedObject();
  ASSERT_NE(staged, nullptr);
  for (std::int16_t source : {0, 1}) {
    for (const auto& [collate, page] : {std::pair{0, 0u}, std::pair{1, 128u}}) {
      staged->SetDmSourceIndex(source);
      staged->SetDmCollate(static_cast<std::int16_t>(collate));
      staged->Set456(page);
      staged->ApplyItemDefaults(1);
      staged->ApplyItemDefaults(0);
      EXPECT_EQ(staged->GetDmCollate(), collate) << source;
      EXPECT_EQ(staged->Get456(), page) << source;
    }
  }
}

// The source consequences take the defaults only while the source turns
// the sheet itself or one side is printed.
TEST_F(DataServicesTest, SourceConsequencesTakeTheDefaultsOnlyOutsideTwoSidedPrinting) {
  const struct {
    std::uint32_t second;
    std::int16_t duplex;
    std::int16_t want_collate;
  } cases[] = {{0, 1, 1}, {4, 1, 1}, {4, 2, 1}, {0, 2, 0}, {0, 3, 0}};
  for (const auto& c : cases) {
    auto data = Object(OneSource(0x03, c.second));
    ASSERT_NE(data, nullptr);
    data->SetDmDuplex(c.duplex);
    data->SetDmCollate(0);
    data->ApplySourceConsequences(0);
    EXPECT_EQ(data->GetDmCollate(), c.want_collate) << c.second << " " << c.duplex;
  }
}

TEST_F(DataServicesTest, TurnByHalfARevolution) {
  // Two-sided kind 3 is flag 0x20 of the word at 896; the model offers it
  // with bit 8 of its fourth flag word.
  const std::string kind3 = "dat 32 u32 = 0x8\n";
  const struct {
    const char* what;
    std::uint32_t first, second;
    std::string model_flags;
    std::int16_t duplex;
    std::uint32_t duplex_flags;
    std::int16_t orientation;
    int now, model;
  } cases[] = {
      {"a plain sheet source", 0, 0, "", 1, 0, 1, 1, 1},
      {"a plain sheet source in landscape", 0, 0, "", 1, 0, 2, 1, 1},
      {"a roll source", 0x4000, 0, "", 1, 0, 1, 0, 0},
      {"two-sided on a source that does not turn the sheet", 0, 0, "", 2, 0, 1, 0, 1},
      {"two-sided on a source that turns the sheet", 0, 4, "", 2, 0, 1, 1, 1},
      {"flag 0x800000, one side", 0x800000, 0, kind3, 1, 0, 2, 0, 1},
      {"flag 0x800000, kind 3 in portrait", 0x800000, 4, kind3, 2, 0x20, 1, 0, 1},
      {"flag 0x800000, kind 3 in landscape", 0x800000, 4, kind3, 2, 0x20, 2, 1, 1},
      {"flag 0x800000, kind 2 in landscape", 0x800000, 4, kind3, 2, 0x4, 2, 0, 1},
      {"flag 0x800000 on a model without kind 3", 0x800000, 4, "", 1, 0, 2, 0, 0},
  };
  for (const auto& c : cases) {
    auto data = Object(OneSource(c.first, c.second, c.model_flags));
    ASSERT_NE(data, nullptr);
    data->SetDmOrientation(c.orientation);
    data->SetDmDuplex(c.duplex);
    data->SetDmDuplexFlags(c.duplex_flags);
    EXPECT_EQ(data->AllowsItem90(0), c.now) << c.what;
    EXPECT_EQ(data->AllowsItem90(1), c.model) << c.what;
  }
  // A roll source beside a sheet source: the model allows it, the roll
  // does not.
  auto data = Object("source: 0:s16=1 8:u32=0x4000\nsource: 0:s16=2\n");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->AllowsItem90(0), 0);
  EXPECT_EQ(data->AllowsItem90(1), 1);
  data->SetDmSourceIndex(1);
  EXPECT_EQ(data->AllowsItem90(0), 1);
  data->SetDmSourceIndex(-1);
  EXPECT_EQ(data->AllowsItem90(0), 0) << "no current source";
}

TEST_F(DataServicesTest, TurnOnTheStagedModel) {
  auto data = StagedObject();
  ASSERT_NE(data, nullptr);
  data->SetDmSourceIndex(0);
  // Both roll-fed sources (0x80000) are sheet-cut feeds without the roll
  // options or the rotation lock; the model has no two-sided printing.
  for (std::int16_t source : {0, 1}) {
    data->SetDmSourceIndex(source);
    for (std::int16_t orientation : {1, 2}) {
      data->SetDmOrientation(orientation);
      EXPECT_EQ(data->AllowsItem90(0), 1) << source << " " << orientation;
    }
  }
  EXPECT_EQ(data->AllowsItem90(1), 1);
}

TEST_F(DataServicesTest, DestinationProfileAndColourOption) {
  auto data = StagedObject();
  ASSERT_NE(data, nullptr);
  const struct {
    const char16_t* name;
    int stored;
    const char16_t* record;    // the field at 640 afterwards
    const char16_t* resolved;  // the output profile read back
  } cases[] = {
      {u"Photo.icc", 1, u"Photo.icc", u"Photo.icc"},
      // A long name is stored under its key and read back whole.
      {u"QM-8200 Glossy Photo Paper.icc", 1, nullptr, u"QM-8200 Glossy Photo Paper.icc"},
      // A name with a path part is refused and keeps the profile.
      {u"..\\other\\Photo.icc", 0, u"Before.icc", u"Before.icc"},
      {u"sub/Photo.icc", 0, u"Before.icc", u"Before.icc"},
  };
  for (const auto& c : cases) {
    const std::u16string name = c.name;
    data->SetDmProfileName4(u"Before.icc");
    EXPECT_EQ(data->SetDestinationProfile(c.name), c.stored) << name.size();
    char16_t field[17] = {};
    data->CopyDmProfileName4(field, 17);
    if (c.record) {
      EXPECT_EQ(std::u16string(field), c.record);
    } else {
      EXPECT_EQ(std::u16string(field).substr(0, 4), u"ECFN");
    }
    char16_t back[260] = {};
    data->GetOutputProfile4(back);
    EXPECT_EQ(std::u16string(back), c.resolved);
  }
  // No name stores nothing.
  data->SetDmProfileName4(u"Kept.icc");
  EXPECT_EQ(data->SetDestinationProfile(nullptr), 0);
  EXPECT_EQ(data->SetDestinationProfile(u""), 0);
  char16_t field[17] = {};
  data->CopyDmProfileName4(field, 17);
  EXPECT_EQ(std::u16string(field), u"Kept.icc");

  data->Set748(0x38);
  data->SetColorOption(512, 1);
  EXPECT_EQ(data->Get748(), 0x238u);
  data->SetColorOption(512, 0);
  EXPECT_EQ(data->Get748(), 0x38u);
}

}  // namespace

// ---- The operations the print-ticket handlers call by their own names ----

// Media 1 with two modes: the first prints monochrome and colour (its
// quality words name the second record in colour, itself in monochrome),
// the second only colour and is hidden; their level records give levels 2
// and 1.
const char kTicketModel[] =
    "source: 0:s16=1\npaper: 0:s16=9 8:s32=2976 12:s32=4209 16:u32=0x3\n"
    "kind: 0:u32=1 4:u32=0x3\nkind: 0:u32=5 4:u32=0x3\n"
    "level: 0:s16=0 4:u8=2\nlevel: 0:s16=1 4:u8=1\n"
    "mode: 0:s16=1 4:s16=0 12:u32=1 16:u32=0x3 48:u16=0x3 50:s16=1 52:s16=2\n"
    "mode: 0:s16=2 4:s16=1 12:u32=1 16:u32=0x3 24:u32=0x80 48:u16=0x2 50:s16=2\n";

TEST_F(DataServicesTest, ColourModeAndTheModeRecordsColours) {
  // The colour change rules on the staged model, whose modes print all
  // three colour modes.
  auto staged = StagedObject();
  ASSERT_NE(staged, nullptr);
  ASSERT_EQ(staged->LoadDefaultSettings(), 1);
  const struct {
    std::int32_t asked, mode;
    std::int16_t dm_color;
  } cases[] = {{0, 0, 1}, {1, 1, 2}, {5, 1, 2}, {-1, 1, 2}, {2, 2, 2}, {0, 0, 1}};
  for (const auto& c : cases) {
    staged->SetColorMode(c.asked);
    EXPECT_EQ(staged->GetColorMode(), c.mode) << c.asked;
    EXPECT_EQ(staged->GetDmColor(), c.dm_color) << c.asked;
  }
  auto data = Object(kTicketModel);
  ASSERT_NE(data, nullptr);
  std::uint32_t caps = 99;
  ASSERT_EQ(data->GetModeColorCaps(0, &caps), 1);
  EXPECT_EQ(caps, 3u);
  EXPECT_EQ(data->TestModeColorCaps(1, 2), 1);
  EXPECT_EQ(data->TestModeColorCaps(1, 1), 0);
  EXPECT_EQ(data->GetModeColorCaps(2, &caps), 0) << "past the last mode record";
  EXPECT_EQ(caps, 0u);
  EXPECT_EQ(data->IsModeExcluded(0), 0);
  EXPECT_EQ(data->IsModeExcluded(1), 1);
  // Quality classes by colour mode; a hidden record or a colour mode the
  // record cannot print has none.
  EXPECT_EQ(data->GetModeQualityClass(0, 1), 2);
  EXPECT_EQ(data->GetModeQualityClass(0, 2), -1);
  EXPECT_EQ(data->GetModeQualityClass(1, 1), -1);
  EXPECT_EQ(data->GetModeQualityClass(0x10000, 1), -1);
}

TEST_F(DataServicesTest, MediaIndexPageOptionsAndItems) {
  auto data = Object(kTicketModel);
  ASSERT_NE(data, nullptr);
  std::uint32_t index = 99;
  ASSERT_EQ(data->FindMediaIndex(5, &index), 1);
  EXPECT_EQ(index, 1u);
  ASSERT_EQ(data->FindMediaIndex(1, &index), 1);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(data->FindMediaIndex(7, &index), 0);
  EXPECT_EQ(data->FindMediaIndex(1, nullptr), 0);
  EXPECT_EQ(data->HasPageOption(0x4000), 0);
  data->SetBits456(0x4000, 1);
  EXPECT_EQ(data->HasPageOption(0x4000), 1);
  EXPECT_EQ(data->HasPageOption(0x8000), 0);
  // Item 7 is the colour adjustment.
  data->SetItemValue(7, 4);
  EXPECT_EQ(data->GetColorAdjustMode(), 4u);
  data->SetItemValue(7, 1);
  EXPECT_EQ(data->GetColorAdjustMode(), 1u);
}

TEST_F(DataServicesTest, TwoSidedKindsAndTheStoredInformation) {
  auto data = Object(kTicketModel);
  ASSERT_NE(data, nullptr);
  const struct {
    int kind;
    int two_sided;
    std::uint32_t flag4, flag32;
  } cases[] = {{2, 1, 4, 0}, {3, 1, 0, 32}, {1, 1, 0, 0}, {0, 0, 0, 0}, {3, 1, 0, 32}, {0, 0, 0, 0}};
  for (const auto& c : cases) {
    data->SetTwoSidedKind(c.kind);
    EXPECT_EQ(data->IsTwoSided(), c.two_sided) << c.kind;
    if (!c.two_sided) continue;
    EXPECT_EQ(data->HasTwoSidedFlag(4) ? 4u : 0u, c.flag4) << c.kind;
    EXPECT_EQ(data->HasTwoSidedFlag(32) ? 32u : 0u, c.flag32) << c.kind;
  }
  data->SetTwoSidedFlag(1, 1);
  EXPECT_EQ(data->HasTwoSidedFlag(1), 1);
  data->SetTwoSidedFlag(1, 0);
  EXPECT_EQ(data->HasTwoSidedFlag(1), 0);
  ASSERT_EQ(data->SetDuplexInfo(1), 1);
  EXPECT_EQ(data->GetStoredValue265(), 1u);
  ASSERT_EQ(data->SetDuplexInfo(0), 1);
  EXPECT_EQ(data->GetStoredValue265(), 0u);
}
