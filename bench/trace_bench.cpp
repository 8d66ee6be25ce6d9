// A component's trace line (ZEL_TRACE_MSG) as a writer pays for it: with no
// collector ever in the machine root, with the trace collector running in
// this process (each line in its log file), and after the collector stopped
// again. Each case has a root of its own below the benchmark's.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/machine_root.h"
#include "common/trace.h"
#include "services/tracecollector/trace_collector.h"

namespace {

namespace fs = std::filesystem;

// Points ZEL_ROOT at a fresh folder of the case's name.
bool UseRoot(const char* name) {
  const fs::path& base = zel::bench::MachineRoot("zel-trace-bench");
  if (base.empty()) return false;
  const fs::path root = base / name;
  std::error_code ec;
  fs::create_directories(root, ec);
  return !ec && ::setenv("ZEL_ROOT", root.c_str(), 1) == 0;
}

void Lines(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) ZEL_TRACE_MSG("Bench::Line", "line %d of the benchmark", ++i);
}

void BM_LineWithoutCollector(benchmark::State& state) {
  if (!UseRoot("none")) {
    state.SkipWithError("no machine root");
    return;
  }
  Lines(state);
}

void BM_LineWithCollector(benchmark::State& state) {
  if (!UseRoot("collector")) {
    state.SkipWithError("no machine root");
    return;
  }
  CTraceCollector collector;
  const fs::path logs = fs::path(getenv("ZEL_ROOT")) / "logs" / "B";
  if (collector.Start(logs.string()) != 0) {
    state.SkipWithError("the collector did not start");
    return;
  }
  Lines(state);
  collector.Stop();
}

void BM_LineAfterCollectorStopped(benchmark::State& state) {
  if (!UseRoot("stopped")) {
    state.SkipWithError("no machine root");
    return;
  }
  {
    CTraceCollector collector;
    const fs::path logs = fs::path(getenv("ZEL_ROOT")) / "logs" / "S";
    if (collector.Start(logs.string()) != 0) {
      state.SkipWithError("the collector did not start");
      return;
    }
    ZEL_TRACE_MSG("Bench::Line", "%s", "the one line the collector gets");
    collector.Stop();
  }
  Lines(state);
}

BENCHMARK(BM_LineWithoutCollector);
BENCHMARK(BM_LineWithCollector);
BENCHMARK(BM_LineAfterCollectorStopped);

}  // namespace

BENCHMARK_MAIN();
