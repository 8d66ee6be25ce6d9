/*
 * Exercises the face handle from creation to release: default settings, argument checks, the
 * corner points computed from a stored face, and allocation from a caller's block. Most tests
 * build a Handle, call Create and then either run the detector on uniform pixels or enter a face
 * directly with AddFace, so the geometry is checked without depending on a search. Status codes
 * are part of what is pinned down: 1001, -1, -3 and -4 stand for different refusals.
 */
#include <gtest/gtest.h>

#include <vector>

#include "spoolrenderer/imagecorrection/ec_pool.h"
#include "spoolrenderer/imagecorrection/face/ec_face.h"

namespace {

// Owns one handle for a test. The destructor releases whatever exists, so a test may stop after a
// partial creation; with a block given, the block must outlive this object.
struct Handle {
  ECFaceHandle h{};
  explicit Handle(void* block = nullptr, uint32_t size = 0) {
    h.block = block;
    h.block_size = size;
  }
  ~Handle() { ECFace_Release(&h); }
  bool Create() {
    return ECFace_CreateRoot(&h) == 0 && ECFace_CreateDetector(&h) == 0 && ECFace_CreateResults(&h) == 0;
  }
};

TEST(FaceHandle, DetectorStartsWithTheDefaultSettings) {
  Handle t;
  ASSERT_TRUE(t.Create());
  const ECFaceDetector* d = t.h.detector;
  EXPECT_EQ(d->mode, 3u);
  EXPECT_EQ(d->max_faces, 35);
  EXPECT_EQ(d->size_mode, 0);
  EXPECT_EQ(d->max_size, 240);
  EXPECT_EQ(d->min_size, 20);
  EXPECT_EQ(d->max_percent, 100);
  EXPECT_EQ(d->min_percent, 8);
  EXPECT_EQ(d->directions, 1);
  EXPECT_EQ(d->tilt_search, 0);
  EXPECT_EQ(d->pose, 1);
  for (int16_t r : d->region) EXPECT_EQ(r, -1);
  EXPECT_EQ(d->threshold, 1000);
  EXPECT_EQ(d->time_limit, 0);
  EXPECT_EQ(d->stop_status, 0);
  EXPECT_EQ(d->abort_fn, nullptr);
  EXPECT_EQ(t.h.root->state, 1);
}

TEST(FaceHandle, ImageSizesOutsideTheLimitsAreRefused) {
  struct Case {
    int w, h, result;
  };
  // The limits apply to the pair, not to each side alone: 320 x 240 passes in either orientation,
  // yet 241 x 241 is refused because its shorter side exceeds 240. Both sides need at least 20.
  const Case cases[] = {{20, 20, 0},   {320, 240, 0},  {240, 320, 0},  {19, 20, -3},
                        {20, 19, -3},  {321, 100, -3}, {241, 241, -3}, {100, 321, -3}};
  // Sized for the largest case in both directions, so each width and height in the table stays
  // within the buffer.
  std::vector<uint8_t> pixels(321 * 321 * 3, 128);
  for (const Case& c : cases) {
    Handle t;
    ASSERT_TRUE(t.Create());
    EXPECT_EQ(ECFace_RunDetector(t.h.detector, pixels.data(), c.w, c.h, t.h.results), c.result) << c.w << "x" << c.h;
    EXPECT_EQ(t.h.results->count, 0);
  }
  Handle t;
  ASSERT_TRUE(t.Create());
  EXPECT_EQ(ECFace_RunDetector(nullptr, pixels.data(), 20, 20, t.h.results), -3);
  EXPECT_EQ(ECFace_RunDetector(t.h.detector, nullptr, 20, 20, t.h.results), -3);
  EXPECT_EQ(ECFace_RunDetector(t.h.detector, pixels.data(), 20, 20, nullptr), -3);
}

TEST(FaceHandle, SizeModeOneTakesPercentOfTheShorterSide) {
  Handle t;
  ASSERT_TRUE(t.Create());
  t.h.detector->size_mode = 1;
  std::vector<uint8_t> pixels(200 * 150 * 3, 90);
  ASSERT_EQ(ECFace_RunDetector(t.h.detector, pixels.data(), 200, 150, t.h.results), 0);
  // The percentages are turned into pixels and written back to the detector: 100 percent of 150 is
  // 150, and 8 percent is 12.
  EXPECT_EQ(t.h.detector->max_size, 150);
  EXPECT_EQ(t.h.detector->min_size, 12);
}

TEST(FaceHandle, SearchRegion) {
  struct Case {
    int32_t rect[4];
    int result;
  };
  // The rectangle is left, top, right, bottom with inclusive ends, so {10, 20, 10, 20} is one
  // valid pixel and 319 the last allowed coordinate. Four times -1 is accepted as a special case,
  // while a single -1 is not.
  const Case cases[] = {{{0, 0, 319, 319}, 0},   {{5, 0, 4, 10}, -3},  {{-1, 0, 10, 10}, -3},
                        {{0, 0, 320, 10}, -3},   {{0, 10, 5, 9}, -3},  {{10, 20, 10, 20}, 0},
                        {{-1, -1, -1, -1}, 0}};
  for (const Case& c : cases) {
    Handle t;
    ASSERT_TRUE(t.Create());
    // A value no case uses, so a refused rectangle can be seen to leave the old region in place.
    const int16_t before[4] = {7, 7, 7, 7};
    for (int i = 0; i < 4; ++i) t.h.detector->region[i] = before[i];
    EXPECT_EQ(ECFace_SetRegion(&t.h, c.rect), c.result) << c.rect[0] << " " << c.rect[2];
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t.h.detector->region[i], c.result == 0 ? c.rect[i] : 7);
  }
  Handle t;
  ASSERT_TRUE(t.Create());
  EXPECT_EQ(ECFace_SetRegion(&t.h, nullptr), 1001);
  Handle empty;
  const int32_t whole[4] = {-1, -1, -1, -1};
  EXPECT_EQ(ECFace_SetRegion(&empty.h, whole), -3);
}

// A face entered as the face stage enters it, without eyes.
void AddFace(ECFaceResults* r, int32_t x, int32_t y, int32_t w, int32_t h, int32_t votes, int32_t score) {
  // View 1 and tilt 0 mark an upright face. The results must already be created, and the index is
  // not checked here.
  r->faces[r->count] = {votes, x, y, w, h, 1, score, 0};
  ++r->count;
}

TEST(FaceHandle, FaceWithoutEyesShrinksAndReportsNoParts) {
  Handle t;
  ASSERT_TRUE(t.Create());
  AddFace(t.h.results, 10, 20, 60, 60, 6, 500);
  int32_t tl[2], tr[2], bl[2], br[2], conf;
  ASSERT_EQ(ECFace_GetFacePoints(&t.h, 0, tl, tr, bl, br, &conf), 0);
  // Each edge moves inwards by 3, a twentieth of the side 60: left 10 + 3 = 13, right 70 - 3 = 67.
  EXPECT_EQ(tl[0], 13);
  EXPECT_EQ(tl[1], 23);
  EXPECT_EQ(tr[0], 67);
  EXPECT_EQ(tr[1], 23);
  EXPECT_EQ(bl[0], 13);
  EXPECT_EQ(bl[1], 77);
  EXPECT_EQ(br[0], 67);
  EXPECT_EQ(br[1], 77);
  EXPECT_EQ(conf, 1000);
  int32_t parts[24];
  ASSERT_EQ(ECFace_GetPartPoints(&t.h, 0, parts), 0);
  for (int32_t v : parts) EXPECT_EQ(v, -1);
}

TEST(FaceHandle, EyesThirtyApartRecentreTheFace) {
  Handle t;
  ASSERT_TRUE(t.Create());
  AddFace(t.h.results, 10, 20, 60, 60, 3, 400);
  // Eye boxes 10 x 10 with centres (30, 40) and (60, 40).
  const int32_t e1[8] = {25, 35, 35, 35, 25, 45, 35, 45};
  const int32_t e2[8] = {55, 35, 65, 35, 55, 45, 65, 45};
  std::copy(e1, e1 + 8, t.h.results->parts[0].eyes[0]);
  std::copy(e2, e2 + 8, t.h.results->parts[0].eyes[1]);
  int32_t tl[2], tr[2], bl[2], br[2], conf;
  ASSERT_EQ(ECFace_GetFacePoints(&t.h, 0, tl, tr, bl, br, &conf), 0);
  // Side 62, the eye midpoint (45, 40) a quarter of the side below the top edge.
  const int32_t expect[8] = {14, 25, 76, 25, 14, 87, 76, 87};
  const int32_t got[8] = {tl[0], tl[1], tr[0], tr[1], bl[0], bl[1], br[0], br[1]};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], expect[i]) << i;
  EXPECT_EQ(conf, 400);
}

TEST(FaceHandle, ConfidenceAddsTheVoteBonusAtScoreFiveHundred) {
  struct Case {
    int score, votes, confidence;
  };
  // At score 500 each vote after the first adds 100, capped at 1000: 2 votes give 600 and 9 give
  // 1000. Lower scores ignore the votes.
  const Case cases[] = {{500, 6, 1000}, {500, 2, 600}, {500, 1, 500}, {500, 9, 1000}, {400, 6, 400}, {100, 0, 100}};
  for (const Case& c : cases) EXPECT_EQ(ECFace_Confidence(c.score, c.votes), c.confidence) << c.score << " " << c.votes;
}

TEST(FaceHandle, QueriesRefuseBadIndexesAndOutputs) {
  Handle t;
  ASSERT_TRUE(t.Create());
  AddFace(t.h.results, 10, 20, 60, 60, 6, 500);
  int32_t tl[2] = {5, 5}, tr[2] = {5, 5}, bl[2] = {5, 5}, br[2] = {5, 5}, conf = 5;
  EXPECT_EQ(ECFace_GetFacePoints(&t.h, -1, tl, tr, bl, br, &conf), 1001);
  EXPECT_EQ(ECFace_GetFacePoints(&t.h, 0, nullptr, tr, bl, br, &conf), 1001);
  EXPECT_EQ(tl[0], 5);
  EXPECT_EQ(ECFace_GetFacePoints(&t.h, 1, tl, tr, bl, br, &conf), -3);
  // An index past the count clears the outputs, whereas the bad arguments above left them alone.
  // ECFace_GetPartPoints differs: it keeps the caller's values in both cases.
  EXPECT_EQ(tl[0], 0);
  EXPECT_EQ(br[1], 0);
  EXPECT_EQ(conf, 0);
  int32_t parts[24];
  std::fill(parts, parts + 24, 7);
  EXPECT_EQ(ECFace_GetPartPoints(&t.h, -1, parts), 1001);
  EXPECT_EQ(ECFace_GetPartPoints(&t.h, 0, nullptr), 1001);
  EXPECT_EQ(ECFace_GetPartPoints(&t.h, 1, parts), -3);
  EXPECT_EQ(parts[0], 7);
  Handle bare;
  ASSERT_EQ(ECFace_CreateRoot(&bare.h), 0);
  EXPECT_EQ(ECFace_GetFacePoints(&bare.h, 0, tl, tr, bl, br, &conf), -3);
  EXPECT_EQ(ECFace_GetPartPoints(&bare.h, 0, parts), -3);
}

TEST(FaceHandle, RotationsAboutACentre) {
  int32_t c[8] = {10, 20, 70, 20, 10, 80, 70, 80};
  EXPECT_EQ(ECFace_Rotate30(c, 40, 50, 0), 0);
  EXPECT_EQ(c[0], 10);
  EXPECT_EQ(ECFace_Rotate30(c, 40, 50, 3), -3);
  EXPECT_EQ(c[0], 10);
  ASSERT_EQ(ECFace_Rotate30(c, 40, 50, 1), 0);
  // Turning by +30 degrees then -30 degrees comes back within rounding.
  ASSERT_EQ(ECFace_Rotate30(c, 40, 50, 2), 0);
  const int32_t start[8] = {10, 20, 70, 20, 10, 80, 70, 80};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(c[i], start[i], 2);
  // A quarter turn about (40, 50): (10, 20) goes to (70, 20).
  int32_t q[8] = {10, 20, 70, 20, 10, 80, 70, 80};
  // The last two arguments act as cosine and sine with 1024 for one, so the offset (-30, -30)
  // becomes (30, -30).
  ASSERT_EQ(ECFace_RotateAbout(q, 40, 50, 0, 1024), 0);
  EXPECT_EQ(q[0], 70);
  EXPECT_EQ(q[1], 20);
  EXPECT_EQ(ECFace_ISqrt(0), 0u);
  EXPECT_EQ(ECFace_ISqrt(3686400), 1920u);
  // The root is rounded down: 65536 squared would already be 2^32.
  EXPECT_EQ(ECFace_ISqrt(0xFFFFFFFFu), 65535u);
}

TEST(FaceHandle, PoolBlockCarriesEveryAllocationAndComesBackWhole) {
  std::vector<unsigned char> block(1 << 20);
  const uint32_t size = static_cast<uint32_t>(block.size());
  {
    // The inner scope matters: the handle has to be released before the block is probed as a
    // whole.
    Handle t(block.data(), size);
    ASSERT_TRUE(t.Create());
    std::vector<uint8_t> pixels(320 * 240 * 3, 60);
    EXPECT_EQ(ECFace_RunDetector(t.h.detector, pixels.data(), 320, 240, t.h.results), 0);
    // The runtime cascade lives only during a detection and is given back before the call returns.
    EXPECT_EQ(t.h.detector->cascade, nullptr);
  }
  // Everything was released into the block: one free block again.
  void* all = ECPool_Alloc(block.data(), size, size - 8);
  EXPECT_NE(all, nullptr);

  // A block too small for the runtime cascade: no memory during detection.
  std::vector<unsigned char> small(24000);
  Handle t(small.data(), static_cast<uint32_t>(small.size()));
  ASSERT_TRUE(t.Create());
  std::vector<uint8_t> pixels(40 * 40 * 3, 60);
  EXPECT_EQ(ECFace_RunDetector(t.h.detector, pixels.data(), 40, 40, t.h.results), -4);

  unsigned char tiny[8];
  Handle u(tiny, sizeof tiny);
  EXPECT_EQ(ECFace_CreateRoot(&u.h), -1);
  EXPECT_EQ(u.h.root, nullptr);
}

}  // namespace
