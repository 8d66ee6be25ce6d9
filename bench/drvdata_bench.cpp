// NVDD_GetData of the copies (command 10) as an outside application calls
// it through the loaded StudioDriverUi64: without a cache (every call opens
// the printer and builds a settings object) and with one opened by
// NVDD_Open, in the same run; the ratio is the cache's gain.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_paths.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/tools/model_data_builder.h"
#include "platform/module_loader.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

using RecordFn = std::int32_t (*)(void*);
using PairFn = std::int32_t (*)(void*, void*);
using DataFn = std::int32_t (*)(void*, std::int32_t, std::intptr_t);

// Compares one query function of a loaded library with and without an opened cache. Printer
// installs a package, builds the model data file from its text source, loads the library and looks
// up four functions; ready tells whether all of that worked. Record makes the caller's buffer,
// NVDD_GetOrgDevMode fills its second part, and GetCopies then repeats the query on that same
// buffer. In the cached case NVDD_Open comes before the loop and NVDD_Close after it.
constexpr char kPrinter[] = "QM-8200 Photos";

// One machine root with a printer on the staged QM-8200 model and the
// real library.
struct Printer {
  zel::test::TempRoot root;
  zel::test::DriverPackage package;
  zel::ModuleHandle library = nullptr;
  RecordFn open = nullptr, close = nullptr;
  PairFn org = nullptr;
  DataFn get = nullptr;
  // Set as the last step, and only when all four functions were found; an early return leaves it
  // false.
  bool ready = false;

  Printer() {
    if (!zel::test::InstallDriverPackage(u"QM-8200 Photos",
                                         std::string(zel::test::kModelDataLines) + zel::test::kUiBundleLines,
                                         &package))
      return;
    zel::drv::ModelDataFile file;
    std::string error;
    std::ifstream in(zel::bench::SourceDir() / "data/driver/QM8200.model");
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string model((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!zel::drv::BuildModelData(model, &file, &error)) return;
    // The stream is a temporary, so the data file is closed before the library is loaded.
    std::ofstream(package.folder / "QM8200.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    library = zel::LoadModule(fs::path(ZEL_BENCH_LIB_DIR) / "libStudioDriverUi64.so");
    if (!library) return;
    open = zel::GetModuleFunction<RecordFn>(library, "NVDD_Open");
    close = zel::GetModuleFunction<RecordFn>(library, "NVDD_Close");
    org = zel::GetModuleFunction<PairFn>(library, "NVDD_GetOrgDevMode");
    get = zel::GetModuleFunction<DataFn>(library, "NVDD_GetData");
    ready = open && close && org && get;
  }
};

Printer& Shared() {
  static Printer printer;
  return printer;
}

std::vector<std::uint8_t> Record() {
  // The caller's record takes the first 1184 bytes and the 1208-byte settings record follows
  // directly, which is why GetCopies passes data() + 1184.
  std::vector<std::uint8_t> bytes(1184 + 1208, 0);
  const std::uint16_t size = 1184;
  std::memcpy(bytes.data() + 130, &size, 2);
  std::memcpy(bytes.data() + 136, "QM-8200", 7);
  // Both names are copied without a terminator; the zeroed buffer supplies it.
  std::memcpy(bytes.data() + 646, kPrinter, sizeof kPrinter - 1);
  return bytes;
}

void GetCopies(benchmark::State& state, bool cached) {
  auto& p = Shared();
  if (!p.ready) {
    state.SkipWithError("the printer or the library is missing");
    return;
  }
  std::vector<std::uint8_t> record = Record();
  // The two functions report success differently: 1 from NVDD_GetOrgDevMode, 0 from NVDD_Open.
  // Without the cache the second is not called at all.
  if (p.org(record.data(), record.data() + 1184) != 1 || (cached && p.open(record.data()) != 0)) {
    state.SkipWithError("the record could not be made");
    return;
  }
  std::int16_t copies = 0;
  for (auto _ : state) {
    // The result is written through the address passed as an integer, here to a 16-bit value.
    if (p.get(record.data(), 10, reinterpret_cast<std::intptr_t>(&copies)) != 0) {
      state.SkipWithError("NVDD_GetData failed");
      // Leaves the loop rather than the function, so that an opened cache is still closed below.
      break;
    }
    benchmark::DoNotOptimize(copies);
  }
  if (cached) p.close(record.data());
}

void BM_GetCopiesWithoutCache(benchmark::State& state) { GetCopies(state, false); }
void BM_GetCopiesWithCache(benchmark::State& state) { GetCopies(state, true); }
BENCHMARK(BM_GetCopiesWithoutCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetCopiesWithCache)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
