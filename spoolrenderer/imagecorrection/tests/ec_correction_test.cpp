// Correction tables, HSB and dodging tables, colour grid and pipeline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "spoolrenderer/imagecorrection/ec_correction.h"

namespace {

// Keep one Prep per case: its destructor releases the tables, so a test that an ASSERT leaves
// early still frees them.
struct Prep {
  ECManualParams m{};
  ECGridOptions o{};
  ECCorrectionTables t{};
  ECCorrectionImage img{8, 0, 400, 300, 400, 300};
  ~Prep() { EC_FreeCorrectionTables(&t); }
  // Settings, options and image must be set before this call. It also writes into the options,
  // which later calls take from the same Prep.
  int Build() { return EC_BuildCorrectionTables(&img, &o, &m, &t); }
  // Tables lie in groups of four, so the index is group * 4 + channel, with 1 for R and 2 for G.
  // Entries are in ten-bit scale, four times the 8-bit value, so 255 reads as 1020.
  const int32_t* Tone(int c) const { return t.tables[EC_TG_TONE * 4 + c]; }
};

TEST(CorrectionTables, AllZeroLeavesIdentityTones) {
  Prep p;
  ASSERT_EQ(p.Build(), 0);
  // Node count and threshold were left at zero, and the build fills in the defaults it used.
  EXPECT_EQ(p.o.nodes, 17);
  EXPECT_DOUBLE_EQ(p.o.threshold, 0.4);
  // Five groups (tone, skin, green, sky, red) of four tables make 20.
  for (int g = 0; g < 20; ++g) {
    ASSERT_NE(p.t.tables[g], nullptr);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(p.t.tables[g][i], i * 4) << g << " " << i;
  }
  EXPECT_EQ(p.t.memory_flags, 0u);
  // The weights 38 + 76 + 14 add up to 128, which lets the monochrome sum be brought back to range
  // by a shift of 7.
  EXPECT_EQ(p.t.mix[1], 38);
  EXPECT_EQ(p.t.mix[2], 76);
  EXPECT_EQ(p.t.mix[3], 14);
  EXPECT_EQ(p.t.sharp_radius, 5);
  // Unlike the tone tables, the ramp stays in 8-bit scale.
  EXPECT_EQ(p.t.ramp[200], 200);
}

TEST(CorrectionTables, SmallThresholdKept) {
  Prep p;
  // A tiny threshold must not be taken for an unset one and replaced by 0.4.
  p.o.threshold = 0.0001;
  p.o.nodes = 9;
  ASSERT_EQ(p.Build(), 0);
  EXPECT_DOUBLE_EQ(p.o.threshold, 0.0001);
  EXPECT_EQ(p.o.nodes, 9);
}

TEST(CorrectionTables, LevelsStretch) {
  // s = h = 50: D = 155, zero up to 50, 255 from 206
  Prep p;
  p.m.shadow[1] = 50;
  p.m.highlight[1] = 50;
  ASSERT_EQ(p.Build(), 0);
  const int32_t* r = p.Tone(1);
  for (int i = 0; i <= 50; ++i) EXPECT_EQ(r[i], 0) << i;
  for (int i = 206; i < 256; ++i) EXPECT_EQ(r[i], 1020) << i;
  // The slope is 255 / 155, about 1.65 per step, or 6.6 in ten bits, so the first entry above the
  // black point must be positive but no more than 8.
  EXPECT_GT(r[51], 0);
  EXPECT_LE(r[51], 8);
  // The curve through the knots must not swing back, or a brighter input would come out darker.
  for (int i = 1; i < 256; ++i) EXPECT_GE(r[i], r[i - 1]);
  // G untouched
  for (int i = 0; i < 256; ++i) EXPECT_EQ(p.Tone(2)[i], i * 4);
}

TEST(CorrectionTables, ExpandCurveDropsKnotsAtFlatEnds) {
  // flat start over 63 entries: the knot at 64 is not used, so the curve
  // follows p[128] and p[192] but not p[64]
  int32_t p[256], table[256];
  for (int i = 0; i < 256; ++i) p[i] = i < 70 ? 0 : (i - 70) * 255 / 185;
  p[64] = 0;
  ASSERT_EQ(EC_ExpandCurve10(p, table), 0);
  // p[128] = 58 * 255 / 185 = 79 in integers, so the table must hold exactly 316; at 192 it is 168
  // and 672.
  EXPECT_EQ(table[128], 4 * p[128]);
  EXPECT_EQ(table[192], 4 * p[192]);
  // with a short flat start the knot at 64 holds
  int32_t q[256];
  for (int i = 0; i < 256; ++i) q[i] = i < 10 ? 0 : (i - 10) * 255 / 245;
  // Here q[64] = 54 * 255 / 245 = 56, and the knot at 64 gives 224.
  ASSERT_EQ(EC_ExpandCurve10(q, table), 0);
  EXPECT_EQ(table[64], 4 * q[64]);
  // flat end longer than 63: no knot at 192, the end knot holds
  int32_t e[256];
  for (int i = 0; i < 256; ++i) e[i] = i < 180 ? i * 255 / 180 : 255;
  ASSERT_EQ(EC_ExpandCurve10(e, table), 0);
  EXPECT_EQ(table[128], 4 * e[128]);
  // The flat end must stay exactly at 1020; an overshoot there would leave the ten-bit range.
  for (int i = 180; i < 256; ++i) EXPECT_EQ(table[i], 1020);
  EXPECT_NE(EC_ExpandCurve10(nullptr, table), 0);
}

TEST(CorrectionTables, GammaTable) {
  struct Case {
    int32_t gamma, g;
    double exponent;
  };
  for (const Case c : {Case{50, 3072, 1.5}, Case{-50, 1024, 0.5}, Case{0, 2048, 1.0}}) {
    // g is the exponent in units of 1/2048: a setting of 50 gives 150 * 2048 / 100 = 3072, and
    // 3072 / 2048 = 1.5.
    EXPECT_EQ(((c.gamma + 100) * 2048) / 100, c.g);
    int32_t t[256];
    ASSERT_EQ(EC_BuildGammaTable(c.g, t), 0);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[255], 255);
    for (int i = 1; i < 255; ++i) {
      const double want = 255.0 * std::pow(i / 255.0, c.exponent);
      // The table is built with integer logarithms, hence the tolerance against pow().
      EXPECT_NEAR(t[i], want, 1.5) << c.gamma << " " << i;
    }
  }
  // The values are natural logarithms times 5000, rounded: 5000 * ln 2 = 3465.7 gives 3466.
  EXPECT_EQ(EC_IntLog(2), 3466);
  EXPECT_EQ(EC_IntLog(3), 5493);
  EXPECT_EQ(EC_IntLog(509), 31162);
  // Logarithms add over factors: 12 = 2 * 2 * 3 gives 12425.
  EXPECT_EQ(EC_IntLog(12), 3466 * 2 + 5493);
  EXPECT_EQ(EC_IntLog(1), 0);
}

TEST(CorrectionTables, GammaMovesMidtones) {
  Prep up, down;
  up.m.gamma = 50;
  down.m.gamma = -50;
  ASSERT_EQ(up.Build(), 0);
  ASSERT_EQ(down.Build(), 0);
  // An exponent above 1 pulls the midtones down, so a positive setting darkens. 512 is the
  // identity value at 128.
  EXPECT_LT(up.Tone(1)[128], 512);
  EXPECT_GT(down.Tone(1)[128], 512);
}

TEST(CorrectionTables, MemoryColourLiftsKnot) {
  struct Case {
    int group;
    uint32_t flag;
    int knot;
  };
  for (int which = 0; which < 4; ++which) {
    Prep p;
    // The four arrays below run in the same order, since one index picks the setting, its table
    // group, its flag and its knot.
    int32_t* values[4] = {p.m.skin, p.m.green, p.m.sky, p.m.red};
    const int groups[4] = {EC_TG_SKIN, EC_TG_GREEN, EC_TG_SKY, EC_TG_RED};
    const uint32_t flags[4] = {EC_MEM_SKIN, EC_MEM_GREEN, EC_MEM_SKY, EC_MEM_RED};
    const int knots[4] = {192, 64, 192, 128};
    // Slot 1 is R. The other three colours stay at zero, so exactly one flag may come back.
    values[which][1] = 50;
    ASSERT_EQ(p.Build(), 0);
    EXPECT_EQ(p.t.memory_flags, flags[which]);
    const int32_t* r = p.t.tables[groups[which] * 4 + 1];
    // A setting of 50 raises the knot by 50 * 4 = 200 in ten bits: for skin 768 becomes 968, for
    // green 256 becomes 456.
    EXPECT_EQ(r[knots[which]], 4 * knots[which] + 200) << which;
    // G of the group follows the identity
    for (int i = 0; i < 256; ++i) EXPECT_EQ(p.t.tables[groups[which] * 4 + 2][i], 4 * i);
  }
}

TEST(CorrectionTables, PortraitCurves) {
  {
    Prep p;  // single point (0, 0): unchanged
    p.m.portrait_counts[1] = 1;
    ASSERT_EQ(p.Build(), 0);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(p.Tone(1)[i], 4 * i);
  }
  {
    Prep p;  // (0, 20): line from (0, 80) to (255, 1020)
    p.m.portrait_counts[2] = 1;
    // Each channel has ten point slots, so the points of channel 2 start at index 20.
    p.m.portrait_out[20] = 20;
    ASSERT_EQ(p.Build(), 0);
    EXPECT_EQ(p.Tone(2)[0], 80);
    EXPECT_EQ(p.Tone(2)[255], 1020);
  }
  {
    Prep p;  // three points on R, duplicates drop out, count above 10 taken as 10
    // Without the limit of ten, a count of 200 would read on into the points of the next channels.
    p.m.portrait_counts[1] = 200;
    for (int i = 0; i < 10; ++i) {
      p.m.portrait_in[10 + i] = 128;
      // All ten points share input 128. The first one wins: 150 * 4 = 600, where the later ones
      // would give 80.
      p.m.portrait_out[10 + i] = i == 0 ? 150 : 20;
    }
    ASSERT_EQ(p.Build(), 0);
    EXPECT_EQ(p.Tone(1)[128], 600);
  }
}

TEST(CorrectionTables, SaturationGainsAndSharpness) {
  Prep p;
  p.m.saturation[1] = 50;
  p.m.saturation[2] = -50;
  p.m.sharpness = 40;
  p.m.sharpness_threshold = -20;
  // The target is half the source size, so the scale is 0.5: sharpness 40 becomes 20 and threshold
  // -20 becomes -10.
  p.img = {8, 0, 400, 300, 200, 150};
  ASSERT_EQ(p.Build(), 0);
  EXPECT_EQ(p.t.sat_gain[1], 64);
  // The two signs are not mirrored: 50 gives 64, but -50 gives -63.
  EXPECT_EQ(p.t.sat_gain[2], -63);
  EXPECT_EQ(p.t.sharp_amount, 20);
  EXPECT_EQ(p.t.sharp_threshold, -10);
  ASSERT_NE(p.t.sharp_rows.block, nullptr);
  EXPECT_EQ(p.t.sharp_rows.count, 5);

  double s = 0;
  // Enlarging three times does not raise the sharpness; the scale stops at 1.
  ECCorrectionImage big{8, 0, 100, 100, 300, 300};
  EXPECT_EQ(EC_GetSharpnessScale(&big, &s), 0);
  EXPECT_DOUBLE_EQ(s, 1.0);
  // A source width of zero cannot be divided by, so the call is refused, and s still reads 1.0
  // afterwards.
  ECCorrectionImage bad{8, 0, 0, 100, 30, 30};
  EXPECT_EQ(EC_GetSharpnessScale(&bad, &s), EC_CORR_BAD_ARGUMENT);
  EXPECT_DOUBLE_EQ(s, 1.0);
  EXPECT_EQ(EC_GetSharpnessScale(&big, nullptr), EC_CORR_BAD_ARGUMENT);
}

TEST(CorrectionTables, FilterBuffersByLevel) {
  for (int32_t level : {1, 3, 5, 6, -1, 0}) {
    Prep p;
    p.m.noise_level = level;
    // The second level is an unsigned byte and cannot hold -1, so 200 stands in as its
    // out-of-range value.
    p.m.filter2_level = static_cast<uint8_t>(level < 0 ? 200 : level);
    ASSERT_EQ(p.Build(), 0) << level;
    const bool on = level >= 1 && level <= 5;
    EXPECT_EQ(p.t.nr_sets[0].block != nullptr, on) << level;
    EXPECT_EQ(p.t.f2_sets[0].block != nullptr, on) << level;
    // A level outside 1 to 5 is no error: the build succeeds, leaves the buffers out and keeps the
    // geometry at zero.
    if (!on) {
      for (uint8_t g : p.t.nr_geometry) EXPECT_EQ(g, 0);
      EXPECT_EQ(p.t.f2_window, 0);
      continue;
    }
    EXPECT_EQ(p.t.nr_sets[0].count, level <= 2 ? 4 : 13);
    EXPECT_EQ(p.t.nr_sets[1].count, level <= 2 ? 3 : 9);
    EXPECT_EQ(p.t.f2_sets[0].count, p.t.f2_window);
    // Rows share one block, so the distance between two row pointers is the stride: the width of
    // 400, a margin of 4 on both sides and one more, 409.
    EXPECT_EQ(p.t.nr_sets[0].rows[1] - p.t.nr_sets[0].rows[0], 400 + 2 * 4 + 1);
  }
}

TEST(CorrectionTables, MonochromeNeverBuildsHSB) {
  Prep p;
  p.m.hsb_counts[0] = 1;
  p.m.hsb[0].hue = 30;
  // One HSB point is requested, yet the monochrome flag wins: no point is built and the HSB flag
  // stays clear.
  p.o.flags = EC_GRID_MONOCHROME;
  ASSERT_EQ(p.Build(), 0);
  EXPECT_EQ(p.o.flags & EC_GRID_HSB, 0u);
  EXPECT_EQ(p.t.dH[0], 0);
  EXPECT_EQ(p.t.point_count, 0);
}

TEST(CorrectionTables, ReleaseTwiceIsHarmless) {
  Prep p;
  p.m.noise_level = 2;
  p.m.hsb_counts[0] = 2;
  p.m.hsb[1].saturation = 10;
  p.o.flags = EC_GRID_BUILD;
  ASSERT_EQ(p.Build(), 0);
  // The first release clears the pointers, so the second finds nothing to free. The destructor of
  // Prep relies on this too, as it makes a third call.
  EXPECT_EQ(EC_FreeCorrectionTables(&p.t), 0);
  EXPECT_EQ(EC_FreeCorrectionTables(&p.t), 0);
  EXPECT_EQ(p.t.grid, nullptr);
  EXPECT_EQ(p.t.tables[0], nullptr);
  EXPECT_EQ(EC_FreeCorrectionTables(nullptr), 0);
}

TEST(CorrectionTables, HSBCountsLimitedToSlots) {
  Prep p;
  p.m.hsb_counts[0] = 100;
  p.m.hsb_counts[1] = 100;
  p.m.hsb_counts[2] = -4;
  // A point whose shifts are all zero takes no table. Giving each one a shift makes the allocated
  // number equal the point count.
  for (auto& pt : p.m.hsb) pt.brightness = 10;
  ASSERT_EQ(p.Build(), 0);
  EXPECT_EQ(p.t.point_count, 17);
  EXPECT_EQ(p.t.allocated_points, 17);
}

TEST(Dodging, CurvesAndProfile) {
  // One point makes no curve, and 11 is above the ten slots; both fall back to the identity, as 0
  // does.
  for (int32_t count : {1, 11, 0}) {
    Prep p;
    p.m.dodge_counts[0] = count;
    p.m.dodge_in[0] = 10;
    p.m.dodge_out[0] = 200;
    ASSERT_EQ(p.Build(), 0);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(p.t.dodge_c1[i], i);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(p.t.profile[i], 0);  // radii 0
  }
  Prep p;
  p.m.radius_xt = 256;
  p.m.dodge_counts[1] = 3;
  // The points are out of order on purpose: the build has to sort them by input. Slots from 10 on
  // belong to the second curve.
  const int32_t in[3] = {255, 0, 128}, out[3] = {255, 0, 160};
  for (int i = 0; i < 3; ++i) {
    p.m.dodge_in[10 + i] = in[i];
    p.m.dodge_out[10 + i] = out[i];
  }
  ASSERT_EQ(p.Build(), 0);
  EXPECT_EQ(p.t.profile[0], 1024);
  EXPECT_EQ(p.t.profile[147], 127);
  for (int i = 148; i < 256; ++i) EXPECT_EQ(p.t.profile[i], 0);
  EXPECT_EQ(p.t.dodge_c2[128], 160);
  EXPECT_EQ(p.t.grey_scale, 590);

  Prep bad;  // two equal inputs leave one point: no curve
  bad.m.dodge_counts[0] = 2;
  bad.m.dodge_in[0] = bad.m.dodge_in[1] = 50;
  // A count of 1 gives the identity, but two points that collapse into one make the whole build
  // fail with this code, and the table pointer stays null.
  EXPECT_EQ(bad.Build(), EC_CORR_NO_MEMORY);
  EXPECT_EQ(bad.t.dodge_c1, nullptr);
  EXPECT_EQ(EC_BuildDodgeTables(nullptr, &bad.m, &bad.t), EC_CORR_MISSING);
}

TEST(HSB, WindowsAndWeights) {
  Prep p;
  p.m.hsb_counts[0] = 3;
  p.m.hsb[0] = ECHSBPoint{};  // all shifts 0: takes no table
  ECHSBPoint& a = p.m.hsb[1];
  a.hue = 10;
  a.saturation = -50;
  a.brightness = 50;
  // The window runs from 350 through 0 to 10, so the weight table has to wrap at 360.
  a.min_h = 350;
  a.max_h = 10;
  a.inf_h1 = 20;
  a.inf_h2 = 20;
  a.min_s = 20;
  a.max_s = 80;
  a.inf_s1 = 10;
  a.inf_s2 = 10;
  a.max_b = 100;
  p.m.hsb[2].saturation = 50;
  p.m.hsb_enable = 0x2;
  ASSERT_EQ(p.Build(), 0);
  EXPECT_EQ(p.t.point_count, 3);
  // Built tables are packed: slot 0 of the settings took none, so index 0 here is slot 1 and index
  // 1 is slot 2. The point count still includes the skipped slot.
  EXPECT_EQ(p.t.dH[0], 10);
  EXPECT_EQ(p.t.dS[0], -128);
  EXPECT_EQ(p.t.dV[0], 127);
  EXPECT_EQ(p.t.dS[1], 127);
  const int32_t* hw = p.t.hue_w[0];
  for (int l : {350, 355, 359, 0, 5, 10}) EXPECT_EQ(hw[l], 256) << l;
  // The weight falls to zero over 20 degrees on each side: 340 is halfway from 330 to 350 and gets
  // 128, as does 20 between 10 and 30.
  EXPECT_EQ(hw[330], 0);
  EXPECT_EQ(hw[340], 128);
  EXPECT_EQ(hw[20], 128);
  EXPECT_EQ(hw[30], 0);
  EXPECT_EQ(hw[180], 0);
  EXPECT_EQ(hw[360], 0);
  // Percentages become 8-bit values: the window opens at 20 - 10 = 10 %, which is 25, and is full
  // from 20 %, which is 51.
  EXPECT_EQ(p.t.sat_win[0][0], 25);
  EXPECT_EQ(p.t.sat_win[0][1], 51);
  EXPECT_EQ(p.t.sat_w[0][51], 128);
  EXPECT_EQ(p.t.sat_w[0][25], 0);
  // 38 lies 13 steps into a ramp of 26, so the weight is 128 >> 1 = 64. Saturation weights peak at
  // 128, hue weights at 256.
  EXPECT_EQ(p.t.sat_w[0][38], ((13 * 256) / 26) >> 1);
  EXPECT_EQ(p.t.point_mask, 0x1);  // enable bit 1 is the first built point
  EXPECT_EQ(p.t.attribute[0], 1);
  EXPECT_EQ(p.t.attribute[1], 2);
}

TEST(Grid, NodesAndIdentity) {
  Prep p;
  p.o.flags = EC_GRID_BUILD;
  ASSERT_EQ(p.Build(), 0);
  ASSERT_EQ(p.t.nodes_r, 17);
  for (int c = 0; c < 3; ++c) {
    const uint8_t* n = EC_GridNodes(&p.t, c);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n[0], 0);
    EXPECT_EQ(n[16], 255);
    for (int i = 1; i < 17; ++i) {
      EXPECT_GT(n[i], n[i - 1]);
      // The gap limit keeps interpolation between neighbouring nodes local.
      EXPECT_LE(n[i] - n[i - 1], 64);
    }
  }
  // identity: every node comes back
  const uint8_t* nr = EC_GridNodes(&p.t, 0);
  const uint8_t* ng = EC_GridNodes(&p.t, 1);
  const uint8_t* nb = EC_GridNodes(&p.t, 2);
  int off = 0;
  for (int r = 0; r < 17; ++r) {
    for (int g = 0; g < 17; ++g) {
      // R runs slowest and B fastest, three bytes a node. Node (1, 0, 2) is at ((1 * 17 + 0) * 17
      // + 2) * 3 = 873.
      for (int b = 0; b < 17; ++b, off += 3) {
        EXPECT_EQ(p.t.grid[off], nr[r]) << r << " " << g << " " << b;
        EXPECT_EQ(p.t.grid[off + 1], ng[g]);
        EXPECT_EQ(p.t.grid[off + 2], nb[b]);
      }
    }
  }
}

TEST(Grid, ToneStepsAddNodes) {
  Prep p;
  p.o.flags = EC_GRID_BUILD;
  ASSERT_EQ(p.Build(), 0);
  // The first grid came from identity tones. It is released so the next build starts from the
  // table edited below.
  EC_FreeGrid(&p.t);
  int32_t* r = p.t.tables[1];
  // The ramp bends at 39 and 221. Without nodes at the bends, interpolation would cut the corners.
  for (int i = 0; i < 256; ++i) r[i] = i <= 39 ? 0 : (i >= 221 ? 1020 : (i - 39) * 1020 / 182);
  ASSERT_EQ(EC_BuildColorGrid(&p.o, &p.m, &p.t), 0);
  const uint8_t* n = EC_GridNodes(&p.t, 0);
  bool has39 = false, has221 = false;
  for (int i = 0; i < 17; ++i) {
    has39 |= n[i] == 39;
    has221 |= n[i] == 221;
    if (i) {
      EXPECT_LE(n[i] - n[i - 1], 64);
    }
  }
  EXPECT_TRUE(has39);
  EXPECT_TRUE(has221);
  EXPECT_EQ(n[0], 0);
  EXPECT_EQ(n[16], 255);
}

TEST(Grid, SortAndAddNodes) {
  int32_t v[8] = {30, 0, 30, 255, 7, 0, 300, 12};
  const int32_t n = EC_SortNodes(8, v);
  // Eight values become five: the second 30, the second 0 and the out-of-range 300 drop out.
  EXPECT_EQ(n, 5);
  const int32_t want[5] = {0, 7, 12, 30, 255};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], want[i]);
  int32_t w[6] = {0, 100, 255};
  EXPECT_EQ(EC_AddNode(3, w, 103, 5, 17), 3);  // replaces 100
  EXPECT_EQ(w[1], 103);
  // A new node is appended at the end, not put in order, so the list needs sorting afterwards.
  EXPECT_EQ(EC_AddNode(3, w, 200, 5, 17), 4);
  EXPECT_EQ(w[3], 200);
  // 252 is only 3 away from 255. An inner node would be moved, but the end nodes must stay at 0
  // and 255.
  EXPECT_EQ(EC_AddNode(4, w, 252, 5, 17), 4);  // too close to the end
  EXPECT_EQ(EC_AddNode(4, w, 2, 5, 17), 4);
  EXPECT_EQ(EC_AddNode(4, w, 50, 5, 4), 4);  // limit reached
}

TEST(Pipeline, DitherFollowsCallCounter) {
  Prep p;
  ASSERT_EQ(p.Build(), 0);
  const ECPixelRun run{8, 0, 2};
  uint8_t px[6] = {100, 100, 100, 100, 100, 100}, out[6];
  ASSERT_EQ(EC_CorrectPixels(&run, &p.o, &p.t, px, out), 0);
  EXPECT_EQ(p.t.calls, 1);
  // 100 is 400 in ten bits, and adding a dither of 0 to 3 before the shift by 2 still gives 100.
  // Whole values are not disturbed.
  for (uint8_t v : out) EXPECT_EQ(v, 100);
  // BGR format keeps channel positions
  const ECPixelRun bgr{8, 1, 1};
  uint8_t q[3] = {10, 20, 30};
  // Source and destination are the same buffer here.
  ASSERT_EQ(EC_CorrectPixels(&bgr, &p.o, &p.t, q, q), 0);
  EXPECT_NEAR(q[0], 10, 1);
  EXPECT_NEAR(q[2], 30, 1);
}

TEST(Pipeline, HSBGreyAndWrap) {
  Prep p;
  p.m.hsb_counts[0] = 2;
  // point 0: only saturated colours (minS 20), brightness +40
  p.m.hsb[0].brightness = 40;
  p.m.hsb[0].min_h = 0;
  p.m.hsb[0].max_h = 360;
  p.m.hsb[0].min_s = 20;
  p.m.hsb[0].max_s = 100;
  p.m.hsb[0].max_b = 100;
  // point 1: hue shift -20 around red, saturation window includes 0
  p.m.hsb[1].hue = -20;
  p.m.hsb[1].min_h = 350;
  p.m.hsb[1].max_h = 10;
  p.m.hsb[1].max_s = 100;
  p.m.hsb[1].max_b = 100;
  ASSERT_EQ(p.Build(), 0);
  // The build sets this flag in the options itself; the pixel call then gets the same options.
  ASSERT_TRUE(p.o.flags & EC_GRID_HSB);
  const ECPixelRun run{8, 0, 1};
  uint8_t grey[3] = {128, 128, 128};
  ASSERT_EQ(EC_CorrectPixels(&run, &p.o, &p.t, grey, grey), 0);
  // grey: point 1 weighs but has no brightness shift; point 0 excludes S 0
  EXPECT_EQ(grey[0], 128);
  EXPECT_EQ(grey[1], 128);
  EXPECT_EQ(grey[2], 128);
  uint8_t red[3] = {200, 0, 0};
  ASSERT_EQ(EC_CorrectPixels(&run, &p.o, &p.t, red, red), 0);
  // hue 0 - 20 deg wraps to 340: magenta side, blue rises
  EXPECT_GT(red[2], 10);
  EXPECT_LE(red[1], 1);
}

TEST(Pipeline, DodgeWeight) {
  Prep p;
  p.m.radius_xt = 600;
  p.m.radius_xb = 600;
  p.m.dodge_offset_x = -200;
  p.m.radius_yb = p.m.radius_yt = 200;
  ASSERT_EQ(p.Build(), 0);
  EXPECT_EQ(EC_DodgeWeight(100, 100, 100, &p.t), 0);  // radius Z 0
  // The radius is set straight in the built tables, so no rebuild is needed for it to take effect.
  p.t.radius_z = 200;
  EXPECT_GT(EC_DodgeWeight(115, 115, 115, &p.t), 100);
  EXPECT_EQ(EC_DodgeWeight(255, 0, 0, &p.t), 0);
  ECCorrectionTables none{};
  EXPECT_EQ(EC_DodgeWeight(100, 100, 100, &none), 0);
}

TEST(Pipeline, MonochromeMix) {
  Prep p;
  // The settings are added to the default weights: 38 + 90 = 128, 76 - 76 = 0 and 14 - 14 = 0, so
  // the sum stays 128.
  p.m.mix[1] = 90;
  p.m.mix[2] = -76;
  p.m.mix[3] = -14;
  p.o.flags = EC_GRID_MONOCHROME;
  ASSERT_EQ(p.Build(), 0);
  const ECPixelRun run{8, 5, 1};
  uint8_t px[4] = {100, 20, 30, 77};
  ASSERT_EQ(EC_CorrectPixels(&run, &p.o, &p.t, px, px), 0);
  // only R weighs: 100 * 128 >> 7 = 100 (master curve moves luminance first)
  EXPECT_EQ(px[0], px[1]);
  EXPECT_EQ(px[1], px[2]);
  // The fourth byte is not a colour and must pass through untouched.
  EXPECT_EQ(px[3], 77);
}

TEST(PixelLayout, Formats) {
  struct Case {
    int32_t format, bytes, r, g, b;
  };
  for (const Case c : {Case{0, 3, 0, 1, 2}, Case{6, 3, 0, 1, 2}, Case{1, 3, 2, 1, 0}, Case{2, 4, 1, 2, 3},
                       Case{3, 4, 2, 1, 0}, Case{4, 4, 3, 2, 1}, Case{5, 4, 0, 1, 2}, Case{7, 0, 0, 1, 2}}) {
    // bytes starts at -1 to show that the call writes it. An unknown format such as 7 is no error
    // but reports 0 bytes.
    int32_t bytes = -1, pos[3];
    EXPECT_EQ(EC_GetPixelLayout(c.format, &bytes, pos), 0);
    EXPECT_EQ(bytes, c.bytes) << c.format;
    if (c.bytes) {
      EXPECT_EQ(pos[0], c.r) << c.format;
      EXPECT_EQ(pos[1], c.g) << c.format;
      EXPECT_EQ(pos[2], c.b) << c.format;
    }
  }
}

}  // namespace

namespace {

TEST(Pipeline, DitherPhaseFlipsBetweenCalls) {
  Prep p;
  ASSERT_EQ(p.Build(), 0);
  // 402 / 4 = 100.5, a value that the dither decides: (402 + 3) >> 2 = 101, but (402 + 1) >> 2 =
  // 100.
  p.t.tables[1][100] = 402;  // R 100 -> 100.5
  const ECPixelRun run{8, 0, 2};
  const uint8_t px[6] = {100, 0, 0, 100, 0, 0};
  uint8_t out[6];
  // first call: dither 3 on the even pixel, 1 on the odd one
  ASSERT_EQ(EC_CorrectPixels(&run, &p.o, &p.t, px, out), 0);
  EXPECT_EQ(out[0], 101);
  EXPECT_EQ(out[3], 100);
  // second call: 0 and 2
  ASSERT_EQ(EC_CorrectPixels(&run, &p.o, &p.t, px, out), 0);
  // The parity of the call counter swaps the pattern, (402 + 0) >> 2 = 100 and (402 + 2) >> 2 =
  // 101, so both pixels average 100.5 over two calls.
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(out[3], 101);
}

TEST(Pipeline, GreyMovesByPointsHoldingSaturationZero) {
  Prep p;
  p.m.hsb_counts[0] = 1;
  p.m.hsb[0].brightness = 20;  // dV 51
  p.m.hsb[0].max_s = 100;
  p.m.hsb[0].max_b = 100;
  // Grey has no hue, so a narrow hue window must not keep the point from acting.
  p.m.hsb[0].max_h = 10;  // hue window plays no part for grey
  ASSERT_EQ(p.Build(), 0);
  const ECPixelRun run{8, 0, 1};
  uint8_t grey[3] = {100, 100, 100};
  ASSERT_EQ(EC_CorrectPixels(&run, &p.o, &p.t, grey, grey), 0);
  // V = 400 + (128 * 128 * 51) >> 12 = 604
  EXPECT_EQ(grey[0], (604 + 3) >> 2);
  // Equal channels show that the brightness shift adds no colour. The first one is 607 >> 2 = 151.
  EXPECT_EQ(grey[1], grey[0]);
  EXPECT_EQ(grey[2], grey[0]);
}

}  // namespace
