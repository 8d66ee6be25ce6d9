// Sampling a 24-megapixel photo through the engine (ECApi_Sample in 64-row
// bands), in milliseconds per source megapixel, and the same work step by
// step: reduction, statistics, face detection and photo check; beside
// OpenCV's area resize to 320 x 240 plus its cascade detector on the result.
// Then the calculation driver with the colour work on the sampled photo.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "spoolrenderer/imagecorrection/analysis/ec_face_info.h"
#include "spoolrenderer/imagecorrection/ec_api.h"
#include "spoolrenderer/imagecorrection/ec_calc_context.h"
#include "spoolrenderer/imagecorrection/ec_calc_driver.h"
#include "spoolrenderer/imagecorrection/ec_sampling_steps.h"

namespace {

// Measures photo sampling at three depths on one generated picture: through the engine's public
// calls, as separate steps on a parameter tree, and through OpenCV. A further benchmark samples
// once and then times only the calculation on the result. Engine calls return 0 for success, and
// rc carries the first failure past the remaining work to the cleanup, after which the benchmark
// is marked as failed. Handles are closed before the context they were created from, and tree
// nodes are released before their zone.
constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr int32_t kBand = 64;
constexpr double kMegapixels = kWidth * static_cast<double>(kHeight) / 1e6;

// Photo-like 8-bit RGB: sky, field, a warm disc, noise.
const std::vector<uint8_t>& Photo() {
  static const std::vector<uint8_t> img = [] {
    std::vector<uint8_t> v(static_cast<size_t>(kWidth) * kHeight * 3);
    uint32_t seed = 7;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        // The generator relies on unsigned wrap-around at 32 bits and has a fixed seed, so the
        // picture is the same in each run. The top four bits give noise from -8 to 7, one value
        // for all three channels of a pixel.
        seed = seed * 1664525u + 1013904223u;
        const int n = static_cast<int>(seed >> 28) - 8;
        uint8_t* p = &v[(static_cast<size_t>(y) * kWidth + x) * 3];
        const int dx = x - kWidth / 3, dy = y - kHeight / 3;
        // A disc of radius 666 around (2000, 1333). It ends just above row 2000, where the sky
        // gives way to the field, and takes precedence over the sky in the colours below.
        const bool disc = dx * dx + dy * dy < (kHeight / 6) * (kHeight / 6);
        const bool sky = y < kHeight / 2;
        // Red in the field rises from 60 at the left to 139 at the right. With the noise, the
        // channels stay within 42 to 242, so the clamps do not cut anything.
        p[0] = static_cast<uint8_t>(std::clamp((disc ? 235 : sky ? 80 : 60 + x * 80 / kWidth) + n, 0, 255));
        p[1] = static_cast<uint8_t>(std::clamp((disc ? 170 : sky ? 140 : 120) + n, 0, 255));
        p[2] = static_cast<uint8_t>(std::clamp((disc ? 70 : sky ? 230 - y * 60 / kHeight : 50) + n, 0, 255));
      }
    return v;
  }();
  return img;
}

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

void BM_EngineSample(benchmark::State& state) {
  const std::vector<uint8_t>& img = Photo();
  const ECSettings settings{56, 0, 6, 0, 0, 0, {0, 0, 0, 1, 0, 0}};
  int rc = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Null until created, so the cleanup closes only what exists.
    ECContext* context = nullptr;
    ECHandle* handle = nullptr;
    rc = ECApi_OpenContext(0, 1, &settings, nullptr, &context);
    if (rc == 0) rc = ECApi_Create(context, nullptr, &handle);
    ECImageDesc src{kWidth, kHeight, 24, 1, kWidth * 3, {0, 0, 0}};
    ECImageDesc dst = src;
    // The resolution is passed with 300 in the upper 16 bits.
    int32_t resolution = 300 << 16, m[4], factor = 0;
    if (rc == 0)
      rc = ECApi_Process(handle, 0, &src, &dst, &resolution, 0, &m[0], &m[1], &m[2], &m[3], &factor, 0, 0);
    state.ResumeTiming();
    for (int32_t y = 0; rc == 0 && y < kHeight; y += kBand) {
      // 4000 rows make 62 full bands and a last one of 32 rows, starting at row 3968.
      const int32_t rows = std::min(kBand, kHeight - y);
      const ECImageDesc band{kWidth, rows, 24, 1, kWidth * 3, {0, 0, 0}};
      // The last argument is true only for the final band: 3968 + 64 reaches 4000, while 3904 + 64
      // does not.
      rc = ECApi_Sample(handle, 0, y, &band, img.data() + static_cast<size_t>(y) * kWidth * 3, y + kBand >= kHeight);
    }
    state.PauseTiming();
    if (handle) ECApi_Close(handle);
    if (context) ECApi_CloseContext(context);
    // Timing is resumed before the check below so that each pause has its match even when the loop
    // is left.
    state.ResumeTiming();
    if (rc != 0) break;
  }
  if (rc != 0) {
    state.SkipWithError("sampling failed");
  }
  // The rate is megapixels per second, and inverting it gives seconds per megapixel: 0.48 s for an
  // iteration is shown as 0.02.
  state.counters["per_MP"] =
      benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineSample)->Unit(benchmark::kMillisecond);

// The same steps called one by one, each timed.
void BM_EngineSampleSteps(benchmark::State& state) {
  const std::vector<uint8_t>& img = Photo();
  double reduce = 0, stats = 0, detect = 0, check = 0;
  int rc = 0;
  for (auto _ : state) {
    ECZone* zone = ECMem_ZoneCreate();
    ECParamNode* root = ECParam_NewNode(zone, "Root");
    ECImageInfo info{};
    info.width = info.width2 = kWidth;
    info.height = info.height2 = kHeight;
    info.bits_per_channel = 8;
    ECParamBlock params{nullptr, root, {}};
    ECSamplingHolder holder{};
    auto t0 = std::chrono::steady_clock::now();
    // Has to precede the sampling of lines, which works on the same params and holder.
    rc = ECInfo_WriteBasicInfo(&info, &params, &holder);
    ECImageInfo band = info;
    for (int32_t y = 0; rc == 0 && y < kHeight; ++y)
      rc = ECInfo_SampleLine(&band, &params, &holder, img.data() + static_cast<size_t>(y) * kWidth * 3, y);
    auto t1 = std::chrono::steady_clock::now();
    // Statistics without the faces, then the faces on the same sampling image.
    ECParamNode* sampling = ECParam_Find(root, ".Sampling");
    ECParamNode* faces = sampling ? ECParam_ChildByName(sampling, "FaceInfo") : nullptr;
    // The measurement would otherwise include the faces, so their node is taken out of the tree
    // for its duration. The extra reference keeps the node alive while it has no parent.
    if (faces) ECMem_Retain(faces);
    if (faces) ECParam_RemoveChild(sampling, faces);
    if (rc == 0) rc = ECSampling_Measure(holder.object, root);
    auto t2 = std::chrono::steady_clock::now();
    if (faces) {
      // Puts the node back before detection and gives up the extra reference. This falls into the
      // detection time.
      ECParam_AddChild(sampling, faces);
      ECParam_Release(faces);
    }
    if (rc == 0)
      ECFace_Detect(root, static_cast<int32_t>(holder.object->sampling_width),
                    static_cast<int32_t>(holder.object->sampling_height), EC_FACE_ORDER_RGB, holder.object->image);
    auto t3 = std::chrono::steady_clock::now();
    ECCalcContext calc{};
    // A failed preparation only skips the computation; it leaves rc alone and does not end the
    // benchmark.
    if (rc == 0 && ECCalc_Prepare(root, &calc) == 0) ECCalc_Compute(&calc);
    ECCalc_Release(&calc);
    auto t4 = std::chrono::steady_clock::now();
    reduce += Ms(t0, t1);
    stats += Ms(t1, t2);
    detect += Ms(t2, t3);
    check += Ms(t3, t4);
    // The object may be missing if an earlier step failed. It is ended first and its memory freed
    // after that.
    if (holder.object) {
      ECSampling_End(holder.object);
      ECMem_Free(holder.object);
    }
    ECParam_Release(root);
    ECMem_ZoneDestroy(zone);
    // Checked after the cleanup, so a failed round releases its tree and zone too.
    if (rc != 0) break;
  }
  if (rc != 0) state.SkipWithError("sampling failed");
  const double n = static_cast<double>(state.iterations());
  // Milliseconds per megapixel, unlike the seconds of per_MP above: 480 ms per image gives 20. The
  // other three counters are milliseconds per image.
  state.counters["reduce_per_MP"] = reduce / n / kMegapixels;
  state.counters["stats_ms"] = stats / n;
  state.counters["detect_ms"] = detect / n;
  state.counters["check_ms"] = check / n;
}
BENCHMARK(BM_EngineSampleSteps)->Unit(benchmark::kMillisecond)->UseRealTime();

// The calculation driver with the colour work, per image, on the tree of the
// same photo sampled once through the engine.
void BM_CalcRun(benchmark::State& state) {
  const std::vector<uint8_t>& img = Photo();
  const ECSettings settings{56, 0, 6, 0, 0, 0, {0, 0, 0, 1, 0, 0}};
  ECContext* context = nullptr;
  ECHandle* handle = nullptr;
  int rc = ECApi_OpenContext(0, 1, &settings, nullptr, &context);
  if (rc == 0) rc = ECApi_Create(context, nullptr, &handle);
  ECImageDesc src{kWidth, kHeight, 24, 1, kWidth * 3, {0, 0, 0}};
  ECImageDesc dst = src;
  int32_t resolution = 300 << 16, m[4], factor = 0;
  if (rc == 0) rc = ECApi_Process(handle, 0, &src, &dst, &resolution, 0, &m[0], &m[1], &m[2], &m[3], &factor, 0, 0);
  // Sampling runs once, outside the timed loop; the rounds below all work on the tree it leaves in
  // handle->params.
  for (int32_t y = 0; rc == 0 && y < kHeight; y += kBand) {
    const int32_t rows = std::min(kBand, kHeight - y);
    const ECImageDesc band{kWidth, rows, 24, 1, kWidth * 3, {0, 0, 0}};
    rc = ECApi_Sample(handle, 0, y, &band, img.data() + static_cast<size_t>(y) * kWidth * 3, y + kBand >= kHeight);
  }
  for (auto _ : state) {
    // Catches a failed setup before the first calculation as well as a failure in the round
    // before.
    if (rc != 0) break;
    ECManualParams manual{};
    ECColorWork work{};
    const ECSamplingResults results{};
    rc = ECCalc_Run(nullptr, &handle->info, &handle->options, &results, &handle->params, &manual, &work, nullptr, 0);
    // Released in each round, also after a failure, because the next round starts with an empty
    // work record.
    ECColor_ReleaseWork(&work);
  }
  if (handle) ECApi_Close(handle);
  if (context) ECApi_CloseContext(context);
  if (rc != 0) state.SkipWithError("calculation failed");
}
BENCHMARK(BM_CalcRun)->Unit(benchmark::kMillisecond);

void BM_OpenCvResizeAndDetect(benchmark::State& state) {
  // Loaded once, outside the timed loop.
  static cv::CascadeClassifier cascade(ZEL_FACE_CASCADE);
  cv::Mat src(kHeight, kWidth, CV_8UC3, const_cast<uint8_t*>(Photo().data()));
  cv::Mat small, gray;
  std::vector<cv::Rect> found;
  for (auto _ : state) {
    // The 3:2 photo is squeezed into 4:3: 18.75 source pixels become one across and about 16.7
    // down, so the disc arrives about 71 wide and 80 high.
    cv::resize(src, small, cv::Size(320, 240), 0, 0, cv::INTER_AREA);
    cv::cvtColor(small, gray, cv::COLOR_RGB2GRAY);
    // The smallest face searched for is 20 x 20 in the reduced picture, about 375 x 333 pixels in
    // the photo.
    cascade.detectMultiScale(gray, found, 1.1, 3, 0, cv::Size(20, 20));
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["per_MP"] =
      benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OpenCvResizeAndDetect)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
