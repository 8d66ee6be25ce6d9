// What a paper or source change sets in motion besides the choice itself:
// the feed mode, the return to the plain layout, and the page geometry of
// a page laid out on an output paper; on the staged QM-8200 model and on
// variants of it, through the loaded library's exports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "driver/settingsapi/drvdata/records.h"
#include "driver/settingsapi/drvdata/tests/drvdata_fixture.h"

namespace zel::test {
namespace {

using namespace zel::drvdata;

// Offsets of the settings record the tests read back.
constexpr std::size_t kOrientation = 76, kPaperSize = 78, kDefaultSource = 88, kOutputPaper = 778,
                      kResolution = 784, kExtent = 848, kMargins = 856, kPageLayout = 872, kPrintOptions = 884,
                      kLayoutFlags = 888;
// The feed check bit of the print options: set for feed mode 3.
constexpr std::uint32_t kFeedBit = 2;

constexpr char kRoll700[] = "source: 0:s16=700 2:s16=1 8:u32=0x80000";
constexpr char kPaper4x6[] = "16:u32=0xF 28:s16=0 30:s16=0 32:s16=0 34:s16=0 36:s16=0 38:s16=0   # 4x6";

std::intptr_t Ptr(void* p) { return reinterpret_cast<std::intptr_t>(p); }

class FollowUpTest : public DrvDataTest {
 protected:
  // The staged model with text replaced and header lines added.
  void UseVariant(const std::vector<std::pair<std::string, std::string>>& replace, const std::string& header) {
    std::string model = ReadFile(SourceDir() / "data/driver/QM8200.model");
    for (const auto& [from, to] : replace) {
      const std::size_t at = model.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      model.replace(at, from.size(), to);
    }
    UseModel(model + header);
  }
  std::uint32_t FeedBit(AppBlock& block) { return block.At<std::uint32_t>(kPrintOptions) & kFeedBit; }
  void SetFeedBit(AppBlock& block, bool on) {
    const std::uint32_t options = block.At<std::uint32_t>(kPrintOptions);
    block.Put<std::uint32_t>(kPrintOptions, on ? (options | kFeedBit) : (options & ~kFeedBit));
  }
};

// Each case runs the paper change (30, the 4x6 paper) and the source
// change (40, the upper roll 700) from a feed bit set and cleared.
TEST_F(FollowUpTest, APaperOrSourceChangeRecomputesTheFeedMode) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> replace;
    std::string header;
    int mode;  // 0: the bit stays as it was
  } cases[] = {
      {"staged model: no rule applies", {}, "", 0},
      {"first flag word 0x800000", {}, "dat 20 u32 = 0x800000\n", 3},
      {"source 0x20000", {{kRoll700, "source: 0:s16=700 2:s16=1 8:u32=0xA0000"}}, "", 2},
      {"third flag word 512, source 0x4000", {{kRoll700, "source: 0:s16=700 2:s16=1 8:u32=0x84000"}},
       "dat 28 u32 = 0x200\n", 2},
      {"third flag word 512, borderless source 0x40000", {{kRoll700, "source: 0:s16=700 2:s16=1 8:u32=0xC0000"}},
       "dat 28 u32 = 0x200\n", 3},
      {"third flag word 512, paper mode byte 1", {{kPaper4x6, std::string("20:u32=0x400 46:u8=1 ") + kPaper4x6}},
       "dat 28 u32 = 0x200\n", 3},
      {"third flag word 512, paper mode byte 2", {{kPaper4x6, std::string("20:u32=0x400 46:u8=2 ") + kPaper4x6}},
       "dat 28 u32 = 0x200\n", 2},
  };
  for (const auto& c : cases) {
    UseVariant(c.replace, c.header);
    for (const bool before : {false, true}) {
      for (const std::int32_t command : {30, 40}) {
        AppBlock block = DefaultBlock();
        ASSERT_EQ(block.At<std::int16_t>(kDefaultSource), 700) << c.name;
        SetFeedBit(block, before);
        PaperSizeSet four_by_six{0, 0, 280};
        const std::intptr_t data = command == 30 ? Ptr(&four_by_six) : 700;
        ASSERT_EQ(set_(block.Record(), command, data), 0) << c.name << " " << command;
        const std::uint32_t expected = c.mode == 3 ? kFeedBit : c.mode == 2 ? 0 : (before ? kFeedBit : 0);
        EXPECT_EQ(FeedBit(block), expected) << c.name << ", command " << command << ", bit before " << before;
      }
    }
  }
}

TEST_F(FollowUpTest, APaperChangeReturnsToThePlainLayout) {
  for (const std::uint32_t flags : {2u, 8u, 0xAu}) {
    AppBlock block = DefaultBlock();
    block.Put<std::uint32_t>(kLayoutFlags, flags);
    PaperSizeSet four_by_six{0, 0, 280};
    ASSERT_EQ(set_(block.Record(), 30, Ptr(&four_by_six)), 0) << flags;
    EXPECT_EQ(block.At<std::uint32_t>(kLayoutFlags), 0u) << flags;
    EXPECT_EQ(block.At<std::int16_t>(kPaperSize), 280) << flags;
    EXPECT_EQ(block.At<std::uint16_t>(kOutputPaper), 280) << "the output paper is the document paper again";
  }
}

TEST_F(FollowUpTest, ASourceChangeReturnsToThePlainLayoutOnlyForASourceWithFlag8192) {
  const struct {
    const char* source;
    std::uint32_t after;
  } cases[] = {
      {kRoll700, 2},
      {"source: 0:s16=700 2:s16=1 8:u32=0x82000", 0},
  };
  for (const auto& c : cases) {
    UseVariant({{kRoll700, c.source}}, "");
    AppBlock block = DefaultBlock();
    block.Put<std::uint32_t>(kLayoutFlags, 2);
    ASSERT_EQ(set_(block.Record(), 40, 700), 0) << c.source;
    EXPECT_EQ(block.At<std::uint32_t>(kLayoutFlags), c.after) << c.source;
  }
}

// The 4x6 paper (1440 x 2160 in 1/360 inch) at 720 x 360 dpi, the page
// extent in the record 3200 x 2300 dots without margins.
TEST_F(FollowUpTest, ALaidOutPageTakesItsGeometryFromTheLayoutComputation) {
  const struct {
    std::uint32_t flags;
    std::int16_t layout, orientation;
    std::int16_t width, length;
  } cases[] = {
      // Laid out: the document paper, 2880 x 2160 dots:
      //   (360 + 2880 x 254) / 720 = 1016, (180 + 2160 x 254) / 360 = 1524.
      {2, 2, 1, 1016, 1524},
      {8, 4, 1, 1016, 1524},
      {2, 1, 1, 1016, 1524},
      {2, 2, 2, 1524, 1016},
      // Not laid out: the extent, (360 + 3200 x 254) / 720 = 1129 and
      // (180 + 2300 x 254) / 360 = 1623.
      {0, 2, 1, 1129, 1623},
      {1, 2, 1, 1129, 1623},
      {2, -1, 1, 1129, 1623},
  };
  for (const auto& c : cases) {
    AppBlock block = DefaultBlock();
    PaperSizeSet four_by_six{0, 0, 280};
    ASSERT_EQ(set_(block.Record(), 30, Ptr(&four_by_six)), 0);
    block.Put<std::int16_t>(kOrientation, c.orientation);
    block.Put<std::uint32_t>(kResolution, 720);
    block.Put<std::uint32_t>(kResolution + 4, 360);
    block.Put<std::uint32_t>(kExtent, 3200);
    block.Put<std::uint32_t>(kExtent + 4, 2300);
    for (int i = 0; i < 4; ++i) block.Put<std::int32_t>(kMargins + 4 * i, 0);
    block.Put<std::int16_t>(kPageLayout, c.layout);
    block.Put<std::uint32_t>(kLayoutFlags, c.flags);
    PaperGeometry g{};
    ASSERT_EQ(get_(block.Record(), 30, Ptr(&g)), 0) << c.flags << " " << c.layout;
    EXPECT_EQ(g.paper_width, c.width) << c.flags << " " << c.layout << " " << c.orientation;
    EXPECT_EQ(g.paper_length, c.length) << c.flags << " " << c.layout << " " << c.orientation;
    EXPECT_EQ(g.printable_width, c.width) << "no margins";
    EXPECT_EQ(g.printable_length, c.length) << "no margins";
    EXPECT_EQ(g.left, 0);
    EXPECT_EQ(g.top, 0);
    EXPECT_EQ(g.paper_id, 280);
    PaperGeometryEx ex{};
    ex.version = 1;
    ex.size = 36;
    ASSERT_EQ(get_(block.Record(), 203, Ptr(&ex)), 0);
    EXPECT_EQ(ex.paper_width, c.width) << "the long record agrees";
    EXPECT_EQ(ex.paper_length, c.length);
  }
}

// The automatic quality's get with the mode chosen by level: one quality
// step of the media is level 1, more are named by the quality level word
// (1 level 2, 2 level 1), none gives level 0.
TEST_F(FollowUpTest, AutoModeLevelCountsTheQualityStepsOfTheMedia) {
  constexpr char kGlossyFine[] =
      "mode: 0:s16=2 4:s16=1 6:s16=1 12:u32=257 16:u32=0xF 48:u16=0x0B 50:s16=2 52:s16=2 54:s16=2 116:u16=2";
  const std::string glossy_fine_line = std::string(kGlossyFine) +
                                       " 120:u16=1 124:u16=1 134:u16=0x05 204:u16=2 208:u16=1 212:u16=1 "
                                       "222:u16=0x05 292:u16=2 296:u16=1 300:u16=1 310:u16=0x05\n";
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> replace;
    std::int16_t quality;
    std::int16_t level;
  } cases[] = {
      {"two steps, quality word 2", {}, 2, 1},
      {"two steps, quality word 1", {}, 1, 2},
      {"two steps, quality word 3", {}, 3, 0},
      {"one step, quality word 1", {{glossy_fine_line, ""}}, 1, 1},
      {"one step, quality word 2", {{glossy_fine_line, ""}}, 2, 1},
      {"no step on the upper roll",
       {{"12:u32=257 16:u32=0xF", "12:u32=257 16:u32=0xC"}, {"12:u32=257 16:u32=0xF", "12:u32=257 16:u32=0xC"}},
       1, 0},
  };
  for (const auto& c : cases) {
    UseVariant(c.replace, "");
    AppBlock block = DefaultBlock();
    block.Put<std::uint32_t>(196, 257);
    block.Put<std::int16_t>(324, 0);
    block.Put<std::int16_t>(340, 1);
    block.Put<std::uint32_t>(320, 1);
    block.Put<std::int16_t>(330, c.quality);
    AutoModeRecord now{};
    ASSERT_EQ(get_(block.Record(), 70, Ptr(&now)), 0) << c.name;
    EXPECT_EQ(now.on, 1) << c.name;
    EXPECT_EQ(now.level, c.level) << c.name;
    EXPECT_EQ(now.media, 257) << c.name;
    EXPECT_EQ(now.colour, 2) << c.name;
  }
  // Not chosen by level: off, level 1, whatever the steps.
  AppBlock block = DefaultBlock();
  block.Put<std::uint32_t>(320, 0);
  block.Put<std::int16_t>(330, 1);
  AutoModeRecord now{};
  ASSERT_EQ(get_(block.Record(), 70, Ptr(&now)), 0);
  EXPECT_EQ(now.on, 0);
  EXPECT_EQ(now.level, 1);
}

// The automatic quality set takes only a media that the current source
// takes: glossy limited to the lower roll is refused on the upper one.
TEST_F(FollowUpTest, AutoModeRefusesAMediaTheSourceDoesNotTake) {
  UseVariant({{"kind: 0:u32=257 4:u32=0xF", "kind: 0:u32=257 4:u32=0xC"}}, "");
  AppBlock block = DefaultBlock();
  ASSERT_EQ(set_(block.Record(), 40, 700), 0);
  const std::vector<std::uint8_t> before = block.bytes;
  AutoModeRecord glossy{1, 1, 257, 2};
  EXPECT_EQ(set_(block.Record(), 70, Ptr(&glossy)), -2);
  EXPECT_EQ(block.bytes, before) << "nothing changed";
  ASSERT_EQ(set_(block.Record(), 40, 701), 0);
  EXPECT_EQ(set_(block.Record(), 70, Ptr(&glossy)), 0) << "the lower roll takes glossy";
  EXPECT_EQ(block.At<std::uint32_t>(196), 257u);
}

// A source that prints borderless across the roll (0x40000) on a roll
// model (third flag word 512) keeps the page height, and with word 478 set
// drops the margins; elsewhere the height loses the top and bottom
// amounts. The 4x6 paper's expansion: left 20, top 10, right 22, bottom 12
// in 1/360 inch; at 720 x 360 dpi 40 + 44 dots off the width of 3200, 10 +
// 12 off the height of 2300; margins of 10 dots.
TEST_F(FollowUpTest, TheRollModelFlagIsTheThirdFlagWordOfTheHeader) {
  const struct {
    const char* header;
    std::uint16_t word478;
    std::int16_t length, left, top, printable_width, printable_length;
  } cases[] = {
      // (180 + 2300 x 254) / 360 = 1623; width (360 + 3116 x 254) / 720 = 1099.
      {"dat 28 u32 = 0x200\n", 1, 1623, 0, 0, 1099, 1623},
      // (180 + 2278 x 254) / 360 = 1607; left (360 + 10 x 254) / 720 = 4, top
      // (180 + 10 x 254) / 360 = 7; printable (360 + 3096 x 254) / 720 = 1092,
      // (180 + 2258 x 254) / 360 = 1593.
      {"dat 28 u32 = 0x200\n", 0, 1607, 4, 7, 1092, 1593},
      {"", 1, 1607, 4, 7, 1092, 1593},
      {"dat 32 u32 = 0x200\n", 1, 1607, 4, 7, 1092, 1593},
  };
  for (const auto& c : cases) {
    UseVariant({{kRoll700, "source: 0:s16=700 2:s16=1 8:u32=0x40000"},
                {kPaper4x6, "16:u32=0xF 28:s16=0 30:s16=0 32:s16=1 34:s16=0 36:s16=0 38:s16=0   # 4x6"}},
               std::string(c.header) + "table1: 0:s32=20 4:s32=10 8:s32=22 12:s32=12\n");
    AppBlock block = DefaultBlock();
    block.Put<std::int16_t>(kOrientation, 1);
    block.Put<std::int16_t>(kPaperSize, 280);
    block.Put<std::int16_t>(322, 0);
    block.Put<std::int16_t>(324, 0);
    block.Put<std::uint16_t>(kOutputPaper, 280);
    block.Put<std::uint32_t>(kResolution, 720);
    block.Put<std::uint32_t>(kResolution + 4, 360);
    block.Put<std::uint32_t>(kExtent, 3200);
    block.Put<std::uint32_t>(kExtent + 4, 2300);
    for (int i = 0; i < 4; ++i) block.Put<std::int32_t>(kMargins + 4 * i, 10);
    block.Put<std::int16_t>(kPageLayout, 1);
    block.Put<std::uint32_t>(kLayoutFlags, 0);
    block.Put<std::uint16_t>(478, c.word478);
    block.Put<std::uint32_t>(468, 0);
    PaperGeometry g{};
    ASSERT_EQ(get_(block.Record(), 30, Ptr(&g)), 0) << c.header << c.word478;
    EXPECT_EQ(g.paper_width, 1099) << c.header << c.word478;
    EXPECT_EQ(g.paper_length, c.length) << c.header << c.word478;
    EXPECT_EQ(g.left, c.left) << c.header << c.word478;
    EXPECT_EQ(g.top, c.top) << c.header << c.word478;
    EXPECT_EQ(g.printable_width, c.printable_width) << c.header << c.word478;
    EXPECT_EQ(g.printable_length, c.printable_length) << c.header << c.word478;
  }
}

// The automatic quality on a roll model's source with 0x80000: a media
// with 0x2000000 and option 1 alone takes options 1 and 2 from bit 2 of the
// source's option word; a media with flag 4 clears options 1, 2 and 8.
TEST_F(FollowUpTest, AutoModeSetsTheRollOptionsTheMediaAllows) {
  constexpr char kGlossy[] = "kind: 0:u32=257 4:u32=0xF 8:u32=0x20000000";
  const struct {
    const char* name;
    const char* header;
    std::string source, glossy;
    std::uint32_t before, after;
  } cases[] = {
      {"option word bit 2", "dat 28 u32 = 0x200\n", std::string(kRoll700) + " 6:u16=2",
       "kind: 0:u32=257 4:u32=0xF 8:u32=0x22000000", 1, 3},
      {"option word without bit 2", "dat 28 u32 = 0x200\n", std::string(kRoll700) + " 6:u16=1",
       "kind: 0:u32=257 4:u32=0xF 8:u32=0x22000000", 1, 0},
      {"option 2 already set", "dat 28 u32 = 0x200\n", std::string(kRoll700) + " 6:u16=2",
       "kind: 0:u32=257 4:u32=0xF 8:u32=0x22000000", 2, 2},
      {"media flag 4", "dat 28 u32 = 0x200\n", std::string(kRoll700) + " 6:u16=2",
       "kind: 0:u32=257 4:u32=0xF 8:u32=0x20000004", 0xB, 0},
      {"not a roll model", "", std::string(kRoll700) + " 6:u16=2", "kind: 0:u32=257 4:u32=0xF 8:u32=0x22000000", 1,
       1},
  };
  for (const auto& c : cases) {
    UseVariant({{kRoll700, c.source}, {kGlossy, c.glossy}}, c.header);
    AppBlock block = DefaultBlock();
    ASSERT_EQ(block.At<std::int16_t>(kDefaultSource), 700) << c.name;
    block.Put<std::uint32_t>(472, (block.At<std::uint32_t>(472) & ~0xBu) | c.before);
    AutoModeRecord glossy{1, 2, 257, 2};
    ASSERT_EQ(set_(block.Record(), 70, Ptr(&glossy)), 0) << c.name;
    EXPECT_EQ(block.At<std::uint32_t>(196), 257u) << c.name;
    EXPECT_EQ(block.At<std::uint32_t>(472) & 0xBu, c.after) << c.name;
  }
}

// The automatic quality takes the chosen mode's resolution (the staged
// modes name none: 360 dpi) and lays the page out again at it.
TEST_F(FollowUpTest, AutoModeTakesTheResolutionOfTheChosenMode) {
  AppBlock block = DefaultBlock();
  block.Put<std::uint32_t>(kResolution, 1234);
  block.Put<std::uint32_t>(kResolution + 4, 4321);
  block.Put<std::uint32_t>(kExtent, 1);
  block.Put<std::uint32_t>(kExtent + 4, 1);
  AutoModeRecord fine{1, 2, 260, 2};
  ASSERT_EQ(set_(block.Record(), 70, Ptr(&fine)), 0);
  EXPECT_EQ(block.At<std::uint32_t>(kResolution), 360u);
  EXPECT_EQ(block.At<std::uint32_t>(kResolution + 4), 360u);
  EXPECT_EQ(block.At<std::uint32_t>(800), 360u) << "the second pair follows";
  // The 4x6 paper at 360 dpi: 1440 x 2160 dots.
  PaperSizeSet four_by_six{0, 0, 280};
  ASSERT_EQ(set_(block.Record(), 30, Ptr(&four_by_six)), 0);
  block.Put<std::uint32_t>(kExtent, 1);
  ASSERT_EQ(set_(block.Record(), 70, Ptr(&fine)), 0);
  EXPECT_EQ(block.At<std::uint32_t>(kExtent), 1440u);
  EXPECT_EQ(block.At<std::uint32_t>(kExtent + 4), 2160u);
}

}  // namespace
}  // namespace zel::test
