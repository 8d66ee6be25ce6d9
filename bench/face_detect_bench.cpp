// The face detector beside OpenCV's cascade detector with the same cascade
// file, on the same images: detection quality first (recall and false
// positives against the known faces, printed before the timings), then
// milliseconds per 320 x 240 image for each kind of image.
//
// Images: the mosaics facemosaic lays from the face crops of
// lfw_subset.npy (python3-skimage), 15 cells each (7 with faces, 6 without), and astronaut.png reduced to
// the sampling size by the engine's reducer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "spoolrenderer/imagecorrection/analysis/ec_sampling.h"
#include "spoolrenderer/imagecorrection/face/tests/ec_face_test_support.h"

namespace {

using facetest::Image;

struct Box {
  int left, top, side;
};

struct Sample {
  std::string name;
  int kind;  // 0 face mosaic, 1 non-face mosaic, 2 photo
  Image image;
  std::vector<Box> faces;
};

Image ReduceWithEngine(const Image& in, int w, int h) {
  Image out;
  out.width = w;
  out.height = h;
  out.channels = 3;
  out.data.assign(static_cast<size_t>(w) * h * 3, 0);
  ECSmpReducer r{};
  const ECSmpGeometry src = {in.width, in.height, EC_PIX_RGB24, 0, 0, 0, 0};
  const ECSmpGeometry dst = {w, h, EC_PIX_RGB24, 0, 0, 0, 0};
  if (ECSmp_ReducerInit(&r, &src, &dst) != 0 || ECSmp_ReducerAttach(&r, nullptr) != 0) return out;
  for (int y = 0; y < in.height; ++y)
    ECSmp_ReducerFeedLine(&r, &in.data[static_cast<size_t>(y) * in.width * 3], out.data.data(), y, 0, in.width,
                          nullptr);
  ECSmp_ReducerRelease(&r);
  return out;
}

const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = [] {
    std::vector<Sample> s;
    for (int m = 0; m < 13; ++m) {
      char name[32];
      std::snprintf(name, sizeof name, "/mosaic-%02d.png", m);
      Sample x{name + 1, m < 7 ? 0 : 1, {}, {}};
      if (!facetest::ReadPngBgr(std::string(ZEL_FACE_MOSAICS) + name, &x.image)) continue;
      for (int c = 0; c < 15; ++c)
        if (15 * m + c < 100) x.faces.push_back({(c % 5) * 64 + 8, (c / 5) * 64 + 8, 48});
      s.push_back(std::move(x));
    }
    std::ifstream boxes(ZEL_FACE_BOXES);
    std::string line;
    while (std::getline(boxes, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream in(line);
      std::string file;
      Box b{};
      int side_h = 0;
      in >> file >> b.left >> b.top >> b.side >> side_h;
      Image photo;
      if (!facetest::ReadPngBgr(std::string(ZEL_SKIMAGE_DATA) + "/" + file, &photo)) continue;
      // The sampling size: 320 x 240, or 240 x 320 for a tall photo, kept
      // within the aspect (a square photo becomes 240 x 240).
      const double f = std::min(320.0 / std::max(photo.width, photo.height), 240.0 / std::min(photo.width, photo.height));
      const int w = static_cast<int>(photo.width * f), h = static_cast<int>(photo.height * f);
      Sample x{file, 2, ReduceWithEngine(photo, w, h), {}};
      x.faces.push_back({static_cast<int>(b.left * f), static_cast<int>(b.top * f), static_cast<int>(b.side * f)});
      s.push_back(std::move(x));
    }
    return s;
  }();
  return samples;
}

std::vector<Box> Ours(const Image& img, uint8_t directions, uint8_t tilt) {
  ECFaceHandle h{};
  std::vector<Box> out;
  if (ECFace_CreateRoot(&h) != 0 || ECFace_CreateDetector(&h) != 0 || ECFace_CreateResults(&h) != 0) return out;
  h.detector->threshold = 300;
  h.detector->min_size = 20;
  h.detector->max_size = 240;
  h.detector->directions = directions;
  h.detector->tilt_search = tilt;
  if (ECFace_RunDetector(h.detector, img.data.data(), img.width, img.height, h.results) == 0)
    for (int i = 0; i < h.results->count; ++i) {
      const ECFaceEntry& f = h.results->faces[i];
      out.push_back({f.left, f.top, f.width});
    }
  ECFace_Release(&h);
  return out;
}

cv::CascadeClassifier& OpenCv() {
  static cv::CascadeClassifier c(ZEL_FACE_CASCADE);
  return c;
}

std::vector<Box> Theirs(const Image& img) {
  cv::Mat bgr(img.height, img.width, CV_8UC3, const_cast<uint8_t*>(img.data.data()));
  cv::Mat gray;
  cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
  std::vector<cv::Rect> found;
  OpenCv().detectMultiScale(gray, found, 1.1, 3, 0, cv::Size(20, 20));
  std::vector<Box> out;
  for (const cv::Rect& r : found) out.push_back({r.x, r.y, r.width});
  return out;
}

struct Score {
  int faces = 0, hits = 0, false_positives = 0, mosaic_faces = 0, mosaic_hits = 0;
};

void Count(const Sample& s, const std::vector<Box>& found, Score* score) {
  std::vector<bool> taken(s.faces.size(), false);
  for (const Box& d : found) {
    const int cx = d.left + d.side / 2, cy = d.top + d.side / 2;
    bool hit = false;
    for (size_t i = 0; i < s.faces.size(); ++i) {
      const Box& f = s.faces[i];
      // The face's cell (or box for a photo).
      const int margin = s.kind == 2 ? 0 : 8;
      const bool inside = cx >= f.left - margin && cx < f.left + f.side + margin && cy >= f.top - margin &&
                          cy < f.top + f.side + margin;
      if (inside && 2 * d.side >= f.side && d.side <= 2 * f.side && !taken[i]) {
        taken[i] = true;
        hit = true;
        break;
      }
    }
    if (!hit) ++score->false_positives;
  }
  for (bool t : taken) score->hits += t;
  score->faces += static_cast<int>(s.faces.size());
  if (s.kind != 2) {
    score->mosaic_faces += static_cast<int>(s.faces.size());
    for (bool t : taken) score->mosaic_hits += t;
  }
}

void Quality() {
  Score ours, full, theirs;
  for (const Sample& s : Samples()) {
    Count(s, Ours(s.image, 1, 0), &ours);
    Count(s, Ours(s.image, 15, 2), &full);
    Count(s, Theirs(s.image), &theirs);
  }
  auto recall = [](const Score& s) { return s.faces ? static_cast<double>(s.hits) / s.faces : 0.0; };
  std::printf("Detection quality over %zu images (%d faces):\n", Samples().size(), ours.faces);
  std::printf("  ours (upright):       recall %.3f (%d), false positives %d\n", recall(ours), ours.hits,
              ours.false_positives);
  std::printf("  ours (all settings):  recall %.3f (%d), false positives %d\n", recall(full), full.hits,
              full.false_positives);
  std::printf("  OpenCV detectMultiScale: recall %.3f (%d), false positives %d\n", recall(theirs), theirs.hits,
              theirs.false_positives);
  const double ratio = recall(theirs) > 0 ? recall(ours) / recall(theirs) : 0;
  const double fp = (ours.false_positives + 1.0) / (theirs.false_positives + 1.0);
  std::printf("  recall ratio %.3f (goal >= 0.9), false-positive ratio %.3f (goal <= 1.5)\n", ratio, fp);
  const double mosaic_recall = theirs.mosaic_faces ? static_cast<double>(theirs.mosaic_hits) / theirs.mosaic_faces : 0;
  if (mosaic_recall < 0.5) std::printf("  OpenCV's recall on the mosaics is %.3f: a weak anchor there\n", mosaic_recall);
}

void Run(benchmark::State& state, int kind, bool opencv) {
  std::vector<const Sample*> images;
  for (const Sample& s : Samples())
    if (s.kind == kind) images.push_back(&s);
  if (images.empty()) {
    state.SkipWithError("no images");
    return;
  }
  size_t n = 0;
  for (auto _ : state) {
    const Sample& s = *images[n++ % images.size()];
    benchmark::DoNotOptimize(opencv ? Theirs(s.image) : Ours(s.image, 1, 0));
  }
}

void BM_OursFaceMosaics(benchmark::State& s) { Run(s, 0, false); }
void BM_OursNonFaceMosaics(benchmark::State& s) { Run(s, 1, false); }
void BM_OursPhotos(benchmark::State& s) { Run(s, 2, false); }
void BM_OpenCvFaceMosaics(benchmark::State& s) { Run(s, 0, true); }
void BM_OpenCvNonFaceMosaics(benchmark::State& s) { Run(s, 1, true); }
void BM_OpenCvPhotos(benchmark::State& s) { Run(s, 2, true); }
BENCHMARK(BM_OursFaceMosaics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursNonFaceMosaics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursPhotos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvFaceMosaics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvNonFaceMosaics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvPhotos)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  Quality();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
