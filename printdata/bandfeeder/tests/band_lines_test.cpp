/*
 * Checks band layout, gray conversion and colour preference on small inputs whose results can be
 * worked out by hand. For layout, LayOutBand turns a band, a clip and a bitmap into source lines
 * and GatherLine copies their pixels out, so the expected texts cover both steps together. The
 * gray tests take the numbered pixel layouts through reduction, padding and expansion. The
 * preference tests first bound the curves and then follow single pixels through the arithmetic
 * that uses them.
 */
#include "printdata/bandfeeder/band_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zel::bandfeeder {
namespace {

// A gray bitmap whose pixel at row r, column c is 10 x r + c.
std::vector<std::uint8_t> Grid(int width, int height) {
  // The last digit is the column and the rest the row as long as the width is at most 10. The
  // largest grid used, 6 x 5, ends at 45, well within a byte.
  std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * height);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) px[static_cast<std::size_t>(r) * width + c] = static_cast<std::uint8_t>(10 * r + c);
  return px;
}

// "y@x: v v v|..." of the lines a band gives, white tail pixels as 255.
std::string Lines(const BandShape& shape, const BandRect& clip, const BandRect& band, const BandBitmap& bitmap,
                  std::int32_t border) {
  std::string out;
  for (const SourceLine& line : LayOutBand(shape, clip, band, bitmap, nullptr, border)) {
    // One byte more than the width leaves room for the white pixel of a line with a tail.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(line.width) + 1);
    GatherLine(line, 1, 0, px.data(), nullptr);
    if (!out.empty()) out += "|";
    out += std::to_string(line.y) + "@" + std::to_string(line.x) + ":";
    for (std::int32_t i = 0; i < line.width + (line.tail ? 1 : 0); ++i) out += " " + std::to_string(px[i]);
  }
  return out;
}

TEST(BandLayout, RowsColumnsMirroringReverseOrderAndFrames) {
  struct Case {
    const char* name;
    int width, height;
    BandRect band, clip;
    // Rotation turns columns into lines, read from the bottom row up: column 0 gives 20 10 0, and
    // with mirroring 0 10 20. Reverse order changes which row goes to which line, while y still
    // counts up. The cut at the print height comes before that: with room for one line, row 0 is
    // printed and not row 2.
    bool rotate, mirror, reverse;
    std::int32_t border, print_width, print_height;
    const char* want;
  } const cases[] = {
      {"plain", 4, 3, {0, 0, 4, 3}, {0, 0, 4, 3}, false, false, false, 0, 8, 10,
       "0@0: 0 1 2 3|1@0: 10 11 12 13|2@0: 20 21 22 23"},
      {"mirrored", 4, 3, {0, 0, 4, 3}, {0, 0, 4, 3}, false, true, false, 0, 8, 10,
       "0@0: 3 2 1 0|1@0: 13 12 11 10|2@0: 23 22 21 20"},
      {"reverse order", 4, 3, {0, 0, 4, 3}, {0, 0, 4, 3}, false, false, true, 0, 8, 10,
       "0@0: 20 21 22 23|1@0: 10 11 12 13|2@0: 0 1 2 3"},
      {"mirrored, reverse order", 4, 3, {0, 0, 4, 3}, {0, 0, 4, 3}, false, true, true, 0, 8, 10,
       "0@0: 23 22 21 20|1@0: 13 12 11 10|2@0: 3 2 1 0"},
      {"clipped", 4, 3, {0, 0, 4, 3}, {1, 0, 3, 2}, false, false, false, 0, 8, 10, "0@1: 1 2|1@1: 11 12"},
      {"clipped, mirrored", 4, 3, {0, 0, 4, 3}, {1, 0, 3, 2}, false, true, false, 0, 8, 10, "0@1: 2 1|1@1: 12 11"},
      {"second band", 4, 2, {0, 3, 4, 5}, {0, 0, 4, 2}, false, false, false, 0, 8, 10, "3@0: 0 1 2 3|4@0: 10 11 12 13"},
      {"cut at the print height", 4, 3, {0, 2, 4, 5}, {0, 0, 4, 3}, false, false, true, 0, 8, 3, "2@0: 0 1 2 3"},
      {"cut at the print width", 4, 3, {0, 0, 4, 3}, {0, 0, 4, 1}, false, false, false, 0, 3, 10, "0@0: 0 1 2"},
      {"rotated", 4, 3, {0, 0, 4, 3}, {0, 0, 4, 3}, true, false, false, 0, 8, 10,
       "0@0: 20 10 0 255|1@0: 21 11 1 255|2@0: 22 12 2 255|3@0: 23 13 3 255"},
      {"rotated, reverse order", 4, 3, {0, 0, 4, 3}, {0, 0, 4, 3}, true, false, true, 0, 8, 10,
       "0@0: 23 13 3 255|1@0: 22 12 2 255|2@0: 21 11 1 255|3@0: 20 10 0 255"},
      {"rotated, mirrored", 4, 3, {0, 0, 4, 3}, {0, 0, 4, 3}, true, true, false, 0, 8, 10,
       "0@0: 0 10 20 255|1@0: 1 11 21 255|2@0: 2 12 22 255|3@0: 3 13 23 255"},
      {"rotated, no room for the white pixel", 4, 3, {0, 0, 4, 3}, {0, 0, 2, 3}, true, false, false, 0, 3, 10,
       "0@0: 20 10 0|1@0: 21 11 1"},
      {"rotated, cut at the print height", 4, 3, {0, 0, 4, 3}, {0, 0, 4, 3}, true, false, false, 0, 8, 2,
       "0@0: 20 10 0 255|1@0: 21 11 1 255"},
      // A frame of 1 pixel: the image is columns 1 to 4 and, in the first
      // band, rows from 1 on; the frame row below falls past the print
      // height.
      {"framed first band", 6, 5, {0, 0, 6, 5}, {0, 0, 6, 5}, false, false, false, 1, 8, 3,
       "0@0: 11 12 13 14|1@0: 21 22 23 24|2@0: 31 32 33 34"},
      {"framed later band", 6, 3, {0, 5, 6, 8}, {0, 0, 6, 3}, false, false, false, 1, 8, 6,
       "4@0: 1 2 3 4|5@0: 11 12 13 14"},
      {"framed, clip moves left", 6, 2, {0, 3, 6, 5}, {2, 0, 4, 2}, false, false, false, 1, 8, 10,
       "2@1: 2 3|3@1: 12 13"},
      {"framed, mirrored", 6, 2, {0, 3, 6, 5}, {0, 0, 6, 1}, false, true, false, 1, 8, 10, "2@0: 4 3 2 1"},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> px = Grid(c.width, c.height);
    BandShape shape;
    shape.bytes_per_pixel = 1;
    shape.print_width = c.print_width;
    shape.print_height = c.print_height;
    shape.rotate = c.rotate;
    shape.mirror = c.mirror;
    shape.reverse = c.reverse;
    EXPECT_EQ(Lines(shape, c.clip, c.band, BandBitmap{c.width, px.data()}, c.border), c.want) << c.name;
  }
}

TEST(BandLayout, WholeBandIgnoresTheClip) {
  const std::vector<std::uint8_t> px = Grid(2, 2);
  BandShape shape;
  shape.bytes_per_pixel = 1;
  shape.print_width = 8;
  shape.print_height = 8;
  // The clip by itself would leave the one pixel 11; with this flag both rows come out in full.
  shape.whole_band = true;
  EXPECT_EQ(Lines(shape, BandRect{1, 1, 2, 2}, BandRect{0, 0, 2, 2}, BandBitmap{2, px.data()}, 0),
            "0@0: 0 1|1@0: 10 11");
}

TEST(BandLayout, AuxiliaryBytesFollowTheirPixels) {
  // Three-byte pixels with an auxiliary bitmap; layouts 3 and 7 carry the
  // byte inside the pixel.
  const std::uint8_t rgb[] = {1, 2, 3, 4, 5, 6};
  const std::uint8_t aux[] = {0xA1, 0xA2};
  BandShape shape;
  shape.print_width = 8;
  shape.print_height = 8;
  // Mirroring swaps whole pixels and keeps the byte order inside them, and the auxiliary bytes
  // have to move along.
  shape.mirror = true;
  const BandBitmap a{2, aux};
  auto lines = LayOutBand(shape, BandRect{0, 0, 2, 1}, BandRect{0, 0, 2, 1}, BandBitmap{6, rgb}, &a, 0);
  ASSERT_EQ(lines.size(), 1u);
  std::uint8_t px[6], got[2];
  GatherLine(lines[0], 3, 1, px, got);
  EXPECT_EQ(std::vector<std::uint8_t>(px, px + 6), (std::vector<std::uint8_t>{4, 5, 6, 1, 2, 3}));
  EXPECT_EQ(std::vector<std::uint8_t>(got, got + 2), (std::vector<std::uint8_t>{0xA2, 0xA1}));

  const std::uint8_t four[] = {9, 1, 2, 3, 8, 4, 5, 6};
  shape.bytes_per_pixel = 4;
  shape.mirror = false;
  lines = LayOutBand(shape, BandRect{0, 0, 2, 1}, BandRect{0, 0, 2, 1}, BandBitmap{8, four}, nullptr, 0);
  ASSERT_EQ(lines.size(), 1u);
  std::uint8_t px4[8];
  // Layout 3 has its auxiliary byte first in the pixel, layout 7 last.
  GatherLine(lines[0], 4, 3, px4, got);
  EXPECT_EQ(std::vector<std::uint8_t>(got, got + 2), (std::vector<std::uint8_t>{9, 8}));
  GatherLine(lines[0], 4, 7, px4, got);
  EXPECT_EQ(std::vector<std::uint8_t>(got, got + 2), (std::vector<std::uint8_t>{3, 6}));
  // Layout 4 gives no auxiliary byte. The buffer still holds 3 and 6 from the call before, so the
  // zeros prove that they are written.
  GatherLine(lines[0], 4, 4, px4, got);
  EXPECT_EQ(std::vector<std::uint8_t>(got, got + 2), (std::vector<std::uint8_t>{0, 0}));
}

// The weights sum to 100 and the division drops the fraction: 2190 / 100 is 21. Layouts 1 and 2
// differ in which end of the pixel gets the weight 30. Layout 4 hands its fourth byte through,
// while layout 7 leaves its fourth byte out of the sum.
TEST(GrayLines, ReductionWeightsAndPadding) {
  struct Case {
    std::int32_t format;
    std::vector<std::uint8_t> pixel;
    int want;
  } const cases[] = {
      {2, {10, 20, 30}, 21},      // (30 x 30 + 59 x 20 + 11 x 10) / 100
      {1, {10, 20, 30}, 18},      // (30 x 10 + 59 x 20 + 11 x 30) / 100
      {7, {10, 20, 30, 99}, 18},
      {3, {99, 10, 20, 30}, 18},  // the colour bytes follow the auxiliary byte
      {4, {1, 2, 3, 77}, 77},
      {2, {255, 255, 255}, 255},
      {7, {0, 0, 0, 200}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GrayOf(c.pixel.data(), c.format), c.want) << c.format;

  std::uint8_t out[16];
  const std::uint8_t five[15] = {0, 0, 0, 255, 255, 255, 10, 20, 30, 0, 0, 0, 0, 0, 0};
  // Five pixels are padded with white to 8, the next multiple of 4. The output needs room for up
  // to one unit more than the pixels.
  EXPECT_EQ(ReduceToGray(five, 5, 2, 4, out), 8);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8), (std::vector<std::uint8_t>{0, 255, 21, 0, 0, 255, 255, 255}));
  EXPECT_EQ(ReduceToGray(five, 4, 2, 4, out), 8);  // a whole unit when already aligned
  EXPECT_EQ(out[7], 255);
  // In layout 4 the padding is 0 and not 255. One pixel with a unit of 3 becomes 9, 0, 0.
  const std::uint8_t cmyk[4] = {1, 2, 3, 9};
  EXPECT_EQ(ReduceToGray(cmyk, 1, 4, 3, out), 3);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 3), (std::vector<std::uint8_t>{9, 0, 0}));
}

TEST(GrayLines, ExpansionIntoEachSourceLayout) {
  const std::uint8_t gray[2] = {5, 6}, aux[2] = {1, 2};
  struct Case {
    std::int32_t format;
    bool with_aux;
    std::vector<std::uint8_t> want;
  } const cases[] = {
      {1, true, {5, 5, 5, 6, 6, 6}},
      {2, false, {5, 5, 5, 6, 6, 6}},
      {3, true, {1, 5, 5, 5, 2, 6, 6, 6}},
      {3, false, {0, 5, 5, 5, 0, 6, 6, 6}},
      {4, true, {5, 5, 5, 0, 6, 6, 6, 0}},
      {7, true, {5, 5, 5, 1, 6, 6, 6, 2}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out(c.want.size());
    ASSERT_TRUE(ExpandGray(gray, c.with_aux ? aux : nullptr, 2, c.format, out.data())) << c.format;
    EXPECT_EQ(out, c.want) << c.format;
  }
  std::uint8_t out[12];
  // Layouts that can't be filled are reported by false.
  EXPECT_FALSE(ExpandGray(gray, aux, 2, 6, out));
  EXPECT_FALSE(ExpandGray(gray, aux, 2, 0, out));
}

// Curve 0 lowers values and curve 1 raises them, with both ends fixed at 0 and 255. The extremes
// are compared exactly, so an entry that strays further fails the test.
TEST(ColourPreference, CurvesStayWithinTheirBounds) {
  struct Case {
    int mode, which, low, high;
  } const cases[] = {{1, 0, -6, 0}, {1, 1, 0, 11}, {2, 0, -3, 0}, {2, 1, 0, 5}};
  for (const Case& c : cases) {
    const std::uint8_t* t = PreferenceCurve(c.mode, c.which);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[255], 255);
    int lowest = 0, highest = 0;
    for (int v = 0; v < 256; ++v) {
      // Entry 0 has no predecessor. A falling curve would make a brighter level come out darker
      // than the one below it.
      if (v > 0) {
        EXPECT_GE(t[v], t[v - 1]) << c.mode << "/" << c.which << " at " << v;
      }
      lowest = std::min(lowest, t[v] - v);
      highest = std::max(highest, t[v] - v);
    }
    EXPECT_EQ(lowest, c.low);
    EXPECT_EQ(highest, c.high);
  }
  // Modes 0 and 3 have no curves, which is reported by null.
  EXPECT_EQ(PreferenceCurve(0, 0), nullptr);
  EXPECT_EQ(PreferenceCurve(3, 1), nullptr);
}

// The curve's shift is weighted by d / 256 with the fraction dropped: 100 - 5 x 200 / 256 is 97
// and 100 + 10 x 200 / 256 is 107. The components then move away from their mean of 134: 200 + 66
// x 12 / 256 is 203, 97 becomes 96 and 107 becomes 106.
TEST(ColourPreference, PixelsWorkedByHand) {
  struct Case {
    const char* name;
    std::int32_t format;
    int mode;
    // The pull weakens as the mean rises: 48 at 10, 19 at 40 and 12 at 134. In the dark case 20
    // lies 10 above the mean and gains 10 x 48 / 256, cut to 1, which gives 21, while 0 is held at
    // 0.
    std::vector<std::uint8_t> in, want;
  } const cases[] = {
      // d = 200: c1 100 -> 97 (curve 95), c2 100 -> 107 (curve 110); mean
      // 134 pulls by -12/256.
      {"mode 1", 7, 1, {200, 100, 100, 77}, {203, 96, 106, 77}},
      {"mode 2", 7, 2, {200, 100, 100, 77}, {203, 98, 102, 77}},
      {"layout 3 keeps its first byte", 3, 1, {9, 200, 100, 100}, {9, 203, 96, 106}},
      {"gray stays", 4, 1, {100, 100, 100, 5}, {100, 100, 100, 5}},
      // mean 10: -48/256; the third component would go below 0.
      {"dark", 7, 1, {20, 10, 0, 0}, {21, 10, 0, 0}},
      // mean 40: -768/40 = -19.
      {"middle mean", 7, 1, {60, 30, 30, 1}, {61, 30, 30, 1}},
      {"d above 256 leaves the curves out", 7, 1, {255, 0, 0, 0}, {255, 0, 0, 0}},
      {"mode 0", 7, 0, {200, 100, 100, 77}, {200, 100, 100, 77}},
      {"three-byte pixels are left", 1, 1, {200, 100, 100}, {200, 100, 100}},
  };
  for (const Case& c : cases) {
    // A copy, because the pixel is changed in place.
    std::vector<std::uint8_t> px = c.in;
    ApplyColourPreference(px.data(), 1, c.format, c.mode);
    EXPECT_EQ(px, c.want) << c.name;
  }
}

}  // namespace
}  // namespace zel::bandfeeder
