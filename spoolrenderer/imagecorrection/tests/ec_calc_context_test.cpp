/*
 * Follows the calculation from the parameter tree and back to it: controls are written, a context
 * is prepared from finished sampling, and the results land under .Manual and .Calculation. The
 * cases share the fixture's tree root_, its memory zone_ and one context ctx_, which compute
 * rejects until it is prepared. Inputs and presets go into the tree before ECCalc_Prepare. Several
 * cases then set summary->correctable by hand and go straight to the result writers, so the
 * outcome of the photo check does not depend on image data.
 */
#include <gtest/gtest.h>

#include <climits>

#include "spoolrenderer/imagecorrection/analysis/tests/ec_calc_fixture.h"
#include "spoolrenderer/imagecorrection/ec_calc_context.h"

namespace {

using eccalc_test::CalcTree;

class CalcContext : public CalcTree {
 protected:
  // A prepared context whose photo check is taken as passed, over classifier
  // inputs of a mid grey image and the given faces.
  void PrepareWithFaces(std::initializer_list<uint32_t> confidences) {
    Done();
    SceneInputs(128, 0, 0, 200);
    UInt(".Sampling.FaceInfo.Num", static_cast<uint32_t>(confidences.size()));
    int i = 0;
    for (uint32_t c : confidences) UInt(".Sampling.FaceInfo." + std::to_string(i++) + ".Confidence", c);
    Preset("OkaoConfidenceThres", 0, 700);
    // A failed assertion leaves only this helper, not the calling test. It stops here before
    // summary, which a failed preparation leaves null, is written through.
    ASSERT_EQ(ECCalc_Prepare(root_, &ctx_), 0);
    ctx_.summary->correctable = 1;
  }
  void TearDown() override {
    // The context goes before the tree it was prepared on, since it keeps a pointer to root_.
    // Cases that did not prepare it, or released it already, pass through here too.
    ECCalc_Release(&ctx_);
    CalcTree::TearDown();
  }
  // The order is standard, portrait, scenery, night; the expected vectors below rely on it.
  std::vector<int32_t> Confidences() {
    return {Int(".Calculation.SceneInfo.Confidence.Standard"), Int(".Calculation.SceneInfo.Confidence.Portrait"),
            Int(".Calculation.SceneInfo.Confidence.Scenery"), Int(".Calculation.SceneInfo.Confidence.Night")};
  }
  ECCalcContext ctx_{};
};

ECOptions Options(int32_t color_info) {
  ECOptions o{};
  o.custom_scene = 1;
  o.level = 5;
  o.contrast = o.brightness = o.color_balance = o.saturation = o.sharpness = 3;
  o.color_info = color_info;
  return o;
}

// Both markers with colour information 0 make the writer return 1 and leave the branch out; with 3
// the same photo gets its controls. The check for the absent branch has to come before the second
// call, which creates it.
TEST_F(CalcContext, MarkedShootingInformationWritesNoControls) {
  ECShootingInfo shoot{};
  shoot.present = 1;
  shoot.marker1 = 1;
  shoot.marker2 = 1;
  ECImageInfo info{};
  info.shooting = &shoot;
  ECOptions o = Options(0);
  EXPECT_EQ(ECCalc_WriteControls(&info, &o, root_), 1);
  EXPECT_FALSE(Has(".Control.Calculation"));
  o.color_info = 3;
  EXPECT_EQ(ECCalc_WriteControls(&info, &o, root_), 0);
  EXPECT_EQ(Int(".Control.Calculation.ColorInfo"), 3);
  EXPECT_EQ(Int(".Control.Calculation.Level"), 5);
  EXPECT_EQ(Int(".Control.Calculation.WhiteMode"), 0);
  EXPECT_EQ(ECCalc_WriteControls(&info, &o, nullptr), -1);
}

// The quotient is cut toward zero before it is stored as a double: 7/2 gives 3.0 and -9/2 gives
// -4.0. A zero denominator gives 0.0. INT_MIN over -1 gives 2147483648.0, which does not fit 32
// signed bits, so the division needs a wider type.
TEST_F(CalcContext, ExposureAndWhiteModeControls) {
  const struct {
    uint8_t present, valid;
    int32_t num, den;
    double exposure;
  } cases[] = {{1, 1, 1, 250, 0.0}, {1, 1, 3, 1, 3.0},     {1, 1, 7, 2, 3.0},  {1, 1, 5, 0, 0.0},
               {1, 0, 3, 1, 0.0},   {0, 1, 3, 1, 0.0},     {1, 1, -9, 2, -4.0}, {1, 1, INT_MIN, -1, 2147483648.0}};
  for (const auto& k : cases) {
    ECShootingInfo shoot{};
    shoot.present = k.present;
    shoot.exposure_valid = k.valid;
    shoot.exposure_num = k.num;
    shoot.exposure_den = k.den;
    shoot.white_valid = 1;
    shoot.white_bits = 1;
    ECImageInfo info{};
    info.shooting = &shoot;
    ECOptions o = Options(0);
    ASSERT_EQ(ECCalc_WriteControls(&info, &o, root_), 0);
    ECParamNode* x = ECParam_Find(root_, ".Control.Calculation.Exposure");
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(x->type, EC_NODE_DOUBLE);
    EXPECT_EQ(x->value.d, k.exposure) << k.num << "/" << k.den;
    // The white bits are set in each case, so a 0 here comes from present alone; an invalid
    // exposure still leaves the white mode at 1.
    EXPECT_EQ(Int(".Control.Calculation.WhiteMode"), k.present ? 1 : 0);
  }
  // No shooting information at all.
  ECOptions o = Options(0);
  ASSERT_EQ(ECCalc_WriteControls(nullptr, &o, root_), 0);
  EXPECT_EQ(ECParam_Find(root_, ".Control.Calculation.Exposure")->value.d, 0.0);
}

TEST_F(CalcContext, PrepareNeedsFinishedSampling) {
  EXPECT_EQ(ECCalc_Prepare(root_, &ctx_), EC_CALC_BAD_ARG);
  EXPECT_EQ(ECCalc_Prepare(root_, nullptr), EC_CALC_BAD_ARG);
  UInt(".Sampling.Status.CalcCompletion", 0);
  EXPECT_EQ(ECCalc_Prepare(root_, &ctx_), EC_CALC_NOT_READY);
  EXPECT_EQ(ECCalc_Compute(&ctx_), EC_CALC_BAD_ARG);
  EXPECT_EQ(ECCalc_Compute(nullptr), EC_CALC_BAD_ARG);
  Done();
  const int32_t blocks = zone_->count;
  zone_->limit = zone_->used + 600;  // not room for the four records
  EXPECT_EQ(ECCalc_Prepare(root_, &ctx_), EC_CALC_NO_MEMORY);
  // A limit of 0 does not block the preparation further down, so it lifts the cap. After the sweep
  // the count shows that the failed attempt left no extra blocks in use.
  zone_->limit = 0;
  EXPECT_EQ(ctx_.summary, nullptr);
  ECMem_Sweep(zone_);
  EXPECT_LE(zone_->count, blocks);
  ASSERT_EQ(ECCalc_Prepare(root_, &ctx_), 0);
  EXPECT_EQ(ctx_.summary->state, 1);
  EXPECT_EQ(ctx_.root, root_);
}

// 800 passes the threshold of 700, 600 ends the count and 950 is not reached, so one face counts
// although two lie above the threshold.
TEST_F(CalcContext, FacesUpToTheFirstBelowTheThreshold) {
  PrepareWithFaces({800, 600, 950});
  ASSERT_NE(ECCalc_WriteResultsWith(&ctx_, root_, ECCalc_ZeroSceneNet()), nullptr);
  EXPECT_EQ(Int(".Calculation.FaceInfo.Num"), 1);
  EXPECT_EQ(Confidences(), (std::vector<int32_t>{100, 100, 0, 0}));
  EXPECT_EQ(ctx_.summary->confident_faces, 1);
}

// Both faces, 900 and 800, pass the threshold of 700 in each case, so a portrait confidence of 0
// comes from the mode or scene setting and not from the faces.
TEST_F(CalcContext, SceneDecisionCases) {
  const struct {
    const char* name;
    int32_t movie, custom_scene, color_info;
    std::vector<int32_t> expected;
  } cases[] = {
      {"movie mode", 1, 1, 0, {100, 0, 0, 0}},
      {"custom scene 0", 0, 0, 0, {0, 0, 0, 0}},
      {"standard only", 0, 7, 0, {100, 0, 0, 0}},
      {"colour information set", 0, 1, 3, {100, 0, 0, 0}},
      {"standard and portrait", 0, 2, 0, {100, 100, 0, 0}},
  };
  for (const auto& k : cases) {
    Preset("MovieMode", 0, k.movie);
    SInt(".Control.Calculation.CustomScene", k.custom_scene);
    SInt(".Control.Calculation.ColorInfo", k.color_info);
    PrepareWithFaces({900, 800});
    ASSERT_NE(ECCalc_WriteResultsWith(&ctx_, root_, ECCalc_ZeroSceneNet()), nullptr) << k.name;
    EXPECT_EQ(Confidences(), k.expected) << k.name;
    ECCalc_Release(&ctx_);
  }
}

TEST_F(CalcContext, ResultTreeOfACalculatedImage) {
  Preset("HighLow", 0, 200);
  Preset("YMaxLimit", 0, 240);
  Preset("YMinLimit", 0, 10);
  PrepareWithFaces({});
  ECParamNode* manual = ECCalc_WriteResultsWith(&ctx_, root_, ECCalc_ZeroSceneNet());
  ASSERT_NE(manual, nullptr);
  EXPECT_EQ(manual, ECParam_Find(root_, ".Manual"));
  EXPECT_EQ(Ints(".Manual.Level.Highlight").size(), 4u);
  EXPECT_EQ(Ints(".Manual.Level.Highlight")[0], 15);  // 255 - 240
  EXPECT_EQ(Ints(".Manual.Level.Shadow"), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(Ints(".Manual.PortraitToneCurve.Input").size(), 40u);
  EXPECT_EQ(Ints(".Manual.HSB.PointNum"), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(Ints(".Manual.Dodging.ToneCurve.Output").size(), 20u);
  EXPECT_TRUE(Has(".Manual.Dodging.radius.Z"));
  EXPECT_TRUE(Has(".Manual.NoiseReduction"));
  EXPECT_EQ(Confidences(), (std::vector<int32_t>{100, 0, 0, 0}));
}

// Here correctable is not forced and compute fails. The writer still returns a node and fills it
// with zeros, even the highlight, which the preset of 240 raises to 15 for a calculated image.
TEST_F(CalcContext, FailingComputeWritesZeros) {
  Done();
  SceneInputs(128, 0, 0, 200);
  Preset("YMaxLimit", 0, 240);
  ASSERT_EQ(ECCalc_Prepare(root_, &ctx_), 0);
  EXPECT_EQ(ECCalc_Compute(&ctx_), EC_CALC_NO_TOTAL);
  ASSERT_NE(ECCalc_WriteResults(&ctx_, root_), nullptr);
  for (const char* key : {".Manual.Level.Shadow", ".Manual.Level.Highlight", ".Manual.ToneCurve.Shift",
                          ".Manual.Saturation", ".Manual.MemSkin", ".Manual.ChannelMix"})
    EXPECT_EQ(Ints(key), (std::vector<int32_t>{0, 0, 0, 0})) << key;
  EXPECT_EQ(Int(".Manual.Contrast"), 0);
  EXPECT_EQ(Int(".Manual.Gamma"), 0);
  EXPECT_EQ(Confidences(), (std::vector<int32_t>{0, 0, 0, 0}));
  // No context at all: zeros as well; no root: null.
  EXPECT_NE(ECCalc_WriteResults(nullptr, root_), nullptr);
  EXPECT_EQ(ECCalc_WriteResults(&ctx_, nullptr), nullptr);
}

// A classifier without inputs is treated differently from a failed compute: the writer returns
// null and leaves no .Manual branch, rather than one full of zeros.
TEST_F(CalcContext, ClassifierFailureGivesNoResults) {
  Done();  // no classifier inputs
  ASSERT_EQ(ECCalc_Prepare(root_, &ctx_), 0);
  ctx_.summary->correctable = 1;
  EXPECT_EQ(ECCalc_WriteResults(&ctx_, root_), nullptr);
  EXPECT_FALSE(Has(".Manual"));
}

TEST_F(CalcContext, ReleaseTwiceAndUnprepared) {
  ECCalc_Release(nullptr);
  ECCalcContext empty{};
  ECCalc_Release(&empty);
  PrepareWithFaces({900});
  ECCalc_Release(&ctx_);
  ECCalc_Release(&ctx_);
  EXPECT_EQ(ctx_.root, nullptr);
}

}  // namespace
