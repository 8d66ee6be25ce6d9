// The correction engine's colour transform on a 24 MP image (6000 x 4000)
// fed line by line in 64-line runs: 8- and 16-bit RGB device links (plain and
// dithered) and the matrix-and-curve path, beside LittleCMS's cmsDoTransform
// through a 17-point device link on the same runs; then the time to build one
// transform beside cmsCreateTransform with a precalculated 17-point table.
// The ms_per_MP counter is milliseconds per megapixel. Run on one core.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "spoolrenderer/imagecorrection/analysis/ec_xform.h"
#include "spoolrenderer/imagecorrection/analysis/tests/ec_xform_fixture.h"

namespace {

using namespace ec_xform_fixture;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// 4000 lines are 62 full runs and one of 32 lines, so code that walks the image has to cut the
// last run short.
constexpr int kRun = 64;
constexpr double kMegapixels = kWidth * static_cast<double>(kHeight) / 1e6;

// One 64-line run of a smooth picture with a little noise, reused for every
// run of the image.
template <typename T>
const std::vector<T>& Band() {
  // Each sample type gets its own band, built on first use. It holds 6000 * 64 * 3 = 1152000
  // samples instead of the 72 million of the whole image.
  static const std::vector<T> band = [] {
    std::vector<T> b(static_cast<size_t>(kWidth) * kRun * 3);
    const double top = sizeof(T) == 1 ? 255.0 : 65535.0;
    uint32_t seed = 95;
    for (int y = 0; y < kRun; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        seed = seed * 1664525u + 1013904223u;
        // One bit of the generator adds either nothing or one 8-bit step. It is drawn once per
        // pixel, so the three channels move together.
        const double noise = ((seed >> 28) & 1) / 255.0;
        // The channels are a ramp across the line, a wave between 0.1 and 0.9, and a sawtooth that
        // repeats every 1000 pixels and shifts by 40 per line.
        const double v[3] = {x / static_cast<double>(kWidth), 0.5 + 0.4 * std::sin(x / 300.0 + y / 20.0),
                             (x + 40 * y) % 1000 / 1000.0};
        for (int c = 0; c < 3; ++c) {
          // The limit of 1.0 keeps the cast in range. At x = 5999 the ramp with noise reaches
          // about 1.0038, which would round to 256 in 8 bits and wrap to 0.
          b[(static_cast<size_t>(y) * kWidth + x) * 3 + c] = static_cast<T>(std::lround(std::fmin(v[c] + noise, 1.0) * top));
        }
      }
    }
    return b;
  }();
  return band;
}

// Input and output share depth and line size: 6000 * 3 * 8 / 8 = 18000 bytes at 8 bits, 36000 at
// 16.
ECXformLayout Layout(int bits) { return {kWidth, kHeight, bits, kWidth * 3 * bits / 8, 0, bits, kWidth * 3 * bits / 8, 0}; }

// Calls run_line(in, out) for every line of the image and stops the benchmark when it returns
// false. The band and the output are made before the loop, so their cost is not timed, and each
// run overwrites the output of the one before.
template <typename T, typename RunLineFn>
void RunImage(benchmark::State& state, RunLineFn run_line) {
  const std::vector<T>& band = Band<T>();
  std::vector<T> out(band.size());
  for (auto _ : state) {
    for (int y0 = 0; y0 < kHeight; y0 += kRun) {
      // The second condition ends the last run early: with y0 = 3968 only y = 0 to 31 are
      // processed.
      for (int y = 0; y < kRun && y0 + y < kHeight; ++y) {
        // The offset counts samples, not bytes, because it is added to pointers to T.
        const size_t at = static_cast<size_t>(y) * kWidth * 3;
        if (!run_line(band.data() + at, out.data() + at)) {
          state.SkipWithError("run failed");
          return;
        }
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  // The value is scaled by the iterations, divided by the time and inverted. With 24 / 1000 =
  // 0.024 per iteration, an image that takes 0.48 s gives 0.48 / 0.024 = 20 ms per megapixel.
  state.counters["ms_per_MP"] =
      benchmark::Counter(kMegapixels / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The transform is created and destroyed outside the timed loop, so only the line calls count.
// Success is 0 for the engine, and the lambda turns it into the true that RunImage expects.
template <typename T>
void BM_DeviceLink(benchmark::State& state, int32_t options) {
  const Request request(kSRGBD50, kAdobeD50);
  const ECXformLayout layout = Layout(sizeof(T) * 8);
  ECXformRecord* x = nullptr;
  if (ECXform_Create(request.slots, &layout, options, &x) != 0) {
    state.SkipWithError("transform refused");
    return;
  }
  RunImage<T>(state, [x](const T* in, T* out) { return ECXform_RunLine(x, in, out) == 0; });
  ECXform_Destroy(x);
}

void BM_DeviceLink8Plain(benchmark::State& state) { BM_DeviceLink<uint8_t>(state, 1); }
void BM_DeviceLink8Dithered(benchmark::State& state) { BM_DeviceLink<uint8_t>(state, 0); }
void BM_DeviceLink16(benchmark::State& state) { BM_DeviceLink<uint16_t>(state, 1); }

// Each entry becomes a fraction over 100000, rounded to the nearest: 0.43607 is stored as 43607 /
// 100000. The nine values are read row by row, so m[5] goes to row 1, column 2.
ECMatrix3 Matrix3(const double m[9]) {
  ECMatrix3 r;
  for (int i = 0; i < 9; ++i) r.m[i / 3][i % 3] = {static_cast<int32_t>(std::lround(m[i] * 100000)), 100000};
  return r;
}

// The link has to be built first, because it fills the model that the object is then created from.
void BM_MatrixCurve8(benchmark::State& state) {
  ECRgbLink link{};
  for (int ch = 0; ch < 3; ++ch) {
    // Gamma is a fraction too: 22 / 10 is 2.2.
    link.source.curves.gamma[ch] = {22, 10};
    link.destination.curves.gamma[ch] = {22, 10};
  }
  link.destination.curves.inverse = 1;
  link.source.matrix = Matrix3(kSRGBD50);
  link.destination.matrix = Matrix3(kAdobeD50);
  link.destination.reversed = 1;
  link.input_bits = 8;
  ECLinkModel model{};
  ECMatrix3 out;
  if (ECLink_BuildRgbLink(&link, &model, 0, &out) != 0) {
    state.SkipWithError("link refused");
    return;
  }
  const ECLinkRequest request{kWidth, kHeight, 8, kWidth * 3, 0, 0, 8, kWidth * 3, 0, 0};
  ECLinkObject* o = nullptr;
  // A refused object does not return at once, so the curve tables in the model are released on
  // this path as well.
  if (ECLink_Create(&o, &request, &model, 1) != 0) {
    state.SkipWithError("object refused");
  } else {
    RunImage<uint8_t>(state, [o](const uint8_t* in, uint8_t* out) { return ECLink_Run(o, 1, in, out) == 0; });
  }
  ECLink_Free(o);
  ECLink_ReleaseTables(&model.input_curves);
  ECLink_ReleaseTables(&model.output_curves);
}

// The profiles can be closed here because a LittleCMS transform does not need them once created.
// The caller owns the result and must check it for null.
cmsHTRANSFORM LcmsLink(cmsUInt32Number format) {
  cmsHPROFILE src = MatrixShaper(kSRGBD50);
  cmsHPROFILE dst = MatrixShaper(kAdobeD50);
  // Without the forced table LittleCMS could reduce two matrix profiles to a matrix and curves,
  // which is another kind of work. Switching off its cache makes it compute repeated pixels again.
  cmsHTRANSFORM t = cmsCreateTransform(src, format, dst, format, INTENT_RELATIVE_COLORIMETRIC,
                                       cmsFLAGS_FORCE_CLUT | cmsFLAGS_GRIDPOINTS(17) | cmsFLAGS_NOCACHE);
  cmsCloseProfile(src);
  cmsCloseProfile(dst);
  return t;
}

template <typename T>
void BM_LittleCms(benchmark::State& state) {
  cmsHTRANSFORM t = LcmsLink(sizeof(T) == 1 ? TYPE_RGB_8 : TYPE_RGB_16);
  if (!t) {
    state.SkipWithError("no LittleCMS transform");
    return;
  }
  // cmsDoTransform counts pixels, hence kWidth and not kWidth * 3. It returns nothing, so the
  // lambda reports success itself.
  RunImage<T>(state, [t](const T* in, T* out) {
    cmsDoTransform(t, in, out, kWidth);
    return true;
  });
  cmsDeleteTransform(t);
}

void BM_LittleCms8(benchmark::State& state) { BM_LittleCms<uint8_t>(state); }
void BM_LittleCms16(benchmark::State& state) { BM_LittleCms<uint16_t>(state); }

// Destroying the transform is part of the timed work, while the request and the layout are
// prepared once before it.
void BM_BuildTransform(benchmark::State& state) {
  const Request request(kSRGBD50, kAdobeD50);
  const ECXformLayout layout = Layout(8);
  for (auto _ : state) {
    ECXformRecord* x = nullptr;
    if (ECXform_Create(request.slots, &layout, 1, &x) != 0) {
      state.SkipWithError("transform refused");
      return;
    }
    ECXform_Destroy(x);
  }
}

// LcmsLink also creates and closes both profiles, so their cost is included in each iteration.
void BM_BuildLittleCms(benchmark::State& state) {
  for (auto _ : state) {
    cmsHTRANSFORM t = LcmsLink(TYPE_RGB_8);
    if (!t) {
      state.SkipWithError("no LittleCMS transform");
      return;
    }
    cmsDeleteTransform(t);
  }
}

}  // namespace

BENCHMARK(BM_DeviceLink8Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceLink8Dithered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceLink16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixCurve8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LittleCms8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LittleCms16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTransform)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildLittleCms)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
