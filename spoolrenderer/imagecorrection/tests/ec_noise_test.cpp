/*
 * Runs the two noise reduction methods over small synthetic pictures and checks their colour plane
 * conversions directly. For a picture, a prepare step and a filter step work on a window of lines
 * and share one state, which points to the work tables and names method, level and capacity. The
 * tables must have been made for the same method and level and be at least as wide as the line;
 * otherwise preparing is refused, and filtering without it copies the centre line.
 */
#include <random>

#include <gtest/gtest.h>

#include "spoolrenderer/imagecorrection/ec_noise.h"
#include "spoolrenderer/imagecorrection/tests/filter_test_support.h"

namespace {

using namespace filtertest;

struct Case {
  int method, level;
};

// Both steps capture the same state by reference, so the filter finds what the prepare step left
// there.
Picture Denoise(const Picture& in, const Case& c, Tables& tables) {
  ECNoiseState state{};
  state.tables = &tables.t;
  state.capacity = tables.width;
  state.method = c.method;
  state.level = c.level;
  const int32_t window = ECNoise_WindowLines(c.method, c.level);
  // The window size depends on method and level; a result of 0 would mean that the pair is not a
  // usable one.
  EXPECT_GT(window, 0);
  if (c.method == 1)
    return Run(
        in, window, [&](const ECFilterLine* v, const uint8_t* const* l) { return ECNoise_Prepare1(v, &state, l); },
        [&](const ECFilterLine* v, const uint8_t* const* l, uint8_t* o) { return ECNoise_Filter1(v, &state, l, o); });
  return Run(
      in, window, [&](const ECFilterLine* v, const uint8_t* const* l) { return ECNoise_Prepare2(v, &state, l); },
      [&](const ECFilterLine* v, const uint8_t* const* l, uint8_t* o) { return ECNoise_Filter2(v, &state, l, o); });
}

// Sets up one method only and passes level 0 for the other, which then has no buffers.
Tables TablesFor(int32_t width, const Case& c) { return Tables(width, c.method == 1 ? c.level : 0, c.method == 2 ? c.level : 0); }

TEST(EcNoise, FlatAreasPassUnchanged) {
  struct Flat {
    Case c;
    uint8_t r, g, b;
  };
  const Flat cases[] = {
      {{1, 1}, 128, 128, 128}, {{1, 2}, 40, 40, 40}, {{1, 3}, 200, 200, 200}, {{1, 4}, 128, 128, 128},
      {{1, 5}, 7, 7, 7},       {{2, 1}, 0, 0, 255},  {{2, 2}, 0, 0, 255},     {{2, 3}, 0, 0, 255},
      {{2, 4}, 0, 0, 255},     {{2, 5}, 0, 0, 255},  {{2, 3}, 128, 128, 128},
  };
  for (const Flat& f : cases) {
    // Needs the namespace because the local struct Flat hides the helper of the same name. The odd
    // width and height also cover a last column and row without a partner.
    const Picture in = filtertest::Flat(37, 23, f.r, f.g, f.b);
    Tables tables = TablesFor(37, f.c);
    const Picture out = Denoise(in, f.c, tables);
    EXPECT_EQ(in.px, out.px) << "method " << f.c.method << " level " << f.c.level;
  }
}

TEST(EcNoise, BlackPixelBesideWhiteColumnsTakesTheNarrowKernel) {
  Picture in = Flat(16, 9, 0, 0, 0);
  for (int32_t y = 0; y < in.height; ++y)
    for (int32_t x = 8; x < in.width; ++x) in.at(x, y)[0] = in.at(x, y)[1] = in.at(x, y)[2] = 255;
  const Case c{1, 1};
  Tables tables = TablesFor(16, c);
  const Picture out = Denoise(in, c, tables);
  // Column 7 is the last black one before the white area and picks up 16 from it; column 3, five
  // columns away, stays black.
  for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(16, out.at(7, 4)[ch]) << ch;
  EXPECT_EQ(0, out.at(3, 4)[0]);
}

TEST(EcNoise, BackConversionOfNeutralSamplesGivesGrey) {
  struct Back {
    int32_t y, cr, cb;
    uint8_t r, g, b;
  };
  // 127 is the neutral chroma value. In the last row both chroma samples are at their maximum, so
  // red and blue end at 255 while green drops to 80.
  const Back cases[] = {{128, 127, 127, 128, 128, 128}, {0, 127, 127, 0, 0, 0}, {255, 255, 255, 255, 80, 255}};
  for (const Back& b : cases) {
    ECFilterLine v{0, 8, 1, 0, 0};
    uint8_t out[3] = {};
    ASSERT_EQ(0, ECNoise_FromPlanes(&v, nullptr, &b.y, &b.cr, &b.cb, out));
    EXPECT_EQ(b.r, out[0]);
    EXPECT_EQ(b.g, out[1]);
    EXPECT_EQ(b.b, out[2]);
  }
  // 16-bit samples are shifted left by 8 and held at 65280.
  ECFilterLine v16{0, 16, 1, 0, 0};
  const int32_t y = 128, cr = 127, cb = 127;
  // Declared as 16-bit values and passed as bytes, so the storage is aligned for 16-bit samples.
  uint16_t wide[3] = {};
  ASSERT_EQ(0, ECNoise_FromPlanes(&v16, nullptr, &y, &cr, &cb, reinterpret_cast<uint8_t*>(wide)));
  EXPECT_EQ(128 << 8, wide[0]);
  EXPECT_EQ(128 << 8, wide[1]);
}

TEST(EcNoise, ToPlanesAveragesPairsAndPads) {
  // Two pixels (R, G, B): grey 100 and grey 200; then an odd row of 0s.
  const uint8_t line[6] = {100, 100, 100, 200, 200, 200};
  ECFilterLine v{0, 8, 2, 0, 0};
  // Two padding samples on each side: the two pixels sit at luma[2] and luma[3], their shared
  // chroma sample at index 2.
  uint8_t luma[6] = {}, cr[5] = {}, cb[5] = {};
  ASSERT_EQ(0, ECNoise_ToPlanes(&v, nullptr, line, luma, cr, cb, 0, 2));
  EXPECT_EQ((std::vector<uint8_t>{100, 100, 100, 200, 200, 200}), std::vector<uint8_t>(luma, luma + 6));
  EXPECT_EQ(127, cr[2]);
  EXPECT_EQ(127, cr[0]);
  EXPECT_EQ(127, cb[4]);
  // A pure red pair on the odd row averages into the block: (127 + 255) >> 1.
  const uint8_t red[6] = {255, 0, 0, 255, 0, 0};
  // Must follow the even row on the same buffers, since it averages with the 127 left there.
  // Luminance is 9754 >> 7 = 76, the red sample (255 - 76 + 255) >> 1 = 217, and the block (127 +
  // 217) >> 1 = 172.
  ASSERT_EQ(0, ECNoise_ToPlanes(&v, nullptr, red, luma, cr, cb, 1, 2));
  const int32_t y_red = (38 * 255 + 64) >> 7;
  EXPECT_EQ((127 + ((255 - y_red + 255) >> 1)) >> 1, cr[2]);
  EXPECT_EQ(y_red, luma[2]);
}

TEST(EcNoise, NoisySkinAndGreyGetSmoother) {
  struct Noisy {
    Case c;
    uint8_t r, g, b;
  };
  // Skin: luminance near 210, B - Y near -31, R - Y near +39.
  const Noisy cases[] = {{{2, 1}, 249, 196, 179}, {{2, 3}, 249, 196, 179}, {{2, 5}, 249, 196, 179},
                         {{1, 1}, 128, 128, 128}, {{1, 3}, 128, 128, 128}, {{1, 5}, 128, 128, 128}};
  for (const Noisy& n : cases) {
    Picture in = Flat(64, 48, n.r, n.g, n.b);
    // The fixed seed gives the same noise on each run, between -6 and +6 per channel.
    std::mt19937 rng(7);
    for (auto& v : in.px) v = static_cast<uint8_t>(std::clamp<int>(v + static_cast<int>(rng() % 13) - 6, 0, 255));
    Tables tables = TablesFor(64, n.c);
    const Picture out = Denoise(in, n.c, tables);
    // Measured 12 pixels inside the border, so edge handling does not count. The spread has to
    // fall by more than a tenth.
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_LT(StdDev(out, 12, 12, 51, 35, ch), StdDev(in, 12, 12, 51, 35, ch) * 0.9)
          << "method " << n.c.method << " level " << n.c.level << " channel " << ch;
  }
}

TEST(EcNoise, GreyRampStaysNeutral) {
  Picture in = Flat(64, 16, 0, 0, 0);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 64; ++x) in.at(x, y)[0] = in.at(x, y)[1] = in.at(x, y)[2] = static_cast<uint8_t>(x * 4);
  for (const Case c : {Case{1, 1}, Case{1, 4}, Case{2, 2}, Case{2, 5}}) {
    Tables tables = TablesFor(64, c);
    const Picture out = Denoise(in, c, tables);
    // Only equality of the three channels is asked for; the grey value itself may change.
    for (int32_t i = 0; i < 64 * 16; ++i) {
      EXPECT_EQ(out.px[3 * i], out.px[3 * i + 1]) << c.method << "/" << c.level << " at " << i;
      EXPECT_EQ(out.px[3 * i + 2], out.px[3 * i + 1]) << c.method << "/" << c.level << " at " << i;
    }
  }
}

TEST(EcNoise, BlueAwayFromSkinKeepsItsEdges) {
  // Method 2 leaves the luminance of colours far from skin alone.
  Picture in = Flat(20, 12, 0, 0, 255);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 10; x < 20; ++x) in.at(x, y)[2] = 121;
  const Case c{2, 2};
  Tables tables = TablesFor(20, c);
  const Picture out = Denoise(in, c, tables);
  EXPECT_EQ(255, out.at(4, 6)[2]);
  EXPECT_EQ(121, out.at(15, 6)[2]);
}

TEST(EcNoise, RefusesWithoutBuffersOrLevel) {
  const Picture in = Flat(10, 5, 90, 90, 90);
  const uint8_t* lines[17];
  // One row serves as every line of the window, which is enough for a flat picture.
  for (auto& l : lines) l = in.at(0, 0);
  ECFilterLine v{0, 8, 10, 0, 0};
  Tables none(10, 0, 0);
  ECNoiseState state{};
  state.tables = &none.t;
  EXPECT_EQ(EC_CORR_BAD_ARGUMENT, ECNoise_Prepare1(&v, &state, lines));
  EXPECT_EQ(EC_CORR_BAD_ARGUMENT, ECNoise_Prepare2(&v, &state, lines));
  // Not prepared: the centre line's colours are copied.
  uint8_t out[30] = {};
  EXPECT_EQ(0, ECNoise_Filter1(&v, &state, lines, out));
  EXPECT_EQ(90, out[29]);
  // A line wider than the buffers is refused.
  Tables small(10, 1, 0);
  state.tables = &small.t;
  state.capacity = 10;
  ECFilterLine wide{0, 8, 11, 0, 0};
  EXPECT_EQ(EC_CORR_BAD_ARGUMENT, ECNoise_Prepare1(&wide, &state, lines));
  // A width equal to the capacity is still accepted; only 11 against 10 was too much.
  EXPECT_EQ(0, ECNoise_Prepare1(&v, &state, lines));
}

}  // namespace
