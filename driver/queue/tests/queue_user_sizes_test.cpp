// Paper entries with a size in the queue's settings API (interface flag
// 0x10, version 2600) over the staged QM-8200 model, whose roll sources
// take user sizes from 89 x 127 mm to 305 x 3810 mm: the user-defined size
// keeps the caller's size and is judged by the source's limits, a roll
// length is applied with the current width, and a record that lost its
// user paper keeps that paper's size.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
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

constexpr int kPaperSlot = 3, kLengthSlot = 10;
constexpr std::size_t kPaperSize = 78, kPaperLength = 80, kPaperWidth = 82, kFields = 72;
constexpr std::uint32_t kLengthAndWidth = 0x0C;

class QueueUserSizes : public wraptest::WrapperTest {
 protected:
  // more: a change of the staged model's text.
  std::unique_ptr<PicInstance> Bound(const std::function<void(std::string*)>& more = nullptr) {
    std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
    if (more) more(&model);
    Object(model);
    auto pic = std::make_unique<PicInstance>(2600);
    PrinterRecordW record{};
    EXPECT_EQ(pic->PrinterSpecifies(&record, u"Queue"), 0);
    return pic;
  }
  static std::int32_t Set(PicInstance& pic, int slot_index, std::int32_t value, std::int32_t first = 0,
                          std::int32_t second = 0) {
    SettingsRecordW data{};
    EXPECT_EQ(pic.GetData(&data), 0);
    auto& slot = data.slots[slot_index];
    slot.value = value;
    slot.apply = 1;
    if (first) slot.size_first = first, slot.size_second = second;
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

TEST_F(QueueUserSizes, TheUserDefinedSizeTakesTheCallersSizeWithinTheLimits) {
  auto pic = Bound();
  const struct {
    std::int32_t width, length;
    bool fields;  // dmPaperWidth and dmPaperLength hold the size
  } rows[] = {{1500, 2000}, {890, 1270}, {3050, 32767}, {1500, 33000}, {3050, 38100}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.width << " x " << row.length);
    ASSERT_EQ(Set(*pic, kPaperSlot, 256, row.width, row.length), 0);
    EXPECT_EQ(Paper(*pic).value, 256);
    EXPECT_EQ(Paper(*pic).size_first, row.width) << "the caller's size stays";
    EXPECT_EQ(Paper(*pic).size_second, row.length);
    const auto devmode = DevMode(*pic);
    EXPECT_EQ(At<std::int16_t>(devmode, kPaperSize), 256);
    const bool fits = row.length <= 32767;
    EXPECT_EQ(At<std::int16_t>(devmode, kPaperWidth), fits ? row.width : 0);
    EXPECT_EQ(At<std::int16_t>(devmode, kPaperLength), fits ? row.length : 0);
    EXPECT_EQ((At<std::uint32_t>(devmode, kFields) & kLengthAndWidth) == kLengthAndWidth, fits);
    // The private size keeps it in the user's unit.
    EXPECT_GT(At<std::int32_t>(devmode, 768), 0);
    EXPECT_GT(At<std::int32_t>(devmode, 772), 0);
  }
  // Outside the limits: refused, nothing changes.
  ASSERT_EQ(Set(*pic, kPaperSlot, 256, 1500, 2000), 0);
  for (const auto& size : {std::pair{889, 2000}, std::pair{3051, 2000}, std::pair{1500, 1269}, std::pair{1500, 38101}}) {
    SCOPED_TRACE(testing::Message() << size.first << " x " << size.second);
    EXPECT_EQ(Set(*pic, kPaperSlot, 256, size.first, size.second), 10);
    EXPECT_EQ(Paper(*pic).size_first, 1500);
    const auto devmode = DevMode(*pic);
    EXPECT_EQ(At<std::int16_t>(devmode, kPaperWidth), 1500);
    EXPECT_EQ(At<std::int16_t>(devmode, kPaperLength), 2000);
  }
}

TEST_F(QueueUserSizes, ARollLengthIsAppliedWithTheCurrentWidth) {
  // The first source a roll source of the settings API (flag 0x4000).
  auto pic = Bound([](std::string* model) {
    const std::string from = "source: 0:s16=700 2:s16=1 8:u32=0x80000 ";
    const std::size_t at = model->find(from);
    ASSERT_NE(at, std::string::npos);
    model->replace(at, from.size(), "source: 0:s16=700 2:s16=1 8:u32=0x84000 ");
  });
  ASSERT_TRUE(pic->IsRollSource());
  ASSERT_EQ(Set(*pic, kPaperSlot, 256, 1500, 2000), 0);
  // The roll's length is the size's first dimension; the second, across
  // the roll, stays. (Lengths the user's unit of hundredths of an inch
  // holds exactly, as item 3 is read back through it.)
  for (std::int32_t length : {3000, 1270, 2540}) {
    SCOPED_TRACE(length);
    ASSERT_EQ(Set(*pic, kLengthSlot, length), 0);
    const auto devmode = DevMode(*pic);
    EXPECT_EQ(At<std::int16_t>(devmode, kPaperSize), 256);
    EXPECT_EQ(At<std::int16_t>(devmode, kPaperWidth), length);
    EXPECT_NEAR(At<std::int16_t>(devmode, kPaperLength), 2000, 2);
    EXPECT_EQ(pic->Settings().slots[kLengthSlot].value, length);
    EXPECT_EQ(Paper(*pic).size_first, length);
  }
  // Outside the roll's range the length is refused.
  EXPECT_EQ(Set(*pic, kLengthSlot, 38101), 5);
  EXPECT_EQ(Set(*pic, kLengthSlot, 1269), 5);
  EXPECT_EQ(At<std::int16_t>(DevMode(*pic), kPaperWidth), 2540);
}

// A record loaded with the keep flag that no longer finds the slot's user
// paper keeps the slot's size as the user-defined size.
TEST_F(QueueUserSizes, ALoadThatLosesTheUserPaperKeepsItsSize) {
  auto pic = Bound();
  const std::int32_t size[2] = {1500, 2000};
  std::int32_t id = -1;
  ASSERT_EQ(pic->Wrapper()->AddUserPaperW(pic->Wrapper()->Settings(), u"Lab 15x20", size, 1, &id), 0);
  ASSERT_EQ(pic->RebuildPaperSizeRange(0), 0);
  ASSERT_EQ(Set(*pic, kPaperSlot, id), 0);
  ASSERT_EQ(Paper(*pic).value, id);
  const auto record = DevMode(*pic);
  ASSERT_EQ(pic->Wrapper()->Settings()->DeleteUserPaper(id), 1);
  ASSERT_EQ(pic->SetDevMode(record.data(), false, 0, 0, 1), 0);
  EXPECT_EQ(Paper(*pic).value, 256);
  EXPECT_EQ(Paper(*pic).status, 1);
  const auto devmode = DevMode(*pic);
  EXPECT_EQ(At<std::int16_t>(devmode, kPaperSize), 256);
  EXPECT_NEAR(At<std::int16_t>(devmode, kPaperWidth), 1500, 2);
  EXPECT_NEAR(At<std::int16_t>(devmode, kPaperLength), 2000, 2);
}

}  // namespace
