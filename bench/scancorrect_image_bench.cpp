// The scanner libraries' image primitives on a synthetic 8-bit A4 chart scan
// at 720 and 1440 dpi (about 50 and 200 megapixels): rotation by 0.3 degrees
// in the nearest, bilinear and table modes, resizing by 0.97 in both modes,
// row and column averages, beside a plain memcpy of the picture and, when
// OpenCV is there, its warpAffine and resize (nearest and linear, one
// thread). Counters: megapixels per second of the output (Mpix_per_s), the
// peak resident size during one run (peak_MB) and the size of the pictures
// alive at once (pictures_MB).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "scancorrect/common/bmp_file.h"

#ifdef ZEL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

using scancorrect::CBmpFile;

namespace {

constexpr double kAngle = 0.3 * std::numbers::pi / 180;
constexpr double kScale = 0.97;

struct Scan {
  std::uint32_t width, height;
};
// A4 (210 x 297 mm) at 720 and 1440 dpi.
constexpr Scan kScans[] = {{5953, 8419}, {11906, 16838}};

// A chart-like scan: white paper, grey patches, thin dark lines, noise.
// Only one scan is kept at a time.
CBmpFile& Picture(int which) {
  static std::unique_ptr<CBmpFile> pictures[2];
  if (!pictures[which]) {
    pictures[1 - which].reset();
    const Scan s = kScans[which];
    auto p = std::make_unique<CBmpFile>();
    if (p->Create(s.width, s.height, 0) != scancorrect::kBmpOk) std::abort();
    std::uint32_t seed = 2463534242u;
    for (std::uint32_t y = 0; y < s.height; ++y) {
      std::uint8_t* row = p->GetPixelAddress(0, y);
      for (std::uint32_t x = 0; x < s.width; ++x) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        int v = ((x / 300 + y / 300) & 1) ? 235 : 40 + static_cast<int>((x / 300) % 8) * 25;
        if (x % 600 < 3 || y % 600 < 3) v = 15;
        row[x] = static_cast<std::uint8_t>(std::clamp(v + static_cast<int>(seed >> 29) - 4, 0, 255));
      }
    }
    pictures[which] = std::move(p);
  }
  return *pictures[which];
}

double PictureMB(std::uint64_t w, std::uint64_t h) { return static_cast<double>(((w + 3) & ~3ull) * h) / (1 << 20); }

// Peak resident size since the last reset, in MB.
void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}
double StatusMB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key))) / 1024;
  return 0;
}

// What one run added to the resident size at its peak, plus the source:
// the memory of the pictures alive at once, as the process holds it.
class PeakProbe {
 public:
  explicit PeakProbe(double source_mb) : source_mb_(source_mb) {
    ResetPeak();
    before_ = StatusMB("VmRSS:");
  }
  double MB() const { return StatusMB("VmHWM:") - before_ + source_mb_; }

 private:
  double source_mb_, before_;
};

void Report(benchmark::State& state, double out_pixels, double pictures_mb, double peak_mb) {
  state.counters["Mpix_per_s"] =
      benchmark::Counter(out_pixels * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
  state.counters["pictures_MB"] = pictures_mb;
  state.counters["peak_MB"] = peak_mb;
}

template <class Make>
void RunPrimitive(benchmark::State& state, Make make) {
  CBmpFile& src = Picture(static_cast<int>(state.range(0)));
  const double src_mb = PictureMB(src.GetWidth(), static_cast<std::uint32_t>(src.GetHeight()));
  double out_pixels = 0, out_mb = 0, peak = 0;
  for (auto _ : state) {
    const PeakProbe probe(src_mb);
    CBmpFile* out = make(src);
    if (out == nullptr) {
      state.SkipWithError("no picture");
      return;
    }
    peak = std::max(peak, probe.MB());
    out_pixels = static_cast<double>(out->GetWidth()) * out->GetHeight();
    out_mb = PictureMB(out->GetWidth(), static_cast<std::uint32_t>(out->GetHeight()));
    out->Close();
    delete out;
  }
  Report(state, out_pixels, src_mb + out_mb, peak);
}

void BM_Rotate(benchmark::State& state) {
  const auto mode = static_cast<std::uint32_t>(state.range(1));
  RunPrimitive(state, [mode](CBmpFile& src) { return src.CreateRotateImage(kAngle, mode); });
}

void BM_Scale(benchmark::State& state) {
  const auto mode = static_cast<std::uint32_t>(state.range(1));
  RunPrimitive(state, [mode](CBmpFile& src) {
    return src.CreateScaleImage(static_cast<std::uint32_t>(src.GetWidth() * kScale),
                                static_cast<std::uint32_t>(src.GetHeight() * kScale), mode);
  });
}

// Averages report source megapixels per second.
void BM_Average(benchmark::State& state) {
  const bool rows = state.range(1) != 0;
  CBmpFile& src = Picture(static_cast<int>(state.range(0)));
  const std::uint32_t w = src.GetWidth(), h = static_cast<std::uint32_t>(src.GetHeight());
  for (auto _ : state) {
    CBmpFile* out = rows ? src.CreateVertAverageImage(0, 0, w, h) : src.CreateHorzAverageImage(0, 0, w, h);
    benchmark::DoNotOptimize(out->GetPixelHead());
    out->Close();
    delete out;
  }
  Report(state, static_cast<double>(w) * h, PictureMB(w, h), 0);
}

void BM_Memcpy(benchmark::State& state) {
  CBmpFile& src = Picture(static_cast<int>(state.range(0)));
  const std::size_t bytes = std::size_t{src.GetLineBytes()} * static_cast<std::uint32_t>(src.GetHeight());
  std::vector<std::uint8_t> dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.GetPixelHead(), bytes);
    benchmark::ClobberMemory();
  }
  Report(state, static_cast<double>(src.GetWidth()) * src.GetHeight(),
         2 * PictureMB(src.GetWidth(), static_cast<std::uint32_t>(src.GetHeight())), 0);
}

#ifdef ZEL_BENCH_OPENCV
cv::Mat AsMat(CBmpFile& img) {
  // Rows bottom-up: a top-down view with a negative step is not allowed,
  // so the benchmark takes the rows as they lie (only speed is compared).
  return cv::Mat(img.GetHeight(), static_cast<int>(img.GetWidth()), CV_8UC1, img.GetPixelHead(),
                 img.GetLineBytes());
}

void BM_OpenCvWarp(benchmark::State& state) {
  cv::setNumThreads(1);
  CBmpFile& src = Picture(static_cast<int>(state.range(0)));
  const cv::Mat in = AsMat(src);
  const double W = src.GetWidth(), H = static_cast<std::uint32_t>(src.GetHeight());
  const cv::Size out_size(static_cast<int>(std::fabs(W * std::cos(kAngle)) + std::fabs(H * std::sin(kAngle))),
                          static_cast<int>(std::fabs(H * std::cos(kAngle)) + std::fabs(W * std::sin(kAngle))));
  cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(static_cast<float>(W / 2), static_cast<float>(H / 2)),
                                      kAngle * 180 / std::numbers::pi, 1.0);
  m.at<double>(0, 2) += (out_size.width - W) / 2;
  m.at<double>(1, 2) += (out_size.height - H) / 2;
  const int flags = state.range(1) ? cv::INTER_LINEAR : cv::INTER_NEAREST;
  double peak = 0;
  for (auto _ : state) {
    const PeakProbe probe(PictureMB(src.GetWidth(), src.GetHeight()));
    cv::Mat out;
    cv::warpAffine(in, out, m, out_size, flags, cv::BORDER_CONSTANT, cv::Scalar(255));
    peak = std::max(peak, probe.MB());
  }
  Report(state, static_cast<double>(out_size.area()), PictureMB(src.GetWidth(), src.GetHeight()) +
                                                           PictureMB(out_size.width, out_size.height),
         peak);
}

void BM_OpenCvResize(benchmark::State& state) {
  cv::setNumThreads(1);
  CBmpFile& src = Picture(static_cast<int>(state.range(0)));
  const cv::Mat in = AsMat(src);
  const cv::Size out_size(static_cast<int>(src.GetWidth() * kScale), static_cast<int>(src.GetHeight() * kScale));
  const int flags = state.range(1) ? cv::INTER_LINEAR : cv::INTER_NEAREST;
  double peak = 0;
  for (auto _ : state) {
    const PeakProbe probe(PictureMB(src.GetWidth(), src.GetHeight()));
    cv::Mat out;
    cv::resize(in, out, out_size, 0, 0, flags);
    peak = std::max(peak, probe.MB());
  }
  Report(state, static_cast<double>(out_size.area()), PictureMB(src.GetWidth(), src.GetHeight()) +
                                                           PictureMB(out_size.width, out_size.height),
         peak);
}
#endif

// Arguments: scan (0: 720 dpi, 1: 1440 dpi), then the mode.
void Scans(benchmark::internal::Benchmark* b, std::initializer_list<int> modes) {
  for (int scan : {0, 1})
    for (int mode : modes) b->Args({scan, mode});
  b->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_Memcpy)->Apply([](auto* b) { Scans(b, {0}); });
BENCHMARK(BM_Rotate)->Apply([](auto* b) { Scans(b, {2, 0, 3}); });
BENCHMARK(BM_Scale)->Apply([](auto* b) { Scans(b, {2, 0}); });
BENCHMARK(BM_Average)->Apply([](auto* b) { Scans(b, {0, 1}); });
#ifdef ZEL_BENCH_OPENCV
// Mode 0 nearest, 1 linear.
BENCHMARK(BM_OpenCvWarp)->Apply([](auto* b) { Scans(b, {0, 1}); });
BENCHMARK(BM_OpenCvResize)->Apply([](auto* b) { Scans(b, {0, 1}); });
#endif

BENCHMARK_MAIN();
