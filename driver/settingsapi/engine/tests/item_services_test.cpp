// The single-item services of the function tables on an instance bound to
// the test printer "Queue" over the staged QM-8200 model: a direct write
// into the copy asked for, the map slot and list by item, and the
// keep-quality flag the bind gives the settings wrapper.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settingsapi/instance/pic_instance.h"
#include "driver/settingsapi/records/pic_records.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"
#include "driver/settingsapi/wrapper/tests/wrapper_fixture.h"

namespace {

using zel::pic::ItemSlotW;
using zel::pic::PrinterRecordW;

class ItemServicesTest : public wraptest::WrapperTest {
 protected:
  std::unique_ptr<PicInstance> Bound(std::uint32_t version = 2600) {
    Object(zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model"));
    auto pic = std::make_unique<PicInstance>(version);
    PrinterRecordW record{};
    EXPECT_EQ(pic->PrinterSpecifies(&record, u"Queue"), 0);
    return pic;
  }
  static std::int32_t Fixed(PicInstance& pic, std::int32_t item) {
    return pic.Settings().slots[zel::pic::SlotOfItem(item)].value;
  }
  static std::int32_t Mapped(PicInstance& pic, std::int32_t item) {
    ItemSlotW slot{};
    EXPECT_EQ(pic.GetItemSlot(item, &slot), 0);
    return slot.value;
  }
  static std::int32_t Driver(PicInstance& pic, std::int32_t item) {
    std::int32_t v = -9;
    EXPECT_EQ(pic.Wrapper()->GetItem(item, &v, nullptr, 0, 0), 0);
    return v;
  }
};

constexpr std::int32_t kMatte = 262;

TEST_F(ItemServicesTest, ADirectWriteGoesToTheCopyAskedFor) {
  auto pic = Bound();
  ASSERT_NE(Fixed(*pic, 9), kMatte);
  const std::int32_t copies = Fixed(*pic, 6);
  ItemSlotW slot{};
  slot.value = kMatte;
  slot.keep = 1;
  ASSERT_EQ(pic->WriteItemDirect(9, slot, 1), 0);
  EXPECT_EQ(Driver(*pic, 9), kMatte);
  EXPECT_EQ(Mapped(*pic, 9), kMatte) << "the map copy";
  EXPECT_NE(Fixed(*pic, 9), kMatte) << "the fixed copy waits: nothing is re-evaluated";
  ItemSlotW mapped{};
  ASSERT_EQ(pic->GetItemSlot(9, &mapped), 0);
  EXPECT_EQ(mapped.keep, 0);
  ASSERT_EQ(pic->WriteItemDirect(9, slot, 0), 0);
  EXPECT_EQ(Fixed(*pic, 9), kMatte);
  EXPECT_EQ(Fixed(*pic, 6), copies);

  // A value of -1 writes nothing; one outside the list is refused.
  slot.value = -1;
  EXPECT_EQ(pic->WriteItemDirect(9, slot, 0), 0);
  slot.value = 999;
  EXPECT_EQ(pic->WriteItemDirect(9, slot, 1), 5);
  EXPECT_EQ(Driver(*pic, 9), kMatte);
  EXPECT_EQ(Mapped(*pic, 9), kMatte);
}

TEST_F(ItemServicesTest, SlotsAndListsByItem) {
  auto pic = Bound();
  ItemSlotW slot{};
  EXPECT_EQ(pic->GetItemSlot(11, &slot), 5) << "interface flag 2: item 11 is the skipped form";
  EXPECT_EQ(pic->GetItemSlot(6, &slot), 5) << "copies have no map copy";
  EXPECT_EQ(pic->GetItemSlot(12, &slot), 0);
  zel::pic::RangeHeaderW header{};
  std::vector<zel::pic::RangeEntryW> entries;
  ASSERT_EQ(pic->GetItemRange(10, &header, nullptr), 0);
  EXPECT_EQ(header.changed, 1);
  ASSERT_EQ(pic->GetItemRange(10, &header, &entries), 0);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].value, 1);
  EXPECT_EQ(entries[1].value, 2);
  ASSERT_EQ(pic->GetItemRange(10, &header, nullptr), 0);
  EXPECT_EQ(header.changed, 0) << "handed out: unchanged";
  EXPECT_EQ(pic->GetItemRange(7, &header, nullptr), 5);
}

// Mode records with colour-adjustment and correction masks: item 12 offers
// more than the driver's default, and a direct write of one of them reaches
// the driver and both copies.
TEST_F(ItemServicesTest, ColourManagementWrittenDirectly) {
  std::string model;
  const std::string staged = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
  std::size_t at = 0;
  while (at < staged.size()) {
    std::size_t end = staged.find('\n', at);
    if (end == std::string::npos) end = staged.size();
    std::string line = staged.substr(at, end - at);
    if (line.rfind("mode:", 0) == 0) line += " 78:u16=258 84:u16=1352";
    model += line + "\n";
    at = end + 1;
  }
  Object(model);
  PicInstance pic(2600);
  PrinterRecordW record{};
  ASSERT_EQ(pic.PrinterSpecifies(&record, u"Queue"), 0);
  zel::pic::RangeHeaderW header{};
  std::vector<zel::pic::RangeEntryW> entries;
  ASSERT_EQ(pic.GetItemRange(12, &header, &entries), 0);
  std::vector<std::int32_t> offered;
  for (const auto& e : entries)
    if (e.enabled) offered.push_back(e.value);
  ASSERT_EQ(offered, (std::vector<std::int32_t>{1, 2, 3, 4, 6, 7}));
  ASSERT_NE(Driver(pic, 12), 3);
  ItemSlotW slot{};
  slot.value = 3;
  ASSERT_EQ(pic.WriteItemDirect(12, slot, 1), 0);
  EXPECT_EQ(Driver(pic, 12), 3);
  EXPECT_EQ(Mapped(pic, 12), 3);
  ASSERT_EQ(pic.WriteItemDirect(12, slot, 0), 0);
  EXPECT_EQ(Fixed(pic, 12), 3);
  slot.value = 5;
  EXPECT_EQ(pic.WriteItemDirect(12, slot, 1), 5) << "5 needs the adjustment the list lacks";
  EXPECT_EQ(Driver(pic, 12), 3);
}

// Interface flag 0x80 (version 15400: bits 2, 8, 0x10 and 0x80) makes the
// bind's settings wrapper keep the quality, through later record loads too.
TEST_F(ItemServicesTest, TheBindSetsTheKeepQualityFlag) {
  for (const std::uint32_t version : {2600u, 15400u}) {
    SCOPED_TRACE(version);
    auto pic = Bound(version);
    const int wanted = version == 15400u ? 1 : 0;
    EXPECT_EQ(pic->Wrapper()->DirectSelect(), wanted);
    std::vector<std::uint8_t> devmode;
    ASSERT_EQ(pic->SnapshotDevMode(&devmode), 0);
    ASSERT_EQ(pic->SetDevMode(devmode.data(), false, 1, 1, 1), 0);
    EXPECT_EQ(pic->Wrapper()->DirectSelect(), wanted);
    zel::pic::SettingsRecordW data{};
    pic->GetData(&data);
    data.slots[zel::pic::SlotOfItem(9)].value = kMatte;
    data.slots[zel::pic::SlotOfItem(9)].apply = 1;
    ASSERT_EQ(pic->SetData(data), 0);
    EXPECT_EQ(Driver(*pic, 9), kMatte);
  }
}

}  // namespace
