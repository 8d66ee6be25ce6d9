/*
 * Exercises the single-pixel colour converters: how a matrix description becomes a fixed-point
 * parameter block, what the creators return, and what the triple conversions write. The creators
 * hand back raw pointers that each test passes to ECColor_Destroy, while the ConvertOne calls take
 * no converter and give their result in one step. Results of the forward converters are fed to the
 * inverse ones, so many expectations are round trips or comparisons of two converters rather than
 * stored Lab values. A return of 0 is success, 1001 answers refused arguments and 1099 a pixel
 * that could not be converted.
 */
#include "spoolrenderer/imagecorrection/ec_color_single.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Row-major RGB to XYZ. The rows sum to about 0.9643, 1.0 and 0.8251, the D50 white, which is why
// RGB white must come out as neutral Lab further down.
constexpr double kSRGBD50[9] = {0.43607, 0.38515, 0.14307, 0.22249, 0.71687, 0.06061, 0.01392, 0.09708, 0.7141};

using Creator = ECColorConverter* (*)(const ECMatrixDesc*, double);
// One signature lets the tests loop over all four. The hue-based two are told apart by comparing
// the function pointer, because they need other Convert entry points.
constexpr Creator kCreators[] = {ECColor_CreateForward, ECColor_CreateInverseRGB, ECColor_CreateForwardHue,
                                 ECColor_CreateInverse};

// Numbers are stored as truncated 16.16 fractions: 2.2 * 65536 = 144179.2 gives 144179, and 1.8 *
// 65536 = 117964.8 gives 117964, so rounding to nearest would break the second check.
TEST(EcColorSingle, ParameterBlockFromDescriptionOrDefaults) {
  double m[9];
  double gamma = 0;
  ASSERT_EQ(EC_SetSRGBD50(m, &gamma), 0);
  EXPECT_EQ(gamma, 2.2);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], kSRGBD50[i]);
  EXPECT_EQ(EC_SetSRGBD50(m, nullptr), 1001);

  ECConverterParams p;
  // Without a description the passed gamma 1.0 is ignored in favour of 2.2, and any non-zero
  // inverse argument, here 5, is stored as 1.
  ASSERT_EQ(EC_InitConverterParams(nullptr, 1.0, 5, &p), 0);
  EXPECT_EQ(p.rows, 3);
  EXPECT_EQ(p.cols, 3);
  EXPECT_EQ(p.matrix[0][0].num, 28578);  // trunc(0.43607 * 65536)
  EXPECT_EQ(p.matrix[2][2].num, 46799);  // trunc(0.7141 * 65536)
  EXPECT_EQ(p.matrix[0][0].den, 65536);
  EXPECT_EQ(p.gamma.num, 144179);
  EXPECT_EQ(p.gamma.den, 65536);
  EXPECT_EQ(p.white_choice, 1);
  EXPECT_EQ(p.inverse, 1);
  EXPECT_EQ(p.preset, 0);

  // Row-major for the 2x2 case; 1.5, -0.25 and 2.0 are exact in 16.16, so sign and cell order are
  // tested without any truncation.
  const double values[4] = {1.5, -0.25, 0.0, 2.0};
  const ECMatrixDesc two{2, 2, values};
  ASSERT_EQ(EC_InitConverterParams(&two, 1.8, 0, &p), 0);
  EXPECT_EQ(p.rows, 2);
  EXPECT_EQ(p.matrix[0][0].num, 98304);
  EXPECT_EQ(p.matrix[0][1].num, -16384);
  EXPECT_EQ(p.matrix[1][1].num, 131072);
  // p held a 3x3 block just before, so a zero denominator here also shows that the call resets
  // cells the new description does not cover.
  EXPECT_EQ(p.matrix[0][2].den, 0);  // outside the description
  EXPECT_EQ(p.gamma.num, 117964);
  EXPECT_EQ(p.inverse, 0);

  // Large enough for both 5x3 and 3x5, so the refusal rests on the dimensions alone.
  const double many[25] = {};
  for (ECMatrixDesc bad : {ECMatrixDesc{5, 3, many}, ECMatrixDesc{3, 5, many}}) {
    EXPECT_EQ(EC_InitConverterParams(&bad, 2.2, 0, &p), 1001);
  }
}

TEST(EcColorSingle, FiveRowDescriptionMakesEveryCreatorFail) {
  const double many[20] = {};
  const ECMatrixDesc five{5, 3, many};
  // Creators have no return code, so a refused parameter block can only show as a null pointer.
  for (Creator create : kCreators) EXPECT_EQ(create(&five, 2.2), nullptr);
}

TEST(EcColorSingle, NullDescriptionMeansSRGBD50WithGamma22) {
  const ECMatrixDesc srgb{3, 3, kSRGBD50};
  for (Creator create : kCreators) {
    ECColorConverter* dflt = create(nullptr, 1.0);  // the gamma is not read
    ECColorConverter* expl = create(&srgb, 2.2);
    ASSERT_TRUE(dflt && expl);
    // Steps of 17 hit both ends of the range, since 15 * 17 = 255.
    for (int v = 0; v < 256; v += 17) {
      // The two fills differ so that outputs left unwritten by both converters could not compare
      // equal.
      int32_t a[3] = {-1, -1, -1}, b[3] = {-2, -2, -2};
      if (create == ECColor_CreateForwardHue) {
        // Scales v onto whole degrees: 0 gives 0, 17 gives 23 and 255 gives 359. Such a hue does
        // not fit in a byte, hence the 16-bit entry point.
        ASSERT_EQ(ECColor_ConvertTriple16In(dflt, &a[0], &a[1], &a[2], v * 359 / 255, 200, v), 0);
        ASSERT_EQ(ECColor_ConvertTriple16In(expl, &b[0], &b[1], &b[2], v * 359 / 255, 200, v), 0);
      } else if (create == ECColor_CreateInverse) {
        ASSERT_EQ(ECColor_ConvertTriple16(dflt, v, 100, 160, &a[0], &a[1], &a[2]), 0);
        ASSERT_EQ(ECColor_ConvertTriple16(expl, v, 100, 160, &b[0], &b[1], &b[2]), 0);
      } else {
        ASSERT_EQ(ECColor_ConvertTriple8(dflt, v, 255 - v, 100, &a[0], &a[1], &a[2]), 0);
        ASSERT_EQ(ECColor_ConvertTriple8(expl, v, 255 - v, 100, &b[0], &b[1], &b[2]), 0);
      }
      EXPECT_EQ(std::vector<int32_t>(a, a + 3), std::vector<int32_t>(b, b + 3)) << v;
    }
    ECColor_Destroy(dflt);
    ECColor_Destroy(expl);
  }
}

TEST(EcColorSingle, ForwardAndInverseAgree) {
  ECColorConverter* forward = ECColor_CreateForward(nullptr, 2.2);
  ECColorConverter* back = ECColor_CreateInverseRGB(nullptr, 2.2);
  ECColorConverter* hue_in = ECColor_CreateForwardHue(nullptr, 2.2);
  ECColorConverter* hue_out = ECColor_CreateInverse(nullptr, 2.2);
  ASSERT_TRUE(forward && back && hue_in && hue_out);
  int32_t l, a, b;
  ASSERT_EQ(ECColor_ConvertTriple8(forward, 255, 255, 255, &l, &a, &b), 0);
  // In 8-bit Lab, L runs to 255 and the a and b axes are centred on 128, so white is (255, 128,
  // 128).
  EXPECT_NEAR(l, 255, 1);
  EXPECT_NEAR(a, 128, 1);
  EXPECT_NEAR(b, 128, 1);
  // Away from 0, where 8-bit Lab steps are large once the gamma is undone.
  for (int r = 51; r < 256; r += 51)
    for (int g = 51; g < 256; g += 51)
      for (int bl = 51; bl < 256; bl += 51) {
        ASSERT_EQ(ECColor_ConvertTriple8(forward, r, g, bl, &l, &a, &b), 0);
        uint8_t rgb[3];
        // Outputs come before inputs here, the reverse of ECColor_ConvertTriple8; swapping the
        // groups would not match the pointer types.
        ASSERT_EQ(ECColor_ConvertTriple8Bytes(back, &rgb[0], &rgb[1], &rgb[2], l, a, b), 0);
        // 8-bit Lab and the cube in 1/512 steps of f on the way back.
        EXPECT_NEAR(rgb[0], r, 10);
        EXPECT_NEAR(rgb[1], g, 10);
        EXPECT_NEAR(rgb[2], bl, 10);
      }
  // Red through HSB gives the Lab of red, and that Lab goes back to hue 0.
  int32_t lr, ar, br, lh, ah, bh;
  ASSERT_EQ(ECColor_ConvertTriple8(forward, 255, 0, 0, &lr, &ar, &br), 0);
  // Hue 0 with full saturation and value is pure red, so the two routes must meet in the same Lab
  // value.
  ASSERT_EQ(ECColor_ConvertTriple16In(hue_in, &lh, &ah, &bh, 0, 255, 255), 0);
  EXPECT_EQ(lh, lr);
  EXPECT_EQ(ah, ar);
  EXPECT_EQ(bh, br);
  int32_t h, s, v;
  ASSERT_EQ(ECColor_ConvertTriple16(hue_out, lr, ar, br, &h, &s, &v), 0);
  // Hue is circular: a rounding error just below 0 shows up as 357 to 359, which is as close to
  // red as 1 or 2.
  EXPECT_TRUE(h <= 2 || h >= 357) << h;
  EXPECT_GE(s, 245);
  EXPECT_GE(v, 245);
  for (ECColorConverter* c : {forward, back, hue_in, hue_out}) ECColor_Destroy(c);
}

TEST(EcColorSingle, ConvertOne) {
  struct Case {
    int32_t r, g, b, h, s, v;
  } cases[] = {
      {255, 0, 0, 0, 255, 255}, {0, 255, 0, 120, 255, 255}, {0, 0, 255, 239, 255, 255},
      {128, 128, 128, 0, 0, 128}, {0, 0, 0, 0, 0, 0}, {0x1FF, 0x100, 0x100, 0, 255, 255},  // low 8 bits only
  };
  // Greys and black have no hue, and 0 is expected for it. In the last case 0x1FF counts as 255
  // and 0x100 as 0, which makes it pure red.
  for (const Case& c : cases) {
    int32_t h = -1, s = -1, v = -1;
    ASSERT_EQ(ECColor_ConvertOne(c.r, c.g, c.b, &h, &s, &v), 0);
    EXPECT_EQ((std::vector<int32_t>{h, s, v}), (std::vector<int32_t>{c.h, c.s, c.v})) << c.r << "," << c.g;
  }
  // A null output answers 1001; the converter is released all the same
  // (the leak checker of the sanitised build would see it otherwise).
  int32_t x = 5;
  EXPECT_EQ(ECColor_ConvertOne(1, 2, 3, nullptr, &x, &x), 1001);
  EXPECT_EQ(ECColor_ConvertOne(1, 2, 3, &x, &x, nullptr), 1001);
  // x was passed as a valid output in both refused calls, so it also proves that nothing is
  // written before the null check answers.
  EXPECT_EQ(x, 5);
}

TEST(EcColorSingle, InverseConvertOne) {
  uint8_t r = 0, g = 0, b = 0;
  // Lab white through the default matrix; the margin of 2 absorbs the coarse 8-bit steps.
  ASSERT_EQ(ECColor_InverseConvertOne(255, 128, 128, &r, &g, &b, nullptr, 2.2), 0);
  EXPECT_GE(r, 253);
  EXPECT_GE(g, 253);
  EXPECT_GE(b, 253);
  EXPECT_EQ(ECColor_InverseConvertOne(255, 128, 128, nullptr, &g, &b, nullptr, 2.2), 1001);
  EXPECT_EQ(ECColor_InverseConvertOne(255, 128, 128, &r, nullptr, &b, nullptr, 2.2), 1001);
  const double many[20] = {};
  const ECMatrixDesc five{5, 3, many};
  // A description the parameter block refuses gives the same 1001 as a null output, so callers
  // cannot tell the two apart by code.
  EXPECT_EQ(ECColor_InverseConvertOne(255, 128, 128, &r, &g, &b, &five, 2.2), 1001);
}

TEST(EcColorSingle, FailedConversionLeavesOutputsUntouched) {
  // A converter whose source space has no formulas fails every pixel.
  ECConverterParams params;
  ASSERT_EQ(EC_InitConverterParams(nullptr, 2.2, 0, &params), 0);
  struct Case {
    ECColorDesc desc;
    int which;
  } cases[] = {
      {{2, 8, 0, 8}, 0}, {{2, 8, 0, 8}, 1}, {{2, -2, 1, 8}, 2}, {{2, 8, 3, -2}, 3},
  };
  // Creation succeeds for each description, so the failure appears only when a pixel is converted.
  // Every fill value is different, which exposes a partial or misplaced write.
  for (const Case& c : cases) {
    ECColorConverter* conv = nullptr;
    ASSERT_EQ(ECColor_Create(&params, &c.desc, &conv), 0);
    int32_t o[3] = {11, 22, 33};
    uint8_t ob[3] = {44, 55, 66};
    int rc = 0;
    switch (c.which) {
      case 0: rc = ECColor_ConvertTriple8(conv, 1, 2, 3, &o[0], &o[1], &o[2]); break;
      case 1: rc = ECColor_ConvertTriple8Bytes(conv, &ob[0], &ob[1], &ob[2], 1, 2, 3); break;
      case 2: rc = ECColor_ConvertTriple16In(conv, &o[0], &o[1], &o[2], 1, 2, 3); break;
      case 3: rc = ECColor_ConvertTriple16(conv, 1, 2, 3, &o[0], &o[1], &o[2]); break;
    }
    EXPECT_EQ(rc, 1099) << c.which;
    EXPECT_EQ((std::vector<int32_t>(o, o + 3)), (std::vector<int32_t>{11, 22, 33}));
    // Both arrays are checked in every case, including the one the called function never received.
    EXPECT_EQ((std::vector<int>(ob, ob + 3)), (std::vector<int>{44, 55, 66}));
    ECColor_Destroy(conv);
  }
}

TEST(EcColorSingle, NullConverterOrOutputIs1001) {
  ECColorConverter* c = ECColor_CreateForward(nullptr, 2.2);
  ASSERT_TRUE(c);
  int32_t o = 0;
  uint8_t b = 0;
  EXPECT_EQ(ECColor_ConvertTriple8(nullptr, 1, 2, 3, &o, &o, &o), 1001);
  EXPECT_EQ(ECColor_ConvertTriple8(c, 1, 2, 3, &o, nullptr, &o), 1001);
  EXPECT_EQ(ECColor_ConvertTriple8Bytes(c, &b, &b, nullptr, 1, 2, 3), 1001);
  EXPECT_EQ(ECColor_ConvertTriple16In(nullptr, &o, &o, &o, 1, 2, 3), 1001);
  EXPECT_EQ(ECColor_ConvertTriple16(c, 1, 2, 3, nullptr, &o, &o), 1001);
  ECColor_Destroy(c);
}

}  // namespace
