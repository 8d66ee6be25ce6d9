/*
 * Checks how the face detector scales its cascade, evaluates windows and builds integral images,
 * against hand-worked values, a synthetic cascade and references computed in the test. The tests
 * that evaluate a window depend on order: a cascade is loaded and an integral image built before
 * the scale is set, because the scale's offsets use the table width, and the scan state is taken
 * last. A scan copies the row tables, config and window side when it is made, so one taken earlier
 * would still describe the previous state. Integral contents are compared cell by cell with 64-bit
 * sums, with no cascade loaded.
 */
#include <gtest/gtest.h>

#include <random>

#include "spoolrenderer/imagecorrection/face/tests/ec_face_test_support.h"

namespace {

using facetest::Detector;

// A small cascade of `stages` one-feature stages whose votes do not depend on
// the window: leaves (100, 100); a stage passes while its threshold is <= 100.
struct Synthetic {
  // The trained block holds raw pointers into these vectors and config points at trained, so the
  // object must outlive the detector that uses it. A copy would still point into the original, and
  // growing a vector after construction would leave stale pointers.
  std::vector<uint16_t> sizes;
  std::vector<int32_t> stage_thr, feature_thr, leaves;
  std::vector<uint16_t> codes;
  // Two rectangles as x, y, width, height in the 20-pixel window. The first covers columns 1 to 17
  // and rows 4 and 5, which the mirror test reads back as x0 1, x1 18, y0 4, y1 6.
  std::vector<uint8_t> rects = {1, 4, 17, 2, 1, 7, 17, 2};
  ECFaceTrained trained{};
  ECFaceConfig config{};
  int32_t classes[7] = {0, -1023, 1024, 2048, 3072, 1792, 9216};

  explicit Synthetic(const std::vector<int32_t>& thresholds) : stage_thr(thresholds) {
    for (size_t i = 0; i < thresholds.size(); ++i) {
      sizes.push_back(1);
      feature_thr.push_back(0);
      // Both leaves vote 100, so it does not matter on which side of its threshold the feature
      // falls.
      leaves.insert(leaves.end(), {100, 100});
      codes.insert(codes.end(), {static_cast<uint16_t>((2 << 13) | 0), static_cast<uint16_t>((3 << 13) | 1)});
    }
    // With one feature in each stage, the length of sizes serves as both the stage count and the
    // feature count.
    trained = {20, static_cast<int32_t>(sizes.size()), static_cast<int32_t>(sizes.size()),
               static_cast<int32_t>(codes.size()), 2, sizes.data(), stage_thr.data(), feature_thr.data(),
               leaves.data(), codes.data(), rects.data()};
    // All settings except the trained data stay those of the upright search.
    config = ECFaceUprightConfig;
    config.trained = &trained;
  }
};

// Loads the runtime block, then builds `config` in it.
void Use(Detector& t, const ECFaceConfig* config) {
  // The block must be loaded first, since building writes into the cascade it provides. A failed
  // ASSERT leaves this helper but not the calling test.
  ASSERT_EQ(ECFace_LoadCascade(t.d), 0);
  ASSERT_EQ(ECFace_BuildCascade(t.d->cascade, config), 0);
  // Detector::Scan copies this pointer into the scan state, so it has to name the config the
  // cascade was built from.
  t.d->config = config;
  t.d->loaded = EC_FACE_NONE;
}

// The C++ standard fixes the output of mt19937 for a given seed, so the same bytes appear on every
// platform. Masking the raw value avoids the standard distributions, whose results may differ
// between libraries.
std::vector<uint8_t> Noise(int w, int h, int channels, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(static_cast<size_t>(w) * h * channels);
  for (uint8_t& b : v) b = static_cast<uint8_t>(rng() & 0xFF);
  return v;
}

// A constant image has zero variance at any level, so the window must be dropped before a stage is
// scaled. Stages are scaled after SetScale, as evaluation needs them, hence scaled_next staying 0
// shows that none was reached.
TEST(FaceWindow, FlatWindowIsRejectedBeforeAnyStage) {
  for (const ECFaceConfig* config : {&ECFaceUprightConfig, &ECFaceEyeConfig}) {
    for (uint8_t level : {0, 40, 100, 200, 255}) {
      Detector t;
      ASSERT_NE(t.d, nullptr);
      if (config == &ECFaceEyeConfig) {
        ASSERT_EQ(ECFace_SelectEyeCascade(t.d), 0);
      } else {
        ASSERT_EQ(ECFace_LoadCascade(t.d), 0);
      }
      std::vector<uint8_t> flat(40 * 40, level);
      ASSERT_EQ(ECFace_IntegralGray(t.d, flat.data(), 40, 0, 0, 40, 40), 0);
      ASSERT_EQ(ECFace_SetScale(t.d, 1024, 0, 0), 0);
      ECFaceScan s = t.Scan();
      s.x = 3;
      s.y = 5;
      EXPECT_EQ(ECFace_EvalWindow(&s, 1), -1) << int(level);
      EXPECT_EQ(t.d->cascade->scaled_next, 0) << "no stage was scaled";
      // The window sum is 400 x level and the limit 400 x 85 = 34000. Level 40 gives 16000 and
      // counts as dark; level 100 gives 40000 and does not.
      EXPECT_EQ(s.dark_count, level * 400 > 400 * 85 ? 0 : 1);
    }
  }
}

TEST(FaceWindow, ScaleEntriesGiveCoordinateTablesAndWindowSides) {
  Detector t;
  ASSERT_EQ(ECFace_LoadCascade(t.d), 0);
  // No integral image is built here, so the table width that SetScale uses for its offsets is set
  // by hand.
  t.d->integral_w = 101;
  ASSERT_EQ(ECFace_SetScale(t.d, 1024, 0, 0), 0);
  for (int i = 0; i <= 20; ++i) EXPECT_EQ(t.d->cascade->coords[i], i);
  EXPECT_EQ(t.d->cascade->window_w, 20);
  EXPECT_EQ(t.d->cascade->inv_area, (1 << 28) / 400);
  // Bottom right corner of the window: column 20 of row 20 at a stride of 101, that is 2040.
  EXPECT_EQ(t.d->cascade->sq_offsets[3], 20 + 20 * 101);
  ASSERT_EQ(ECFace_SetScale(t.d, 870, 0, 0), 0);
  EXPECT_EQ(t.d->cascade->window_w, 17);
  ASSERT_EQ(ECFace_SetScale(t.d, 6555, 0, 0), 0);
  EXPECT_EQ(t.d->cascade->window_w, 128);
}

// The rectangle is off centre so that mirroring shows: its left edge moves from 1 to 20 - 17 - 1 =
// 2. The field mx0 must hold the opposite choice in each case.
TEST(FaceWindow, MirrorFlagMovesTheRectangleAcrossTheWindow) {
  Synthetic syn({100});
  struct Case {
    int verification, tilt, x0;
  };
  // Search: mirrored for tilt pass 2 only; verification: for passes 0 and 1.
  const Case cases[] = {{0, 0, 1}, {0, 1, 1}, {0, 2, 2}, {1, 0, 2}, {1, 1, 2}, {1, 2, 1}};
  for (const Case& c : cases) {
    Detector t;
    Use(t, &syn.config);
    ASSERT_EQ(ECFace_SetScale(t.d, 1024, c.verification, c.tilt), 0);
    // Scaling the stage directly fills its rectangle records without an image or a window
    // evaluation.
    ASSERT_EQ(ECFace_ScaleStage(t.d->cascade, &syn.config), 0);
    const ECFaceRectRec& r = t.d->cascade->stages[0].features[0].rects[0];
    EXPECT_EQ(r.x0, c.x0) << c.verification << " " << c.tilt;
    EXPECT_EQ(r.x1, c.x0 + 17);
    EXPECT_EQ(r.y0, 4);
    EXPECT_EQ(r.y1, 6);
    EXPECT_EQ(r.my0, 14);  // 20 - 2 - 4
    EXPECT_EQ(r.mx0, c.x0 == 1 ? 2 : 1);
    // The feature sums to 0 on a flat window: base weight = -(other weight).
    const ECFaceRectRec& o = t.d->cascade->stages[0].features[0].rects[1];
    // Both rectangles cover 17 x 2 = 34 pixels, so opposite weights of equal size cancel on a flat
    // window. The tolerance allows for fixed-point rounding.
    EXPECT_NEAR(r.weight, -o.weight, 2);
    EXPECT_NEAR(o.weight, 2048, 8);
  }
}

// A failing optional stage ends the scoring but does not reject the window, while a failing
// mandatory stage does. The score is 100 for the mandatory stage plus 100 for each optional stage
// passed before the first failure: a threshold of 101 in stage 4 lets stages 2 and 3 count, giving
// 300.
TEST(FaceWindow, OptionalStagesGiveTheScore) {
  struct Case {
    std::vector<int32_t> thresholds;  // stage 0 coarse, 1 mandatory, 2-5 optional
    int result;
    int score;
  };
  const Case cases[] = {
      {{100, 100, 100, 100, 100, 100}, 0, 500},
      {{100, 100, 101, 100, 100, 100}, 0, 100},
      {{100, 100, 100, 100, 101, 100}, 0, 300},
      {{100, 100, 100, 100, 100, 101}, 0, 400},
      {{100, 101, 100, 100, 100, 100}, -1, -7},
  };
  // Noise, because a flat image would be rejected before the stages under test.
  const std::vector<uint8_t> image = Noise(40, 40, 1, 7);
  for (const Case& c : cases) {
    Synthetic syn(c.thresholds);
    Detector t;
    Use(t, &syn.config);
    ASSERT_EQ(ECFace_IntegralGray(t.d, image.data(), 40, 0, 0, 40, 40), 0);
    ASSERT_EQ(ECFace_SetScale(t.d, 1024, 0, 0), 0);
    // Evaluation runs stages 1 to 5 and leaves out stage 0. With the last four optional, stage 1
    // is the mandatory one.
    ECFace_SetStages(t.d->cascade, &syn.config, 1, 6);
    ECFaceScan s = t.Scan(4);
    // A rejected window must leave the score alone, so a value that no stage sum gives is planted
    // first.
    s.score = -7;
    EXPECT_EQ(ECFace_EvalWindow(&s, 1), c.result);
    EXPECT_EQ(s.score, c.score);
  }
}

// Views are evaluated independently: a mask's surviving views are the union
// of what each of its views gives alone, for every one of the fifteen
// handlers, and never a view outside the mask.
TEST(FaceWindow, ViewMasksEvaluateOnlyTheirViews) {
  Detector t;
  ASSERT_EQ(ECFace_LoadCascade(t.d), 0);
  std::vector<uint8_t> image = Noise(60, 60, 3, 11);
  // Smooth the noise a little so that some windows survive a few stages.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 3; i < image.size(); ++i) image[i] = static_cast<uint8_t>((image[i] + image[i - 3]) / 2);
  ASSERT_EQ(ECFace_IntegralColor(t.d, image.data(), 180, 0, 0, 60, 60), 0);
  ASSERT_EQ(ECFace_SetScale(t.d, 1024, 0, 0), 0);
  int survived = 0;
  for (int stages : {1, 2, 3}) {
    ECFace_SetStages(t.d->cascade, t.d->config, 0, stages);
    // The last position is 36, and 36 + 20 = 56 stays inside the 60-pixel image.
    for (int y = 0; y < 38; y += 3) {
      for (int x = 0; x < 38; x += 3) {
        int single[16] = {};
        for (int b : {1, 2, 4, 8}) {
          ECFaceScan s = t.Scan();
          s.x = x;
          s.y = y;
          // Survivors are read back from this byte, so it is cleared before each evaluation to
          // keep an earlier result from being taken for the new one.
          t.mask[x] = 0;
          single[b] = ECFace_EvalWindow(&s, b) == 0 ? t.mask[x] : 0;
          survived += single[b] != 0;
        }
        for (int m = 1; m < 16; ++m) {
          // Mask 5, for example, must give single[1] | single[4].
          int expect = 0;
          for (int b : {1, 2, 4, 8})
            if (m & b) expect |= single[b];
          ECFaceScan s = t.Scan();
          s.x = x;
          s.y = y;
          t.mask[x] = 0;
          const int got = ECFace_EvalWindow(&s, m) == 0 ? t.mask[x] : 0;
          EXPECT_EQ(got, expect) << "mask " << m << " at " << x << "," << y;
          EXPECT_EQ(got & ~m, 0);
        }
      }
    }
  }
  // If no window survived, all comparisons above would be 0 against 0 and prove nothing.
  EXPECT_GT(survived, 0);
}

// The sampled entries agree with 255 x (v / 255)^0.6 rounded to nearest: 128 gives 168.6 and so
// 169. Black and white stay where they are.
TEST(FaceWindow, DarkToneTable) {
  const uint8_t* t = ECFace_DarkToneTable();
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], 9);
  EXPECT_EQ(t[2], 14);
  EXPECT_EQ(t[3], 18);
  EXPECT_EQ(t[128], 169);
  EXPECT_EQ(t[255], 255);
}

// Colour goes through the detector's own conversion, so the integral tests check sampling and
// summing, not the grey weights.
uint8_t Gray(const uint8_t* p, int channels) { return channels == 3 ? static_cast<uint8_t>(ECFace_Gray(p)) : p[0]; }

// Integral image straight from its definition.
void ExpectIntegral(const ECFaceDetector* d, const std::vector<uint8_t>& gray, int w, int h) {
  ASSERT_EQ(d->integral_w, w + 1);
  ASSERT_EQ(d->integral_h, h + 1);
  // Row 0 and column 0 stay zero, which makes the tables one larger than the region each way. The
  // largest region used, 200 x 150, has squares summing to at most 30000 x 65025 = 1950750000, so
  // the detector's 32-bit cells can hold it.
  std::vector<uint64_t> s((w + 1) * (h + 1)), q((w + 1) * (h + 1));
  for (int y = 1; y <= h; ++y)
    for (int x = 1; x <= w; ++x) {
      const uint64_t g = gray[(y - 1) * w + (x - 1)];
      s[y * (w + 1) + x] = g + s[(y - 1) * (w + 1) + x] + s[y * (w + 1) + x - 1] - s[(y - 1) * (w + 1) + x - 1];
      q[y * (w + 1) + x] = g * g + q[(y - 1) * (w + 1) + x] + q[y * (w + 1) + x - 1] - q[(y - 1) * (w + 1) + x - 1];
    }
  for (int y = 0; y <= h; ++y)
    for (int x = 0; x <= w; ++x) {
      ASSERT_EQ(d->rows[y][x], s[y * (w + 1) + x]) << x << "," << y;
      ASSERT_EQ(d->sq_rows[y][x], q[y * (w + 1) + x]) << x << "," << y;
    }
}

TEST(FaceIntegral, FullResolutionBuildersSumTheRegion) {
  for (int channels : {1, 3}) {
    for (int dark : {0, 1}) {
      // The region starts inside a larger image and ends at column 65 of 70 and row 47 of 50, so a
      // wrong offset or stride changes the sums.
      const int iw = 70, ih = 50, x0 = 5, y0 = 7, w = 60, h = 40;
      const std::vector<uint8_t> image = Noise(iw, ih, channels, 3 + channels);
      Detector t;
      t.d->dark = dark;
      const int rc = channels == 3 ? ECFace_IntegralColor(t.d, image.data(), iw * 3, x0, y0, w, h)
                                   : ECFace_IntegralGray(t.d, image.data(), iw, x0, y0, w, h);
      ASSERT_EQ(rc, 0);
      std::vector<uint8_t> gray;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint8_t g = Gray(&image[((y0 + y) * iw + x0 + x) * channels], channels);
          gray.push_back(dark ? ECFace_DarkToneTable()[g] : g);
        }
      ExpectIntegral(t.d, gray, w, h);
    }
  }
}

// Plain bilinear reference of the resampling: each output pixel samples the
// source at (i + 0.5) x W / W' - 0.75 source pixels, clamped.
TEST(FaceIntegral, ScaledBuildersEqualAPlainBilinearReference) {
  struct Case {
    int w, h, ow, oh;
  };
  const Case cases[] = {{320, 240, 200, 150}, {240, 320, 150, 200}, {100, 80, 63, 50}, {21, 20, 20, 20}};
  for (const Case& c : cases) {
    for (int channels : {1, 3}) {
      for (int dark : {0, 1}) {
        const std::vector<uint8_t> image = Noise(c.w, c.h, channels, static_cast<unsigned>(c.w + channels));
        Detector t;
        t.d->dark = dark;
        const int rc = channels == 3 ? ECFace_IntegralColorScaled(t.d, image.data(), c.w * 3, c.w, c.h, c.ow, c.oh)
                                     : ECFace_IntegralGrayScaled(t.d, image.data(), c.w, c.w, c.h, c.ow, c.oh);
        ASSERT_EQ(rc, 0);
        std::vector<uint8_t> gray;
        for (int i = 0; i < c.oh; ++i) {
          for (int j = 0; j < c.ow; ++j) {
            auto source = [](int index, int in, int out, int* pixel, int* frac) {
              // Positions have 12 fraction bits and start a quarter pixel before the source. For
              // 320 to 200 the step is 6553: index 0 lies at -1024 and is clamped to 0, index 1 at
              // 5529, which is pixel 1 with fraction 1433 / 32 = 44 of 128.
              const long step = (static_cast<long>(in) << 12) / out;
              long at = -1024 + index * step;
              // The upper clamp is pixel in - 2 with fraction 0, so the neighbour at px + 1 is at
              // most the last pixel.
              at = std::max(0L, std::min(at, (static_cast<long>(in) << 12) - 8192));
              *pixel = static_cast<int>(at / 4096);
              *frac = static_cast<int>((at % 4096) / 32);
            };
            int px, fx, py, fy;
            source(j, c.w, c.ow, &px, &fx);
            source(i, c.h, c.oh, &py, &fy);
            uint8_t ch[3];
            for (int k = 0; k < channels; ++k) {
              auto at = [&](int x, int y) { return static_cast<int>(image[(y * c.w + x) * channels + k]); };
              // Rows are blended first and truncated, then the two results are blended and
              // truncated again. Exact equality depends on this order.
              const int top = (at(px, py) * (128 - fx) + at(px + 1, py) * fx) / 128;
              const int bottom = (at(px, py + 1) * (128 - fx) + at(px + 1, py + 1) * fx) / 128;
              ch[k] = static_cast<uint8_t>((top * (128 - fy) + bottom * fy) / 128);
            }
            // Channels are interpolated before the grey conversion, and the dark tone table comes
            // last.
            const uint8_t g = Gray(ch, channels);
            gray.push_back(dark ? ECFace_DarkToneTable()[g] : g);
          }
        }
        ExpectIntegral(t.d, gray, c.ow, c.oh);
      }
    }
  }
}

TEST(FaceIntegral, RefusesRegionsTheBuffersCannotHold) {
  // A 60 x 66 region needs 61 x 67 cells and fits exactly. At 61 x 66 it needs 62 x 67 = 4154
  // cells, more than the 4087 available.
  Detector t(61 * 67);
  std::vector<uint8_t> image(200 * 200 * 3, 9);
  EXPECT_EQ(ECFace_IntegralColor(t.d, image.data(), 600, 0, 0, 60, 66), 0);
  EXPECT_EQ(ECFace_IntegralColor(t.d, image.data(), 600, 0, 0, 61, 66), EC_FACE_BAD_ARG);
  EXPECT_EQ(ECFace_IntegralGray(t.d, nullptr, 200, 0, 0, 10, 10), EC_FACE_BAD_ARG);
  EXPECT_EQ(ECFace_IntegralGray(t.d, image.data(), 200, 0, 0, 0, 10), EC_FACE_BAD_ARG);
  EXPECT_EQ(ECFace_IntegralColorScaled(t.d, image.data(), 600, 200, 200, 70, 60), EC_FACE_BAD_ARG);
}

}  // namespace
