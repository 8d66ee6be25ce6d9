// The scan simulator on an A4 sheet (210 x 297 mm) at 720 and 1440 dpi:
// the identity scan, a scan with skew, scale, offset and uneven travel, and
// one with lamp shading, noise and dust as well. Counter: megapixels of the
// scan per second (Mpix_per_s), so end-to-end tests can state their scan
// time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "testsupport/scansim/scan_model.h"

namespace {

scansim::GreyPage A4Page(double dpi) {
  scansim::GreyPage p;
  p.dpi = dpi;
  p.width = std::uint32_t(210 / 25.4 * dpi + 0.5);
  p.height = std::uint32_t(297 / 25.4 * dpi + 0.5);
  p.pixels.resize(std::size_t(p.width) * p.height);
  for (std::uint32_t y = 0; y < p.height; ++y)
    for (std::uint32_t x = 0; x < p.width; ++x)
      p.pixels[std::size_t(y) * p.width + x] = ((x / 64 + y / 64) % 2) ? 40 : std::uint8_t(200 + (x % 50));
  return p;
}

scansim::ScanModel Model(int kind) {
  scansim::ScanModel m;
  if (kind >= 1) {
    m.skew_deg = 0.3;
    m.scale_x = 1.002;
    m.scale_y = 0.998;
    m.offset_x_mm = 1.5;
    m.offset_y_mm = 2.0;
    m.travel_amplitude = 0.8;
    m.travel_period_mm = 40;
  }
  if (kind >= 2) {
    m.lamp_shading = 0.05;
    m.noise_sigma = 2;
    m.dust_count = 50;
  }
  return m;
}

void BM_ScanA4(benchmark::State& state) {
  const double dpi = double(state.range(0));
  const scansim::GreyPage page = A4Page(dpi);
  const scansim::ScanModel model = Model(int(state.range(1)));
  const scansim::ScanArea area{0, 0, std::int32_t(page.width), std::int32_t(page.height)};
  for (auto _ : state) {
    auto img = scansim::ScanPage(page, model, dpi, area);
    benchmark::DoNotOptimize(img.data());
  }
  state.counters["Mpix_per_s"] = benchmark::Counter(double(page.width) * page.height / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// range(1): 0 identity, 1 geometry, 2 geometry with shading, noise and dust.
BENCHMARK(BM_ScanA4)->ArgsProduct({{720, 1440}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
