// A full load of the authored model data (each driver entry point loads it
// once) beside a plain read of the same file, and the paper selection that
// the property pages run on every change.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench/authored_model.h"
#include "bench/bench_paths.h"
#include "driver/settings/cfg_dat.h"
#include "driver/settings/data.h"
#include "driver/tools/model_data_builder.h"

namespace {

using zel::bench::AuthoredModel;

const std::string& ModelPath() {
  static const std::string path = [] {
    const std::string p = "/tmp/model_data_bench.dat";
    const auto bytes = AuthoredModel(zel::bench::SourceDir());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return p;
  }();
  return path;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void BM_PlainRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadFile(ModelPath()));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMicrosecond);

void BM_FullLoad(benchmark::State& state) {
  for (auto _ : state) {
    const auto bytes = ReadFile(ModelPath());
    CCfgDat model;
    benchmark::DoNotOptimize(model.LoadFromImage(bytes.data(), bytes.size()));
  }
}
BENCHMARK(BM_FullLoad)->Unit(benchmark::kMicrosecond);

// A settings object over the authored model data in memory (no printer),
// switching between two paper kinds so that every call changes the
// selection: the print-setting path (method 1) and the mode path (0).
void ApplyPaperSelection(benchmark::State& state, std::int32_t method) {
  const auto bytes = ReadFile(ModelPath());
  std::vector<std::uint8_t> record(1208, 0);
  CData data(record.data(), 0, nullptr, nullptr);
  if (!data.LoadIndexFromImage(bytes.data(), bytes.size()) || !data.LoadFromImage(bytes.data(), bytes.size())) {
    state.SkipWithError("the authored model data does not load");
    return;
  }
  std::int32_t kind = 1;
  for (auto _ : state) {
    kind = kind == 1 ? 2 : 1;
    benchmark::DoNotOptimize(data.ApplyPaperSelection(kind, -1, -1, 1, method, -1, nullptr));
  }
}
void BM_ApplyPaperSelectionPrintSettingPath(benchmark::State& state) { ApplyPaperSelection(state, 1); }
void BM_ApplyPaperSelectionModePath(benchmark::State& state) { ApplyPaperSelection(state, 0); }
BENCHMARK(BM_ApplyPaperSelectionPrintSettingPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyPaperSelectionModePath)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
