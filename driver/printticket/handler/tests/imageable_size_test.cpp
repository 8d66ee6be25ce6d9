// The imageable-size arithmetic, and its values for the demo printer's
// current paper.
#include "driver/printticket/handler/nvink_page_imageable_size.h"

#include <gtest/gtest.h>

#include "driver/printticket/handler/pt_context.h"
#include "driver/printticket/handler/tests/demo_printer.h"
#include "driver/settings/data.h"

namespace {

using zel::drv::kSOk;

// Flattens the result so one EXPECT_EQ compares and prints all six numbers; the order must match
// the last column of the case rows.
std::vector<std::int32_t> Six(const NVInkImageableSize& v) {
  return {v.width, v.height, v.origin_width, v.origin_height, v.extent_width, v.extent_height};
}

// Sizes and margins go in as tenths of a millimetre and come out as thousandths, so 2100 becomes
// 210000. The extent is the size less both margins: 297000 - 3000 - 3000 = 291000. Only
// orientation 2 swaps the axes here; 0 gives the same upright layout as 1.
TEST(ImageableSize, ArithmeticTable) {
  const std::int32_t none[4] = {0, 0, 0, 0};
  // Extensions count in 1/360 inch. Elements 0 and 2 widen the paper, 1 and 3 lengthen it: with
  // both sides at 36 the width is 1016 + 51 = 1067 tenths, reported as 106700.
  const std::int32_t sides[4] = {36, 0, 36, 0};
  const std::int32_t all[4] = {36, 36, 36, 36};
  struct Case {
    NVInkSize size;
    NVInkMargins margins;
    const std::int32_t* extension;
    std::int32_t orientation;
    std::vector<std::int32_t> six;
  } cases[] = {
      // A4 landscape with 3 mm margins.
      {{2100, 2970}, {30, 30, 30, 30}, nullptr, 2, {297000, 210000, 3000, 3000, 291000, 204000}},
      {{2100, 2970}, {30, 30, 30, 30}, nullptr, 1, {210000, 297000, 3000, 3000, 204000, 291000}},
      // Unequal margins trade places in landscape.
      {{1016, 1524}, {10, 20, 30, 40}, nullptr, 2, {152400, 101600, 2000, 1000, 146400, 97600}},
      {{1016, 1524}, {10, 20, 30, 40}, nullptr, 0, {101600, 152400, 1000, 2000, 97600, 146400}},
      // (36 + 36) / 360 inch = 5.08 mm: 51 tenths.
      {{1016, 1524}, {0, 0, 0, 0}, sides, 1, {106700, 152400, 0, 0, 106700, 152400}},
      {{1016, 1524}, {0, 0, 0, 0}, all, 2, {157500, 106700, 0, 0, 157500, 106700}},
      {{1016, 1524}, {0, 0, 0, 0}, none, 1, {101600, 152400, 0, 0, 101600, 152400}},
  };
  for (const Case& c : cases) EXPECT_EQ(Six(ComputeImageableSize(c.size, c.margins, c.extension, c.orientation)), c.six);
}

class ImageableSizeOnDemo : public pttest::DemoPrinter {};

// The demo's 4x6 paper, portrait then landscape: the same paper turned.
TEST_F(ImageableSizeOnDemo, CurrentPaperInBothOrientations) {
  CPTContext context;
  ASSERT_EQ(context.Init(nullptr, photos_, 0, nullptr), kSOk);
  CNVInkPageImageableSize h;
  ASSERT_EQ(h.AttachHandler(context.SettingsHandler()), kSOk);
  ASSERT_EQ(h.BuildOptions(), kSOk);
  // A copy, because the second BuildOptions overwrites h.values.
  const NVInkImageableSize portrait = h.values;
  EXPECT_GT(portrait.width, 0);
  EXPECT_GT(portrait.height, portrait.width);
  EXPECT_LE(portrait.extent_width + portrait.origin_width, portrait.width);
  CData* data = nullptr;
  ASSERT_EQ(h.GetSettings(&data), kSOk);
  data->SetOrientation(2);
  // The values are worked out by BuildOptions, so it has to run again after the orientation
  // changes in the settings.
  ASSERT_EQ(h.BuildOptions(), kSOk);
  EXPECT_EQ(h.values.width, portrait.height);
  EXPECT_EQ(h.values.height, portrait.width);
  EXPECT_EQ(h.values.origin_width, portrait.origin_height);
  EXPECT_EQ(h.values.origin_height, portrait.origin_width);
  EXPECT_EQ(h.values.extent_width, portrait.extent_height);
  EXPECT_EQ(h.values.extent_height, portrait.extent_width);
}

}  // namespace
