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
bool UseRoot(const char* name, benchmark::State& state) {
  const fs::path& base = zel::bench::MachineRoot("zel-trace-bench");
  std::error_code ec;
  if (!base.empty()) fs::create_directories(base / name, ec);
  if (!base.empty() && !ec && ::setenv("ZEL_ROOT", (base / name).c_str(), 1) == 0) return true;
  state.SkipWithError("no machine root");
  return false;
}

void Lines(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) ZEL_TRACE_MSG("Bench::Line", "line %d of the benchmark", ++i);
}

void BM_LineWithoutCollector(benchmark::State& state) {
  if (!UseRoot("none", state)) return;
  Lines(state);
}

// The trace collector of the present root, its log in the root.
bool StartCollector(CTraceCollector* collector, benchmark::State& state) {
  const fs::path logs = fs::path(getenv("ZEL_ROOT")) / "logs" / "B";
  if (collector->Start(logs.string()) == 0) return true;
  state.SkipWithError("the collector did not start");
  return false;
}

void BM_LineWithCollector(benchmark::State& state) {
  if (!UseRoot("collector", state)) return;
  CTraceCollector collector;
  if (!StartCollector(&collector, state)) return;
  Lines(state);
  collector.Stop();
}

void BM_LineAfterCollectorStopped(benchmark::State& state) {
  if (!UseRoot("stopped", state)) return;
  {
    CTraceCollector collector;
    if (!StartCollector(&collector, state)) return;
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
