// The correction engine's preparation (tables, adaptive 17-point grid, the
// corrected grid turned into the look-up object) with 25 HSB points, dodging
// and portrait curves, beside LittleCMS creating a precalculated 17-point
// device link; then ECColor_ConvertLine on 6000-pixel lines beside
// cmsDoTransform on the same lines. ms_per_MP is milliseconds per megapixel.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/image_correction_bench.h"
#include "spoolrenderer/imagecorrection/ec_color_work.h"

namespace {

// One pass covers 6000 x 256 = 1,536,000 pixels, or 1.536 megapixels and 4,608,000 bytes of RGB.
constexpr int kWidth = 6000;
constexpr int kLines = 256;
// RGB to XYZ in ten-thousandths, one row each for X, Y and Z. The rows of both matrices add up to
// about 0.964, 1.000 and 0.825, the D50 white that ICC profiles use.
constexpr int32_t kSrgb[9] = {4361, 3851, 1431, 2224, 7169, 606, 139, 971, 7141};
constexpr int32_t kAdobe[9] = {6098, 2053, 1492, 3111, 6257, 632, 194, 609, 7448};

ECManualParams Busy() {
  ECManualParams m{};
  m.contrast = 20;
  m.brightness = -10;
  m.gamma = 15;
  m.saturation[1] = 30;
  m.skin[1] = 10;
  m.sky[3] = 20;
  // The three counts add up to the 25 points of the benchmark, 8 + 9 + 8, and must be changed
  // together with the loop below.
  m.hsb_counts[0] = 8;
  m.hsb_counts[1] = 9;
  m.hsb_counts[2] = 8;
  for (int i = 0; i < EC_HSB_POINTS; ++i) {
    ECHSBPoint& p = m.hsb[i];
    p.hue = (i % 7) - 3;
    p.saturation = 10;
    p.brightness = -5;
    p.min_h = (i * 14) % 360;
    // The hue range can wrap past 360: point 24 runs from 336 to 366 % 360 = 6, so its minimum is
    // larger than its maximum.
    p.max_h = (i * 14 + 30) % 360;
    p.inf_h1 = p.inf_h2 = 15;
    p.min_s = 10;
    p.max_s = 90;
    p.inf_s1 = p.inf_s2 = 5;
    p.max_b = 100;
  }
  m.portrait_counts[1] = 3;
  const int32_t in[3] = {40, 128, 220}, out[3] = {50, 140, 225};
  for (int i = 0; i < 3; ++i) {
    // The three points that go with portrait_counts[1] start at index 10 of the arrays, not at 0.
    m.portrait_in[10 + i] = in[i];
    m.portrait_out[10 + i] = out[i];
  }
  m.radius_xb = m.radius_xt = 300;
  m.radius_yb = m.radius_yt = m.radius_z = 200;
  m.dodge_counts[0] = 3;
  // The ends 0 and 255 map to themselves; only the middle is lifted, from 100 to 130.
  const int32_t din[3] = {0, 100, 255}, dout[3] = {0, 130, 255};
  for (int i = 0; i < 3; ++i) {
    m.dodge_in[i] = din[i];
    m.dodge_out[i] = dout[i];
  }
  return m;
}

// info points at in and out of the same object, so a copied Spaces would still refer to the colour
// spaces of the original.
struct Spaces {
  ECColorSpace in{22, 22, 0, {}};
  ECColorSpace out{22, 22, 0, {}};
  ECImageInfo info{};
  Spaces() {
    std::memcpy(in.matrix, kSrgb, sizeof in.matrix);
    std::memcpy(out.matrix, kAdobe, sizeof out.matrix);
    info.bits_per_channel = 8;
    info.width = kWidth;
    info.height = kLines;
    info.input_space = &in;
    info.output_space = &out;
  }
};

constexpr std::array<double, 9> Matrix(const int32_t (&m)[9]) {
  std::array<double, 9> d{};
  // Undoes the integer scale, for example 4361 becomes 0.4361, so both engines start from the same
  // numbers.
  for (int i = 0; i < 9; ++i) d[i] = m[i] / 10000.0;
  return d;
}
constexpr std::array<double, 9> kSrgbD = Matrix(kSrgb), kAdobeD = Matrix(kAdobe);

// The same matrices as LittleCMS profiles.
struct Link : zelbench::LittleCmsLink {
  Link() : zelbench::LittleCmsLink(kSrgbD.data(), kAdobeD.data()) {}
};

void BM_Prepare(benchmark::State& state) {
  Spaces s;
  const ECManualParams m = Busy();
  for (auto _ : state) {
    // Options and work start zeroed in each pass, and the release is timed as well, just as the
    // LittleCMS loop includes deleting the previous link.
    ECGridOptions o{};
    ECColorWork work{};
    if (ECColor_MakeWork(&s.info, &o, &m, &work) != 0) {
      state.SkipWithError("preparation failed");
      // SkipWithError alone doesn't end a range-based loop, so the return does; the release is
      // reached only after a successful preparation.
      return;
    }
    ECColor_ReleaseWork(&work);
  }
}

void BM_LittleCmsLink(benchmark::State& state) {
  Link link;
  // Each build deletes the one before.
  for (auto _ : state) link.Build();
}

const std::vector<uint8_t>& Lines() {
  // Filled once, on the first call, then shared, so both line benchmarks read identical bytes. The
  // callers fetch it before their timed loops.
  static const std::vector<uint8_t> v = [] {
    std::vector<uint8_t> b(static_cast<size_t>(kWidth) * kLines * 3);
    uint32_t seed = 96;
    for (auto& x : b) {
      seed = seed * 1664525u + 1013904223u;
      // The low bits of such a generator repeat after short periods, so the top eight are used.
      // Overflow of the unsigned seed simply wraps.
      x = static_cast<uint8_t>(seed >> 24);
    }
    return b;
  }();
  return v;
}

void PerMP(benchmark::State& state) {
  // The rate is value x iterations / time, and kInvert turns it over. With 1.536 / 1000 as the
  // value, a pass of 10 ms gives 0.010 / 0.001536 = 6.5 ms per megapixel.
  state.counters["ms_per_MP"] = benchmark::Counter(kWidth * static_cast<double>(kLines) / 1e6 / 1000.0,
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_ConvertLine(benchmark::State& state) {
  Spaces s;
  const ECManualParams m = Busy();
  ECGridOptions o{};
  ECColorWork work{};
  // Prepared once outside the timed loop, so only the line conversion is measured. The same
  // options object goes to the preparation and to each line.
  if (ECColor_MakeWork(&s.info, &o, &m, &work) != 0) {
    state.SkipWithError("preparation failed");
    return;
  }
  const std::vector<uint8_t>& in = Lines();
  std::vector<uint8_t> out(in.size());
  for (auto _ : state) {
    for (int y = 0; y < kLines; ++y) {
      // Byte offset of the line; the cast comes first so that the product is computed in size_t.
      const size_t at = static_cast<size_t>(y) * kWidth * 3;
      ECColor_ConvertLine(&s.info, &o, &work, in.data() + at, out.data() + at);
    }
    benchmark::DoNotOptimize(out.data());
  }
  ECColor_ReleaseWork(&work);
  PerMP(state);
}

void BM_LittleCmsLine(benchmark::State& state) {
  Link link;
  // The link keeps ownership of the transform, so it isn't deleted here, and another Build would
  // invalidate t.
  cmsHTRANSFORM t = link.Build();
  const std::vector<uint8_t>& in = Lines();
  std::vector<uint8_t> out(in.size());
  for (auto _ : state) {
    for (int y = 0; y < kLines; ++y) {
      const size_t at = static_cast<size_t>(y) * kWidth * 3;
      // LittleCMS takes the length in pixels, not bytes, hence kWidth without the factor 3.
      cmsDoTransform(t, in.data() + at, out.data() + at, kWidth);
    }
    benchmark::DoNotOptimize(out.data());
  }
  PerMP(state);
}

}  // namespace

BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LittleCmsLink)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LittleCmsLine)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
