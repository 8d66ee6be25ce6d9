// The correction engine's noise reduction (method 1 levels 1, 3, 5; method 2
// levels 1 to 5) and sharpening kernels over a 12 MP photo-like picture,
// line by line as their stages run them, beside OpenCV's bilateral filter
// (d 5 and 9) and a Gaussian blur with addWeighted. ms_per_MP is
// milliseconds per output megapixel on one core; peak_MB the process's peak
// resident memory. Tone and colour (beside cmsDoTransform) is in
// correction_prepare_bench, reader, writer and enlargement (beside memcpy and
// cv::resize) in enlarge_bench.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/image_correction_bench.h"
#include "spoolrenderer/imagecorrection/ec_noise.h"
#include "spoolrenderer/imagecorrection/ec_sharpen.h"

namespace {

// Times correction kernels on one synthetic picture that is built on first use and then shared by
// the benchmarks. The noise and sharpening cases go through Lines, which slides a window of row
// pointers down the picture, calls a prepare step on the first row and a filter step on each row.
// Their tables are made once per benchmark, while the kernel state is made anew in each iteration
// and so is part of the time. The OpenCV cases take the same pixels as a whole image.
constexpr int32_t kW = 4000, kH = 3000;

const std::vector<uint8_t>& Picture() {
  static const std::vector<uint8_t> px = [] {
    std::vector<uint8_t> p(static_cast<size_t>(kW) * kH * 3);
    // The fixed seed gives the same noise in each run, so results of different runs compare.
    std::mt19937 rng(1);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        uint8_t* q = p.data() + (static_cast<size_t>(y) * kW + x) * 3;
        // The bases reach at most 224, 170 and 179 and the noise adds -10 to 10, so values stay
        // within 120 to 234 and the clamp never changes one.
        const int base[3] = {200 + (x % 97) / 4, 150 + (y % 61) / 3, 130 + ((x + y) % 50)};
        for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(std::clamp(base[c] + int(rng() % 21) - 10, 0, 255));
      }
    return p;
  }();
  return px;
}

void Report(benchmark::State& state) {
  zelbench::MsPerMP(state, static_cast<double>(kW) * kH);
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  // ru_maxrss is in KiB on Linux. It is a high-water mark of the process, so a later benchmark
  // never shows less than an earlier one did.
  state.counters["peak_MB"] = static_cast<double>(use.ru_maxrss) / 1024.0;
}

// The width kW + 20 is also the capacity given to the noise and sharpening states; change them
// together.
struct Tables : zelbench::CorrectionTables {
  Tables(int32_t noise, int32_t filter2, int32_t sharpness)
      : zelbench::CorrectionTables(kW + 20, kH, noise, filter2, sharpness) {}
};

template <typename PrepareFn, typename FilterFn>
void Lines(int32_t window, std::vector<uint8_t>& out, PrepareFn prepare, FilterFn filter) {
  const std::vector<uint8_t>& in = Picture();
  std::vector<const uint8_t*> lines(window);
  const int32_t half = window / 2;
  for (int32_t y = 0; y < kH; ++y) {
    // Rows beyond the picture repeat the edge row. With window 5, y = 0 gets rows 0, 0, 0, 1, 2
    // and y = 2999 gets 2997, 2998, 2999, 2999, 2999.
    for (int32_t i = 0; i < window; ++i)
      lines[i] = in.data() + static_cast<size_t>(std::clamp(y - half + i, 0, kH - 1)) * kW * 3;
    ECFilterLine v{0, 8, kW, y, 0};
    // The state is prepared once per pass, from the first row's window, and must be ready before
    // the first filter call.
    if (y == 0) prepare(&v, lines.data());
    filter(&v, lines.data(), out.data() + static_cast<size_t>(y) * kW * 3);
  }
}

void BM_Noise(benchmark::State& state) {
  const int32_t method = static_cast<int32_t>(state.range(0)), level = static_cast<int32_t>(state.range(1));
  // Only the chosen method's level is passed on; the other method and sharpening get 0.
  Tables tables(method == 1 ? level : 0, method == 2 ? level : 0, 0);
  std::vector<uint8_t> out(Picture().size());
  for (auto _ : state) {
    ECNoiseState s{};
    s.tables = &tables.t;
    s.capacity = kW + 20;
    s.method = method;
    s.level = level;
    Lines(
        ECNoise_WindowLines(method, level), out,
        [&](const ECFilterLine* v, const uint8_t* const* l) {
          return method == 1 ? ECNoise_Prepare1(v, &s, l) : ECNoise_Prepare2(v, &s, l);
        },
        [&](const ECFilterLine* v, const uint8_t* const* l, uint8_t* o) {
          return method == 1 ? ECNoise_Filter1(v, &s, l, o) : ECNoise_Filter2(v, &s, l, o);
        });
    benchmark::DoNotOptimize(out.data());
  }
  Report(state);
}
BENCHMARK(BM_Noise)
    ->Args({1, 1})->Args({1, 3})->Args({1, 5})
    ->Args({2, 1})->Args({2, 2})->Args({2, 3})->Args({2, 4})->Args({2, 5})
    ->Unit(benchmark::kMillisecond);

void BM_Sharpen(benchmark::State& state) {
  Tables tables(0, 0, static_cast<int32_t>(state.range(0)));
  std::vector<uint8_t> out(Picture().size());
  ECParamBlock params{};
  for (auto _ : state) {
    ECSharpenState s{};
    ECSharpen_InitState(&tables.t, kW + 20, &s);
    Lines(
        5, out, [&](const ECFilterLine* v, const uint8_t* const* l) { return ECSharpen_Prepare(v, &s, l); },
        [&](const ECFilterLine* v, const uint8_t* const* l, uint8_t* o) {
          return ECSharpen_Line(v, &params, &s, l, o);
        });
    benchmark::DoNotOptimize(out.data());
  }
  Report(state);
}
BENCHMARK(BM_Sharpen)->Arg(10)->Arg(-10)->Unit(benchmark::kMillisecond);

#ifdef ZEL_BENCH_OPENCV
void BM_OpenCvBilateral(benchmark::State& state) {
  cv::setNumThreads(1);
  // The Mat wraps the shared picture without copying it. Its constructor takes a non-const
  // pointer, hence the cast; the pixels must only be read.
  const cv::Mat in(kH, kW, CV_8UC3, const_cast<uint8_t*>(Picture().data()));
  cv::Mat out;
  for (auto _ : state) {
    zelbench::OpenCvBilateral(in, out, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(out.data);
  }
  Report(state);
}
BENCHMARK(BM_OpenCvBilateral)->Arg(5)->Arg(9)->Unit(benchmark::kMillisecond);

void BM_OpenCvUnsharp(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat in(kH, kW, CV_8UC3, const_cast<uint8_t*>(Picture().data()));
  cv::Mat blur, out;
  for (auto _ : state) {
    zelbench::OpenCvUnsharp(in, blur, out);
    benchmark::DoNotOptimize(out.data);
  }
  Report(state);
}
BENCHMARK(BM_OpenCvUnsharp)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
