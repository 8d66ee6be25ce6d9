// The driver user interface's entry points as the spooler calls them, each
// building a settings object and loading the model data: the paper count
// query and a DC creation, beside the plain model data load of the same
// authored model in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/authored_model.h"
#include "bench/bench_paths.h"
#include "driver/settings/cfg_dat.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/tools/model_data_builder.h"
#include "testsupport/temp_root.h"
#include "tools/spoolharness/spool_harness.h"

namespace {

namespace fs = std::filesystem;

using zel::bench::AuthoredModel;

// One machine root with the test package's printer and the real plug-in
// for the whole run.
struct Printer {
  zel::test::TempRoot root;
  zel::test::DriverPackage package;
  zel::spoolharness::SpoolHarness harness;
  std::vector<std::uint8_t> model = AuthoredModel(zel::bench::SourceDir());
  bool ready = false;

  Printer() {
    if (!zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\n", &package)) return;
    std::ofstream(package.folder / "QM8200.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(model.data()), static_cast<std::streamsize>(model.size()));
    std::error_code ec;
    fs::copy_file(fs::path(ZEL_BENCH_LIB_DIR) / "libStudioDriverUi64.so", package.folder / "libStudioDriverUi64.so",
                  fs::copy_options::overwrite_existing, ec);
    ready = !ec && harness.Open(u"Queue");
  }
};

Printer& Shared() {
  static Printer printer;
  return printer;
}

void BM_PlainModelLoad(benchmark::State& state) {
  const auto& bytes = Shared().model;
  for (auto _ : state) {
    CCfgDat model;
    benchmark::DoNotOptimize(model.LoadFromImage(bytes.data(), bytes.size()));
  }
}
BENCHMARK(BM_PlainModelLoad)->Unit(benchmark::kMicrosecond);

void BM_PaperCountQuery(benchmark::State& state) {
  auto& p = Shared();
  if (!p.ready || !p.harness.exports().capabilities) {
    state.SkipWithError("the printer or the plug-in is missing");
    return;
  }
  const auto caps = p.harness.exports().capabilities;
  for (auto _ : state)
    benchmark::DoNotOptimize(caps(p.harness.printer(), u"Queue", zel::drvui::DC_PAPERS, nullptr, nullptr));
}
BENCHMARK(BM_PaperCountQuery)->Unit(benchmark::kMicrosecond);

void BM_DcCreation(benchmark::State& state) {
  auto& p = Shared();
  if (!p.ready) {
    state.SkipWithError("the printer or the plug-in is missing");
    return;
  }
  std::vector<std::uint8_t> record;
  for (auto _ : state) benchmark::DoNotOptimize(p.harness.CreateDc(nullptr, &record));
}
BENCHMARK(BM_DcCreation)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
