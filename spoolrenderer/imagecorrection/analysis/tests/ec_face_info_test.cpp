// Face information: settings, skin colour, bounding boxes and the face lists.
#include "spoolrenderer/imagecorrection/analysis/ec_face_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spoolrenderer/imagecorrection/ec_color_single.h"
#include "spoolrenderer/imagecorrection/tests/ec_sampling_test_support.h"

namespace {

using smptest::Ints;
using smptest::Rgb;
using smptest::Tree;

// Baseline that ECFace_Find accepts. Tests take a fresh copy and change a field or two, so a
// refusal can be traced to that change.
ECFaceSettings Valid() {
  ECFaceSettings s{};
  s.use = 1;
  s.max_num = 10;
  s.directions = 1;
  s.min_size = 20;
  s.max_size = 240;
  s.angle = 0;
  s.pose = 1;
  for (int32_t& m : s.mask) m = -1;
  s.threshold = 300;
  return s;
}

// The astronaut photo reduced to 240 x 240 by averaging (B, G, R or R, G, B).
Rgb Astronaut(bool bgr, bool gray = false) {
  // EXPECT_TRUE rather than ASSERT_TRUE, because the ASSERT macros return without a value and do
  // not compile in a function that returns an Rgb.
  Rgb full;
  EXPECT_TRUE(smptest::ReadPng(std::string(ZEL_SKIMAGE_DATA) + "/astronaut.png", &full, bgr));
  Rgb out{240, 240, std::vector<uint8_t>(240 * 240 * 3)};
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 240; ++x) {
      int sum[3] = {0, 0, 0}, n = 0;
      // One source range ends where the next begins, so no source row or column is skipped or
      // counted twice, even when 240 does not divide the size. With a height of 512, y = 0 takes
      // rows 0 and 1, while y = 7 takes rows 14 to 16; n therefore differs between pixels and has
      // to be counted.
      for (int sy = y * full.height / 240; sy < (y + 1) * full.height / 240; ++sy)
        for (int sx = x * full.width / 240; sx < (x + 1) * full.width / 240; ++sx, ++n)
          for (int c = 0; c < 3; ++c) sum[c] += full.data[(static_cast<size_t>(sy) * full.width + sx) * 3 + c];
      uint8_t* p = &out.data[(static_cast<size_t>(y) * 240 + x) * 3];
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(sum[c] / n);
      // Equal channels keep the brightness and remove the colour, which is what the skin test
      // needs to fail on.
      if (gray) p[0] = p[1] = p[2] = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
    }
  return out;
}

TEST(FaceInfo, UseZeroWritesEmptyLists) {
  Tree t;
  ECParam_SetSInt(t.root, ".Sampling.FaceInfo.Okao.1.Use", 0);
  Rgb img = Astronaut(false);
  ECFace_Detect(t.root, img.width, img.height, EC_FACE_ORDER_RGB, img.data.data());
  // Starts at -1 so that the first 0 must come from the tree. For the raw list the return code 0
  // shows that the node exists.
  int32_t found = -1;
  EXPECT_EQ(ECParam_GetInt(t.root, ".Sampling.FaceInfo.Num", &found), 0u);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(ECParam_GetInt(t.root, ".Sampling.FaceInfo.Raw.Num", &found), 0u);
  EXPECT_EQ(found, 0);
}

TEST(FaceInfo, SettingsAreReadAndChecked) {
  Tree t;
  EXPECT_EQ(ECFace_ReadSettings(t.root, nullptr), EC_FACE_INFO_BAD_ARG);
  ECFaceSettings s{};
  // No Okao.1 value has been set yet; the reader refuses instead of reporting success with a
  // zeroed struct.
  EXPECT_EQ(ECFace_ReadSettings(t.root, &s), EC_FACE_INFO_BAD_ARG);
  const std::string k = ".Sampling.FaceInfo.Okao.1.";
  ECParam_SetSInt(t.root, (k + "Use").c_str(), 1);
  ECParam_SetSInt(t.root, (k + "MaxNum").c_str(), 35);
  ECParam_SetSInt(t.root, (k + "Pose").c_str(), 3);
  // A longer array than the fields is cut.
  ECParam_SetIntArrayByKey(t.root, (k + "Size").c_str(), smptest::Block(t.root, {20, 240, 77, 88}));
  // Size yields 20 and 240 and drops 77 and 88; Mask yields four values and drops 5 and 6.
  ECParam_SetIntArrayByKey(t.root, (k + "Mask").c_str(), smptest::Block(t.root, {-1, -1, -1, -1, 5, 6}));
  ASSERT_EQ(ECFace_ReadSettings(t.root, &s), 0);
  EXPECT_EQ(s.use, 1);
  EXPECT_EQ(s.max_num, 35);
  EXPECT_EQ(s.pose, 3);
  EXPECT_EQ(s.min_size, 20);
  EXPECT_EQ(s.max_size, 240);
  EXPECT_EQ(s.mask[3], -1);
  EXPECT_EQ(s.threshold, 0);

  // The first row repeats the limits of Valid() and passes. The others in turn use a minimum of
  // 10, a minimum above the maximum, a maximum of 300, angle 3, pose 2, and face counts of 36 and
  // 0, and each ends in 1099.
  struct Case {
    int32_t min, max, angle, pose, max_num;
    int rc;
  } cases[] = {
      {20, 240, 0, 1, 10, 0},   {10, 240, 0, 1, 10, 1099}, {30, 20, 0, 1, 10, 1099}, {20, 300, 0, 1, 10, 1099},
      {20, 240, 3, 1, 10, 1099}, {20, 240, 0, 2, 10, 1099}, {20, 240, 0, 1, 36, 1099}, {20, 240, 0, 1, 0, 1099},
  };
  Rgb img = Astronaut(true);
  for (const Case& c : cases) {
    ECFaceSettings v = Valid();
    v.min_size = c.min;
    v.max_size = c.max;
    v.angle = c.angle;
    v.pose = c.pose;
    v.max_num = c.max_num;
    ECFaceInfoHolder h{};
    ECSmpColorSpace space{};
    ASSERT_EQ(ECSmp_ReadColorSpace(t.root, &space), 0);
    EXPECT_EQ(ECFace_Find(t.zone, img.width, img.height, img.data.data(), &space, &v, &h), c.rc)
        << c.min << " " << c.max << " " << c.angle << " " << c.pose << " " << c.max_num;
    // Reached after refused searches too, so ECFace_FreeHolder has to cope with a holder that was
    // zeroed and never filled.
    ECFace_FreeHolder(&h);
    ECSmp_FreeColorSpace(&space);
  }
}

TEST(FaceInfo, AstronautIsAcceptedAndAGrayCopyOnlyRaw) {
  Tree t;
  ECSmpColorSpace space{};
  ASSERT_EQ(ECSmp_ReadColorSpace(t.root, &space), 0);
  const ECFaceSettings s = Valid();
  for (bool gray : {false, true}) {
    Rgb img = Astronaut(false, gray);
    // ECFace_Run gets a writable image, so a copy is needed to prove that the caller's pixels are
    // the same afterwards.
    const std::vector<uint8_t> before = img.data;
    ECFaceInfoHolder h{};
    ASSERT_EQ(ECFace_Run(t.zone, &h, img.width, img.height, EC_FACE_ORDER_RGB, img.data.data(), &space, &s), 0);
    EXPECT_EQ(img.data, before) << "the image is turned back";
    ASSERT_GE(h.raw_count, 1);
    // Detection and acceptance are separate steps: the gray copy still yields raw faces, but none
    // of them reaches the accepted list.
    EXPECT_EQ(h.count, gray ? 0 : 1);
    if (!gray) {
      const ECFaceRecord& f = h.faces[0];
      EXPECT_EQ(f.size, f.width * f.height);
      EXPECT_EQ(f.calc_size, f.size);
      // Skin colour in Lab: light and warm.
      EXPECT_GT(f.color[0], 100);
      // In 8-bit Lab the a and b channels are neutral at 128, so values above it lean towards red
      // and yellow.
      EXPECT_GT(f.color[1], 128);
      EXPECT_GT(f.color[2], 128);
      // After a full run the fourth value is 0, unlike the direct ECFace_SkinColor result, where
      // it holds blue.
      EXPECT_EQ(f.color[3], 0);
      EXPECT_NE(h.raw[0].organs[0], -1) << "eyes found";
    }
    ECFace_FreeHolder(&h);
  }
  ECSmp_FreeColorSpace(&space);
  Rgb img = Astronaut(false);
  ECFaceInfoHolder h{};
  EXPECT_EQ(ECFace_Run(t.zone, &h, img.width, img.height, 3, img.data.data(), &space, &s), EC_FACE_INFO_BAD_ARG);
}

// A 20 x 20 face box: its inner region is 16 x 16 pixels, one sample each.
TEST(FaceInfo, FiftySkinSamplesAreNotEnoughFiftyOneAre) {
  Tree t;
  for (int skin : {50, 51}) {
    std::vector<uint8_t> bgr(40 * 40 * 3, 128);
    int painted = 0;
    // The box from 10 to 30 loses 2 pixels on each side, which leaves 12 to 27. Painting goes row
    // by row: 50 pixels are three full rows of 16 and 2 more, 51 are three rows and 3 more.
    for (int y = 12; y < 28 && painted < skin; ++y)
      for (int x = 12; x < 28 && painted < skin; ++x, ++painted) {
        uint8_t* p = &bgr[(static_cast<size_t>(y) * 40 + x) * 3];
        p[0] = 128, p[1] = 151, p[2] = 201;
      }
    const int32_t box[4] = {10, 30, 30, 10};  // top, bottom, right, left
    int32_t color[4] = {-1, -1, -1, -1};
    EXPECT_EQ(ECFace_SkinColor(t.zone, 40, 40, bgr.data(), box, 20, 20, color), skin > 50 ? 0 : 1001) << skin;
    // The result is the painted colour itself, so the gray 128 background is left out of the mean.
    // Averaged over all 256 samples, red would be about 142 instead of 201.
    if (skin > 50) {
      EXPECT_EQ(color[1], 201);
      EXPECT_EQ(color[2], 151);
      EXPECT_EQ(color[3], 128);
      // Luma with weights that add up to 128, hence the shift by 7: 11476 + 7638 + 1792 = 20906,
      // and 20906 >> 7 = 163.
      EXPECT_EQ(color[0], (76 * 151 + 38 * 201 + 14 * 128) >> 7);
    }
  }
}

TEST(FaceInfo, BoundingBoxAndClamp) {
  const int32_t c0[2] = {10, 20}, c1[2] = {70, 20}, c2[2] = {10, 80}, c3[2] = {70, 80};
  int32_t top, bottom, right, left;
  ASSERT_EQ(ECFace_BoundingBox(c0, c1, c2, c3, &top, &bottom, &right, &left), 0);
  EXPECT_EQ(top, 20);
  EXPECT_EQ(bottom, 80);
  EXPECT_EQ(left, 10);
  EXPECT_EQ(right, 70);
  // Turned one way and the other: the box holds every corner.
  const int32_t t0[2] = {30, 10}, t1[2] = {80, 40}, t2[2] = {10, 60}, t3[2] = {60, 90};
  // Each side comes from a different corner here: top from t0, bottom from t3, left from t2 and
  // right from t1. The second call passes the corners in another order and must give the same box.
  ASSERT_EQ(ECFace_BoundingBox(t2, t0, t3, t1, &top, &bottom, &right, &left), 0);
  EXPECT_EQ(top, 10);
  EXPECT_EQ(bottom, 90);
  EXPECT_EQ(left, 10);
  EXPECT_EQ(right, 80);
  ASSERT_EQ(ECFace_BoundingBox(t0, t1, t2, t3, &top, &bottom, &right, &left), 0);
  EXPECT_EQ(top, 10);
  EXPECT_EQ(bottom, 90);
  EXPECT_EQ(left, 10);
  EXPECT_EQ(right, 80);
  const int32_t negative[2] = {-1, 5};
  // A negative coordinate is refused, not clamped; clamping is the separate job of
  // ECFace_ClampPoint.
  EXPECT_EQ(ECFace_BoundingBox(negative, c1, c2, c3, &top, &bottom, &right, &left), 1001);
  int32_t p[2] = {-5, 400};
  ASSERT_EQ(ECFace_ClampPoint(p, 320, 240), 0);
  EXPECT_EQ(p[0], 0);
  // The largest valid row is height - 1, so 400 becomes 239 and not 240.
  EXPECT_EQ(p[1], 239);
  EXPECT_EQ(ECFace_ClampPoint(nullptr, 320, 240), 1001);
}

TEST(FaceInfo, PositionsInImageCoordinates) {
  Tree t;
  ECSmpReducer reducer{};
  // The source is twice the reduced size in both directions, so a reduced coordinate of 10 maps
  // back to 20 in the original image.
  const ECSmpGeometry src{640, 480, EC_PIX_RGB24, 0, 0, 0, 0};
  const ECSmpGeometry dst{320, 240, EC_PIX_RGB24, 0, 0, 0, 0};
  ASSERT_EQ(ECSmp_ReducerInit(&reducer, &src, &dst), 0);
  ECSmpContext ctx{};
  ctx.reducer = &reducer;
  ECParam_SetIntArrayByKey(t.root, ".Sampling.FaceInfo.0.OldPosition",
                           smptest::Block(t.root, {10, 20, 70, 20, 10, 80, 70, 80}));
  // Face 1 has no position and is passed over.
  ECParam_SetSInt(t.root, ".Sampling.FaceInfo.1.Confidence", 5);
  ASSERT_EQ(ECFace_WritePositions(&ctx, 2, ECParam_Find(t.root, ".Sampling.FaceInfo")), 0);
  const std::vector<int32_t> doubled = {20, 40, 140, 40, 20, 160, 140, 160};
  EXPECT_EQ(Ints(t.root, ".Sampling.FaceInfo.0.Position"), (std::vector<int32_t>{10, 20, 70, 20, 10, 80, 70, 80}));
  EXPECT_EQ(Ints(t.root, ".Sampling.FaceInfo.0.OrgOldPosition"), doubled);
  EXPECT_EQ(Ints(t.root, ".Sampling.FaceInfo.0.OrgPosition"), doubled);
  // The count of 2 includes face 1, yet the missing OldPosition neither fails the call nor creates
  // an empty Position.
  EXPECT_EQ(ECParam_Find(t.root, ".Sampling.FaceInfo.1.Position"), nullptr);
  ECSmp_ReducerRelease(&reducer);
}

TEST(FaceInfo, ColourSpaceDefaultsAndTreeValues) {
  Tree t;
  ECSmpColorSpace s{};
  ASSERT_EQ(ECSmp_ReadColorSpace(t.root, &s), 0);
  EXPECT_DOUBLE_EQ(s.gamma, 2.2);
  EXPECT_DOUBLE_EQ(s.matrix[0], 0.43607);
  EXPECT_EQ(s.cols, 3);
  ECSmp_FreeColorSpace(&s);
  // Four values more than the matrix takes: values[15] = 16.0 is the last one kept, and 17 to 20
  // are dropped.
  auto* values = static_cast<double*>(ECMem_ZoneAlloc(t.zone, 20 * sizeof(double), 1));
  for (int i = 0; i < 20; ++i) values[i] = i + 1;
  ECParam_SetDoubleArray(ECParam_FindOrCreate(t.root, ".BasicInfo.ColorSpace.Matrix.value"), values);
  ECParamNode* g = ECParam_FindOrCreate(t.root, ".BasicInfo.ColorSpace.Gamma");
  g->type = EC_NODE_DOUBLE;
  g->value.d = 1.8;
  ASSERT_EQ(ECSmp_ReadColorSpace(t.root, &s), 0);
  EXPECT_DOUBLE_EQ(s.gamma, 1.8);
  EXPECT_DOUBLE_EQ(s.matrix[15], 16.0) << "cut to 16 values";
  ECSmp_FreeColorSpace(&s);
  EXPECT_EQ(ECSmp_ReadColorSpace(t.root, nullptr), 1001);
}

}  // namespace
