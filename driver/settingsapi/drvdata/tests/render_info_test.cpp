// The render and ink information commands on a fixture model whose first
// source prints borderless, the answers worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "driver/settingsapi/drvdata/records.h"
#include "driver/settingsapi/drvdata/tests/drvdata_fixture.h"
#include "driver/tools/model_data_builder.h"

namespace zel::test {
namespace {

using namespace zel::drvdata;

std::intptr_t Ptr(void* p) { return reinterpret_cast<std::intptr_t>(p); }

void Replace(std::string* text, const std::string& from, const std::string& to) {
  const std::size_t at = text->find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text->replace(at, from.size(), to);
}

// The staged model with its first roll printing borderless (0x400000),
// the 4x6 paper's level-0 expansion record 1 (left 20, top 10, right 22,
// bottom 12 in 1/360 inch) and an index entry whose first word is the
// model code 8200.
class RenderInfoTest : public DrvDataTest {
 protected:
  void SetUp() override {
    DrvDataTest::SetUp();
    std::string model = ReadFile(SourceDir() / "data/driver/QM8200.model");
    Replace(&model, "source: 0:s16=700 2:s16=1 8:u32=0x80000", "source: 0:s16=700 2:s16=1 8:u32=0x400000");
    Replace(&model, "16:u32=0xF 28:s16=0 30:s16=0 32:s16=0 34:s16=0 36:s16=0 38:s16=0   # 4x6",
            "16:u32=0xF 28:s16=0 30:s16=0 32:s16=1 34:s16=0 36:s16=0 38:s16=0   # 4x6");
    Replace(&model, "index = 00 01 02 03 04 05", "index = 5A A5 3C C3 00 01 02 03 04 05");
    model += "table1: 0:s32=20 4:s32=10 8:s32=22 12:s32=12\n";
    zel::drv::ModelDataFile file;
    std::string error;
    ASSERT_TRUE(zel::drv::BuildModelData(model, &file, &error)) << error;
    const std::uint8_t key[16] = {0x5A, 0xA5, 0x3C, 0xC3, 0, 1, 2, 3, 4, 5};
    auto at = std::search(file.bytes.begin(), file.bytes.end(), std::begin(key), std::end(key));
    ASSERT_NE(at, file.bytes.end());
    const std::uint16_t code = 8200;
    std::memcpy(&*(at - 8), &code, 2);
    WriteFile(package_.folder / "QM8200.dat", std::string(file.bytes.begin(), file.bytes.end()));
  }

  // A page of 3200 x 2300 dots at 720 x 360 dpi on the 4x6 paper of the
  // borderless roll, no margins.
  AppBlock Page(std::int16_t orientation, std::int16_t layout = 1) {
    AppBlock block = DefaultBlock();
    block.Put<std::int16_t>(76, orientation);
    block.Put<std::int16_t>(78, 280);
    block.Put<std::int16_t>(322, 0);
    block.Put<std::int16_t>(324, 0);
    block.Put<std::uint16_t>(778, 280);
    block.Put<std::uint32_t>(784, 720);
    block.Put<std::uint32_t>(788, 360);
    block.Put<std::uint32_t>(800, 1440);
    block.Put<std::uint32_t>(804, 720);
    block.Put<std::uint32_t>(848, 3200);
    block.Put<std::uint32_t>(852, 2300);
    for (int i = 0; i < 4; ++i) block.Put<std::int32_t>(856 + 4 * i, 0);
    block.Put<std::int16_t>(872, layout);
    return block;
  }
};

TEST_F(RenderInfoTest, TheImageIsCentredOnTheExpandedPaper) {
  // Paper 1440 x 2160 (1/360 in), amounts L 20 T 10 R 22 B 12.
  //   x = (3200 - ((20 + 22 + 1440) x 720 + 180) / 360) / 2 = (3200 - 2964) / 2 = 118
  //   y = (2300 - ((2160 + 10 + 12) x 360 + 180) / 360) / 2 = (2300 - 2182) / 2 = 59
  // Portrait: y + top in dots (10) = 69, x + left in dots ((20 x 720 + 180) / 360 = 40)
  // = 158; the paper in dots: 2880 x 2160.
  // Landscape: x = y + top = 69, y = first x + right ((22 x 720 + 180) / 360 = 44) = 162;
  // width and height swap: 2160 x 2880.
  const struct {
    std::int16_t orientation;
    std::int32_t x, y, width, height;
  } cases[] = {{1, 158, 69, 2880, 2160}, {2, 69, 162, 2160, 2880}};
  for (const auto& c : cases) {
    AppBlock block = Page(c.orientation);
    RenderInfoRecord info{};
    info.version = 1;
    info.size = 48;
    ASSERT_EQ(get_(block.Record(), 230, Ptr(&info)), 0) << c.orientation;
    EXPECT_EQ(info.x, c.x) << c.orientation;
    EXPECT_EQ(info.y, c.y) << c.orientation;
    EXPECT_EQ(info.width, c.width) << c.orientation;
    EXPECT_EQ(info.height, c.height) << c.orientation;
    EXPECT_EQ(info.second_x, 1440);
    EXPECT_EQ(info.second_y, 720);
    EXPECT_EQ(info.resolution_x, 720);
    EXPECT_EQ(info.resolution_y, 360);
  }
}

TEST_F(RenderInfoTest, APageLayoutOtherThanOneIsNotExpressible) {
  for (const std::int16_t layout : {std::int16_t{-1}, std::int16_t{0}, std::int16_t{2}}) {
    AppBlock block = Page(1, layout);
    RenderInfoRecord info{};
    info.version = 1;
    info.size = 48;
    EXPECT_EQ(get_(block.Record(), 230, Ptr(&info)), -9) << layout;
    const std::int32_t fields[8] = {info.x,        info.y,        info.width,        info.height,
                                    info.second_x, info.second_y, info.resolution_x, info.resolution_y};
    for (const std::int32_t f : fields) EXPECT_EQ(f, -1) << layout;
    EXPECT_EQ(info.version, 1);
    EXPECT_EQ(info.size, 48);
  }
  AppBlock block = Page(1);
  RenderInfoRecord wrong{};
  wrong.version = 1;
  wrong.size = 40;
  EXPECT_EQ(get_(block.Record(), 230, Ptr(&wrong)), -2);
  EXPECT_EQ(wrong.x, 0) << "nothing written";
  EXPECT_EQ(get_(block.Record(), 230, 0), -2);
}

TEST_F(RenderInfoTest, PagesLaidOutOnAnotherOutputPaperAreNotExpressible) {
  // Layout flag 1 (the output paper differs) gives -9; the other flags
  // leave the centred image as it is.
  const struct {
    std::uint32_t flags;
    int rc;
    std::int32_t x;
  } cases[] = {{1, -9, -1}, {3, -9, -1}, {0, 0, 158}, {2, 0, 158}, {8, 0, 158}};
  for (const auto& c : cases) {
    AppBlock block = Page(1);
    block.Put<std::uint32_t>(888, c.flags);
    RenderInfoRecord info{};
    info.version = 1;
    info.size = 48;
    EXPECT_EQ(get_(block.Record(), 230, Ptr(&info)), c.rc) << c.flags;
    EXPECT_EQ(info.x, c.x) << c.flags;
    if (c.rc != 0) {
      const std::int32_t fields[8] = {info.x,        info.y,        info.width,        info.height,
                                      info.second_x, info.second_y, info.resolution_x, info.resolution_y};
      for (const std::int32_t f : fields) EXPECT_EQ(f, -1) << c.flags;
    }
  }
}

TEST_F(RenderInfoTest, InkInformationCarriesTheModelCodeOfTheIndexEntry) {
  AppBlock block = DefaultBlock();
  InkInfoRecord info;
  std::memset(&info, 0x55, sizeof info);
  ASSERT_EQ(get_(block.Record(), 223, Ptr(&info)), 0);
  EXPECT_EQ(info.version, 1);
  EXPECT_EQ(info.size, 24);
  EXPECT_EQ(info.media, static_cast<std::int32_t>(block.At<std::uint32_t>(196)));
  EXPECT_EQ(info.model_code, 8200);
  EXPECT_EQ(info.value348, block.At<std::uint16_t>(348));
  EXPECT_EQ(info.zero, 0);
  EXPECT_EQ(set_(block.Record(), 223, Ptr(&info)), -1);
  EXPECT_EQ(range_(block.Record(), 223, Ptr(&info)), -1);
}

TEST_F(RenderInfoTest, GeometryWithoutAResolutionIsNotExpressible) {
  AppBlock block = Page(1);
  block.Put<std::uint32_t>(784, 0);
  PaperGeometry shortform{};
  EXPECT_EQ(get_(block.Record(), 30, Ptr(&shortform)), -9);
  EXPECT_EQ(shortform.paper_width, -1);
  EXPECT_EQ(shortform.top, -1);
  EXPECT_EQ(shortform.paper_id, 0);
  PaperGeometryEx longform{};
  EXPECT_EQ(get_(block.Record(), 203, Ptr(&longform)), -9);
  EXPECT_EQ(longform.paper_width, -1);
  EXPECT_EQ(longform.top, -1);
}

}  // namespace
}  // namespace zel::test
