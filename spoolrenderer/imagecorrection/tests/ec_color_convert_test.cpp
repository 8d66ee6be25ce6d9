/*
 * Tests the colour converter against three kinds of evidence: a double-precision reference written
 * out here, LittleCMS, and colours whose result is known. A converter is created for one pair of
 * spaces and sample kinds, run over packed three-channel pixels, and destroyed through
 * ConverterPtr. The helpers wrap those steps for single pixels, while the grid tests call
 * ECColor_Convert themselves. The remaining tests cover the gamma tables, the rational matrix
 * inversion, the YCC run and the refusal of bad arguments.
 */
#include "spoolrenderer/imagecorrection/ec_color.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "spoolrenderer/imagecorrection/ec_math.h"

namespace {

// Ties ECColor_Destroy to unique_ptr, so converters are freed also when an ASSERT leaves a test
// early. unique_ptr skips the deleter for null, which matters because ECColor_Destroy reports null
// as a bad argument.
struct ConverterDeleter {
  void operator()(ECColorConverter* c) const { ECColor_Destroy(c); }
};
using ConverterPtr = std::unique_ptr<ECColorConverter, ConverterDeleter>;

ECColorModel Preset(int preset, int inverse = 0) {
  ECColorModel m{};
  m.preset = preset;
  m.white_choice = 1;
  m.inverse = inverse;
  return m;
}

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. A refused creation
// therefore comes back as a null pointer, and callers that go on to use the converter in loops
// check it first.
ConverterPtr Make(const ECColorModel* model, int32_t ss, int32_t sk, int32_t ds, int32_t dk) {
  const ECColorDesc desc{ss, sk, ds, dk};
  ECColorConverter* c = nullptr;
  EXPECT_EQ(ECColor_Create(model, &desc, &c), 0) << ss << "->" << ds;
  return ConverterPtr(c);
}

// For converters with 8-bit samples on both ends: the output buffer is three bytes, so a target
// kind with 16-bit samples would write past it.
std::vector<int> Convert8(ECColorConverter* c, std::vector<uint8_t> in) {
  uint8_t out[3] = {};
  EXPECT_EQ(ECColor_Convert(c, 1, in.data(), out), 0);
  return {out[0], out[1], out[2]};
}

// The source must have 16-bit samples. out16 has to match the converter's target kind, since it
// alone picks which buffer is passed. The cast gives both arms of the conditional the common type
// void*.
std::vector<int> Convert16(ECColorConverter* c, std::vector<uint16_t> in, bool out16) {
  uint16_t out16v[3] = {};
  uint8_t out8[3] = {};
  EXPECT_EQ(ECColor_Convert(c, 1, in.data(), out16 ? static_cast<void*>(out16v) : out8), 0);
  if (out16) return {out16v[0], out16v[1], out16v[2]};
  return {out8[0], out8[1], out8[2]};
}

// --- a plain double-precision reference of the conversions ---

constexpr double kPreset2[9] = {0.43607, 0.38515, 0.14307, 0.22249, 0.71687, 0.06061, 0.01392, 0.09708, 0.71410};

// Rounds half up and limits to 0..scale before the cast. With scale 255, 0.5 becomes 127.5 + 0.5 =
// 128, and 1.0 gives 255.5, which is limited to 255.
int Enc(double v, double scale) {
  const double e = std::clamp(v * scale + 0.5, 0.0, scale);
  return static_cast<int>(e);
}

// Follows the 256-entry table and not the smooth curve: the input is cut down to a table index, so
// 0.5 uses entry 127, and the entry itself is cut to 16 bits. Using a plain pow here would break
// the exact comparisons.
double RefGamma22(double v) {
  const int i = static_cast<int>(std::min(v, 1.0) * 255.0);
  return std::trunc(65535.0 * std::pow(i / 255.0, 2.2)) / 65535.0;
}

std::vector<int> RefRgbToLab(const double* m, int r, int g, int b) {
  const double lin[3] = {RefGamma22(r / 255.0), RefGamma22(g / 255.0), RefGamma22(b / 255.0)};
  double xyz[3];
  for (int i = 0; i < 3; ++i) xyz[i] = m[3 * i] * lin[0] + m[3 * i + 1] * lin[1] + m[3 * i + 2] * lin[2];
  // Without this exit black would get a = b = 128, because f(0) is 16/116 for all three axes and
  // the differences vanish. The converter writes zeros for it.
  if (xyz[0] == 0 && xyz[1] == 0 && xyz[2] == 0) return {0, 0, 0};
  // The two branches meet at the threshold: both give about 0.2069 at t = 0.008856. The divisors
  // on the next line are the D50 white, so white comes out as f = 1 and L = 116 - 16 = 100.
  auto f = [](double t) { return t > 0.008856 ? EC_CubeRoot(t) : 841.0 / 108.0 * t + 16.0 / 116.0; };
  const double fx = f(xyz[0] / 0.9642), fy = f(xyz[1] / 1.0), fz = f(xyz[2] / 0.82491);
  const double l = (116.0 * fy - 16.0) / 100.0;
  const double a = std::clamp((500.0 * (fx - fy) + 128.0) / 255.0, 0.0, 1.0);
  const double bb = std::clamp((200.0 * (fy - fz) + 128.0) / 255.0, 0.0, 1.0);
  return {Enc(l, 255), Enc(a, 255), Enc(bb, 255)};
}

std::vector<int> RefRgbToHsb(int r8, int g8, int b8) {
  const double r = r8 / 255.0, g = g8 / 255.0, b = b8 / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  double h = 0, s = 0;
  if (mx != mn) {
    const double d = mx - mn;
    s = d / mx;
    const double dr = ((mx - r) / 6 + d / 2) / d, dg = ((mx - g) / 6 + d / 2) / d, db = ((mx - b) / 6 + d / 2) / d;
    // The order of the tests settles ties, with red before green before blue. Pure green gives 1/3
    // + 2/3 - 2/3 = 1/3, written as hue 120 of 359. Magenta takes the red branch, gets 1/2 - 2/3 =
    // -1/6 and is wrapped to 5/6, written as 299.
    h = r == mx ? db - dg : (g == mx ? 1.0 / 3 + dr - db : 2.0 / 3 + dg - dr);
    if (h < 0) h += 1;
    if (h > 1) h -= 1;
  }
  return {Enc(h, 359), Enc(s, 255), Enc(mx, 255)};
}

// Steps of 16 from 0 to 240, then 256 limited to 255, so both ends of the byte range are covered.
std::vector<int> Grid17() {
  std::vector<int> v;
  for (int i = 0; i < 17; ++i) v.push_back(std::min(255, i * 16));
  return v;
}

TEST(EcColorConverter, RgbToLabMatchesTheReferenceOnA17Grid) {
  const ECColorModel model = Preset(2);
  ConverterPtr c = Make(&model, EC_SPACE_RGB, 8, EC_SPACE_LAB, 8);
  ASSERT_TRUE(c);
  const std::vector<int> grid = Grid17();
  std::vector<uint8_t> in, out(17 * 17 * 17 * 3);
  for (int r : grid)
    for (int g : grid)
      for (int b : grid) in.insert(in.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
  // Converts the 4913 pixels in one call, which also covers the converter's stepping from pixel to
  // pixel.
  ASSERT_EQ(ECColor_Convert(c.get(), 17 * 17 * 17, in.data(), out.data()), 0);
  for (size_t i = 0; i < in.size(); i += 3) {
    const std::vector<int> ref = RefRgbToLab(kPreset2, in[i], in[i + 1], in[i + 2]);
    ASSERT_EQ((std::vector<int>{out[i], out[i + 1], out[i + 2]}), ref)
        << int(in[i]) << "," << int(in[i + 1]) << "," << int(in[i + 2]);
  }
}

TEST(EcColorConverter, RgbToHsbMatchesTheReferenceOnA17Grid) {
  for (int32_t kind : {EC_KIND_HUE255, EC_KIND_8}) {
    ConverterPtr c = Make(nullptr, EC_SPACE_RGB, 8, EC_SPACE_HSB, kind);
    ASSERT_TRUE(c);
    const std::vector<int> grid = Grid17();
    for (int r : grid)
      for (int g : grid)
        for (int b : grid) {
          std::vector<int> ref = RefRgbToHsb(r, g, b);
          std::vector<int> got;
          if (kind == EC_KIND_8) {
            got = Convert8(c.get(), {uint8_t(r), uint8_t(g), uint8_t(b)});
            // The hue is then an 8-bit value too.
            ref[0] = std::clamp(static_cast<int>(ref[0] / 359.0 * 255.0 + 0.5), 0, 255);
            EXPECT_NEAR(got[0], ref[0], 1) << r << "," << g << "," << b;
            EXPECT_EQ(got[1], ref[1]);
            EXPECT_EQ(got[2], ref[2]);
            continue;
          }
          uint8_t in[3] = {uint8_t(r), uint8_t(g), uint8_t(b)};
          // With EC_KIND_HUE255 the target samples are 16-bit words, since a hue up to 359 does
          // not fit a byte.
          uint16_t out[3];
          ASSERT_EQ(ECColor_Convert(c.get(), 1, in, out), 0);
          ASSERT_EQ((std::vector<int>{out[0], out[1], out[2]}), ref) << r << "," << g << "," << b;
        }
  }
}

// LittleCMS as an outside oracle: a matrix-shaper profile from the preset's
// matrix with gamma 2.2, D50 Lab.
TEST(EcColorConverter, RgbToLabAgreesWithLittleCmsWithinOneStep) {
  cmsHPROFILE rgb = cmsCreateProfilePlaceholder(nullptr);
  ASSERT_NE(rgb, nullptr);
  cmsSetProfileVersion(rgb, 4.3);
  cmsSetDeviceClass(rgb, cmsSigDisplayClass);
  cmsSetColorSpace(rgb, cmsSigRgbData);
  cmsSetPCS(rgb, cmsSigXYZData);
  cmsWriteTag(rgb, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  const cmsTagSignature colorants[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  for (int i = 0; i < 3; ++i) {
    // The matrix is stored by rows X, Y, Z with the colours as columns, so colorant i is made of
    // entries i, 3 + i and 6 + i.
    cmsCIEXYZ xyz{kPreset2[i], kPreset2[3 + i], kPreset2[6 + i]};
    cmsWriteTag(rgb, colorants[i], &xyz);
    cmsWriteTag(rgb, curves[i], gamma);
  }
  // cmsWriteTag keeps its own copy of the curve, so one curve serves the three channels and can be
  // freed before the transform is made.
  cmsFreeToneCurve(gamma);
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  // Without optimisation LittleCMS evaluates the curves and the matrix for the pixel itself and
  // does not go through a precalculated table, whose interpolation could use up the one step of
  // tolerance.
  cmsHTRANSFORM t = cmsCreateTransform(rgb, TYPE_RGB_8, lab, TYPE_Lab_8, INTENT_RELATIVE_COLORIMETRIC,
                                       cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  ASSERT_NE(t, nullptr);

  const ECColorModel model = Preset(2);
  ConverterPtr c = Make(&model, EC_SPACE_RGB, 8, EC_SPACE_LAB, 8);
  int worst = 0;
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 5)
      for (int b = 0; b < 256; b += 5) {
        // Black is XYZ (0, 0, 0), which the converter writes as Lab bytes
        // (0, 0, 0), not with a and b centred.
        if (r == 0 && g == 0 && b == 0) continue;
        const uint8_t in[3] = {uint8_t(r), uint8_t(g), uint8_t(b)};
        uint8_t ours[3], theirs[3];
        ASSERT_EQ(ECColor_Convert(c.get(), 1, in, ours), 0);
        cmsDoTransform(t, in, theirs, 1);
        for (int k = 0; k < 3; ++k) {
          worst = std::max(worst, std::abs(int(ours[k]) - int(theirs[k])));
          ASSERT_LE(std::abs(int(ours[k]) - int(theirs[k])), 1)
              << r << "," << g << "," << b << " channel " << k << ": " << int(ours[k]) << " vs " << int(theirs[k]);
        }
      }
  cmsDeleteTransform(t);
  cmsCloseProfile(lab);
  cmsCloseProfile(rgb);
}

TEST(EcColorConverter, KnownColours) {
  const ECColorModel model = Preset(2);
  {
    ConverterPtr c = Make(&model, EC_SPACE_RGB, 8, EC_SPACE_LAB, 8);
    const std::vector<int> lab = Convert8(c.get(), {255, 255, 255});
    EXPECT_NEAR(lab[0], 255, 1);
    EXPECT_NEAR(lab[1], 128, 1);
    EXPECT_NEAR(lab[2], 128, 1);
    EXPECT_EQ(Convert8(c.get(), {0, 0, 0}), (std::vector<int>{0, 0, 0}));
  }
  {
    ConverterPtr c = Make(&model, EC_SPACE_XYZ, 8, EC_SPACE_LAB, 8);
    EXPECT_EQ(Convert8(c.get(), {0, 0, 0}), (std::vector<int>{0, 0, 0}));
  }
  {
    // HLS (0, 0.5, 1) is pure red.
    ConverterPtr c = Make(nullptr, EC_SPACE_HLS, 16, EC_SPACE_RGB, 8);
    // The word 32768 is 0.500008 of 65535, a hair above one half, and must still give a clean 255,
    // 0, 0.
    EXPECT_EQ(Convert16(c.get(), {0, 32768, 65535}, false), (std::vector<int>{255, 0, 0}));
  }
  {
    // Gray has hue and saturation 0 in HSB and HLS.
    ConverterPtr hsb = Make(nullptr, EC_SPACE_RGB, 8, EC_SPACE_HSB, EC_KIND_HUE255);
    uint8_t gray[3] = {90, 90, 90};
    uint16_t out[3];
    ASSERT_EQ(ECColor_Convert(hsb.get(), 1, gray, out), 0);
    EXPECT_EQ((std::vector<int>{out[0], out[1], out[2]}), (std::vector<int>{0, 0, 90}));
    ConverterPtr hls = Make(nullptr, EC_SPACE_RGB, 8, EC_SPACE_HLS, 8);
    // The channel order differs between the two spaces: HSB puts the brightness last, HLS puts the
    // lightness in the middle.
    EXPECT_EQ(Convert8(hls.get(), {90, 90, 90}), (std::vector<int>{0, 90, 0}));
  }
  {
    // Hue kinds: 1.0 is 359; the others are 255 or 100.
    ConverterPtr c255 = Make(nullptr, EC_SPACE_HSB, 16, EC_SPACE_HSB, EC_KIND_HUE255);
    EXPECT_EQ(Convert16(c255.get(), {65535, 65535, 65535}, true), (std::vector<int>{359, 255, 255}));
    ConverterPtr c100 = Make(nullptr, EC_SPACE_HSB, 16, EC_SPACE_HSB, EC_KIND_HUE100);
    // 32768 of 65535 is just over one half, and 50.0008 + 0.5 is cut to 50. On the way back 50 of
    // 100 becomes 127.5 + 0.5 = 128.
    EXPECT_EQ(Convert16(c100.get(), {65535, 65535, 32768}, true), (std::vector<int>{359, 100, 50}));
    ConverterPtr back = Make(nullptr, EC_SPACE_HSB, EC_KIND_HUE100, EC_SPACE_HSB, 8);
    EXPECT_EQ(Convert16(back.get(), {359, 100, 50}, false), (std::vector<int>{255, 255, 128}));
  }
}

TEST(EcColorConverter, RoundTrips) {
  const ECColorModel model = Preset(2);
  // Lab to RGB with a preset reverses the matrix and the gamma by itself.
  ConverterPtr to_lab = Make(&model, EC_SPACE_RGB, 8, EC_SPACE_LAB, 8);
  ConverterPtr to_rgb = Make(&model, EC_SPACE_LAB, 8, EC_SPACE_RGB, 8);
  ConverterPtr to_hsb = Make(nullptr, EC_SPACE_RGB, 8, EC_SPACE_HSB, 16);
  ConverterPtr from_hsb = Make(nullptr, EC_SPACE_HSB, 16, EC_SPACE_RGB, 8);
  ConverterPtr to_hls = Make(nullptr, EC_SPACE_RGB, 8, EC_SPACE_HLS, 16);
  ConverterPtr from_hls = Make(nullptr, EC_SPACE_HLS, 16, EC_SPACE_RGB, 8);
  ConverterPtr to_ycc = Make(nullptr, EC_SPACE_RGB, 8, EC_SPACE_YCC, 16);
  ConverterPtr from_ycc = Make(nullptr, EC_SPACE_YCC, 16, EC_SPACE_RGB, 8);
  // The pointers are borrowed from the ConverterPtr variables above, which must outlive the table.
  // mid_bytes is the size of one pixel in the middle space; the value 3 also marks the Lab pair,
  // which gets the higher starting colour.
  struct Pair {
    ECColorConverter* there;
    ECColorConverter* back;
    size_t mid_bytes;
    int tolerance;
  } pairs[] = {
      {to_lab.get(), to_rgb.get(), 3, 10},
      {to_hsb.get(), from_hsb.get(), 6, 0},
      {to_hls.get(), from_hls.get(), 6, 0},
      {to_ycc.get(), from_ycc.get(), 6, 0},
  };
  for (const Pair& p : pairs) {
    // 8-bit Lab is coarse in the darkest colours: those start at 60. The way
    // back cubes f in 1/512 steps, which costs several RGB steps in dark channels.
    const int start = p.mid_bytes == 3 ? 60 : 0;
    for (int r = start; r < 256; r += 15)
      for (int g = start; g < 256; g += 15)
        for (int b = start; b < 256; b += 15) {
          const uint8_t in[3] = {uint8_t(r), uint8_t(g), uint8_t(b)};
          // Sized for the larger middle format, three 16-bit samples; 8-bit Lab fills half of it.
          uint8_t mid[6], out[3];
          ASSERT_EQ(ECColor_Convert(p.there, 1, in, mid), 0);
          ASSERT_EQ(ECColor_Convert(p.back, 1, mid, out), 0);
          for (int k = 0; k < 3; ++k) {
            ASSERT_LE(std::abs(int(out[k]) - int(in[k])), p.tolerance)
                << r << "," << g << "," << b << " via " << p.mid_bytes << " bytes";
          }
        }
  }
}

TEST(EcColorConverter, PerSpaceRoutinesGoToTheTargetSpace) {
  const ECColorModel model = Preset(2);
  // Created for Lab input, yet used below with HSB, HLS, YCC and XYZ values: these routines take
  // from the converter where to go, not where the values come from. Inputs and outputs are
  // unscaled doubles.
  ConverterPtr to_rgb = Make(&model, EC_SPACE_LAB, 8, EC_SPACE_RGB, 8);
  ConverterPtr to_xyz = Make(&model, EC_SPACE_LAB, 8, EC_SPACE_XYZ, 16);
  const double red_hsb[3] = {0.0, 1.0, 1.0}, red_hls[3] = {0.0, 0.5, 1.0}, gray_ycc[3] = {0.25, 0.5, 0.5};
  double out[3];
  ECColor_FromHsb(to_rgb.get(), red_hsb, out);
  // Exact comparison of doubles works because the inputs 0, 0.25, 0.5 and 1 have exact binary
  // forms.
  EXPECT_EQ((std::vector<double>(out, out + 3)), (std::vector<double>{1.0, 0.0, 0.0}));
  ECColor_FromHls(to_rgb.get(), red_hls, out);
  EXPECT_EQ((std::vector<double>(out, out + 3)), (std::vector<double>{1.0, 0.0, 0.0}));
  ECColor_FromYcc(to_rgb.get(), gray_ycc, out);
  EXPECT_EQ((std::vector<double>(out, out + 3)), (std::vector<double>{0.25, 0.25, 0.25}));
  // Lab L = 1 with a and b centred is the white point in XYZ.
  const double white_lab[3] = {1.0, 128.0 / 255.0, 128.0 / 255.0};
  ECColor_FromLab(to_xyz.get(), white_lab, out);
  EXPECT_NEAR(out[0], 0.9642, 1e-9);
  EXPECT_NEAR(out[1], 1.0, 1e-9);
  EXPECT_NEAR(out[2], 0.82491, 1e-9);
  // The RGB route applies the reversed gamma and matrix of the preset.
  const double xyz_white[3] = {0.96429, 0.99997, 0.8251};
  ECColor_FromXyz(to_rgb.get(), xyz_white, out);
  for (double v : out) EXPECT_NEAR(v, 1.0, 2e-3);
}

TEST(EcColorConverter, YccRunToRgb) {
  // Chroma is centred at 0.5, so the byte 128 lies just above it.
  const uint8_t ycc[9] = {128, 128, 128, 255, 128, 128, 0, 0, 255};
  uint8_t rgb[9] = {};
  ASSERT_EQ(ECPix_YccToRgb(rgb, ycc, 3, 8), 0);
  // The half step of chroma shifts gray 128 to 129, 127, 129. The third pixel has no luma and full
  // red difference: 1.402 * 127.5 = 178.8 gives red 179, while green and blue fall below zero and
  // are limited to 0.
  EXPECT_EQ((std::vector<int>(rgb, rgb + 9)), (std::vector<int>{129, 127, 129, 255, 254, 255, 179, 0, 0}));
  const uint16_t ycc16[3] = {65535, 32768, 32768};
  uint16_t rgb16[3] = {};
  ASSERT_EQ(ECPix_YccToRgb(rgb16, ycc16, 1, 16), 0);
  for (uint16_t v : rgb16) EXPECT_GE(v, 65534);
  EXPECT_EQ(ECPix_YccToRgb(rgb, ycc, 0, 8), EC_COLOR_BAD_ARGUMENT);
}

TEST(EcColorConverter, CreationIsRefusedForBadSpacesAndMissingModels) {
  const ECColorModel model = Preset(2);
  // The bad-space rows carry a valid model, so the space alone causes the refusal. The refused
  // rows without a model have space 1 at one end, while the accepted ones without a model do not.
  struct Case {
    const ECColorModel* model;
    ECColorDesc desc;
    int rc;
  } cases[] = {
      {&model, {0, 8, 9, 8}, EC_COLOR_BAD_SPACE},
      {&model, {9, 8, 0, 8}, EC_COLOR_BAD_SPACE},
      {&model, {-1, 8, 0, 8}, EC_COLOR_BAD_SPACE},
      {&model, {0, 8, -1, 8}, EC_COLOR_BAD_SPACE},
      {&model, {0, 8, 2, 8}, EC_COLOR_BAD_SPACE},  // targets without formulas
      {&model, {0, 8, 6, 8}, EC_COLOR_BAD_SPACE},
      {&model, {0, 8, 7, 8}, EC_COLOR_BAD_SPACE},
      {nullptr, {0, 8, 1, 8}, EC_COLOR_BAD_ARGUMENT},
      {nullptr, {1, 8, 0, 8}, EC_COLOR_BAD_ARGUMENT},
      {nullptr, {8, 8, 1, 8}, EC_COLOR_BAD_ARGUMENT},
      {nullptr, {3, -2, 1, 8}, EC_COLOR_BAD_ARGUMENT},
      {nullptr, {0, 8, 3, -2}, 0},
      {nullptr, {4, 8, 0, 8}, 0},
      {nullptr, {5, 8, 3, 8}, 0},
      {&model, {0, 8, 1, 8}, 0},
  };
  for (const Case& c : cases) {
    ECColorConverter* conv = nullptr;
    EXPECT_EQ(ECColor_Create(c.model, &c.desc, &conv), c.rc) << c.desc.src_space << "->" << c.desc.dst_space;
    // A refusal must leave the caller's pointer null, so a caller can test either the return code
    // or the pointer.
    EXPECT_EQ(conv != nullptr, c.rc == 0);
    if (conv) { EXPECT_EQ(ECColor_Destroy(conv), 0); }
  }
}

TEST(EcColorConverter, ConversionArgumentsAndSourcesWithoutFormulas) {
  const ECColorModel model = Preset(2);
  ConverterPtr c = Make(nullptr, EC_SPACE_RGB, 8, EC_SPACE_HSB, 8);
  uint8_t in[6] = {1, 2, 3, 4, 5, 6}, out[6] = {};
  EXPECT_EQ(ECColor_Convert(nullptr, 1, in, out), EC_COLOR_BAD_ARGUMENT);
  EXPECT_EQ(ECColor_Convert(c.get(), 0, in, out), EC_COLOR_BAD_ARGUMENT);
  EXPECT_EQ(ECColor_Convert(c.get(), -3, in, out), EC_COLOR_BAD_ARGUMENT);
  EXPECT_EQ(ECColor_Convert(c.get(), 1, nullptr, out), EC_COLOR_BAD_ARGUMENT);
  EXPECT_EQ(ECColor_Convert(c.get(), 1, in, nullptr), EC_COLOR_BAD_ARGUMENT);
  EXPECT_EQ(ECColor_Destroy(nullptr), EC_COLOR_BAD_ARGUMENT);
  // Space 2 has no formulas: the pixel is refused and left as it was.
  ConverterPtr none = Make(&model, 2, 8, EC_SPACE_RGB, 8);
  uint8_t target[3] = {7, 8, 9};
  EXPECT_EQ(ECColor_Convert(none.get(), 1, in, target), EC_COLOR_NO_FORMULAS);
  EXPECT_EQ((std::vector<int>(target, target + 3)), (std::vector<int>{7, 8, 9}));
}

TEST(EcColorConverter, GammaTablesAndPowers) {
  // 144179 / 65536 is 2.199997, the 16.16 form of 2.2. It must select the same table as 22/10, so
  // the exponent cannot be matched by exact equality. An exponent of 1.8 has no table and goes
  // straight to pow.
  const ECRational up{22, 10}, down{10, 22}, other{18, 10}, up_fixed{144179, 65536};
  for (int i = 0; i <= 1000; ++i) {
    const double v = i / 1000.0;
    const int idx = static_cast<int>(v * 255.0);
    const double table = std::trunc(65535.0 * std::pow(idx / 255.0, 2.2)) / 65535.0;
    EXPECT_EQ(ECColor_Gamma(v, &up), table) << v;
    EXPECT_EQ(ECColor_Gamma(v, &up_fixed), table) << v;
    EXPECT_EQ(ECColor_Gamma(v, &other), std::pow(v, 1.8)) << v;
    // The 512-entry table follows the curve from below, cell by cell.
    const double exact = std::pow(v, 1.0 / 2.2);
    EXPECT_LE(ECColor_Gamma(v, &down), exact + 1e-12) << v;
    // Near zero the curve is so steep that it climbs to about 0.059 within the first 1/512, and a
    // value read from the cell's lower end can be that far off. From 0.0625 on a cell spans about
    // 0.004.
    EXPECT_GE(ECColor_Gamma(v, &down), exact - (v < 0.0625 ? 0.06 : 0.01)) << v;
  }
  EXPECT_EQ(ECColor_Gamma(1.5, &up), 1.0);
  EXPECT_EQ(ECColor_Gamma(1.5, &down), ECColor_Gamma(1.0, &down));
  EXPECT_GT(ECColor_Gamma(1.0, &down), 0.999);
  EXPECT_EQ(ECColor_Gamma(0.0, &down), 0.0);
  EXPECT_EQ(ECColor_Gamma(-0.5, &up), 0.0);
  // Negative input must be cut to 0 before the power is taken, since pow of a negative number with
  // exponent 1.8 is NaN.
  EXPECT_EQ(ECColor_Gamma(-0.5, &other), 0.0);
}

TEST(EcColorConverter, MatrixInversion) {
  ECRational m[3][4] = {};
  const int32_t v[9] = {2, 0, 0, 0, 4, 0, 0, 0, 5};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = {v[r * 3 + c], 1};
  // Returns 1 for success and 0 for refusal, unlike the creation and conversion calls, where 0 is
  // success. The result replaces the input, with a denominator of 100000: 1/2 becomes 50000.
  ASSERT_EQ(ECColor_InvertMatrix3(m, 3, 3), 1);
  EXPECT_EQ(m[0][0].num, 50000);
  EXPECT_EQ(m[1][1].num, 25000);
  EXPECT_EQ(m[2][2].num, 20000);
  EXPECT_EQ(m[0][1].num, 0);
  EXPECT_EQ(m[0][0].den, 100000);
  // A non-diagonal matrix: M * inverse is the identity within the 1e-5 steps.
  ECRational a[3][4] = {{{1, 1}, {2, 1}, {0, 1}}, {{0, 1}, {1, 1}, {3, 1}}, {{1, 1}, {0, 1}, {1, 1}}};
  const double orig[3][3] = {{1, 2, 0}, {0, 1, 3}, {1, 0, 1}};
  ASSERT_EQ(ECColor_InvertMatrix3(a, 3, 3), 1);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += orig[r][k] * a[k][c].num / 100000.0;
      EXPECT_NEAR(s, r == c ? 1.0 : 0.0, 1e-4);
    }
  // Refused and unchanged: wrong size, zero denominator, singular.
  ECRational keep[3][4] = {{{1, 1}, {2, 1}, {3, 1}}, {{2, 1}, {4, 1}, {6, 1}}, {{1, 1}, {0, 1}, {1, 1}}};
  ECRational before[3][4];
  std::memcpy(before, keep, sizeof keep);
  EXPECT_EQ(ECColor_InvertMatrix3(keep, 3, 3), 0);
  EXPECT_EQ(ECColor_InvertMatrix3(keep, 4, 3), 0);
  keep[2][2].den = 0;
  before[2][2].den = 0;
  ECRational id[3][4] = {{{1, 1}, {0, 1}, {0, 1}}, {{0, 1}, {1, 1}, {0, 1}}, {{0, 1}, {0, 1}, {1, 0}}};
  EXPECT_EQ(ECColor_InvertMatrix3(id, 3, 3), 0);
  // The numerator would read 100000 had a partial result been written, so the zero denominator in
  // the last cell must be found before the matrix is changed.
  EXPECT_EQ(id[0][0].num, 1);
  EXPECT_EQ(std::memcmp(keep, before, sizeof keep), 0);
}

}  // namespace
