// The two sets of a printer with the two-sided layout unit (capability
// kind 3, a fixture model): the layout mode through loads, swaps and the
// driver write, item 90 on landscape sides and the page turn.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settingsapi/instance/pic_instance.h"
#include "driver/settingsapi/records/pic_records.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"
#include "driver/settingsapi/wrapper/tests/wrapper_fixture.h"

namespace {

using zel::pic::PrinterRecordW;
using zel::pic::SettingsRecordW;

// Capability kind 3: the two-sided layout unit (fourth model flag word, 8).
constexpr char kKind3[] = "dat 32 u32 = 0x8\n";
// The stored value that item 72 reads (1 gives 2: two sets allowed).
constexpr std::uint32_t kLayoutReadyValue = 265;
constexpr int kOrientationSlot = 5, kColourSlot = 6, kMediaSlot = 7;

class TwoSetsTest : public wraptest::WrapperTest {
 protected:
  // The kind-3 model, with more after a line of it when asked.
  std::unique_ptr<PicInstance> TwoSets(std::uint32_t version = 2600, const std::string& line = "",
                                       const std::string& more = "") {
    std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model") + kKind3;
    if (!line.empty()) {
      const auto at = model.find(line);
      EXPECT_NE(at, std::string::npos);
      model.replace(at, line.size(), line + more);
    }
    Object(model);
    auto pic = std::make_unique<PicInstance>(version);
    PrinterRecordW record{};
    EXPECT_EQ(pic->PrinterSpecifies(&record, u"Queue"), 0);
    const std::uint32_t one = 1;
    pic->Wrapper()->Settings()->WriteStoredValue(kLayoutReadyValue, &one, sizeof one, 0);
    EXPECT_EQ(pic->SetLayoutMode(3), 0);
    return pic;
  }
  static std::int32_t Mode(PicInstance& pic, std::int32_t item) {
    std::int32_t v = -9;
    EXPECT_EQ(pic.GetModeItem(item, &v), 0);
    return v;
  }
  static zel::pic::ItemSlotW Turn(PicInstance& pic) {
    auto it = pic.ValueMap().find(90);
    return it != pic.ValueMap().end() ? it->second : zel::pic::ItemSlotW{-9, 0, 0, 0, 0, 0, 0, 0, {}};
  }
  static std::int32_t Driver90(PicInstance& pic) {
    std::int32_t v = -9;
    EXPECT_EQ(pic.Wrapper()->GetItem(90, &v, nullptr, 0, 0), 0);
    return v;
  }
  static int EnabledTurns(PicInstance& pic) {
    PicInstance::ItemCopy copy;
    EXPECT_EQ(pic.LocateMapItem(90, &copy), 0);
    int n = 0;
    for (std::int32_t i = 0; copy.header && i < copy.header->count; ++i) n += copy.entries[i].enabled;
    return n;
  }
  static std::int32_t Apply(PicInstance& pic, std::int32_t slot, std::int32_t value) {
    SettingsRecordW data{};
    EXPECT_EQ(pic.GetData(&data), 0);
    data.slots[slot].value = value;
    data.slots[slot].apply = 1;
    return pic.SetData(data);
  }
};

TEST_F(TwoSetsTest, TheLayoutModeSurvivesSwapsAndTheDriverWrite) {
  auto pic = TwoSets();
  ASSERT_EQ(Mode(*pic, 70), 3);
  ASSERT_EQ(Apply(*pic, kColourSlot, 2), 0);
  ASSERT_EQ(pic->SwapSettingsSets(), 0);
  EXPECT_EQ(Mode(*pic, 70), 3) << "the other side's record keeps the two-set mode";
  EXPECT_EQ(Mode(*pic, 71), 2);
  EXPECT_TRUE(pic->IsSecondSetActive());
  EXPECT_EQ(pic->Settings().slots[kColourSlot].value, 1);
  ASSERT_EQ(pic->SwapSettingsSets(), 0);
  EXPECT_EQ(Mode(*pic, 70), 3);
  EXPECT_EQ(Mode(*pic, 71), 1);
  EXPECT_EQ(pic->Settings().slots[kColourSlot].value, 2);

  ASSERT_EQ(pic->SetToDriver(), 0);
  EXPECT_EQ(Mode(*pic, 70), 3) << "the driver's merge keeps the two-set mode";
  EXPECT_TRUE(pic->IsSecondSetActive());
  EXPECT_TRUE(pic->HasSecondSet());
  EXPECT_EQ(Mode(*pic, 71), 1);
  EXPECT_EQ(pic->Settings().slots[kColourSlot].value, 2);
  // The second side still holds its own settings after the write.
  ASSERT_EQ(pic->ChangeActiveSet(2), 0);
  EXPECT_EQ(Mode(*pic, 71), 2);
  EXPECT_EQ(Mode(*pic, 70), 3);
  EXPECT_EQ(pic->Settings().slots[kColourSlot].value, 1);
}

// Interface flag 0x80 (version 15400 with bits 2, 8 and 0x10): each side's
// settings wrapper keeps its quality setting (writes the media directly).
TEST_F(TwoSetsTest, TheSidesWrappersKeepTheQualityUnderFlag80) {
  for (const std::uint32_t version : {2600u, 15400u}) {
    SCOPED_TRACE(version);
    auto pic = TwoSets(version);
    ASSERT_TRUE(pic->IsSecondSetActive());
    const int wanted = version == 15400u ? 1 : 0;
    EXPECT_EQ(pic->Wrapper()->DirectSelect(), wanted);
    ASSERT_EQ(pic->ChangeActiveSet(2), 0);
    EXPECT_EQ(pic->Wrapper()->DirectSelect(), wanted);
    EXPECT_EQ(Apply(*pic, kMediaSlot, 262), 0);
    EXPECT_EQ(pic->Settings().slots[kMediaSlot].value, 262);
  }
}

// A fixture model naming each side's start media in the media records'
// flag word (4: the first side, 8: the second) with its default quality in
// colour (byte 44): Luster at high quality and Matte at normal.
TEST_F(TwoSetsTest, EachSideStartsWithTheMediaTheModelNamesForIt) {
  std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model") + kKind3;
  auto mark = [&](const std::string& line, const std::string& with) {
    const auto at = model.find(line);
    ASSERT_NE(at, std::string::npos) << line;
    model.replace(at, line.size(), with);
  };
  mark("kind: 0:u32=260 4:u32=0xF 16:s16=2 40:s16=0 44:u8=1", "kind: 0:u32=260 4:u32=0xF 8:u32=0x4 16:s16=2 40:s16=0 44:u8=2");
  mark("kind: 0:u32=262 4:u32=0xF 16:s16=3 40:s16=0 44:u8=1", "kind: 0:u32=262 4:u32=0xF 8:u32=0x8 16:s16=3 40:s16=0 44:u8=1");
  // Luster's high quality as a print setting, so that the level is reached
  // by kind as well.
  mark("A: 0:s16=2 2:s16=0 6:s16=1 8:u32=260 12:s16=1 22:u16=150 96:u32=0xF",
       "A: 0:s16=2 2:s16=0 6:s16=1 8:u32=260 12:s16=1 22:u16=150 96:u32=0xF\n"
       "A: 0:s16=7 2:s16=0 6:s16=2 8:u32=260 12:s16=1 22:u16=150 96:u32=0xF");
  Object(model);
  PicInstance pic(2600);
  PrinterRecordW record{};
  ASSERT_EQ(pic.PrinterSpecifies(&record, u"Queue"), 0);
  std::int32_t media = -1, quality = -1;
  ASSERT_EQ(pic.Wrapper()->PickMediaForKind(1, &media, &quality), 0);
  EXPECT_EQ(media, 260);
  EXPECT_EQ(quality, 2);
  ASSERT_EQ(pic.Wrapper()->PickMediaForKind(2, &media, &quality), 0);
  EXPECT_EQ(media, 262);
  EXPECT_EQ(quality, 1);
  EXPECT_EQ(pic.Wrapper()->PickMediaForKind(3, &media, &quality), 5);
  const std::uint32_t one = 1;
  pic.Wrapper()->Settings()->WriteStoredValue(kLayoutReadyValue, &one, sizeof one, 0);
  ASSERT_EQ(pic.SetLayoutMode(3), 0);
  constexpr int kQualitySlot = 8;
  auto item = [&](std::int32_t id) {
    std::int32_t v = -9;
    EXPECT_EQ(pic.Wrapper()->GetItem(id, &v, nullptr, 0, 0), 0);
    return v;
  };
  EXPECT_EQ(Mode(pic, 71), 1);
  EXPECT_EQ(pic.Settings().slots[kMediaSlot].value, 260);
  EXPECT_EQ(pic.Settings().slots[kQualitySlot].value, 2) << "high quality, its position";
  EXPECT_EQ(item(9), 260);
  EXPECT_EQ(item(10), 2);
  ASSERT_EQ(pic.ChangeActiveSet(2), 0);
  EXPECT_EQ(pic.Settings().slots[kMediaSlot].value, 262);
  EXPECT_EQ(pic.Settings().slots[kQualitySlot].value, 1);
  EXPECT_EQ(item(9), 262);
  EXPECT_EQ(item(10), 1);

  // The shipped model names no side's media: a side keeps the driver's.
  auto plain = TwoSets();
  EXPECT_EQ(plain->Wrapper()->PickMediaForKind(1, &media, &quality), 10);
  EXPECT_EQ(plain->Settings().slots[kMediaSlot].value, 257);
}

// The model data replaced by a file the driver cannot read while two sets
// are kept: the second side's record cannot be taken, the swap fails and
// the records, maps and record of the current side are put back; with the
// model data back the sides swap again.
TEST_F(TwoSetsTest, ASwapTheModelCannotServePutsEverythingBack) {
  const std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model") + kKind3;
  auto pic = TwoSets();
  ASSERT_EQ(Apply(*pic, kColourSlot, 2), 0);
  const SettingsRecordW before = pic->Settings();
  const std::vector<std::uint8_t> range(pic->RangeRecord(), pic->RangeRecord() + zel::pic::kRangeRecordW);
  const auto values = pic->ValueMap();
  std::vector<std::uint8_t> devmode;
  ASSERT_EQ(pic->SnapshotDevMode(&devmode), 0);

  zel::test::WriteFile(package_.folder / "QM8200.dat", "not model data");
  EXPECT_EQ(pic->SwapSettingsSets(), 10);
  EXPECT_EQ(std::memcmp(&before, &pic->Settings(), sizeof before), 0);
  EXPECT_EQ(std::memcmp(range.data(), pic->RangeRecord(), range.size()), 0);
  ASSERT_EQ(pic->ValueMap().size(), values.size());
  for (const auto& [item, kept] : values) EXPECT_EQ(std::memcmp(&kept, &pic->ValueMap().at(item), sizeof kept), 0) << item;
  std::vector<std::uint8_t> after;
  ASSERT_EQ(pic->SnapshotDevMode(&after), 0);
  EXPECT_EQ(after, devmode);

  Object(model);
  ASSERT_EQ(pic->SwapSettingsSets(), 0);
  EXPECT_EQ(Mode(*pic, 71), 2);
  EXPECT_EQ(pic->Settings().slots[kColourSlot].value, 1) << "the second side's own colour";
  ASSERT_EQ(pic->SwapSettingsSets(), 0);
  EXPECT_EQ(pic->Settings().slots[kColourSlot].value, 2);
}

// A fixture source that turns the page for the layout unit itself (second
// flag word 4): item 90 (the page turned half a revolution) is offered on it
// in two-set mode.
TEST_F(TwoSetsTest, LandscapeSidesTurnThePageAlike) {
  auto pic = TwoSets(2600, "source: 0:s16=700 2:s16=1 8:u32=0x80000", " 12:u32=0x4");
  ASSERT_TRUE(pic->ValueMap().count(90));
  EXPECT_EQ(Turn(*pic).value, -1) << "no turn in portrait";
  EXPECT_EQ(EnabledTurns(*pic), 0);

  // Landscape offers both turns; the slot shows the driver's.
  ASSERT_EQ(Apply(*pic, kOrientationSlot, 2), 0);
  EXPECT_EQ(EnabledTurns(*pic), 2);
  EXPECT_EQ(Turn(*pic).value, 1);
  EXPECT_EQ(Driver90(*pic), 1);

  // Turned on this side while the other is portrait: the other keeps none.
  zel::pic::ItemSlotW slot{};
  slot.value = 2;
  slot.apply = 1;
  ASSERT_EQ(pic->SetItem(90, slot), 0);
  EXPECT_EQ(Turn(*pic).value, 2);
  EXPECT_EQ(Driver90(*pic), 2);
  ASSERT_EQ(pic->ChangeActiveSet(2), 0);
  EXPECT_EQ(Turn(*pic).value, -1);
  EXPECT_EQ(Driver90(*pic), 1);

  // The other side made landscape takes this side's turn, as a consequence.
  ASSERT_EQ(Apply(*pic, kOrientationSlot, 2), 0);
  EXPECT_EQ(Turn(*pic).value, 2);
  EXPECT_EQ(Turn(*pic).status, 1);
  EXPECT_EQ(Driver90(*pic), 2);

  // With both sides landscape a turn set on one is set on the other too.
  slot.value = 1;
  ASSERT_EQ(pic->SetItem(90, slot), 0);
  EXPECT_EQ(Turn(*pic).value, 1);
  ASSERT_EQ(pic->ChangeActiveSet(1), 0);
  EXPECT_EQ(Mode(*pic, 71), 1);
  EXPECT_EQ(Turn(*pic).value, 1);
  EXPECT_EQ(Driver90(*pic), 1);

  // Back to portrait: the slot holds no turn and the driver's is undone.
  slot.value = 2;
  ASSERT_EQ(pic->SetItem(90, slot), 0);
  ASSERT_EQ(Driver90(*pic), 2);
  ASSERT_EQ(Apply(*pic, kOrientationSlot, 1), 0);
  EXPECT_EQ(Turn(*pic).value, -1);
  EXPECT_EQ(Driver90(*pic), 1);
  EXPECT_EQ(EnabledTurns(*pic), 0);
  EXPECT_EQ(pic->SetItem(90, slot), 5) << "no turn to set in portrait";
  EXPECT_EQ(Driver90(*pic), 1);

  // The driver write keeps both sides and their turns.
  ASSERT_EQ(pic->SetToDriver(), 0);
  EXPECT_EQ(Mode(*pic, 71), 1);
  EXPECT_EQ(Turn(*pic).value, -1);
  ASSERT_EQ(pic->ChangeActiveSet(2), 0);
  EXPECT_EQ(Turn(*pic).value, 2);
  EXPECT_EQ(pic->Settings().slots[kOrientationSlot].value, 2);
}

// Without a source that turns the page, item 90 has no values in two-set
// mode and is never written.
TEST_F(TwoSetsTest, NoTurnWhereTheSourceCannotTurnThePage) {
  auto pic = TwoSets();
  ASSERT_EQ(Apply(*pic, kOrientationSlot, 2), 0);
  EXPECT_EQ(EnabledTurns(*pic), 0);
  EXPECT_EQ(Driver90(*pic), 1);
  zel::pic::ItemSlotW slot{};
  slot.value = 2;
  slot.apply = 1;
  EXPECT_NE(pic->SetItem(90, slot), 0);
  EXPECT_EQ(Driver90(*pic), 1);
}

}  // namespace

// The settings object alone: a record holding the unit's mode loaded back
// and merged into itself.
class LayoutUnitMerge : public wraptest::WrapperTest {
 protected:
  std::vector<std::uint8_t> Exported() {
    std::uint32_t size = 0;
    EXPECT_EQ(wrapper_->ExportDevModeW(nullptr, &size, 0), 0);
    std::vector<std::uint8_t> out(size);
    EXPECT_EQ(wrapper_->ExportDevModeW(out.data(), &size, 0), 0);
    return out;
  }
};

TEST_F(LayoutUnitMerge, TheUnitsModeAndTurnSurviveTheMergeAndTheLoad) {
  BindStaged(kKind3);
  const std::uint32_t one = 1;
  Settings()->WriteStoredValue(kLayoutReadyValue, &one, sizeof one, 0);
  struct Case {
    std::int32_t mode, turn;
  };
  for (const Case c : {Case{3, 1}, Case{3, 2}, Case{1, 0}}) {
    SCOPED_TRACE(c.mode * 10 + c.turn);
    ASSERT_EQ(wrapper_->SetItem(70, c.mode, 0, 0), 0);
    if (c.turn) ASSERT_EQ(wrapper_->SetItem(71, c.turn, 0, 0), 0);
    ASSERT_EQ(wrapper_->MergeCurrentDevMode(), 0);
    EXPECT_EQ(Item(70), c.mode);
    if (c.turn) EXPECT_EQ(Item(71), c.turn);
    const auto record = Exported();
    ASSERT_EQ(wrapper_->SetItem(70, c.mode == 3 ? 1 : 3, 0, 0), 0);
    ASSERT_EQ(wrapper_->ImportDevModeW(record.data(), 0), 0);
    EXPECT_EQ(Item(70), c.mode) << "the loaded record's mode";
    if (c.turn) EXPECT_EQ(Item(71), c.turn);
    EXPECT_EQ(Exported(), record) << "the load gives back the record as it was";
  }
}

TEST_F(LayoutUnitMerge, WithoutTheUnitTheMergeDecides) {
  BindStaged();
  const auto before = Exported();
  // The two-sided flags of the unit's mode 3 in a record of the shipped model.
  auto record = before;
  const std::int16_t duplex = 2;
  std::memcpy(record.data() + 94, &duplex, 2);
  std::uint32_t flags = 0;
  std::memcpy(&flags, record.data() + 896, 4);
  flags |= 0x20 | 0x80;
  std::memcpy(record.data() + 896, &flags, 4);
  ASSERT_EQ(wrapper_->ImportDevModeW(record.data(), 0), 0);
  std::int32_t result = 0;
  Item(70, &result);
  EXPECT_EQ(result, 5) << "no layout unit";
  EXPECT_EQ(Settings()->GetDuplexKindCode(), 0) << "the shipped model has no two-sided printing";
}
