// The image primitives: searches, cut-out, averages, line centres, and the
// rotations and resizings compared bit for bit with plain per-pixel
// references of the arithmetic written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "scancorrect/common/bmp_file.h"
#include "scancorrect/common/tests/bmp_image_test.h"

using namespace scancorrect;
using bmptest::Grey;
using bmptest::RandomGrey;

namespace {

using Picture = bmptest::Owned<CBmpFile>;

// Expectations here are the non-fatal kind, since a fatal ASSERT cannot stand in a function that
// returns a value. The 0 given to Create asks for a grey picture; the colour tests pass 1.
Picture Make(const Grey& g) {
  Picture p(new CBmpFile);
  EXPECT_EQ(p->Create(g.w, g.h, 0), kBmpOk);
  bmptest::Fill(*p, g);
  return p;
}

// Black all over. The product is taken in size_t so that it cannot wrap at 32 bits. Tests that
// need a light background fill px afterwards.
Grey Blank(std::uint32_t w, std::uint32_t h) { return Grey{w, h, std::vector<std::uint8_t>(std::size_t{w} * h, 0)}; }

// ---- references, each pixel computed on its own ----

void OutSize(const Grey& s, double a, std::uint32_t* w, std::uint32_t* h) {
  // Each side is the sum of two projections, and only the sum is truncated. 200 x 100 at 2 degrees
  // gives 199.88 + 3.49 = 203 wide and 99.94 + 6.98 = 106 high; at 90 degrees the sides simply
  // swap.
  const double W = s.w, H = s.h;
  *w = static_cast<std::uint32_t>(std::fabs(W * std::cos(a)) + std::fabs(H * std::sin(a)));
  *h = static_cast<std::uint32_t>(std::fabs(H * std::cos(a)) + std::fabs(W * std::sin(a)));
}

// Walks the output and maps each pixel back into the source, so no output pixel can be left
// without a value. The output turns about its own centre and lands about the source's centre.
Grey RefNearest(const Grey& s, double a) {
  std::uint32_t ow, oh;
  OutSize(s, a, &ow, &oh);
  Grey d = Blank(ow, oh);
  // Sine and cosine become integers with 10 fractional bits, cut towards zero: at 0.5 degrees
  // 1023.96 becomes 1023 and 8.94 becomes 8, at -0.5 degrees the sine becomes -8. Rounding here
  // would move pixels and break the exact match.
  const std::int64_t c = static_cast<std::int64_t>(1024 * std::cos(a)), sn = static_cast<std::int64_t>(1024 * std::sin(a));
  for (std::int64_t Y = 0; Y < oh; ++Y)
    for (std::int64_t X = 0; X < ow; ++X) {
      // X and Y are signed 64-bit so that the offsets left of and above the centre come out
      // negative instead of wrapping.
      const std::int64_t dx = X - ow / 2, dy = Y - oh / 2;
      // The shift rounds down for negative sums as well: -8 >> 10 is -1, where a division by 1024
      // would give 0. Positions just outside the source therefore stay outside.
      const std::int64_t sx = s.w / 2 + ((c * dx - sn * dy) >> 10);
      const std::int64_t sy = s.h / 2 + ((sn * dx + c * dy) >> 10);
      d.px[Y * ow + X] = sx >= 0 && sx < s.w && sy >= 0 && sy < s.h ? s.at(sx, sy) : 255;
    }
  return d;
}

// Same backward mapping in double precision, blending the four source pixels around the computed
// point. The result is rounded to the nearest grey value.
Grey RefBilinear(const Grey& s, double a) {
  std::uint32_t ow, oh;
  OutSize(s, a, &ow, &oh);
  Grey d = Blank(ow, oh);
  // This one centre, half the output size rounded down, is used on both sides of the mapping;
  // RefNearest takes a separate centre for the source.
  const double cx = std::floor(ow / 2), cy = std::floor(oh / 2);
  for (std::uint32_t Y = 0; Y < oh; ++Y)
    for (std::uint32_t X = 0; X < ow; ++X) {
      const double dx = X - cx, dy = Y - cy;
      const double fx = cx + std::cos(a) * dx - std::sin(a) * dy;
      const double fy = cy + std::sin(a) * dx + std::cos(a) * dy;
      const double ix = std::floor(fx), iy = std::floor(fy);
      std::uint8_t out = 255;
      // The pixel to the right and the one below are read too, so the last source column and row
      // cannot be a starting point. A picture one pixel wide or high therefore turns wholly white.
      if (ix >= 0 && ix < s.w - 1.0 && iy >= 0 && iy < s.h - 1.0) {
        const double wx = fx - ix, wy = fy - iy;
        const auto x = static_cast<std::int64_t>(ix), y = static_cast<std::int64_t>(iy);
        // The order of factors and terms is part of the reference: regrouping floating-point
        // products can change the last bit, and with it a value that lies close to a rounding
        // step.
        const double v = (1 - wy) * (1 - wx) * s.at(x, y) + (1 - wy) * wx * s.at(x + 1, y) +
                         wy * (1 - wx) * s.at(x, y + 1) + wx * wy * s.at(x + 1, y + 1);
        out = static_cast<std::uint8_t>(std::trunc(v + 0.5));
      }
      d.px[std::size_t{Y} * ow + X] = out;
    }
  return d;
}

// Integer version of the blend: positions carry 12 fractional bits, weights 8, and each product is
// rounded before it is added, so results can differ from RefBilinear by design of the arithmetic.
Grey RefTable(const Grey& s, double a) {
  std::uint32_t ow, oh;
  OutSize(s, a, &ow, &oh);
  Grey d = Blank(ow, oh);
  // Share k/256 of grey value p, rounded half up. T(1, 128) is 0.5 + 0.5 = 1, so two half shares
  // of 1 add up to 2.
  auto T = [](int p, int k) { return std::min(255, static_cast<int>(std::trunc(p * k / 256.0 + 0.5))); };
  // The centre is rounded half up here: a width of 13 gives 7, where the other two references give
  // 6.
  const std::int64_t cx = static_cast<std::int64_t>(ow * 0.5 + 0.5), cy = static_cast<std::int64_t>(oh * 0.5 + 0.5);
  const std::int64_t c = static_cast<std::int64_t>(4096 * std::cos(a)), sn = static_cast<std::int64_t>(4096 * std::sin(a));
  for (std::int64_t Y = 0; Y < oh; ++Y)
    for (std::int64_t X = 0; X < ow; ++X) {
      const std::int64_t dx = X - cx, dy = Y - cy;
      const std::int64_t U = 4096 * cx + c * dx - sn * dy, V = 4096 * cy + sn * dx + c * dy;
      const std::int64_t sx = U >> 12, sy = V >> 12;
      int out = 255;
      // Both sides of the source must be at least 1, as s.w - 1 is unsigned and would wrap for 0.
      // With a width of 1 the condition never holds and the output is white.
      if (sx >= 0 && sx < s.w - 1 && sy >= 0 && sy < s.h - 1) {
        // The upper 8 of the 12 fractional bits become the weight, 0 to 255. For U = 5 * 4096 +
        // 2063, sx is 5 and fx is 2063 >> 4 = 128.
        const int fx = static_cast<int>((U & 0xFFF) >> 4), fy = static_cast<int>((V & 0xFFF) >> 4);
        const int p00 = s.at(sx, sy), p10 = s.at(sx + 1, sy), p01 = s.at(sx, sy + 1), p11 = s.at(sx + 1, sy + 1);
        // The cap is needed because both shares are rounded: two neighbours of 255 at fx = 128
        // give 128 + 128 = 256, which would become 0 in a byte.
        const int top = fx > 0 ? std::min(255, T(p00, 256 - fx) + T(p10, fx)) : p00;
        const int bottom = fx > 0 ? std::min(255, T(p01, 256 - fx) + T(p11, fx)) : p01;
        out = fy > 0 ? std::min(255, T(top, 256 - fy) + T(bottom, fy)) : top;
      }
      d.px[Y * ow + X] = static_cast<std::uint8_t>(out);
    }
  return d;
}

// Output positions are divided by the scale factor to find the source point, with pixel 0 mapped
// to 0 and no half-pixel shift. Doubling a width of 100 sends X = 199 to 99.5, which nearest mode
// truncates to 99.
Grey RefScale(const Grey& s, std::uint32_t nw, std::uint32_t nh, bool nearest) {
  Grey d = Blank(nw, nh);
  const double rx = static_cast<double>(nw) / s.w, ry = static_cast<double>(nh) / s.h;
  for (std::uint32_t Y = 0; Y < nh; ++Y)
    for (std::uint32_t X = 0; X < nw; ++X) {
      std::uint8_t out;
      if (nearest) {
        const auto sx = static_cast<std::int64_t>(std::trunc(X / rx)), sy = static_cast<std::int64_t>(std::trunc(Y / ry));
        out = sx >= 0 && sx < s.w && sy >= 0 && sy < s.h ? s.at(sx, sy) : 255;
      } else {
        const double fx = X / rx, fy = Y / ry, ix = std::floor(fx), iy = std::floor(fy);
        const double wx = fx - ix, wy = fy - iy;
        // Neighbours beyond the source count as white, unlike in the rotations, where such a pixel
        // turns white as a whole. Enlarging a black 1 x 1 picture to width 2 gives fx = 0.5 at X =
        // 1, so 0 and 255 mix to 127.5, stored as 127.
        auto p = [&](double x, double y) -> double {
          return x >= 0 && x < s.w && y >= 0 && y < s.h ? s.at(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y))
                                                        : 255.0;
        };
        const double w00 = (1 - wx) * (1 - wy), w10 = wx * (1 - wy), w01 = (1 - wx) * wy, w11 = wx * wy;
        const double v =
            (w00 * p(ix, iy) + w10 * p(ix + 1, iy) + w01 * p(ix, iy + 1) + w11 * p(ix + 1, iy + 1)) / (w00 + w10 + w01 + w11);
        // The blend is truncated, not rounded as in RefBilinear.
        out = v >= 255 ? 255 : static_cast<std::uint8_t>(std::trunc(v));
      }
      d.px[std::size_t{Y} * nw + X] = out;
    }
  return d;
}

// The picture returned by CreateRotateImage belongs to the caller, so it goes straight into an
// owning Picture. After a refusal an empty Grey comes back, which keeps the test running and fails
// the comparison that follows.
Grey Rotated(CBmpFile& img, double a, std::uint32_t mode) {
  Picture out(img.CreateRotateImage(a, mode));
  EXPECT_NE(out, nullptr);
  if (!out) return {};
  EXPECT_EQ(out->IsColor(), 0);
  return bmptest::ToGrey(*out);
}

// Angles are passed to the library and to the references in radians; this factor lets the tests
// write degrees.
constexpr double kDeg = std::numbers::pi / 180;

}  // namespace

TEST(BmpRotation, EveryModeMatchesTheReferenceBitForBit) {
  // The smallest sizes reach the edge rules: at 1 x 1 no pixel has a right or lower neighbour, so
  // the blending modes give white. The uneven pairs would show width and height being mixed up.
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {3, 7}, {7, 3}, {13, 9}, {2, 2}, {61, 47}};
  const double angles[] = {0, 0.5 * kDeg, -0.5 * kDeg, 2 * kDeg, -2 * kDeg, 90 * kDeg, -90 * kDeg, 0.3 * kDeg};
  // A new seed per size gives different pixels that are the same on each run, so a failure can be
  // repeated.
  unsigned seed = 1;
  for (auto [w, h] : sizes) {
    const Grey src = RandomGrey(w, h, seed++);
    Picture img = Make(src);
    for (double a : angles) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " angle " << a / kDeg);
      EXPECT_EQ(Rotated(*img, a, 2), RefNearest(src, a));
      EXPECT_EQ(Rotated(*img, a, 0), RefBilinear(src, a));
      // Modes 0 and 1 share one reference: both must give the same bilinear picture.
      EXPECT_EQ(Rotated(*img, a, 1), RefBilinear(src, a));
      EXPECT_EQ(Rotated(*img, a, 3), RefTable(src, a));
    }
    EXPECT_EQ(bmptest::ToGrey(*img), src) << "the source is unchanged";
  }
}

TEST(BmpRotation, ByZero) {
  const Grey src = RandomGrey(13, 9, 7);
  Picture img = Make(src);
  // At angle 0 the sine is 0 and the cosine exactly 1024, so the mapping is the identity and even
  // the edges survive.
  EXPECT_EQ(Rotated(*img, 0, 2), src);
  // Bilinear and table: the same except the last row and column, white.
  Grey edged = src;
  // Blending needs a right and a lower neighbour even at weight 0. For 13 x 9, column 12 fails 12
  // < 12 and row 8 fails 8 < 8, hence white.
  for (std::uint32_t y = 0; y < src.h; ++y)
    for (std::uint32_t x = 0; x < src.w; ++x)
      if (x == src.w - 1 || y == src.h - 1) edged.px[y * src.w + x] = 255;
  EXPECT_EQ(Rotated(*img, 0, 0), edged);
  EXPECT_EQ(Rotated(*img, 0, 3), edged);
  // The table is built once and reused.
  EXPECT_EQ(Rotated(*img, 0, 3), edged);
}

TEST(BmpRotation, SmallAngleGrowsThePictureWithWhiteCorners) {
  // The source is black, so white in the output can come only from positions that fall outside it.
  Picture img = Make(Blank(200, 100));
  for (std::uint32_t mode : {0u, 2u, 3u}) {
    Picture out(img->CreateRotateImage(2 * kDeg, mode));
    ASSERT_NE(out, nullptr);
    EXPECT_GT(out->GetWidth(), 200u);
    EXPECT_GT(out->GetHeight(), 100);
    const std::uint32_t w = out->GetWidth(), h = static_cast<std::uint32_t>(out->GetHeight());
    for (auto [x, y] : {std::pair{0u, 0u}, {w - 1, 0u}, {0u, h - 1}, {w - 1, h - 1}})
      EXPECT_EQ(*out->GetPixelAddress(x, y), 255) << mode;
    EXPECT_EQ(*out->GetPixelAddress(w / 2, h / 2), 0) << mode;
  }
}

TEST(BmpRotation, Refusals) {
  Picture colour(new CBmpFile);
  ASSERT_EQ(colour->Create(4, 4, 1), kBmpOk);
  Picture grey = Make(Blank(4, 4));
  CBmpFile empty;
  // Each call has one thing wrong: a colour picture, one never created, or an angle that is not a
  // number. The answer is a null pointer, in all four modes.
  for (std::uint32_t mode : {0u, 1u, 2u, 3u}) {
    EXPECT_EQ(colour->CreateRotateImage(0.1, mode), nullptr);
    EXPECT_EQ(empty.CreateRotateImage(0.1, mode), nullptr);
    EXPECT_EQ(grey->CreateRotateImage(std::nan(""), mode), nullptr);
  }
  EXPECT_EQ(grey->CreateRotateImage(0.1, 4), nullptr);
  for (std::uint32_t mode : {0u, 1u, 2u}) {
    EXPECT_EQ(colour->CreateScaleImage(8, 8, mode), nullptr);
    EXPECT_EQ(empty.CreateScaleImage(8, 8, mode), nullptr);
    EXPECT_EQ(grey->CreateScaleImage(0, 8, mode), nullptr);
    EXPECT_EQ(grey->CreateScaleImage(8, 0, mode), nullptr);
  }
  // Mode 3 exists for rotation but is refused for scaling, whose modes end at 2.
  EXPECT_EQ(grey->CreateScaleImage(8, 8, 3), nullptr);
}

TEST(BmpScale, BothModesMatchTheReferenceUpAndDown) {
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {3, 7}, {13, 9}, {100, 100}};
  // 26 x 18 doubles 13 x 9 exactly, while 97 and 211 are primes that give factors without an exact
  // binary form, where the order of the arithmetic shows.
  const std::pair<std::uint32_t, std::uint32_t> targets[] = {{1, 1}, {2, 5}, {7, 3}, {26, 18}, {97, 97}, {203, 211}};
  unsigned seed = 11;
  for (auto [w, h] : sizes) {
    const Grey src = RandomGrey(w, h, seed++);
    Picture img = Make(src);
    for (auto [nw, nh] : targets) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " to " << nw << "x" << nh);
      for (std::uint32_t mode : {0u, 1u, 2u}) {
        Picture out(img->CreateScaleImage(nw, nh, mode));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(bmptest::ToGrey(*out), RefScale(src, nw, nh, mode == 2)) << "mode " << mode;
      }
    }
  }
}

TEST(BmpScale, NearestDoublingFillsEveryPixelFromTheSource) {
  Picture img = Make(Blank(100, 100));
  Picture out(img->CreateScaleImage(200, 200, 2));
  ASSERT_NE(out, nullptr);
  const Grey g = bmptest::ToGrey(*out);
  // RefScale gives 255 for a position outside the source; as this source is black, one 255 would
  // mean that an edge pixel was mapped outside.
  EXPECT_EQ(std::count(g.px.begin(), g.px.end(), 255), 0);
}

TEST(BmpSearch, FindDarkestInColumn) {
  Grey g = Blank(4, 10);
  std::fill(g.px.begin(), g.px.end(), 255);
  Picture white = Make(g);
  // The comparison is strict, so white is not found even with the highest threshold, 255.
  for (std::uint32_t t : {0u, 1u, 128u, 255u}) EXPECT_EQ(white->FindDarkestInColumn(1, 0, 9, t), -1) << t;
  g.px[3 * 4 + 1] = 40;
  g.px[6 * 4 + 1] = 40;
  g.px[8 * 4 + 1] = 10;
  Picture img = Make(g);
  EXPECT_EQ(img->FindDarkestInColumn(1, 0, 8, 50), 3);  // ties: the upper one; yTo is not walked
  // Moving the end from 8 to 9 brings row 8 into the search, and its 10 beats the two 40s.
  EXPECT_EQ(img->FindDarkestInColumn(1, 0, 9, 50), 8);
  EXPECT_EQ(img->FindDarkestInColumn(1, 4, 8, 50), 6);
  EXPECT_EQ(img->FindDarkestInColumn(1, 0, 8, 40), -1);  // not below the threshold
  // Column 4 is just outside a picture 4 wide; the next two calls have an empty range and an end
  // equal to the height. That end is refused although the end row itself is not searched.
  EXPECT_EQ(img->FindDarkestInColumn(4, 0, 8, 50), -1);
  EXPECT_EQ(img->FindDarkestInColumn(1, 5, 5, 50), -1);
  EXPECT_EQ(img->FindDarkestInColumn(1, 0, 10, 50), -1);
  Picture colour(new CBmpFile);
  ASSERT_EQ(colour->Create(4, 10, 1), kBmpOk);
  EXPECT_EQ(colour->FindDarkestInColumn(1, 0, 8, 50), -1);
}

TEST(BmpSearch, FindEdge) {
  Grey g = Blank(6, 5);
  std::fill(g.px.begin(), g.px.end(), 200);
  g.px[1 * 6 + 2] = 10;  // (2, 1)
  g.px[3 * 6 + 2] = 10;  // (2, 3)
  g.px[3 * 6 + 4] = 10;  // (4, 3)
  Picture img = Make(g);
  struct Case {
    // With axis 0 the index is a column and the answer a row, with axis 1 the reverse. fromStart 0
    // searches from the far end: column 2 then gives 3 instead of 1. A dark pixel must lie
    // strictly below the threshold, so 10 is not found with 10, while 201 already takes the 200 at
    // position 0.
    std::uint32_t index, axis, fromStart, threshold;
    std::int32_t want;
  } cases[] = {
      {2, 0, 1, 100, 1}, {2, 0, 0, 100, 3}, {3, 1, 1, 100, 2}, {3, 1, 0, 100, 4}, {7, 1, 1, 100, -1},
      {2, 0, 1, 10, -1}, {6, 0, 1, 100, -1}, {5, 1, 1, 100, -1}, {0, 0, 1, 201, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(img->FindEdge(c.index, c.axis, c.fromStart, c.threshold), c.want)
        << c.index << " " << c.axis << " " << c.fromStart << " " << c.threshold;
}

TEST(BmpCutOut, TrimImage) {
  const Grey src = RandomGrey(11, 13, 3);
  Picture img = Make(src);
  // Both corners belong to the cut, so 10 and 12 cover the full 11 x 13 picture, and columns 2 to
  // 5 below make a width of 4.
  Picture full(img->CreateTrimImage(0, 0, 10, 12));
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(bmptest::ToGrey(*full), src);
  Picture part(img->CreateTrimImage(2, 3, 5, 9));
  ASSERT_NE(part, nullptr);
  ASSERT_EQ(part->GetWidth(), 4u);
  ASSERT_EQ(part->GetHeight(), 7);
  for (std::uint32_t y = 0; y < 7; ++y)
    for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(*part->GetPixelAddress(x, y), src.at(x + 2, y + 3));
  // Equal left and right are refused, although inclusive corners would leave one column; the same
  // holds for equal rows.
  EXPECT_EQ(img->CreateTrimImage(3, 3, 3, 9), nullptr);
  EXPECT_EQ(img->CreateTrimImage(0, 0, 11, 5), nullptr);
  EXPECT_EQ(img->CreateTrimImage(0, 4, 5, 4), nullptr);
  EXPECT_EQ(img->CreateTrimImage(0, 0, 5, 13), nullptr);
  // A colour picture keeps its depth.
  Picture colour(new CBmpFile);
  ASSERT_EQ(colour->Create(5, 4, 1), kBmpOk);
  // Third byte of pixel (3, 2). Cutting from (1, 1) moves it to (2, 1).
  colour->GetPixelAddress(3, 2)[2] = 0x5A;
  Picture cut(colour->CreateTrimImage(1, 1, 4, 3));
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->IsColor(), 1);
  EXPECT_EQ(cut->GetPixelAddress(2, 1)[2], 0x5A);
}

TEST(BmpAverages, RowAndColumnAveragesTruncate) {
  const Grey src = RandomGrey(9, 7, 5);
  Picture img = Make(src);
  // Arguments are left, top, width and height here, not two corners. The horizontal average has
  // one pixel per column, taken over the given rows; the vertical one has one per row.
  Picture horz(img->CreateHorzAverageImage(2, 1, 5, 4));
  ASSERT_NE(horz, nullptr);
  ASSERT_EQ(horz->GetWidth(), 5u);
  ASSERT_EQ(horz->GetHeight(), 1);
  for (std::uint32_t i = 0; i < 5; ++i) {
    unsigned sum = 0;
    for (std::uint32_t y = 1; y < 5; ++y) sum += src.at(2 + i, y);
    EXPECT_EQ(*horz->GetPixelAddress(i, 0), sum / 4) << i;
  }
  Picture vert(img->CreateVertAverageImage(1, 2, 3, 5));
  ASSERT_NE(vert, nullptr);
  ASSERT_EQ(vert->GetWidth(), 1u);
  ASSERT_EQ(vert->GetHeight(), 5);
  for (std::uint32_t j = 0; j < 5; ++j) {
    unsigned sum = 0;
    for (std::uint32_t x = 1; x < 4; ++x) sum += src.at(x, 2 + j);
    EXPECT_EQ(*vert->GetPixelAddress(0, j), sum / 3) << j;
  }
  EXPECT_NE(Picture(img->CreateHorzAverageImage(0, 0, 9, 7)), nullptr);
  // 5 + 5 passes the width of 9, and in the next call 3 + 5 passes the height of 7.
  EXPECT_EQ(img->CreateHorzAverageImage(5, 0, 5, 7), nullptr);
  EXPECT_EQ(img->CreateHorzAverageImage(0, 3, 9, 5), nullptr);
  EXPECT_EQ(img->CreateHorzAverageImage(0, 0, 0, 7), nullptr);
  EXPECT_EQ(img->CreateHorzAverageImage(0, 0, 9, 0), nullptr);
  EXPECT_EQ(img->CreateVertAverageImage(0, 0, 9, 0), nullptr);
  EXPECT_EQ(img->CreateVertAverageImage(0, 0, 0, 7), nullptr);
  // In 32 bits 0xFFFFFFFF + 2 wraps to 1, which would look like a fit; the range check must not be
  // fooled by that.
  EXPECT_EQ(img->CreateVertAverageImage(0xFFFFFFFFu, 0, 2, 7), nullptr);
}

TEST(BmpLines, LineCentres) {
  Grey g = Blank(20, 30);
  std::fill(g.px.begin(), g.px.end(), 220);
  // Dark rows 10 ... 14 of a band from row 3.
  for (std::uint32_t y = 13; y <= 17; ++y)
    for (std::uint32_t x = 0; x < 20; ++x) g.px[y * 20 + x] = 20;
  Picture img = Make(g);
  std::uint32_t at = 0;
  EXPECT_EQ(img->GetHorzLineCenter(&at, 2, 3, 10, 20, 128, 10), kLineFound);
  // The centre is given in picture coordinates: the band starts at row 3, and the middle of its
  // rows 10 and 14 is 12.
  EXPECT_EQ(at, 3u + 12);
  // Width counts as last minus first dark row, 14 - 10 = 4, so a limit of 3 is exceeded and 4 is
  // still accepted.
  EXPECT_EQ(img->GetHorzLineCenter(&at, 2, 3, 10, 20, 128, 3), kLineTooWide);
  EXPECT_EQ(img->GetHorzLineCenter(&at, 2, 3, 10, 20, 128, 4), kLineFound);
  EXPECT_EQ(img->GetHorzLineCenter(&at, 2, 18, 10, 10, 128, 10), kLineNoDarkPixel);
  EXPECT_EQ(img->GetHorzLineCenter(nullptr, 2, 3, 10, 20, 128, 10), kLineBadArgument);
  // 12 + 10 columns pass the width of 20, a bad argument; a width of 0, further down, has its own
  // code because there is nothing to average.
  EXPECT_EQ(img->GetHorzLineCenter(&at, 12, 3, 10, 20, 128, 10), kLineBadArgument);
  EXPECT_EQ(img->GetHorzLineCenter(&at, 2, 3, 10, 20, 128, 10), kLineFound);
  EXPECT_EQ(img->GetHorzLineCenter(&at, 2, 3, 0, 20, 128, 10), kLineNoAverage);

  Grey v = Blank(30, 8);
  std::fill(v.px.begin(), v.px.end(), 220);
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 7; x <= 8; ++x) v.px[y * 30 + x] = 30;
  Picture vimg = Make(v);
  EXPECT_EQ(vimg->GetVertLineCenter(&at, 5, 0, 20, 8, 128, 5), kLineFound);
  // Dark columns 7 and 8 are 2 and 3 within the band; 2.5 is cut to 2.
  EXPECT_EQ(at, 5u + 2);
  EXPECT_EQ(vimg->GetVertLineCenter(&at, 5, 0, 20, 8, 128, 0), kLineTooWide);
  EXPECT_EQ(vimg->GetVertLineCenter(&at, 10, 0, 20, 8, 128, 5), kLineNoDarkPixel);
  EXPECT_EQ(vimg->GetVertLineCenter(&at, 5, 1, 20, 8, 128, 5), kLineBadArgument);
  EXPECT_EQ(vimg->GetVertLineCenter(&at, 5, 0, 20, 0, 128, 5), kLineNoAverage);
}

TEST(BmpLines, LineAngle) {
  EXPECT_DOUBLE_EQ(CBmpFile::GetLineAngle(0, 0, 10, 10), std::numbers::pi / 4);
  // The full circle is covered: a line running left gives pi, and one with falling y a negative
  // angle, so the signs of both differences count.
  EXPECT_DOUBLE_EQ(CBmpFile::GetLineAngle(10, 5, 0, 5), std::numbers::pi);
  EXPECT_DOUBLE_EQ(CBmpFile::GetLineAngle(5, 10, 5, 0), -std::numbers::pi / 2);
  // Coordinates convert as unsigned before the difference.
  EXPECT_DOUBLE_EQ(CBmpFile::GetLineAngle(0, 0, 0xFFFFFFFFu, 0), 0.0);
}
