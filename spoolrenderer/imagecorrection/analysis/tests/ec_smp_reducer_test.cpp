/*
 * Checks the reducer that shrinks source lines into a small RGB24 image, along with the pixel
 * format helpers around it. Most tests follow one path: build two geometries, call Init, attach a
 * conversion buffer or null, then feed synthetic lines and compare the target with values worked
 * out separately. Those values come from a formula for each pixel component, or from converting
 * the same line with ECPix_YccToRgb. The cases cover cropping, averaging, copying, split lines,
 * point mapping and refused input.
 */
#include <cstring>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "spoolrenderer/imagecorrection/analysis/ec_sampling.h"

namespace {

ECSmpGeometry Geo(int32_t w, int32_t h, uint32_t f) { return {w, h, f, 0, 0, 0, 0}; }

// Pixel value of a synthetic source: component c of pixel (x, y).
uint32_t Source16(int x, int y, int c) { return static_cast<uint32_t>((x * 37 + y * 11 + c * 5000) & 0xFFFF); }

// Builds one source line in any of the RGB layouts from the same pixel values. 8-bit layouts keep
// only the high byte, so 0x2212 is stored as 0x22; 16-bit layouts store 0x12 first, then 0x22.
std::vector<uint8_t> Line(uint32_t format, int width, int y) {
  const int bpc = ECPix_BytesPerComponent(format);
  const int bpp = ECPix_BytesPerPixel(format);
  // The filler stays in the unused byte or bytes of four-component layouts, where it would disturb
  // the averages if the reducer read them as colour.
  std::vector<uint8_t> line(static_cast<size_t>(width) * bpp, 0xEE);
  for (int x = 0; x < width; ++x) {
    for (int c = 0; c < 3; ++c) {
      uint8_t* q = &line[static_cast<size_t>(x) * bpp + ECPix_ComponentPosition(format, c) * bpc];
      const uint32_t v = Source16(x, y, c);
      if (bpc == 2) {
        q[0] = static_cast<uint8_t>(v);
        q[1] = static_cast<uint8_t>(v >> 8);
      } else {
        q[0] = static_cast<uint8_t>(v >> 8);
      }
    }
  }
  return line;
}

TEST(EcSmpReducer, FourByThreeIsScaledWithoutCropping) {
  ECSmpReducer r;
  const ECSmpGeometry src = Geo(4000, 3000, EC_PIX_RGB24);
  const ECSmpGeometry dst = Geo(320, 240, EC_PIX_RGB24);
  ASSERT_EQ(ECSmp_ReducerInit(&r, &src, &dst), 0);
  ASSERT_EQ(ECSmp_ReducerAttach(&r, nullptr), 0);
  EXPECT_EQ(r.scaling, 1);
  EXPECT_EQ(r.source.top + r.source.bottom + r.source.left + r.source.right, 0);
  std::vector<uint8_t> target(320 * 240 * 3, 0);
  std::vector<int> used;
  for (int y = 0; y < 3000; ++y) {
    const std::vector<uint8_t> line = Line(EC_PIX_RGB24, 4000, y);
    ECSmpLineResult res{};
    const int rc = ECSmp_ReducerFeedLine(&r, line.data(), target.data(), y, 0, 4000, &res);
    ASSERT_GE(rc, 0);
    if (rc == 1) {
      // The check comes before the push, so it demands that target rows arrive in order and
      // without gaps.
      EXPECT_EQ(res.line, static_cast<int>(used.size()));
      EXPECT_EQ(res.column, 0);
      EXPECT_EQ(res.count, 320);
      used.push_back(y);
      if (y == 13) {
        // Column widths 12 or 13 and the 8-bit average of each.
        int x = 0;
        for (int c = 0; c < 320; ++c) {
          int n = 0;
          uint32_t sum[3] = {0, 0, 0};
          // The column is computed in 8-bit fixed point. Pixel 12 gives 245 >> 8 = 0 and pixel 13
          // gives 266 >> 8 = 1, so column 0 averages 13 pixels; column 1 covers pixels 13 to 24
          // and averages 12.
          while (x < 4000 && std::min(319, (320 * x * 256 / 4000) >> 8) == c) {
            for (int k = 0; k < 3; ++k) sum[k] += line[x * 3 + k] * 256u;
            ++x;
            ++n;
          }
          ASSERT_TRUE(n == 12 || n == 13) << c;
          for (int k = 0; k < 3; ++k) EXPECT_EQ(target[(1 * 320 + c) * 3 + k], (sum[k] / n) >> 8) << c;
        }
      }
    }
  }
  ASSERT_EQ(used.size(), 240u);
  // The step is 3000 / 240 = 12.5 lines, and row n takes the first line at or after 12.5 n: 12.5
  // becomes 13 and 37.5 becomes 38. Other lines do not contribute to the target.
  EXPECT_EQ((std::vector<int>(used.begin(), used.begin() + 5)), (std::vector<int>{0, 13, 25, 38, 50}));
}

TEST(EcSmpReducer, GeometryTable) {
  // The source is cropped to the target's 4:3 shape. A 3000 x 3000 source keeps 2250 lines and
  // loses 375 at each end; an odd remainder goes to the bottom or right, as with 321 x 240 and 641
  // x 481. Equal sizes still count as scaling when the source has 16 bits per component. Sources
  // smaller than the target, gray sources and four-component targets are refused.
  struct Case {
    int32_t w, h;
    uint32_t src, dst;
    int rc;
    int top, bottom, left, right, scaling;
  } cases[] = {
      {3000, 3000, EC_PIX_RGB24, EC_PIX_RGB24, 0, 375, 375, 0, 0, 1},
      {321, 240, EC_PIX_RGB24, EC_PIX_RGB24, 0, 0, 0, 0, 1, 0},
      {300, 200, EC_PIX_RGB24, EC_PIX_RGB24, EC_SMP_REFUSED, 0, 0, 0, 0, 0},
      {640, 480, EC_PIX_GRAY8, EC_PIX_RGB24, EC_SMP_REFUSED, 0, 0, 0, 0, 0},
      {640, 480, EC_PIX_GRAY16, EC_PIX_RGB24, EC_SMP_REFUSED, 0, 0, 0, 0, 0},
      {640, 480, EC_PIX_RGB24, EC_PIX_XRGB32, EC_SMP_REFUSED, 0, 0, 0, 0, 0},
      {640, 480, EC_PIX_RGB24, EC_PIX_BGRX32, EC_SMP_REFUSED, 0, 0, 0, 0, 0},
      {640, 480, EC_PIX_RGB24, EC_PIX_XRGB64, EC_SMP_REFUSED, 0, 0, 0, 0, 0},
      {640, 480, EC_PIX_RGB24, EC_PIX_BGRX64, EC_SMP_REFUSED, 0, 0, 0, 0, 0},
      {320, 240, EC_PIX_RGB48, EC_PIX_RGB24, 0, 0, 0, 0, 0, 1},
      {641, 481, EC_PIX_RGB24, EC_PIX_RGB24, 0, 0, 1, 0, 0, 1},
  };
  for (const Case& c : cases) {
    ECSmpReducer r;
    const ECSmpGeometry src = Geo(c.w, c.h, c.src);
    const ECSmpGeometry dst = Geo(320, 240, c.dst);
    ASSERT_EQ(ECSmp_ReducerInit(&r, &src, &dst), c.rc) << c.w << "x" << c.h;
    // After a refusal only the return code is checked, not the reducer's fields.
    if (c.rc != 0) continue;
    EXPECT_EQ(r.source.top, c.top);
    EXPECT_EQ(r.source.bottom, c.bottom);
    EXPECT_EQ(r.source.left, c.left);
    EXPECT_EQ(r.source.right, c.right);
    EXPECT_EQ(r.scaling, c.scaling);
  }
}

TEST(EcSmpReducer, OddColumnIsCroppedAndLinesCopied) {
  ECSmpReducer r;
  const ECSmpGeometry src = Geo(321, 240, EC_PIX_BGR24);
  const ECSmpGeometry dst = Geo(320, 240, EC_PIX_RGB24);
  ASSERT_EQ(ECSmp_ReducerInit(&r, &src, &dst), 0);
  ASSERT_EQ(ECSmp_ReducerAttach(&r, nullptr), 0);
  // Once the extra column is cropped the sizes match, so lines are copied instead of averaged,
  // with BGR still reordered to RGB.
  ASSERT_EQ(r.copy, 1);
  std::vector<uint8_t> target(320 * 240 * 3, 0);
  for (int y = 0; y < 240; ++y) {
    const std::vector<uint8_t> line = Line(EC_PIX_BGR24, 321, y);
    // The span covers all 321 source pixels, including the cropped one. With equal heights each
    // line must yield a row, and the result pointer may be null.
    ASSERT_EQ(ECSmp_ReducerFeedLine(&r, line.data(), target.data(), y, 0, 321, nullptr), 1);
  }
  for (int y : {0, 117, 239})
    for (int x : {0, 160, 319})
      for (int c = 0; c < 3; ++c) EXPECT_EQ(target[(y * 320 + x) * 3 + c], Source16(x, y, c) >> 8);
}

TEST(EcSmpReducer, SixteenBitSourceKeepsHighByteOfAverage) {
  ECSmpReducer r;
  const ECSmpGeometry src = Geo(640, 480, EC_PIX_RGB48);
  const ECSmpGeometry dst = Geo(320, 240, EC_PIX_RGB24);
  ASSERT_EQ(ECSmp_ReducerInit(&r, &src, &dst), 0);
  ASSERT_EQ(ECSmp_ReducerAttach(&r, nullptr), 0);
  std::vector<uint8_t> target(320 * 240 * 3, 0);
  const std::vector<uint8_t> line = Line(EC_PIX_RGB48, 640, 2);
  ASSERT_EQ(ECSmp_ReducerFeedLine(&r, line.data(), target.data(), 2, 0, 640, nullptr), 1);
  for (int x = 0; x < 320; ++x)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(target[(320 + x) * 3 + c], ((Source16(2 * x, 2, c) + Source16(2 * x + 1, 2, c)) / 2) >> 8) << x;
}

TEST(EcSmpReducer, SpansAndLinesOutsideTheSourceAreRefused) {
  ECSmpReducer r;
  const ECSmpGeometry src = Geo(640, 480, EC_PIX_RGB24);
  const ECSmpGeometry dst = Geo(320, 240, EC_PIX_RGB24);
  ASSERT_EQ(ECSmp_ReducerInit(&r, &src, &dst), 0);
  std::vector<uint8_t> line(700 * 3), target(320 * 240 * 3);
  // 600 + 41 is one pixel past the width of 640. The span is refused as a whole, not shortened.
  EXPECT_EQ(ECSmp_ReducerFeedLine(&r, line.data(), target.data(), 0, 600, 41, nullptr), EC_SMP_REFUSED);
  EXPECT_EQ(ECSmp_ReducerFeedLine(&r, line.data(), target.data(), 480, 0, 640, nullptr), EC_SMP_REFUSED);
  EXPECT_EQ(ECSmp_ReducerFeedLine(&r, line.data(), target.data(), -1, 0, 640, nullptr), EC_SMP_REFUSED);
  EXPECT_EQ(ECSmp_ReducerFeedLine(&r, line.data(), target.data(), 1, 0, 640, nullptr), 0);
  // A copied reducer is no reducer.
  ECSmpReducer copy = r;
  // All three entry points reject the copy, so a reducer has to be used in the object that Init
  // filled.
  EXPECT_EQ(ECSmp_ReducerFeedLine(&copy, line.data(), target.data(), 0, 0, 640, nullptr), EC_SMP_BAD_REDUCER);
  EXPECT_EQ(ECSmp_ReducerAttach(&copy, nullptr), EC_SMP_BAD_REDUCER);
  ECSmpPoint p{0, 0}, q{};
  EXPECT_EQ(ECSmp_MapPoint(&copy, &p, &q), EC_SMP_BAD_REDUCER);
}

TEST(EcSmpReducer, SplitSpansGiveTheSameLine) {
  ECSmpReducer r;
  const ECSmpGeometry src = Geo(960, 720, EC_PIX_RGB24);
  const ECSmpGeometry dst = Geo(320, 240, EC_PIX_RGB24);
  ASSERT_EQ(ECSmp_ReducerInit(&r, &src, &dst), 0);
  std::vector<uint8_t> whole(320 * 240 * 3), split(320 * 240 * 3);
  const std::vector<uint8_t> line = Line(EC_PIX_RGB24, 960, 3);
  ASSERT_EQ(ECSmp_ReducerFeedLine(&r, line.data(), whole.data(), 3, 0, 960, nullptr), 1);
  ECSmpLineResult res{};
  // The cut at 480 lies on a column boundary, since three source pixels make one column: 480 / 3 =
  // 160. No average is therefore shared between the two calls.
  ASSERT_EQ(ECSmp_ReducerFeedLine(&r, line.data(), split.data(), 3, 0, 480, &res), 1);
  EXPECT_EQ(res.count, 160);
  // The pointer addresses the first pixel of the span, not the start of the line, while x tells
  // where that span sits in the source.
  ASSERT_EQ(ECSmp_ReducerFeedLine(&r, line.data() + 480 * 3, split.data(), 3, 480, 480, &res), 1);
  EXPECT_EQ(res.column, 160);
  EXPECT_EQ(res.line, 1);
  EXPECT_EQ(whole, split);
}

TEST(EcSmpReducer, MapPointReturnsToTheFittedArea) {
  ECSmpReducer r;
  const ECSmpGeometry src = Geo(3000, 3000, EC_PIX_RGB24);
  const ECSmpGeometry dst = Geo(320, 240, EC_PIX_RGB24);
  ASSERT_EQ(ECSmp_ReducerInit(&r, &src, &dst), 0);
  struct Case {
    ECSmpPoint in, out;
  } cases[] = {{{0, 0}, {0, 375}}, {{320, 240}, {3000, 2625}}, {{160, 120}, {1500, 1500}}, {{1, 1}, {9, 384}}};
  for (const Case& c : cases) {
    ECSmpPoint out{};
    ASSERT_EQ(ECSmp_MapPoint(&r, &c.in, &out), 0);
    EXPECT_EQ(out.x, c.out.x) << c.in.x;
    EXPECT_EQ(out.y, c.out.y) << c.in.y;
  }
}

TEST(EcSmpReducer, YccSourceIsConvertedBeforeAveraging) {
  ECSmpReducer r;
  const ECSmpGeometry src = Geo(640, 480, EC_PIX_YCC24);
  const ECSmpGeometry dst = Geo(320, 240, EC_PIX_RGB24);
  ASSERT_EQ(ECSmp_ReducerInit(&r, &src, &dst), 0);
  std::vector<uint8_t> buffer(3 * 320 * 240);
  ASSERT_EQ(ECSmp_ReducerAttach(&r, buffer.data()), 0);
  ASSERT_NE(r.converter, nullptr);
  std::vector<uint8_t> line(640 * 3), rgb(640 * 3), target(320 * 240 * 3);
  for (int x = 0; x < 640; ++x) {
    // x / 3 stays below 256 for 640 pixels and makes some neighbouring pairs differ, so that the
    // averages are put to the test.
    line[x * 3] = static_cast<uint8_t>(x / 3);
    line[x * 3 + 1] = 128;
    line[x * 3 + 2] = 128;
  }
  ASSERT_EQ(ECPix_YccToRgb(rgb.data(), line.data(), 640, 8), 0);
  ASSERT_EQ(ECSmp_ReducerFeedLine(&r, line.data(), target.data(), 0, 0, 640, nullptr), 1);
  for (int x = 0; x < 320; ++x)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(target[x * 3 + c], ((rgb[2 * x * 3 + c] + rgb[(2 * x + 1) * 3 + c]) * 256 / 2) >> 8);
  ECSmp_ReducerRelease(&r);
}

TEST(EcSmpFormat, NamesAndLineConversion) {
  uint32_t d = 0;
  int32_t bits = 0;
  EXPECT_EQ(ECSmp_ParsePixelFormat("XBGR64", &d, &bits), 0);
  EXPECT_EQ(d, 0x24113213u);
  EXPECT_EQ(bits, 64);
  // A name must match in full: one cut short or carrying an extra digit is rejected, just like
  // null.
  EXPECT_EQ(ECSmp_ParsePixelFormat("RGB2", &d, &bits), -1);
  EXPECT_EQ(ECSmp_ParsePixelFormat("RGB240", &d, &bits), -1);
  EXPECT_EQ(ECSmp_ParsePixelFormat(nullptr, &d, &bits), -1);
  const uint8_t bgr[6] = {1, 2, 3, 4, 5, 6};
  uint8_t out[6] = {};
  ASSERT_EQ(ECPix_ConvertLine(EC_PIX_BGR24, EC_PIX_RGB24, 2, bgr, out), 0);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
  // Line conversion handles the 3-byte reordering above but refuses a layout with a fourth
  // component; such sources reach RGB24 through the reducer instead.
  EXPECT_EQ(ECPix_ConvertLine(EC_PIX_RGBX32, EC_PIX_RGB24, 1, bgr, out), -1);
}

// Every RGB-family layout reduces to what RGB24 or RGB48 of the same
// pixels gives; 3-byte layouts of the sampling size are copied.
TEST(EcSmpReducer, EveryRgbLayoutFollowsTheSameRules) {
  // Uses EXPECT rather than ASSERT because the fatal macros cannot be used in a function that
  // returns a value.
  auto reduce = [](uint32_t format, int w, int h) {
    ECSmpReducer r;
    const ECSmpGeometry src = Geo(w, h, format);
    const ECSmpGeometry dst = Geo(320, 240, EC_PIX_RGB24);
    std::vector<uint8_t> target(320 * 240 * 3, 0);
    EXPECT_EQ(ECSmp_ReducerInit(&r, &src, &dst), 0);
    EXPECT_EQ(ECSmp_ReducerAttach(&r, nullptr), 0);
    for (int y = 0; y < h; ++y) {
      const std::vector<uint8_t> line = Line(format, w, y);
      EXPECT_GE(ECSmp_ReducerFeedLine(&r, line.data(), target.data(), y, 0, w, nullptr), 0);
    }
    return target;
  };
  // Narrow and wide layouts need separate references, since cutting to 8 bits before averaging can
  // change the result. 511 and 513 average to 512, high byte 2, while their high bytes 1 and 2
  // average to 1.
  const uint32_t narrow[] = {EC_PIX_BGR24, EC_PIX_RGBX32, EC_PIX_BGRX32, EC_PIX_XRGB32, EC_PIX_XBGR32};
  const uint32_t wide[] = {EC_PIX_BGR48, EC_PIX_RGBX64, EC_PIX_BGRX64, EC_PIX_XRGB64, EC_PIX_XBGR64};
  // The first size takes the copy path for 3-byte layouts. The second keeps 500 x 375 pixels and
  // scales by 1.5625, so it exercises cropping and uneven column widths together.
  for (const auto& size : {std::pair{320, 240}, std::pair{500, 400}}) {
    const std::vector<uint8_t> rgb24 = reduce(EC_PIX_RGB24, size.first, size.second);
    const std::vector<uint8_t> rgb48 = reduce(EC_PIX_RGB48, size.first, size.second);
    for (uint32_t f : narrow) EXPECT_EQ(reduce(f, size.first, size.second), rgb24) << std::hex << f;
    for (uint32_t f : wide) EXPECT_EQ(reduce(f, size.first, size.second), rgb48) << std::hex << f;
  }
}

TEST(EcSmpReducer, SixteenBitYccNeedsItsBufferAndIsConverted) {
  ECSmpReducer r;
  const ECSmpGeometry src = Geo(640, 480, EC_PIX_YCC48);
  const ECSmpGeometry dst = Geo(320, 240, EC_PIX_RGB24);
  ASSERT_EQ(ECSmp_ReducerInit(&r, &src, &dst), 0);
  // A YCC source cannot be attached without a buffer. The refusal leaves the reducer usable, and
  // the next Attach succeeds on it.
  EXPECT_EQ(ECSmp_ReducerAttach(&r, nullptr), EC_SMP_REFUSED);
  std::vector<uint8_t> buffer(6 * 320 * 240);
  ASSERT_EQ(ECSmp_ReducerAttach(&r, buffer.data()), 0);
  std::vector<uint16_t> line(640 * 3), rgb(640 * 3);
  for (int x = 0; x < 640; ++x) {
    // The largest value is 639 * 100 = 63900, which still fits in 16 bits.
    line[x * 3] = static_cast<uint16_t>(x * 100);
    line[x * 3 + 1] = 30000;
    line[x * 3 + 2] = 36000;
  }
  ASSERT_EQ(ECPix_YccToRgb(rgb.data(), line.data(), 640, 16), 0);
  std::vector<uint8_t> target(320 * 240 * 3);
  ASSERT_EQ(ECSmp_ReducerFeedLine(&r, line.data(), target.data(), 4, 0, 640, nullptr), 1);
  for (int x = 0; x < 320; ++x)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(target[(2 * 320 + x) * 3 + c], ((rgb[2 * x * 3 + c] + rgb[(2 * x + 1) * 3 + c]) / 2) >> 8) << x;
  ECSmp_ReducerRelease(&r);
}

// A YCC source reduces like its RGB conversion, also when a line runs
// through the conversion buffer in several pieces (a 4 x 3 target holds 12).
TEST(EcSmpReducer, YccReducesLikeItsRgbConversion) {
  // The uint32_t casts give both tuples the same type, which the braced list needs to be deduced.
  for (const auto& [ycc, rgb_format, bytes] : {std::tuple{uint32_t(EC_PIX_YCC24), uint32_t(EC_PIX_RGB24), 3},
                                              std::tuple{uint32_t(EC_PIX_YCC48), uint32_t(EC_PIX_RGB48), 6}}) {
    // With the 4 x 3 target the buffer holds 12 pixels, so a 640-pixel line needs 54 pieces. Each
    // column averages 160 pixels, which is not a multiple of 12, so sums have to carry over from
    // one piece to the next.
    for (const auto& [tw, th] : {std::pair{4, 3}, std::pair{320, 240}}) {
      ECSmpReducer a, b;
      const ECSmpGeometry src_ycc = Geo(640, 480, ycc), src_rgb = Geo(640, 480, rgb_format);
      const ECSmpGeometry dst = Geo(tw, th, EC_PIX_RGB24);
      std::vector<uint8_t> buffer(static_cast<size_t>(bytes) * tw * th);
      ASSERT_EQ(ECSmp_ReducerInit(&a, &src_ycc, &dst), 0);
      ASSERT_EQ(ECSmp_ReducerAttach(&a, buffer.data()), 0);
      ASSERT_EQ(ECSmp_ReducerInit(&b, &src_rgb, &dst), 0);
      ASSERT_EQ(ECSmp_ReducerAttach(&b, nullptr), 0);
      std::vector<uint8_t> ta(static_cast<size_t>(tw) * th * 3), tb(ta.size());
      for (int y = 0; y < 480; ++y) {
        const std::vector<uint8_t> line = Line(rgb_format, 640, y);  // read as Y, Cb, Cr
        std::vector<uint8_t> rgb(line.size());
        ASSERT_EQ(ECPix_YccToRgb(rgb.data(), line.data(), 640, bytes == 3 ? 8 : 16), 0);
        // Comparing the return codes as well makes sure that both reducers pick the same source
        // lines, not merely that the final images agree.
        ASSERT_EQ(ECSmp_ReducerFeedLine(&a, line.data(), ta.data(), y, 0, 640, nullptr),
                  ECSmp_ReducerFeedLine(&b, rgb.data(), tb.data(), y, 0, 640, nullptr));
      }
      EXPECT_EQ(ta, tb) << bytes << " " << tw;
      ECSmp_ReducerRelease(&a);
    }
  }
}

}  // namespace
