/*
 * Checks how tree keys become calculation records, and how the photo check judges those records.
 * The reader tests write keys, read the colour space first because the preset, summary and face
 * readers take it as an argument, and then compare fields of the filled record. Arrays that the
 * summary and face readers attach to the record are freed by the test. The photo check tests start
 * from a summary that passes and change one aspect at a time; the last test goes through prepare,
 * compute and release on the tree itself.
 */
#include <gtest/gtest.h>

#include "spoolrenderer/imagecorrection/analysis/tests/ec_calc_fixture.h"
#include "spoolrenderer/imagecorrection/ec_calc_context.h"
#include "spoolrenderer/imagecorrection/ec_color_single.h"

namespace {

using eccalc_test::CalcTree;
using eccalc_test::Records;

using CalcInputs = CalcTree;

TEST_F(CalcInputs, MissingControlsGiveTheDefaults) {
  // Zeroed first, so the nonzero expectations below can only come from defaults the reader fills
  // in.
  ECCalcControl c{};
  ASSERT_EQ(ECCalc_ReadControl(root_, &c), 0);
  EXPECT_EQ(c.custom_scene, 1);
  EXPECT_EQ(c.scene_switches, 15);
  EXPECT_EQ(c.level, 5);
  for (int32_t v : {c.contrast, c.brightness, c.color_balance, c.saturation, c.sharpness}) EXPECT_EQ(v, 3);
  for (int32_t v : {c.mem_green, c.mem_sky, c.mem_skin, c.mem_red, c.color_info, c.white_mode}) EXPECT_EQ(v, 0);
  EXPECT_EQ(c.portrait_mode, 1);
  EXPECT_EQ(c.exposure, 0.0);
  EXPECT_EQ(c.space.rows, 3);
  EXPECT_DOUBLE_EQ(c.space.gamma, 2.2);
  EXPECT_EQ(ECCalc_ReadControl(root_, nullptr), EC_CALC_BAD_ARG);
}

TEST_F(CalcInputs, CustomSceneGivesTheSceneSwitches) {
  // Scenes 0, 1 and 2 have their own switch sets; the out-of-range values 7 and -1 both expect 1.
  const struct {
    int32_t scene, switches;
  } cases[] = {{0, 0}, {1, 15}, {2, 3}, {7, 1}, {-1, 1}};
  for (const auto& k : cases) {
    SInt(".Control.Calculation.CustomScene", k.scene);
    ECCalcControl c{};
    ASSERT_EQ(ECCalc_ReadControl(root_, &c), 0);
    EXPECT_EQ(c.scene_switches, k.switches) << k.scene;
  }
}

TEST_F(CalcInputs, PresetAlternativeChosenByIndex) {
  Preset("HighLow", 2, 80);
  // A decoy: with Index 2, alternative 1 must be ignored, or high_low would come from 10 instead
  // of 80.
  SInt(".Preset.ECParamP.HighLow.1", 10);
  Preset("OkaoConfidenceThres", 1, 700);
  SInt(".Preset.ECParamP.MovieMode.0", 1);  // index missing: alternative 0
  ECCalcSpace space{};
  ASSERT_EQ(ECCalc_ReadColorSpace(root_, &space), 0);
  ECCalcPreset p{};
  ASSERT_EQ(ECCalc_ReadPreset(root_, &space, &p), 0);
  uint8_t r = 0, g = 0, b = 0;
  const ECMatrixDesc desc{space.rows, space.cols, space.matrix};
  // Repeats the expected conversion: Lab (80, 128, 128) goes back to RGB through the working
  // space, then to a luma. The weights 38 + 76 + 14 add up to 128, so the shift by 7 keeps a grey
  // at its own value.
  ASSERT_EQ(ECColor_InverseConvertOne(80, 128, 128, &r, &g, &b, &desc, space.gamma), 0);
  EXPECT_EQ(p.high_low, (38 * r + 76 * g + 14 * b) >> 7);
  EXPECT_GT(p.high_low, 0);
  EXPECT_EQ(p.okao_confidence_thres, 700);
  EXPECT_EQ(p.movie_mode, 1);
  EXPECT_EQ(p.gamma_level, 0);  // missing value
}

TEST_F(CalcInputs, ColourPresetsThroughTheWorkingSpace) {
  auto array = [&](const std::string& key, std::vector<int32_t> v) {
    // Four bytes per element, taken from the zone, so the array needs no separate free.
    auto* b = static_cast<int32_t*>(ECMem_ZoneAlloc(zone_, static_cast<uint32_t>(v.size() * 4), 1));
    std::copy(v.begin(), v.end(), b);
    ECParam_SetIntArrayByKey(root_, (".Preset.ECParamP." + key).c_str(), b);
  };
  SInt(".Preset.ECParamP.SkyStd.Index", 1);
  array("SkyStd.1", {150, 120, 90});  // a blue
  SInt(".Preset.ECParamP.AttrHSB_BaseP.Index", 1);
  // Forty equal entries per component let the checks on index 39 prove that the last entry is
  // converted too.
  array("AttrHSB_H_BaseP.1", std::vector<int32_t>(40, 150));
  array("AttrHSB_S_BaseP.1", std::vector<int32_t>(40, 120));
  array("AttrHSB_B_BaseP.1", std::vector<int32_t>(40, 90));
  // Three Lab triples, each used for one property: the first gives the hue, the second the
  // saturation, the third the brightness. The result interleaves start and end, so index 0 is the
  // hue start, 2 the saturation start, and 4 and 5 the brightness start and end.
  array("ColorArea.MemSky.Start.0", {150, 120, 90, 150, 128, 128, 60, 128, 128});
  array("ColorArea.MemSky.End.0", {150, 140, 80, 150, 100, 60, 250, 128, 128});
  // Rows are four wide, so the fifth value opens row 1 and the places after it stay 0.
  array("FaceRGBDist.0", {1, 2, 3, 4, 5});
  ECCalcSpace space{};
  ECCalc_ReadColorSpace(root_, &space);
  ECCalcPreset p{};
  ASSERT_EQ(ECCalc_ReadPreset(root_, &space, &p), 0);
  EXPECT_EQ(p.standard[1][0], 0);
  EXPECT_GT(p.standard[1][3], p.standard[1][1]);  // more blue than red
  EXPECT_GT(p.attr_base[39][0], 180);             // a blue hue in degrees
  EXPECT_LT(p.attr_base[39][0], 280);
  EXPECT_EQ(p.color_area[1][0], p.attr_base[0][0]);  // hue start from the same Lab
  EXPECT_EQ(p.color_area[1][2], 0);                  // grey: no saturation
  EXPECT_GT(p.color_area[1][5], p.color_area[1][4]);  // brightness end above start
  EXPECT_EQ(p.face_rgb_dist[1][0], 5);
  EXPECT_EQ(p.face_rgb_dist[1][1], 0);
}

TEST_F(CalcInputs, AreaColoursNeedAFiveByFiveGrid) {
  // A 4 by 4 grid supplies 16 areas and must be ignored as a whole rather than copied in part. The
  // 5 by 5 grid fills 25 areas x 4 components x 2 records (mean and median) = 200 nonzero values.
  for (uint32_t n : {4u, 5u}) {
    UInt(".Sampling.ConditionHistogram.10.AreaNumX", n);
    UInt(".Sampling.ConditionHistogram.10.AreaNumY", n);
    Triple(".Sampling.ConditionHistogram.10.LabAve", 150, 128, 128, n * n);
    Triple(".Sampling.ConditionHistogram.10.LabMed", 150, 128, 128, n * n);
    ECCalcSpace space{};
    ECCalc_ReadColorSpace(root_, &space);
    ECCalcSummary s{};
    ASSERT_EQ(ECCalc_ReadSummary(root_, &space, &s), 0);
    int nonzero = 0;
    for (int a = 0; a < 25; ++a)
      for (int k = 0; k < 4; ++k) nonzero += (s.area_mean[a][k] != 0) + (s.area_median[a][k] != 0);
    EXPECT_EQ(nonzero, n == 5 ? 200 : 0) << n;
    // The summary reader allocates the extrema, and each pass starts with a new summary, so they
    // are freed before the pointer goes out of scope.
    if (s.extrema) ECMem_Free(s.extrema);
  }
}

TEST_F(CalcInputs, SummaryFieldsFromTheSamplingKeys) {
  UInt(".Sampling.AbsoluteColorValue.0.TotalPixelNum", 1000);
  Triple(".Sampling.AbsoluteColorValue.0.Max.5/1000", 250, 128, 128);
  Triple(".Sampling.AbsoluteColorValue.0.Min.2/1000", 5, 128, 128);
  // Above the byte range on purpose: 300 must be held at 255. The bar count of 400 below is cut in
  // the same way.
  Buffer(".Sampling.YHistogram.0.Std.0", {300});
  UInt(".Sampling.ConditionHistogram.6.TotalPixelNum", 250);
  UInt(".Sampling.ConditionHistogram.8.TotalPixelNum", 333);
  UInt(".Sampling.ConditionHistogram.9.TotalPixelNum", 999);
  Triple(".Sampling.ConditionHistogram.2.LabAve", 120, 100, 160);
  // The hue is sampled on a scale of 0 to 255 and read in degrees, so the top value 255 becomes
  // 359.
  Buffer(".Sampling.ConditionHistogram.11.Max.0/1000.0", {255});
  Buffer(".Sampling.Histogram.0.BarCount.2", {400});
  UInt(".Sampling.Histogram.1.Extremum.1.Maximal.Num", 2);
  // Only maximum 1 of the two gets a tone and a pixel count, which checks that the number in the
  // key selects the array element.
  UInt(".Sampling.Histogram.1.Extremum.1.Maximal.1.Tone", 77);
  UInt(".Sampling.Histogram.1.Extremum.1.Maximal.1.PixelNum", 4000);
  ECCalcSpace space{};
  ECCalc_ReadColorSpace(root_, &space);
  ECCalcSummary s{};
  ASSERT_EQ(ECCalc_ReadSummary(root_, &space, &s), 0);
  EXPECT_EQ(s.total, 1000u);
  EXPECT_GT(s.highlight[0], 240);
  EXPECT_LT(s.shadow[0], 20);
  EXPECT_EQ(s.y_deviation, 255);
  EXPECT_EQ(s.share[6], 25);
  // Entry 8 is kept as the complement of its share, with one division at the end: (100000 - 33300)
  // / 1000 = 66. Subtracting an already truncated share, 100 - 33, would give 67.
  EXPECT_EQ(s.share[8], (100 * 1000 - 100 * 333) / 1000);
  // Truncated, not rounded: 99.9 percent reads as 99.
  EXPECT_EQ(s.share[9], 99);
  EXPECT_EQ(s.memory[2][0], 0);  // memory colours keep Y 0
  EXPECT_GT(s.memory[2][2], s.memory[2][3]);  // yellowish green
  EXPECT_EQ(s.hue_top, 359);
  EXPECT_EQ(s.rgb_tones[2], 255);
  ASSERT_NE(s.extrema, nullptr);
  // Elements 4 to 7 are also the ones the photo check tests fill through Maxima.
  EXPECT_EQ(s.extrema[4 + 2].max_count, 2);
  EXPECT_EQ(s.extrema[4 + 2].max_tone[1], 77);
  EXPECT_EQ(s.extrema[4 + 2].max_pixels[1], 4000u);
  ECMem_Free(s.extrema);
}

TEST_F(CalcInputs, FaceCountCutTo35) {
  UInt(".Sampling.FaceInfo.Num", 40);
  // The confidence falls by one per face, so 866 at index 34 shows that the first 35 faces are
  // kept in their order.
  for (int i = 0; i < 40; ++i) UInt(".Sampling.FaceInfo." + std::to_string(i) + ".Confidence", 900 - i);
  // Face 0 holds its colour as one array of three, face 1 as three arrays of one element. Both
  // forms must decode to the same colour.
  Buffer(".Sampling.FaceInfo.0.Color", {200, 140, 150});
  Triple(".Sampling.FaceInfo.1.Color", 200, 140, 150);
  ECCalcSpace space{};
  ECCalc_ReadColorSpace(root_, &space);
  ECCalcSummary s{};
  ASSERT_EQ(ECCalc_ReadFaces(root_, &space, &s), 0);
  EXPECT_EQ(s.face_count, 35);
  ASSERT_NE(s.faces, nullptr);
  EXPECT_EQ(s.faces[34].confidence, 866);
  EXPECT_GT(s.faces[0].color[1], s.faces[0].color[3]);  // a warm face colour
  EXPECT_EQ(s.faces[1].color[1], s.faces[0].color[1]);
  ECMem_Free(s.faces);
}

// A summary that passes every step of the photo check.
Records Passing() {
  Records r;
  // Static because the summary only borrows the pointer and the record is returned by value. Every
  // call clears and shares this array, so two passing records must not be in use together.
  static ECCalcExtrema extrema[8] = {};
  for (auto& x : extrema) x = ECCalcExtrema{};
  r.summary.extrema = extrema;
  r.summary.total = 10000;
  r.summary.share[8] = 90;
  r.summary.share[6] = 10;
  r.summary.share[9] = 20;
  r.summary.y_tones = 200;
  for (auto& t : r.summary.rgb_tones) t = 200;
  r.summary.entry5_tones = 40;
  return r;
}

// Gives one channel count maxima of equal size. The caller's summary must already have its extrema
// attached, and larger maxima left from earlier calls stay beyond count.
void Maxima(ECCalcSummary& s, int channel, int count, uint32_t pixels) {
  ECCalcExtrema& x = s.extrema[4 + channel];
  x.max_count = count;
  for (int i = 0; i < count; ++i) x.max_pixels[i] = pixels;
}

TEST(CalcPhotoCheck, Verdicts) {
  // Most rows sit next to a limit. The total is 10000, so 600 pixels are 6 percent and 2600 are 26
  // percent. Eleven maxima of 6 percent in a channel fail while ten pass; with the three big
  // maxima, all four channels must have more than 15 maxima to fail, so 15 in the last channel is
  // enough to pass.
  const struct {
    const char* name;
    void (*change)(ECCalcSummary&);
    int expected;
  } cases[] = {
      {"passes", [](ECCalcSummary&) {}, 0},
      {"eleven maxima above 5%", [](ECCalcSummary& s) { Maxima(s, 0, 11, 600); }, EC_CALC_NOT_PHOTO},
      {"ten maxima above 5%", [](ECCalcSummary& s) { Maxima(s, 0, 10, 600); }, 0},
      {"big maxima, every channel over 15",
       [](ECCalcSummary& s) {
         for (int c = 0; c < 4; ++c) Maxima(s, c, 16, 1);
         s.extrema[4].max_pixels[0] = s.extrema[5].max_pixels[0] = s.extrema[6].max_pixels[0] = 2600;
       },
       EC_CALC_NOT_PHOTO},
      {"big maxima, one channel 15",
       [](ECCalcSummary& s) {
         for (int c = 0; c < 4; ++c) Maxima(s, c, c == 3 ? 15 : 16, 1);
         s.extrema[4].max_pixels[0] = s.extrema[5].max_pixels[0] = s.extrema[6].max_pixels[0] = 2600;
       },
       0},
      {"no total", [](ECCalcSummary& s) { s.total = 0; }, EC_CALC_NO_TOTAL},
      {"entry 8 complement 24", [](ECCalcSummary& s) { s.share[8] = 24; }, EC_CALC_NO_TOTAL},
      {"entry 6 share 76", [](ECCalcSummary& s) { s.share[6] = 76; }, EC_CALC_NOT_PHOTO},
      {"60 blue tones", [](ECCalcSummary& s) { s.rgb_tones[2] = 60; }, EC_CALC_NOT_PHOTO},
      {"63 Y tones", [](ECCalcSummary& s) { s.y_tones = 63; }, EC_CALC_NOT_PHOTO},
      {"entry 9 share 80", [](ECCalcSummary& s) { s.share[9] = 80; }, 0},
      {"entry 9 share 81", [](ECCalcSummary& s) { s.share[9] = 81; }, EC_CALC_FLAT},
      {"15 entry 5 tones", [](ECCalcSummary& s) { s.entry5_tones = 15; }, EC_CALC_NOT_PHOTO},
  };
  for (const auto& k : cases) {
    // A new record per row undoes the previous change, including the shared extrema.
    Records r = Passing();
    r.ctx.summary = &r.summary;
    k.change(r.summary);
    EXPECT_EQ(ECCalc_CheckPhoto(&r.ctx), k.expected) << k.name;
  }
  EXPECT_EQ(ECCalc_CheckPhoto(nullptr), EC_CALC_BAD_ARG);
}

TEST_F(CalcInputs, MissingResultsFailTheCheck) {
  // Nothing sampled: no total.
  SInt(".Sampling.Status.CalcCompletion", 1);
  ECCalcContext c{};
  ASSERT_EQ(ECCalc_Prepare(root_, &c), 0);
  EXPECT_EQ(ECCalc_Compute(&c), EC_CALC_NO_TOTAL);
  // Read before the release, since the summary is reached through the context.
  EXPECT_EQ(c.summary->correctable, 0);
  ECCalc_Release(&c);
  // A total but no histograms: too few tones.
  UInt(".Sampling.AbsoluteColorValue.0.TotalPixelNum", 5000);
  // Prepared again so that the context takes in the total just written to the tree.
  ASSERT_EQ(ECCalc_Prepare(root_, &c), 0);
  EXPECT_EQ(ECCalc_Compute(&c), EC_CALC_NOT_PHOTO);
  ECCalc_Release(&c);
}

}  // namespace
