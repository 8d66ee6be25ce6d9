/*
 * Checks colour conversion chains in fixed point, the 17-point grids chosen for them, the lookup
 * tables sampled from them and the balancing of such tables around gray. A chain is a list of
 * stages that is prepared into a work area, evaluated one vector at a time and then released.
 * Where the output space of one stage differs from the input space of the next, the evaluation
 * converts between them. A grid is built from a chain first, and ECLink_FillClut then evaluates
 * the chain at the grid points; the filled table has to be freed by its user. Balancing changes a
 * finished table in place.
 */
#include "spoolrenderer/imagecorrection/analysis/ec_link_chain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Full scale of the chain's fixed-point values. Expected results are written as fractions of it,
// except for XYZ, where 1.0 is stored as half of it.
constexpr int32_t kOne = EC_LINK_ONE;
const ECRational kIdentity[9] = {{1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}};

// The stage borrows the matrix and offset arrays, so they must outlive every chain that uses the
// stage. Null offsets mean that nothing is added.
ECLinkStage MatrixStage(int32_t in, int32_t out, const ECRational* m, const ECRational* offsets = nullptr) {
  ECLinkStage s{};
  s.type = EC_STAGE_MATRIX;
  s.in_space = in;
  s.out_space = out;
  s.rows = 3;
  s.cols = 3;
  s.matrix = m;
  s.offsets = offsets;
  return s;
}

// Ties the work area to a scope, so it is released even when an ASSERT leaves the test early. The
// chain keeps a pointer to the caller's stages, which must live longer than this object. Use it as
// a plain local: a copy would release the same work area twice.
struct Prepared {
  ECLinkChain chain;
  ECLinkWork* work = nullptr;
  Prepared(const ECLinkStage* stages, int n) : chain{n, stages} { EXPECT_EQ(ECLink_PrepareChain(&chain, &work), 0); }
  ~Prepared() { ECLink_ReleaseChain(work); }
  std::vector<int32_t> Eval(std::vector<int32_t> in, int32_t options = 0) const {
    // Sized for the widest vector the chain supports, and filled with -1 so that an output nobody
    // wrote does not pass for a 0.
    std::vector<int32_t> out(EC_LINK_MAX_VECTOR, -1);
    ECLink_EvalChain(&chain, work, options, in.data(), out.data());
    return out;
  }
};

TEST(EcLinkGrid, UniformSeventeenPoints) {
  int32_t pos[17];
  ECLink_UniformGrid(17, pos);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(pos[i], 16 * i);
  // The last step is 15 instead of 16, because 16 * 16 = 256 does not fit into 8 bits.
  EXPECT_EQ(pos[16], 255);
}

TEST(EcLinkGrid, AdaptiveGridShapes) {
  // Curves map 8-bit inputs to 16-bit outputs. must_hold names an input where the curve bends and
  // where a grid point has to lie; the others are checked for the end points and rising order.
  struct Case {
    const char* name;
    uint16_t (*curve)(int);
    int must_hold;  // -1: none
  } cases[] = {
      {"linear", [](int i) { return static_cast<uint16_t>(i * 257); }, -1},
      {"flat below 40",
       [](int i) { return static_cast<uint16_t>(i <= 40 ? 0 : std::lround((i - 40) * 65535.0 / 215.0)); }, 40},
      {"gamma 2.2", [](int i) { return static_cast<uint16_t>(std::lround(std::pow(i / 255.0, 2.2) * 65535.0)); }, -1},
      {"knee at 128",
       [](int i) { return static_cast<uint16_t>(i < 128 ? i * 128 : std::min(65535L, 16384L + (i - 128) * 386L)); }, -1},
  };
  for (const Case& c : cases) {
    uint16_t curve[256];
    for (int i = 0; i < 256; ++i) curve[i] = c.curve(i);
    int32_t pos[17];
    ECLink_AdaptiveGrid(17, curve, pos);
    EXPECT_EQ(pos[0], 0) << c.name;
    EXPECT_EQ(pos[16], 255) << c.name;
    // Interpolation divides by the distance between neighbouring positions, so two equal positions
    // would give a span of zero.
    for (int i = 1; i < 17; ++i) EXPECT_GT(pos[i], pos[i - 1]) << c.name << " at " << i;
    if (c.must_hold >= 0) {
      // Without a point at the bend, linear interpolation would draw a straight line across it and
      // lift the end of the flat part.
      EXPECT_NE(std::find(pos, pos + 17, c.must_hold), pos + 17) << c.name;
    }
    // The initial l picks out the linear case. Its ideal step is 255 / 16 = 15.94, so whole-number
    // steps of 15 to 17 are allowed.
    if (c.must_hold < 0 && c.name[0] == 'l') {
      // A straight curve spreads the points evenly.
      for (int i = 1; i < 17; ++i) EXPECT_NEAR(pos[i] - pos[i - 1], 16, 1) << i;
    }
  }
}

TEST(EcLinkChain, IdentityChainGivesTableOfGridPositions) {
  const ECLinkStage stage = MatrixStage(EC_LSPACE_RGB, EC_LSPACE_RGB, kIdentity);
  const ECLinkChain chain{1, &stage};
  ECLinkGrid grid;
  ASSERT_EQ(ECLink_GridAllAdaptive(&chain, 0, &grid), 0);
  ECLinkClut clut;
  ASSERT_EQ(ECLink_FillClut(&grid, &chain, 8, 0, 8, &clut), 0);
  ASSERT_NE(clut.positions, nullptr);
  EXPECT_EQ(clut.in_space, EC_LSPACE_RGB);
  EXPECT_EQ(clut.out_space, EC_LSPACE_RGB);
  const auto* e = static_cast<const uint8_t*>(clut.entries);
  for (int r = 0; r < 17; ++r) {
    for (int g = 0; g < 17; ++g) {
      for (int b = 0; b < 17; ++b) {
        // The first input varies slowest and the last fastest: r = 1 with g = b = 0 starts at 17 *
        // 17 * 3 = 867. Since the chain is an identity, an entry must equal the position it was
        // sampled at.
        const int at = ((r * 17 + g) * 17 + b) * 3;
        ASSERT_EQ(e[at], grid.positions[0][r]);
        ASSERT_EQ(e[at + 1], grid.positions[1][g]);
        ASSERT_EQ(e[at + 2], grid.positions[2][b]);
      }
    }
  }
  ECLink_FreeClut(&clut);

  // 16-bit entries and positions scaled by 257; the uniform grid has no
  // explicit positions and evenly spread inputs.
  ECLinkGrid wide;
  ASSERT_EQ(ECLink_GridUniform(&chain, 1, &wide), 0);
  EXPECT_EQ(wide.positions[0][1], 16 * 257);
  ASSERT_EQ(ECLink_FillClut(&wide, &chain, 0, 1, 16, &clut), 0);
  EXPECT_EQ(clut.positions, nullptr);
  const auto* w = static_cast<const uint16_t*>(clut.entries);
  // Index 8 of 16 was sampled at exactly one half, 65535 / 2 rounded up to 32768. Had the stored
  // position been used, the result would be 128 * 257 = 32896.
  EXPECT_EQ(w[(8 * 17 * 17) * 3], 32768);
  EXPECT_EQ(w[(16 * 17 * 17 + 16 * 17 + 16) * 3], 65535);
  ECLink_FreeClut(&clut);
  EXPECT_EQ(ECLink_GridUniform(&chain, 3, &wide), EC_LINK_BAD_ENTRY_KIND);
}

TEST(EcLinkChain, LabAndXyzSteps) {
  // Lab (100, 0, 0) in the chain's 8-bit steps.
  const int32_t lab[3] = {255 << 20, 128 << 20, 128 << 20};
  int32_t xyz[3];
  ECLink_LabToXyz(lab, xyz);
  // XYZ is held at half scale, which leaves room for values up to 2.0 within kOne.
  const double half = kOne / 2.0;
  EXPECT_NEAR(xyz[0] / half, 0.9642, 1e-6);
  EXPECT_NEAR(xyz[1] / half, 1.0, 1e-6);
  EXPECT_NEAR(xyz[2] / half, 0.82491, 1e-6);

  // A Lab stage followed by an XYZ stage goes through the D50 white.
  const ECLinkStage stages[2] = {MatrixStage(EC_LSPACE_LAB, EC_LSPACE_LAB, kIdentity),
                                 MatrixStage(EC_LSPACE_XYZ, EC_LSPACE_XYZ, kIdentity)};
  // Both matrices are identities, so the change from Lab to XYZ seen in the result happens between
  // the stages and not inside one.
  Prepared p(stages, 2);
  const auto out = p.Eval({lab[0], lab[1], lab[2]});
  EXPECT_NEAR(out[0] / half, 0.9642, 1e-6);
  EXPECT_NEAR(out[1] / half, 1.0, 1e-6);
  // and back: XYZ D50 into a Lab stage is L 100, a = b = 0.
  const ECLinkStage back[2] = {MatrixStage(EC_LSPACE_XYZ, EC_LSPACE_XYZ, kIdentity),
                               MatrixStage(EC_LSPACE_LAB, EC_LSPACE_LAB, kIdentity)};
  Prepared q(back, 2);
  const auto l = q.Eval({static_cast<int32_t>(0.9642 * half), static_cast<int32_t>(half),
                         static_cast<int32_t>(0.82491 * half)});
  EXPECT_NEAR(l[0], kOne, kOne / 10000);
  EXPECT_NEAR(l[1], kOne / 2, kOne / 10000);
  EXPECT_NEAR(l[2], kOne / 2, kOne / 10000);
}

TEST(EcLinkChain, LightnessLift) {
  // The expected curve is k + (1 - k) * x^(1 / (1 - k)). With k = 0 it is the identity; with k =
  // 1/10, black rises to 0.1, white stays at 1.0, and one half becomes 0.1 + 0.9 * 0.463 = 0.517.
  struct Case {
    ECRational k;
    int32_t in;
    double expect;
  } cases[] = {
      {{0, 1}, kOne / 4, 0.25}, {{0, 1}, kOne / 2, 0.5}, {{1, 10}, 0, 0.1}, {{1, 10}, kOne, 1.0},
      {{1, 10}, kOne / 2, 0.1 + 0.9 * std::pow(0.5, 1 / 0.9)},
  };
  for (const Case& c : cases) {
    ECLinkStage s{};
    s.type = EC_STAGE_LIFT;
    s.in_space = s.out_space = EC_LSPACE_LAB;
    s.lift = c.k;
    Prepared p(&s, 1);
    const auto out = p.Eval({c.in, 7, 9});
    EXPECT_NEAR(out[0] / static_cast<double>(kOne), c.expect, 1e-6);
    EXPECT_EQ(out[1], 7);  // the others are copied
    EXPECT_EQ(out[2], 9);
  }
}

TEST(EcLinkChain, CurvesScalingAndGray) {
  // Sampled curve: a two-entry ramp inverted, and a negative input mirrored.
  const uint16_t ramp[2] = {65535, 0};
  // Three channels share one table. The stage keeps the pointers, so ramp and tables must stay
  // alive while the chain is evaluated.
  const void* tables[3] = {ramp, ramp, ramp};
  ECLinkStage curves{};
  curves.type = EC_STAGE_CURVES;
  curves.in_space = curves.out_space = EC_LSPACE_RGB;
  curves.entry_kind = 1;
  curves.entry_count = 2;
  curves.curve_tables = tables;
  Prepared p(&curves, 1);
  const auto out = p.Eval({0, kOne, kOne / 4});
  EXPECT_NEAR(out[0], kOne, 1 << 12);
  EXPECT_NEAR(out[1], 0, 1 << 12);
  // One quarter of the way down the ramp from 1 to 0 is three quarters, found by interpolating
  // between the two entries.
  EXPECT_NEAR(out[2], kOne / 4 * 3, 1 << 13);

  ECLinkStage scale{};
  scale.type = EC_STAGE_SCALE;
  scale.in_space = scale.out_space = EC_LSPACE_RGB;
  scale.scale[0] = {1, 2};
  scale.scale[1] = {3, 1};
  scale.scale[2] = {0, 1};
  Prepared s(&scale, 1);
  const auto scaled = s.Eval({1000, 1000, 1000});
  EXPECT_EQ(scaled[0], 500);
  EXPECT_EQ(scaled[1], 3000);
  EXPECT_EQ(scaled[2], 0);

  // XYZ into a gray stage reduces to 2 Y; a gray stage into XYZ spreads D50.
  const ECRational one[1] = {{1, 1}};
  ECLinkStage to_gray{};
  to_gray.type = EC_STAGE_MATRIX;
  to_gray.in_space = EC_LSPACE_XYZ;
  to_gray.out_space = EC_LSPACE_GRAY;
  to_gray.rows = to_gray.cols = 1;
  to_gray.matrix = one;
  ECLinkStage from_gray = to_gray;
  from_gray.in_space = EC_LSPACE_GRAY;
  from_gray.out_space = EC_LSPACE_XYZ;
  const ECLinkStage gray[2] = {to_gray, from_gray};
  Prepared g(gray, 2);
  // Y of kOne / 4 becomes a gray of kOne / 2 and then Y of kOne / 4 again. The inputs 123 and 456
  // have no influence: X and Z are made anew from the gray and the white point.
  const auto xyz = g.Eval({123, kOne / 4, 456});
  EXPECT_EQ(xyz[1], kOne / 4);
  EXPECT_NEAR(xyz[0], 0.9642 * kOne / 4, 1);
  EXPECT_NEAR(xyz[2], 0.82491 * kOne / 4, 1);
}

TEST(EcLinkChain, YccStagesRoundTripAndNegativeClip) {
  const ECRational to_ycc[9] = {{306, 1024}, {601, 1024}, {117, 1024}, {-173, 1024}, {-339, 1024},
                                {512, 1024}, {512, 1024}, {-429, 1024}, {-83, 1024}};
  // Here the offsets are added to the result, moving neutral chroma to one half. The chroma rows
  // of the matrix add up to 0, so grays get exactly that value.
  const ECRational to_ycc_off[3] = {{0, 256}, {128, 256}, {128, 256}};
  const ECRational to_rgb[9] = {{1024, 1024}, {0, 1024}, {1436, 1024}, {1024, 1024}, {-352, 1024},
                                {-731, 1024}, {1024, 1024}, {1815, 1024}, {0, 1024}};
  // These offsets have to act on the input, before the matrix, to undo the ones above; added to
  // the result they would shift green and blue.
  const ECRational to_rgb_off[3] = {{0, 256}, {-128, 256}, {-128, 256}};
  const ECLinkStage stages[2] = {MatrixStage(EC_LSPACE_RGB, EC_LSPACE_YCC, to_ycc, to_ycc_off),
                                 MatrixStage(EC_LSPACE_YCC, EC_LSPACE_RGB, to_rgb, to_rgb_off)};
  Prepared p(stages, 2);
  const int32_t rgb[][3] = {{0, 0, 0}, {kOne, kOne, kOne}, {kOne / 2, kOne / 4, kOne / 8}, {kOne / 3, kOne, 0}};
  for (const auto& c : rgb) {
    const auto out = p.Eval({c[0], c[1], c[2]});
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], c[k], kOne / 200) << k;
  }
  // Dark YCC with strong negative Cr: red goes negative, clipped unless
  // option bit 2.
  Prepared q(&stages[1], 1);
  // Red is 0.25 + 1.402 * (0 - 0.5) = -0.45 of full scale, which becomes 0 by default and stays
  // negative with option value 4.
  EXPECT_EQ(q.Eval({kOne / 4, kOne / 2, 0})[0], 0);
  EXPECT_LT(q.Eval({kOne / 4, kOne / 2, 0}, 4)[0], 0);
}

TEST(EcLinkChain, ClutStageInterpolates) {
  // A 2-point identity table, read tetrahedrally (RGB) and multilinearly
  // (Lab), with and without explicit positions.
  uint8_t table[8 * 3];
  // The bits of i are the grid indices, the first input in the highest bit: i = 4 is the corner
  // (1, 0, 0) and holds (255, 0, 0).
  for (int i = 0; i < 8; ++i) {
    table[i * 3] = (i & 4) ? 255 : 0;
    table[i * 3 + 1] = (i & 2) ? 255 : 0;
    table[i * 3 + 2] = (i & 1) ? 255 : 0;
  }
  const int32_t counts[3] = {2, 2, 2};
  const uint8_t positions[6] = {0, 255, 0, 255, 0, 255};
  for (int space : {EC_LSPACE_RGB, EC_LSPACE_LAB}) {
    // Null positions mean evenly spaced points, which for two points are the same ends 0 and 255,
    // so both variants must agree.
    for (const uint8_t* pos : {static_cast<const uint8_t*>(nullptr), positions}) {
      ECLinkStage s{};
      s.type = EC_STAGE_CLUT;
      s.in_space = s.out_space = space;
      s.entry_kind = 0;
      s.inputs = 3;
      s.grid_counts = counts;
      s.out_bits = 8;
      s.outputs = 3;
      s.positions = pos;
      s.table = table;
      Prepared p(&s, 1);
      // The last vector starts below zero; the lookup treats that as 0, hence the max in the
      // expectation.
      const int32_t in[][3] = {{0, 0, 0}, {kOne, kOne, kOne}, {kOne / 2, kOne / 5, kOne / 3 * 2}, {-5, kOne / 9, 0}};
      for (const auto& c : in) {
        const auto out = p.Eval({c[0], c[1], c[2]});
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], std::max(c[k], 0), kOne / 250) << space << " " << k;
      }
    }
  }
}

TEST(EcLinkChain, ClutFractionOnExplicitPositions) {
  // Positions 0, 100, 255 with the identity at them, read multilinearly:
  // fraction = (x - 256 * position) * 255 / span, 0x10000 from the last
  // position on.
  const uint8_t pos[3] = {0, 100, 255};
  uint8_t table[27 * 3];
  // The base 3 digits of i are the grid indices: i = 14 gives 1, 1, 2 and the entry (100, 100,
  // 255).
  for (int i = 0; i < 27; ++i) {
    table[i * 3] = pos[i / 9];
    table[i * 3 + 1] = pos[(i / 3) % 3];
    table[i * 3 + 2] = pos[i % 3];
  }
  const int32_t counts[3] = {3, 3, 3};
  const uint8_t positions[9] = {0, 100, 255, 0, 100, 255, 0, 100, 255};
  ECLinkStage s{};
  s.type = EC_STAGE_CLUT;
  s.in_space = s.out_space = EC_LSPACE_LAB;
  s.inputs = 3;
  s.grid_counts = counts;
  s.out_bits = 8;
  s.outputs = 3;
  s.positions = positions;
  s.table = table;
  Prepared p(&s, 1);
  // For 50, x = 12800 and the fraction is 12800 * 255 / 100 = 32640, so 25600 * 32640 / 65536 =
  // 12750, slightly below the exact 12800. For 100 the second cell starts with fraction 0 and
  // gives 25600. At 255 the full fraction 0x10000 gives 65280.
  struct Case {
    int32_t v, want16;
  } cases[] = {{50, 12750}, {100, 25600}, {178, 45490}, {255, 65280}, {0, 0}};
  for (const Case& c : cases) {
    const auto out = p.Eval({c.v << 20, 0, 0});
    EXPECT_EQ(out[0], c.want16 << 12) << c.v;
  }
}

TEST(EcLinkChain, GridBuildersForYcc) {
  const ECRational to_rgb[9] = {{1024, 1024}, {0, 1024}, {1436, 1024}, {1024, 1024}, {-352, 1024},
                                {-731, 1024}, {1024, 1024}, {1815, 1024}, {0, 1024}};
  const ECRational to_rgb_off[3] = {{0, 256}, {-128, 256}, {-128, 256}};
  const ECLinkStage s = MatrixStage(EC_LSPACE_YCC, EC_LSPACE_RGB, to_rgb, to_rgb_off);
  const ECLinkChain chain{1, &s};
  ECLinkGrid grid;
  ASSERT_EQ(ECLink_GridAverageFirst(&chain, 0, &grid), 0);
  for (int ch = 0; ch < 3; ++ch) {
    EXPECT_EQ(grid.positions[ch][0], 0);
    EXPECT_EQ(grid.positions[ch][16], 255);
  }
  EXPECT_EQ(grid.positions[1][1], 16);  // uniform beyond the first input
  ASSERT_EQ(ECLink_GridFirstAdaptive(&chain, 2, &grid), 0);
  // Kind 2 uses 16-bit positions as kind 1 does, so the last one is 65535.
  EXPECT_EQ(grid.positions[2][16], 255 * 257);
  ASSERT_EQ(ECLink_GridAdaptiveFromFirst(&chain, 0, &grid), 0);
  EXPECT_EQ(ECLink_GridAllAdaptive(&chain, 5, &grid), EC_LINK_BAD_ENTRY_KIND);
}

// Uses the same index order as the filled tables, first input slowest. The pointer goes into the
// vector's storage, so fetch it again after assigning a new table.
uint8_t* Corner(std::vector<uint8_t>& t, int n, int i0, int i1, int i2) { return &t[((i0 * n + i1) * n + i2) * 3]; }

std::vector<uint8_t> BalanceTable(int first_red) {
  // Two points per input; gray diagonal; group one holds a channel with
  // first_red/100/100 and the others summing to 290 each.
  std::vector<uint8_t> t(8 * 3, 200);
  auto set = [&](int i0, int i1, int i2, uint8_t a, uint8_t b, uint8_t c) {
    uint8_t* p = Corner(t, 2, i0, i1, i2);
    p[0] = a;
    p[1] = b;
    p[2] = c;
  };
  set(0, 0, 0, 0, 0, 0);
  set(1, 1, 1, 255, 255, 255);
  set(1, 0, 0, static_cast<uint8_t>(first_red), 90, 95);
  set(0, 1, 0, 100, 100, 95);
  set(0, 0, 1, 100, 100, 100);
  return t;
}

TEST(EcLinkBalance, GroupExamples) {
  std::vector<uint8_t> t = BalanceTable(90);
  const std::vector<uint8_t> before = t;
  ECLink_BalanceGray8(t.data(), 2);
  EXPECT_EQ(t, before);

  // Red now adds up to 291 while green and blue stay at 290. The mean, 871 / 3, is 290 in whole
  // numbers, so red has to give up exactly 1.
  t = BalanceTable(91);
  ECLink_BalanceGray8(t.data(), 2);
  std::vector<uint8_t> expect = BalanceTable(91);
  // Rooms of the red channel: 255 - 91 against the light point for the
  // corner with red raised, 0 - 100 against the dark point for the others:
  // the first of the smallest takes the remainder.
  Corner(expect, 2, 0, 1, 0)[0] = 99;
  EXPECT_EQ(t, expect);

  // Without a gray diagonal nothing changes.
  t = BalanceTable(91);
  // White becomes (255, 255, 254), which is enough for the diagonal to count as not gray.
  Corner(t, 2, 1, 1, 1)[2] = 254;
  const std::vector<uint8_t> off = t;
  ECLink_BalanceGray8(t.data(), 2);
  EXPECT_EQ(t, off);
}

TEST(EcLinkBalance, ClampsCarryToNeighbours) {
  // Red sums far below the mean: every corner takes a share, and values
  // pushed past 255 hand their excess on.
  std::vector<uint8_t> t(8 * 3, 0);
  // A white corner opposite the zeroed black one gives the gray diagonal without which balancing
  // leaves the table alone.
  uint8_t* light = Corner(t, 2, 1, 1, 1);
  light[0] = light[1] = light[2] = 255;
  for (auto c : {Corner(t, 2, 1, 0, 0), Corner(t, 2, 0, 1, 0), Corner(t, 2, 0, 0, 1)}) {
    c[0] = 250;
    c[1] = 10;
    c[2] = 10;
  }
  ECLink_BalanceGray8(t.data(), 2);
  // Starting sums are 750 for red and 30 each for green and blue, 810 together, so the mean is
  // 270. Sums are compared because the split between the corners is not fixed by this test.
  int sums[3] = {};
  for (auto c : {Corner(t, 2, 1, 0, 0), Corner(t, 2, 0, 1, 0), Corner(t, 2, 0, 0, 1)}) {
    for (int k = 0; k < 3; ++k) sums[k] += c[k];
  }
  // g = 270: each channel's sum moves to it.
  EXPECT_EQ(sums[0], 270);
  EXPECT_EQ(sums[1], 270);
  EXPECT_EQ(sums[2], 270);
}

TEST(EcLinkBalance, SixteenBitTableKeepsUntouchedLowBits) {
  ECLinkClut clut{};
  clut.inputs = 3;
  clut.outputs = 3;
  clut.entry_kind = 1;
  clut.out_bits = 16;
  for (int32_t& c : clut.grid_counts) c = 2;
  // The added 7 marks untouched entries, since 51407 is not a multiple of 257, whereas a rewritten
  // entry is an 8-bit value times 257.
  std::vector<uint16_t> e(24, 200 * 257 + 7);
  for (int k = 0; k < 3; ++k) {
    e[k] = 0;
    // Index 21 is the start of entry 7, the corner (1, 1, 1); with entry 0 it forms the gray
    // diagonal.
    e[21 + k] = 65535;
  }
  e[3] = 91 * 257;  // (0,0,1) red... unbalanced group one
  e[6] = 100 * 257;
  e[12] = 100 * 257;
  clut.entries = e.data();
  const std::vector<uint16_t> before = e;
  ECLink_BalanceGray(&clut);
  int changed = 0;
  for (size_t i = 0; i < e.size(); ++i) {
    if (e[i] != before[i]) {
      ++changed;
      EXPECT_EQ(e[i] % 257, 0);
    }
  }
  // Keeps the loop from passing without having checked a single entry.
  EXPECT_GT(changed, 0);
}

}  // namespace
