/*
 * Checks the sharpening kernel on small made-up pictures whose results can be worked out by hand.
 * Sharpen builds the tables, sets up the state from them and lets Run pass five-line windows to
 * the prepare and line steps. The tests then look at single pixels for the edge threshold, the
 * gain and the handling of colour, or compare whole pictures where nothing may change.
 */
#include <gtest/gtest.h>

#include "spoolrenderer/imagecorrection/ec_sharpen.h"
#include "spoolrenderer/imagecorrection/tests/filter_test_support.h"

namespace {

using namespace filtertest;

Picture Sharpen(const Picture& in, int32_t amount, int32_t threshold) {
  Tables tables(in.width, 0, 0, amount, threshold);
  ECSharpenState state{};
  // The state must be set up before Run, since both lambdas work on it by reference.
  ECSharpen_InitState(&tables.t, in.width, &state);
  ECParamBlock params{};
  return Run(
      in, 5, [&](const ECFilterLine* v, const uint8_t* const* l) { return ECSharpen_Prepare(v, &state, l); },
      [&](const ECFilterLine* v, const uint8_t* const* l, uint8_t* o) {
        return ECSharpen_Line(v, &params, &state, l, o);
      });
}

void Grey(Picture& p, int32_t x, int32_t y, int v) {
  p.at(x, y)[0] = p.at(x, y)[1] = p.at(x, y)[2] = static_cast<uint8_t>(v);
}

TEST(EcSharpen, FlatAreaIsUnchanged) {
  // With threshold 20 a flat pixel fails the edge test; with 0 it passes, but its difference from
  // the blur is zero. Both ways must return the input.
  for (int32_t threshold : {0, 20}) {
    const Picture in = Flat(12, 9, 90, 140, 30);
    EXPECT_EQ(in.px, Sharpen(in, 10, threshold).px) << threshold;
  }
}

TEST(EcSharpen, EdgeThresholdDecidesAtFourTimesTSquared) {
  struct Edge {
    int dx, dy;
    bool sharpened;
  };
  // (l - r)^2 + (u - d)^2: 34^2 + 21^2 = 1597 stays below 1600; 40^2 = 1600 does not.
  const Edge cases[] = {{34, 21, false}, {40, 0, true}, {0, 40, true}, {28, 28, false}};
  for (const Edge& e : cases) {
    Picture in = Flat(9, 9, 100, 100, 100);
    const int32_t cx = 4, cy = 4;
    // The right and lower neighbours stay at 100, so l - r equals dx and u - d equals dy.
    Grey(in, cx - 1, cy, 100 + e.dx);
    Grey(in, cx, cy - 1, 100 + e.dy);
    // At 130 the centre differs from its blur, so sharpening it must show as a change. The last
    // case has 28^2 + 28^2 = 1568 and is left alone.
    Grey(in, cx, cy, 130);
    const Picture out = Sharpen(in, 10, 20);
    EXPECT_EQ(e.sharpened, out.at(cx, cy)[0] != 130) << e.dx << "," << e.dy;
  }
}

TEST(EcSharpen, AmountTenAddsTheDifferenceToItsBlur) {
  // The centre is 13 above a flat 100: blur = (4 * 113 + 12 * 100) >> 4 = 103.
  Picture in = Flat(9, 9, 100, 100, 100);
  Grey(in, 4, 4, 113);
  const Picture out = Sharpen(in, 10, 0);
  // The difference 113 - 103 = 10 is added in full: 113 + 10 = 123.
  for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(123, out.at(4, 4)[ch]);
  // Half the amount adds half: gain 128.
  EXPECT_EQ(118, Sharpen(in, 5, 0).at(4, 4)[0]);
}

TEST(EcSharpen, GreyStepStaysGreyAndColoursKeepTheirDifferences) {
  Picture in = Flat(16, 8, 60, 60, 60);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 8; x < 16; ++x) Grey(in, x, y, 180);
  // One coloured pixel on the flat side, with differences of 30 and -20 to its middle channel. The
  // values leave room below 255, because a channel cut off there would no longer keep them.
  in.at(3, 3)[0] = 120, in.at(3, 3)[1] = 90, in.at(3, 3)[2] = 70;
  const Picture out = Sharpen(in, 10, 0);
  bool changed = false;
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      // The coloured pixel is checked on its own below. Its neighbours are not skipped: they must
      // stay grey although their blur takes it in.
      if (x == 3 && y == 3) continue;
      const uint8_t* p = out.at(x, y);
      EXPECT_EQ(p[0], p[1]);
      EXPECT_EQ(p[1], p[2]);
      changed |= p[0] != in.at(x, y)[0];
    }
  // Guards against a plain copy, which would pass the grey checks too.
  EXPECT_TRUE(changed);
  const uint8_t* c = out.at(3, 3);
  EXPECT_EQ(30, c[0] - c[1]);
  EXPECT_EQ(-20, c[2] - c[1]);
}

TEST(EcSharpen, NegativeAmountSoftens) {
  Picture in = Flat(9, 9, 100, 100, 100);
  Grey(in, 4, 4, 200);
  const Picture out = Sharpen(in, -10, 0);
  EXPECT_LT(out.at(4, 4)[0], 200);
  // The blur also spreads outwards, so the pixel above the bright centre has to rise.
  EXPECT_GT(out.at(4, 3)[0], 100);
}

TEST(EcSharpen, DisabledCopiesAndNullsAreRefused) {
  const Picture in = Flat(6, 5, 1, 2, 3);
  EXPECT_EQ(in.px, Sharpen(in, 0, 0).px);
  ECSharpenState state{};
  ECParamBlock params{};
  // Five valid rows and a real state, so that the null argument alone can cause each refusal
  // below.
  const uint8_t* lines[5] = {in.at(0, 0), in.at(0, 1), in.at(0, 2), in.at(0, 3), in.at(0, 4)};
  ECFilterLine v{0, 8, 6, 2, 0};
  uint8_t out[18];
  EXPECT_EQ(EC_CORR_BAD_ARGUMENT, ECSharpen_Line(&v, nullptr, &state, lines, out));
  EXPECT_EQ(EC_CORR_BAD_ARGUMENT, ECSharpen_Line(&v, &params, &state, lines, nullptr));
}

}  // namespace
