/*
 * Checks the tone adjustment of colour tables, from its integer arithmetic up to whole tables.
 * BuildToneCurves turns brightness, contrast, three strengths and gamma into curves of 256 levels,
 * while ApplySaturation and ApplyToneControls change one triple of values in place.
 * AdjustColourTable moves the coordinates of the nodes between the first and the last by
 * saturation and then by curves 1 to 3, and stores what the former table gives at the new place.
 * Many expected values are exact integers, so a change in rounding or in the order of steps shows
 * up here.
 */
#include "printdata/dotscreen/colour/tone_adjust.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "printdata/dotscreen/block/block_setup.h"
#include "printdata/dotscreen/tests/dotscreen_test_util.h"

namespace zel::dotscreen {
namespace {

void Identity(ToneCurve curve) {
  for (int i = 0; i < 256; ++i) curve[i] = i;
}

// 12 = 2 x 2 x 3, so its logarithm is 3466 + 3466 + 5493 = 12425. 509 is the largest prime in the
// range.
TEST(ToneCurves, LogarithmsOfThePrimeTable) {
  const std::pair<int, int> cases[] = {{1, 0},     {2, 3466},  {3, 5493},  {12, 2 * 3466 + 5493},
                                       {43, 18806}, {129, 5493 + 18806}, {509, 31162}, {0, 0}, {512, 0}};
  for (const auto& [x, log] : cases) EXPECT_EQ(ToneLog(x), log) << x;
  // Every number up to 511 is the sum over its prime factors, with their
  // multiplicity, of round(5000 ln p); outside 1 to 511 it is 0.
  for (int x = -1; x <= 513; ++x) {
    int sum = 0;
    // The loop does not run for x below 2 or above 511, which leaves the sum 0. No test for primes
    // is needed: by the time p is composite, its factors have been divided out of n.
    for (int n = x, p = 2; n > 1 && x <= 511; ++p) {
      for (; n % p == 0; n /= p) sum += static_cast<int>(std::lround(5000.0 * std::log(p)));
    }
    EXPECT_EQ(ToneLog(x), sum) << x;
  }
}

// The level is half of the odd k found, rounded down: 129 gives 64 and 201 gives 100. The true
// power in the first case is (128 / 255)^2 x 255 = 64.25.
TEST(ToneCurves, GammaOfALevel) {
  // (128, 200): s = 4096, B = 49628520, log(128) s = 99377152; the first odd
  // k above is 129 (24299 against 127's 24221): 64.
  // (100, 100): log(k) must pass 26499.3: 199 gives 26467, 201 gives 26516: 100.
  const struct {
    int v, ratio, result;
  } cases[] = {{128, 200, 64}, {100, 100, 100}, {0, 200, 0}, {0, 50, 0}, {255, 300, 255}, {255, 33, 255}};
  for (const auto& c : cases) EXPECT_EQ(GammaOfLevel(c.v, c.ratio), c.result) << c.v << " " << c.ratio;
  for (int v = 1; v < 255; ++v) EXPECT_EQ(GammaOfLevel(v, 100), v) << v;
}

// Apart from contrast -50, which halves the distance from 128, the settings of 50 fit a straight
// part of slope a / 100 = 2 that runs into a cubic. For brightness -50, level 200 is 128 + 2 x
// (200 - 192) = 144 and level 100 is 100^3 x 118 / 6553600 = 18. Toward white the cubic is taken
// off 256: brightness +50 turns 128 into 256 - 37 = 219.
TEST(ToneCurves, BrightnessAndContrastWorkedByHand) {
  const struct {
    const char* what;
    void (*apply)(ToneCurve, std::int32_t);
    std::int32_t p;
    std::vector<std::pair<int, int>> levels;
  } cases[] = {
      // a = 200, t = 192, scale = 13107200 / 110592 = 118.
      {"brightness -50", ApplyBrightness, -50, {{0, 0}, {100, 18}, {191, 125}, {192, 128}, {200, 144}, {255, 254}}},
      // a = 200, t = 64, u = -192, scale 118.
      {"brightness +50", ApplyBrightness, 50, {{0, 0}, {63, 126}, {64, 129}, {128, 219}, {255, 255}}},
      {"contrast -50", ApplyContrast, -50, {{0, 64}, {128, 128}, {255, 191}}},
      // a = 200, t1 = 96, t2 = 160, u = -96, scale 474.
      {"contrast +50", ApplyContrast, 50,
       {{50, 9}, {95, 62}, {96, 64}, {100, 72}, {128, 128}, {159, 190}, {160, 193}, {200, 244}, {255, 255}}},
      {"brightness 0", ApplyBrightness, 0, {{0, 0}, {77, 77}, {255, 255}}},
  };
  for (const auto& c : cases) {
    ToneCurve curve;
    // The apply functions change the curve in place, so a case without this reset would build on
    // leftover values.
    Identity(curve);
    c.apply(curve, c.p);
    for (const auto& [i, v] : c.levels) EXPECT_EQ(curve[i], v) << c.what << " level " << i;
  }
}

// A level becomes the mean of itself, the level below as already smoothed and the level above. 30
// at level 1 gives (0 + 30 + 0) / 3 = 10, then (10 + 0 + 0) / 3 = 3, then 3 / 3 = 1. From the old
// values, level 2 would be 10.
TEST(ToneCurves, SmoothingUsesTheValueAlreadySmoothed) {
  ToneCurve curve = {};
  curve[1] = 30;
  curve[254] = 90;
  SmoothCurve(curve);
  EXPECT_EQ(curve[1], 10);
  EXPECT_EQ(curve[2], 3);
  EXPECT_EQ(curve[3], 1);
  EXPECT_EQ(curve[4], 0);
  EXPECT_EQ(curve[253], 30);  // 254 itself is not smoothed
  EXPECT_EQ(curve[254], 90);
}

TEST(ToneCurves, CurvesFromTheSettings) {
  ToneCurve curves[4];
  const std::int32_t none[3] = {0, 0, 0};
  ASSERT_TRUE(BuildToneCurves(0, 0, none, -1, 150, curves));  // -1 stands for 150
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 256; ++i) ASSERT_EQ(curves[c][i], i);
  const std::int32_t strengths[3] = {10, 0, -10};
  ASSERT_TRUE(BuildToneCurves(0, 0, strengths, 200, 200, curves));
  EXPECT_EQ(curves[1][100], 110);
  // Levels 244 to 246 rise to 254, 255 and 256, the last capped at 255; the mean is (254 + 255 +
  // 255) / 3 = 254.
  EXPECT_EQ(curves[1][245], 254);  // 255 clamped, smoothed with 254
  EXPECT_EQ(curves[2][100], 100);
  EXPECT_EQ(curves[3][10], 0);
  EXPECT_EQ(curves[3][11], 1);
  // Gamma 300 against 150: every level through gamma(i, 200); gamma(128, 200) = 64.
  ASSERT_TRUE(BuildToneCurves(0, 0, none, 300, 150, curves));
  // Curve 0 does not take the gamma. Curve 1 is checked within limits around 64, since smoothing
  // can shift it a little.
  EXPECT_EQ(curves[0][128], 128);
  EXPECT_EQ(curves[2][255], 255);
  EXPECT_LT(curves[1][128], 70);
  EXPECT_GT(curves[1][128], 60);
  const struct {
    std::int32_t brightness, contrast, red, gamma;
  } refused[] = {{51, 0, 0, 150}, {0, -51, 0, 150}, {0, 0, 51, 150}, {0, 0, 0, 99}, {0, 0, 0, 301}};
  for (const auto& r : refused) {
    const std::int32_t s[3] = {r.red, 0, 0};
    EXPECT_FALSE(BuildToneCurves(r.brightness, r.contrast, s, r.gamma, 150, curves));
  }
}

// The smallest value stays, and the distance of the others from it is scaled by 100 + s percent.
// When the third value is the smallest, only 80 percent of s counts: 20 gives 116, so 200 becomes
// 100 + 100 x 116 / 100 = 216. Results stop at 0 and 255.
TEST(ToneCurves, SaturationMovesAwayFromTheSmallest) {
  const struct {
    std::int32_t s;
    std::int32_t in[3];
    std::int32_t out[3];
  } cases[] = {
      {20, {100, 150, 200}, {100, 160, 220}},   // first smallest: x (100 + 20) / 100
      {20, {200, 150, 100}, {216, 158, 100}},   // third smallest: 100 + (20 x 80) / 100 = 116
      {20, {150, 100, 200}, {160, 100, 220}},   // second smallest
      {50, {0, 200, 250}, {0, 255, 255}},       // capped at 255
      {-50, {100, 150, 200}, {100, 125, 150}},
      {50, {128, 128, 128}, {128, 128, 128}},   // gray stays
      {0, {10, 20, 30}, {10, 20, 30}},
      {-200, {100, 150, 200}, {100, 50, 0}},    // a negative factor stops at 0
      {-300, {200, 150, 100}, {0, 30, 100}},    // third smallest: factor 100 - 240 = -140
  };
  for (const auto& c : cases) {
    std::int32_t x[3] = {c.in[0], c.in[1], c.in[2]};
    ApplySaturation(c.s, &x[0], &x[1], &x[2]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(x[i], c.out[i]) << c.s << " " << c.in[0] << " " << c.in[1] << " " << c.in[2];
  }
}

TEST(ToneCurves, ToneRecordControls) {
  ToneRecord zero_curve{};  // tone curve of zeros: the gray part vanishes
  ToneRecord identity{};
  for (int i = 0; i < 256; ++i) identity.tone_curve[i] = static_cast<std::uint8_t>(i);
  ToneRecord off{};
  // 0xFF in the first entry turns the tone curve off, so the records copied from this one show
  // density or hue alone. A cleared record is not neutral, because its curve of zeros takes
  // effect.
  off.tone_curve[0] = 0xFF;
  // The density entry of the largest value scales its distance to the middle one: 200 - (200 -
  // 100) x 50 / 100 = 150, while -100 gives 200 + 100 = 300, capped at 255.
  ToneRecord density = off;
  density.density[0] = 50;
  density.density[1] = -100;
  // Hue 50 moves the middle value half way to the smallest, 100 - 50 / 2 = 75. Hue -50 moves the
  // largest half way to the middle, 150 - 50 / 2 = 125.
  ToneRecord hue_up = off;
  hue_up.hue[0] = 50;
  ToneRecord hue_down = off;
  hue_down.hue[0] = -50;
  const struct {
    const char* what;
    const ToneRecord* tone;
    std::int32_t in[3];
    std::int32_t out[3];
  } cases[] = {
      {"gray through a zero curve", &zero_curve, {100, 100, 100}, {0, 0, 0}},
      {"colour keeps its part above gray", &zero_curve, {200, 100, 100}, {100, 0, 0}},  // (100 + 20000) / 200
      {"identity curve", &identity, {200, 90, 30}, {200, 90, 30}},
      {"density of the largest", &density, {200, 100, 50}, {150, 100, 50}},
      {"negative density, clamped", &density, {10, 200, 100}, {10, 255, 100}},
      {"hue up: magenta gives", &hue_up, {50, 100, 150}, {50, 75, 150}},
      {"hue down: yellow gives, toward 0", &hue_down, {50, 100, 150}, {50, 100, 125}},
      {"equal values: no hue", &hue_up, {50, 50, 150}, {50, 50, 150}},
  };
  for (const auto& c : cases) {
    std::int32_t v[3] = {c.in[0], c.in[1], c.in[2]};
    ApplyToneControls(*c.tone, &v[0], &v[1], &v[2]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i], c.out[i]) << c.what << " " << i;
  }
}

class Tables : public testing::WithMemory {
 protected:
  // A K = 1 table of g nodes per axis, evenly spaced, value f(i, j, k).
  ColourTableRecord* Table(std::int32_t g, int (*f)(int, int, int)) {
    int error = 0;
    auto* r = WorkNew<ColourTableRecord>(memory_, &error);
    r->output_count = 1;
    r->dimensions = 3;
    r->gamma = 150;
    for (int a = 0; a < 3; ++a) {
      r->nodes[a] = g;
      // Five nodes lie at 0, 63, 127, 191 and 255. g must be at least 2, or this divides by zero.
      for (int n = 0; n < g; ++n) r->node_values[a][n] = static_cast<std::uint8_t>(n * 255 / (g - 1));
    }
    r->table = static_cast<std::uint8_t*>(WorkAllocate(memory_, static_cast<std::size_t>(g) * g * g, false, &error));
    // The first axis varies slowest: with g = 3, node (1, 0, 0) is entry 9 and node (1, 1, 1) is
    // entry 13.
    for (int i = 0; i < g; ++i)
      for (int j = 0; j < g; ++j)
        for (int k = 0; k < g; ++k) r->table[(i * g + j) * g + k] = static_cast<std::uint8_t>(f(i, j, k));
    return r;
  }
  GrayAxisRecord* Gray(ColourTableRecord* r, std::int32_t parameter) {
    int error = 0;
    auto* gray = WorkNew<GrayAxisRecord>(memory_, &error);
    gray->level_count = 3;
    gray->values_per_level = 1;
    gray->parameter = parameter;
    gray->levels[0] = 0, gray->levels[1] = 128, gray->levels[2] = 255;
    gray->values = static_cast<std::uint32_t*>(WorkAllocate(memory_, 12, false, &error));
    gray->values[0] = 0, gray->values[1] = 2000, gray->values[2] = 4079;
    r->gray_axis = gray;
    return gray;
  }
  // Settings that change nothing: gamma -1 stands for the table's own 150, and document type 6
  // keeps a gray axis where type 4 drops it.
  SourceSettings Settings() {
    SourceSettings s{};
    s.gamma = -1;
    s.document_type = 6;
    return s;
  }
};

// With two nodes per axis a coordinate is its own weight out of 255, and the path between corners
// takes the largest coordinate first. (255, 128, 0) lies between (1, 0, 0), value 15 with weight
// 127, and (1, 1, 0), value 35 with weight 128.
TEST_F(Tables, TetrahedralInterpolation) {
  ColourTableRecord* r = Table(2, [](int i, int j, int k) { return 5 + 10 * i + 20 * j + 40 * k; });
  const struct {
    int x1, x2, x3, v;
  } cases[] = {
      {0, 0, 0, 5},      {255, 0, 0, 15},     {0, 255, 255, 65}, {255, 255, 255, 75},
      {128, 128, 128, 40},  // (127 x 5 + 128 x 75) / 255
      {255, 128, 0, 25},    // (127 x 15 + 128 x 35) / 255
      {0, 128, 255, 55},    // (127 x 45 + 128 x 65) / 255 = 55.0
  };
  for (const auto& c : cases) EXPECT_EQ(InterpolateTable(*r, c.x1, c.x2, c.x3, 0), c.v) << c.x1 << c.x2 << c.x3;
}

TEST_F(Tables, NeutralSettingsKeepTheTableAndTheGrayAxis) {
  ColourTableRecord* r = Table(5, [](int i, int j, int k) { return (i * 37 + j * 11 + k * 3) % 256; });
  Gray(r, 150);
  std::vector<std::uint8_t> before(r->table, r->table + 125);
  SourceSettings s = Settings();
  ASSERT_EQ(AdjustColourTable(&s, r, memory_), 0);
  EXPECT_EQ(std::vector<std::uint8_t>(r->table, r->table + 125), before);
  ASSERT_TRUE(r->gray_axis);
  EXPECT_EQ(r->gray_axis->values[1], 2000u);
}

TEST_F(Tables, StrengthsOrDocumentTypeFourDropTheGrayAxis) {
  const struct {
    std::int32_t red, blue, document_type;
    bool kept;
  } cases[] = {{1, 0, 6, false}, {0, -1, 6, false}, {0, 0, 4, false}, {0, 0, 6, true}};
  for (const auto& c : cases) {
    ColourTableRecord* r = Table(3, [](int i, int j, int k) { return i + j + k; });
    Gray(r, 150);
    SourceSettings s = Settings();
    s.strength[0] = c.red;
    s.strength[2] = c.blue;
    s.document_type = c.document_type;
    // Taken after the gray axis is attached, so a smaller size afterwards shows that it was freed.
    const std::uint64_t size = WorkSize(memory_);
    ASSERT_EQ(AdjustColourTable(&s, r, memory_), 0);
    EXPECT_EQ(r->gray_axis != nullptr, c.kept) << c.red << " " << c.blue << " " << c.document_type;
    if (!c.kept) {
      EXPECT_LT(WorkSize(memory_), size);  // the record and its values are freed
    }
  }
}

TEST_F(Tables, FirstAndLastNodesKeepTheirCoordinates) {
  ColourTableRecord* r = Table(3, [](int i, int j, int k) { return i * 100 + j * 20 + k * 5; });
  SourceSettings s = Settings();
  s.saturation = 50;
  s.brightness = 30;
  s.strength[0] = 20;
  ASSERT_EQ(AdjustColourTable(&s, r, memory_), 0);
  EXPECT_EQ(r->table[0], 0);
  EXPECT_EQ(r->table[26], 250);
  // Node (1, 0, 0) moves: brightness and red strength raise its first coordinate.
  EXPECT_NE(r->table[9], 100);
}

TEST_F(Tables, OutOfRangeSettingsAreRefused) {
  ColourTableRecord* r = Table(2, [](int, int, int) { return 0; });
  SourceSettings s = Settings();
  s.contrast = 60;
  EXPECT_EQ(AdjustColourTable(&s, r, memory_), kNvhtBadParams);
  s = Settings();
  s.gamma = 320;
  EXPECT_EQ(AdjustColourTable(&s, r, memory_), kNvhtBadParams);
}

TEST_F(Tables, ToneModeTwoPutsTheGrayTableOnTheDiagonal) {
  ColourTableRecord* r = Table(3, [](int i, int j, int k) { return 10 + i + 3 * j + 9 * k; });
  int error = 0;
  auto* tone = WorkNew<ToneRecord>(memory_, &error);
  tone->tone_curve[0] = 0xFF;
  tone->colour_flag = 1;
  tone->chroma = 70;
  // One byte for each of the three diagonal nodes, whose entries lie 9 + 3 + 1 = 13 apart.
  tone->gray_table = static_cast<std::uint8_t*>(WorkAllocate(memory_, 3, false, &error));
  tone->gray_table[0] = 200, tone->gray_table[1] = 201, tone->gray_table[2] = 202;
  SourceSettings s = Settings();
  s.document_type = 2;
  s.tone_record = tone;
  ASSERT_EQ(AdjustColourTable(&s, r, memory_), 0);  // saturation 0 + 70, capped at 50: in range
  EXPECT_EQ(r->table[0], 200);
  EXPECT_EQ(r->table[13], 201);
  EXPECT_EQ(r->table[26], 202);
  // Document type 2 needs a tone record, and cleared settings have none.
  SourceSettings missing = Settings();
  missing.document_type = 2;
  EXPECT_EQ(AdjustColourTable(&missing, r, memory_), kNvhtMissing);
}

// Every adjusted entry is the interpolation of the table as it was at the
// node's moved coordinates, whatever the nodes' spacing and order (a table
// from outside may list them unsorted or repeated) and for every output.
TEST_F(Tables, AdjustedEntriesInterpolateTheTableAtTheMovedNodes) {
  const std::uint8_t spacings[][6] = {
      {0, 40, 90, 160, 220, 255},   // uneven
      {0, 200, 60, 60, 250, 255},   // out of order and repeated
      {10, 10, 10, 10, 10, 10},     // all in one place
  };
  constexpr std::int32_t kNodes = 6, kOutputs = 3;
  for (const auto& nodes : spacings) {
    int error = 0;
    auto* r = WorkNew<ColourTableRecord>(memory_, &error);
    r->output_count = kOutputs;
    r->dimensions = 3;
    r->gamma = 150;
    for (int a = 0; a < 3; ++a) {
      r->nodes[a] = kNodes;
      for (int n = 0; n < kNodes; ++n) r->node_values[a][n] = nodes[n];
    }
    const std::size_t size = static_cast<std::size_t>(kNodes) * kNodes * kNodes * kOutputs;
    r->table = static_cast<std::uint8_t*>(WorkAllocate(memory_, size, false, &error));
    // 97 and 251 share no factor, so neighbouring entries differ and a wrong index is likely to
    // show.
    for (std::size_t e = 0; e < size; ++e) r->table[e] = static_cast<std::uint8_t>((e * 97 + 13) % 251);
    ColourTableRecord before = *r;
    std::vector<std::uint8_t> original(r->table, r->table + size);
    // The copied record still points to the table that AdjustColourTable overwrites; from here on
    // it reads the saved bytes.
    before.table = original.data();

    SourceSettings s = Settings();
    s.saturation = 30;
    s.brightness = 20;
    s.contrast = -10;
    s.strength[1] = 15;
    ToneCurve curves[4];
    ASSERT_TRUE(BuildToneCurves(s.brightness, s.contrast, s.strength, s.gamma, r->gamma, curves));
    ASSERT_EQ(AdjustColourTable(&s, r, memory_), 0);
    for (int i = 0; i < kNodes; ++i)
      for (int j = 0; j < kNodes; ++j)
        for (int k = 0; k < kNodes; ++k) {
          std::int32_t x1 = before.node_values[0][i], x2 = before.node_values[1][j], x3 = before.node_values[2][k];
          // The exception goes by node index, not by value: with all nodes at 10, the inner ones
          // have the same coordinates as the ends and still go through the curves.
          const bool ends = (i == 0 && j == 0 && k == 0) || (i == kNodes - 1 && j == kNodes - 1 && k == kNodes - 1);
          if (!ends) {
            // Saturation comes before the curves, and its limits of 0 and 255 keep the results
            // valid as curve indices.
            ApplySaturation(s.saturation, &x1, &x2, &x3);
            x1 = curves[1][x1], x2 = curves[2][x2], x3 = curves[3][x3];
          }
          for (int ink = 0; ink < kOutputs; ++ink)
            ASSERT_EQ(r->table[((static_cast<std::size_t>(i) * kNodes + j) * kNodes + k) * kOutputs + ink],
                      InterpolateTable(before, x1, x2, x3, ink))
                << int(nodes[1]) << " " << i << j << k << " " << ink;
        }
  }
}

}  // namespace
}  // namespace zel::dotscreen
