// The settings object's page situation code and paper sizes with their
// borderless extension over builder-made model data.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

// Paper 9 is 3000 x 4000 and extends by margin record 1 (its word at 32);
// 4 is twice as long as wide, 8 square, 256 the user size.
const char kModel[] =
    "source: 0:s16=1\n"
    "paper: 0:s16=9 8:s32=3000 12:s32=4000 16:u32=0x3 32:s16=1\n"
    "paper: 0:s16=4 8:s32=3000 12:s32=6000 16:u32=0x3\n"
    "paper: 0:s16=8 8:s32=3000 12:s32=3000 16:u32=0x3\n"
    "paper: 0:s16=256 16:u32=0x3 32:s16=2\n"
    "table1: 0:s32=1 4:s32=2 8:s32=3 12:s32=4\n"
    "table1: 0:s32=10 4:s32=20 8:s32=30 12:s32=40\n"
    "table1: 0:s32=5 4:s32=6 8:s32=7 12:s32=8\n";

class DataPaperSizeTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs without an installed
  // package_.
  void SetUp() override { ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\n", &package_)); }

  // Null when the builder fails, so callers assert before use. Layout 1 and orientation 1 are the
  // neutral start: with them the "plain" row gives code 0.
  std::unique_ptr<CData> Object(const std::string& model) {
    std::unique_ptr<CData> data = zel::test::BuiltSettingsObject(package_, model, &records_);
    if (data) {
      data->SetDmLayout(1);
      data->SetDmOrientation(1);
    }
    return data;
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  // Owns the record bytes the built objects work on. Holding each buffer by unique_ptr keeps its
  // address when another Object call grows the outer vector, as happens with plain and roll.
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> records_;
};

TEST_F(DataPaperSizeTest, SituationCodeBits) {
  const struct {
    const char* name;
    bool roll;
    std::uint32_t scaling;
    std::int32_t layout, duplex;
    std::uint32_t duplex_flags, w456, w468, w472, w478;
    // The conditions add their bits: duplex 0x10 with kind 2's 0x2000 gives 0x2010, and sides
    // 0x280 with 0x400 for 472 bit 1 gives 0x680. With 472 bits 1 and 2 both set, 0x800 replaces
    // the 0x400.
    std::uint16_t code;
  } cases[] = {
      {"plain", false, 0, 1, 1, 0, 0, 0, 0, 0, 0},
      {"scaling 1 and 2", false, 0x3, 1, 1, 0, 0, 0, 0, 0, 1},
      {"scaling 1", false, 0x1, 1, 1, 0, 0, 0, 0, 0, 2},
      {"scaling 2 only", false, 0x2, 1, 1, 0, 0, 0, 0, 0, 0},
      {"layout 2", false, 0, 2, 1, 0, 0, 0, 0, 0, 4},
      {"poster", false, 0, -1, 1, 0, 0, 0, 0, 0, 8},
      {"duplex", false, 0, 1, 2, 0, 0, 0, 0, 0, 0x10},
      {"duplex kind 2", false, 0, 1, 2, 0x4, 0, 0, 0, 0, 0x2010},
      {"binding", false, 0, 1, 2, 0x1, 0, 0, 0, 0, 0x20},
      {"borderless", false, 0, 1, 1, 0, 0x4, 0, 0, 0, 0x40},
      {"sides", false, 0, 1, 1, 0, 0, 0x1, 0, 0, 0x180},
      {"sides 8 and 256", false, 0, 1, 1, 0, 0, 0x108, 0, 0, 0x280},
      {"sides, 472 bit 1", false, 0, 1, 1, 0, 0, 0x108, 0x1, 0, 0x680},
      {"sides, 472 bits 1 2", false, 0, 1, 1, 0, 0, 0x108, 0x3, 0, 0xA80},
      {"sides, 472 bits 1 8", false, 0, 1, 1, 0, 0, 0x108, 0x9, 0, 0x1280},
      {"472 without sides", false, 0, 1, 1, 0, 0, 0, 0x1, 0, 0},
      {"roll borderless", true, 0, 1, 1, 0, 0, 0x8, 0, 0, 0x40},
      {"roll borderless, 478 1", true, 0, 1, 1, 0, 0, 0x8, 0, 1, 0x4040},
      {"roll 456 bit 4 is no borderless", true, 0, 1, 1, 0, 0x4, 0, 0, 0, 0},
      {"roll sides", true, 0, 1, 1, 0, 0, 0x1, 0, 0, 0x180},
      {"roll sides with 128", true, 0, 1, 1, 0, 0, 0x81, 0, 0, 0},
      {"roll 8 with 128", true, 0, 1, 1, 0, 0, 0x88, 0, 0, 0x380},
      {"roll 8 with 128, 478 1", true, 0, 1, 1, 0, 0, 0x88, 0, 1, 0x4380},
  };
  auto plain = Object(kModel);
  // Differs from plain only in the model word at 28, so a different code for the same inputs comes
  // from that flag.
  auto roll = Object(std::string(kModel) + "dat 28 u32 = 0x200\n");
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(roll, nullptr);
  for (const auto& c : cases) {
    CData& data = c.roll ? *roll : *plain;
    // Both objects are reused across rows, so each row writes all eight values; one left out would
    // carry over from an earlier row.
    data.SetDmScalingFlags(c.scaling);
    data.SetDmLayout(c.layout);
    data.SetDmDuplex(c.duplex);
    // Bit 0x80 is kept as the record already has it; the row replaces the other flag bits.
    data.SetDmDuplexFlags(c.duplex_flags | (data.GetDmDuplexFlags() & 0x80u));
    data.Set456(c.w456);
    data.Set468(c.w468);
    data.Set472(c.w472);
    data.Set478(c.w478);
    EXPECT_EQ(data.GetPageSituationCode(), c.code) << c.name;
  }
}

TEST_F(DataPaperSizeTest, PaperSizesAndTheirExtension) {
  auto data = Object(kModel);
  ASSERT_NE(data, nullptr);
  std::int32_t size[2] = {};
  const auto measure = [&](std::int32_t paper, int borderless) {
    // No expected size is negative, so an element that MeasurePaper leaves unwritten fails the
    // comparison.
    size[0] = size[1] = -1;
    EXPECT_EQ(data->MeasurePaper(paper, size, borderless), 1);
    return std::vector<std::int32_t>(size, size + 2);
  };
  using Pair = std::vector<std::int32_t>;
  // The flag alone adds nothing: the situation code is still 0 here.
  EXPECT_EQ(measure(9, 1), (Pair{3000, 4000}));
  // Has to run before the user size is set below, since that size then replaces the A4 fallback.
  EXPECT_EQ(measure(77, 1), (Pair{2976, 4209})) << "unknown paper without a user size: A4";
  data->SetDmUserPaperWidth(1000);
  data->SetDmUserPaperHeight(2000);
  // Sizes are in 1/360 inch: 1000 x 0.1 mm is 100 mm, and 100 / 25.4 x 360 = 1417.3, giving 1417;
  // 2000 gives 2834.6, rounded to 2835.
  EXPECT_EQ(measure(77, 1), (Pair{1417, 2835})) << "unknown paper: the user size in 0.1 mm";
  data->SetDmUserPaperUnit(1);
  EXPECT_EQ(measure(256, 1), (Pair{1417, 2835}));
  data->SetDmUserPaperUnit(2);
  EXPECT_EQ(measure(256, 1), (Pair{3600, 7200})) << "0.01 inch";
  // Sides without borders (code 0x280) widen by the extension record.
  data->Set468(0x108);
  // Record 1 is (10, 20, 30, 40), left, top, right, bottom. Only the width grows, by 10 + 30, and
  // it does so with the borderless argument at 0.
  EXPECT_EQ(measure(9, 0), (Pair{3040, 4000}));
  EXPECT_EQ(measure(77, 0), (Pair{1417 + 12, 2835})) << "the last model paper's extension";
  // Cleared so that the next checks see code 0x40 without the side bits.
  data->Set468(0);
  // Borderless (code 0x40): all four sides, only with the flag.
  data->Set456(0x4);
  // Width 3000 + 10 + 30 and height 4000 + 20 + 40.
  EXPECT_EQ(measure(9, 1), (Pair{3040, 4060}));
  EXPECT_EQ(measure(9, 0), (Pair{3000, 4000}));
}

TEST_F(DataPaperSizeTest, OutputPaperShape) {
  auto data = Object(kModel);
  ASSERT_NE(data, nullptr);
  const struct {
    std::uint32_t paper;
    std::int32_t orientation;
    // Paper 9 has the ratio 4000 / 3000 = 1.33 and passes. Paper 4 is exactly 2 and fails, so the
    // limit is exclusive; the square paper 8 fails too, and is landscape shaped in neither
    // orientation.
    int below2, landscape_shaped;
  } cases[] = {{9, 1, 1, 0}, {9, 2, 1, 1}, {4, 1, 0, 0}, {8, 1, 0, 0}, {8, 2, 0, 0}};
  for (const auto& c : cases) {
    data->SetDmOutputPaper(c.paper);
    data->SetDmOrientation(c.orientation);
    EXPECT_EQ(data->IsPaperAspectBelow2(), c.below2) << c.paper;
    EXPECT_EQ(data->IsPaperLandscapeShaped(), c.landscape_shaped) << c.paper << " orientation " << c.orientation;
  }
}

}  // namespace
