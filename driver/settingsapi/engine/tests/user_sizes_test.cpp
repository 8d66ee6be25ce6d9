// Paper sizes in the records with interface flag 0x10 (version 2600) over
// the staged QM-8200 model: a paper's slot carries that paper's size, and
// the user-defined size (256) is written with the size the caller gives.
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

constexpr int kPaperSlot = 3;

class UserSizesTest : public wraptest::WrapperTest {
 protected:
  std::unique_ptr<PicInstance> Bound(std::uint32_t version) {
    Object(zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model"));
    auto pic = std::make_unique<PicInstance>(version);
    PrinterRecordW record{};
    EXPECT_EQ(pic->PrinterSpecifies(&record, u"Queue"), 0);
    return pic;
  }
  static std::int32_t SetPaper(PicInstance& pic, std::int32_t paper, std::int32_t width = 0, std::int32_t length = 0) {
    SettingsRecordW data{};
    EXPECT_EQ(pic.GetData(&data), 0);
    auto& slot = data.slots[kPaperSlot];
    slot.value = paper;
    slot.apply = 1;
    if (width) slot.size_first = width, slot.size_second = length;
    return pic.SetData(data);
  }
  static const zel::pic::ItemSlotW& Paper(PicInstance& pic) { return pic.Settings().slots[kPaperSlot]; }
  static std::vector<std::uint8_t> DevMode(PicInstance& pic) {
    std::vector<std::uint8_t> devmode;
    EXPECT_EQ(pic.SnapshotDevMode(&devmode), 0);
    return devmode;
  }
  template <typename T>
  static T At(const std::vector<std::uint8_t>& b, std::size_t at) {
    T v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
  }
};

TEST_F(UserSizesTest, APapersSlotCarriesThatPapersSize) {
  auto pic = Bound(2600);
  ASSERT_EQ(Paper(*pic).value, 280);
  EXPECT_EQ(Paper(*pic).size_first, 1016);
  EXPECT_EQ(Paper(*pic).size_second, 1524);
  // Sizes in 0.1 mm of the model's papers (1/360 inch: 8x10 is 2880 x 3600).
  struct Case {
    std::int32_t paper, width, length;
  };
  for (const Case c : {Case{615, 2032, 2540}, Case{9, 2100, 2970}, Case{280, 1016, 1524}}) {
    SCOPED_TRACE(c.paper);
    ASSERT_EQ(SetPaper(*pic, c.paper), 0);
    EXPECT_EQ(Paper(*pic).value, c.paper);
    EXPECT_EQ(Paper(*pic).size_first, c.width);
    EXPECT_EQ(Paper(*pic).size_second, c.length);
    EXPECT_EQ(Paper(*pic).status, 0);
    SettingsRecordW data{};
    ASSERT_EQ(pic->GetData(&data), 0);
    EXPECT_EQ(data.slots[kPaperSlot].size_first, c.width);
  }
}

TEST_F(UserSizesTest, TheUserDefinedSizeIsWrittenWithTheCallersSize) {
  auto pic = Bound(2600);
  ASSERT_EQ(SetPaper(*pic, 256, 1500, 2000), 0);
  EXPECT_EQ(Paper(*pic).value, 256);
  EXPECT_EQ(Paper(*pic).size_first, 1500);
  EXPECT_EQ(Paper(*pic).size_second, 2000);
  auto devmode = DevMode(*pic);
  EXPECT_EQ(At<std::int16_t>(devmode, 78), 256);
  EXPECT_EQ(At<std::int16_t>(devmode, 82), 1500) << "dmPaperWidth";
  EXPECT_EQ(At<std::int16_t>(devmode, 80), 2000) << "dmPaperLength";
  std::int32_t size[2] = {};
  ASSERT_EQ(pic->Wrapper()->GetPaperSize(size, -1), 0);
  // Kept in the user's unit, hundredths of an inch: within a quarter
  // millimetre.
  EXPECT_NEAR(size[0], 1500, 2);
  EXPECT_NEAR(size[1], 2000, 2);

  // The same paper with another size is applied again.
  ASSERT_EQ(SetPaper(*pic, 256, 1200, 1800), 0);
  EXPECT_EQ(Paper(*pic).size_first, 1200);
  devmode = DevMode(*pic);
  EXPECT_EQ(At<std::int16_t>(devmode, 82), 1200);
  EXPECT_EQ(At<std::int16_t>(devmode, 80), 1800);

  // A fixed paper afterwards has its own size again.
  ASSERT_EQ(SetPaper(*pic, 615), 0);
  EXPECT_EQ(Paper(*pic).size_first, 2032);
  devmode = DevMode(*pic);
  EXPECT_EQ(At<std::int16_t>(devmode, 78), 615);
  EXPECT_EQ(At<std::int16_t>(devmode, 82), 2032);
}

// A record loaded with the keep flag (as after a cancelled dialog) that no
// longer finds the slot's user paper keeps the slot's size as the
// user-defined size; without the keep flag the slot is left alone.
TEST_F(UserSizesTest, ALoadThatLosesTheUserPaperKeepsItsSize) {
  for (const int keep : {1, 0}) {
    SCOPED_TRACE(keep);
    auto pic = Bound(2600);
    const std::int32_t size[2] = {1500, 2000};
    std::int32_t id = -1;
    ASSERT_EQ(pic->Wrapper()->AddUserPaperW(pic->Wrapper()->Settings(), u"Lab 15x20", size, 1, &id), 0);
    ASSERT_GE(id, 768);
    ASSERT_EQ(pic->RebuildPaperSizeRange(0), 0);
    ASSERT_EQ(SetPaper(*pic, id), 0);
    ASSERT_EQ(Paper(*pic).value, id);
    ASSERT_NEAR(Paper(*pic).size_first, 1500, 2);
    ASSERT_NEAR(Paper(*pic).size_second, 2000, 2);
    const auto record = DevMode(*pic);
    ASSERT_EQ(pic->Wrapper()->Settings()->DeleteUserPaper(id), 1);
    ASSERT_EQ(pic->SetDevMode(record.data(), false, 0, 0, keep), 0);
    std::int32_t now = -1;
    ASSERT_EQ(pic->Wrapper()->GetItem(20, &now, nullptr, 0, 0), 0);
    if (keep) {
      EXPECT_EQ(Paper(*pic).value, 256) << "the user-defined size";
      EXPECT_EQ(Paper(*pic).status, 1);
      EXPECT_EQ(Paper(*pic).keep, 0);
      EXPECT_NEAR(Paper(*pic).size_first, 1500, 2);
      EXPECT_EQ(now, 256);
      const auto devmode = DevMode(*pic);
      EXPECT_NEAR(At<std::int16_t>(devmode, 82), 1500, 2) << "dmPaperWidth";
      EXPECT_NEAR(At<std::int16_t>(devmode, 80), 2000, 2) << "dmPaperLength";
      zel::pic::ItemSlotW mapped{};
      ASSERT_EQ(pic->GetItemSlot(2, &mapped), 0);
      EXPECT_EQ(mapped.value, 256) << "and its map copy";
    } else {
      EXPECT_EQ(Paper(*pic).value, id) << "left for the next refresh";
      EXPECT_NE(now, 256);
    }
  }
}

TEST_F(UserSizesTest, WithoutTheFlagTheUserDefinedSizeIsNotOffered) {
  auto pic = Bound(200);
  const std::int32_t before = Paper(*pic).value;
  EXPECT_EQ(SetPaper(*pic, 256, 1500, 2000), 5);
  EXPECT_EQ(Paper(*pic).value, before);
  EXPECT_EQ(Paper(*pic).size_first, 0) << "no sizes in the slots without the flag";
  ASSERT_EQ(SetPaper(*pic, 615), 0);
  EXPECT_EQ(Paper(*pic).size_first, 0);
}

}  // namespace
