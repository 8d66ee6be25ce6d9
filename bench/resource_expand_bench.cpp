// Expanding compressed resources through CalibBuilder's container module,
// beside zlib's inflate of the same bytes compressed by zlib in the same
// run: ScreenTables' largest resource and a 4 MB colour-table-like resource.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "calibration/calibbuilder/lutresource/resource_decompressor.h"
#include "platform/resource_bundle.h"
#include "printdata/dotscreen/tables/table_source.h"
#include "printdata/dotscreen/tools/table_packer.h"
#include "printdata/screentables/screen_tables.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One resource in three forms. Both coded forms are made from plain, whose size is also what each
// expander's result is checked against.
struct Sample {
  Bytes plain;
  Bytes container;  // this module's
  Bytes deflated;   // zlib's
};

Sample Make(Bytes plain, bool planar) {
  Sample s;
  s.container = planar ? zel::dotscreen::PackPlanarTable(plain) : zel::dotscreen::PackTable(plain);
  // compressBound gives the worst-case length to allocate. compress2 then overwrites size with the
  // length it used, and the second resize cuts the vector to that, since Inflate passes
  // deflated.size() as its input length.
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  s.deflated.resize(size);
  compress2(s.deflated.data(), &size, plain.data(), static_cast<uLong>(plain.size()), Z_DEFAULT_COMPRESSION);
  s.deflated.resize(size);
  // Moved last, because both packers read plain before this.
  s.plain = std::move(plain);
  return s;
}

// The largest table of the bundle that its container makes smaller.
const Sample& Largest() {
  // Runs once, while the benchmark's argument is being evaluated, so packing all the tables
  // happens before any timing.
  static const Sample sample = [] {
    std::uint32_t best = 0;
    bool planar = false;
    Bytes plain;
    for (const auto& [id, table] : zel::screentables::HalftoneTables()) {
      const Bytes packed = table.planar ? zel::dotscreen::PackPlanarTable(table.bytes)
                                        : zel::dotscreen::PackTable(table.bytes);
      // A table counts only if packing shrinks it, however large it is. Among tables of equal size
      // the first is kept, and planar is remembered with it so that Make packs it the same way.
      if (packed.size() < table.bytes.size() && table.bytes.size() > best) {
        best = static_cast<std::uint32_t>(table.bytes.size());
        plain = table.bytes;
        planar = table.planar;
      }
    }
    return Make(std::move(plain), planar);
  }();
  return sample;
}

// 4 MB of smooth 16-bit curves with a little noise, as a large table has.
const Sample& FourMegabytes() {
  static const Sample sample = [] {
    std::mt19937 rng(7);
    Bytes plain;
    plain.reserve(4u << 20);
    // A curve has 2048 levels of two bytes, so 1024 curves fill the 4 MB. The exponent climbs from
    // 0.5 to 2.45 and starts over after 40 curves.
    for (int curve = 0; plain.size() < (4u << 20); ++curve) {
      const double gamma = 0.5 + 0.05 * (curve % 40);
      for (int level = 0; level < 4096 && plain.size() < (4u << 20); level += 2) {
        // Clearing the two low bits leaves room for the noise of 0 to 3, so the sum cannot pass
        // 65532 + 3 = 65535. About one sample in four gets noise.
        const auto v = static_cast<std::uint16_t>(65535.0 * std::pow(level / 4095.0, gamma)) & ~3u;
        const std::uint16_t noisy = static_cast<std::uint16_t>(v + (rng() % 4 == 0 ? rng() % 4 : 0));
        // Low byte first: 0x1234 is stored as 34 12.
        plain.push_back(static_cast<std::uint8_t>(noisy));
        plain.push_back(static_cast<std::uint8_t>(noisy >> 8));
      }
    }
    return Make(std::move(plain), false);
  }();
  return sample;
}

void Expand(benchmark::State& state, const Sample& s) {
  Bytes out(s.plain.size());
  for (auto _ : state) {
    RrBinaryResourceData data;
    // ExpandResourceData works in place and leaves the expanded bytes in data, so each pass needs
    // a new copy of the container. The allocation and the copy are part of the time.
    data.Allocate(static_cast<std::uint32_t>(s.container.size()));
    std::copy(s.container.begin(), s.container.end(), data.ptr());
    if (ExpandResourceData(data) != 0 || data.size() != s.plain.size()) {
      state.SkipWithError("expansion failed");
      return;
    }
    benchmark::DoNotOptimize(data.ptr());
  }
  // The rate counts expanded bytes here and in Inflate, so the two compare directly even though
  // their coded sizes differ.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.plain.size()));
  state.counters["coded_bytes"] = static_cast<double>(s.container.size());
}

void Inflate(benchmark::State& state, const Sample& s) {
  Bytes out(s.plain.size());
  for (auto _ : state) {
    // uncompress reads the room available from size and writes the produced length back, so it has
    // to be set again on each pass.
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &size, s.deflated.data(), static_cast<uLong>(s.deflated.size())) != Z_OK ||
        size != s.plain.size()) {
      state.SkipWithError("inflate failed");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.plain.size()));
  state.counters["coded_bytes"] = static_cast<double>(s.deflated.size());
}

void BM_ExpandLargestTable(benchmark::State& state) { Expand(state, Largest()); }
void BM_InflateLargestTable(benchmark::State& state) { Inflate(state, Largest()); }
void BM_Expand4MB(benchmark::State& state) { Expand(state, FourMegabytes()); }
void BM_Inflate4MB(benchmark::State& state) { Inflate(state, FourMegabytes()); }
BENCHMARK(BM_ExpandLargestTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InflateLargestTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Expand4MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate4MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
