// A full load of the authored model data (each driver entry point loads it
// once) beside a plain read of the same file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "driver/settings/cfg_dat.h"
#include "driver/tools/model_data_builder.h"

namespace {

std::vector<std::uint8_t> AuthoredModel() {
  std::ifstream in(std::string(ZEL_SOURCE_DIR) + "/data/driver/QM8200.model");
  std::stringstream text;
  text << in.rdbuf();
  zel::drv::ModelDataFile file;
  std::string error;
  if (!zel::drv::BuildModelData(text.str(), &file, &error)) std::fprintf(stderr, "%s\n", error.c_str());
  return file.bytes;
}

const std::string& ModelPath() {
  static const std::string path = [] {
    const std::string p = "/tmp/model_data_bench.dat";
    const auto bytes = AuthoredModel();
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

}  // namespace

BENCHMARK_MAIN();
