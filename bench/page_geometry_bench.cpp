// The page rebuild that ends every settings change: one resolution and
// geometry recompute of a record for each layout, beside the copy of the
// 1208-byte record that the recompute's second computation makes.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/tools/model_data_builder.h"

namespace {

// A4 with margins and a borderless extension, one mode at 720 dpi.
const char kModel[] =
    "source: 0:s16=1 8:u32=0x100000 48:u32=5000\n"
    "paper: 0:s16=9 8:u32=2976 12:u32=4209 16:u32=0xF 28:s16=0 32:s16=1\n"
    "table1: 0:s32=120 4:s32=150 8:s32=120 12:s32=200\n"
    "table1: 0:s32=30 4:s32=40 8:s32=30 12:s32=40\n"
    "kind: 0:u32=5 4:u32=0xFFFF\n"
    "mode: 0:s16=1 12:u32=5 16:u32=0xFFFF 40:s16=720 42:s16=720\n";

struct Layout {
  std::int16_t layout;
  std::uint32_t scaling, w456;
  std::int32_t duplex;
  std::uint32_t duplex_flags;
};
// One page, two up, four up, poster, borderless, bound duplex.
constexpr Layout kLayouts[] = {{1, 0, 0, 1, 0}, {2, 0, 0, 1, 0}, {4, 0, 0, 1, 0},
                               {-2, 0, 0, 1, 0}, {1, 0, 4, 1, 0}, {1, 0, 0, 2, 0x11}};

void BM_RecomputeGeometry(benchmark::State& state) {
  zel::drv::ModelDataFile file;
  std::string error;
  if (!zel::drv::BuildModelData(kModel, &file, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<std::uint8_t> record(1208, 0);
  CData data(record.data(), 0, nullptr, nullptr);
  if (!data.LoadIndexFromImage(file.bytes.data(), file.bytes.size()) ||
      !data.LoadFromImage(file.bytes.data(), file.bytes.size())) {
    state.SkipWithError("the model data does not load");
    return;
  }
  const Layout& l = kLayouts[state.range(0)];
  data.Set336(5);
  data.Set334(1);
  data.SetDmPaperSize(9);
  data.SetDmOutputPaper(9);
  data.SetDmDefaultSource(1);
  data.SetDmOrientation(1);
  data.SetDmLayout(l.layout);
  data.SetDmScalingFlags(l.scaling);
  data.Set456(l.w456);
  data.CDevMode::SetDmDuplex(l.duplex);
  data.SetDmDuplexFlags(l.duplex_flags);
  data.SetDmBindingMargin(300);
  for (auto _ : state) {
    data.RecomputeGeometry();
    benchmark::DoNotOptimize(record.data());
  }
}
BENCHMARK(BM_RecomputeGeometry)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

void BM_RecordCopy(benchmark::State& state) {
  std::vector<std::uint8_t> record(1208, 0x5A);
  std::array<std::uint8_t, 1208> copy;
  for (auto _ : state) {
    std::memcpy(copy.data(), record.data(), copy.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RecordCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
