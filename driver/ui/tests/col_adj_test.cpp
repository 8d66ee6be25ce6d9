// The colour-adjustment preview engine on bitmaps made here.
#include "driver/ui/draw/col_adj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/global_memory.h"

namespace {

// Builds small bitmaps in memory, sends them through prepare, execute and free, and compares the
// resulting bytes or return codes with worked numbers. Pattern supplies varied pixels, OnePixel a
// single colour and Levels a full grey ramp; all three end up in Apply, which owns the order of
// calls. The engine's work block links the two steps: prepare creates it from one image
// description, execute needs that same description again, and the caller frees it through its self
// member. The conversions between circle and balance and the rounding are called directly, without
// a bitmap.
struct Bitmap {
  ColAdjImage image;
  std::vector<std::uint8_t> bytes;
};

// A bitmap of the given layout whose colour bytes walk through every level
// and whose row padding and fourth bytes hold 0x5A.
Bitmap Pattern(int width, int height, int format, int bits) {
  // Rows are padded up to a multiple of four bytes. At 24 bits a width of 37 needs 111 bytes and
  // gets a stride of 112, so a routine that ignored the stride would drift by one byte per row.
  const int stride = (width * bits / 8 + 3) / 4 * 4;
  Bitmap b{{width, height, bits, format, stride}, std::vector<std::uint8_t>(static_cast<size_t>(stride) * height, 0x5A)};
  // The fixed seed gives the same bytes on each run, so a failing pixel can be reproduced.
  unsigned seed = 7;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * bits / 8; ++x) {
      seed = seed * 1103515245u + 12345u;
      b.bytes[static_cast<size_t>(y) * stride + x] = static_cast<std::uint8_t>((seed >> 16) & 0xFF);
    }
  return b;
}

// Runs one apply over a destination filled with fill.
int Apply(const Bitmap& src, const ColAdjParam& p, std::vector<std::uint8_t>* out, std::uint8_t fill = 0) {
  ColAdjWork* work = nullptr;
  int rc = ColAdjPrepare(&src.image, src.bytes.data(), &work);
  // Adding 1000 keeps a prepare failure apart from the codes of execute: a 4 from prepare arrives
  // as 1004. No work block is freed on this path and out stays as the caller passed it.
  if (rc != 0) return 1000 + rc;
  out->assign(src.bytes.size(), fill);
  rc = ColAdjExecute(&p, &src.image, out->data(), work);
  // Runs whether or not execute accepted the parameters, since a refused execute still leaves the
  // work block to the caller.
  EXPECT_TRUE(zel::GlobalFreeBlock(work->self));
  return rc;
}

// The neutral parameter set: 180 is the gamma that changes nothing, and the other adjustments are
// neutral at 0. Tests start here and alter the one field they are about.
ColAdjParam Plain(int mode) { return ColAdjParam{mode, 0, 0, 180, 0, 0, 0, 0, 0, 0}; }

// Colour bytes offsets per format (fourth byte first when it leads).
struct FormatCase {
  // The last table entry is format 2 with the bit 0x80000 added, and it must give the same byte
  // order as plain 2. An extra of -1 means the layout has no fourth byte.
  int format;
  int bits;
  int r, g, b, extra;
};
constexpr FormatCase kFormats[] = {
    {1, 24, 0, 1, 2, -1}, {2, 24, 2, 1, 0, -1}, {4, 32, 1, 2, 3, 0}, {8, 32, 2, 1, 0, 3}, {16, 32, 0, 1, 2, 3},
    {0x80002, 24, 2, 1, 0, -1},
};

TEST(ColAdjEngine, NoAdjustmentLeavesColourBytesInEveryLayoutAndKeepsTheFourthByte) {
  for (const auto& f : kFormats) {
    for (int mode : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "format " << f.format << " mode " << mode);
      Bitmap src = Pattern(37, 11, f.format, f.bits);
      std::vector<std::uint8_t> dst;
      // The fill 0xC3 shows which destination bytes the engine wrote, because a fourth byte it
      // skips still holds that value afterwards.
      ASSERT_EQ(Apply(src, Plain(mode), &dst, 0xC3), 0);
      const int bytes = f.bits / 8;
      for (int y = 0; y < src.image.height; ++y)
        for (int x = 0; x < src.image.width; ++x) {
          const size_t at = static_cast<size_t>(y) * src.image.stride + static_cast<size_t>(x) * bytes;
          ASSERT_EQ(dst[at + f.r], src.bytes[at + f.r]);
          ASSERT_EQ(dst[at + f.g], src.bytes[at + f.g]);
          ASSERT_EQ(dst[at + f.b], src.bytes[at + f.b]);
          if (f.extra >= 0) {
            ASSERT_EQ(dst[at + f.extra], 0xC3) << "fourth byte written";
          }
        }
    }
  }
}

// One 24-bit RGB pixel through an apply.
std::vector<int> OnePixel(int r, int g, int b, const ColAdjParam& p) {
  // Three colour bytes and one byte of padding make up the four-byte stride that a single 24-bit
  // pixel needs.
  Bitmap src{{1, 1, 24, 1, 4}, {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b), 0}};
  std::vector<std::uint8_t> dst;
  EXPECT_EQ(Apply(src, p, &dst), 0);
  return {dst[0], dst[1], dst[2]};
}

TEST(ColAdjEngine, PaperWhiteStaysWhiteInColourModeWhileOtherPixelsMove) {
  ColAdjParam p{1, 30, -20, 220, 12, -8, 10, -15, 20, 25};
  EXPECT_EQ(OnePixel(255, 255, 255, p), (std::vector<int>{255, 255, 255}));
  // One level below white in a single channel is enough to lose the exemption, so the engine must
  // compare all three channels with 255 and not use a threshold.
  EXPECT_NE(OnePixel(254, 255, 255, p), (std::vector<int>{254, 255, 255}));
  // Tone only: white goes through the tone table, which keeps it.
  ColAdjParam tone = p;
  tone.mode = 2;
  EXPECT_EQ(OnePixel(255, 255, 255, tone), (std::vector<int>{255, 255, 255}));
}

TEST(ColAdjEngine, SaturationSpreadsTheChannelsAboveTheSmallestOne) {
  // With saturation 10, the smallest channel stays and the others move away from it. For 100, 150,
  // 200 that gives 100 + 50 x 1.1 = 155 and 100 + 100 x 1.1 = 210. When blue is smallest the
  // factor is 1.08, so 200 over 100 becomes 208. The tie 200, 100, 100 expects 210, which tells
  // the green branch from the blue one.
  struct Case {
    int r, g, b;
    std::vector<int> want;
  } cases[] = {
      {100, 150, 200, {100, 155, 210}},  // red smallest: factor 1.1
      {150, 100, 200, {155, 100, 210}},  // green smallest
      {200, 150, 100, {208, 154, 100}},  // blue smallest: the weaker 0.8 x 10
      {100, 100, 200, {100, 100, 210}},  // red and green tie: red is taken
      {200, 100, 100, {210, 100, 100}},  // green and blue tie: green is taken
      {250, 240, 10, {255, 255, 10}},    // pushed past white and clamped
  };
  ColAdjParam p = Plain(1);
  p.saturation = 10;
  for (const auto& c : cases) EXPECT_EQ(OnePixel(c.r, c.g, c.b, p), c.want) << c.r << "," << c.g << "," << c.b;
  p.saturation = -25;  // towards grey around the smallest channel
  // The factor is 0.75 here: 100 + 80 x 0.75 = 160 and 100 + 100 x 0.75 = 175.
  EXPECT_EQ(OnePixel(100, 180, 200, p), (std::vector<int>{100, 160, 175}));
}

TEST(ColAdjEngine, ChannelShiftsAddToTheirChannelAndClamp) {
  ColAdjParam p = Plain(1);
  p.redShift = 25;
  p.greenShift = -25;
  p.blueShift = 3;
  // Red would reach 265 and stops at 255, green would reach -15 and stops at 0, and blue simply
  // becomes 103. A sum stored in a byte without clamping would wrap to 9 and 241.
  EXPECT_EQ(OnePixel(240, 10, 100, p), (std::vector<int>{255, 0, 103}));
  p.mode = 2;  // no shifts in tone only mode
  EXPECT_EQ(OnePixel(240, 10, 100, p), (std::vector<int>{240, 10, 100}));
}

// Levels 0..255 in one grey row, tone only.
std::vector<int> Levels(const ColAdjParam& p) {
  // 256 pixels of three bytes make a stride of 768, already a multiple of four, so level i sits at
  // byte i * 3 with no padding to skip.
  Bitmap src{{256, 1, 24, 1, 768}, std::vector<std::uint8_t>(768)};
  for (int i = 0; i < 256; ++i) src.bytes[i * 3] = src.bytes[i * 3 + 1] = src.bytes[i * 3 + 2] = static_cast<std::uint8_t>(i);
  std::vector<std::uint8_t> dst;
  EXPECT_EQ(Apply(src, p, &dst), 0);
  std::vector<int> out(256);
  for (int i = 0; i < 256; ++i) {
    // Grey must stay grey: the tone step has to treat the three channels alike, which lets one of
    // them stand for the level.
    EXPECT_EQ(dst[i * 3], dst[i * 3 + 1]);
    EXPECT_EQ(dst[i * 3], dst[i * 3 + 2]);
    out[i] = dst[i * 3];
  }
  return out;
}

TEST(ColAdjEngine, ToneCurvesKeepBlackAndWhiteAndRunMonotonic) {
  // The gamma rows agree with 255 x (level / 255) ^ (gamma / 180). For level 128, gamma 220 gives
  // about 109.8, hence 110, and gamma 150 gives about 143.6, hence 144. The brightness rows are
  // symmetric, 47 levels up or down from 51.
  struct Case {
    const char* name;
    int brightness, contrast, gamma;
    int at;  // a level whose result is checked
    int want;
  } cases[] = {
      {"contrast -25 flattens towards the middle", 0, -25, 180, 128, 128},
      {"contrast -25 lifts the shadows", 0, -25, 180, 64, 96},
      {"contrast 25 deepens the shadows", 0, 25, 180, 64, 23},
      {"brightness 25 raises the quarter tone", 25, 0, 180, 51, 98},
      {"brightness -25 lowers the quarter tone", -25, 0, 180, 51, 4},
      {"gamma 220 darkens the middle", 0, 0, 220, 128, 110},
      {"gamma 150 lightens the middle", 0, 0, 150, 128, 144},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ColAdjParam p = Plain(2);
    p.brightness = c.brightness;
    p.contrast = c.contrast;
    p.gamma = c.gamma;
    const std::vector<int> out = Levels(p);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[255], 255);
    EXPECT_EQ(out[c.at], c.want);
    // Equal neighbours are allowed, since a steep curve may flatten at its ends, but a level may
    // not come out darker than the one before it.
    for (int i = 1; i < 256; ++i) ASSERT_LE(out[i - 1], out[i]) << "level " << i;
  }
}

TEST(ColAdjEngine, RefusesWhatItCannotProcessAndLeavesTheDestination) {
  // Where two fields are bad, the code shows the order of the checks: a bad brightness wins over a
  // bad mode with 81, while a bad mode wins over a bad saturation with 80. The last row has circle
  // values 75 and -75, a point outside the circle of radius 75, so the two coordinates are limited
  // separately.
  struct Case {
    const char* name;
    ColAdjParam p;
    int want;
  } cases[] = {
      {"mode 3", {3, 0, 0, 180, 0, 0, 0, 0, 0, 0}, 80},
      {"mode 0", {0, 0, 0, 180, 0, 0, 0, 0, 0, 0}, 80},
      {"saturation 26", {1, 0, 0, 180, 0, 0, 0, 0, 0, 26}, 81},
      {"circle 76", {1, 76, 0, 180, 0, 0, 0, 0, 0, 0}, 81},
      {"circle -76", {2, 0, -76, 180, 0, 0, 0, 0, 0, 0}, 81},
      {"brightness before mode", {3, 0, 0, 180, 26, 0, 0, 0, 0, 0}, 81},
      {"contrast -26", {1, 0, 0, 180, 0, -26, 0, 0, 0, 0}, 81},
      {"mode before saturation", {3, 0, 0, 180, 0, 0, 0, 0, 0, 26}, 80},
      {"shift checked in tone mode", {2, 0, 0, 180, 0, 0, 0, 0, -26, 0}, 81},
      {"gamma 200", {1, 0, 0, 200, 0, 0, 0, 0, 0, 0}, 81},
      {"gamma 0", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 81},
      {"every field at its edge", {1, 75, -75, 220, 25, -25, 25, -25, 25, -25}, 0},
  };
  Bitmap src = Pattern(9, 4, 2, 24);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> dst;
    EXPECT_EQ(Apply(src, c.p, &dst, 0x11), c.want);
    if (c.want != 0) {
      EXPECT_EQ(dst, std::vector<std::uint8_t>(src.bytes.size(), 0x11));
    }
  }
}

TEST(ColAdjEngine, ChecksTheDescriptionsAndPointers) {
  Bitmap src = Pattern(9, 4, 1, 24);
  struct Case {
    const char* name;
    ColAdjImage image;
    int prepare;
  } cases[] = {
      {"format 3", {9, 4, 24, 3, 28}, 4},
      {"format 32", {9, 4, 32, 32, 36}, 4},
      {"bits disagree with format 2", {9, 4, 32, 2, 36}, 4},
      {"bits disagree with format 8", {9, 4, 24, 8, 28}, 4},
      {"width 0", {0, 4, 24, 1, 28}, 4},
      {"height -1", {9, -1, 24, 1, 28}, 4},
      {"stride 0", {9, 4, 24, 1, 0}, 4},
      {"flag bit masked", {9, 4, 24, 0x80001, 28}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ColAdjWork* work = nullptr;
    EXPECT_EQ(ColAdjPrepare(&c.image, src.bytes.data(), &work), c.prepare);
    // The block must be its own handle and exactly as large as the structure, because callers free
    // it through self.
    if (work) {
      EXPECT_EQ(work->self, work);
      EXPECT_EQ(zel::GlobalBlockSize(work->self), sizeof(ColAdjWork));
      EXPECT_TRUE(zel::GlobalFreeBlock(work->self));
    }
  }
  ColAdjWork* work = nullptr;
  EXPECT_EQ(ColAdjPrepare(nullptr, src.bytes.data(), &work), 13);
  EXPECT_EQ(ColAdjPrepare(&src.image, nullptr, &work), 13);
  EXPECT_EQ(ColAdjPrepare(&src.image, src.bytes.data(), nullptr), 13);
  ASSERT_EQ(ColAdjPrepare(&src.image, src.bytes.data(), &work), 0);

  std::vector<std::uint8_t> dst(src.bytes.size(), 0x22);
  const ColAdjParam p = Plain(1);
  EXPECT_EQ(ColAdjExecute(nullptr, &src.image, dst.data(), work), 13);
  EXPECT_EQ(ColAdjExecute(&p, nullptr, dst.data(), work), 13);
  EXPECT_EQ(ColAdjExecute(&p, &src.image, nullptr, work), 13);
  EXPECT_EQ(ColAdjExecute(&p, &src.image, dst.data(), nullptr), 13);
  ColAdjImage bad = src.image;
  bad.format = 5;
  EXPECT_EQ(ColAdjExecute(&p, &bad, dst.data(), work), 6);
  // A description unlike the prepared one: the destination was sized for it.
  for (auto change : {+[](ColAdjImage* i) { i->height = 2; }, +[](ColAdjImage* i) { i->width = 20; i->stride = 60; },
                      +[](ColAdjImage* i) { i->stride = 32; }, +[](ColAdjImage* i) { i->format = 2; }}) {
    // A fresh copy for each change keeps the mismatches separate. A smaller height is refused as
    // well: the rule is equality with the prepared description, not whether the image would fit.
    ColAdjImage other = src.image;
    change(&other);
    EXPECT_EQ(ColAdjExecute(&p, &other, dst.data(), work), 6);
  }
  EXPECT_EQ(dst, std::vector<std::uint8_t>(src.bytes.size(), 0x22));
  ColAdjImage flagged = src.image;
  // The flag bit does not count as a different format, so 0x80001 matches the work block prepared
  // with 1. The refusals before it have not spoiled that block.
  flagged.format |= 0x80000;
  ColAdjParam last{1, 5, 6, 150, 1, 2, 3, 4, 5, 6};
  EXPECT_EQ(ColAdjExecute(&last, &flagged, dst.data(), work), 0);
  // Third and last field of the parameters, both read back from the work block after a successful
  // run.
  EXPECT_EQ(work->lastParam.circleV, 6);
  EXPECT_EQ(work->lastParam.saturation, 6);
  EXPECT_TRUE(zel::GlobalFreeBlock(work->self));
}

TEST(ColAdjEngine, CircleAndBalanceConvertBothWays) {
  int r = 99, g = 99, b = 99;
  EXPECT_EQ(ColAdjCircleToBalance(-17, -12, &r, &g, &b), 0);
  EXPECT_EQ(r, -7);
  EXPECT_EQ(g, 3);
  EXPECT_EQ(b, 4);
  EXPECT_EQ(ColAdjCircleToBalance(0, 75, &r, &g, &b), 0);  // the top edge: blue -25
  EXPECT_EQ(b, -25);
  EXPECT_EQ(r + g + b, 0);
  EXPECT_EQ(ColAdjCircleToBalance(1, 1, &r, nullptr, &b), -1);
  EXPECT_EQ(ColAdjCircleToBalance(1, 1, &r, &g, nullptr), -1);

  int h = 0, v = 0;
  EXPECT_EQ(ColAdjBalanceToCircle(-7, 3, 4, &h, &v), 0);
  EXPECT_EQ(h, -17);
  EXPECT_EQ(v, -12);
  EXPECT_EQ(ColAdjBalanceToCircle(0, 0, 0, &h, &v), 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(v, 0);
  // Outside the circle: pulled onto it, and the balance cannot be met.
  EXPECT_EQ(ColAdjBalanceToCircle(25, -50, 25, &h, &v), -1);
  // The point is cut towards zero. At 64, -37 the squares add up to 5465, inside 5625, whereas 65,
  // -38 would give 5669 and lie outside the circle.
  EXPECT_EQ(h, 64);
  EXPECT_EQ(v, -37);
  EXPECT_LE(h * h + v * v, 5625);
  EXPECT_EQ(ColAdjBalanceToCircle(1, 1, 1, nullptr, &v), -1);
  // Every point of the circle round-trips through a balance.
  for (int ph = -75; ph <= 75; ph += 5)
    for (int pv = -75; pv <= 75; pv += 5) {
      // The loops cover a square, so its corners beyond radius 75 are skipped; 5625 is 75 squared.
      if (ph * ph + pv * pv > 5625) continue;
      ASSERT_EQ(ColAdjCircleToBalance(ph, pv, &r, &g, &b), 0);
      ASSERT_LE(std::abs(r), 25);
      // Tests that the balance can be met, not that h and v equal the starting point, since
      // whole-number balances are coarser than the circle.
      ASSERT_EQ(ColAdjBalanceToCircle(r, g, b, &h, &v), 0) << ph << "," << pv;
    }
}

TEST(ColAdjEngine, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(ColAdjRound(2.5), 3);
  // Adding a half and taking the floor would give -2 here, so negative values need their own
  // treatment.
  EXPECT_EQ(ColAdjRound(-2.5), -3);
  EXPECT_EQ(ColAdjRound(2.49), 2);
  EXPECT_EQ(ColAdjRound(-0.4), 0);
}

}  // namespace
