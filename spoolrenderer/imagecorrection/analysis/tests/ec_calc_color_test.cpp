// Colour and detail calculators: saturation, channel mix, memory colours,
// hue points, dodging and sharpness.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "spoolrenderer/imagecorrection/analysis/tests/ec_calc_fixture.h"
#include "spoolrenderer/imagecorrection/ec_color_single.h"
#include "spoolrenderer/imagecorrection/ec_spline.h"

namespace {

using eccalc_test::Records;

std::vector<int32_t> Four(const int32_t* v) { return std::vector<int32_t>(v, v + 4); }

TEST(CalcColor, SaturationFromTheEntryFiveSaturation) {
  struct Case {
    int32_t satu_std, sat, custom, level;
    std::vector<int32_t> out;
  } cases[] = {
      {200, 50, 1, 5, {0, 0, 0, 0}},        // below 64: no change
      {200, 100, 1, 5, {50, 50, 50, 50}},   // d = 50
      {200, 100, 10, 5, {50, 60, 50, 50}},  // custom scene 10: + 2 x level
      {120, 100, 1, 5, {10, 10, 10, 10}},
      {80, 100, 1, 5, {0, 0, 0, 0}},  // a negative d counts as 0
      {255, 64, 1, 3, {30, 30, 30, 30}},  // d at most 50
  };
  for (const Case& c : cases) {
    Records r;
    r.Class(EC_CLASS_NORMAL);
    r.preset.satu_std = c.satu_std;
    r.summary.entry5_saturation = c.sat;
    r.control.custom_scene = c.custom;
    r.control.level = c.level;
    int32_t out[4] = {9, 9, 9, 9};
    ASSERT_EQ(ECCalc_Saturation(&r.ctx, out), 0);
    EXPECT_EQ(Four(out), c.out) << c.satu_std << " " << c.sat << " " << c.custom;
  }
  Records r;
  r.Class(EC_CLASS_PORTRAIT);
  r.preset.satu_std = 200;
  r.summary.entry5_saturation = 100;
  int32_t out[4];
  ASSERT_EQ(ECCalc_Saturation(&r.ctx, out), 0);
  EXPECT_EQ(Four(out), (std::vector<int32_t>{0, 0, 0, 0})) << "portrait";
  EXPECT_EQ(ECCalc_Saturation(nullptr, out), 1001);
}

TEST(CalcColor, SharpnessFromTheImageSize) {
  struct Case {
    int32_t w, h, std_level, cls, level, sharp_switch;
    int32_t sharpness;
  } cases[] = {
      {4000, 2500, 150, EC_CLASS_NORMAL, 5, 3, 9},    // x = 10: b = 14, 7 x 14 / 10
      {4000, 2500, 150, EC_CLASS_SCENERY, 5, 3, 14},  // scenery alone keeps b
      {4000, 2500, 150, EC_CLASS_NORMAL, 0, 3, 0},
      {4000, 2500, 150, EC_CLASS_NORMAL, 5, 0, 0},    // switch off
      {4000, 2500, 150, EC_CLASS_PORTRAIT, 5, 3, 0},
      {0, 0, 150, EC_CLASS_NORMAL, 5, 3, 0},
  };
  for (const Case& c : cases) {
    Records r;
    r.Class(c.cls);
    r.image.org_width = c.w;
    r.image.org_height = c.h;
    r.preset.sharpness_level_std = c.std_level;
    r.control.level = c.level;
    r.control.sharpness = c.sharp_switch;
    int32_t sharpness = -1, threshold = -1;
    ASSERT_EQ(ECCalc_Sharpness(&r.ctx, &sharpness, &threshold), 0);
    EXPECT_EQ(sharpness, c.sharpness) << c.w << " " << c.cls << " " << c.level;
    EXPECT_EQ(threshold, 0);
  }
}

TEST(CalcColor, MemoryColoursNeedTheirShares) {
  Records r;
  r.Class(EC_CLASS_NORMAL);
  r.control.mem_green = r.control.mem_sky = r.control.mem_skin = r.control.mem_red = 1;
  const int32_t green[4] = {0, 100, 150, 80}, std_green[4] = {0, 110, 170, 70};
  std::copy(green, green + 4, r.summary.memory[1]);
  std::copy(std_green, std_green + 4, r.preset.standard[0]);
  r.preset.coefficient[0] = 100;
  r.preset.film[0][1] = 1;
  r.preset.film[3][1] = -20;
  r.preset.film[3][2] = 0;
  r.preset.film[3][3] = 130;
  int32_t out[4];
  // A green share of 1: no green memory colour and no green hue point.
  r.summary.share[1] = 1;
  ASSERT_EQ(ECCalc_MemGreen(&r.ctx, out), 0);
  EXPECT_EQ(Four(out), (std::vector<int32_t>{0, 0, 0, 0}));
  r.summary.classes[EC_CLASS_SCENERY] = 100;
  int32_t count[3] = {9, 9, 9};
  ECCalcHuePoint points[2];
  ASSERT_EQ(ECCalc_HuePoints(&r.ctx, count, points), 0);
  EXPECT_EQ(count[0], 0);
  // Share 2: each component moves toward the standard colour at x = 64.
  r.summary.share[1] = 2;
  ASSERT_EQ(ECCalc_MemGreen(&r.ctx, out), 0);
  EXPECT_GT(out[1], 1);   // 110 > 100, plus the film value 1
  EXPECT_GT(out[2], 0);   // 170 > 150
  EXPECT_LT(out[3], 0);   // 70 < 80
  ASSERT_EQ(ECCalc_HuePoints(&r.ctx, count, points), 0);
  EXPECT_EQ(count[0], 1);
  EXPECT_EQ(points[0].attribute, 1);
  EXPECT_EQ(points[0].inf_h2, 70);
  // A memory colour at 0 makes equal spline knots: the spline fails.
  r.summary.memory[1][1] = 0;
  EXPECT_EQ(ECCalc_MemGreen(&r.ctx, out), 1099);
  // Red from the film values, limited.
  r.summary.share[4] = 2;
  ASSERT_EQ(ECCalc_MemRed(&r.ctx, out), 0);
  EXPECT_EQ(Four(out), (std::vector<int32_t>{0, -4, -8, 122}));
  r.summary.share[4] = 1;
  ASSERT_EQ(ECCalc_MemRed(&r.ctx, out), 0);
  EXPECT_EQ(Four(out), (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST(CalcColor, ChannelMixByCustomScene) {
  struct Case {
    int32_t custom, color_info, cls;
    std::vector<int32_t> mix;
  } cases[] = {
      {0, 1, EC_CLASS_SCENERY, {0, 0, 0, 0}},
      {1, 0, EC_CLASS_SCENERY, {0, 0, 0, 0}},  // colour information mode 0
      // Sky share largest: sky deviation (mean 100: 0, 20, -20) halved, x level / 10.
      {1, 1, EC_CLASS_SCENERY, {0, 0, 5, -5}},
      // Custom scene 3: the sky deviation x 4.
      {3, 1, EC_CLASS_SCENERY, {0, 0, 40, -40}},
      // Normal set and scene not 1: 4/3 of the halved deviation.
      {4, 1, EC_CLASS_NORMAL, {0, 0, 6, -6}},
  };
  for (const Case& c : cases) {
    Records r;
    r.Class(c.cls);
    r.control.custom_scene = c.custom;
    r.control.color_info = c.color_info;
    const int32_t sky[4] = {0, 100, 80, 120};
    std::copy(sky, sky + 4, r.summary.memory[2]);
    r.summary.share[1] = 3;
    r.summary.share[2] = 9;
    r.summary.share[4] = 1;
    int32_t mix[4] = {7, 7, 7, 7};
    ASSERT_EQ(ECCalc_ChannelMix(&r.ctx, mix), 0);
    EXPECT_EQ(Four(mix), c.mix) << c.custom << " " << c.color_info;
  }
}

TEST(CalcColor, DodgingSkinWeightAndLift) {
  // A face of hue 75 gets the skin weight 50; a face luminance of 200 no lift.
  struct Case {
    int32_t y, r, g, b;
    bool lift;
  } cases[] = {
      {60, 90, 60, 40, true},     // hue 20: skin, dark face
      {200, 230, 200, 170, false},  // luminance 200: w = 0
  };
  for (const Case& c : cases) {
    Records r;
    r.Class(EC_CLASS_PORTRAIT);
    ECCalcFace face{};
    face.size = 4096;
    face.color[0] = c.y;
    face.color[1] = c.r;
    face.color[2] = c.g;
    face.color[3] = c.b;
    r.summary.faces = &face;
    r.summary.face_count = r.summary.confident_faces = 1;
    r.AreaMeans(180);
    r.summary.highlight[0] = 250;
    ECCalcDodging d{};
    int32_t green[4] = {}, sky[4] = {}, red[4] = {};
    ASSERT_EQ(ECCalc_Dodging(&r.ctx, &d, green, sky, red), 0);
    EXPECT_EQ(d.rotation[0], 45);
    EXPECT_EQ(d.rotation[1], -35);
    EXPECT_EQ(d.radius_yb, 180);
    EXPECT_EQ(d.counts[0], 3);
    ASSERT_GE(d.counts[1], 3);
    const int32_t v = std::clamp(c.y, 32, 64);
    EXPECT_EQ(d.input[1][1], v);
    if (c.lift) {
      EXPECT_GT(d.output[1][1], v) << c.y;
    } else {
      EXPECT_EQ(d.output[1][1], v) << c.y;
    }
    const int32_t before = face.color[0];
    ASSERT_EQ(ECCalc_ApplyDodging(&r.ctx, &d), 0);
    if (c.lift) {
      EXPECT_GT(face.color[0], before);
    } else {
      EXPECT_EQ(face.color[0], before);
    }
  }
  // The lift is the skin weight times w: a face whose hue has weight 50
  // gets half of it (w = 35 for luminance 60 over a background of 180).
  const struct {
    int32_t hue, saturation, weight;
  } weights[] = {{75, 200, 50}, {20, 200, 100}, {330, 200, 100}, {315, 200, 50}, {90, 200, 0},
                 {75, 10, 20},  {-1, 0, 0}};
  for (const auto& w : weights) EXPECT_EQ(ECCalc_SkinWeight(w.hue, w.saturation), w.weight) << w.hue;
  const int32_t colours[2][3] = {{255, 85, 0}, {150, 200, 0}};
  for (const auto& rgb : colours) {
    Records r;
    r.Class(EC_CLASS_PORTRAIT);
    ECCalcFace face{};
    face.color[0] = 60;
    std::copy(rgb, rgb + 3, face.color + 1);
    r.summary.faces = &face;
    r.summary.face_count = r.summary.confident_faces = 1;
    r.AreaMeans(180);
    int32_t h = 0, sat = 0, bri = 0;
    ASSERT_EQ(ECColor_ConvertOne(rgb[0], rgb[1], rgb[2], &h, &sat, &bri), 0);
    const int32_t lift = ECCalc_SkinWeight(h, sat) * 35 / 100;
    ECCalcDodging d{};
    int32_t green[4] = {}, sky[4] = {}, red[4] = {};
    ASSERT_EQ(ECCalc_Dodging(&r.ctx, &d, green, sky, red), 0);
    EXPECT_EQ(d.output[1][1] - d.input[1][1], lift) << h;
    EXPECT_EQ(d.counts[1], lift > 20 ? 5 : 3) << h;
  }
  int32_t green[4] = {}, sky[4] = {}, red[4] = {};
  Records n;
  n.Class(EC_CLASS_NORMAL);
  ECCalcDodging none{};
  ASSERT_EQ(ECCalc_Dodging(&n.ctx, &none, green, sky, red), 0);
  EXPECT_EQ(none.counts[0], 0) << "no portrait: no dodging";
}

TEST(CalcColor, PolarPoints) {
  int32_t x = 0, y = 0;
  ASSERT_EQ(EC_PolarToXY(0, 256, &x, &y), 0);
  EXPECT_EQ(x, 256);
  EXPECT_EQ(y, 0);
  ASSERT_EQ(EC_PolarToXY(90, 100, &x, &y), 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 100);
  EXPECT_EQ(EC_PolarToXY(0, 1, nullptr, &y), 1001);
}

}  // namespace

namespace {

// A portrait preset: six skin classes around a warm target.
void PortraitPreset(Records& r) {
  for (int k = 0; k < 6; ++k) {
    r.preset.face_rgb_target[k][0] = 171;
    r.preset.face_rgb_target[k][1] = 145;
    r.preset.face_rgb_target[k][2] = 148;
    r.preset.face_hsl_base[k][0] = 10 + 5 * k;
    r.preset.face_hsl_base[k][1] = 90;
    r.preset.face_hsl_base[k][2] = 180;
    const int32_t dist[4] = {0, 0, 25, 88};
    std::copy(dist, dist + 4, r.preset.face_rgb_dist[k]);
    r.preset.face_rgb_coefficient[k] = 100;
  }
  r.preset.face_brightness_coefficient = 178;
  r.preset.face_brightness_min = 0;
  r.preset.face_brightness_max = 1600;
  r.preset.face_cb_min = 400;
  r.preset.face_cb_max = 3600;
  r.preset.face_cb_low_coefficient = 127;
  r.preset.face_white[1] = r.preset.face_white[2] = r.preset.face_white[3] = 250;
}

TEST(CalcPortrait, DarkFaceIsLiftedTowardTheTarget) {
  struct Case {
    int32_t r, g, b;
    int cls;
    bool curves, lift;
  } cases[] = {
      {120, 90, 70, EC_CLASS_PORTRAIT, true, true},    // darker than the target
      {230, 200, 190, EC_CLASS_PORTRAIT, true, false},  // brighter: no lift
      {128, 128, 128, EC_CLASS_PORTRAIT, false, false}, // no hue: nothing
      {120, 90, 70, EC_CLASS_NORMAL, false, false},     // no portrait
  };
  for (const Case& c : cases) {
    Records r;
    r.Class(c.cls);
    PortraitPreset(r);
    ECCalcFace face{};
    face.size = 4096;
    face.color[1] = c.r;
    face.color[2] = c.g;
    face.color[3] = c.b;
    face.color[0] = (38 * c.r + 76 * c.g + 14 * c.b) >> 7;
    r.summary.faces = &face;
    r.summary.face_count = r.summary.confident_faces = 1;
    int32_t counts[4] = {9, 9, 9, 9}, in[40], out[40];
    ASSERT_EQ(ECCalc_PortraitCurve(&r.ctx, counts, in, out), 0);
    if (!c.curves) {
      EXPECT_EQ(Four(counts), (std::vector<int32_t>{0, 0, 0, 0})) << c.r;
      continue;
    }
    for (int k = 0; k < 4; ++k) {
      EXPECT_GE(counts[k], 3) << c.r << " curve " << k;
      EXPECT_LE(counts[k], 5);
      EXPECT_EQ(in[10 * k], 0);
      EXPECT_EQ(in[10 * k + counts[k] - 1], 255);
      for (int j = 0; j < 40; ++j) {
        EXPECT_GE(out[j], 0);
        EXPECT_LE(out[j], 255);
      }
    }
    const int32_t anchor = std::clamp(face.color[0], 20, 200);
    EXPECT_EQ(in[1], anchor);
    if (c.lift) {
      EXPECT_GT(out[1] + out[11] + out[21] + out[31], 4 * anchor) << "luminance or colour lift";
    } else {
      EXPECT_EQ(out[1], anchor) << "no luminance lift";
    }
  }
}

}  // namespace

namespace {

// A very dark face (Yf 28, below 30: the whole lift goes to the colour
// curves) without chroma weight: worked through by hand.
//   Yt = 153, gap = 125, D = 178, t0 = 178 x 125 / 255 = 87, anchor 28;
//   R, G, B: P = 28 + 87 = 115, N2 = 115 + step(157, 1051) = 139,
//   N3 = 139 + step(136, 614) = 156.
TEST(CalcPortrait, WorkedCurvesOfAVeryDarkFace) {
  Records r;
  r.Class(EC_CLASS_PORTRAIT);
  PortraitPreset(r);
  for (auto& k : r.preset.face_rgb_coefficient) k = 0;
  ECCalcFace face{};
  face.size = 4096;
  face.color[1] = 40;
  face.color[2] = 25;
  face.color[3] = 15;
  face.color[0] = 28;
  r.summary.faces = &face;
  r.summary.face_count = r.summary.confident_faces = 1;
  int32_t counts[4], in[40], out[40];
  ASSERT_EQ(ECCalc_PortraitCurve(&r.ctx, counts, in, out), 0);
  EXPECT_EQ(Four(counts), (std::vector<int32_t>{3, 5, 5, 5}));
  EXPECT_EQ(std::vector<int32_t>(in, in + 3), (std::vector<int32_t>{0, 28, 255}));
  EXPECT_EQ(std::vector<int32_t>(out, out + 3), (std::vector<int32_t>{0, 28, 255}));
  for (int k = 1; k < 4; ++k) {
    EXPECT_EQ(std::vector<int32_t>(in + 10 * k, in + 10 * k + 5), (std::vector<int32_t>{0, 28, 38, 48, 255})) << k;
    EXPECT_EQ(std::vector<int32_t>(out + 10 * k, out + 10 * k + 5), (std::vector<int32_t>{0, 115, 139, 156, 255}))
        << k;
  }
}

}  // namespace

namespace {

// The same face with a chroma weight: the face lies inside the flat top of
// the classes' distance trapezoid (coefficient 100), so W is 99 or 100,
// e = W and the gain h = trunc((57 / 144)^0.3 x e) = 74 or 75; each colour
// anchor moves by h x (t - Yt - f + Yf) / 255: R +1, G -1, B +2.
TEST(CalcPortrait, ChromaWeightTiltsTheColourCurvesTowardTheTarget) {
  Records r;
  r.Class(EC_CLASS_PORTRAIT);
  PortraitPreset(r);
  for (auto& d : r.preset.face_rgb_dist) {
    d[0] = 0;
    d[1] = 0;
    d[2] = 150;
    d[3] = 250;
  }
  ECCalcFace face{};
  face.size = 4096;
  face.color[1] = 40;
  face.color[2] = 25;
  face.color[3] = 15;
  face.color[0] = 28;
  r.summary.faces = &face;
  r.summary.face_count = r.summary.confident_faces = 1;
  int32_t counts[4], in[40], out[40];
  ASSERT_EQ(ECCalc_PortraitCurve(&r.ctx, counts, in, out), 0);
  EXPECT_EQ(std::vector<int32_t>(out, out + 3), (std::vector<int32_t>{0, 28, 255}));
  EXPECT_EQ(out[11], 116);
  EXPECT_EQ(out[21], 114);
  EXPECT_EQ(out[31], 117);
}

}  // namespace

namespace {

// A bright face (Yf 141, above 129: the split the search finds is used
// as it is) and a gray skin target (no hue: no chroma gain, U is the curved
// face's squared saturation). The first candidate, the whole lift t0 = 13 in
// the colour curves, leaves the face least saturated: the Y curve stays flat
// and every colour anchor rises by 13.
TEST(CalcPortrait, GrayTargetKeepsTheWholeLiftInTheColourCurves) {
  Records r;
  r.Class(EC_CLASS_PORTRAIT);
  PortraitPreset(r);
  for (auto& t : r.preset.face_rgb_target) t[0] = t[1] = t[2] = 160;
  ECCalcFace face{};
  face.size = 4096;
  face.color[1] = 150;
  face.color[2] = 140;
  face.color[3] = 130;
  face.color[0] = 141;
  r.summary.faces = &face;
  r.summary.face_count = r.summary.confident_faces = 1;
  int32_t counts[4], in[40], out[40];
  ASSERT_EQ(ECCalc_PortraitCurve(&r.ctx, counts, in, out), 0);
  EXPECT_EQ(Four(counts), (std::vector<int32_t>{3, 3, 3, 3}));
  EXPECT_EQ(std::vector<int32_t>(out, out + 3), (std::vector<int32_t>{0, 141, 255}));
  for (int k = 1; k < 4; ++k) EXPECT_EQ(out[10 * k + 1], 154) << k;
}

}  // namespace

namespace {

// A curve of the output arrays, evaluated as the engine's spline.
int32_t CurveAt(const int32_t* in, const int32_t* out, int32_t n, int32_t x) {
  double z[EC_SPLINE_MAX_POINTS];
  if (EC_SplineSetup(in, out, z, n) != 0) return -1;
  return std::clamp(EC_SplineEval(in, out, z, n, std::clamp(x, 0, 255)), 0, 255);
}

// The squared polar distance of a face put through the curves (Y first, then
// each colour curve) from the target's hue and saturation.
int64_t DistanceThroughCurves(const int32_t* counts, const int32_t* in, const int32_t* out, const int32_t* f,
                              int32_t yf, int32_t th, int32_t ts) {
  const int32_t y1 = CurveAt(in, out, counts[0], yf);
  const int32_t rgb[3] = {f[0] + y1 - yf, y1 - ((129 * f[0] + 47 * f[2] - 176 * yf) >> 8), f[2] + y1 - yf};
  int32_t c[3];
  for (int k = 0; k < 3; ++k) c[k] = CurveAt(in + 10 * (k + 1), out + 10 * (k + 1), counts[k + 1], rgb[k]);
  int32_t h = 0, s = 0, v = 0;
  EXPECT_EQ(ECColor_ConvertOne(c[0], c[1], c[2], &h, &s, &v), 0);
  return int64_t{s} * s + int64_t{ts} * ts - static_cast<int64_t>(2.0 * s * ts * std::cos((h - th) * 3.14159265358 / 180.0));
}

// Faces without chroma gain (coefficient 0) below a more saturated skin
// target. The colour curves lift the face's components unevenly and wash it
// out; the search moves part of the lift t0 = 178 x gap / 255 into the
// luminance curve, which raises every component alike: the Y lift plus the
// colour lift is t0. Above Yf 129 the search's split is used as it is and
// puts the face nearer the target than the first candidate (all of t0 in the
// colour curves); from Yf 30 to 129 only (Yf - 30) / 100 of its Y lift is.
TEST(CalcPortrait, SplitSearchMovesTheLiftIntoTheLuminanceCurve) {
  struct Case {
    int32_t target[3], face[3];
    int32_t yf, t0, y_lift;
    bool bright;
  } cases[] = {
      // Yt 190, gap 48, t0 = 8544 / 255 = 33.
      {{200, 180, 220}, {160, 130, 160}, 142, 33, 28, true},
      // Yt 198, gap 66, t0 = 11748 / 255 = 46.
      {{200, 200, 190}, {130, 130, 150}, 132, 46, 6, true},
      // Yt 113, gap 37, t0 = 6586 / 255 = 25; the search ends at n = 3
      // (Y lift 22), of which (76 - 30) x 22 / 100 = 10 is taken.
      {{150, 100, 90}, {70, 84, 50}, 76, 25, 10, false},
  };
  for (const Case& c : cases) {
    Records r;
    r.Class(EC_CLASS_PORTRAIT);
    PortraitPreset(r);
    for (auto& k : r.preset.face_rgb_coefficient) k = 0;
    for (auto& t : r.preset.face_rgb_target) std::copy(c.target, c.target + 3, t);
    ECCalcFace face{};
    face.size = 4096;
    std::copy(c.face, c.face + 3, face.color + 1);
    face.color[0] = (38 * c.face[0] + 76 * c.face[1] + 14 * c.face[2]) >> 7;
    ASSERT_EQ(face.color[0], c.yf);
    r.summary.faces = &face;
    r.summary.face_count = r.summary.confident_faces = 1;
    int32_t counts[4], in[40], out[40];
    ASSERT_EQ(ECCalc_PortraitCurve(&r.ctx, counts, in, out), 0);
    const int32_t i = c.yf;
    EXPECT_EQ(Four(counts), (std::vector<int32_t>{5, 3, 3, 3})) << c.yf;
    EXPECT_EQ(std::vector<int32_t>(in, in + 5), (std::vector<int32_t>{0, i, i + 10, i + 20, 255}));
    EXPECT_EQ(out[1], i + c.y_lift) << "luminance part of the lift";
    for (int k = 1; k < 4; ++k) {
      EXPECT_EQ(in[10 * k + 1], i);
      EXPECT_EQ(out[10 * k + 1], i + c.t0 - c.y_lift) << "colour part of the lift, curve " << k;
    }
    if (!c.bright) continue;
    int32_t th = 0, ts = 0, tv = 0;
    ASSERT_EQ(ECColor_ConvertOne(c.target[0], c.target[1], c.target[2], &th, &ts, &tv), 0);
    const int32_t first_counts[4] = {3, 3, 3, 3};
    int32_t first_in[40] = {}, first_out[40] = {};
    for (int k = 0; k < 4; ++k) {
      first_in[10 * k + 1] = first_out[10 * k + 1] = i;
      first_in[10 * k + 2] = first_out[10 * k + 2] = 255;
      if (k > 0) first_out[10 * k + 1] = i + c.t0;
    }
    EXPECT_LT(DistanceThroughCurves(counts, in, out, c.face, c.yf, th, ts),
              DistanceThroughCurves(first_counts, first_in, first_out, c.face, c.yf, th, ts))
        << c.yf;
  }
}

}  // namespace
