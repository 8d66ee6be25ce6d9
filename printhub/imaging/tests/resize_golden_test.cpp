// Hand-computed results of the scaler on small images, and its rules for
// methods, sizes, angles, windows and the order of calls.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "printhub/imaging/image_resize.h"
#include "printhub/imaging/resize_context.h"
#include "printhub/imaging/resize_kernels.h"
#include "printhub/imaging/tests/resize_reference.h"

namespace {

using zel::test::LibraryResize;
using zel::test::ResizeJob;

constexpr std::uint32_t kGray8 = 0x01080000u;  // one 8-bit channel
constexpr std::uint32_t kGray16 = 0x01100000u;  // one 16-bit channel

using Rows = std::vector<std::vector<int>>;

std::vector<std::uint8_t> Flatten(const Rows& rows) {
  std::vector<std::uint8_t> out;
  for (const auto& r : rows)
    for (int v : r) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

ResizeJob Gray(int sw, int sh, int dw, int dh, int method) {
  ResizeJob job;
  job.source = ResizeSize{sw, sh, sw};
  job.destination = ResizeSize{dw, dh, 0};
  job.format = kGray8;
  job.method = method;
  return job;
}

// Runs the job in push and in pull mode; both must give `expected`.
void ExpectBoth(const Rows& source, const ResizeJob& job, const Rows& expected) {
  const auto image = Flatten(source);
  EXPECT_EQ(LibraryResize(image.data(), job, false), Flatten(expected)) << "push";
  EXPECT_EQ(LibraryResize(image.data(), job, true), Flatten(expected)) << "pull";
}

TEST(ResizeKernels, FixedRowsAndRules) {
  const auto& k = kResizeKernels.kernel;
  struct Fixed {
    int kernel, row;
    std::int16_t w[4];
  };
  const Fixed fixed[] = {
      {0, 25, {-30, 696, 377, -19}},   {0, 39, {-19, 377, 696, -30}},
      {1, 1, {-8, 1023, 9, 0}},        {1, 29, {-69, 641, 509, -57}},
      {1, 35, {-57, 509, 641, -69}},   {1, 63, {0, 9, 1023, -8}},
      {2, 1, {-16, 1024, 26, -10}},    {2, 8, {-120, 1016, 205, -77}},
      {2, 16, {-217, 985, 410, -154}}, {2, 24, {-276, 916, 614, -230}},
      {2, 32, {-284, 796, 796, -284}},
      // By the rule: t = 1/4, a = -0.2 gives 1024 W(s) = -28.8, 873.6,
      // 188.8, -9.6 for s = 1.25, 0.25, 0.75, 1.75: -29, 874, 189, -10.
      {0, 16, {-29, 874, 189, -10}},   {0, 32, {-26, 538, 538, -26}},
      {1, 16, {-72, 888, 232, -24}},   {1, 32, {-64, 576, 576, -64}},
      {0, 1, {-3, 1023, 4, 0}},
  };
  for (const Fixed& f : fixed)
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(k[f.kernel][f.row][i], f.w[i]) << "kernel " << f.kernel << " row " << f.row;
  for (int n = 0; n < kResizeKernelCount; ++n) {
    EXPECT_EQ(k[n][0][0], 0);
    EXPECT_EQ(k[n][0][1], 1024);
    for (int p = 1; p < 64; ++p) {
      EXPECT_EQ(k[n][p][0] + k[n][p][1] + k[n][p][2] + k[n][p][3], 1024);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(k[n][64 - p][i], k[n][p][3 - i]) << n << " " << p;
    }
  }
  // Kernel 2 is smooth between its fixed rows and sharpens down to about -0.28.
  for (int i = 0; i < 4; ++i)
    for (int p = 1; p < 63; ++p)
      EXPECT_LE(std::abs(k[2][p + 1][i] - 2 * k[2][p][i] + k[2][p - 1][i]), 2) << p;
  int lowest = 0;
  for (int p = 0; p < 64; ++p) lowest = std::min<int>(lowest, k[2][p][0]);
  EXPECT_EQ(lowest, -288);
}

TEST(ResizeGolden, NearestUpAndDown) {
  // Column i takes source column i * W / D_w, line j source row j * H / D_h.
  ExpectBoth({{10, 20}, {30, 40}}, Gray(2, 2, 4, 4, 0),
             {{10, 10, 20, 20}, {10, 10, 20, 20}, {30, 30, 40, 40}, {30, 30, 40, 40}});
  // 6 x 4 to 4 x 4: columns 0, 1, 3, 4.
  ExpectBoth({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {13, 14, 15, 16, 17, 18}, {19, 20, 21, 22, 23, 24}},
             Gray(6, 4, 4, 4, 0),
             {{1, 2, 4, 5}, {7, 8, 10, 11}, {13, 14, 16, 17}, {19, 20, 22, 23}});
}

TEST(ResizeGolden, SmallDestinationAndEqualSizeUseNearest) {
  // Bicubic asked, destination 3 wide: nearest (columns 0, 1, 3 of 5).
  ExpectBoth({{0, 50, 100, 150, 200}, {10, 60, 110, 160, 210}, {20, 70, 120, 170, 220},
              {30, 80, 130, 180, 230}},
             Gray(5, 4, 3, 4, 4), {{0, 50, 150}, {10, 60, 160}, {20, 70, 170}, {30, 80, 180}});
  // Equal sizes: a plain copy whatever the method.
  const Rows same = {{0, 255, 0, 255}, {255, 0, 255, 0}, {9, 99, 199, 250}, {1, 2, 3, 4}};
  for (int method = 0; method <= 6; ++method) ExpectBoth(same, Gray(4, 4, 4, 4, method), same);
}

TEST(ResizeGolden, Bilinear) {
  // Columns and rows: i * 1024 / 3 = 0, 341, 682, 1024, i.e. (X, f) = (0, 0),
  // (0, 341), (0, 682), (1, 0). Line 1, column 1: top = 0 * 683 + 100 * 341 =
  // 34100, bottom = 200 * 683 + 40 * 341 = 150240, (34100 * 683 + 150240 *
  // 341 + 2^19) >> 20 = 71.
  ExpectBoth({{0, 100}, {200, 40}}, Gray(2, 2, 4, 4, 1),
             {{0, 33, 67, 100}, {67, 71, 76, 80}, {133, 109, 84, 60}, {200, 147, 93, 40}});
}

// 4 x 2 to 13 x 5: columns at i * 192 / 12 = 16 i and lines at 16 j, so every
// fraction is 0, 16, 32 or 48 (kernel rows fixed for kernel 2 as well).
// Line 0 has row fraction 0, so v = 1024 x row 0; column 1 of kernel 2 is
// X = 0, f = 16 over v[-1] = v[0], v[0], v[1], v[2]:
// (1024 (-217 * 20 + 985 * 20 + 410 * 60 - 154 * 180) + 2^19) >> 20 = 12.
// Line 4, column 10 (X = 2, f = 32, weights -284, 796, 796, -284 over
// 130, 40, 0, 0): (1024 (-36920 + 31840) + 2^19) >> 20 = -5, limited to 0.
TEST(ResizeGolden, BicubicKernels) {
  const Rows source = {{20, 60, 180, 240}, {250, 130, 40, 0}};
  const Rows k0 = {{20, 26, 37, 50, 60, 82, 119, 158, 180, 194, 213, 231, 240},
                   {60, 61, 64, 68, 72, 87, 113, 140, 156, 165, 179, 191, 198},
                   {135, 128, 115, 102, 95, 96, 101, 107, 110, 112, 115, 118, 120},
                   {210, 194, 165, 135, 118, 106, 89, 74, 64, 59, 52, 45, 42},
                   {250, 230, 192, 154, 130, 111, 83, 56, 40, 30, 18, 6, 0}};
  const Rows k1 = {{20, 25, 33, 43, 60, 86, 119, 152, 180, 201, 218, 231, 240},
                   {67, 66, 66, 67, 74, 90, 111, 133, 152, 165, 176, 185, 191},
                   {135, 127, 114, 102, 95, 95, 99, 105, 110, 113, 116, 118, 120},
                   {203, 187, 162, 137, 116, 100, 88, 77, 68, 61, 56, 52, 49},
                   {250, 228, 196, 161, 130, 104, 80, 58, 40, 26, 14, 6, 0}};
  const Rows k2 = {{20, 12, 7, 25, 60, 89, 114, 143, 180, 220, 243, 243, 240},
                   {78, 67, 59, 63, 78, 89, 102, 121, 145, 168, 181, 181, 180},
                   {135, 123, 111, 102, 95, 89, 89, 98, 110, 116, 119, 120, 120},
                   {193, 178, 163, 140, 113, 88, 76, 76, 75, 63, 57, 58, 60},
                   {250, 234, 215, 179, 130, 88, 63, 53, 40, 11, 0, 0, 0}};
  ExpectBoth(source, Gray(4, 2, 13, 5, 2), k0);
  ExpectBoth(source, Gray(4, 2, 13, 5, 3), k1);
  ExpectBoth(source, Gray(4, 2, 13, 5, 4), k2);
  // Methods 5 and 6 are kernel 0 (no pre-reduction at this size).
  ExpectBoth(source, Gray(4, 2, 13, 5, 5), k0);
  ExpectBoth(source, Gray(4, 2, 13, 5, 6), k0);
}

// A 3 x 2 RGB image whose pixel (x, y) is (10 x + y, 100 + x, 200 + y).
std::vector<std::uint8_t> Rgb3x2() {
  std::vector<std::uint8_t> image;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      image.push_back(static_cast<std::uint8_t>(10 * x + y));
      image.push_back(static_cast<std::uint8_t>(100 + x));
      image.push_back(static_cast<std::uint8_t>(200 + y));
    }
  return image;
}

// Pixels as (x, y) of the source, in output order.
std::vector<std::uint8_t> Pixels(const std::vector<std::pair<int, int>>& xy) {
  std::vector<std::uint8_t> out;
  for (auto [x, y] : xy) {
    out.push_back(static_cast<std::uint8_t>(10 * x + y));
    out.push_back(static_cast<std::uint8_t>(100 + x));
    out.push_back(static_cast<std::uint8_t>(200 + y));
  }
  return out;
}

// Equal sizes make every method nearest, so the output is the rotated image.
TEST(ResizeGolden, RotationTurnsClockwise) {
  const auto image = Rgb3x2();
  ResizeJob job;
  job.source = ResizeSize{3, 2, 9};
  job.destination = ResizeSize{3, 2, 0};
  job.method = 5;
  // A quarter turn clockwise: 2 columns, 3 lines; the top line is source
  // column 0 read from the last row up.
  job.angle = 9000;
  EXPECT_EQ(LibraryResize(image.data(), job, true),
            Pixels({{0, 1}, {0, 0}, {1, 1}, {1, 0}, {2, 1}, {2, 0}}));
  job.angle = 18000;
  EXPECT_EQ(LibraryResize(image.data(), job, true),
            Pixels({{2, 1}, {1, 1}, {0, 1}, {2, 0}, {1, 0}, {0, 0}}));
  job.angle = 27000;
  EXPECT_EQ(LibraryResize(image.data(), job, true),
            Pixels({{2, 0}, {2, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}}));
  job.angle = 0;
  EXPECT_EQ(LibraryResize(image.data(), job, true),
            Pixels({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
}

TEST(ResizeGolden, RotatedWindowAndScaling) {
  // 2 x 2 gray, turned a quarter and scaled to 4 x 4 bilinear: the rotated
  // source is ((30, 10), (40, 20)); then the bilinear table of the test above.
  const std::vector<std::uint8_t> image = {10, 20, 30, 40};
  ResizeJob job = Gray(2, 2, 4, 4, 1);
  job.angle = 9000;
  job.has_window = true;
  job.window = ResizeRect{1, 2, 2, 2};
  // Full result rows: (30, 23, 17, 10), (33, 27, 20, 13), (37, 30, 23, 17),
  // (40, 33, 27, 20); the window takes columns 1, 2 of lines 2, 3.
  EXPECT_EQ(LibraryResize(image.data(), job, true), (std::vector<std::uint8_t>{30, 23, 33, 27}));
  job.has_window = false;
  EXPECT_EQ(LibraryResize(image.data(), job, true),
            (std::vector<std::uint8_t>{30, 23, 17, 10, 33, 27, 20, 13, 37, 30, 23, 17, 40, 33, 27, 20}));
}

TEST(ResizeGolden, WindowOfTheDestination) {
  // 4 x 4 nearest copy with the window (1, 1, 2, 2).
  const Rows source = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
  ResizeJob job = Gray(4, 4, 4, 4, 0);
  job.has_window = true;
  job.window = ResizeRect{1, 1, 2, 2};
  ExpectBoth(source, job, {{6, 7}, {10, 11}});
  // Bicubic 2 x 2 to 5 x 5 (fractions 0, 16, 32, 48), window on the last
  // column and lines 3 to 4: the corner pixel equals the source corner.
  ResizeJob cubic = Gray(2, 2, 5, 5, 2);
  cubic.has_window = true;
  cubic.window = ResizeRect{4, 3, 1, 2};
  ExpectBoth({{10, 200}, {90, 30}}, cubic, {{60}, {30}});
}

TEST(ResizeGolden, PreReductionAveragesBlocks) {
  // 123 x 123 to 61 x 61 with method 5: factor (123 - 1) / 61 = 2, reduced to
  // 61 x 61, so the bicubic step copies; each pixel is the truncated mean of
  // a 2 x 2 block, and row and column 122 are never read.
  std::vector<std::uint8_t> image(123 * 123 * 3);
  for (int y = 0; y < 123; ++y)
    for (int x = 0; x < 123; ++x)
      for (int c = 0; c < 3; ++c)
        image[(y * 123 + x) * 3 + c] = static_cast<std::uint8_t>((x * 7 + y * 12 + c * 50) % 256);
  image[(122 * 123 + 5) * 3] = 255;  // row 122 is not read
  image[(5 * 123 + 122) * 3] = 255;  // nor is column 122
  ResizeJob job;
  job.source = ResizeSize{123, 123, 369};
  job.destination = ResizeSize{61, 61, 0};
  job.method = 5;
  for (bool pull : {false, true}) {
    const auto out = LibraryResize(image.data(), job, pull);
    ASSERT_EQ(out.size(), 61u * 61u * 3u);
    auto at = [&](int x, int y, int c) { return out[(y * 61 + x) * 3 + c]; };
    EXPECT_EQ(at(0, 0, 0), 9);     // (0 + 7 + 12 + 19) / 4 = 9.5
    EXPECT_EQ(at(1, 0, 1), 73);    // (64 + 71 + 76 + 83) / 4 = 73.5
    EXPECT_EQ(at(17, 5, 2), 211);  // (202 + 209 + 214 + 221) / 4 = 211.5
    EXPECT_EQ(at(60, 60, 0), 241);  // (232 + 239 + 244 + 251) / 4 = 241.5
    EXPECT_EQ(at(2, 0, 0), 37);    // (28 + 35 + 40 + 47) / 4 = 37.5
  }
}

TEST(ResizeGolden, PreReductionSizes) {
  // The example of 1000 x 800 to 300 x 200: factors 999 / 300 = 3 and
  // 799 / 200 = 3, reduced to 333 x 266.
  ResizeContext* ctx = nullptr;
  ASSERT_EQ(ResizeCreate(&ctx), EXCOM_ERR_SUCCESS);
  ResizeSize src{1000, 800, 3000}, dst{300, 200, 0};
  ASSERT_EQ(ResizeStart(&src, &dst, kResizeFormatRgb8, 5, ctx), EXCOM_ERR_SUCCESS);
  ASSERT_NE(ctx->reducer, nullptr);
  EXPECT_EQ(ctx->reducer->horizontal_factor, 3);
  EXPECT_EQ(ctx->reducer->vertical_factor, 3);
  EXPECT_EQ(ctx->source.width, 333);
  EXPECT_EQ(ctx->source.height, 266);
  EXPECT_EQ(ctx->resampler->source.width, 333);
  EXPECT_EQ(ctx->resampler->kind, ResizeKind::kBicubic);
  EXPECT_EQ(ctx->resampler->kernel, kResizeKernels.kernel[0]);
  // A quarter turn restarts with the turned sizes: 800 x 1000 to 200 x 300.
  std::vector<std::uint8_t> image(1000 * 800 * 3);
  ASSERT_EQ(ResizeSetRotation(image.data(), 90.0, ctx), EXCOM_ERR_SUCCESS);
  EXPECT_EQ(ctx->angle, 9000);
  EXPECT_EQ(ctx->given_source.width, 800);
  EXPECT_EQ(ctx->destination.width, 200);
  EXPECT_EQ(ctx->reducer->horizontal_factor, 3);  // 799 / 200
  EXPECT_EQ(ctx->reducer->vertical_factor, 3);    // 999 / 300
  EXPECT_EQ(ctx->source.width, 266);
  EXPECT_EQ(ctx->source.height, 333);
  EXPECT_EQ(ctx->resampler->angle, 0);  // the stage reads the turned rows
  ResizeDestroy(ctx);

  // A side of 60 or less: no stage. Growing: factor 1, but a stage.
  struct Case {
    ResizeSize src, dst;
    bool stage;
    int hf, vf;
  } cases[] = {{{1000, 60, 3000}, {300, 200, 0}, false, 0, 0},
               {{1000, 800, 3000}, {60, 200, 0}, false, 0, 0},
               {{100, 100, 300}, {200, 61, 0}, true, 1, 1},
               {{5000, 5000, 15000}, {100, 100, 0}, true, 16, 16}};
  for (const Case& c : cases) {
    ASSERT_EQ(ResizeCreate(&ctx), EXCOM_ERR_SUCCESS);
    ASSERT_EQ(ResizeStart(&c.src, &c.dst, kResizeFormatRgb8, 6, ctx), EXCOM_ERR_SUCCESS);
    EXPECT_EQ(ctx->reducer != nullptr, c.stage) << c.src.width;
    if (ctx->reducer) {
      EXPECT_EQ(ctx->reducer->horizontal_factor, c.hf);
      EXPECT_EQ(ctx->reducer->vertical_factor, c.vf);
    }
    ResizeDestroy(ctx);
  }
}

// The stage divides block sums by multiplying with a reciprocal; every
// possible 8-bit sum and the sums next to each multiple of the block size for
// 16-bit samples give the truncated quotient.
TEST(ResizeGolden, BlockMeansAreExactQuotients) {
  std::vector<bool> seen(257, false);
  for (int hf = 1; hf <= 16; ++hf)
    for (int vf = 1; vf <= 16; ++vf) {
      const int n = hf * vf;
      if (n < 2 || seen[n]) continue;
      seen[n] = true;
      for (const std::uint32_t format : {kResizeFormatRgb8, 0x03100000u}) {
        ResizeContext* ctx = nullptr;
        ASSERT_EQ(ResizeCreate(&ctx), EXCOM_ERR_SUCCESS);
        ResizeSize src{61 * hf + 1, 61 * vf + 1, (61 * hf + 1) * 6}, dst{61, 61, 0};
        ASSERT_EQ(ResizeStart(&src, &dst, format, 5, ctx), EXCOM_ERR_SUCCESS);
        ASSERT_NE(ctx->reducer, nullptr);
        ASSERT_EQ(ctx->reducer->horizontal_factor * ctx->reducer->vertical_factor, n);
        const std::uint64_t m = ctx->reducer->reciprocal;
        if (format == kResizeFormatRgb8) {
          for (std::uint64_t x = 0; x <= 255u * n; ++x)
            ASSERT_EQ((x * m) >> 32, x / n) << "n " << n << " sum " << x;
        } else {
          for (std::uint64_t k = 0; k <= 65535; ++k)
            for (std::uint64_t x : {k * n, k * n + n - 1}) {
              if (x > 65535u * n) continue;
              ASSERT_EQ((x * m) >> 40, x / n) << "n " << n << " sum " << x;
            }
        }
        ResizeDestroy(ctx);
      }
    }
}

TEST(ResizeGolden, LastLineOfAReductionIsTheLastRow) {
  // 10 rows to 4 lines bicubic: rows at 192 j, i.e. Y = 0, 3, 6, 9; the last
  // line reads row 9 with fraction 0.
  Rows source;
  for (int y = 0; y < 10; ++y) source.push_back({y * 20, 255 - y * 20, y * 3, 7, y});
  const auto out = LibraryResize(Flatten(source).data(), Gray(5, 10, 5, 4, 3), false);
  ASSERT_EQ(out.size(), 20u);
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 15, out.end()),
            (std::vector<std::uint8_t>{180, 75, 27, 7, 9}));
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 5),
            (std::vector<std::uint8_t>{0, 255, 0, 7, 0}));
}

TEST(ResizeGolden, SixteenBitSamples) {
  // Bilinear 2 x 2 to 4 x 4 with 16-bit samples: line 1, column 1 is
  // ((0 * 683 + 40000 * 341) * 683 + (60000 * 683 + 1000 * 341) * 341 + 2^19)
  // >> 20 = 22322.
  const std::uint16_t px[4] = {0, 40000, 60000, 1000};
  std::vector<std::uint8_t> image(8);
  std::memcpy(image.data(), px, 8);
  ResizeJob job = Gray(2, 2, 4, 4, 1);
  job.format = kGray16;
  job.source.stride = 4;
  const auto out = LibraryResize(image.data(), job, false);
  ASSERT_EQ(out.size(), 32u);
  std::uint16_t v[16];
  std::memcpy(v, out.data(), 32);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[3], 40000);
  EXPECT_EQ(v[5], 22322);
  EXPECT_EQ(v[12], 60000);
  EXPECT_EQ(v[15], 1000);
}

TEST(ResizeAngles, RoundingAndLimits) {
  struct Case {
    double angle;
    int rc;
    int stored;
  } cases[] = {{90, 0, 9000},      {-90, 0, 27000},    {180, 0, 18000}, {270, 0, 27000},
               {-270, 0, 9000},    {360, 0, 0},        {-360, 0, 0},    {359.996, 0, 0},
               {90.004, 0, 9000},  {89.996, 0, 9000},  {450, EXCOM_ERR_PARAMETER, 0},
               {-450, EXCOM_ERR_PARAMETER, 0},         {45, EXCOM_ERR_PARAMETER, 0},
               {90.006, EXCOM_ERR_PARAMETER, 0},       {1e300, EXCOM_ERR_PARAMETER, 0}};
  const std::uint8_t pixel[64 * 3] = {};
  for (const Case& c : cases) {
    ResizeContext* ctx = nullptr;
    ASSERT_EQ(ResizeCreate(&ctx), EXCOM_ERR_SUCCESS);
    ResizeSize src{8, 8, 24}, dst{16, 8, 0};
    ASSERT_EQ(ResizeStart(&src, &dst, kResizeFormatRgb8, 5, ctx), EXCOM_ERR_SUCCESS);
    EXPECT_EQ(ResizeSetRotation(pixel, c.angle, ctx), c.rc) << c.angle;
    if (c.rc == 0) {
      EXPECT_EQ(ctx->angle, c.stored) << c.angle;
      const bool turned = c.stored == 9000 || c.stored == 27000;
      EXPECT_EQ(ctx->destination.width, turned ? 8 : 16);
      EXPECT_EQ(ctx->image, pixel);
    }
    ResizeDestroy(ctx);
  }
}

TEST(ResizeErrors, CodesAndOrder) {
  ResizeContext* ctx = nullptr;
  EXPECT_EQ(ResizeCreate(nullptr), EXCOM_ERR_PARAMETER);
  ASSERT_EQ(ResizeCreate(&ctx), EXCOM_ERR_SUCCESS);
  std::uint8_t line[64] = {};
  ResizeSize src{8, 8, 24}, dst{8, 4, 0};
  ResizeRect win{0, 0, 8, 4};
  // Never started.
  EXPECT_EQ(ResizeGetLine(line, ctx), EXCOM_ERR_SEQUENCE);
  EXPECT_EQ(ResizePutLine(line, ctx), EXCOM_ERR_SEQUENCE);
  EXPECT_EQ(ResizeSetRegion(&win, ctx), EXCOM_ERR_SEQUENCE);
  EXPECT_EQ(ResizeSetRotation(line, 90, ctx), EXCOM_ERR_SEQUENCE);
  // Null arguments.
  EXPECT_EQ(ResizeGetLine(nullptr, ctx), EXCOM_ERR_NULL_LINE);
  EXPECT_EQ(ResizeGetLine(line, nullptr), EXCOM_ERR_PARAMETER);
  EXPECT_EQ(ResizePutLine(nullptr, ctx), EXCOM_ERR_NULL_LINE);
  EXPECT_EQ(ResizePutLine(line, nullptr), EXCOM_ERR_PARAMETER);
  EXPECT_EQ(ResizeSetRotation(nullptr, 0, ctx), EXCOM_ERR_NULL_LINE);
  EXPECT_EQ(ResizeSetRotation(line, 0, nullptr), EXCOM_ERR_PARAMETER);
  EXPECT_EQ(ResizeStart(nullptr, &dst, kResizeFormatRgb8, 0, ctx), EXCOM_ERR_PARAMETER);
  EXPECT_EQ(ResizeStart(&src, nullptr, kResizeFormatRgb8, 0, ctx), EXCOM_ERR_PARAMETER);
  EXPECT_EQ(ResizeStart(&src, &dst, kResizeFormatRgb8, 0, nullptr), EXCOM_ERR_PARAMETER);
  EXPECT_EQ(ResizeReset(nullptr), EXCOM_ERR_PARAMETER);
  EXPECT_EQ(ResizeDestroy(nullptr), EXCOM_ERR_SUCCESS);
  // Formats, sizes, methods.
  EXPECT_EQ(ResizeStart(&src, &dst, 0x03180000u, 0, ctx), EXCOM_ERR_FORMAT);  // 3 bytes
  EXPECT_EQ(ResizeStart(&src, &dst, 0x03000000u, 0, ctx), EXCOM_ERR_FORMAT);  // 0 bytes
  EXPECT_EQ(ResizeStart(&src, &dst, 0x09080000u, 0, ctx), EXCOM_ERR_FORMAT);  // 9 channels
  EXPECT_EQ(ResizeStart(&src, &dst, 0x00080000u, 0, ctx), EXCOM_ERR_FORMAT);  // none
  ResizeSize zero{0, 8, 24};
  EXPECT_EQ(ResizeStart(&zero, &dst, kResizeFormatRgb8, 0, ctx), EXCOM_ERR_PARAMETER);
  EXPECT_EQ(ResizeStart(&src, &dst, kResizeFormatRgb8, 7, ctx), EXCOM_ERR_PARAMETER);
  EXPECT_EQ(ResizeStart(&src, &dst, kResizeFormatRgb8, -1, ctx), EXCOM_ERR_PARAMETER);
  EXPECT_EQ(ctx->started, 0);
  // Started: no second start; windows inside the destination only.
  ASSERT_EQ(ResizeStart(&src, &dst, kResizeFormatRgb8, 3, ctx), EXCOM_ERR_SUCCESS);
  EXPECT_EQ(ResizeStart(&src, &dst, kResizeFormatRgb8, 3, ctx), EXCOM_ERR_SEQUENCE);
  const ResizeRect bad[] = {{-1, 0, 2, 2}, {0, -1, 2, 2}, {7, 0, 2, 2}, {0, 3, 2, 2}, {0, 0, -1, 2}};
  for (const ResizeRect& r : bad) EXPECT_EQ(ResizeSetRegion(&r, ctx), EXCOM_ERR_PARAMETER);
  EXPECT_EQ(ResizeSetRegion(nullptr, ctx), EXCOM_ERR_PARAMETER);
  EXPECT_EQ(ResizeSetRegion(&win, ctx), EXCOM_ERR_SUCCESS);
  // Push mode: nothing put yet, no line.
  EXPECT_EQ(ResizeGetLine(line, ctx), EXCOM_ERR_NO_LINE);
  // 8 rows to 4 lines: line 0 reads rows up to 2 (Y + 2).
  std::uint8_t row[24] = {};
  EXPECT_EQ(ResizePutLine(row, ctx), 0);
  EXPECT_EQ(ResizePutLine(row, ctx), 0);
  EXPECT_EQ(ResizePutLine(row, ctx), 1);
  // A line is pending: no further row.
  EXPECT_EQ(ResizePutLine(row, ctx), EXCOM_ERR_NO_LINE);
  EXPECT_EQ(ResizeGetLine(line, ctx), EXCOM_ERR_SUCCESS);
  EXPECT_EQ(ResizeGetLine(line, ctx), EXCOM_ERR_NO_LINE);
  // The rest: rows 3 .. 7; the last row makes every remaining line available.
  int available = 0;
  for (int y = 3; y < 8; ++y) {
    const int n = ResizePutLine(row, ctx);
    ASSERT_GE(n, 0);
    available += n;
    for (int i = 0; i < n; ++i) EXPECT_EQ(ResizeGetLine(line, ctx), EXCOM_ERR_SUCCESS);
  }
  EXPECT_EQ(available, 3);
  // After the last destination line.
  EXPECT_EQ(ResizePutLine(row, ctx), EXCOM_ERR_NO_LINE);
  EXPECT_EQ(ResizeGetLine(line, ctx), EXCOM_ERR_NO_LINE);
  // Reset makes it reusable.
  EXPECT_EQ(ResizeReset(ctx), EXCOM_ERR_SUCCESS);
  EXPECT_EQ(ctx->started, 0);
  EXPECT_EQ(ResizeStart(&src, &dst, kResizeFormatRgb8, 3, ctx), EXCOM_ERR_SUCCESS);
  // Pull mode reads the source through its stride, which must hold a row.
  ResizeSize narrow{8, 8, 23};
  EXPECT_EQ(ResizeReset(ctx), EXCOM_ERR_SUCCESS);
  EXPECT_EQ(ResizeStart(&narrow, &dst, kResizeFormatRgb8, 3, ctx), EXCOM_ERR_SUCCESS);
  EXPECT_EQ(ResizeSetRotation(line, 0, ctx), EXCOM_ERR_PARAMETER);
  EXPECT_EQ(ResizeDestroy(ctx), EXCOM_ERR_SUCCESS);
}

}  // namespace
