/*
 * Checks the image sampling statistics from the configuration tree through to the result keys. A
 * test writes the image size and the wanted figures into a parameter tree; a Sampling object then
 * prepares from that tree, is fed the source lines from top to bottom and runs, which puts the
 * results back under the same entries. Prepare has to come first because it fixes the sampling
 * size and the list of items, and Run works on the lines fed before it. Expected values come from
 * a plain per-rectangle count, from LittleCMS or the engine's own converter for Lab, or from
 * numbers worked out by hand. A few tests bypass Run and call the lower-level ECSmp functions on a
 * work image directly.
 */
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spoolrenderer/imagecorrection/analysis/ec_sampling.h"
#include "spoolrenderer/imagecorrection/analysis/tests/ec_smp_driver.h"
#include "spoolrenderer/imagecorrection/ec_color_single.h"
#include "spoolrenderer/imagecorrection/ec_histogram.h"
#include "spoolrenderer/imagecorrection/tests/ec_tree_fixture.h"

namespace {

using ecsmp_test::Sampling;

// Pixels are packed as three bytes each with no padding between rows, so at(0, y) doubles as the
// pointer to a whole source line. Coordinates are not checked and must lie inside the image.
struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  // The cast comes before the multiplication so the offset is computed in size_t rather than int.
  uint8_t* at(int x, int y) { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
};

Image Uniform(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  Image img{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  for (int i = 0; i < w * h; ++i) {
    img.rgb[i * 3] = r;
    img.rgb[i * 3 + 1] = g;
    img.rgb[i * 3 + 2] = b;
  }
  return img;
}

// A photo-like scene: sky gradient, a warm disc, a dark ground and noise.
Image Photo(int w, int h) {
  Image img = Uniform(w, h, 0, 0, 0);
  // A fixed seed gives the same picture on every call, so exact comparisons against separately
  // counted figures stay repeatable.
  uint32_t seed = 12345;
  auto noise = [&]() {
    // Unsigned arithmetic wraps modulo 2^32 by definition, which the generator relies on. The next
    // line takes bits from 16 upwards, reduces them to 0..20 and shifts them to -10..10.
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % 21) - 10;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int r, g, b;
      if (y < h * 3 / 5) {
        r = 60 + y * 80 / h;
        g = 120 + y * 60 / h;
        b = 230 - y * 40 / h;
      } else {
        r = 70 + x * 40 / w;
        g = 90 + (x * y) % 40;
        b = 30;
      }
      // For 320 x 240 the disc is centred at (106, 80) with radius 40. It ends above row 144,
      // where the ground starts, so it covers sky only.
      const int dx = x - w / 3, dy = y - h / 3;
      if (dx * dx + dy * dy < (h / 6) * (h / 6)) {
        r = 240;
        g = 180 + dx / 4;
        b = 60;
      }
      uint8_t* p = img.at(x, y);
      p[0] = static_cast<uint8_t>(std::clamp(r + noise(), 1, 255));
      p[1] = static_cast<uint8_t>(std::clamp(g + noise(), 1, 255));
      p[2] = static_cast<uint8_t>(std::clamp(b + noise(), 1, 255));
    }
  return img;
}

// Gives the tests short writers and readers for the parameter tree. They all work on root_ and
// zone_ from the base class, so requests written by one helper and results read by another meet in
// the same tree.
class EcSampling : public ectest::ParamTreeTest {
 protected:
  void BasicInfo(int w, int h, const char* format = "RGB24") {
    ECParam_SetUInt(root_, ".BasicInfo.ImageWidth", static_cast<uint32_t>(w));
    ECParam_SetUInt(root_, ".BasicInfo.ImageHeight", static_cast<uint32_t>(h));
    // The entry holds a non-const pointer, hence the const_cast. The row with a null key ends the
    // table.
    ECParamEntry text[] = {{".BasicInfo.PixelFormat", EC_NODE_TEXT, {const_cast<char*>(format)}},
                           {nullptr, 0, {nullptr}}};
    ECParam_WriteTable(zone_, root_, text);
  }
  // Expects nine values in row order: the X row first, then Y, then Z, with red, green and blue as
  // the columns. MatrixProfile reads the same layout, so one vector can serve both sides of a
  // comparison.
  void ColorSpace(const std::vector<double>& m, double gamma) {
    // Eight bytes per double, so the nine values take 72 bytes. The block comes from the zone and
    // therefore does not depend on the lifetime of the caller's vector.
    auto* block = static_cast<double*>(ECMem_ZoneAlloc(zone_, static_cast<uint32_t>(m.size() * 8), 1));
    std::copy(m.begin(), m.end(), block);
    ECParam_SetDoubleArray(ECParam_FindOrCreate(root_, ".BasicInfo.ColorSpace.Matrix.value"), block);
    ECParam_SetUInt(root_, ".BasicInfo.ColorSpace.Matrix.colSize", 3);
    ECParam_SetUInt(root_, ".BasicInfo.ColorSpace.Matrix.rowSize", 3);
    ECParamNode* g = ECParam_FindOrCreate(root_, ".BasicInfo.ColorSpace.Gamma");
    g->type = EC_NODE_DOUBLE;
    g->value.d = gamma;
  }
  void Node(const std::string& key) { ASSERT_NE(ECParam_FindOrCreate(root_, key.c_str()), nullptr) << key; }
  void UInt(const std::string& key, uint32_t v) { ECParam_SetUInt(root_, key.c_str(), v); }
  // lo may be larger than hi: a hue range of 230..20 is a valid request that wraps through 0. The
  // block is 8 bytes, two int32 values.
  void Range(const std::string& key, int32_t lo, int32_t hi) {
    auto* block = static_cast<int32_t*>(ECMem_ZoneAlloc(zone_, 8, 1));
    block[0] = lo;
    block[1] = hi;
    ECParam_SetIntArrayByKey(root_, key.c_str(), block);
  }
  // Entry with a grid and the named figure children.
  void Entry(const std::string& entry, int ax, int ay, const std::vector<std::string>& children) {
    // A count of 0 leaves the key out instead of writing a zero, which is how a test asks for an
    // entry without a grid.
    if (ax) UInt(entry + ".AreaNumX", static_cast<uint32_t>(ax));
    if (ay) UInt(entry + ".AreaNumY", static_cast<uint32_t>(ay));
    for (const std::string& c : children) Node(entry + "." + c);
  }
  // Reads a result array with one value per area, in row order. A missing key fails the test and
  // gives an empty vector, while a present buffer without elements gives an empty vector with no
  // failure, so callers check the size before indexing.
  std::vector<uint32_t> Buffer(const std::string& key) {
    ECParamNode* n = ECParam_Find(root_, key.c_str());
    EXPECT_NE(n, nullptr) << key;
    if (!n) return {};
    EXPECT_EQ(n->type, EC_NODE_BUFFER) << key;
    const uint32_t count = ECParam_GetElementCount(n, nullptr);
    const auto* v = static_cast<const uint32_t*>(n->data);
    return std::vector<uint32_t>(v, v + count);
  }
  bool Has(const std::string& key) { return ECParam_Find(root_, key.c_str()) != nullptr; }
  // The lookup reports success as 0 in its out parameter, so a nonzero value means the key could
  // not be read and fails the test.
  uint32_t Int(const std::string& key) {
    int32_t found = 0;
    const uint32_t v = ECParam_GetInt(root_, key.c_str(), &found);
    EXPECT_EQ(found, 0) << key;
    return v;
  }

  // Prepares, feeds every line and runs; returns the run's code.
  int Measure(Sampling& s, Image& img) {
    // A nonzero code ends the measurement at once, so no line is fed to a sampler that was not set
    // up. Callers see that code as the result.
    const int prep = s.Prepare(root_);
    if (prep != 0) return prep;
    for (int y = 0; y < img.h; ++y) {
      const int rc = s.Feed(img.at(0, y), y, 0, img.w);
      // Only negative codes are errors here; zero and positive results let feeding go on.
      if (rc < 0) return rc;
    }
    return s.Run(root_);
  }
};

// Reference figures of one channel of one rectangle.
struct RefFigures {
  uint32_t hist[256] = {};
  uint32_t n = 0, ave = 0, med = 0, std = 0;
};

// Counts one channel of a rectangle in the simplest way, by collecting every value, to have
// figures independent of the engine. The rectangle must contain at least one pixel because the
// mean divides by the count.
RefFigures Reference(Image& img, int x0, int y0, int w, int h, int ch) {
  RefFigures f;
  std::vector<int> values;
  uint64_t sum = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const int v = img.at(x, y)[ch];
      values.push_back(v);
      ++f.hist[v];
      sum += static_cast<uint64_t>(v);
    }
  f.n = static_cast<uint32_t>(values.size());
  // Integer division drops the fraction. Values 1 and 2 give sum 3 and mean 1, and the deviation
  // below is then taken around 1, not 1.5.
  f.ave = static_cast<uint32_t>(sum / f.n);
  std::sort(values.begin(), values.end());
  // With an even count this is the upper of the two middle values: for 1 and 2 it is values[1] =
  // 2.
  f.med = static_cast<uint32_t>(values[f.n / 2]);
  uint64_t sq = 0;
  // Squares are taken around the truncated mean, the division by the count truncates again and the
  // root is floored. For 1 and 2 the sum is 0 + 1, 1 / 2 gives 0 and the result is 0. Rounding at
  // any of these steps would break the exact comparisons.
  for (int v : values) sq += static_cast<uint64_t>((v - static_cast<int>(f.ave)) * (v - static_cast<int>(f.ave)));
  f.std = static_cast<uint32_t>(std::floor(std::sqrt(static_cast<double>(sq / f.n))));
  return f;
}

TEST_F(EcSampling, HistogramTailsAveAndTotalOverTwoAreas) {
  Image img = Photo(320, 240);
  BasicInfo(320, 240);
  // "Max.5/1000" asks for a tail of 5 in 1000 pixels, while a bare number as in "Max.2" is a
  // percentage.
  Entry(".Sampling.Histogram.0", 2, 1, {"Max.5/1000", "Max.2", "Ave", "TotalPixelNum"});
  Sampling s;
  ASSERT_EQ(Measure(s, img), 0);
  // One entry turns into three items, one for each colour channel.
  EXPECT_EQ(s.ctx.item_count, 3);
  EXPECT_EQ(Int(".Sampling.Status.CalcCompletion"), 1u);
  for (int ch = 0; ch < 3; ++ch) {
    const std::string c = std::to_string(ch);
    const std::vector<uint32_t> tail = Buffer(".Sampling.Histogram.0.Max.5/1000." + c);
    const std::vector<uint32_t> pct = Buffer(".Sampling.Histogram.0.Max.2." + c);
    const std::vector<uint32_t> ave = Buffer(".Sampling.Histogram.0.Ave." + c);
    ASSERT_EQ(tail.size(), 2u);
    ASSERT_EQ(pct.size(), 2u);
    ASSERT_EQ(ave.size(), 2u);
    for (int a = 0; a < 2; ++a) {
      // Two columns on a width of 320 give areas of 160 x 240, or 38400 pixels. The tail limits
      // are then 192 pixels for 5/1000 and 768 for 2 percent.
      const RefFigures ref = Reference(img, a * 160, 0, 160, 240, ch);
      EXPECT_EQ(ave[a], ref.ave);
      // Tails from the top: the first bin where the count from 255 passes the limit.
      for (const auto& [value, limit] : {std::pair{tail[a], ref.n * 5 / 1000}, std::pair{pct[a], ref.n * 2 / 100}}) {
        // The comparison is strict, so a bin that brings the count exactly to the limit is still
        // passed over and the next occupied bin is the answer.
        uint32_t sum = 0;
        int bin = 255;
        for (; bin >= 0; --bin)
          if ((sum += ref.hist[bin]) > limit) break;
        EXPECT_EQ(value, static_cast<uint32_t>(bin)) << ch << " area " << a;
      }
    }
  }
  // The total covers both areas together, so it equals the full sampled image.
  EXPECT_EQ(Int(".Sampling.Histogram.0.TotalPixelNum"), 320u * 240u);
  EXPECT_FALSE(Has(".Sampling.Histogram.0.Ave.3"));
  // Figures that were not requested must not appear, even though the histogram they could be
  // derived from exists.
  EXPECT_FALSE(Has(".Sampling.Histogram.0.Med.0"));
}

TEST_F(EcSampling, FiguresAgreeWithAPlainReferencePerArea) {
  Image img = Photo(320, 240);
  BasicInfo(320, 240);
  Entry(".Sampling.MultiAreaHistogram.0", 3, 2,
        {"Ave", "Med", "Std", "Mode", "PixelNum", "AreaPixelNum", "BarCount", "Min.10", "Max.1/100"});
  Entry(".Sampling.YHistogram.0", 2, 2, {"Ave", "Med"});
  Sampling s;
  ASSERT_EQ(Measure(s, img), 0);
  EXPECT_EQ(s.ctx.item_count, 4);  // three channels and one Y item
  for (int ch = 0; ch < 3; ++ch) {
    const std::string base = ".Sampling.MultiAreaHistogram.0.";
    const std::string c = "." + std::to_string(ch);
    const auto ave = Buffer(base + "Ave" + c), med = Buffer(base + "Med" + c), std = Buffer(base + "Std" + c),
               mode = Buffer(base + "Mode" + c), pix = Buffer(base + "PixelNum" + c),
               bars = Buffer(base + "BarCount" + c), min = Buffer(base + "Min.10" + c);
    ASSERT_EQ(ave.size(), 6u);
    for (int a = 0; a < 6; ++a) {
      // Areas are numbered row by row, so a % 3 is the column and a / 3 the row. 320 / 3 is 106,
      // which leaves 320 - 2 * 106 = 108 pixels for the last column.
      const RefFigures ref = Reference(img, (a % 3) * 106, (a / 3) * 120, a % 3 == 2 ? 108 : 106, 120, ch);
      EXPECT_EQ(ave[a], ref.ave) << ch << "/" << a;
      EXPECT_EQ(med[a], ref.med) << ch << "/" << a;
      EXPECT_EQ(std[a], ref.std) << ch << "/" << a;
      EXPECT_EQ(pix[a], ref.n);
      // max_element returns the first of equal maxima, so a tie between tones is expected to go to
      // the darker one.
      const uint32_t* top = std::max_element(ref.hist, ref.hist + 256);
      EXPECT_EQ(mode[a], static_cast<uint32_t>(top - ref.hist));
      // The bar count is the number of tones that occur at least once, not a number of pixels.
      EXPECT_EQ(bars[a], static_cast<uint32_t>(std::count_if(ref.hist, ref.hist + 256, [](uint32_t v) { return v; })));
      // The low tail mirrors the high one: it counts upwards from 0 and stops at the first bin
      // that takes the sum over the limit. An area of 106 x 120 has 12720 pixels, so 10 percent is
      // 1272.
      uint32_t sum = 0;
      int bin = 0;
      for (; bin < 256; ++bin)
        if ((sum += ref.hist[bin]) > ref.n * 10 / 100) break;
      EXPECT_EQ(min[a], static_cast<uint32_t>(bin));
    }
  }
  // Y = (38 R + 76 G + 14 B) >> 7 in one item, channel 0.
  Image y = img;
  // The weights add up to 128, so the shift by 7 maps white to 255 again. Reading from img while
  // writing to the copy keeps the source colours intact, and only the first channel of the copy
  // holds Y.
  for (int i = 0; i < img.w * img.h; ++i)
    y.rgb[i * 3] = static_cast<uint8_t>((38 * img.rgb[i * 3] + 76 * img.rgb[i * 3 + 1] + 14 * img.rgb[i * 3 + 2]) >> 7);
  const auto yave = Buffer(".Sampling.YHistogram.0.Ave.0");
  ASSERT_EQ(yave.size(), 4u);
  // Index 3 of the 2 x 2 grid is the bottom right area, which starts at (160, 120).
  EXPECT_EQ(yave[3], Reference(y, 160, 120, 160, 120, 0).ave);
  EXPECT_FALSE(Has(".Sampling.YHistogram.0.Ave.1"));
}

TEST_F(EcSampling, RemaindersGoToTheLastColumnAndRow) {
  Image img = Uniform(320, 240, 10, 20, 30);
  BasicInfo(320, 240);
  Entry(".Sampling.Histogram.0", 7, 7, {"PixelNum"});
  Sampling s;
  ASSERT_EQ(Measure(s, img), 0);
  const auto pix = Buffer(".Sampling.Histogram.0.PixelNum.0");
  ASSERT_EQ(pix.size(), 49u);
  // 320 / 7 is 45 and 240 / 7 is 34. The last column gets 320 - 6 * 45 = 50 pixels and the last
  // row 240 - 6 * 34 = 36, so indices 6, 42 and 48 cover the wider column, the higher row and the
  // corner where both meet.
  EXPECT_EQ(pix[0], 45u * 34u);
  EXPECT_EQ(pix[6], 50u * 34u);
  EXPECT_EQ(pix[42], 45u * 36u);
  EXPECT_EQ(pix[48], 50u * 36u);
}

TEST_F(EcSampling, ItemWithoutAreasWritesEmptyBuffers) {
  Image img = Uniform(320, 240, 10, 20, 30);
  BasicInfo(320, 240);
  Entry(".Sampling.Histogram.0", 0, 0, {"Ave", "Max.5", "TotalPixelNum"});
  Sampling s;
  ASSERT_EQ(Measure(s, img), 0);
  // The keys must still exist: Buffer would fail on a missing one, so an empty result here means a
  // buffer that was written with no elements.
  EXPECT_TRUE(Buffer(".Sampling.Histogram.0.Ave.2").empty());
  EXPECT_TRUE(Buffer(".Sampling.Histogram.0.Max.5.0").empty());
  // The total sums over areas, so without any it is 0 although all 76800 pixels were fed.
  EXPECT_EQ(Int(".Sampling.Histogram.0.TotalPixelNum"), 0u);
}

TEST_F(EcSampling, HsbMeansAreWrittenAsHueSaturationBrightness) {
  Image img = Uniform(320, 240, 255, 0, 0);
  // Turns the right half from red to blue. The grid of two columns splits exactly at x = 160, so
  // each area has a single colour.
  for (int y = 0; y < 240; ++y)
    for (int x = 160; x < 320; ++x) img.at(x, y)[0] = 0, img.at(x, y)[2] = 255;
  BasicInfo(320, 240);
  Entry(".Sampling.HSBHistogram.0", 2, 1, {"Ave", "Std", "Max.1"});
  Sampling s;
  ASSERT_EQ(Measure(s, img), 0);
  // Red has hue 0. Blue lies at 240 degrees, and 240 * 255 / 360 gives 170. The suffixes .0, .1
  // and .2 stand for hue, saturation and brightness instead of red, green and blue.
  EXPECT_EQ(Buffer(".Sampling.HSBHistogram.0.Ave.0"), (std::vector<uint32_t>{0, 170}));
  EXPECT_EQ(Buffer(".Sampling.HSBHistogram.0.Ave.1"), (std::vector<uint32_t>{255, 255}));
  EXPECT_EQ(Buffer(".Sampling.HSBHistogram.0.Ave.2"), (std::vector<uint32_t>{255, 255}));
  // Each area has one tone per channel, so any tail lands on that tone and the converted tail has
  // the same hue as the mean.
  EXPECT_EQ(Buffer(".Sampling.HSBHistogram.0.Max.1.0"), (std::vector<uint32_t>{0, 170}));
  // Std (0, 0, 0) is gray: hue 0, saturation 0, brightness 0.
  EXPECT_EQ(Buffer(".Sampling.HSBHistogram.0.Std.2"), (std::vector<uint32_t>{0, 0}));
}

// Builds an RGB profile from a matrix and one gamma curve shared by the three channels. The matrix
// must already be adapted to D50, because its columns are written as colorants unchanged. The
// caller closes the profile.
cmsHPROFILE MatrixProfile(const double* m, double gamma) {
  cmsHPROFILE rgb = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(rgb, 4.3);
  cmsSetDeviceClass(rgb, cmsSigDisplayClass);
  cmsSetColorSpace(rgb, cmsSigRgbData);
  cmsSetPCS(rgb, cmsSigXYZData);
  cmsWriteTag(rgb, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  const cmsTagSignature colorants[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  for (int i = 0; i < 3; ++i) {
    // Colorants are columns: red is m[0], m[3], m[6]. Taking rows instead would transpose the
    // matrix.
    cmsCIEXYZ xyz{m[i], m[3 + i], m[6 + i]};
    cmsWriteTag(rgb, colorants[i], &xyz);
    cmsWriteTag(rgb, curves[i], curve);
  }
  // The curve can be freed here because cmsWriteTag stores its own duplicate in the profile.
  cmsFreeToneCurve(curve);
  return rgb;
}

TEST_F(EcSampling, AbsoluteColourMeansAreLabAndAgreeWithLittleCms) {
  // A wide-gamut space adapted to D50, gamma 2.2.
  const std::vector<double> m = {0.6097, 0.2053, 0.1492, 0.3111, 0.6257, 0.0632, 0.0195, 0.0609, 0.7446};
  Image img = Photo(320, 240);
  BasicInfo(320, 240);
  ColorSpace(m, 2.2);
  Entry(".Sampling.AbsoluteColorValue.0", 4, 3, {"Ave", "Std"});
  Sampling s;
  ASSERT_EQ(Measure(s, img), 0);
  cmsHPROFILE rgb = MatrixProfile(m.data(), 2.2);
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  // The white point tag is D50, so the relative colorimetric intent adds no further white scaling.
  // The flags keep LittleCMS from replacing the pipeline with an optimised approximation and from
  // using its pixel cache.
  cmsHTRANSFORM t = cmsCreateTransform(rgb, TYPE_RGB_8, lab, TYPE_Lab_8, INTENT_RELATIVE_COLORIMETRIC,
                                       cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  ASSERT_NE(t, nullptr);
  std::vector<uint32_t> ave[3], std[3];
  for (int k = 0; k < 3; ++k) {
    ave[k] = Buffer(".Sampling.AbsoluteColorValue.0.Ave." + std::to_string(k));
    std[k] = Buffer(".Sampling.AbsoluteColorValue.0.Std." + std::to_string(k));
    ASSERT_EQ(ave[k].size(), 12u);
  }
  for (int a = 0; a < 12; ++a) {
    uint8_t mean[3], theirs[3];
    for (int k = 0; k < 3; ++k) {
      // A 4 x 3 grid on 320 x 240 gives areas of exactly 80 x 80, with no remainder to account
      // for.
      const RefFigures ref = Reference(img, (a % 4) * 80, (a / 4) * 80, 80, 80, k);
      // The mean is formed in RGB and converted to Lab once. Converting each pixel and averaging
      // the Lab values would give a different result, since the conversion is not linear.
      mean[k] = static_cast<uint8_t>(ref.ave);
      EXPECT_EQ(std[k][a], ref.std) << "Std stays in RGB";
    }
    cmsDoTransform(t, mean, theirs, 1);
    for (int k = 0; k < 3; ++k)
      EXPECT_LE(std::abs(static_cast<int>(ave[k][a]) - theirs[k]), 1) << "area " << a << " channel " << k;
  }
  cmsDeleteTransform(t);
  cmsCloseProfile(lab);
  cmsCloseProfile(rgb);
}

TEST_F(EcSampling, ConditionLabFromRgbAndFromHsbAgree) {
  Image img = Uniform(320, 240, 200, 100, 50);
  BasicInfo(320, 240);
  // LabMax takes its tail from the Max child next to it, which is why the result appears under
  // LabMax.3.
  Entry(".Sampling.ConditionHistogram.0", 1, 1, {"LabAve", "LabMax", "Max.3", "Ave"});
  Entry(".Sampling.ConditionHistogram.1", 1, 1, {"LabAve", "Ave"});
  // Makes the second entry count HSB bytes. The first has no DataType and shows the behaviour for
  // 0.
  UInt(".Sampling.ConditionHistogram.1.DataType", 1);
  Sampling s;
  ASSERT_EQ(Measure(s, img), 0);
  ECColorConverter* c = ECColor_CreateForward(nullptr, 2.2);
  ASSERT_NE(c, nullptr);
  int32_t lab[3];
  // The image has one colour, so its mean and its tail are both (200, 100, 50), and this single
  // conversion gives the expected Lab value for the two.
  ASSERT_EQ(ECColor_ConvertTriple8(c, 200, 100, 50, &lab[0], &lab[1], &lab[2]), 0);
  ECColor_Destroy(c);
  for (int k = 0; k < 3; ++k) {
    const std::string ch = std::to_string(k);
    EXPECT_EQ(Buffer(".Sampling.ConditionHistogram.0.LabAve." + ch), (std::vector<uint32_t>{uint32_t(lab[k])}));
    EXPECT_EQ(Buffer(".Sampling.ConditionHistogram.0.LabMax.3." + ch), (std::vector<uint32_t>{uint32_t(lab[k])}));
    const auto from_hsb = Buffer(".Sampling.ConditionHistogram.1.LabAve." + ch);
    ASSERT_EQ(from_hsb.size(), 1u);
    // The hue byte holds 18 degrees here (the work image's tables truncate),
    // so the HSB route lands a few steps off the RGB route.
    EXPECT_LE(std::abs(static_cast<int>(from_hsb[0]) - lab[k]), 5) << k;
  }
  // The DataType 1 figures are HSB bytes: hue 13, saturation 192, brightness 200.
  EXPECT_EQ(Buffer(".Sampling.ConditionHistogram.1.Ave.0"), (std::vector<uint32_t>{13}));
  EXPECT_EQ(Buffer(".Sampling.ConditionHistogram.1.Ave.1"), (std::vector<uint32_t>{192}));
  EXPECT_EQ(Buffer(".Sampling.ConditionHistogram.1.Ave.2"), (std::vector<uint32_t>{200}));
  // DataType 0 keeps the RGB figures under the plain keys.
  EXPECT_EQ(Buffer(".Sampling.ConditionHistogram.0.Ave.0"), (std::vector<uint32_t>{200}));
}

TEST_F(EcSampling, ConditionRangesSelectPixels) {
  struct Case {
    const char* name;
    Image img;
    const char* range;
    int32_t lo, hi;
    uint32_t counted;
  };
  // Hue bytes of red 0, orange (255, 128, 0) 21, blue 170, magenta (255, 0, 255) 213;
  // Y 75, 151, 27 and 103.
  auto four = []() {
    // Four vertical bands of 80 x 240 pixels, 19200 each, in the order red, orange, blue, magenta.
    // The expected counts in the table are therefore multiples of 19200.
    Image img = Uniform(320, 240, 255, 0, 0);
    for (int y = 0; y < 240; ++y)
      for (int x = 80; x < 320; ++x) {
        uint8_t* p = img.at(x, y);
        if (x < 160) p[0] = 255, p[1] = 128, p[2] = 0;
        else if (x < 240) p[0] = 0, p[1] = 0, p[2] = 255;
        else p[0] = 255, p[1] = 0, p[2] = 255;
      }
    return img;
  };
  // A gray pixel has no hue, so even the full range 0..255 rejects it. In the wrapping range only
  // red at 0 fits, since orange at 21 is just beyond 20 and magenta at 213 is below 230. The range
  // 20..180 takes orange and blue, a blue limit of 100 takes red and orange, and Y from 100 takes
  // orange at 151 and magenta at 103.
  Case cases[] = {
      {"gray with a hue range", Uniform(320, 240, 128, 128, 128), ".ColorRange.Hue", 0, 255, 0},
      {"gray without ranges", Uniform(320, 240, 128, 128, 128), nullptr, 0, 0, 76800},
      {"wrapping hue 230..20", four(), ".ColorRange.Hue", 230, 20, 19200},
      {"hue 20..180", four(), ".ColorRange.Hue", 20, 180, 38400},
      {"blue at most 100", four(), ".ColorRange.B", 0, 100, 38400},
      {"Y at least 100", four(), ".ColorRange.Y", 100, 255, 38400},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a fresh root, otherwise the range and the results of the previous
    // case would still be in the tree.
    ECParam_Release(root_);
    root_ = ECParam_NewNode(zone_, "Root");
    BasicInfo(320, 240);
    Entry(".Sampling.ConditionHistogram.0", 1, 1, {"AreaPixelNum", "PixelNum", "Ave", "Med", "Mode", "Max.5", "Min.5"});
    if (c.range) Range(std::string(".Sampling.ConditionHistogram.0") + c.range, c.lo, c.hi);
    Sampling s;
    ASSERT_EQ(Measure(s, c.img), 0);
    // AreaPixelNum counts the pixels that pass the ranges, while PixelNum below stays at the full
    // 320 * 240 whatever the ranges select.
    EXPECT_EQ(Buffer(".Sampling.ConditionHistogram.0.AreaPixelNum.0"), (std::vector<uint32_t>{c.counted}));
    EXPECT_EQ(Buffer(".Sampling.ConditionHistogram.0.PixelNum.1"), (std::vector<uint32_t>{76800}));
    if (c.counted == 0) {
      // With nothing selected the figures must still be defined: mean, median and mode become 0,
      // the high tail reports 255 and the low tail 0.
      EXPECT_EQ(Buffer(".Sampling.ConditionHistogram.0.Ave.0"), (std::vector<uint32_t>{0}));
      EXPECT_EQ(Buffer(".Sampling.ConditionHistogram.0.Med.1"), (std::vector<uint32_t>{0}));
      EXPECT_EQ(Buffer(".Sampling.ConditionHistogram.0.Mode.2"), (std::vector<uint32_t>{0}));
      EXPECT_EQ(Buffer(".Sampling.ConditionHistogram.0.Max.5.0"), (std::vector<uint32_t>{255}));
      EXPECT_EQ(Buffer(".Sampling.ConditionHistogram.0.Min.5.0"), (std::vector<uint32_t>{0}));
    }
  }
}

TEST_F(EcSampling, HsbWorkImageBytes) {
  // h, s and v are the expected work bytes; chroma is the expected mask bit. Gray 128 yields the
  // same three zero bytes as black, brightness included, and both leave their bit clear.
  struct Case {
    uint8_t r, g, b;
    uint8_t h, s, v;
    bool chroma;
  } cases[] = {
      {255, 0, 0, 0, 255, 255, true},     {0, 255, 0, 85, 255, 255, true}, {0, 0, 255, 170, 255, 255, true},
      {255, 128, 0, 21, 255, 255, true},  {128, 128, 128, 0, 0, 0, false}, {255, 0, 255, 213, 255, 255, true},
      {200, 100, 50, 13, 192, 200, true}, {0, 0, 0, 0, 0, 0, false},
  };
  Image img = Uniform(8, 1, 0, 0, 0);
  for (int i = 0; i < 8; ++i) {
    img.at(i, 0)[0] = cases[i].r;
    img.at(i, 0)[1] = cases[i].g;
    img.at(i, 0)[2] = cases[i].b;
  }
  // The context is filled by hand because no Sampling is involved. Eight pixels of three bytes
  // make a line of 24 bytes, and their mask fits in a single byte.
  ECSmpContext ctx{};
  ctx.sampling_width = 8;
  ctx.sampling_height = 1;
  ctx.bytes_per_line = 24;
  ctx.image = img.rgb.data();
  ctx.root = root_;
  std::vector<uint8_t> work(24), mask(1);
  ASSERT_EQ(ECSmp_MakeHSB(&ctx, work.data(), mask.data()), 0);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(work[i * 3], cases[i].h) << i;
    EXPECT_EQ(work[i * 3 + 1], cases[i].s) << i;
    EXPECT_EQ(work[i * 3 + 2], cases[i].v) << i;
    // The mask holds one bit per pixel, with the first pixel in the lowest bit.
    EXPECT_EQ(((mask[0] >> i) & 1) != 0, cases[i].chroma) << i;
  }
  EXPECT_EQ(zone_->count, 1);  // the root only: the tables are given back
}

TEST_F(EcSampling, ExtremumKeysOfATwoPeakHistogram) {
  Image img = Uniform(320, 240, 0, 0, 0);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      // Yields -4..4, so the red channel has a cluster of nine neighbouring tones around 60 on the
      // left and another around 190 on the right.
      const int spread = (x + y) % 9 - 4;
      img.at(x, y)[0] = static_cast<uint8_t>((x < 160 ? 60 : 190) + spread);
    }
  BasicInfo(320, 240);
  // No figure children: the extremum settings alone must be enough to get the extremum keys
  // written.
  Entry(".Sampling.Histogram.0", 1, 1, {});
  UInt(".Sampling.Histogram.0.Extremum.SmtLevel", 2);
  UInt(".Sampling.Histogram.0.Extremum.AmpThres", 100);
  UInt(".Sampling.Histogram.0.Extremum.MaxNum", 3);
  Sampling s;
  ASSERT_EQ(Measure(s, img), 0);
  const RefFigures ref = Reference(img, 0, 0, 320, 240, 0);
  int32_t nmax = 0, nmin = 0, tmax[128], tmin[128];
  uint32_t cmax[128], cmin[128];
  // Called with the same level, threshold and maximum count as the keys above, so what is checked
  // is that the results are carried into the tree; the peak positions get their own check further
  // down.
  ASSERT_EQ(EC_HistExtrema(ref.hist, ref.n, 2, 100, 3, &nmax, tmax, cmax, &nmin, tmin, cmin), 0);
  const std::string base = ".Sampling.Histogram.0.Extremum.0.";
  EXPECT_EQ(Int(base + "Maximal.Num"), 2u);
  ASSERT_EQ(static_cast<int32_t>(Int(base + "Maximal.Num")), nmax);
  // The key is really spelled "Mininal", and a lookup with the usual spelling would not find it.
  EXPECT_EQ(static_cast<int32_t>(Int(base + "Mininal.Num")), nmin);
  for (int i = 0; i < nmax; ++i) {
    EXPECT_EQ(static_cast<int32_t>(Int(base + "Maximal." + std::to_string(i) + ".Tone")), tmax[i]);
    EXPECT_EQ(Int(base + "Maximal." + std::to_string(i) + ".PixelNum"), cmax[i]);
  }
  // Peaks are listed from dark to bright here. The tolerance of 4 is half the width of a cluster,
  // since smoothing may settle on any tone within it.
  EXPECT_NEAR(static_cast<int>(Int(base + "Maximal.0.Tone")), 60, 4);
  EXPECT_NEAR(static_cast<int>(Int(base + "Maximal.1.Tone")), 190, 4);
  for (int i = 0; i < nmin; ++i)
    EXPECT_EQ(static_cast<int32_t>(Int(base + "Mininal." + std::to_string(i) + ".Tone")), tmin[i]);
  // Green is one spike at 0.
  const RefFigures green = Reference(img, 0, 0, 320, 240, 1);
  // Reuses the output arrays, so this call has to stay after the checks of the red channel.
  ASSERT_EQ(EC_HistExtrema(green.hist, green.n, 2, 100, 3, &nmax, tmax, cmax, &nmin, tmin, cmin), 0);
  EXPECT_EQ(static_cast<int32_t>(Int(".Sampling.Histogram.0.Extremum.1.Maximal.Num")), nmax);
}

TEST_F(EcSampling, ConfigurationItemsAndFlags) {
  BasicInfo(640, 480);
  Entry(".Sampling.Histogram.0", 7, 5, {"Max.5/1000", "Max.2", "Min.1", "Ave"});
  Entry(".Sampling.Histogram.1", 1, 1, {"Mode"});
  Entry(".Sampling.Histogram.3", 1, 1, {"Mode"});  // after a gap: not read
  Entry(".Sampling.YHistogram.0", 1, 1, {"Med"});
  Entry(".Sampling.AbsoluteColorValue.0", 1, 1, {"Max", "Ave", "Mode", "LabMode"});
  Sampling s;
  ASSERT_EQ(s.Prepare(root_), 0);
  EXPECT_EQ(s.ctx.sampling_width, 320u);
  EXPECT_EQ(s.ctx.sampling_height, 240u);
  // Two histogram entries with three channels each, one Y item and three absolute ones. Entry 3
  // adds nothing because numbering stops at the missing entry 2.
  ASSERT_EQ(s.ctx.item_count, 3 * 2 + 1 + 3);
  const ECSmpItem& first = s.ctx.items[0];
  EXPECT_EQ(first.area_x, 7);
  EXPECT_EQ(first.flags, uint32_t(EC_STAT_MAX | EC_STAT_MIN | EC_STAT_AVE));
  ASSERT_EQ(first.areas[0].max_count, 2u);
  EXPECT_EQ(first.areas[0].max_tails[0].numerator, 5);
  EXPECT_EQ(first.areas[0].max_tails[0].denominator, 1000);
  // Area 34 is the last of the 35, which shows that the tail list is set for every area and not
  // just the first. A denominator of 0 marks the percentage form.
  EXPECT_EQ(first.areas[34].max_tails[1].numerator, 2);
  EXPECT_EQ(first.areas[34].max_tails[1].denominator, 0);
  EXPECT_EQ(first.max_num, 0);
  EXPECT_EQ(s.ctx.items[6].type, EC_ITEM_Y);
  EXPECT_EQ(s.ctx.items[7].type, EC_ITEM_ABSOLUTE);
  // For absolute colour, a plain request brings its Lab partner with it: Max sets the Lab flag
  // too. Mode and LabMode together add nothing beyond Mode.
  EXPECT_EQ(s.ctx.items[7].flags, uint32_t(EC_STAT_MAX | EC_STAT_LAB_MAX | EC_STAT_AVE | EC_STAT_LAB_AVE |
                                           EC_STAT_MODE | EC_STAT_LAB_MODE));
  // Without a configured range the three fields must sum to 255, which fits an unset range
  // spanning 0..255.
  for (const ECSmpRange& r : s.ctx.items[0].ranges) EXPECT_EQ(r.set + r.min + r.max, 255);
  // A 7 x 5 grid on 320 x 240: areas of 45 x 48, the last column 50 wide.
  Image img = Uniform(640, 480, 1, 2, 3);
  for (int y = 0; y < 480; ++y) s.Feed(img.at(0, y), y, 0, 640);
  ASSERT_EQ(s.Run(root_), 0);
  const auto ave = Buffer(".Sampling.Histogram.0.Ave.1");
  // Channel 1 is green with the constant value 2, so each of the 35 means is 2. Reduction from 640
  // x 480 must not alter a uniform image.
  EXPECT_EQ(ave, std::vector<uint32_t>(35, 2));
  EXPECT_EQ(s.ctx.items[0].areas[0].pixel_num, 45u * 48u);
  EXPECT_EQ(s.ctx.items[0].areas[6].pixel_num, 50u * 48u);
  EXPECT_FALSE(Has(".Sampling.Histogram.3.Mode.0"));
}

TEST_F(EcSampling, SetUpFailures) {
  // sw and sh are the requested sampling size, and 0 leaves the keys out so that the default
  // applies. The second case asks for 700 columns from an image of 640 and is refused, whereas the
  // default size is clipped to a smaller image.
  struct Case {
    const char* format;
    int w, h;
    uint32_t sw, sh;
    int rc;
  } cases[] = {
      {"RGB96", 640, 480, 0, 0, -3},
      {"RGB24", 640, 480, 700, 480, -3},
      {"RGB24", 200, 100, 0, 0, 0},    // sampling size clipped to the image
      {"RGB24", 480, 640, 0, 0, 0},    // portrait: 240 x 320
      {"XRGB32", 640, 480, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ECParam_Release(root_);
    root_ = ECParam_NewNode(zone_, "Root");
    BasicInfo(c.w, c.h, c.format);
    if (c.sw) UInt(".BasicInfo.SamplingWidth", c.sw), UInt(".BasicInfo.SamplingHeight", c.sh);
    Sampling s;
    EXPECT_EQ(s.Prepare(root_), c.rc) << c.format << " " << c.w;
    if (c.rc == 0 && c.w == 480) {
      EXPECT_EQ(s.ctx.sampling_width, 240u);
    }
    if (c.rc == 0 && c.w == 200) {
      EXPECT_EQ(s.ctx.sampling_height, 100u);
    }
  }
}

TEST_F(EcSampling, ReducedPhotoFromSixteenBitsMatchesEightBitSource) {
  // An RGB48 source whose low bytes are 0 reduces like the same RGB24 source.
  Image img = Photo(960, 720);
  std::vector<uint8_t> wide(static_cast<size_t>(960) * 720 * 6);
  // Samples are little-endian, so the byte at the odd offset is the high one. The low bytes stay 0
  // from the vector's initialisation.
  for (size_t i = 0; i < img.rgb.size(); ++i) wide[i * 2 + 1] = img.rgb[i];
  std::vector<uint8_t> results[2];
  const char* formats[] = {"RGB24", "RGB48"};
  for (int f = 0; f < 2; ++f) {
    ECParam_Release(root_);
    root_ = ECParam_NewNode(zone_, "Root");
    BasicInfo(960, 720, formats[f]);
    Sampling s;
    ASSERT_EQ(s.Prepare(root_), 0);
    for (int y = 0; y < 720; ++y)
      ASSERT_GE(s.Feed(f == 0 ? img.at(0, y) : &wide[static_cast<size_t>(y) * 960 * 6], y, 0, 960), 0);
    // fed counts reduced lines, not source lines: 720 lines reduced by a factor of 3 give 240.
    EXPECT_EQ(s.fed, 240);
    // Copied out because the Sampling object ends with this loop pass.
    results[f] = s.image;
  }
  EXPECT_EQ(results[0], results[1]);
}

TEST_F(EcSampling, EngineLikeConfigurationRunsEveryFamily) {
  Image img = Photo(640, 480);
  BasicInfo(640, 480);
  ecsmp_test::WriteEngineLikeConfig(root_);
  Sampling s;
  ASSERT_EQ(Measure(s, img), 0);
  // 2 + 2 + 14 + 1 entries of three channels and 2 Y entries.
  EXPECT_EQ(s.ctx.item_count, 3 * 19 + 2);
  // Items run family by family.
  const int32_t order[] = {EC_ITEM_RGB, EC_ITEM_HSB, EC_ITEM_Y, EC_ITEM_ABSOLUTE, EC_ITEM_CONDITION};
  // k only moves forward. Families without items are skipped, but an item of a family already left
  // behind pushes k to 5 and fails the assertion.
  int k = 0;
  for (int32_t i = 0; i < s.ctx.item_count; ++i) {
    while (k < 5 && s.ctx.items[i].type != order[k]) ++k;
    ASSERT_LT(k, 5) << i;
  }
  EXPECT_EQ(Buffer(".Sampling.AbsoluteColorValue.1.Ave.0").size(), 25u);
  EXPECT_EQ(Buffer(".Sampling.ConditionHistogram.10.LabMed.2").size(), 25u);
  EXPECT_EQ(Buffer(".Sampling.HSBHistogram.0.Min.0.1").size(), 25u);
  EXPECT_EQ(Buffer(".Sampling.ConditionHistogram.11.Max.0/1000.0").size(), 1u);
  EXPECT_TRUE(Has(".Sampling.YHistogram.0.Extremum.0.Maximal.Num"));
  // A Y entry has a single channel, so nothing may be written for channel 1.
  EXPECT_FALSE(Has(".Sampling.YHistogram.0.Extremum.1.Maximal.Num"));
  // Condition ranges may drop pixels, so the total has only an upper bound here, unlike the
  // absolute entry on the next line.
  EXPECT_LE(Int(".Sampling.ConditionHistogram.7.TotalPixelNum"), 320u * 240u);
  EXPECT_EQ(Int(".Sampling.AbsoluteColorValue.0.TotalPixelNum"), 320u * 240u);
  EXPECT_EQ(Int(".Sampling.Status.CalcCompletion"), 1u);
}

// The figures of every area of an item, and its extrema and total.
std::vector<uint32_t> Figures(const ECSmpItem& item) {
  // Flattens an item into one vector so that two runs can be compared with a single equality. The
  // counts of maxima and minima go in front, so lists of different length cannot pass as equal.
  std::vector<uint32_t> out{item.total_pixel_num, static_cast<uint32_t>(item.maxima),
                            static_cast<uint32_t>(item.minima)};
  for (int32_t i = 0; i < item.maxima; ++i) {
    out.push_back(static_cast<uint32_t>(item.maxima_tones[i]));
    out.push_back(item.maxima_counts[i]);
  }
  for (int32_t i = 0; i < item.minima; ++i) {
    out.push_back(static_cast<uint32_t>(item.minima_tones[i]));
    out.push_back(item.minima_counts[i]);
  }
  // An item without areas has a null pointer and contributes its totals and extrema only.
  for (int32_t a = 0; item.areas && a < item.area_x * item.area_y; ++a) {
    const ECSmpArea& area = item.areas[a];
    out.insert(out.end(), area.histogram, area.histogram + 256);
    for (uint32_t v : {area.ave, area.std, area.med, area.mode, area.pixel_num, area.area_pixel_num, area.bar_count})
      out.push_back(v);
    for (uint32_t t = 0; t < area.min_count; ++t) out.push_back(area.min_tails[t].tone);
    for (uint32_t t = 0; t < area.max_count; ++t) out.push_back(area.max_tails[t].tone);
  }
  return out;
}

// The channels of an entry share one pass over the work image; what each
// item gets is what a pass of its own gives it.
TEST_F(EcSampling, ChannelsCountedInOnePassGetTheFiguresOfOwnPasses) {
  Image img = Photo(640, 480);
  BasicInfo(640, 480);
  ecsmp_test::WriteEngineLikeConfig(root_);
  Sampling s;
  ASSERT_EQ(s.Prepare(root_), 0);
  for (int y = 0; y < img.h; ++y) ASSERT_GE(s.Feed(img.at(0, y), y, 0, img.w), 0);
  ECSmpContext& c = s.ctx;
  std::vector<uint8_t> work(s.image.size());
  std::vector<uint8_t> mask((static_cast<size_t>(c.sampling_width) * c.sampling_height + 7) / 8);
  int groups = 0, shared = 0;
  // The step is the size of the group just handled, so each item belongs to exactly one group. A
  // group grows while the next item can share a pass with the group's first one, up to
  // EC_SMP_GROUP_MAX.
  for (int32_t i = 0, n = 1; i < c.item_count; i += n) {
    n = 1;
    while (n < EC_SMP_GROUP_MAX && i + n < c.item_count && ECSmp_SharePass(&c.items[i], &c.items[i + n])) ++n;
    // Of the three preparation calls only ECSmp_MakeHSB receives the mask, so bits from an earlier
    // group are cleared for the other families.
    std::fill(mask.begin(), mask.end(), 0);
    switch (c.items[i].type) {
      case EC_ITEM_Y: ASSERT_EQ(ECSmp_MakeY(&c, work.data()), 0); break;
      case EC_ITEM_CONDITION: ASSERT_EQ(ECSmp_MakeHSB(&c, work.data(), mask.data()), 0); break;
      default: ASSERT_EQ(ECSmp_CopyRGB(&c, work.data()), 0);
    }
    std::vector<std::vector<uint32_t>> own;
    for (int32_t k = 0; k < n; ++k) {
      ECSmpItem& item = c.items[i + k];
      item.total_pixel_num = 0;
      ASSERT_EQ(ECSmp_ItemStats(&c, &item, work.data(), mask.data()), 0) << i + k;
      // The figures are copied out now because the group pass below writes into the same items.
      own.push_back(Figures(item));
      // Puts the total back to 0 so the group pass starts from the same state as the single one.
      item.total_pixel_num = 0;
    }
    ASSERT_EQ(ECSmp_GroupStats(&c, &c.items[i], n, work.data(), mask.data()), 0) << i;
    for (int32_t k = 0; k < n; ++k) EXPECT_EQ(Figures(c.items[i + k]), own[static_cast<size_t>(k)]) << i + k;
    ++groups;
    if (n > 1) ++shared;
  }
  // The three channels of an entry share; the last two entries, whose hue
  // ranges alone differ, do not.
  EXPECT_GT(shared, 10);
  EXPECT_LT(groups, c.item_count / 2);
  // Counting back from the end, these are the first channels of the last two entries.
  EXPECT_FALSE(ECSmp_SharePass(&c.items[c.item_count - 6], &c.items[c.item_count - 3]));
  // Items that do not share a pass are refused together.
  EXPECT_NE(ECSmp_GroupStats(&c, &c.items[c.item_count - 4], 2, work.data(), mask.data()), 0);
}

TEST_F(EcSampling, NoConfigurationWritesNothingButTheStatus) {
  Image img = Uniform(320, 240, 1, 2, 3);
  BasicInfo(320, 240);
  Sampling s;
  ASSERT_EQ(Measure(s, img), 0);
  EXPECT_EQ(s.ctx.item_count, 0);
  EXPECT_EQ(s.fed, 240);
  EXPECT_EQ(Int(".Sampling.Status.CalcCompletion"), 1u);
  // Status is the only child under .Sampling, so the run added no other key.
  EXPECT_EQ(ECParam_GetArrayCount(ECParam_Find(root_, ".Sampling")), 1);
}

TEST_F(EcSampling, ZoneExhaustionWhileWritingStopsWithNoMemory) {
  Image img = Photo(320, 240);
  BasicInfo(320, 240);
  Entry(".Sampling.Histogram.0", 5, 5, {"Ave", "Med", "Mode", "Std", "PixelNum"});
  Sampling s;
  ASSERT_EQ(s.Prepare(root_), 0);
  for (int y = 0; y < 240; ++y) ASSERT_GE(s.Feed(img.at(0, y), y, 0, 320), 0);
  // Room for a few keys only.
  zone_->limit = zone_->used + 2000;
  EXPECT_EQ(s.Run(root_), EC_SMP_NO_MEMORY);
  zone_->limit = 0;
  EXPECT_EQ(Buffer(".Sampling.Histogram.0.Ave.0").size(), 25u);  // written before the failure
  EXPECT_FALSE(Has(".Sampling.Histogram.0.PixelNum.2"));
  // The completion key must be present and read 0. Results written before the failure stay in the
  // tree, so a reader has to check this key before using them.
  EXPECT_EQ(Int(".Sampling.Status.CalcCompletion"), 0u);
}

TEST_F(EcSampling, ZoneExhaustionWhileReadingTheConfiguration) {
  BasicInfo(320, 240);
  Entry(".Sampling.Histogram.0", 8, 8, {"Ave", "Max.5/1000", "Min.1"});
  // Here the cap is in place before Prepare, so the shortage shows up there and no line is ever
  // fed.
  zone_->limit = zone_->used + 30000;
  Sampling s;
  EXPECT_EQ(s.Prepare(root_), EC_SMP_NO_MEMORY);
  zone_->limit = 0;
}

}  // namespace
