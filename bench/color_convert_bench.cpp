// Nanoseconds per pixel of the correction engine's colour converter on runs
// of 4096 8-bit pixels, RGB to Lab and RGB to HSB, beside LittleCMS's
// cmsDoTransform from sRGB to 8-bit Lab in the same run. Run on one core.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdint>
#include <vector>

#include "spoolrenderer/imagecorrection/ec_color.h"

namespace {

// Both buffers of a run hold 4096 * 3 = 12288 bytes, and the per-pixel counters below scale with
// this same number, so they stay right if it is changed.
constexpr int kPixels = 4096;

// The bytes are made once, on the first call, and come from a fixed seed, so the engine and
// LittleCMS convert the same pixels.
const std::vector<uint8_t>& Pixels() {
  static const std::vector<uint8_t> pixels = [] {
    std::vector<uint8_t> p(kPixels * 3);
    uint32_t seed = 94;
    for (auto& b : p) {
      // The unsigned arithmetic wraps modulo 2^32 by design. The top byte is taken because the low
      // bits of such a generator repeat after short periods.
      seed = seed * 1664525u + 1013904223u;
      b = static_cast<uint8_t>(seed >> 24);
    }
    return p;
  }();
  return pixels;
}

// Both ends are 8-bit with three channels, so one output size fits either target space. A refused
// converter ends the benchmark before its loop.
void RunConverter(benchmark::State& state, int32_t target_space) {
  ECColorModel model{};
  model.preset = 2;
  model.white_choice = 1;
  const ECColorDesc desc{EC_SPACE_RGB, EC_KIND_8, target_space, EC_KIND_8};
  ECColorConverter* c = nullptr;
  if (ECColor_Create(&model, &desc, &c) != 0) {
    state.SkipWithError("converter refused");
    return;
  }
  std::vector<uint8_t> out(kPixels * 3);
  for (auto _ : state) {
    ECColor_Convert(c, kPixels, Pixels().data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  ECColor_Destroy(c);
  state.SetItemsProcessed(state.iterations() * kPixels);
  // kIsRate divides the pixel count by the elapsed time and kInvert turns that over, giving
  // seconds per pixel: 1000 iterations are 4096000 pixels, and 0.02 s for them is 4.9e-9, printed
  // with the suffix n.
  state.counters["ns_per_pixel"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kPixels,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Converter_RgbToLab(benchmark::State& state) { RunConverter(state, EC_SPACE_LAB); }
void BM_Converter_RgbToHsb(benchmark::State& state) { RunConverter(state, EC_SPACE_HSB); }

void BM_LittleCms_SRgbToLab(benchmark::State& state) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_8, INTENT_PERCEPTUAL, 0);
  std::vector<uint8_t> out(kPixels * 3);
  for (auto _ : state) {
    cmsDoTransform(t, Pixels().data(), out.data(), kPixels);
    benchmark::DoNotOptimize(out.data());
  }
  cmsDeleteTransform(t);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
  state.SetItemsProcessed(state.iterations() * kPixels);
  state.counters["ns_per_pixel"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kPixels,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_Converter_RgbToLab);
BENCHMARK(BM_Converter_RgbToHsb);
BENCHMARK(BM_LittleCms_SRgbToLab);

}  // namespace

BENCHMARK_MAIN();
