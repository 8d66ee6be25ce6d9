// Enlargement through the image correction engine's processing chain: each
// kernel by 2 and by 3 through its stage, a 12-megapixel output made in
// 64-row bands from 64-row source bands, reported as milliseconds per output
// megapixel on one core (counter per_MP); beside it OpenCV's cubic resize to the same size
// (when OpenCV is there), and the reader with the band writer alone beside a
// plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/image_correction_bench.h"
#include "spoolrenderer/imagecorrection/ec_api.h"
#include "spoolrenderer/imagecorrection/ec_chain.h"

namespace {

// Times one pass of a synthetic photo through an image chain, band by band, and scales the result
// to output size so that the variants compare directly. Engine holds the context, handle and image
// descriptions, and is set up before the timed loop starts. Run then walks down the output,
// feeding source rows just ahead of the band being made and giving up those no later band needs.
// Photo supplies the same pixels to the chain, OpenCV and the plain copy, and Report turns the
// pixel count into the printed counters.
constexpr int32_t kBandRows = 64;

struct Size {
  int32_t width, height;
};

// Sources whose enlargement is about 12 megapixels.
constexpr Size kSource2 = {2122, 1415};  // 4243 x 2829
constexpr Size kSource3 = {1414, 943};   // 4242 x 2829
// 4242 x 2829 is 12.0 megapixels, the same as the enlarged outputs, so the runs without
// enlargement handle as many output pixels.
constexpr Size kSource1 = {4242, 2829};

// Builds the image for a size on first use and keeps it for the program's lifetime. The reference
// points into the growing list, so a later call with a new size may move the element: fetch it
// once per benchmark and do not hold it across such a call.
const std::vector<uint8_t>& Photo(Size s) {
  static std::vector<std::pair<Size, std::vector<uint8_t>>> photos;
  for (auto& p : photos)
    if (p.first.width == s.width && p.first.height == s.height) return p.second;
  std::vector<uint8_t> img(static_cast<size_t>(s.width) * s.height * 3);
  // The fixed seed gives the same pixels on each run, which keeps timings comparable.
  uint32_t seed = 12345;
  for (int32_t y = 0; y < s.height; ++y)
    for (int32_t x = 0; x < s.width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The top four bits give 0 to 15, so the noise runs from -8 to 7. The clamps below are
      // needed at the dark and bright ends of the gradients.
      const int noise = static_cast<int>(seed >> 28) - 8;
      uint8_t* p = &img[(static_cast<size_t>(y) * s.width + x) * 3];
      p[0] = static_cast<uint8_t>(std::clamp((x * 255) / s.width + noise, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp((y * 255) / s.height + noise, 0, 255));
      // Hard edges every 40 pixels, as text and borders give.
      p[2] = ((x / 40 + y / 40) & 1) ? 230 : 20;
    }
  photos.emplace_back(s, std::move(img));
  return photos.back().second;
}

// Owns the context and the handle. After construction, a caller must check both rc and
// handle->chain before calling Run, which uses the chain without a test.
struct Engine {
  ECContext* context = nullptr;
  ECHandle* handle = nullptr;
  ECImageDesc source{}, target{};
  int rc = -1;

  Engine(Size size, int32_t dpi, int32_t sharp_switch, int32_t strength, int type) {
    const ECSettings settings = {56, 0, -1, sharp_switch, strength, 0, {0, 0, 0, 1, 0, 0}};
    ECApi_OpenContext(0, 1, &settings, nullptr, &context);
    ECApi_Create(context, &settings, &handle);
    source = ECImageDesc{size.width, size.height, 24, 1, size.width * 3, {0, 0, 0}};
    target = source;
    target.height = size.height * dpi / 100;
    if (type == 0) target.height = size.height;
    // The resolution is passed with 16 fraction bits: 300 becomes 19660800.
    int32_t res = dpi << 16, l, t, r, b, factor;
    rc = ECApi_Process(handle, type, &source, &target, &res, 0, &l, &t, &r, &b, &factor, 0, 0);
    // Sample is called only when Process has left no chain, and its result then replaces the one
    // from Process.
    if (!handle->chain) rc = ECApi_Sample(handle, 0, 0, nullptr, nullptr, 1);
    if (rc == EC_FAST_PATH) rc = 0;
  }
  ~Engine() {
    // The handle was created from the context, so it is closed first.
    if (handle) ECApi_Close(handle);
    if (context) ECApi_CloseContext(context);
  }

  // The whole output in 64-row bands, source bands added and released as
  // the bands move down.
  void Run(const std::vector<uint8_t>& pixels, std::vector<uint8_t>& band_buffer, int factor) {
    ECChain* chain = handle->chain;
    const int32_t W = target.width, H = target.height;
    ECImageDesc band = target;
    band.height = kBandRows;
    band.bytes_per_line = W * 3;
    // The size is the same on each call for one engine, so only the first iteration allocates.
    band_buffer.resize(static_cast<size_t>(band.bytes_per_line) * kBandRows);
    int32_t next_source = 0;
    // Source rows kept above the start of the next output band: two for factor 3, one otherwise.
    const int32_t margin = factor == 3 ? 2 : 1;
    for (int32_t y = 0; y < H; y += kBandRows) {
      // Last source row wanted for this band, with three rows of lookahead. With factor 2 and y =
      // 64 it is 127 / 2 + 3 = 66, so the source band starting at row 64 must be added before the
      // output call.
      const int32_t need = std::min(source.height - 1, (y + kBandRows - 1) / factor + 3);
      while (next_source <= need && next_source < source.height) {
        ECImageDesc s = source;
        // The last source band may be short: 1415 rows make 22 full bands and one of 7.
        s.height = std::min(kBandRows, source.height - next_source);
        ECApi_AddBand(handle->band_list, 0, next_source, &s,
                      pixels.data() + static_cast<size_t>(next_source) * source.bytes_per_line);
        next_source += s.height;
      }
      chain->band_output(chain, &band, band_buffer.data(), 0, y);
      // With factor 3 and y = 0 this is 21 - 2 - 1 = 18. The next output band starts at source row
      // 21, so rows 19 and 20 stay available above it.
      const int32_t done = (y + kBandRows) / factor - margin - 1;
      if (done >= 0) ECApi_SetRegion(handle, 0, 0, source.width - 1, done);
    }
    // Covers the whole source, including the rows held back as margin, because the next call on
    // this engine adds bands from row 0 again.
    ECApi_SetRegion(handle, 0, 0, source.width - 1, source.height - 1);
  }
};

// The counter is megapixels per iteration, multiplied by the iterations, divided by the time and
// inverted. An iteration of 90 ms for 12 megapixels thus prints 7.5ms.
void Report(benchmark::State& state, int64_t pixels) {
  const double mp = static_cast<double>(pixels) / 1e6;
  // Time per output megapixel (printed as e.g. "7.5ms").
  state.counters["per_MP"] =
      benchmark::Counter(mp, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(state.iterations() * pixels * 3);
}

// Args: factor, sharpening strength (-1: none).
void BM_Enlarge(benchmark::State& state) {
  const int factor = static_cast<int>(state.range(0));
  const int32_t strength = static_cast<int32_t>(state.range(1));
  const Size size = factor == 2 ? kSource2 : kSource3;
  // A negative strength sets the switch to -1 and the strength to 0. Strength 0 is a different
  // case, since it leaves the switch at 0.
  Engine engine(size, factor == 2 ? 300 : 720, strength < 0 ? -1 : 0, strength < 0 ? 0 : strength, 1);
  if (engine.rc != 0 || !engine.handle->chain) {
    state.SkipWithError("engine did not start");
    return;
  }
  const auto& pixels = Photo(size);
  std::vector<uint8_t> band;
  for (auto _ : state) {
    engine.Run(pixels, band, factor);
    benchmark::DoNotOptimize(band.data());
  }
  Report(state, static_cast<int64_t>(engine.target.width) * engine.target.height);
}
BENCHMARK(BM_Enlarge)
    ->ArgNames({"factor", "strength"})
    ->Args({2, -1})  // ECZoom_Linear2x
    ->Args({2, 0})   // ECZoom_CubicA2x
    ->Args({2, 5})   // ECZoom_CubicB2x
    ->Args({2, 10})  // ECZoom_CubicC2x
    ->Args({3, -1})  // ECZoom_EdgeA3x
    ->Args({3, 5})   // ECZoom_EdgeB3x
    ->Args({3, 10})  // ECZoom_EdgeC3x
    ->Unit(benchmark::kMillisecond);

#ifdef ZEL_BENCH_OPENCV
void BM_OpenCvCubic(benchmark::State& state) {
  const int factor = static_cast<int>(state.range(0));
  const Size size = factor == 2 ? kSource2 : kSource3;
  // Factor 2 gives 2n - 1 pixels, 2122 to 4243, while factor 3 gives 3n, 1414 to 4242. These sizes
  // must stay in step with the sources' size comments for the comparison to hold.
  const int32_t w = factor == 2 ? 2 * size.width - 1 : 3 * size.width;
  const int32_t h = factor == 2 ? 2 * size.height - 1 : 3 * size.height;
  cv::setNumThreads(1);
  // cv::Mat takes a non-const pointer and wraps the pixels without copying them. The const src
  // keeps the shared photo as an input.
  auto& pixels = const_cast<std::vector<uint8_t>&>(Photo(size));
  const cv::Mat src(size.height, size.width, CV_8UC3, pixels.data());
  cv::Mat dst;
  for (auto _ : state) {
    zelbench::OpenCvCubic(src, dst, w, h);
    benchmark::DoNotOptimize(dst.data);
  }
  Report(state, static_cast<int64_t>(w) * h);
}
BENCHMARK(BM_OpenCvCubic)->ArgName("factor")->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
#endif

// The reader and the band writer alone (no enlargement, no correction).
void BM_ReaderAndWriter(benchmark::State& state) {
  Engine engine(kSource1, 300, -1, 0, 0);
  if (engine.rc != 0 || !engine.handle->chain) {
    state.SkipWithError("engine did not start");
    return;
  }
  const auto& pixels = Photo(kSource1);
  std::vector<uint8_t> band;
  for (auto _ : state) {
    // With factor 1 the first output band looks ahead to row 66, so two source bands are added
    // before it is made.
    engine.Run(pixels, band, 1);
    benchmark::DoNotOptimize(band.data());
  }
  Report(state, static_cast<int64_t>(kSource1.width) * kSource1.height);
}
BENCHMARK(BM_ReaderAndWriter)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state) {
  const auto& pixels = Photo(kSource1);
  // One band of 814464 bytes is reused for the whole image, as in Run, so the copy does not pay
  // for writing to a full-size output.
  std::vector<uint8_t> band(static_cast<size_t>(kSource1.width) * 3 * kBandRows);
  const size_t line = static_cast<size_t>(kSource1.width) * 3;
  for (auto _ : state) zelbench::CopyInBands(pixels.data(), line, kSource1.height, kBandRows, band.data());
  Report(state, static_cast<int64_t>(kSource1.width) * kSource1.height);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
