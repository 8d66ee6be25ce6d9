// Scene sampling of the image correction engine: the reduction of a
// 24-megapixel RGB24 or RGB48 photo into the 320 x 240 sampling image, fed
// line by line, in milliseconds per source megapixel (counter per_MP), beside
// OpenCV's area resize of the same photo; and the statistics of an
// engine-like configuration per sampling image, beside OpenCV's HSV
// conversion with 5 x 5 area histograms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "spoolrenderer/imagecorrection/analysis/ec_sampling.h"
#include "spoolrenderer/imagecorrection/analysis/tests/ec_smp_driver.h"
#include "spoolrenderer/imagecorrection/ec_calc_context.h"

#ifdef ZEL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;

// Photo-like 8-bit RGB: gradients, a disc, noise.
const std::vector<uint8_t>& Photo8() {
  // Built on first use and kept for the later benchmarks: 6000 x 4000 x 3 is 72 million bytes.
  static const std::vector<uint8_t> img = [] {
    std::vector<uint8_t> v(static_cast<size_t>(kWidth) * kHeight * 3);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        // Unsigned arithmetic wraps, so the sequence is the same in each run. The top four bits, 0
        // to 15, become noise from -8 to 7.
        seed = seed * 1664525u + 1013904223u;
        const int noise = static_cast<int>(seed >> 28) - 8;
        uint8_t* p = &v[(static_cast<size_t>(y) * kWidth + x) * 3];
        const int dx = x - kWidth / 3, dy = y - kHeight / 3;
        // The disc has its centre at (2000, 1333) and a radius of 666. Comparing squares avoids a
        // root, and the largest sum, about 23 million, fits an int.
        const bool disc = dx * dx + dy * dy < (kHeight / 6) * (kHeight / 6);
        // Red rises from 0 to 199 across the photo. Without the clamp, noise of -8 at the left
        // edge would wrap round to 248.
        p[0] = static_cast<uint8_t>(std::clamp((disc ? 240 : x * 200 / kWidth) + noise, 0, 255));
        p[1] = static_cast<uint8_t>(std::clamp((disc ? 170 : y * 220 / kHeight) + noise, 0, 255));
        p[2] = static_cast<uint8_t>(std::clamp((disc ? 60 : 230 - y * 150 / kHeight) + noise, 0, 255));
      }
    return v;
  }();
  return img;
}

const std::vector<uint16_t>& Photo16() {
  static const std::vector<uint16_t> img = [] {
    const std::vector<uint8_t>& p = Photo8();
    std::vector<uint16_t> v(p.size());
    // The factor 257 spreads a byte over 16 bits, and the index varies the low part. The brightest
    // byte of Photo8 is 247, so the largest value possible is 247 x 257 + 255 = 63,734, which
    // fits.
    for (size_t i = 0; i < p.size(); ++i) v[i] = static_cast<uint16_t>(p[i] * 257 + (i & 0xFF));
    return v;
  }();
  return img;
}

void SetPerMp(benchmark::State& state) {
  const double mp = static_cast<double>(kWidth) * kHeight / 1e6;
  // The megapixels of one pass are scaled by the number of passes and divided by the time; the
  // inversion turns that into time per megapixel. A pass of 48 ms gives 48 / 24 = 2 ms.
  state.counters["per_MP"] =
      benchmark::Counter(mp, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Reduce(benchmark::State& state) {
  const bool wide = state.range(0) == 48;
  const uint8_t* pixels = wide ? reinterpret_cast<const uint8_t*>(Photo16().data()) : Photo8().data();
  // Three samples of two bytes or of one, so a line is 36,000 or 18,000 bytes, with no padding
  // between lines.
  const size_t stride = static_cast<size_t>(kWidth) * (wide ? 6 : 3);
  std::vector<uint8_t> target(320 * 240 * 3);
  const ECSmpGeometry src{kWidth, kHeight, wide ? uint32_t(EC_PIX_RGB48) : uint32_t(EC_PIX_RGB24), 0, 0, 0, 0};
  const ECSmpGeometry dst{320, 240, EC_PIX_RGB24, 0, 0, 0, 0};
  for (auto _ : state) {
    // Each pass reduces a whole photo with a newly initialised reducer, so the set-up is timed
    // along with the lines.
    ECSmpReducer r;
    if (ECSmp_ReducerInit(&r, &src, &dst) != 0 || ECSmp_ReducerAttach(&r, nullptr) != 0) {
      state.SkipWithError("reducer refused");
      return;
    }
    int used = 0;
    // Lines go in from top to bottom. Calls that return 1 are counted, and the count is handed to
    // DoNotOptimize so that the results stay in use.
    for (int32_t y = 0; y < kHeight; ++y)
      used += ECSmp_ReducerFeedLine(&r, pixels + y * stride, target.data(), y, 0, kWidth, nullptr) == 1;
    benchmark::DoNotOptimize(used);
    benchmark::DoNotOptimize(target.data());
  }
  SetPerMp(state);
}
BENCHMARK(BM_Reduce)->ArgName("bits")->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond);

#ifdef ZEL_BENCH_OPENCV
void BM_OpenCvInterArea(benchmark::State& state) {
  const bool wide = state.range(0) == 48;
  // The matrix wraps the photo's own memory without copying it. The constructor wants a non-const
  // pointer, though resize only reads its source.
  cv::Mat src = wide ? cv::Mat(kHeight, kWidth, CV_16UC3, const_cast<uint16_t*>(Photo16().data()))
                     : cv::Mat(kHeight, kWidth, CV_8UC3, const_cast<uint8_t*>(Photo8().data()));
  cv::Mat dst;
  for (auto _ : state) {
    // With the target size given, the zero factors are worked out from it: 18.75 source pixels
    // across and about 16.7 down for each target pixel.
    cv::resize(src, dst, cv::Size(320, 240), 0, 0, cv::INTER_AREA);
    benchmark::DoNotOptimize(dst.data);
  }
  SetPerMp(state);
}
BENCHMARK(BM_OpenCvInterArea)->ArgName("bits")->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond);
#endif

// The sampling image of the photo, made once.
const std::vector<uint8_t>& SamplingImage() {
  // Reduced from Photo8 with the geometry that BM_Reduce uses for 24 bits, so the statistics work
  // on an image that the reducer made.
  static const std::vector<uint8_t> img = [] {
    std::vector<uint8_t> t(320 * 240 * 3);
    const ECSmpGeometry src{kWidth, kHeight, EC_PIX_RGB24, 0, 0, 0, 0};
    const ECSmpGeometry dst{320, 240, EC_PIX_RGB24, 0, 0, 0, 0};
    ECSmpReducer r;
    ECSmp_ReducerInit(&r, &src, &dst);
    for (int32_t y = 0; y < kHeight; ++y)
      ECSmp_ReducerFeedLine(&r, Photo8().data() + static_cast<size_t>(y) * kWidth * 3, t.data(), y, 0, kWidth,
                            nullptr);
    return t;
  }();
  return img;
}

// Configuration reading, every statistic and every writer of one sampling image.
void BM_Statistics(benchmark::State& state) {
  const std::vector<uint8_t>& image = SamplingImage();
  for (auto _ : state) {
    // Building the parameter tree is left out of the time. Each pass gets a new zone and tree, so
    // no results carry over from the pass before.
    state.PauseTiming();
    ECZone* zone = ECMem_ZoneCreate();
    ECParamNode* root = ECParam_NewNode(zone, "Root");
    ECParam_SetUInt(root, ".BasicInfo.ImageWidth", 320);
    ECParam_SetUInt(root, ".BasicInfo.ImageHeight", 240);
    ECParamEntry text[] = {{".BasicInfo.PixelFormat", EC_NODE_TEXT, {const_cast<char*>("RGB24")}},
                           {nullptr, 0, {nullptr}}};
    ECParam_WriteTable(zone, root, text);
    ecsmp_test::WriteEngineLikeConfig(root);
    state.ResumeTiming();
    int rc;
    {
      // The inner scope destroys the sampling object while the tree and the zone still exist, and
      // while the clock runs.
      ecsmp_test::Sampling s;
      rc = s.Prepare(root);
      if (rc == 0) {
        // Comes after Prepare and before Run, which works on this image. The copy needs s.image to
        // hold at least 320 x 240 x 3 = 230,400 bytes.
        std::copy(image.begin(), image.end(), s.image.begin());
        rc = s.Run(root);
      }
    }
    state.PauseTiming();
    // The tree was created in the zone, so it is released before the zone is destroyed.
    ECParam_Release(root);
    ECMem_ZoneDestroy(zone);
    state.ResumeTiming();
    if (rc != 0) {
      state.SkipWithError("sampling run failed");
      return;
    }
  }
}
BENCHMARK(BM_Statistics)->Unit(benchmark::kMillisecond);

// Calculation over the statistics of the same sampling image: preparing the
// context, the photo check, the scene decision with the calculators and the
// result tree, and the release. The calculators run even when the check
// turns the image down, so that all of them are timed.
void BM_Calculation(benchmark::State& state) {
  const std::vector<uint8_t>& image = SamplingImage();
  ECZone* zone = ECMem_ZoneCreate();
  ECParamNode* root = ECParam_NewNode(zone, "Root");
  ECParam_SetUInt(root, ".BasicInfo.ImageWidth", 320);
  ECParam_SetUInt(root, ".BasicInfo.ImageHeight", 240);
  ECParamEntry text[] = {{".BasicInfo.PixelFormat", EC_NODE_TEXT, {const_cast<char*>("RGB24")}},
                         {nullptr, 0, {nullptr}}};
  ECParam_WriteTable(zone, root, text);
  ecsmp_test::WriteEngineLikeConfig(root);
  int rc;
  {
    // Sampling runs once, before the timed loop. The object is gone when the scope ends, and the
    // calculation then works from root.
    ecsmp_test::Sampling s;
    rc = s.Prepare(root);
    if (rc == 0) {
      std::copy(image.begin(), image.end(), s.image.begin());
      rc = s.Run(root);
    }
  }
  for (auto _ : state) {
    // A failed sampling run leaves the loop at once, so that the tree and the zone are still freed
    // before the error is reported.
    if (rc != 0) break;
    ECCalcContext ctx{};
    rc = ECCalc_Prepare(root, &ctx);
    if (rc != 0) break;
    // Has to stand between Compute and WriteResults, since it overrides the verdict that the first
    // left in the summary before the second runs.
    if (ECCalc_Compute(&ctx) != 0) ctx.summary->correctable = 1;
    if (!ECCalc_WriteResults(&ctx, root)) rc = -1;
    ECCalc_Release(&ctx);
    // One zone serves all the passes, so the sweep belongs to each pass and follows the release of
    // its context.
    ECMem_Sweep(zone);
  }
  ECParam_Release(root);
  ECMem_ZoneDestroy(zone);
  if (rc != 0) state.SkipWithError("calculation failed");
}
BENCHMARK(BM_Calculation)->Unit(benchmark::kMillisecond);

#ifdef ZEL_BENCH_OPENCV
void BM_OpenCvHsvHistograms(benchmark::State& state) {
  cv::Mat rgb(240, 320, CV_8UC3, const_cast<uint8_t*>(SamplingImage().data()));
  cv::Mat hsv;
  const int channels[] = {0};
  const int bins[] = {256};
  const float range[] = {0, 256};
  const float* ranges[] = {range};
  for (auto _ : state) {
    // The FULL variant scales hue to the whole byte range instead of 0 to 179, so one 256-bin
    // range suits all three channels.
    cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV_FULL);
    for (int ay = 0; ay < 5; ++ay)
      for (int ax = 0; ax < 5; ++ax) {
        // A view into hsv and not a copy. Five by five areas of 64 x 48 cover the 320 x 240 image
        // exactly, and three channels each make 75 histograms a pass.
        cv::Mat area = hsv(cv::Rect(ax * 64, ay * 48, 64, 48));
        for (int c = 0; c < 3; ++c) {
          cv::Mat hist;
          const int ch[] = {c};
          cv::calcHist(&area, 1, ch, cv::Mat(), hist, 1, bins, ranges);
          benchmark::DoNotOptimize(hist.data);
        }
      }
    (void)channels;
  }
}
BENCHMARK(BM_OpenCvHsvHistograms)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
