// The layout scale of each placement method, the colour-matching switch
// and the defaults reset over builder-made model data.
#include <gtest/gtest.h>

#include <cstring>

#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

class LayoutScaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\n", &package_));
    data_ = zel::test::BuiltSettingsObject(package_, "source: 0:s16=1\npaper: 0:s16=9 16:u32=0x3\n", &records_);
    ASSERT_NE(data_, nullptr);
    data_->SetDmResolution(360, 360);
    data_->SetDmScalePercent(50);
    data_->SetDmLayout(1);
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  zel::test::SettingsRecords records_;
  std::unique_ptr<CData> data_;
};

// Image 999 x 2000 on an area of 1501 x 2501 dots at 360 dpi, 50 percent.
TEST_F(LayoutScaleTest, OneCasePerMethod) {
  struct Row {
    const char* name;
    std::uint16_t code;
    std::int16_t layout;
    std::uint32_t w880;
    std::int32_t scale, placed_x, placed_y;
  };
  const Row rows[] = {
      // min(1501 x 360 / 999 = 540.9, 360 x 2501 / 2000 = 450.2) rounds
      // down to 450; (999 x 450 + 180) / 360 = 1249.25 to the nearest dot.
      {"fit", 0, 1, 0, 450, 1249, 2500},
      {"fit of a borderless side", 640, 1, 0, 450, 1249, 2500},
      {"fit (truncating)", 16, 1, 0, 450, 1249, 2500},
      // max((2000 + 360 x 2501 - 1) / 2000, (999 + 1501 x 360 - 1) / 999)
      // rounds 540.9 up to 541; placed 999 x 541 / 360, 2000 x 541 / 360.
      {"fill", 64, 1, 0, 541, 1501, 3005},
      // Layout 2 halves the longer side: 1250 x 1501 less 20 dots.
      {"half-area fit", 4, 2, 0, 266, 738, 1478},
      // min(360 x 1230 / 1501, 360 x 1481 / 2501) = min(295, 213) at 50%.
      {"half-area percentage", 6, 2, 0, 107, 1230, 1481},
      // Two pages a side: min(4503 x 360 / 999, 360 x 7503 / 2000) = 1350.
      {"multi-page fit", 8, -2, 0, 1350, 3746, 7500},
      // With the page margins (flags 1, 2, 8): U = (40 + 294) x 2 + 284.
      {"multi-page fit with margins", 8, -2, 0xB, 1179, 3271, 6550},
      // Four a side, in floating point: min(3002 / 2000 x 360, 2501 / 999 x 360).
      {"multi-page fit of four", 9, -4, 0, 540, 1498, 3000},
      {"multi-page percentage", 10, -2, 0, 675, 1873, 3750},
      // The gap of the binding margin (100 x 0.01 inch = 360 dots) comes off
      // half the longer side: min(890 x 360 / 999, 360 x 1501 / 2000).
      {"gap fit", 32, 1, 0, 270, 749, 1500},
      {"gap percentage", 34, 1, 0, 135, 890, 1501},
  };
  data_->SetDmBindingMargin(100);
  const std::int32_t image[2] = {999, 2000}, area[2] = {1501, 2501};
  for (const auto& row : rows) {
    data_->SetDmLayout(row.layout);
    data_->Set880(row.w880);
    std::int32_t scale[2] = {-1, -1}, placed[2] = {-1, -1};
    data_->ComputeLayoutScaleForCode(row.code, image, area, nullptr, scale, placed);
    EXPECT_EQ(scale[0], row.scale) << row.name;
    EXPECT_EQ(scale[1], row.scale) << row.name;
    EXPECT_EQ(placed[0], row.placed_x) << row.name;
    EXPECT_EQ(placed[1], row.placed_y) << row.name;
  }

  // Percentage: each axis of the resolution at 50 percent.
  std::int32_t scale[2] = {}, placed[2] = {};
  data_->SetDmLayout(1);
  data_->ComputeLayoutScaleForCode(2, image, area, nullptr, scale, placed);
  EXPECT_EQ(std::vector<std::int32_t>({scale[0], scale[1], placed[0], placed[1]}),
            (std::vector<std::int32_t>{180, 180, 500, 1000}));
}

TEST_F(LayoutScaleTest, NoneAndEmptySizesPlaceNothing) {
  const std::int32_t image[2] = {999, 2000}, area[2] = {1501, 2501};
  std::int32_t scale[2] = {}, placed[2] = {-1, -1};
  data_->SetDmResolution(720, 540);
  data_->ComputeLayoutScaleForCode(8211, image, area, nullptr, scale, placed);
  EXPECT_EQ(std::vector<std::int32_t>({scale[0], scale[1], placed[0], placed[1]}),
            (std::vector<std::int32_t>{720, 540, 0, 0}));
  // A dimension of 0 on either side: the result of "none", no division.
  const std::int32_t empty[2] = {0, 2000}, flat[2] = {1501, 0};
  for (std::uint16_t code : {0, 64, 2, 6, 8, 10, 4, 32, 34}) {
    placed[0] = placed[1] = -1;
    data_->ComputeLayoutScaleForCode(code, empty, area, nullptr, scale, placed);
    EXPECT_EQ(std::vector<std::int32_t>({scale[0], scale[1], placed[0], placed[1]}),
              (std::vector<std::int32_t>{720, 540, 0, 0}))
        << code;
    data_->ComputeLayoutScaleForCode(code, image, flat, nullptr, scale, placed);
    EXPECT_EQ(placed[0], 0) << code;
  }
}

TEST_F(LayoutScaleTest, TheCodeComesFromThePage) {
  const std::int32_t image[2] = {999, 2000}, area[2] = {1501, 2501};
  std::int32_t scale[2] = {}, placed[2] = {};
  data_->Set456(4);  // borderless: fill
  data_->ComputeLayoutScale(image, area, nullptr, scale, placed);
  EXPECT_EQ(scale[0], 541);
  data_->Set456(0);
  data_->ComputeLayoutScale(image, area, nullptr, scale, placed);
  EXPECT_EQ(scale[0], 450);
}

TEST_F(LayoutScaleTest, IcmFlagMovesTheMatchingMethod) {
  const struct {
    std::uint32_t method;
    int on;
    std::uint32_t want;
    std::uint32_t bit;
  } rows[] = {{3, 1, 1, 0x4000}, {1, 0, 3, 0}, {1, 1, 1, 0x4000}, {3, 0, 3, 0}, {2, 1, 2, 0x4000}, {2, 0, 2, 0}};
  for (const auto& row : rows) {
    data_->Set456(row.on ? 0 : 0x4000);
    data_->CDevMode::SetDmICMMethod(row.method);
    data_->ApplyIcmFlag(row.on);
    EXPECT_EQ(data_->GetDmICMMethod(), row.want) << row.method << " " << row.on;
    EXPECT_EQ(data_->Get456() & 0x4000u, row.bit);
  }
}

TEST_F(LayoutScaleTest, ResetTakesTheModelDefaultsAndKeepsTheUsersFlags) {
  data_->Set460(0x3FFFF);
  data_->Set456(0x4000 | 16 | 0x100);
  data_->SetDmMessageFlags(0x300 | 0x100000 | 0x1);
  data_->Set1204(1);
  data_->SetDmCopies(7);
  std::vector<std::uint8_t> defaults(1208, 0);
  ASSERT_EQ(data_->BorrowRecord(defaults.data()), 1);
  ASSERT_EQ(data_->LoadDefaultSettings(), 1);
  data_->RestoreRecord(defaults.data());
  const CDevMode model(defaults.data());

  data_->ResetToDefaults();
  EXPECT_EQ(data_->IsRecordBorrowed(), 0) << "the borrow is ended";
  EXPECT_EQ(data_->GetDmCopies(), model.GetDmCopies()) << "a default field";
  EXPECT_EQ(data_->Get1204(), 1u) << "the unit flag is put back";
  const std::uint32_t kept460 = 16 | 64 | 32 | 2048 | 0x10000 | 0x20000;
  EXPECT_EQ(data_->Get460() & kept460, kept460);
  EXPECT_EQ(data_->Get460() & ~kept460, model.Get460() & ~kept460);
  EXPECT_EQ(data_->Get456() & (0x4000u | 16u), 0x4000u | 16u);
  EXPECT_EQ(data_->GetDmMessageFlags(), 0x100u | 0x1u) << "without the bits a reset clears";
  std::int16_t index = -1;
  std::memcpy(&index, data_->CDevMode::GetRecord() + 960, sizeof index);
  EXPECT_EQ(index, 0);

  // While a foreign record is borrowed nothing starts.
  std::vector<std::uint8_t> other(1208, 0);
  ASSERT_EQ(data_->BorrowRecord(other.data()), 1);
  const std::vector<std::uint8_t> borrowed(data_->CDevMode::GetRecord(), data_->CDevMode::GetRecord() + 1208);
  data_->ResetToDefaults();
  EXPECT_EQ(std::vector<std::uint8_t>(data_->CDevMode::GetRecord(), data_->CDevMode::GetRecord() + 1208), borrowed);
  EXPECT_EQ(data_->IsRecordBorrowed(), 1);
  data_->RestoreRecord(nullptr);
}

}  // namespace
