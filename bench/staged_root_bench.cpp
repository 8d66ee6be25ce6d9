// Staging a test's machine root: a copy of the build state's template
// (what every staged test pays) beside the script staging anew. The build
// staged is the one ZEL_BIN_DIR names (by default this build's own), e.g.
//   ZEL_BIN_DIR=build/bin ZEL_SOURCE_DIR=$PWD build-bench/bin/staged_root_bench
#include <filesystem>
#include <string>
#include <system_error>

#include <benchmark/benchmark.h>

#include "bench/machine_root.h"
#include "testsupport/staged_root.h"

namespace {

namespace fs = std::filesystem;

fs::path FreshFolder(const char* name, int i) {
  return zel::bench::MachineRoot("zel-staged-root-bench") / (std::string(name) + std::to_string(i));
}

template <bool (*Stage)(const fs::path&)>
void StageRoot(benchmark::State& state, const char* name) {
  // The template exists before the first timed staging.
  if (!zel::test::StageInto(FreshFolder("warm", 0))) {
    state.SkipWithError("staging failed");
    return;
  }
  int i = 0;
  for (auto _ : state) {
    const fs::path root = FreshFolder(name, ++i);
    if (!Stage(root)) {
      state.SkipWithError("staging failed");
      break;
    }
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(root, ec);
    state.ResumeTiming();
  }
}

bool FromTemplate(const fs::path& root) { return zel::test::StageInto(root); }
bool ByScript(const fs::path& root) { return zel::test::StageByScript(root); }

void BM_StageIntoFromTemplate(benchmark::State& state) { StageRoot<FromTemplate>(state, "copy"); }
void BM_StageByScript(benchmark::State& state) { StageRoot<ByScript>(state, "script"); }

// The key alone: one stat a staged file.
void BM_StagingKey(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zel::test::StagingKey());
}

BENCHMARK(BM_StageIntoFromTemplate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StageByScript)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StagingKey)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
