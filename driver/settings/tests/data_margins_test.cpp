// The settings object's paper margins and the binding margin range over
// builder-made model data.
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

// Paper 9 (3000 wide) names margin record 0 at +28 and record 1 at +30;
// paper 5 is of category 3. Sources 1 and 2 take paper of the width
// limit; paper 9 names source index 1 only by its second bit.
std::string Model(const std::string& extra = "", std::uint32_t width_limit = 100000) {
  // The limit goes to byte 48 of both sources. The default of 100000 is far wider than the paper's
  // 3000 and so leaves the right margin alone; a test passes 2000 to make it count.
  const std::string source = "48:u32=" + std::to_string(width_limit) + "\n";
  return "source: 0:s16=1 " + source + "source: 0:s16=2 " + source +
         "paper: 0:s16=9 8:s32=3000 12:s32=4000 16:u32=0xB 24:u32=0x13 28:s16=0 30:s16=1 32:s16=1\n"
         "paper: 0:s16=5 6:u16=3 8:s32=3000 12:s32=4000 16:u32=0xF 28:s16=2\n"
         "table1: 0:s32=35 4:s32=100 8:s32=496 12:s32=200\n"
         "table1: 0:s32=10 4:s32=20 8:s32=30 12:s32=40\n"
         "table1: 0:s32=10 4:s32=20 8:s32=30 12:s32=60\n" +
         extra;
}

// Checks how a paper's margin record becomes the four margins of a page, and how those margins in
// turn bound the binding margin. Object puts a built model on paper 9, upright, layout 1; the
// tests then switch flags that swap, equalise or drop margins and compare the results as left,
// top, right, bottom. Flags stay set on an object until a test clears them, so the order of the
// steps matters.
class DataMarginsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\n", &package_)); }

  std::unique_ptr<CData> Object(const std::string& model) {
    std::unique_ptr<CData> data = zel::test::BuiltSettingsObject(package_, model, &records_);
    if (data) {
      data->SetDmOutputPaper(9);
      data->SetDmOrientation(1);
      data->SetDmLayout(1);
    }
    return data;
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> records_;
};

TEST_F(DataMarginsTest, BindingMarginRangeFollowsTheBindingEdgeMargin) {
  // Margin record 0 of paper 9: left 35 (2.5 mm), top 100 (7.1 mm),
  // right 496 (35.0 mm), bottom 200 (14.1 mm).
  const struct {
    const char* name;
    std::int32_t duplex;
    std::uint32_t flags;  // 896 without the unit bit
    std::uint32_t edge;
    std::int32_t orientation, layout;
    bool flag_d4000;
    std::int32_t mm_lo, mm_hi, in_lo, in_hi;
  } cases[] = {
      {"binding active", 2, 0x1, 1, 1, 1, false, 30, 300, 12, 118},
      {"computed 25", 1, 0, 0, 1, 1, false, 30, 300, 12, 118},
      {"edge 2 upright: top", 1, 0, 2, 1, 1, false, 71, 300, 28, 118},
      {"computed 350", 1, 0, 1, 1, 1, false, 350, 350, 138, 138},
      {"edge 1 rotated: bottom", 1, 0, 1, 2, 1, false, 141, 300, 56, 118},
      {"portrait layout 2 is rotated", 1, 0, 2, 1, 2, false, 350, 350, 138, 138},
      {"landscape layout 2 is upright", 1, 0, 0, 2, 2, false, 30, 300, 12, 118},
      {"kind bit, edge 1, rotated", 1, 0x4, 1, 2, 1, true, 160, 300, 63, 118},
      {"kind bit, edge 1, upright", 1, 0x4, 1, 1, 1, true, 350, 350, 138, 138},
  };
  // In the computed cases the lower end is the edge's margin in tenths of a millimetre but at
  // least 30, and the upper end is 300, or the lower end if that is larger. Top 100 dots at 360
  // per inch is 7.06 mm, so the range is 71 to 300; right 496 is 35.0 mm, so it is 350 to 350.
  for (const auto& c : cases) {
    auto data = Object(Model(c.flag_d4000 ? "dat 32 u32 = 0x4000\n" : ""));
    ASSERT_NE(data, nullptr);
    data->SetDmDuplex(c.duplex);
    data->SetDmOrientation(c.orientation);
    data->SetDmLayout(c.layout);
    data->SetDmBindingEdge(c.edge);
    for (const bool mm : {true, false}) {
      // Bit 0x10 selects millimetres. Without it the same range is in hundredths of an inch: 300
      // becomes 118 and 71 becomes 28. Bit 0x80 is carried over from the object because this call
      // replaces the flags.
      data->SetDmDuplexFlags(c.flags | (mm ? 0x10u : 0u) | (data->GetDmDuplexFlags() & 0x80u));
      std::int32_t range[2] = {-1, -1};
      ASSERT_EQ(data->GetBindingMarginRange(range), 1);
      EXPECT_EQ(range[0], mm ? c.mm_lo : c.in_lo) << c.name << (mm ? " mm" : " inch");
      EXPECT_EQ(range[1], mm ? c.mm_hi : c.in_hi) << c.name << (mm ? " mm" : " inch");
    }
  }
}

TEST_F(DataMarginsTest, PaperMarginsAndTheirRules) {
  std::int32_t m[4] = {}, scalar = -1;
  {
    auto data = Object(Model());
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetPaperMargins(9, 1, m, &scalar), 1);
    EXPECT_EQ((std::vector<std::int32_t>(m, m + 4)), (std::vector<std::int32_t>{35, 100, 496, 200}));
    EXPECT_EQ(scalar, 0);
    // Bit 2 makes the paper's word at 30 choose the record instead of the one at 28. It is cleared
    // again before the next flag is tried, so that the effects do not add up.
    data->SetBits884(2, 1);
    data->GetPaperMargins(9, 1, m, &scalar);
    EXPECT_EQ((std::vector<std::int32_t>(m, m + 4)), (std::vector<std::int32_t>{10, 20, 30, 40})) << "record at +30";
    data->SetBits884(2, 0);
    data->SetBits468(8, 1);
    data->GetPaperMargins(9, 1, m, &scalar);
    EXPECT_EQ((std::vector<std::int32_t>(m, m + 4)), (std::vector<std::int32_t>{0, 100, 0, 200})) << "no sides";
    data->SetBits468(8, 0);
    data->SetBits468(1, 1);
    data->GetPaperMargins(9, 1, m, &scalar);
    EXPECT_EQ((std::vector<std::int32_t>(m, m + 4)), (std::vector<std::int32_t>{35, 0, 496, 0})) << "no top, bottom";
    data->SetBits468(1, 0);
    // Both sides take the larger of 35 and 496, top and bottom the larger of 100 and 200. The
    // scalar is what the left side gained, 461.
    data->SetBits884(1, 1);
    data->GetPaperMargins(9, 1, m, &scalar);
    EXPECT_EQ((std::vector<std::int32_t>(m, m + 4)), (std::vector<std::int32_t>{496, 200, 496, 200})) << "equal";
    EXPECT_EQ(scalar, 496 - 35);
    // Category 3: a bottom of 42 or more moves the top down, a smaller
    // one becomes the top.
    data->GetPaperMargins(5, 1, m, &scalar);
    // The equal bit is still on, so the record's left 10 becomes 30 like its right; the bottom of
    // 60 stays.
    EXPECT_EQ((std::vector<std::int32_t>(m, m + 4)), (std::vector<std::int32_t>{30, 38, 30, 60}));
    data->SetBits884(1, 0);
    data->SetBits456(256, 1);
    data->GetPaperMargins(9, 1, m, &scalar);
    EXPECT_EQ((std::vector<std::int32_t>(m, m + 4)), (std::vector<std::int32_t>{496, 200, 35, 100})) << "rotated";
    // Two half turns cancel out: bit 256 swapped left with right and top with bottom, and 2048
    // swaps them back.
    data->SetBits456(2048, 1);
    data->GetPaperMargins(9, 1, m, &scalar);
    EXPECT_EQ((std::vector<std::int32_t>(m, m + 4)), (std::vector<std::int32_t>{35, 100, 496, 200})) << "both flags";
    EXPECT_EQ(data->GetPaperMargins(77, 1, m, &scalar), 0) << "no such paper and no user size";
    EXPECT_EQ((std::vector<std::int32_t>(m, m + 4)), (std::vector<std::int32_t>{0, 0, 0, 0}));
  }
  {
    // A source 2000 wide: the right margin grows to 3000 - 35 - 2000.
    auto data = Object(Model("", 2000));
    ASSERT_NE(data, nullptr);
    data->GetPaperMargins(9, 1, m, &scalar);
    EXPECT_EQ(m[2], 965);
    // The paper's mask 0xB has bits 0, 1 and 3. Index 1 owns bits 2 and 3 and lacks the first of
    // them, so its width of 2000 is not applied.
    data->SetDmSourceIndex(1);
    data->GetPaperMargins(9, 1, m, &scalar);
    EXPECT_EQ(m[2], 496) << "the paper lacks that source's plain bit";
  }
  {
    // The roll source 530 takes the width of the LFP record the word at
    // 762 names.
    auto data = Object("dat 28 u32 = 0x100\nlfp: 4:u32=9999\nlfp: 4:u32=2000\n"
                       "source: 0:s16=530 48:u32=100000\n" +
                       Model());
    ASSERT_NE(data, nullptr);
    data->SetDmDefaultSource(530);
    // Index 1 picks the second lfp record, 2000 wide, which gives 3000 - 35 - 2000 = 965 once bit
    // 4 is on.
    data->Set762(1);
    data->GetPaperMargins(9, 1, m, &scalar);
    EXPECT_EQ(m[2], 496) << "without bit 4 of 468 the source record's width";
    data->SetBits468(4, 1);
    data->GetPaperMargins(9, 1, m, &scalar);
    EXPECT_EQ(m[2], 965);
    data->Set762(5);
    data->GetPaperMargins(9, 1, m, &scalar);
    EXPECT_EQ(m[2], 496) << "no LFP record 5: no limit";
  }
  {
    // Duplex kind 2 makes the margins equal unless the model shares the
    // edges; then the document page of layout 2 takes the smaller of top
    // and bottom.
    auto data = Object(Model());
    ASSERT_NE(data, nullptr);
    data->SetDmDuplex(2);
    data->SetBitsDmDuplexFlags(4, 1);
    data->GetPaperMargins(9, 0, m, &scalar);
    EXPECT_EQ((std::vector<std::int32_t>(m, m + 4)), (std::vector<std::int32_t>{496, 200, 496, 200}));
    auto shared = Object(Model("dat 32 u32 = 0x4000\n"));
    ASSERT_NE(shared, nullptr);
    shared->SetDmDuplex(2);
    shared->SetBitsDmDuplexFlags(4, 1);
    shared->SetDmLayout(2);
    // The second argument is 0 for the document page and 1 for the output page; only the first
    // lowers the bottom from 200 to 100.
    shared->GetPaperMargins(9, 0, m, &scalar);
    EXPECT_EQ((std::vector<std::int32_t>(m, m + 4)), (std::vector<std::int32_t>{35, 100, 496, 100}));
    shared->GetPaperMargins(9, 1, m, &scalar);
    EXPECT_EQ((std::vector<std::int32_t>(m, m + 4)), (std::vector<std::int32_t>{35, 100, 496, 200})) << "output page";
  }
  {
    auto data = Object(Model("paper: 0:s16=256 16:u32=0x3 28:s16=1\n"));
    ASSERT_NE(data, nullptr);
    // Paper 77 has no record, but here an entry for paper 256 exists and its margin record 1 is
    // used. Without that entry the same call fails and zeroes the margins.
    ASSERT_EQ(data->GetPaperMargins(77, 1, m, &scalar), 1);
    EXPECT_EQ((std::vector<std::int32_t>(m, m + 4)), (std::vector<std::int32_t>{10, 20, 30, 40})) << "user size entry";
  }
}

TEST_F(DataMarginsTest, OutputPaperMarginRecordByMarginKind) {
  auto data = Object(Model("dat 20 u32 = 0x8000\n"));
  ASSERT_NE(data, nullptr);
  std::int32_t m[4] = {};
  data->Set476(0);
  ASSERT_EQ(data->GetOutputPaperMargins(m), 1);
  EXPECT_EQ(m[3], 40) << "kind 0: the record at +32";
  // The model text leaves the paper's word at 34 unset; it reads as 0, which is margin record 0
  // with the bottom 200.
  data->Set476(1);
  ASSERT_EQ(data->GetOutputPaperMargins(m), 1);
  EXPECT_EQ(m[3], 200) << "kind 1: +34";
  data->Set476(7);
  EXPECT_EQ(data->GetOutputPaperMargins(m), 0);
  data->SetDmOutputPaper(77);
  EXPECT_EQ(data->GetOutputPaperMargins(m), 0);
}

TEST_F(DataMarginsTest, MarginKindFromThePaper) {
  auto data = Object(Model());
  ASSERT_NE(data, nullptr);
  const struct {
    std::uint32_t scaling;
    std::int32_t paper;
    int kind;
  } cases[] = {{0, 9, 2}, {0, 5, 0}, {0, 77, 0}, {0x2, 5, 2}, {0x8, 5, 2}, {0x4, 5, 0}};
  for (const auto& c : cases) {
    data->SetDmScalingFlags(c.scaling);
    data->SetDmPaperSize(c.paper);
    // No case expects kind 9, so the later read proves that SetMarginKindFromPaper stored its
    // result.
    data->Set476(9);
    EXPECT_EQ(data->DeriveMarginKind(), c.kind) << c.paper << " scaling " << c.scaling;
    data->SetMarginKindFromPaper();
    EXPECT_EQ(data->Get476(), static_cast<std::uint32_t>(c.kind));
  }
}

TEST_F(DataMarginsTest, BindingMarginIsKeptInItsRangeAndConverted) {
  auto data = Object(Model());
  ASSERT_NE(data, nullptr);
  data->SetDmDuplex(2);
  data->SetBitsDmDuplexFlags(0x1 | 0x10, 1);
  data->SetBindingMargin(500);
  EXPECT_EQ(data->GetDmBindingMargin(), 300u);
  data->SetBindingMargin(5);
  EXPECT_EQ(data->GetDmBindingMargin(), 30u);
  data->SetBindingMargin(-7);
  EXPECT_EQ(data->GetDmBindingMargin(), 30u);
  data->SetBindingMargin(120);
  EXPECT_EQ(data->GetDmBindingMargin(), 120u);
  // The argument is in the old unit and replaces the stored 120: 254 tenths of a millimetre are
  // one inch, or 100 hundredths. The way back reads its 100 as hundredths of an inch.
  data->SetInchUnit(254);
  EXPECT_EQ(data->IsInchUnit(), 1);
  EXPECT_EQ(data->GetDmBindingMargin(), 100u);
  data->SetMillimetreUnit(100);
  EXPECT_EQ(data->IsMillimetreUnit(), 1);
  EXPECT_EQ(data->GetDmBindingMargin(), 254u);
  // 3000 tenths of a millimetre would be 1181 hundredths of an inch, so the limit holds for the
  // converted value.
  data->SetInchUnit(3000);
  EXPECT_EQ(data->GetDmBindingMargin(), 118u) << "above the inch maximum";
}

}  // namespace
