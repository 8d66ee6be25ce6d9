#pragma once
// What the image correction engine's benchmarks share: the per-megapixel
// counter, correction tables made for one noise level or sharpening amount,
// and the references beside the engine (a plain copy in bands, LittleCMS's
// precalculated 17-point device link, OpenCV's bilateral filter, Gaussian
// unsharp mask and cubic resize; OpenCV parts with ZEL_BENCH_OPENCV).
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "spoolrenderer/imagecorrection/analysis/tests/ec_xform_fixture.h"
#include "spoolrenderer/imagecorrection/ec_correction.h"

#ifdef ZEL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace zelbench {

// Milliseconds per megapixel of `pixels` handled in each iteration.
inline void MsPerMP(benchmark::State& state, double pixels, const char* name = "ms_per_MP") {
  // Rate of (megapixels / 1000) per second, inverted.
  state.counters[name] = benchmark::Counter(pixels / 1e6 / 1000.0,
                                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Correction tables with their filter buffers for lines of `width` pixels
// (method 1 level `noise`, method 2 level `filter2`, sharpening amount).
struct CorrectionTables {
  ECCorrectionTables t{};
  int rc = -1;
  CorrectionTables(int32_t width, int32_t height, int32_t noise, int32_t filter2, int32_t sharpness) {
    ECCorrectionImage image{8, 0, width, height, width, height};
    ECGridOptions grid{};
    ECManualParams manual{};
    manual.noise_level = noise;
    manual.filter2_level = static_cast<uint8_t>(filter2);
    manual.sharpness = sharpness;
    rc = EC_BuildCorrectionTables(&image, &grid, &manual, &t);
  }
  ~CorrectionTables() { EC_FreeCorrectionTables(&t); }
  CorrectionTables(const CorrectionTables&) = delete;
  CorrectionTables& operator=(const CorrectionTables&) = delete;
};

// `rows` lines of `line_bytes` copied into `band` (room for `band_rows`
// lines) one band at a time.
inline void CopyInBands(const uint8_t* source, size_t line_bytes, int32_t rows, int32_t band_rows, uint8_t* band) {
  for (int32_t y = 0; y < rows; y += band_rows) {
    const int32_t n = std::min(band_rows, rows - y);
    std::memcpy(band, source + static_cast<size_t>(y) * line_bytes, line_bytes * static_cast<size_t>(n));
    benchmark::ClobberMemory();
  }
}

// LittleCMS's precalculated 17-point device link between matrix-shaper
// profiles (by default sRGB to Adobe RGB, the engine's matrices), 8-bit RGB.
struct LittleCmsLink {
  cmsHPROFILE from = nullptr, to = nullptr;
  cmsHTRANSFORM transform = nullptr;
  explicit LittleCmsLink(const double* source = ec_xform_fixture::kSRGBD50,
                         const double* target = ec_xform_fixture::kAdobeD50)
      : from(ec_xform_fixture::MatrixShaper(source)), to(ec_xform_fixture::MatrixShaper(target)) {}
  // Builds the link (again, when one is there).
  cmsHTRANSFORM Build() {
    if (transform) cmsDeleteTransform(transform);
    transform = cmsCreateTransform(from, TYPE_RGB_8, to, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                   cmsFLAGS_FORCE_CLUT | cmsFLAGS_GRIDPOINTS(17) | cmsFLAGS_NOCACHE);
    return transform;
  }
  ~LittleCmsLink() {
    if (transform) cmsDeleteTransform(transform);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
  }
  LittleCmsLink(const LittleCmsLink&) = delete;
  LittleCmsLink& operator=(const LittleCmsLink&) = delete;
};

#ifdef ZEL_BENCH_OPENCV
// The noise reduction reference: bilateral filter of diameter d.
inline void OpenCvBilateral(const cv::Mat& in, cv::Mat& out, int d) { cv::bilateralFilter(in, out, d, 20.0, 5.0); }

// The sharpening reference: 5 x 5 Gaussian blur, then 2 x image - blur.
inline void OpenCvUnsharp(const cv::Mat& in, cv::Mat& blur, cv::Mat& out) {
  cv::GaussianBlur(in, blur, cv::Size(5, 5), 0);
  cv::addWeighted(in, 2.0, blur, -1.0, 0, out);
}

// The enlargement reference: bicubic resize to width x height.
inline void OpenCvCubic(const cv::Mat& in, cv::Mat& out, int width, int height) {
  cv::resize(in, out, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
}
#endif

}  // namespace zelbench
