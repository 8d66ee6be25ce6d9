// The settings object's print mode resolution over builder-made model
// data: the scored mode search, the request comparison, colour mode
// availability, both selection paths and the print-setting searches for a
// paper source.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

// A mode record: quality id, level record index, group word, paper kind,
// colour flags, kinds for colour modes 1 and 0, alternative qualities.
std::string Mode(int quality, int level, int group, int kind, int colours, int kind1, int kind0, int alt1 = 0,
                 int alt0 = 0) {
  // An alternative of 0 means none was given, and the mode's own quality id is written at 50 or 52
  // instead. In the colour flags the value 1 stands for colour mode 0 and the value 2 for colour
  // mode 1.
  return "mode: 0:s16=" + std::to_string(quality) + " 4:s16=" + std::to_string(level) + " 6:s16=" +
         std::to_string(group) + " 12:u32=" + std::to_string(kind) + " 16:u32=0xFFFFFFFF 48:u16=" +
         std::to_string(colours) + " 50:s16=" + std::to_string(alt1 ? alt1 : quality) + " 52:s16=" +
         std::to_string(alt0 ? alt0 : quality) + " 116:u16=" + std::to_string(kind1) + " 204:u16=" +
         std::to_string(kind0) + "\n";
}

// A print-setting record: id, level, quality id, paper kind, colour mode.
std::string Setting(const char* group, int id, int level, int quality, int kind, int colour,
                    const std::string& more = "") {
  return std::string(group) + ": 0:s16=" + std::to_string(id) + " 2:s16=" + std::to_string(level) + " 6:s16=" +
         std::to_string(quality) + " 8:u32=" + std::to_string(kind) + " 12:s16=" + std::to_string(colour) + " " +
         more + "\n";
}

// The level bytes 0, 1 and 2 equal the record indexes, so a mode's level record index is also its
// level.
const char kLevels[] = "level: 0:s16=10 4:u8=0\nlevel: 0:s16=11 4:u8=1\nlevel: 0:s16=12 4:u8=2\n";

// Checks how a request for paper kind, level, kind, colour and group is turned into one mode
// record and, where print settings take part, one print-setting record. The tests start from the
// plain search and comparison and go on to ApplyPaperSelection, which writes the result into the
// settings record, and to the searches that replace a print setting the source rules out. State is
// prepared through the setters and directly in the record bytes, and the outcome is read back the
// same two ways.
class DataModesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\n", &package_)); }

  std::unique_ptr<CData> Object(const std::string& model) {
    return zel::test::BuiltSettingsObject(package_, model, &records_);
  }
  // Gives the bytes of the object built last. Building another object moves it on, and before the
  // first Object call there is no element to return.
  std::vector<std::uint8_t>& Record() { return *records_.back(); }
  void SetLevel(std::int16_t level) { std::memcpy(Record().data() + 330, &level, 2); }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> records_;
};

TEST_F(DataModesTest, ScoredSearchPrefersTheLowestIndexAtEachScore) {
  // Paper kind 1: mode 0 only for colour mode 0; modes 1 and 2 for colour
  // mode 1, all of kind 7 and level 0.
  auto data = Object(std::string(kLevels) + "A: 0:s16=1\nkind: 0:u32=1\n" + Mode(1, 0, 5, 1, 1, 7, 7) +
                     Mode(2, 0, 6, 1, 2, 7, 7) + Mode(3, 0, 7, 1, 2, 7, 7) + Mode(4, 1, 8, 2, 2, 7, 7));
  ASSERT_NE(data, nullptr);
  const struct {
    const char* name;
    std::int32_t kind_code, colour, kind, level, group;
    int exact, score;
    std::uint16_t index;
  } rows[] = {
      {"exact: kind, colour flags and group", 1, 1, 7, -1, 7, 1, 4, 2},
      {"group differs: the first colour-usable", 1, 1, 7, -1, 9, 0, 3, 1},
      {"kind differs: the first of the paper kind", 1, 1, 8, -1, 7, 0, 1, 0},
      {"no mode of the paper kind", 3, 1, 7, -1, 7, 0, 0, 0},
      {"by level: the kind is not looked at", 1, 1, 99, 0, 6, 1, 4, 1},
      {"by level, none colour-usable for mode 2", 1, 2, 7, 0, 6, 0, 2, 0},
      {"colour mode 0", 1, 0, 7, -1, 5, 1, 4, 0},
  };
  // The score tells how far a match goes: 4 also fits the group, 3 fits kind and colour, 2 the
  // level without the colour, 1 only the paper kind, 0 nothing. Kind 7 with group 7 reaches 4 at
  // mode 2; with group 9 no group fits and mode 1 is the first to reach 3. A level of -1 searches
  // by kind, while a given level takes the place of the kind test.
  for (const auto& row : rows) {
    int score = -1;
    std::uint16_t index = 77;
    EXPECT_EQ(data->FindModeRecord(row.kind_code, row.colour, row.kind, row.level, row.group, &score, &index),
              row.exact)
        << row.name;
    EXPECT_EQ(score, row.score) << row.name;
    EXPECT_EQ(index, row.index) << row.name;
  }
  EXPECT_EQ(data->CollectModeFlags(1, 1), 1u) << "level 0";
  std::int32_t kinds[4] = {};
  EXPECT_EQ(data->ListDistinctModeValues(1, 1, kinds), 1u);
  EXPECT_EQ(kinds[0], 7);
}

TEST_F(DataModesTest, ARequestEqualToTheSelectionOnlyRewritesMediaTypeAndColour) {
  auto data = Object(std::string(kLevels) + "A: 0:s16=1\nkind: 0:u32=1\n" + Mode(1, 0, 5, 1, 1, 7, 7) +
                     Mode(2, 0, 6, 1, 2, 7, 7));
  ASSERT_NE(data, nullptr);
  // This makes mode record 1 current: paper kind 1, quality 2, colour mode 1, level 0. The first
  // request below leaves all values at -1, which asks for nothing; the second names the current
  // values outright.
  data->Set336(1);
  data->Set334(2);
  data->Set340(1);
  SetLevel(0);
  const std::vector<std::uint8_t> before = Record();
  EXPECT_EQ(data->ApplyPaperSelection(-1, -1, -1, -1, -1, -1, nullptr), 0);
  EXPECT_EQ(data->ApplyPaperSelection(1, 0, 7, 1, 0, 6, nullptr), 0);
  std::vector<std::uint8_t> after = Record();
  EXPECT_EQ(data->GetDmMediaType(), 1u);
  EXPECT_EQ(data->GetDmColor(), 2);
  // Bytes 92 and 196 hold the public colour and media type. Putting their old values back lets one
  // comparison cover the rest of the record.
  std::memcpy(after.data() + 92, before.data() + 92, 2);
  std::memcpy(after.data() + 196, before.data() + 196, 4);
  EXPECT_EQ(after, before) << "nothing else changes";

  const struct {
    std::int32_t p, l, k, c, m, g;
    std::uint32_t flags;
  } rows[] = {{2, -1, -1, -1, 0, -1, 1},  {-1, -1, -1, 0, 0, -1, 2}, {-1, 1, -1, -1, 0, -1, 4},
              {-1, 0, 8, -1, 0, -1, 4},   {-1, -1, -1, -1, 1, -1, 8}, {-1, -1, -1, -1, 0, 9, 0x10}};
  // A value that differs from the current state reports its bit, and -1 reports none. Level and
  // kind share bit 4: level 0 with kind 8 gives 4 just as level 1 does.
  for (const auto& row : rows) {
    std::int32_t p = row.p, l = row.l, k = row.k, c = row.c, m = row.m, g = row.g;
    EXPECT_EQ(data->CompareModeRequest(&p, &l, &k, &c, &m, &g), row.flags) << row.flags;
  }
}

TEST_F(DataModesTest, ColourModeAvailability) {
  const std::string model = std::string(kLevels) + "kind: 0:u32=1 8:u32=0x80\nkind: 0:u32=2\n" +
                            Setting("A", 1, 0, 1, 2, 0) + Setting("A", 2, 0, 2, 1, 1) + Mode(1, 0, 0, 2, 1, 0, 0) +
                            Mode(2, 0, 0, 1, 2, 0, 0);
  const struct {
    std::int32_t kind, colour, method;
    int plain, without_mono;
  } rows[] = {{1, 0, 1, 1, 1}, {1, 1, 1, 0, 0}, {2, 0, 1, 0, 1}, {2, 1, 1, 1, 1},
              {2, 0, 0, 0, 1}, {2, 1, 0, 1, 1}, {2, 2, 0, 0, 0}, {1, 1, 0, 0, 0}};
  // A result of 1 means unavailable. Paper kind 1 has a print setting for colour mode 1 only and
  // kind 2 for colour mode 0 only, so the print-setting method refuses the other mode. Model flag
  // 0x800 refuses colour mode 0 for kind 2 as well.
  auto plain = Object(model);
  ASSERT_NE(plain, nullptr);
  for (const auto& row : rows)
    EXPECT_EQ(plain->IsColourModeUnavailable(row.kind, row.colour, row.method), row.plain)
        << row.kind << " " << row.colour << " " << row.method;
  auto without_mono = Object("dat 24 u32 = 0x800\n" + model);
  ASSERT_NE(without_mono, nullptr);
  for (const auto& row : rows)
    EXPECT_EQ(without_mono->IsColourModeUnavailable(row.kind, row.colour, row.method), row.without_mono)
        << row.kind << " " << row.colour << " " << row.method;
}

TEST_F(DataModesTest, PrintSettingPathFallsBackToColourMode0WithItsDefaultKind) {
  // Paper kind 1 has print-setting records of colour mode 0 only; its
  // default kinds are 7 (colour mode 1) and 9 (colour modes 0 and 2).
  auto data = Object(std::string(kLevels) + "kind: 0:u32=1 44:u8=7 45:u8=9\nkind: 0:u32=2\n" +
                     Setting("A", 40, 0, 3, 1, 0, "96:u32=0xF") + Setting("A", 41, 0, 4, 1, 0) +
                     Mode(4, 0, 0, 1, 1, 7, 8) + Mode(3, 0, 0, 1, 1, 7, 9));
  ASSERT_NE(data, nullptr);
  data->Set336(2);
  std::uint16_t mode = 77;
  // Colour mode 1 has no setting for paper kind 1, so mode 0 is used with default kind 9 from byte
  // 45. Mode record 1 holds 9 at 204 and has quality 3, which belongs to setting 40; setting 41
  // belongs to mode record 0 with kind 8.
  EXPECT_EQ(data->ApplyPaperSelection(1, -1, -1, 1, 1, -1, &mode), 1);
  EXPECT_EQ(mode, 1) << "the mode of the record with the default kind 9";
  EXPECT_EQ(data->Get336(), 2u) << "an out index applies nothing";

  EXPECT_EQ(data->ApplyPaperSelection(1, -1, -1, 1, 1, -1, nullptr), 1);
  EXPECT_EQ(data->Get340(), 0);
  EXPECT_EQ(data->GetDmColor(), 1);
  EXPECT_EQ(data->Get336(), 1u);
  EXPECT_EQ(data->GetDmMediaType(), 1u);
  EXPECT_EQ(data->Get328(), 40);
  EXPECT_EQ(data->GetDmPrintSettingId(), 40u);
  EXPECT_EQ(data->GetDmSelectionMethod(), 1u);
  // The setting's fields start at byte 328 of the settings record, so its mask at 96 lands at 328
  // + 96 = 424.
  EXPECT_EQ(data->Get424(), 0xFu) << "the block is the record's";
  EXPECT_EQ(data->ValidateCurrentSelection(), 1);
}

TEST_F(DataModesTest, ModePathTriesTheOtherLevelAfterAPaperKindChange) {
  // Paper kind 1 offers only level 2, paper kind 3 only level 1.
  auto data = Object(std::string(kLevels) + "A: 0:s16=1\nkind: 0:u32=1 44:u8=7\nkind: 0:u32=3 44:u8=7\nkind: 0:u32=5\n" +
                     Mode(1, 2, 4, 1, 2, 7, 7) + Mode(2, 1, 4, 3, 2, 7, 7) + Mode(3, 0, 4, 5, 2, 7, 7));
  ASSERT_NE(data, nullptr);
  const struct {
    std::int32_t kind, level;
    std::uint16_t mode;
    std::int32_t stored_level;
  } rows[] = {{1, 1, 0, 2}, {3, 2, 1, 1}};
  for (const auto& row : rows) {
    // Both rounds start from mode record 2 on paper kind 5, so the request changes the paper kind.
    // Kind 1 at level 1 finds no mode and moves to level 2; kind 3 at level 2 moves down to 1.
    data->Set336(5);
    data->Set334(3);
    data->Set340(1);
    data->SetBits428(0x400, 1);
    SetLevel(0);
    std::uint16_t mode = 77;
    EXPECT_EQ(data->ApplyPaperSelection(row.kind, row.level, -1, -1, 0, -1, &mode), 1) << row.kind;
    EXPECT_EQ(mode, row.mode) << row.kind;
    EXPECT_EQ(data->ApplyPaperSelection(row.kind, row.level, -1, -1, 0, -1, nullptr), 1) << "exact" << row.kind;
    EXPECT_EQ(data->Get336(), static_cast<std::uint32_t>(row.kind));
    EXPECT_EQ(data->Get330(), row.stored_level);
    EXPECT_EQ(data->GetDmSelectionMethod(), 0u);
    EXPECT_EQ(data->Get452(), 5);
    EXPECT_EQ(data->GetDmColor(), 2);
    // Without colour-adjustment choices in the model the choice is 3, which
    // clears the working choice bits.
    EXPECT_EQ(data->Get428() & 0xE00u, 0u);
  }
}

TEST_F(DataModesTest, PrintSettingAlternativesLookOnlyWhereTheirIdSays) {
  // Nine records; the source (id 1, index 0) is allowed only by 1 and 7.
  std::string model = std::string(kLevels) + "source: 0:s16=1\nkind: 0:u32=1\n";
  for (int i = 0; i < 9; ++i)
    model += Setting("A", 50 + i, 0, 1, 1, 1, (i == 1 || i == 7) ? "96:u32=0x1" : "96:u32=0x4");
  auto data = Object(model);
  ASSERT_NE(data, nullptr);
  const struct {
    std::int32_t id;
    int found;
    std::uint16_t index;
  } rows[] = {{6, 1, 1}, {4, 1, 7}, {99, 0, 4}, {0, 0, 4}, {1, 1, 1}, {5, 1, 7}};
  // Ids 6 and 1 reach record 1, ids 4 and 5 reach record 7. For 99 and 0 nothing is found and the
  // index keeps its 4.
  for (const auto& row : rows) {
    std::uint16_t index = 4;
    EXPECT_EQ(data->FindPrintSettingAlternative(row.id, &index, 1), row.found) << row.id;
    EXPECT_EQ(index, row.index) << row.id;
  }
}

TEST_F(DataModesTest, FallbackIdIs6ForLevelRecords8_13And14) {
  // The current mode (quality 1) uses level record 0; the records of the
  // paper kind and colour mode use modes of level record 1.
  const std::string rest = "kind: 0:u32=1\n" + Mode(1, 0, 0, 1, 2, 7, 7) + Mode(2, 1, 0, 1, 2, 7, 7) +
                           Setting("A", 21, 0, 2, 1, 1) + Setting("A", 22, 0, 2, 1, 1) +
                           Setting("B", 23, 0, 1, 1, 1) + Setting("B", 24, 0, 1, 1, 1);
  const struct {
    int level_id;
    std::int32_t want;
  } rows[] = {{8, 6}, {13, 6}, {14, 6}, {9, 21}};
  for (const auto& row : rows) {
    auto data = Object("level: 0:s16=" + std::to_string(row.level_id) + " 4:u8=0\nlevel: 0:s16=30 4:u8=1\n" + rest);
    ASSERT_NE(data, nullptr);
    data->Set336(1);
    data->Set334(1);
    data->Set340(1);
    // The A settings 21 and 22 have quality 2, whose mode uses level record 1, so neither fits the
    // current level record 0. Level id 9 then takes the first of them, 21, while 8, 13 and 14 give
    // the fixed 6.
    EXPECT_EQ(data->FindFallbackPrintSettingId(), row.want) << row.level_id;
  }
  // A record of the current level record wins in the first passes.
  auto data = Object("level: 0:s16=8 4:u8=0\nlevel: 0:s16=30 4:u8=1\n" + rest.substr(0, rest.find("B:")) +
                     Setting("A", 25, 0, 1, 1, 1) + Setting("B", 26, 0, 1, 1, 1) + Setting("B", 27, 0, 1, 1, 1) +
                     Setting("B", 28, 0, 1, 1, 1));
  ASSERT_NE(data, nullptr);
  data->Set336(1);
  data->Set334(1);
  data->Set340(1);
  // Setting 25 has quality 1 and so the current level record. It wins over 21 and 22, which come
  // before it, and over the fixed 6 for level id 8.
  EXPECT_EQ(data->FindFallbackPrintSettingId(), 25);
}

TEST_F(DataModesTest, ASourceChangeMovesThePrintSettingToAnAllowedRecord) {
  // Records 0 to 8 (record 4 has id 15); the source (id 1, index 0) is
  // allowed only by record 7. The count-B searches see all nine.
  std::string model = std::string(kLevels) + "source: 0:s16=1\nsource: 0:s16=2\nkind: 0:u32=1\n";
  for (int i = 0; i < 9; ++i)
    model += Setting("A", i == 4 ? 15 : 50 + i, 0, 1, 1, 1, i == 7 ? "96:u32=0x1" : "96:u32=0x4");
  for (int i = 0; i < 9; ++i) model += Setting("B", 90 + i, 0, 1, 1, 1);
  auto data = Object(model);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->SelectPrintSetting(4), 1);
  data->SetDmPrintSettingId(15);
  // A stored id of 3 belongs to no record, so the 57 read below must come from the new selection.
  data->Set328(3);
  EXPECT_EQ(data->FindPrintSettingIndex(15), 4);
  EXPECT_EQ(data->ResolvePrintSettingForSource(1), 1);
  EXPECT_EQ(data->Get328(), 57) << "record 7 selected";
  EXPECT_EQ(data->GetDmPrintSettingId(), 57u) << "the id of the chosen record for id 15";
  // The snapshot shows that a call whose result is already current returns 1 without changing a
  // byte.
  const std::vector<std::uint8_t> before = Record();
  EXPECT_EQ(data->ResolvePrintSettingForSource(2), 1);
  EXPECT_EQ(Record(), before) << "the requested id is the current one";
}

}  // namespace
