/*
 * Tests the integer side of the colour link: tone curves and their tables, 3 x 3 matrices of
 * fractions, and the model built from both. Curves are evaluated one channel at a time or sampled
 * into tables, which stay allocated until ECLink_ReleaseTables is called. Matrices are inverted,
 * multiplied and adjusted to the D50 white in fixed point, with a different denominator per step:
 * 0x10000 for inverses, 0x4000 for links and 0x10000000 after white adjustment. The last test runs
 * the whole build and expects a link from a space to itself to be the identity.
 */
#include "spoolrenderer/imagecorrection/ec_color_matrix.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "spoolrenderer/imagecorrection/ec_tone_curve.h"

namespace {

// Puts the value into channel 1 and fills the output with -1, so a write to channel 0 is noticed.
// Values are integers in which 2^bits - 1 stands for 1.0; negative tells the curve that the input
// came from a negative number.
int64_t EvalOne(const ECToneCurve& curve, int32_t in_bits, int32_t out_bits, int64_t value, int negative = 0) {
  int64_t in[3] = {0, value, 0}, out[3] = {-1, -1, -1};
  ECCurveIO io{in_bits, out_bits, in, out};
  ECToneCurve_Eval(&curve, 1, negative, &io);
  EXPECT_EQ(out[0], -1);  // other channels untouched
  return out[1];
}

// Reads the nine values row by row and rounds them to fractions with a shared denominator, so an
// entry is off by at most half of 1/den.
ECMatrix3 FromDoubles(const double v[9], int32_t den = 100000) {
  ECMatrix3 m;
  for (int i = 0; i < 9; ++i) m.m[i / 3][i % 3] = {static_cast<int32_t>(std::lround(v[i] * den)), den};
  return m;
}

constexpr double kSRGBD50[9] = {0.43607, 0.38515, 0.14307, 0.22249, 0.71687, 0.06061, 0.01392, 0.09708, 0.7141};

TEST(EcToneCurve, GammaCurveBothWays) {
  ECToneCurve curve{};
  curve.type = 0;
  curve.g = 2.2;
  // (128 / 255) ^ 2.2 * 255 is 55.98, which rounds to 56. Setting inverse below makes type 0 apply
  // 1 / 2.2 by itself, with g left as it is.
  EXPECT_EQ(EvalOne(curve, 8, 8, 128), 56);
  EXPECT_EQ(EvalOne(curve, 8, 8, 0), 0);
  EXPECT_EQ(EvalOne(curve, 8, 8, 255), 255);
  EXPECT_EQ(EvalOne(curve, 8, 8, 400), 255);  // inputs are limited to 1
  curve.inverse = 1;
  EXPECT_NEAR(EvalOne(curve, 8, 8, 56), 128, 1);
  EXPECT_EQ(EvalOne(curve, 8, 16, 255), 65535);
}

TEST(EcToneCurve, EveryTypeInvertsItsForwardCurve) {
  // sRGB-like parameters; the inverse record holds the inverted exponent.
  struct Case {
    ECToneCurve forward;
  } cases[] = {
      {{0, 1.8, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{1, 2.4, 1 / 1.055, 0.055 / 1.055, 0, 0, 0, 0, 0, 0}},
      {{2, 2.4, 1 / 1.055, 0.055 / 1.055, 0.02, 0, 0, 0, 0, 0}},
      {{3, 2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045, 0, 0, 0, 0}},
      {{4, 2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045, 0.03, 0.03, 0, 0}},
      {{5, 2.2, 0, 0, 0, 0, 0, 0, 1.5, 0}},
  };
  for (const Case& c : cases) {
    ECToneCurve inverse = c.forward;
    inverse.inverse = 1;
    // Types 1 to 4 expect the caller to store the inverted exponent, whereas types 0 and 5 invert
    // g themselves. Inverting it for those two as well would undo the reversal.
    if (c.forward.type >= 1 && c.forward.type <= 4) inverse.g = 1.0 / c.forward.g;
    // A step of 257 visits the 16-bit forms of the 256 byte values, from 0 to 65535 inclusive.
    for (int v = 0; v <= 65535; v += 257) {
      const int64_t y = EvalOne(c.forward, 16, 16, v);
      ASSERT_GE(y, 0);
      if (y >= 65535) continue;  // limited to 1: no way back
      const int64_t back = EvalOne(inverse, 16, 16, y);
      // Flat stretches (type 2 below -b/a) and 16-bit steps of steep
      // stretches allow some slack.
      const double slope = c.forward.type == 2 ? 65535.0 : 300.0;
      ASSERT_NEAR(back, v, slope) << "type " << c.forward.type << " at " << v;
    }
  }
  // Type 5 takes the second exponent for negative inputs.
  const ECToneCurve t5{5, 2.2, 0, 0, 0, 0, 0, 0, 1.0, 0};
  EXPECT_EQ(EvalOne(t5, 8, 8, 128, 1), 128);
  EXPECT_EQ(EvalOne(t5, 8, 8, 128, 0), 56);
}

TEST(EcToneCurve, TablesOneWayAndTwoWay) {
  ECCurveSpec spec{};
  spec.kind = 1;
  for (int i = 0; i < 3; ++i) {
    spec.gamma[i] = {22, 10};
    spec.second[i] = {10, 10};
  }
  ECLinkCurves set;
  // The last argument asks for mirror tables. Without it the set is of kind 1 and the second row
  // of table pointers stays null; with it the kind is 3 and both rows are filled.
  ASSERT_EQ(ECToneCurve_BuildTables(&set, &spec, 8, 0), 0);
  EXPECT_EQ(set.kind, 1);
  EXPECT_EQ(set.channels, 3);
  EXPECT_EQ(set.entry_kind, 1);
  EXPECT_EQ(set.in_bits, 8);
  EXPECT_EQ(set.out_bits, 16);
  EXPECT_EQ(set.tables[1][0], nullptr);
  for (int ch = 0; ch < 3; ++ch) {
    const auto* t = static_cast<const uint16_t*>(set.tables[0][ch]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[255], 65535);
    EXPECT_EQ(t[128], static_cast<uint16_t>(std::trunc(std::pow(128 / 255.0, 2.2) * 65535 + 0.5)));
  }
  // The tables belong to the set and must be released before the set is built again, or the old
  // ones would be lost. Release also clears the pointers.
  ECLink_ReleaseTables(&set);
  EXPECT_EQ(set.tables[0][0], nullptr);

  spec.inverse = 1;
  ASSERT_EQ(ECToneCurve_BuildTables(&set, &spec, 12, 1), 0);
  EXPECT_EQ(set.kind, 3);
  const auto* main = static_cast<const uint16_t*>(set.tables[0][2]);
  const auto* mirror = static_cast<const uint16_t*>(set.tables[1][2]);
  ASSERT_TRUE(main && mirror);
  EXPECT_EQ(main[2048], static_cast<uint16_t>(std::trunc(std::pow(2048 / 4095.0, 1 / 2.2) * 65535 + 0.5)));
  // The second exponent is 1 and so is its inverse, which makes the mirror table a straight line:
  // 2048 / 4095 of 65535 is 32775.5 and rounds to 32776.
  EXPECT_EQ(mirror[2048], static_cast<uint16_t>(std::trunc(2048 / 4095.0 * 65535 + 0.5)));  // g2 = 1
  ECLink_ReleaseTables(&set);

  EXPECT_EQ(ECToneCurve_BuildTables(&set, &spec, 0, 0), -2000);
  EXPECT_EQ(ECToneCurve_BuildTables(&set, &spec, 17, 0), -2000);
  EXPECT_EQ(ECToneCurve_BuildTables(nullptr, &spec, 8, 0), -2000);
}

TEST(EcColorMatrix, SingularInversionFallsBackToD50) {
  // The second row is twice the first. Inversion still returns 0 and writes a usable matrix, so
  // callers cannot tell this case from the return code.
  const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
  const ECMatrix3 in = FromDoubles(singular);
  ECMatrix3 out;
  ASSERT_EQ(ECMatrix_Invert16(&in, &out), 0);
  // 65536 divided by the D50 white: 65536 / 0.9642 = 67969 and 65536 / 0.82491 = 79446. This
  // diagonal takes the D50 white to 1, 1, 1.
  const int32_t diag[3] = {67969, 65536, 79446};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(out.m[r][c].num, r == c ? diag[r] : 0) << r << c;
      EXPECT_EQ(out.m[r][c].den, 0x10000);
    }
}

TEST(EcColorMatrix, InversionInSixteenSixteen) {
  const ECMatrix3 m = FromDoubles(kSRGBD50);
  ECMatrix3 inv;
  ASSERT_EQ(ECMatrix_Invert16(&m, &inv), 0);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += kSRGBD50[r * 3 + k] * inv.m[k][c].num / 65536.0;
      EXPECT_NEAR(s, r == c ? 1.0 : 0.0, 1e-4);
    }
}

TEST(EcColorMatrix, ZeroDenominatorsAreRefused) {
  ECMatrix3 bad = FromDoubles(kSRGBD50);
  bad.m[1][2].den = 0;
  const ECMatrix3 good = FromDoubles(kSRGBD50);
  ECMatrix3 out;
  EXPECT_EQ(ECMatrix_Invert16(&bad, &out), EC_MATRIX_ZERO_DENOMINATOR);
  EXPECT_EQ(ECMatrix_Link(&bad, &good, &out), EC_MATRIX_ZERO_DENOMINATOR);
  EXPECT_EQ(ECMatrix_Link(&good, &bad, &out), EC_MATRIX_ZERO_DENOMINATOR);
  EXPECT_EQ(ECMatrix_WhiteToD50Rows(&bad, &out), EC_MATRIX_ZERO_DENOMINATOR);
  EXPECT_EQ(ECMatrix_WhiteToD50Columns(&bad, &out), EC_MATRIX_ZERO_DENOMINATOR);
}

TEST(EcColorMatrix, LinkRowsAreNormalisedToOne) {
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double balanced[9] = {0.5, 0.25, 0.25, 0.125, 0.75, 0.125, -0.25, 0.25, 1.0};
  const double short_rows[9] = {0.9, 0, 0, 0.1, 0.7, 0.1, 0, 0.2, 0.9};
  const ECMatrix3 id = FromDoubles(identity), bal = FromDoubles(balanced), shrt = FromDoubles(short_rows);
  ECMatrix3 out;
  ASSERT_EQ(ECMatrix_Link(&id, &bal, &out), 0);
  // Entries times 16384, since these rows already add up to 1: 0.5 gives 8192 and -0.25 gives
  // -4096. Negative entries count in the sum and are kept.
  const int32_t expect[9] = {8192, 4096, 4096, 2048, 12288, 2048, -4096, 4096, 16384};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(out.m[i / 3][i % 3].num, expect[i]) << i;
    EXPECT_EQ(out.m[i / 3][i % 3].den, 0x4000);
  }
  ASSERT_EQ(ECMatrix_Link(&id, &shrt, &out), 0);
  for (int r = 0; r < 3; ++r) {
    // These rows add up to 0.9, 0.9 and 1.1, so both short and long rows are scaled to one. That
    // keeps white at white; the tolerance of 1 covers the rounding of three entries.
    EXPECT_NEAR(out.m[r][0].num + out.m[r][1].num + out.m[r][2].num, 0x4000, 1) << r;
  }
  EXPECT_EQ(out.m[0][0].num, 0x4000);
  // destination x source
  const double swap[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
  const double diag[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const ECMatrix3 sw = FromDoubles(swap), dg = FromDoubles(diag);
  ASSERT_EQ(ECMatrix_Link(&sw, &dg, &out), 0);
  EXPECT_EQ(out.m[0][1].num, 0x4000);
  EXPECT_EQ(out.m[1][0].num, 0x4000);
}

TEST(EcColorMatrix, WhiteGoesToD50) {
  const ECMatrix3 srgb = FromDoubles(kSRGBD50);
  ECMatrix3 rows;
  ASSERT_EQ(ECMatrix_WhiteToD50Rows(&srgb, &rows), 0);
  const double d50[3] = {0.9642, 1.0, 0.82491};
  for (int r = 0; r < 3; ++r) {
    // 268435456 is 2^28, the denominator checked below. The original rows add up to 0.96429,
    // 0.99997 and 0.8251, and they are scaled to hit D50 far more closely than five decimals
    // allow.
    const double sum = (double(rows.m[r][0].num) + rows.m[r][1].num + rows.m[r][2].num) / 268435456.0;
    EXPECT_NEAR(sum, d50[r], 4e-8) << r;
    EXPECT_EQ(rows.m[r][0].den, 0x10000000);
  }
  // The inverse matrix maps D50 to R = G = B = 1 afterwards.
  ECMatrix3 inv, cols;
  ASSERT_EQ(ECMatrix_Invert16(&srgb, &inv), 0);
  ASSERT_EQ(ECMatrix_WhiteToD50Columns(&inv, &cols), 0);
  for (int r = 0; r < 3; ++r) {
    // Sends the D50 white through a row of the inverse; the middle factor is left out because Y is
    // 1. The two matrices have different denominators, hence the different divisors here and on
    // the next line.
    const double before = (d50[0] * inv.m[r][0].num + inv.m[r][1].num + d50[2] * inv.m[r][2].num) / 65536.0;
    const double v = (d50[0] * cols.m[r][0].num + cols.m[r][1].num + d50[2] * cols.m[r][2].num) / 268435456.0;
    EXPECT_LT(std::abs(v - 1.0), std::abs(before - 1.0)) << r;
    EXPECT_NEAR(v, 1.0, 2e-5) << r;
  }
}

TEST(EcColorMatrix, FixedPointXyzToLab) {
  struct Case {
    int32_t in_bits, out_bits;
  } cases[] = {{27, 28}, {16, 16}, {15, 8}};
  for (const Case& c : cases) {
    const double s = std::ldexp(1.0, c.in_bits);
    // One is 2^bits here and not 2^bits - 1, so the neutral a and b are exactly h / 2. Black keeps
    // that centre too, unlike the 8-bit converter, which writes black as three zeros.
    const int32_t h = static_cast<int32_t>(std::ldexp(1.0, c.out_bits));
    const int32_t d50[3] = {static_cast<int32_t>(std::lround(0.9642 * s)), static_cast<int32_t>(s),
                            static_cast<int32_t>(std::lround(0.82491 * s))};
    int32_t lab[3];
    ECLink_XyzToLabFixed(c.in_bits, c.out_bits, d50, lab);
    EXPECT_NEAR(lab[0], h, h / 100000 + 1) << c.in_bits;
    EXPECT_EQ(lab[1], h / 2) << c.in_bits;
    EXPECT_EQ(lab[2], h / 2) << c.in_bits;
    const int32_t black[3] = {0, 0, 0};
    ECLink_XyzToLabFixed(c.in_bits, c.out_bits, black, lab);
    EXPECT_EQ(lab[0], 0);
    EXPECT_EQ(lab[1], h / 2);
  }
  // Out of range a and b.
  const int32_t xyz[3] = {1 << 16, 0, 0};
  int32_t lab[3];
  ECLink_XyzToLabFixed(16, 8, xyz, lab);
  // X = 1 with Y = 0 puts a far above its range, and it is limited to 2^8 = 256, which does not
  // fit a byte. Y and Z are equal, so b stays at the centre.
  EXPECT_EQ(lab[1], 256);
  EXPECT_EQ(lab[2], 128);
}

TEST(EcColorMatrix, RgbLinkBetweenOneSpaceIsTheIdentity) {
  const ECMatrix3 forward = FromDoubles(kSRGBD50);
  ECRgbLink link{};
  for (int i = 0; i < 3; ++i) {
    link.source.curves.gamma[i] = {22, 10};
    link.source.curves.second[i] = {22, 10};
    link.destination.curves.gamma[i] = {22, 10};
    link.destination.curves.second[i] = {22, 10};
  }
  link.destination.curves.inverse = 1;
  link.source.matrix = forward;
  link.destination.matrix = forward;  // given RGB to XYZ: inverted first
  link.destination.reversed = 1;
  link.input_bits = 8;
  ECLinkModel model{};
  ECMatrix3 out;
  // Same curves and same matrix on both sides, with the destination reversed, so the product must
  // cancel to 0x4000 on the diagonal; 3 units are allowed for the rounding of inverse and product.
  // The mode 2 asks for two-way input tables (kind 3), the mode 0 below for one-way tables (kind
  // 1).
  ASSERT_EQ(ECLink_BuildRgbLink(&link, &model, 2, &out), 0);
  EXPECT_EQ(model.kind, EC_LINK_MODEL_MATRIX_CURVE);
  EXPECT_EQ(model.matrix_rows, 3);
  EXPECT_EQ(model.input_curves.kind, 3);
  EXPECT_EQ(model.input_curves.in_bits, 8);
  EXPECT_EQ(model.output_curves.in_bits, 16);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(out.m[r][c].num, r == c ? 0x4000 : 0, 3) << r << c;
      EXPECT_EQ(out.m[r][c].num, model.matrix.m[r][c].num);
    }
  ECLink_ReleaseTables(&model.input_curves);
  ECLink_ReleaseTables(&model.output_curves);

  ECLinkModel one_way{};
  ASSERT_EQ(ECLink_BuildRgbLink(&link, &one_way, 0, &out), 0);
  EXPECT_EQ(one_way.input_curves.kind, 1);
  ECLink_ReleaseTables(&one_way.input_curves);
  ECLink_ReleaseTables(&one_way.output_curves);

  link.source.matrix.m[0][0].den = 0;
  ECLinkModel failed{};
  EXPECT_EQ(ECLink_BuildRgbLink(&link, &failed, 0, &out), EC_MATRIX_ZERO_DENOMINATOR);
  // After a refusal the input tables are still null, so the failed model holds none that would
  // need a release.
  EXPECT_EQ(failed.input_curves.tables[0][0], nullptr);
}

}  // namespace
