// The face detector beside OpenCV's cascade detector with the same cascade
// file, on the same images: detection quality first (faces found and false
// faces of both, side by side, printed before the timings), then
// milliseconds per sampling image for each kind of image.
//
// Images: the natural set of facemosaic (python3-skimage's photos and scenes,
// without faces and with face crops of lfw_subset.npy laid on them, some
// turned by quarter turns) at the sampling size. OpenCV's detectMultiScale
// runs with scale 1.1 and 3 neighbours; against a search of the four
// directions it runs on the four quarter turns of each image.
#include <benchmark/benchmark.h>

#include <cstdio>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "spoolrenderer/imagecorrection/face/ec_face.h"
#include "tools/facemosaic/natural_set.h"

namespace {

using facemosaic::Box;
using facemosaic::Image;
using facemosaic::Sample;
using facemosaic::Score;
using facemosaic::Count;

const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = [] {
    std::vector<Sample> s;
    if (!facemosaic::NaturalSet(ZEL_SKIMAGE_DATA, &s)) std::fprintf(stderr, "the natural set cannot be read\n");
    return s;
  }();
  return samples;
}

struct Settings {
  uint8_t directions, tilt, max_faces;
};
// The production presets (directions 15, tilt 2, at most 10 faces,
// threshold 300) and the upright search alone.
constexpr Settings kProduction = {15, 2, 10};
constexpr Settings kUpright = {1, 0, 10};

std::vector<Box> Ours(const Image& img, Settings set) {
  ECFaceHandle h{};
  std::vector<Box> out;
  if (ECFace_CreateRoot(&h) != 0 || ECFace_CreateDetector(&h) != 0 || ECFace_CreateResults(&h) != 0) return out;
  h.detector->threshold = 300;
  h.detector->min_size = 20;
  h.detector->max_size = 240;
  h.detector->max_faces = set.max_faces;
  h.detector->directions = set.directions;
  h.detector->tilt_search = set.tilt;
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

// OpenCV on the image turned by the quarter turns, its boxes turned back.
std::vector<Box> Theirs(const Image& img, bool four_directions) {
  cv::Mat bgr(img.height, img.width, CV_8UC3, const_cast<uint8_t*>(img.data.data()));
  cv::Mat gray;
  cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
  std::vector<Box> out;
  for (int q = 0; q < (four_directions ? 4 : 1); ++q) {
    cv::Mat turned = gray;
    if (q == 1) cv::rotate(gray, turned, cv::ROTATE_90_CLOCKWISE);
    if (q == 2) cv::rotate(gray, turned, cv::ROTATE_180);
    if (q == 3) cv::rotate(gray, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
    std::vector<cv::Rect> found;
    OpenCv().detectMultiScale(turned, found, 1.1, 3, 0, cv::Size(20, 20));
    for (const cv::Rect& r : found) {
      const int s = r.width;
      Box b{r.x, r.y, s};
      if (q == 1) b = {r.y, img.height - r.x - s, s};
      if (q == 2) b = {img.width - r.x - s, img.height - r.y - s, s};
      if (q == 3) b = {img.width - r.y - s, r.x, s};
      out.push_back(b);
    }
  }
  return out;
}

void Row(const char* name, const Score& s) {
  std::printf("  %-34s %3d of %3d faces (recall %.3f), %3d false faces (%d on faceless images)\n", name, s.found,
              s.faces, s.faces ? static_cast<double>(s.found) / s.faces : 0.0, s.false_faces, s.false_on_faceless);
}

void Quality() {
  Score upright, production, cv_upright, cv_four;
  int faceless = 0;
  for (const Sample& s : Samples()) {
    faceless += s.faces.empty();
    Count(s, Ours(s.image, kUpright), &upright);
    Count(s, Ours(s.image, kProduction), &production);
    Count(s, Theirs(s.image, false), &cv_upright);
    Count(s, Theirs(s.image, true), &cv_four);
  }
  std::printf("Detection quality over %zu natural images (%d without a face):\n", Samples().size(), faceless);
  Row("ours, upright search", upright);
  Row("OpenCV detectMultiScale, upright", cv_upright);
  Row("ours, production presets", production);
  Row("OpenCV, the four quarter turns", cv_four);
  auto ratios = [](const char* what, const Score& a, const Score& b) {
    const double recall = b.found ? static_cast<double>(a.found) / b.found : 0.0;
    const double fp = b.false_faces ? static_cast<double>(a.false_faces) / b.false_faces : a.false_faces ? 99.0 : 1.0;
    std::printf("  %s: recall %.3f of OpenCV's (goal >= 0.9), false faces %.2f times OpenCV's (goal <= 1.5)\n",
                what, recall, fp);
  };
  ratios("upright", upright, cv_upright);
  ratios("production", production, cv_four);
}

void Run(benchmark::State& state, bool with_faces, bool opencv) {
  std::vector<const Sample*> images;
  for (const Sample& s : Samples())
    if (s.faces.empty() != with_faces) images.push_back(&s);
  if (images.empty()) {
    state.SkipWithError("no images");
    return;
  }
  size_t n = 0;
  for (auto _ : state) {
    const Sample& s = *images[n++ % images.size()];
    benchmark::DoNotOptimize(opencv ? Theirs(s.image, false) : Ours(s.image, kUpright));
  }
}

void BM_OursFaces(benchmark::State& s) { Run(s, true, false); }
void BM_OursFaceless(benchmark::State& s) { Run(s, false, false); }
void BM_OpenCvFaces(benchmark::State& s) { Run(s, true, true); }
void BM_OpenCvFaceless(benchmark::State& s) { Run(s, false, true); }
BENCHMARK(BM_OursFaces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursFaceless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvFaces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvFaceless)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  Quality();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
