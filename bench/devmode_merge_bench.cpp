// The standard merge of a full application record into the working record
// (run at every device-context creation), beside a bare copy of the
// 1208-byte record in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/authored_model.h"
#include "bench/bench_paths.h"
#include "driver/settings/data.h"
#include "driver/tools/model_data_builder.h"

namespace {

using zel::bench::AuthoredModel;

void BM_RecordCopy(benchmark::State& state) {
  std::vector<std::uint8_t> from(1208, 0x5A), to(1208, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RecordCopy);

// A settings object over the authored model data in memory (no printer)
// with the built-in defaults; the application record is that record with
// every public field selected and another orientation, paper and copies.
void BM_MergeDevModeAndResolve(benchmark::State& state) {
  const auto bytes = AuthoredModel(zel::bench::SourceDir());
  std::vector<std::uint8_t> record(1208, 0);
  CData data(record.data(), 0, nullptr, nullptr);
  if (!data.LoadIndexFromImage(bytes.data(), bytes.size()) || !data.LoadFromImage(bytes.data(), bytes.size())) {
    state.SkipWithError("the authored model data does not load");
    return;
  }
  data.ApplyBuiltInDefaults(u"QM-8200");
  std::vector<std::uint8_t> app = record;
  const std::uint32_t fields = 0xFFFFFFFFu;
  const std::int16_t orientation = 2, paper = 301, copies = 3;
  std::memcpy(app.data() + 72, &fields, 4);
  std::memcpy(app.data() + 76, &orientation, 2);
  std::memcpy(app.data() + 78, &paper, 2);
  std::memcpy(app.data() + 86, &copies, 2);
  for (auto _ : state) benchmark::DoNotOptimize(data.MergeDevModeAndResolve(app.data()));
}
BENCHMARK(BM_MergeDevModeAndResolve)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
