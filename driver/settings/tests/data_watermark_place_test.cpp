// The watermark's aspect from its bitmap file or the user-interface
// resource module, and its rectangle for each position.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/tools/resource_script.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

// Record i of the watermark image starts at 18 + i x 1496, so record 2 is at 3010. SetUp builds
// its image with these two sizes.
constexpr std::size_t kHeader = 18, kRecord = 1496;

// Writes in the machine's byte order and checks no bounds, so the string must already reach past
// the offset.
void Put16(std::string* b, std::size_t at, std::uint16_t v) { std::memcpy(b->data() + at, &v, 2); }
void Put32(std::string* b, std::size_t at, std::uint32_t v) { std::memcpy(b->data() + at, &v, 4); }

// A BMP file's first bytes with a core (12) or information (40) header,
// padded to 64 bytes.
std::string Bitmap(std::uint32_t header, std::int32_t width, std::int32_t height, const char* magic = "BM") {
  // The two headers differ in field width: the core header has 16-bit sizes at 18 and 20, the
  // information header 32-bit ones at 18 and 22. The casts keep the bits of a negative height,
  // which marks a top-down bitmap.
  std::string b(64, '\0');
  b[0] = magic[0];
  b[1] = magic[1];
  Put32(&b, 14, header);
  if (header == 12) {
    Put16(&b, 18, static_cast<std::uint16_t>(width));
    Put16(&b, 20, static_cast<std::uint16_t>(height));
  } else {
    Put32(&b, 18, static_cast<std::uint32_t>(width));
    Put32(&b, 22, static_cast<std::uint32_t>(height));
  }
  return b;
}

struct Mark {
  std::uint32_t kind;
  std::string file;  // bitmap file name in the package folder, "" for none
};

class WatermarkPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zel::test::InstallDriverPackage(
        u"Queue", "CfgFileI=QM8200.dat\nUIRESModuleI64=Ui.res\nUIRES2ModuleI64=Ui.res\n", &package_));
    // Predefined bitmaps: id 16001 + watermark index.
    zel::test::WriteFile(package_.folder / "r2.bmp", Bitmap(40, 50, 100));
    std::vector<std::uint8_t> bundle;
    std::string error;
    // Compiled after r2.bmp is written, because the script reads it from the package folder.
    // Resource 16003 is 16001 + 2, so mark 2 finds its bitmap, while mark 7, also of kind 2, would
    // need 16008, which is not there.
    ASSERT_TRUE(zel::drv::CompileResourceScript("string 1 \"x\"\ndata 16000 16003 r2.bmp\n", package_.folder,
                                                &bundle, &error))
        << error;
    zel::test::WriteFile(package_.folder / "Ui.res", std::string(bundle.begin(), bundle.end()));
    zel::test::WriteFile(package_.folder / "core.bmp", Bitmap(12, 300, 150));
    zel::test::WriteFile(package_.folder / "topdown.bmp", Bitmap(40, 120, -60));
    zel::test::WriteFile(package_.folder / "wrong.bmp", Bitmap(40, 120, 60, "XX"));
    zel::test::WriteFile(package_.folder / "flat.bmp", Bitmap(40, 120, 0));
    // Cut to 30 bytes, the file still holds its signature, width and height, but not the whole
    // 40-byte header that starts at 14. It is the length that must make it fail.
    zel::test::WriteFile(package_.folder / "short.bmp", Bitmap(40, 120, 60).substr(0, 30));
    zel::test::WriteFile(package_.folder / "tall.bmp", Bitmap(40, 40, 100));

    data_ = zel::test::BuiltSettingsObject(
        package_, "source: 0:s16=1\npaper: 0:s16=9 8:u32=2976 12:u32=4209 16:u32=0x3\n", &records_);
    ASSERT_NE(data_, nullptr);
    // The place in this list is the index the tests pass to Set904, so a new mark belongs at the
    // end.
    const Mark marks[] = {{0, "core.bmp"},  {0, "topdown.bmp"}, {2, ""},          {0, "missing.bmp"},
                          {0, "wrong.bmp"}, {0, "flat.bmp"},    {0, "short.bmp"}, {2, ""},
                          {1, "tall.bmp"}};
    std::string image(kHeader + kRecord * std::size(marks), '\0');
    Put32(&image, 2, 0x00010000);
    Put32(&image, 6, static_cast<std::uint32_t>(std::size(marks)));
    for (std::size_t i = 0; i < std::size(marks); ++i) {
      const std::size_t at = kHeader + i * kRecord;
      Put16(&image, at, static_cast<std::uint16_t>(i));
      Put32(&image, at + 6, marks[i].kind);
      if (!marks[i].file.empty()) {
        const std::u16string path = zel::ToUtf16((package_.folder / marks[i].file).string());
        // At most 259 characters are copied. The image starts out zeroed, so the path keeps a
        // terminator even when it is cut.
        std::memcpy(image.data() + at + 442, path.data(), 2 * std::min<std::size_t>(path.size(), 259));
      }
    }
    ASSERT_EQ(data_->LoadImages(image, nullptr), 1);
  }

  std::vector<std::int32_t> Rectangle() {
    std::int32_t r[4] = {};
    data_->GetWatermarkRect(r);
    return std::vector<std::int32_t>(r, r + 4);
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  zel::test::SettingsRecords records_;
  std::unique_ptr<CData> data_;
};

TEST_F(WatermarkPlaceTest, AspectFromTheBitmap) {
  // The aspect is width x 100 / height: 300 x 150 gives 200, 50 x 100 gives 50, 40 x 100 gives 40.
  // Where the bitmap cannot be used, the aspect set beforehand, 77, must stay and the watermark
  // goes off.
  const struct {
    const char* name;
    std::int16_t index;
    std::int32_t aspect;
    bool on;
  } rows[] = {
      {"core header 300 x 150", 0, 200, true},
      {"top-down bitmap: its absolute height", 1, 200, true},
      {"kind 2: the resource module's bitmap", 2, 50, true},
      {"kind 1: the record's file", 8, 40, true},
      {"missing file", 3, 77, false},
      {"no BM signature", 4, 77, false},
      {"height 0", 5, 77, false},
      {"short file", 6, 77, false},
      {"kind 2 without its resource", 7, 77, false},
  };
  for (const auto& row : rows) {
    data_->Set904(row.index);
    // Turned on again for each row, because a row that fails leaves it off and the next one would
    // start from that.
    data_->Set908(1);
    data_->Set936(77);
    data_->PlaceWatermark();
    EXPECT_EQ(data_->Get936(), row.aspect) << row.name;
    EXPECT_EQ(data_->IsWatermarkOn(), row.on ? 1 : 0) << row.name;
  }
}

TEST_F(WatermarkPlaceTest, RectangleForEachPosition) {
  // A printable area of 1000 x 2000 (page 1100 x 2200, margins 40, 60, 60,
  // 140), size 50 percent, aspect 200: width 5000, height (5000 x 1000 /
  // 2000) x 100 / 200 = 1250.
  const std::int32_t page[2] = {1100, 2200}, margins[4] = {40, 60, 60, 140};
  data_->SetGeometry848(page);
  data_->SetGeometry856(margins);
  data_->SetDmOrientation(1);
  data_->Set932(50);
  data_->Set904(0);
  using Rect = std::vector<std::int32_t>;
  // Coordinates run from 0 to 10000 across the printable area on both axes. With a size of 5000 x
  // 1250, a right-hand mark starts at 10000 - 5000 = 5000 and one in the middle row at (10000 -
  // 1250) / 2 = 4375. The positions 10 and -1, outside the list, are centred like 0.
  const struct {
    std::int16_t position;
    Rect want;
  } rows[] = {
      {1, {0, 0, 5000, 1250}},          {2, {2500, 0, 7500, 1250}},      {3, {5000, 0, 10000, 1250}},
      {4, {0, 4375, 5000, 5625}},       {5, {5000, 4375, 10000, 5625}},  {6, {0, 8750, 5000, 10000}},
      {7, {2500, 8750, 7500, 10000}},   {8, {5000, 8750, 10000, 10000}}, {0, {2500, 4375, 7500, 5625}},
      {10, {2500, 4375, 7500, 5625}},   {-1, {2500, 4375, 7500, 5625}},
  };
  for (const auto& row : rows) {
    data_->Set906(row.position);
    data_->PlaceWatermark();
    EXPECT_EQ(Rectangle(), row.want) << row.position;
  }

  // Position 9 keeps the centre of the rectangle it has: 3000 across.
  const std::int32_t user[4] = {2000, 1000, 4000, 3000};
  data_->SetWatermarkRect(user);
  data_->Set906(9);
  data_->PlaceWatermark();
  EXPECT_EQ(Rectangle(), (Rect{500, 1375, 5500, 2625}));

  // Landscape: the area is 2000 x 1000, so h = (5000 x 2000 / 1000) x 100 / 200.
  data_->SetDmOrientation(2);
  data_->Set906(1);
  data_->PlaceWatermark();
  EXPECT_EQ(Rectangle(), (Rect{0, 0, 5000, 5000}));

  // A narrow bitmap (aspect 40 < 1000 x 100 / 2000): the height is the size.
  data_->SetDmOrientation(1);
  data_->Set904(8);
  data_->PlaceWatermark();
  // The height takes the 5000 and the width follows from it: 5000 x 40 / 100 x 2000 / 1000 = 4000.
  // Led by the width, the height would be 6250, more than the size asked for.
  EXPECT_EQ(Rectangle(), (Rect{0, 0, 4000, 5000}));

  // An empty page places a rectangle of no size.
  const std::int32_t empty[2] = {0, 0};
  data_->SetGeometry848(empty);
  const std::int32_t none[4] = {0, 0, 0, 0};
  data_->SetGeometry856(none);
  data_->Set906(3);
  data_->PlaceWatermark();
  // Position 3 is right-aligned, so a width of 0 puts both edges at 10000. An area of 0 must not
  // end in a division by zero.
  EXPECT_EQ(Rectangle(), (Rect{10000, 0, 10000, 0}));
}

TEST_F(WatermarkPlaceTest, TheRebuildPlacesTheWatermarkItTurnsOn) {
  data_->SetDmPaperSize(9);
  data_->SetDmOutputPaper(9);
  data_->SetDmOrientation(1);
  // Gives the object a computed page before the orientation changes, so that the placement has an
  // area to work on.
  data_->RecomputeGeometry();
  // An orientation change runs the placement: a bitmap of its own places
  // the watermark on the rebuilt page, one without signature turns it off.
  data_->Set904(0);
  data_->Set908(1);
  data_->Set906(1);
  data_->Set932(50);
  data_->SetOrientation(2);
  EXPECT_EQ(data_->IsWatermarkOn(), 1);
  EXPECT_EQ(data_->Get936(), 200);
  EXPECT_GT(Rectangle()[2], 0);
  data_->Set904(4);
  data_->SetOrientation(1);
  EXPECT_EQ(data_->IsWatermarkOn(), 0);
}

}  // namespace
