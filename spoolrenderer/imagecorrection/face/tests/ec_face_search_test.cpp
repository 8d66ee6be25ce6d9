/*
 * Runs whole detections on photos, mosaics of face crops and flat images, and checks single search
 * steps on hand-made hits. Detection covers the common case of one image and one threshold; Visit
 * instead hooks the abort callback to record which window sizes the schedule reaches. HitList
 * fills the detector's hit array directly, so merging is tested without a scan. Photo results are
 * held to ranges and minimum counts, while the rules for votes, eyes and patches are held to exact
 * values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "spoolrenderer/imagecorrection/face/ec_face_search.h"
#include "spoolrenderer/imagecorrection/face/tests/ec_face_test_support.h"
#include "tools/facemosaic/natural_set.h"

namespace {

using facetest::Image;
using facetest::Mosaic;

// Performs the detection in its constructor, after the settings are in place, and keeps the handle
// alive so that a test can read rc and the results until the object goes out of scope.
struct Detection {
  ECFaceHandle h{};
  int rc = 0;
  Detection(const Image& image, uint16_t threshold, uint32_t mode = 3) {
    ECFace_CreateRoot(&h);
    ECFace_CreateDetector(&h);
    ECFace_CreateResults(&h);
    h.detector->threshold = threshold;
    h.detector->mode = mode;
    rc = ECFace_RunDetector(h.detector, image.data.data(), image.width, image.height, h.results);
  }
  ~Detection() { ECFace_Release(&h); }
};

TEST(FaceSearch, FindsTheAstronautsFaceAndBothEyes) {
  Image astronaut;
  ASSERT_TRUE(facetest::ReadPngBgr(std::string(ZEL_SKIMAGE_DATA) + "/astronaut.png", &astronaut));
  // A square picture may be at most 240 on a side, so the photo has to be reduced before the
  // detector accepts it.
  const Image small = facemosaic::AreaReduce(astronaut, 240, 240);
  Detection r(small, 300);
  ASSERT_EQ(r.rc, 0);
  ASSERT_EQ(r.h.results->count, 1);
  const ECFaceEntry& f = r.h.results->faces[0];
  // The hand-drawn box (172, 75, 100 x 100 of 512) at 240 / 512.
  const int cx = f.left + f.width / 2, cy = f.top + f.height / 2;
  // Reduced, the box starts near (80.6, 35.2) with a side of 46.9. The found centre must lie
  // inside it, and the width may range from half to twice that side, hence 23 to 94.
  EXPECT_GE(cx, 80);
  EXPECT_LE(cx, 128);
  EXPECT_GE(cy, 35);
  EXPECT_LE(cy, 82);
  EXPECT_GE(f.width, 23);
  EXPECT_LE(f.width, 94);
  EXPECT_EQ(f.view, 1);
  EXPECT_EQ(f.tilt, 0);
  int32_t parts[24];
  ASSERT_EQ(ECFace_GetPartPoints(&r.h, 0, parts), 0);
  // Both eyes inside the face's upper half, the first on the image's left.
  for (int e = 0; e < 2; ++e) {
    // Each record holds four x, y corners. Entries 0, 1 and 6, 7 are opposite corners, so their
    // average is the centre of the eye.
    const int ex = (parts[8 * e] + parts[8 * e + 6]) / 2, ey = (parts[8 * e + 1] + parts[8 * e + 7]) / 2;
    EXPECT_GT(ex, f.left) << e;
    EXPECT_LT(ex, f.left + f.width) << e;
    EXPECT_GT(ey, f.top) << e;
    // A tenth of the height is allowed below the middle.
    EXPECT_LT(ey, f.top + f.height / 2 + f.height / 10) << e;
  }
  EXPECT_LT(parts[0], parts[8]);
  // The third record of eight values belongs to no eye and stays at -1.
  for (int i = 16; i < 24; ++i) EXPECT_EQ(parts[i], -1);
  int32_t tl[2], tr[2], bl[2], br[2], conf;
  ASSERT_EQ(ECFace_GetFacePoints(&r.h, 0, tl, tr, bl, br, &conf), 0);
  EXPECT_GE(conf, 300);
  EXPECT_LE(conf, 1000);
}

// Mode 2 skips the face search: the single entry is the 240 x 240 square itself, not something
// found in the picture.
TEST(FaceSearch, EyesOnlyModeSearchesOneSquareAtTheOrigin) {
  Image astronaut;
  ASSERT_TRUE(facetest::ReadPngBgr(std::string(ZEL_SKIMAGE_DATA) + "/astronaut.png", &astronaut));
  const Image small = facemosaic::AreaReduce(astronaut, 240, 240);
  Detection r(small, 300, 2);
  ASSERT_EQ(r.rc, 0);
  ASSERT_EQ(r.h.results->count, 1);
  const ECFaceEntry& f = r.h.results->faces[0];
  EXPECT_EQ(f.left, 0);
  EXPECT_EQ(f.top, 0);
  EXPECT_EQ(f.width, 240);
  EXPECT_EQ(f.height, 240);
  EXPECT_EQ(f.view, 1);
  for (int v : r.h.results->parts[0].extra) EXPECT_EQ(v, -1);
}

TEST(FaceSearch, FindsFacesInAMosaic) {
  std::vector<Image> crops;
  ASSERT_TRUE(facetest::ReadNpyGray(std::string(ZEL_SKIMAGE_DATA) + "/lfw_subset.npy", &crops));
  const Image m = Mosaic(crops, 0, 15);
  Detection r(m, 300);
  ASSERT_EQ(r.rc, 0);
  // Each face's centre in its own cell, one face a cell.
  bool cells[15] = {};
  for (int i = 0; i < r.h.results->count; ++i) {
    const ECFaceEntry& f = r.h.results->faces[i];
    // Cells are 64 pixels wide in rows of five. Division comes before the multiplication, so a
    // centre at (100, 70) lies in row 1, column 1, which is cell 6.
    const int cell = (f.top + f.height / 2) / 64 * 5 + (f.left + f.width / 2) / 64;
    ASSERT_LT(cell, 15);
    EXPECT_FALSE(cells[cell]) << "two faces in cell " << cell;
    cells[cell] = true;
    EXPECT_GE(f.width, 24);
    EXPECT_LE(f.width, 96);
  }
  // Two of the fifteen faces may be missed.
  EXPECT_GE(r.h.results->count, 13);
}

}  // namespace

namespace {

// Each optional stage that fails costs 100 points from 500, so the count is the largest whose
// worst score still reaches the threshold. Threshold 300 allows two stages, with 300 as the lowest
// score; 301 allows one, with 400 as the lowest.
TEST(FaceSearch, ThresholdGivesTheOptionalStages) {
  const int cases[][2] = {{0, 4}, {100, 4}, {101, 3}, {200, 3}, {201, 2}, {300, 2}, {301, 1}, {400, 1}, {401, 0},
                          {1000, 0}};
  for (const auto& c : cases) EXPECT_EQ(ECFace_OptionalStages(c[0]), c[1]) << c[0];
}

// The abort callback is called before every window size visited; the
// runtime cascade then still holds the side of the size searched last.
struct Visits {
  // Static because the callback is a plain function that receives nothing but the size entry.
  // Visit sets the detector and clears the list before each run.
  static inline ECFaceDetector* detector = nullptr;
  static inline std::vector<std::pair<int32_t, int32_t>> seen;  // entry, side searched last
  static int Record(int32_t entry) {
    // The side is 0 while no runtime cascade exists yet. Returning 1 lets the search go on.
    seen.emplace_back(entry, detector->cascade ? detector->cascade->window_w : 0);
    return 1;
  }
};

// Runs a faces-only search and answers the entries visited, in order. Callers that also need the
// sides read Visits::seen, which holds until the next Visit. The last argument says whether the
// image is expected to yield faces.
std::vector<int32_t> Visit(const Image& image, uint8_t min_size, bool faces = false) {
  ECFaceHandle h{};
  EXPECT_EQ(ECFace_CreateRoot(&h), 0);
  EXPECT_EQ(ECFace_CreateDetector(&h), 0);
  EXPECT_EQ(ECFace_CreateResults(&h), 0);
  h.detector->mode = 1;
  h.detector->min_size = min_size;
  h.detector->abort_fn = &Visits::Record;
  Visits::detector = h.detector;
  Visits::seen.clear();
  EXPECT_EQ(ECFace_RunDetector(h.detector, image.data.data(), image.width, image.height, h.results), 0);
  EXPECT_EQ(h.results->count > 0, faces);
  ECFace_Release(&h);
  std::vector<int32_t> entries;
  for (const auto& v : Visits::seen) entries.push_back(v.first);
  return entries;
}

// One grey value throughout means zero variance, so windows are turned away at the variance gate
// and no size has a passing window.
Image Flat(int w, int h) {
  Image img;
  img.width = w;
  img.height = h;
  img.channels = 3;
  img.data.assign(static_cast<size_t>(w) * h * 3, 128);
  return img;
}

TEST(FaceSearch, WithoutPassingWindowsOnlyEverySecondSizeIsSearched) {
  const Image flat = Flat(320, 240);
  Visit(flat, 20);
  ASSERT_FALSE(Visits::seen.empty());
  // Within one search the side searched last, seen before each visit, moves
  // only on the even sizes of the twelve.
  const int32_t* p = ECFaceUprightConfig.scales;
  // The side recorded at visit i tells what happened to the size of visit i - 1: it equals that
  // size's window if it was searched, and is still an older one if it was skipped.
  for (size_t i = 1; i < Visits::seen.size(); ++i) {
    const auto& [entry, side] = Visits::seen[i];
    const auto& [prev_entry, prev_side] = Visits::seen[i - 1];
    int prev_index = -1;
    for (int j = 0; j < 12; ++j)
      if (p[j] == prev_entry) prev_index = j;
    ASSERT_GE(prev_index, 0);
    // Sizes run from large to small within a search, so an entry that does not shrink starts
    // another one and says nothing about the previous pair.
    if (entry >= prev_entry) continue;  // a new search began
    // Entries are in 1/1024 of the 20 pixel window, rounded to the nearest pixel: 1024 gives 20,
    // and 870 gives 17912 >> 10 = 17.
    const int32_t prev_k = (20 * prev_entry + 512) >> 10;
    // An odd size counts as skippable only if a larger size preceded it in the same search. If it
    // came first, there was no empty size before it to justify a skip.
    if (prev_index % 2 == 1 && i > 1 && Visits::seen[i - 2].first > prev_entry) {
      EXPECT_NE(side, prev_k) << "odd size " << prev_index << " was searched after an empty size";
    }
    if (prev_index % 2 == 0) {
      EXPECT_EQ(side, prev_k) << "even size " << prev_index << " was searched";
    }
  }
}

// Entry 870 means 17 pixel windows. A smallest face of 20 still lets them in, while 21 ends the
// schedule at entry 1024, the 20 pixel window.
TEST(FaceSearch, SmallestFaceSizeTwentyReachesTheSeventeenPixelWindows) {
  const Image flat = Flat(320, 240);
  const std::vector<int32_t> twenty = Visit(flat, 20);
  const std::vector<int32_t> twenty_one = Visit(flat, 21);
  EXPECT_NE(std::find(twenty.begin(), twenty.end(), 870), twenty.end());
  EXPECT_EQ(std::find(twenty_one.begin(), twenty_one.end(), 870), twenty_one.end());
  EXPECT_NE(std::find(twenty_one.begin(), twenty_one.end(), 1024), twenty_one.end());
}

int StopAtOnce(int32_t) { return 0; }
// Spins for three milliseconds on the steady clock, which adjustments of the system time cannot
// shorten, and then lets the search continue.
int WaitTwoMilliseconds(int32_t) {
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(3)) {
  }
  return 1;
}

TEST(FaceSearch, AbortCallbackAndTimeLimitStopTheDetection) {
  std::vector<Image> crops;
  ASSERT_TRUE(facetest::ReadNpyGray(std::string(ZEL_SKIMAGE_DATA) + "/lfw_subset.npy", &crops));
  const Image m = Mosaic(crops, 0, 15);
  struct Case {
    ECFaceAbortFn fn;
    int32_t limit;
    int rc;
  };
  // A callback answering 0 ends the run with 2, an exceeded limit with 1. The last case uses the
  // same slow callback with limit 0, which shows that 0 means no limit.
  const Case cases[] = {{&StopAtOnce, 0, 2}, {&WaitTwoMilliseconds, 1, 1}, {&WaitTwoMilliseconds, 0, 0}};
  for (const Case& c : cases) {
    ECFaceHandle h{};
    ASSERT_EQ(ECFace_CreateRoot(&h), 0);
    ASSERT_EQ(ECFace_CreateDetector(&h), 0);
    ASSERT_EQ(ECFace_CreateResults(&h), 0);
    h.detector->threshold = 300;
    h.detector->abort_fn = c.fn;
    h.detector->time_limit = c.limit;
    EXPECT_EQ(ECFace_RunDetector(h.detector, m.data.data(), m.width, m.height, h.results), c.rc);
    if (c.rc != 0) {
      // A stopped run reports no faces at all, not a partial list.
      EXPECT_EQ(h.results->count, 0);
    } else {
      EXPECT_GT(h.results->count, 0);
    }
    ECFace_Release(&h);
  }
}

// Holds a detector whose hit array is filled by hand; results are not created, because merging
// works on the detector alone. Hits are upright squares with view 1 and tilt 0, and Add does not
// check the array's capacity.
struct HitList {
  ECFaceHandle h{};
  HitList() {
    ECFace_CreateRoot(&h);
    ECFace_CreateDetector(&h);
  }
  ~HitList() { ECFace_Release(&h); }
  void Add(int32_t votes, int32_t left, int32_t top, int32_t side, int32_t score = 300) {
    ECFaceDetector* d = h.detector;
    d->hits[d->hit_count++] = {votes, left, top, side, side, 1, score, 0};
  }
};

TEST(FaceSearch, MergingJoinsCloseVotesAndDropsWeakOnes) {
  {
    HitList l;
    l.Add(2, 0, 0, 40, 300);
    l.Add(3, 20, 0, 40, 400);  // overlaps by half
    EXPECT_EQ(ECFace_MergeHits(l.h.detector), 1);
    const ECFaceHit& m = l.h.detector->hits[0];
    EXPECT_EQ(m.votes, 5);
    EXPECT_EQ(m.score, 400);
    EXPECT_EQ(m.left, 12);  // (3 x 20 + 2 x 0) / 5
    // The absorbed hit keeps its slot with zero votes; the votes went to the other one, and the
    // higher score was kept.
    EXPECT_EQ(l.h.detector->hits[1].votes, 0);
  }
  {
    HitList l;
    l.Add(1, 0, 0, 40);
    l.Add(3, 20, 0, 40);
    EXPECT_EQ(ECFace_MergeHits(l.h.detector), 1);
    // A hit with a single vote is dropped instead of joined, so its neighbour stays at 3. The
    // survivor remains at index 1: the returned count is not a range of filled slots, and readers
    // have to skip entries without votes.
    EXPECT_EQ(l.h.detector->hits[0].votes, 0);
    EXPECT_EQ(l.h.detector->hits[1].votes, 3);
  }
  {
    HitList l;
    l.Add(4, 0, 0, 40);
    l.Add(5, 30, 0, 40);  // overlap 10 x 40 is below 307/1024 of 40 x 40
    // The shared area is 400 of 1600 pixels, or 256/1024, so both hits stay separate.
    EXPECT_EQ(ECFace_MergeHits(l.h.detector), 2);
  }
}

TEST(FaceSearch, ConfidenceDecidesWhatSurvivesTheThreshold) {
  EXPECT_GE(ECFace_Confidence(500, 6), 1000);
  // Votes cannot lift a score of 400, so thresholds above 400 are out of reach for a hit that
  // failed a stage.
  for (int votes = 0; votes <= 12; ++votes) EXPECT_LE(ECFace_Confidence(400, votes), 400);
}

TEST(FaceSearch, SecondEyeNeverOverlapsTheFirst) {
  struct Case {
    std::vector<ECFaceHit> hits;
    int32_t left1, left2;  // left edge in record one and two, -1 when empty
    int32_t top2 = -2;     // top edge in record two, -2: not checked
  };
  // Hits start with votes, left, top, width and height. In the third case the centres are (16, 21)
  // and (32, 30), so 9 down for 16 across is too steep. In the last, the centre rows are 8 and 20,
  // so the second hit wins; lying on the right, it goes to record two.
  const Case cases[] = {
      // Two eyes side by side.
      {{{3, 10, 15, 12, 12, 1, 500, 0}, {2, 38, 15, 12, 12, 1, 500, 0}}, 10, 38},
      // The candidate overlaps the first eye: record two stays empty.
      {{{3, 10, 15, 12, 12, 1, 500, 0}, {2, 15, 15, 12, 12, 1, 500, 0}}, 10, -1},
      // Too far below the first eye for its distance across.
      {{{3, 10, 15, 12, 12, 1, 500, 0}, {2, 26, 24, 12, 12, 1, 500, 0}}, 10, -1},
      // Below row 30: not an eye.
      {{{3, 10, 40, 12, 12, 1, 500, 0}}, -1, -1},
      // Equal votes: the centre row nearer to row 20 is the first eye.
      {{{3, 40, 2, 12, 12, 1, 500, 0}, {3, 40, 14, 12, 12, 1, 500, 0}}, -1, 40, 14},
  };
  for (const Case& c : cases) {
    int32_t records[16];
    // Bytes of 0xFF make every int32_t -1. An eye that is not chosen leaves its record untouched,
    // so -1 afterwards means empty.
    std::memset(records, 0xFF, sizeof records);
    ECFace_ChooseEyes(c.hits.data(), static_cast<int32_t>(c.hits.size()), records);
    EXPECT_EQ(records[0], c.left1);
    EXPECT_EQ(records[8], c.left2);
    if (c.top2 != -2) {
      EXPECT_EQ(records[9], c.top2);
    }
  }
}

}  // namespace

namespace {

// Compares position, size and votes for three tilt settings. The wider searches must neither add
// nor lose a face or change its votes, and each face must be reported with tilt 0.
TEST(FaceSearch, TiltSearchFindsTheUprightFacesOnlyWithoutATiltedCascade) {
  std::vector<Image> crops;
  ASSERT_TRUE(facetest::ReadNpyGray(std::string(ZEL_SKIMAGE_DATA) + "/lfw_subset.npy", &crops));
  const Image m = facetest::Mosaic(crops, 15, 15);
  std::vector<std::vector<int32_t>> found;
  for (uint8_t tilt : {0, 1, 2}) {
    ECFaceHandle h{};
    ASSERT_EQ(ECFace_CreateRoot(&h), 0);
    ASSERT_EQ(ECFace_CreateDetector(&h), 0);
    ASSERT_EQ(ECFace_CreateResults(&h), 0);
    h.detector->threshold = 300;
    h.detector->tilt_search = tilt;
    ASSERT_EQ(ECFace_RunDetector(h.detector, m.data.data(), m.width, m.height, h.results), 0);
    std::vector<int32_t> boxes;
    for (int i = 0; i < h.results->count; ++i) {
      const ECFaceEntry& f = h.results->faces[i];
      EXPECT_EQ(f.tilt, 0);
      boxes.insert(boxes.end(), {f.left, f.top, f.width, f.height, f.votes});
    }
    found.push_back(boxes);
    ECFace_Release(&h);
  }
  EXPECT_FALSE(found[0].empty());
  EXPECT_EQ(found[1], found[0]);
  EXPECT_EQ(found[2], found[0]);
}

TEST(FaceSearch, PatchPixelsOutsideTheImageTakeTheNearestEdgePixel) {
  // A 4 x 3 one-byte image whose pixel (x, y) is 10 x y + x.
  std::vector<uint8_t> image;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) image.push_back(static_cast<uint8_t>(10 * y + x));
  // Identity map in 1/64 pixel (14 fractional bits per step), origin (-2, -1).
  const int64_t map[6] = {-2 * 64, -1 * 64, 64 << 14, 0, 0, 64 << 14};
  // Filled with 238, far above the largest image value of 23, so a patch pixel that was not
  // written shows up.
  std::vector<uint8_t> patch(8 * 6, 0xEE);
  ASSERT_EQ(ECFace_WarpPatch(image.data(), 4, 3, patch.data(), 8, 6, 1, map), 0);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 8; ++j) {
      // Patch pixel (0, 0) maps to (-2, -1) and takes image pixel (0, 0); patch pixel (7, 5) maps
      // to (5, 4) and takes (3, 2), which is 23.
      const int x = std::clamp(j - 2, 0, 3), y = std::clamp(i - 1, 0, 2);
      EXPECT_EQ(patch[i * 8 + j], 10 * y + x) << j << "," << i;
    }
}

}  // namespace

namespace {

// The counterpart of the flat image: here faces make some even sizes pass, so at least one odd
// size must show its own side at the following visit.
TEST(FaceSearch, OddSizesAreSearchedAfterASizeWithPassingWindows) {
  std::vector<Image> crops;
  ASSERT_TRUE(facetest::ReadNpyGray(std::string(ZEL_SKIMAGE_DATA) + "/lfw_subset.npy", &crops));
  Visit(Mosaic(crops, 30, 15), 20, true);
  const int32_t* p = ECFaceUprightConfig.scales;
  int odd_searched = 0;
  for (size_t i = 1; i < Visits::seen.size(); ++i) {
    const auto& [entry, side] = Visits::seen[i];
    const int32_t prev_entry = Visits::seen[i - 1].first;
    if (entry >= prev_entry) continue;
    for (int j = 1; j < 12; j += 2)
      if (p[j] == prev_entry && side == ((20 * prev_entry + 512) >> 10)) ++odd_searched;
  }
  EXPECT_GT(odd_searched, 0);
}

// Threshold 1000 leaves no optional stages, so each hit scores 500 and needs six votes or more to
// reach confidence 1000.
TEST(FaceSearch, ThresholdThousandKeepsOnlyFullyConfirmedFaces) {
  std::vector<Image> crops;
  ASSERT_TRUE(facetest::ReadNpyGray(std::string(ZEL_SKIMAGE_DATA) + "/lfw_subset.npy", &crops));
  const Image m = Mosaic(crops, 0, 15);
  Detection r(m, 1000);
  ASSERT_EQ(r.rc, 0);
  ASSERT_GT(r.h.results->count, 0);
  for (int i = 0; i < r.h.results->count; ++i) {
    EXPECT_EQ(r.h.results->faces[i].score, 500);
    EXPECT_EQ(ECFace_Confidence(r.h.results->faces[i].score, r.h.results->faces[i].votes), 1000);
  }
}

}  // namespace

namespace {

// The natural set (python3-skimage's photos and scenes, without faces and
// with faces laid on them, some turned) with the production presets and with
// the upright search alone. The limits rest on OpenCV's detectMultiScale
// (scale 1.1, 3 neighbours, the same cascade file) on the same images, as
// face_detect_bench prints it beside ours: upright 27 of 47 faces and 1 false
// face; on the four quarter turns of each image (what directions 15 searches)
// 36 faces and 9 false faces. Ours must find at least 0.9 of OpenCV's faces
// with at most 1.5 times its false faces.
struct NaturalRun {
  // Detector settings of one pass over the set, with the reference counts its totals are measured
  // against.
  uint8_t directions, tilt;
  int opencv_found, opencv_false;
};

TEST(FaceSearch, OnPhotosAsUsersMakeThemFalseFacesStayNearOpenCvs) {
  std::vector<facemosaic::Sample> set;
  ASSERT_TRUE(facemosaic::NaturalSet(ZEL_SKIMAGE_DATA, &set));
  int faceless = 0;
  // Counts images without a face; at least 30 are required, so that false faces have enough room
  // to appear.
  for (const facemosaic::Sample& s : set) faceless += s.faces.empty();
  ASSERT_GE(set.size(), 40u);
  ASSERT_GE(faceless, 30);
  const NaturalRun runs[] = {{15, 2, 36, 9}, {1, 0, 27, 1}};
  for (const NaturalRun& run : runs) {
    // Totals run over the whole set, so a miss in one image can be offset by another.
    facemosaic::Score score;
    for (const facemosaic::Sample& s : set) {
      ECFaceHandle h{};
      ASSERT_EQ(ECFace_CreateRoot(&h), 0);
      ASSERT_EQ(ECFace_CreateDetector(&h), 0);
      ASSERT_EQ(ECFace_CreateResults(&h), 0);
      // The production presets: at most 10 faces, sizes 20 to 240,
      // threshold 300.
      h.detector->max_faces = 10;
      h.detector->threshold = 300;
      h.detector->directions = run.directions;
      h.detector->tilt_search = run.tilt;
      ASSERT_EQ(ECFace_RunDetector(h.detector, s.image.data.data(), s.image.width, s.image.height, h.results), 0)
          << s.name;
      std::vector<facemosaic::Box> found;
      for (int i = 0; i < h.results->count; ++i) {
        const ECFaceEntry& f = h.results->faces[i];
        found.push_back({f.left, f.top, f.width});
      }
      facemosaic::Count(s, found, &score);
      ECFace_Release(&h);
    }
    // Both limits are kept in whole numbers. For 36 reference faces, 10 x found must reach 324, so
    // 33 are needed; for 27 it is 25. False faces may number 13 against 9, and 1 against 1.
    EXPECT_GE(10 * score.found, 9 * run.opencv_found) << "directions " << int{run.directions};
    EXPECT_LE(2 * score.false_faces, 3 * run.opencv_false) << "directions " << int{run.directions};
  }
}

}  // namespace
