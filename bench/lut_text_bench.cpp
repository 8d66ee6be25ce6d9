// A LUT resource in text form holding one 16-bit gamma conversion table
// (65536 data lines): writing and reading it, beside a plain fprintf/fgets
// loop over the same lines.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_paths.h"
#include "calibration/calibbuilder/lutresource/vrd_resource.h"

namespace {

char g_dir[] = "/tmp/zel-luttext-bench-XXXXXX";

void RemoveDir() {
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
}

const std::filesystem::path& Dir() {
  static const std::filesystem::path dir = [] {
    if (!::mkdtemp(g_dir)) std::abort();
    std::atexit(RemoveDir);
    return std::filesystem::path(g_dir);
  }();
  return dir;
}

const std::string kInfo = (zel::bench::SourceDir() / "data/OutputTypeInfo.def").string();

void Fill(VrdResource& r) {
  if (r.LoadOutputTypeInfo(kInfo) != 1) std::abort();
  auto* t = r.AddTag(Sig("wgcn"), Sig("wgcn"));
  for (int i = 0; i < 65536; ++i) t->SetValue(3, i, static_cast<std::uint32_t>(65535 - i));
}

void BM_WriteGammaSection(benchmark::State& state) {
  VrdResource r{VrdResource::NoInfo{}};
  Fill(r);
  const std::string path = (Dir() / "w.txt").string();
  for (auto _ : state)
    if (r.SaveToFile(path, 1) != 1) state.SkipWithError("write failed");
}
BENCHMARK(BM_WriteGammaSection)->Unit(benchmark::kMillisecond);

void BM_ReadGammaSection(benchmark::State& state) {
  VrdResource r{VrdResource::NoInfo{}};
  Fill(r);
  const std::string path = (Dir() / "r.txt").string();
  if (r.SaveToFile(path, 1) != 1) std::abort();
  for (auto _ : state)
    if (r.LoadFromFile(path, 1) != 1) state.SkipWithError("read failed");
}
BENCHMARK(BM_ReadGammaSection)->Unit(benchmark::kMillisecond);

void BM_PlainPrintf(benchmark::State& state) {
  const std::string path = (Dir() / "p.txt").string();
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    for (int i = 0; i < 65536; ++i) std::fprintf(f, "%d\t%d\n", i, 65535 - i);
    std::fclose(f);
  }
}
BENCHMARK(BM_PlainPrintf)->Unit(benchmark::kMillisecond);

void BM_PlainFgets(benchmark::State& state) {
  const std::string path = (Dir() / "g.txt").string();
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    for (int i = 0; i < 65536; ++i) std::fprintf(f, "%d\t%d\n", i, 65535 - i);
    std::fclose(f);
  }
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    char line[1024];
    long sum = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) {
      char* end = nullptr;
      std::strtol(line, &end, 10);
      sum += std::strtol(end, nullptr, 10);
    }
    std::fclose(f);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PlainFgets)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
