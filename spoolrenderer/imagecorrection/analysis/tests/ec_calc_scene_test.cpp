/*
 * Runs scene classification on synthetic pictures that go through the real sampling first. A
 * generator draws a 640 by 480 RGB image, Sample writes its size and the configuration to the
 * tree, feeds the rows and prepares the context, and the tests then classify or compute on that
 * context. The noise is seeded, so each run draws from the same number sequence. Tests that loop
 * over pictures release the context after each one, because Sample prepares it anew.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "spoolrenderer/imagecorrection/analysis/tests/ec_calc_fixture.h"
#include "spoolrenderer/imagecorrection/analysis/tests/ec_smp_driver.h"
#include "spoolrenderer/imagecorrection/ec_calc_context.h"

namespace {

using eccalc_test::CalcTree;

struct Image {
  int w = 640, h = 480;
  std::vector<uint8_t> rgb = std::vector<uint8_t>(640 * 480 * 3);
  // Clamps the colour, so base value plus noise may leave 0 to 255 without wrapping. The position
  // is not checked and must lie inside the image.
  void Set(int x, int y, int r, int g, int b) {
    uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    p[0] = static_cast<uint8_t>(std::clamp(r, 0, 255));
    p[1] = static_cast<uint8_t>(std::clamp(g, 0, 255));
    p[2] = static_cast<uint8_t>(std::clamp(b, 0, 255));
  }
};

struct Noise {
  uint32_t seed = 987;
  int operator()(int spread) {
    // The unsigned product wraps by design, as a linear congruential generator needs. The low bits
    // of such a generator repeat quickly, so the value is taken from bit 16 upwards. A spread of 6
    // gives a remainder of 0 to 12 and so -6 to 6.
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % (2 * spread + 1)) - spread;
  }
};

Image Landscape() {
  Image img;
  Noise n;
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      if (y < img.h / 2)  // sky, lighter towards the horizon
        img.Set(x, y, 80 + y / 6 + n(6), 140 + y / 8 + n(6), 255 - y / 4 + n(4));
      else  // meadow with brown patches
        img.Set(x, y, ((x / 80) % 3 == 0 ? 120 : 60) + n(10), 90 + (x + y) % 70 + n(6), 20 + (x * y) % 60 + n(4));
    }
  return img;
}

Image NightStreet() {
  Image img;
  Noise n;
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) img.Set(x, y, 12 + n(4), 12 + n(4), 22 + n(4));
  // A few small lamps.
  const int lamps[][2] = {{60, 200}, {200, 210}, {330, 190}, {470, 205}, {600, 215}};
  // Each lamp is 7 by 7 pixels, so the five cover 245 of 307200 pixels, less than 0.1 percent. All
  // of them lie well inside the image, as Set needs.
  for (const auto& l : lamps)
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) img.Set(l[0] + dx, l[1] + dy, 255, 230, 160);
  return img;
}

Image MidGrey() {
  Image img;
  Noise n;
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      // One noise value for all three channels keeps the pixel a true grey. The picture has only
      // the seven tones 125 to 131, far fewer than the photo check accepts.
      const int v = 128 + n(3);
      img.Set(x, y, v, v, v);
    }
  return img;
}

// A head and shoulders before a warm indoor wall.
Image Portrait() {
  Image img;
  Noise n;
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      int r = 170 + n(6), g = 150 + n(6), b = 120 + n(6);  // wall
      // Distances scaled by the half axes, 90 across and 120 down, make the face an ellipse that
      // ends at row 310, above the first jacket row.
      const double fx = (x - 320) / 90.0, fy = (y - 190) / 120.0;
      if (fx * fx + fy * fy < 1.0) {  // face
        r = 225 + n(5);
        g = 180 + n(5);
        b = 150 + n(5);
      } else if (y > 330 && std::abs(x - 320) < 220) {  // dark jacket
        r = 40 + n(5);
        g = 45 + n(5);
        b = 60 + n(5);
      }
      img.Set(x, y, r, g, b);
    }
  return img;
}

class CalcScene : public CalcTree {
 protected:
  // The context goes first, while the tree it was prepared from still exists. Loop tests have
  // released it by then, so the release must accept an already released context.
  void TearDown() override {
    ECCalc_Release(&ctx_);
    CalcTree::TearDown();
  }
  // Samples the image with the engine-like configuration and prepares the
  // calculation over the results.
  void Sample(const Image& img) {
    UInt(".BasicInfo.ImageWidth", static_cast<uint32_t>(img.w));
    UInt(".BasicInfo.ImageHeight", static_cast<uint32_t>(img.h));
    ECParamEntry text[] = {{".BasicInfo.PixelFormat", EC_NODE_TEXT, {const_cast<char*>("RGB24")}},
                           {nullptr, 0, {nullptr}}};
    ECParam_WriteTable(zone_, root_, text);
    // The configuration has to be in the tree before the sampler is prepared, and the range for
    // entry 8 is written after it so that this value is the one that stands.
    ecsmp_test::WriteEngineLikeConfig(root_);
    // Entry 8 counts the clipped highlights.
    auto* range = static_cast<int32_t*>(ECMem_ZoneAlloc(zone_, 8, 1));
    range[0] = 250;
    range[1] = 255;
    ECParam_SetIntArrayByKey(root_, ".Sampling.ConditionHistogram.8.ColorRange.Y", range);
    ecsmp_test::Sampling s;
    ASSERT_EQ(s.Prepare(root_), 0);
    // Rows go in singly from top to bottom. Any result from 0 up counts as success here.
    for (int y = 0; y < img.h; ++y) ASSERT_GE(s.Feed(&img.rgb[static_cast<size_t>(y) * img.w * 3], y, 0, img.w), 0);
    ASSERT_EQ(s.Run(root_), 0);
    ASSERT_EQ(ECCalc_Prepare(root_, &ctx_), 0);
  }
  std::vector<int32_t> Classify(const ECSceneNet* net) {
    // Starting at -1, which no expected result contains, shows up any class that is left
    // unwritten.
    int32_t classes[4] = {-1, -1, -1, -1};
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(ECCalc_ClassifySceneWith(&ctx_, net, classes, outputs_), 0);
    return std::vector<int32_t>(classes, classes + 4);
  }
  ECCalcContext ctx_{};
  int32_t outputs_[2] = {0, 0};
};

TEST_F(CalcScene, ZeroTablesClassifyEverythingNormal) {
  Sample(Landscape());
  EXPECT_EQ(Classify(ECCalc_ZeroSceneNet()), (std::vector<int32_t>{100, 0, 0, 0}));
  EXPECT_EQ(outputs_[0], 34404);
  EXPECT_EQ(outputs_[1], 34404);
}

TEST_F(CalcScene, GeneratedTablesReachTheClasses) {
  // The four places are the class confidences, with normal first, scenery third and night last.
  // The portrait picture is expected as normal, like the grey one.
  const struct {
    const char* name;
    Image (*make)();
    std::vector<int32_t> classes;
  } cases[] = {{"landscape", Landscape, {0, 0, 100, 0}},
               {"night street", NightStreet, {0, 0, 0, 100}},
               {"mid grey", MidGrey, {100, 0, 0, 0}},
               {"portrait", Portrait, {100, 0, 0, 0}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Sample(k.make());
    int32_t classes[4];
    ASSERT_EQ(ECCalc_ClassifyScene(&ctx_, classes), 0);
    // The streamed part is evaluated only when the comparison fails; Classify then runs again to
    // fill the two outputs for the message.
    EXPECT_EQ(std::vector<int32_t>(classes, classes + 4), k.classes)
        << "outputs " << Classify(ECCalc_BuiltInSceneNet())[0] << " " << outputs_[0] << " " << outputs_[1];
    ECCalc_Release(&ctx_);
  }
}

TEST_F(CalcScene, MissingInputsFail) {
  Done();
  ASSERT_EQ(ECCalc_Prepare(root_, &ctx_), 0);
  int32_t classes[4];
  EXPECT_EQ(ECCalc_ClassifyScene(&ctx_, classes), -1);
  // With the other inputs complete, the missing 25th value is the only reason left to fail.
  Buffer(".Sampling.HSBHistogram.0.Ave.0", std::vector<uint32_t>(24, 1));  // one area short
  Buffer(".Sampling.HSBHistogram.0.Ave.1", std::vector<uint32_t>(25, 1));
  Buffer(".Sampling.HSBHistogram.0.Ave.2", std::vector<uint32_t>(25, 1));
  Buffer(".Sampling.YHistogram.0.Max.0.0", {9});
  EXPECT_EQ(ECCalc_ClassifyScene(&ctx_, classes), -1);
  EXPECT_EQ(ECCalc_ClassifyScene(nullptr, classes), -1);
  EXPECT_EQ(ECCalc_ClassifyScene(&ctx_, nullptr), -1);
}

// The full path on sampled images: check, scene, results; an image that
// fails the check gets neutral results.
TEST_F(CalcScene, SampledImagesRunEveryStep) {
  const struct {
    const char* name;
    Image (*make)();
    bool photo;
  } cases[] = {{"landscape", Landscape, true}, {"mid grey", MidGrey, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Sample(k.make());
    const int rc = ECCalc_Compute(&ctx_);
    EXPECT_EQ(rc == 0, k.photo) << rc;
    // Results must be written after a failed check too, so the call does not depend on rc.
    ASSERT_NE(ECCalc_WriteResults(&ctx_, root_), nullptr);
    EXPECT_EQ(Int(".Calculation.SceneInfo.Confidence.Scenery"), k.photo ? 100 : 0);
    EXPECT_EQ(Ints(".Manual.Level.Highlight")[0] != 0, k.photo);
    ECCalc_Release(&ctx_);
  }
}

}  // namespace
