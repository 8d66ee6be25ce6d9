// The page rebuild over builder-made model data: the resolution from the
// mode record, the page metrics in dots and the record fields 780 to 871
// and the scale percentage for each kind of page.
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

// Source 1 takes widths up to 5000/360 inch. Paper 9 is A4 with the margin
// record 0 (120, 150, 120, 200) and the borderless extension record 1 (30,
// 40, 30, 40); the mode record (paper kind 5, quality 1) prints at the
// resolution given.
std::string Model(int x, int y) {
  return "source: 0:s16=1 8:u32=0x100000 48:u32=5000\n"
         "paper: 0:s16=9 8:u32=2976 12:u32=4209 16:u32=0xF 28:s16=0 32:s16=1\n"
         "table1: 0:s32=120 4:s32=150 8:s32=120 12:s32=200\n"
         "table1: 0:s32=30 4:s32=40 8:s32=30 12:s32=40\n"
         "kind: 0:u32=5 4:u32=0xFFFF\n"
         "mode: 0:s16=1 12:u32=5 16:u32=0xFFFF 40:s16=" +
         std::to_string(x) + " 42:s16=" + std::to_string(y) + "\n";
}

class GeometryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\n", &package_)); }

  std::unique_ptr<CData> Object(int x = 720, int y = 720) {
    std::unique_ptr<CData> data = zel::test::BuiltSettingsObject(package_, Model(x, y), &records_);
    if (data) {
      data->Set336(5);
      data->Set334(1);
      data->SetDmPaperSize(9);
      data->SetDmOutputPaper(9);
      data->SetDmDefaultSource(1);
      data->SetDmSourceIndex(0);
      data->SetDmOrientation(1);
      data->SetDmLayout(1);
      data->SetDmScalePercent(100);
    }
    return data;
  }

  // 780 to 871 as dwords, then the scale percentage at 892.
  static std::vector<std::int32_t> Fields(const CData& data) {
    std::vector<std::int32_t> v(23, 0);
    std::memcpy(v.data(), data.CDevMode::GetRecord() + 780, 92);
    v.push_back(static_cast<std::int32_t>(data.GetDmScalePercent()));
    return v;
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  zel::test::SettingsRecords records_;
};

TEST_F(GeometryTest, RecordFieldsOfEachKindOfPage) {
  struct Row {
    const char* name;
    std::int16_t layout;
    std::uint32_t scaling, w456, w880;
    std::int32_t duplex;
    std::uint32_t duplex_flags;
    std::uint16_t edge, margin;
    // 780, resolution, extent, target, page, margins, additions, scaled
    // page, scaled margins, percentage.
    std::vector<std::int32_t> want;
  };
  const Row rows[] = {
      // Fit at the device resolution: nothing scaled. 720 dpi: A4 is
      // 5952 x 8418 dots, the margins 240, 300, 240, 400.
      {"one page", 1, 0, 0, 0, 1, 0, 0, 0,
       {0, 720, 720, 5472, 7718, 720, 720, 5952, 8418, 240, 300, 240, 400, 0, 0, 0, 0, 5952, 8418, 240, 300, 240,
        400, 100}},
      // Two up (code 4): the area halved along its longer side, 7718 / 2 =
      // 3859 less 40 dots, against 5472 - 40: g = min(720 x 3819 / 5472,
      // 720 x 5432 / 7718) = 502; placed (5472 x 502 + 360) / 720 = 3815
      // and 5381; page 5952 x 502 / 720 = 4149, 5869; margins (240 x 502 +
      // 360) / 720 = 167, 209, then 4149 - 3815 - 167 and 5869 - 5381 -
      // 209. The 100 percent copy drops the document margins: 461, so
      // (461 x 100 + 251) / 502 = 92.
      {"two up", 2, 0, 0, 0, 1, 0, 0, 0,
       {0, 720, 720, 3815, 5381, 502, 502, 5952, 8418, 240, 300, 240, 400, 0, 0, 0, 0, 4149, 5869, 167, 209, 167,
        279, 92}},
      // Four up: both sides halved, 2736 x 3859 less 40: g = min(354, 356).
      {"four up", 4, 0, 0, 0, 1, 0, 0, 0,
       {0, 720, 720, 2690, 3795, 354, 354, 5952, 8418, 240, 300, 240, 400, 0, 0, 0, 0, 2926, 4138, 118, 148, 118,
        195, 92}},
      // Poster at 720 dpi prints at 360: A4 is 2976 x 4209 dots; two pages
      // a side give g = 1080, placed 8208 x 11577; page 8928 x 12627,
      // margins 360, 450, 8928 - 8208 - 360, 12627 - 11577 - 450.
      {"poster", -2, 0, 0, 0, 1, 0, 0, 0,
       {0, 360, 360, 8208, 11577, 1080, 1080, 2976, 4209, 120, 150, 120, 200, 0, 0, 0, 0, 8928, 12627, 360, 450,
        360, 600, 100}},
      // Borderless (code 64, fill): the output paper grows by 60 x 80 and
      // loses its margins, 6072 x 8578 dots; g = max((8418 + 720 x 8578 -
      // 1) / 8418, (5952 + 720 x 6072 - 1) / 5952) = 735; placed 6076 x
      // 8593; percentage (73500 + 360) / 720 = 102.
      {"borderless", 1, 0, 4, 0, 1, 0, 0, 0,
       {0, 720, 720, 6076, 8593, 735, 735, 6072, 8578, 0, 0, 0, 0, 0, 0, 0, 0, 6076, 8593, 0, 0, 0, 0, 102}},
      // Duplex with a 30 mm binding margin at the left edge: 30 x 360 / 254
      // = 425/360 inch, 850 dots, added to the left margin of both pages.
      {"duplex with binding margin", 1, 0, 0, 0, 2, 0x10, 0, 300,
       {0, 720, 720, 4862, 7718, 720, 720, 5952, 8418, 850, 300, 240, 400, 610, 0, 0, 0, 5952, 8418, 850, 300, 240,
        400, 100}},
      // Bound duplex (bit 1, code 32): the output page takes equal margins
      // (top and bottom 400); the gap of 850 dots comes off half the longer
      // side: g = min((3809 - 850) x 720 / 5472, 720 x 5472 / 7718) = 389;
      // the 100 percent copy without document margins gives 357, so
      // (35700 + 194) / 389 = 92.
      {"bound duplex", 1, 0, 0, 0, 2, 0x11, 0, 300,
       {0, 720, 720, 2956, 4170, 389, 389, 5952, 8418, 240, 400, 240, 400, 0, 0, 0, 0, 3215, 4548, 130, 162, 129,
        216, 92}},
  };
  auto data = Object();
  ASSERT_NE(data, nullptr);
  for (const auto& row : rows) {
    data->SetDmLayout(row.layout);
    data->SetDmScalingFlags(row.scaling);
    data->Set456(row.w456);
    data->Set880(row.w880);
    data->CDevMode::SetDmDuplex(row.duplex);
    data->SetDmDuplexFlags(row.duplex_flags);
    data->SetDmBindingEdge(row.edge);
    data->SetDmBindingMargin(row.margin);
    data->SetDmScalePercent(100);
    data->RecomputeGeometry();
    EXPECT_EQ(Fields(*data), row.want) << row.name;
    EXPECT_EQ(data->GetDmPrintQuality(), row.want[1]) << row.name;
    EXPECT_EQ(data->GetDmYResolution(), row.want[2]) << row.name;
  }
}

TEST_F(GeometryTest, PosterResolutionAndCustomPercentage) {
  const struct {
    int x, y;
    std::int16_t layout;
    std::uint32_t want_x, want_y;
  } rows[] = {
      {720, 720, -2, 360, 360}, {540, 540, -3, 270, 270}, {720, 720, 1, 720, 720},
      {720, 360, -2, 720, 360}, {0, 720, 1, 360, 360},
  };
  for (const auto& row : rows) {
    auto data = Object(row.x, row.y);
    ASSERT_NE(data, nullptr);
    data->SetDmLayout(row.layout);
    data->RecomputeGeometry();
    std::uint32_t x = 0, y = 0;
    data->GetDmResolution(&x, &y);
    EXPECT_EQ(x, row.want_x) << row.x << " layout " << row.layout;
    EXPECT_EQ(y, row.want_y) << row.y << " layout " << row.layout;
  }

  auto data = Object();
  ASSERT_NE(data, nullptr);
  data->SetDmScalingFlags(8);
  const struct {
    std::uint32_t given, stored;
  } percentages[] = {{500, 400}, {401, 400}, {400, 400}, {100, 100}, {10, 10}, {9, 10}, {5, 10}};
  for (const auto& p : percentages) {
    data->SetDmScalePercent(p.given);
    data->RecomputeGeometry();
    EXPECT_EQ(data->GetDmScalePercent(), p.stored) << p.given;
  }
}

TEST_F(GeometryTest, PageMetricsAndUnknownPapers) {
  auto data = Object();
  ASSERT_NE(data, nullptr);
  std::int32_t size[2], margins[4], additions[4], scalar = 7;
  // A paper that neither the model nor the user papers know: A4.
  data->SetDmPaperSize(77);
  ASSERT_EQ(data->GetPageMetrics(0, size, margins, additions, &scalar), 1);
  EXPECT_EQ(size[0], 2976);
  EXPECT_EQ(size[1], 4209);
  data->SetDmOutputPaper(77);
  data->RecomputeGeometry();
  EXPECT_EQ(data->Get808(), 5952u);
  EXPECT_EQ(data->Get812(), 8418u);
  std::int32_t tenths[2] = {};
  data->GetPaperSizeTenths(tenths, 2);
  EXPECT_EQ(tenths[0], (2976 * 254 + 180) / 360);
  EXPECT_EQ(tenths[1], (4209 * 254 + 180) / 360);

  // Which 255: nothing.
  ASSERT_EQ(data->GetPageMetrics(255, size, margins, additions, &scalar), 1);
  EXPECT_EQ(scalar, 0);
  EXPECT_EQ(size[0], 0);

  // Fit to the output paper with a layout: the document page has no margins.
  data->SetDmPaperSize(9);
  data->SetDmScalingFlags(2);
  data->SetDmLayout(2);
  data->GetPageMetrics(0, size, margins, additions, &scalar);
  EXPECT_EQ(std::vector<std::int32_t>(margins, margins + 4), (std::vector<std::int32_t>{0, 0, 0, 0}));

  // The binding margin in 1/360 inch by its unit.
  data->SetDmBindingMargin(254);
  data->SetDmDuplexFlags(0x10);
  EXPECT_EQ(data->GetBindingMargin360(), 360);
  data->SetDmDuplexFlags(0);
  EXPECT_EQ(data->GetBindingMargin360(), 914);
  EXPECT_EQ(data->GetLargestPoster(), -3);
  data->SetDmLayout(-4);
  EXPECT_EQ(data->GetPosterLimit(), -3);
}

TEST_F(GeometryTest, SettersRebuildThePage) {
  auto data = Object();
  ASSERT_NE(data, nullptr);
  const auto block = [&](bool additions) {
    std::int32_t v[4] = {};
    if (additions)
      data->GetGeometry832(v);
    else
      data->GetGeometry816(v);
    return std::vector<std::int32_t>(v, v + 4);
  };
  using Four = std::vector<std::int32_t>;
  data->CDevMode::SetDmDuplex(2);
  data->SetDmDuplexFlags(0x10);
  data->SetDmBindingMargin(300);
  // The binding margin (850 dots) lands on the edge's side.
  data->SetBindingEdge1();
  EXPECT_EQ(block(true), (Four{0, 0, 610, 0})) << "edge 1: the right side";
  data->SetBindingEdge2();
  EXPECT_EQ(block(true), (Four{0, 550, 0, 0})) << "edge 2: the top";
  data->SetBindingEdge0();
  EXPECT_EQ(block(true), (Four{610, 0, 0, 0})) << "edge 0: the left side";

  // Rotation by 180 degrees swaps the margins.
  data->SetDmDuplex(1);
  data->RecomputeGeometry();
  EXPECT_EQ(block(false), (Four{240, 300, 240, 400}));
  EXPECT_EQ(data->SetRotate180Refresh(1), 1);
  EXPECT_EQ(block(false), (Four{240, 400, 240, 300}));
  EXPECT_EQ(data->SetRotate180Refresh(0), 1);
  EXPECT_EQ(block(false), (Four{240, 300, 240, 400}));

  // Duplex kind 2 makes the margins equal once its bit is set.
  data->SetDuplexKindCode(2);
  ASSERT_EQ(data->GetDuplexKindCode(), 2);
  const Four m = block(false);
  EXPECT_EQ(m[1], m[3]) << "top and bottom";
  EXPECT_NE(data->GetPageSituationCode() & 0x2000, 0);
}

TEST_F(GeometryTest, TheSecondComputationLeavesTheRecordAsItWas) {
  auto data = Object();
  ASSERT_NE(data, nullptr);
  data->SetDmLayout(2);
  data->SetDmScalingFlags(4);
  data->SetDmScalePercent(100);
  data->RecomputeGeometry();
  EXPECT_EQ(data->GetDmScalingFlags(), 4u) << "the copy's flags stay in the copy";
  EXPECT_EQ(data->IsRecordBorrowed(), 0);
  const std::uint32_t alone = data->GetDmScalePercent();
  EXPECT_EQ(alone, 92u);

  // While another record is borrowed the second computation runs on the
  // record as it is: the percentage is 100.
  std::vector<std::uint8_t> other(data->CDevMode::GetRecord(), data->CDevMode::GetRecord() + 1208);
  ASSERT_EQ(data->BorrowRecord(other.data()), 1);
  data->RecomputeGeometry();
  EXPECT_EQ(data->GetDmScalePercent(), 100u);
  EXPECT_EQ(data->IsRecordBorrowed(), 1) << "the borrow in progress stays";
  data->RestoreRecord(nullptr);
}

}  // namespace
