// Calculation driver: the manual record of sampled photos, colour modes,
// sharpness options, scene flags and the tree left behind.
#include "spoolrenderer/imagecorrection/ec_calc_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "spoolrenderer/imagecorrection/tests/ec_sampling_test_support.h"

namespace {

using smptest::Engine;
using smptest::Rgb;

// A photo sampled through the engine once; the calculation runs on its tree
// as often as asked (it leaves the sampling branches in place).
struct Calculated {
  Engine engine;
  ECManualParams manual{};
  ECOptions options{};
  // Stays -1 when sampling fails, as Run then returns early, so a test that asks for 0 catches
  // that too.
  int rc = -1;
  bool sampled = false;
  explicit Calculated(const Rgb& img) {
    sampled = engine.Start(img.width, img.height) == 0 && engine.Sample(img) == 0;
    Run();
  }
  void Run(int32_t color_info = 0, int32_t sharpness = 3, int32_t nr_method = 0) {
    if (!sampled) return;
    ECHandle* h = engine.Handle();
    // The options are copied afresh from the handle on each run, so the colour mode or sharpness
    // of one run does not carry over to the next. The copy is a member because tests read the
    // scene flags and sharpness from it afterwards.
    options = h->options;
    options.color_info = color_info;
    options.sharpness = sharpness;
    const ECSamplingResults results{};
    rc = ECCalc_Run(nullptr, &h->info, &options, &results, &h->params, &manual, nullptr, nullptr, nr_method);
  }
};

// Darker by a gamma of 2: the tones stay many, the mid tones fall.
Rgb Underexposed(const Rgb& img) {
  Rgb out = img;
  // The square is taken as int, at most 65025, so it does not overflow, and the division brings it
  // back into 0 to 255. The ends 0 and 255 stay in place, while 128 becomes 16384 / 255 = 64.
  for (uint8_t& v : out.data) v = static_cast<uint8_t>(v * v / 255);
  return out;
}

TEST(CalcDriver, UnderexposedAndBalancedPhotosGetDifferentCorrections) {
  const Rgb photo = smptest::Photo(400, 300);
  Calculated balanced(photo);
  Calculated dark(Underexposed(photo));
  ASSERT_EQ(balanced.rc, 0);
  ASSERT_EQ(dark.rc, 0);
  const bool differ = std::memcmp(balanced.manual.highlight, dark.manual.highlight, sizeof dark.manual.highlight) ||
                      balanced.manual.brightness != dark.manual.brightness ||
                      balanced.manual.gamma != dark.manual.gamma || balanced.manual.contrast != dark.manual.contrast;
  EXPECT_TRUE(differ);
  // The dark photo is lifted more.
  EXPECT_GT(dark.manual.brightness, balanced.manual.brightness);
  EXPECT_GE(dark.manual.highlight[0], balanced.manual.highlight[0]);
  // Only the sampling branches stay in the tree.
  ECParamNode* root = dark.engine.Root();
  EXPECT_NE(ECParam_Find(root, ".BasicInfo"), nullptr);
  EXPECT_NE(ECParam_Find(root, ".Sampling"), nullptr);
  EXPECT_EQ(ECParam_Find(root, ".Manual"), nullptr);
  EXPECT_EQ(ECParam_Find(root, ".Control"), nullptr);
  EXPECT_EQ(ECParam_Find(root, ".Preset"), nullptr);
}

// An empty vector means that nothing is claimed about that value for the mode, so it is not
// compared. Mode 2 puts 25, 0, -25 into the shift, and mode 3 puts the same numbers into the
// offset.
TEST(CalcDriver, ColourModesForceTheToneShifts) {
  const Rgb photo = smptest::Photo(320, 240);
  struct Case {
    int32_t color_info;
    std::vector<int32_t> shift, offset;  // channels 1 to 3
  } cases[] = {
      {1, {0, 0, 0}, {0, 0, 0}},
      {2, {25, 0, -25}, {}},
      {3, {}, {25, 0, -25}},
      {4, {-6, 0, 6}, {}},
      {5, {4, -1, -3}, {}},
  };
  Calculated r(photo);
  for (const Case& c : cases) {
    r.Run(c.color_info);
    ASSERT_EQ(r.rc, 0) << c.color_info;
    if (!c.shift.empty()) {
      EXPECT_EQ(std::vector<int32_t>(r.manual.tone_shift + 1, r.manual.tone_shift + 4), c.shift) << c.color_info;
    }
    if (!c.offset.empty()) {
      EXPECT_EQ(std::vector<int32_t>(r.manual.tone_offset + 1, r.manual.tone_offset + 4), c.offset) << c.color_info;
    }
  }
}

// A colour mode makes the correction monochrome: the flag goes into the
// parameter block with the colour-work flag, and the colour work turns a
// saturated red into a neutral grey (mode 1) or a warm one (mode 2).
TEST(CalcDriver, ColourModesMakeTheColourWorkMonochrome) {
  const Rgb photo = smptest::Photo(320, 240);
  Calculated r(photo);
  ASSERT_TRUE(r.sampled);
  ECHandle* h = r.engine.Handle();
  // Mode 0 comes back as the last case because the handle's parameter block is reused from round
  // to round: it shows that the monochrome flag set by modes 1 and 2 is taken away again.
  struct Case {
    int32_t color_info;
    bool grey, warm;
  } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {0, false, false}};
  for (const Case& c : cases) {
    ECOptions options = h->options;
    options.color_info = c.color_info;
    const ECSamplingResults results{};
    ECColorWork work{};
    ASSERT_EQ(ECCalc_Run(nullptr, &h->info, &options, &results, &h->params, &r.manual, &work, nullptr, 0), 0);
    EXPECT_EQ((h->params.grid.flags & EC_GRID_MONOCHROME) != 0, c.color_info != 0) << c.color_info;
    EXPECT_NE(h->params.grid.flags & EC_GRID_BUILD, 0u) << "colour work made";
    // The copy is cut down to a single pixel, so the three bytes of red and out are the whole
    // line, and the handle's own info stays as sampled.
    ECImageInfo info = h->info;
    info.width = 1;
    info.height = 1;
    info.format = info.output_format = 0;
    const uint8_t red[3] = {200, 40, 40};
    uint8_t out[3] = {};
    ASSERT_EQ(ECColor_ConvertLine(&info, &h->params.grid, &work, red, out), 0) << c.color_info;
    // Largest minus smallest channel measures the colour that is left: 200, 40, 40 starts at 160,
    // and a neutral grey comes near 0.
    const int spread = std::max({out[0], out[1], out[2]}) - std::min({out[0], out[1], out[2]});
    if (c.grey) {
      // The conversion to int makes the bytes print as numbers; a uint8_t would be streamed as a
      // character.
      EXPECT_LE(spread, 2) << "neutral grey: " << int{out[0]} << " " << int{out[1]} << " " << int{out[2]};
    } else if (c.warm) {
      EXPECT_GT(out[0], out[1]);
      EXPECT_GT(out[1], out[2]);
      EXPECT_LT(spread, 100) << "a toned grey, not the red";
    } else {
      EXPECT_GT(spread, 100) << "the red stays red";
    }
    // The work is made anew in each round and released before it goes out of scope. ECCalc_Run
    // refuses a work that already has a lookup, so a filled one could not simply be passed in
    // again.
    ECColor_ReleaseWork(&work);
  }
}

TEST(CalcDriver, SharpnessOptionAndNoiseMethod) {
  const Rgb photo = smptest::Photo(320, 240);
  Calculated r(photo);
  ASSERT_EQ(r.rc, 0);
  const int32_t normal = r.manual.sharpness;
  // Option 4 adds 15 to the level that option 3 gave, while option 0 is no step down from it but
  // sets the level to 0.
  r.Run(0, 4);
  EXPECT_EQ(r.manual.sharpness, normal + 15);
  EXPECT_EQ(r.options.sharpness, 4) << "the option is given back";
  r.Run(0, 0);
  EXPECT_EQ(r.manual.sharpness, 0);
  // Method 1 leaves filter2_level at 0, method 2 leaves noise_level at 0, and method 0 leaves both
  // there. Whether the chosen method's own level is above 0 is not checked here.
  for (int method : {0, 1, 2}) {
    r.Run(0, 3, method);
    if (method != 1) {
      EXPECT_EQ(r.manual.noise_level, 0) << method;
    }
    if (method != 2) {
      EXPECT_EQ(r.manual.filter2_level, 0) << method;
    }
  }
}

TEST(CalcDriver, SceneFlagsFromTheConfidences) {
  // Sky over a field is scenery: bit 1 alone.
  const Rgb photo = smptest::Photo(400, 300);
  Calculated r(photo);
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.options.scene_flags, 2);
}

// Sampling's end builds the chain, whose calculation fills the handle's
// manual record and colour work; closing the handle frees them.
TEST(CalcDriver, TheChainOfASampledPhotoCarriesItsCorrections) {
  const Rgb photo = smptest::Photo(400, 300);
  int32_t brightness[2] = {0, 0};
  for (int dark = 0; dark < 2; ++dark) {
    Engine e;
    ASSERT_EQ(e.Start(photo.width, photo.height), 0);
    ASSERT_EQ(e.Sample(dark ? Underexposed(photo) : photo), 0);
    ECHandle* h = e.Handle();
    ASSERT_NE(h->chain, nullptr);
    auto* state = static_cast<ECCalcHandleState*>(h->calculation);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(h->color_work, &state->work);
    EXPECT_NE(state->work.tables.lookup, nullptr);
    // Copied out because the state belongs to this round's handle; the two values are compared
    // after both engines are gone.
    brightness[dark] = state->manual.brightness;
    EXPECT_EQ(ECParam_Find(e.Root(), ".Manual"), nullptr);
  }
  EXPECT_GT(brightness[1], brightness[0]);
}

TEST(CalcDriver, ProcessTakesTheNoiseLevelsOfTheMethod) {
  for (int32_t method : {1, 2}) {
    const ECSettings settings{56, 0, 6, 0, 0, method, {0, 0, 0, 1, 0, 0}};
    ECContext* context = nullptr;
    ECHandle* h = nullptr;
    ASSERT_EQ(ECApi_OpenContext(0, 1, &settings, nullptr, &context), 0);
    ASSERT_EQ(ECApi_Create(context, nullptr, &h), 0);
    ECImageDesc src{3000, 2000, 24, 1, 9000, {0, 0, 0}};
    ECImageDesc dst = src;
    int32_t resolution = 300 << 16, m[4], factor = 0;
    ASSERT_EQ(ECApi_Process(h, 0, &src, &dst, &resolution, 0, &m[0], &m[1], &m[2], &m[3], &factor, 0, 0), 0);
    int32_t level1 = -1, level2 = -1;
    // The expected levels are computed from the same 3000 by 2000 size and the handle's options,
    // then held against what ECApi_Process stored. The level of the method not chosen must be 0.
    ASSERT_EQ(ECCalc_NoiseLevel(3000, 2000, &h->options, nullptr, 0, &level1), 0);
    ASSERT_EQ(ECCalc_SizeLevel(3000, 2000, &h->options, &level2), 0);
    EXPECT_EQ(h->nr_level1, method == 1 ? level1 : 0) << method;
    EXPECT_EQ(h->nr_level2, method == 2 ? level2 : 0) << method;
    // Without this, a computed level of 0 would satisfy both comparisons whichever method was
    // taken.
    EXPECT_TRUE(method == 1 ? level1 != 0 : level2 != 0) << "a level to see";
    ECApi_Close(h);
    ECApi_CloseContext(context);
  }
}

// Portrait counts 1, scenery 2 and night 4. Portrait and night add up to 5, but scenery with night
// gives 2, so scenery shuts out the night bit. A -1 leaves the node out of the tree, and with all
// three missing the flags are 0.
TEST(CalcDriver, SceneFlagsOfTheConfidences) {
  struct Case {
    int32_t portrait, scenery, night;
    int32_t flags;
  } cases[] = {{0, 100, 100, 2}, {100, 0, 0, 1}, {0, 0, 100, 4}, {100, 0, 100, 5}, {0, 0, 0, 0}, {-1, -1, -1, 0}};
  for (const Case& c : cases) {
    smptest::Tree t;
    const std::string k = ".Calculation.SceneInfo.Confidence.";
    if (c.portrait >= 0) ECParam_SetSInt(t.root, (k + "Portrait").c_str(), c.portrait);
    if (c.scenery >= 0) ECParam_SetSInt(t.root, (k + "Scenery").c_str(), c.scenery);
    if (c.night >= 0) ECParam_SetSInt(t.root, (k + "Night").c_str(), c.night);
    EXPECT_EQ(ECCalc_SceneFlags(t.root), c.flags) << c.portrait << " " << c.scenery << " " << c.night;
  }
}

// A calculation that fails says so, and the run puts back what it changed
// for its duration.
TEST(CalcDriver, FailuresOfTheCalculationAndTheColourWorkAreReturned) {
  const Rgb photo = smptest::Photo(320, 240);
  Calculated r(photo);
  ASSERT_TRUE(r.sampled);
  ECHandle* h = r.engine.Handle();
  const ECSamplingResults results{};
  {
    // No parameter tree: the tree part fails.
    ECParamBlock bare = h->params;
    bare.root = nullptr;
    ECImageInfo info = h->info;
    // The formats and the sharpness get recognisable values, so the checks after the call show
    // that they are put back on the failing path too.
    info.format = 3;
    info.output_format = 4;
    ECOptions options = h->options;
    options.sharpness = 4;
    ECColorWork work{};
    // Missing options return 1103 as well, but they are given here; it is also the code
    // ECCalc_ControlAndManual returns for a block without a tree.
    EXPECT_EQ(ECCalc_Run(nullptr, &info, &options, &results, &bare, &r.manual, &work, nullptr, 0), 1103);
    EXPECT_EQ(info.format, 3);
    EXPECT_EQ(info.output_format, 4);
    EXPECT_EQ(options.sharpness, 4);
    // The record stays cleared: no adjustment of its own.
    EXPECT_EQ(r.manual.brightness, 0);
    EXPECT_EQ(r.manual.contrast, 0);
    ECColor_ReleaseWork(&work);
  }
  {
    // A colour work that cannot be made (a lookup is already there).
    ECOptions options = h->options;
    ECColorWork work{};
    ASSERT_EQ(ECCalc_Run(nullptr, &h->info, &options, &results, &h->params, &r.manual, &work, nullptr, 0), 0);
    ASSERT_NE(work.tables.lookup, nullptr);
    // The copy carries the same lookup pointer, which makes the second run stop with its own error
    // code. Only work is released at the end, so the shared lookup is handed back once.
    ECColorWork again = work;
    const int rc = ECCalc_Run(nullptr, &h->info, &options, &results, &h->params, &r.manual, &again, nullptr, 0);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(rc, EC_CORR_LOOKUP_EXISTS);
    ECColor_ReleaseWork(&work);
  }
}

// On a handle: a photo whose sampling is gone cannot be calculated. With
// correction on the failure stands; with conversion only the colour work of
// the cleared record serves.
TEST(CalcDriver, AHandleWhoseCalculationFailsIsCorrectedOnlyWithoutCorrection) {
  const Rgb photo = smptest::Photo(320, 240);
  for (int correction : {1, 0}) {
    Engine engine;
    ASSERT_EQ(engine.Start(photo.width, photo.height), 0);
    ASSERT_EQ(engine.Sample(photo), 0);
    ECHandle* h = engine.Handle();
    static const char* const kSampling[1] = {"Sampling"};
    // The branch name goes in without the leading dot that the ECParam_Find paths carry. Sampling
    // has already run one calculation at its end, so the branch is removed afterwards to make the
    // repeated one fail.
    ECParam_ResetBranches(engine.Root(), kSampling, 1, 0);
    h->correction_on = correction;
    const int rc = ECCalc_HandleCalculate(h);
    if (correction) {
      EXPECT_NE(rc, 0);
    } else {
      EXPECT_EQ(rc, 0);
      EXPECT_NE(h->color_work, nullptr);
    }
  }
}

// ECCalc_Run numbers a missing argument by its position, from 1102 for the second to 1106 for the
// sixth. The first and the last two are null throughout and are not reported.
// ECCalc_ControlAndManual numbers differently: a missing parameter block is 1103 there but 1105 in
// ECCalc_Run.
TEST(CalcDriver, MissingArguments) {
  ECImageInfo info{};
  ECOptions options{};
  ECParamBlock params{};
  ECManualParams manual{};
  const ECSamplingResults results{};
  EXPECT_EQ(ECCalc_Run(nullptr, nullptr, &options, &results, &params, &manual, nullptr, nullptr, 0), 1102);
  EXPECT_EQ(ECCalc_Run(nullptr, &info, nullptr, &results, &params, &manual, nullptr, nullptr, 0), 1103);
  EXPECT_EQ(ECCalc_Run(nullptr, &info, &options, nullptr, &params, &manual, nullptr, nullptr, 0), 1104);
  EXPECT_EQ(ECCalc_Run(nullptr, &info, &options, &results, nullptr, &manual, nullptr, nullptr, 0), 1105);
  EXPECT_EQ(ECCalc_Run(nullptr, &info, &options, &results, &params, nullptr, nullptr, nullptr, 0), 1106);
  EXPECT_EQ(ECCalc_ControlAndManual(&info, &params, nullptr, nullptr, &manual), 1105);
  EXPECT_EQ(ECCalc_ControlAndManual(nullptr, &params, &options, nullptr, &manual), 1102);
  EXPECT_EQ(ECCalc_ControlAndManual(&info, nullptr, &options, nullptr, &manual), 1103);
  EXPECT_EQ(ECCalc_ControlAndManual(&info, &params, &options, nullptr, &manual), 1103) << "no tree";
  EXPECT_EQ(ECCalc_MarkOptions(&info, nullptr, &params), 1105);
}

}  // namespace
