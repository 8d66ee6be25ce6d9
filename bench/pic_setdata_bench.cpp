// PIC_SetDataW as an outside application calls it through the loaded
// StudioDriverUi64, with one item and with nine items changing at every
// call (each apply snapshots the records and re-evaluates every item),
// beside the settings object's own merge of the record that results, in
// the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/authored_model.h"
#include "bench/bench_paths.h"
#include "driver/settings/data.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/settingsapi/records/pic_records.h"
#include "driver/tools/model_data_builder.h"
#include "platform/module_loader.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;
using zel::pic::SettingsRecordW;

using CreateFn = std::int32_t (*)(void*, std::int32_t);
using DisposeFn = void (*)(void*);
using BindFn = std::int32_t (*)(void*, void*, const char16_t*);
using DataFn = std::int32_t (*)(void*, char16_t*, void*);
using DevModeFn = std::int32_t (*)(void*, void*, std::int32_t*);

struct InstanceRecord {
  std::int32_t kind = 0, reserved = 0;
  void* state = nullptr;
};

// One machine root with a printer on the staged QM-8200 model, the real
// library and one bound instance.
struct Printer {
  zel::test::TempRoot root;
  zel::test::DriverPackage package;
  zel::ModuleHandle library = nullptr;
  InstanceRecord instance;
  DataFn set = nullptr, get = nullptr;
  DevModeFn devmode = nullptr;
  DisposeFn dispose = nullptr;
  bool ready = false;

  Printer() {
    if (!zel::test::InstallDriverPackage(u"QM-8200 Photos",
                                         std::string(zel::test::kModelDataLines) + zel::test::kUiBundleLines,
                                         &package))
      return;
    zel::test::CopyIntoPackage(package, {"DriverUiText64.res"});
    zel::drv::ModelDataFile file;
    std::string error;
    std::ifstream in(zel::bench::SourceDir() / "data/driver/QM8200.model");
    const std::string model((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!zel::drv::BuildModelData(model, &file, &error)) return;
    std::ofstream(package.folder / "QM8200.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    library = zel::LoadModule(fs::path(ZEL_BENCH_LIB_DIR) / "libStudioDriverUi64.so");
    if (!library) return;
    auto create = zel::GetModuleFunction<CreateFn>(library, "PIC_CreateInstance");
    auto bind = zel::GetModuleFunction<BindFn>(library, "PIC_PrinterSpecifiesW");
    dispose = zel::GetModuleFunction<DisposeFn>(library, "PIC_DisposeInstance");
    set = zel::GetModuleFunction<DataFn>(library, "PIC_SetDataW");
    get = zel::GetModuleFunction<DataFn>(library, "PIC_GetDataW");
    devmode = zel::GetModuleFunction<DevModeFn>(library, "PIC_GetDevModeW");
    if (!create || !bind || !dispose || !set || !get || !devmode) return;
    std::uint8_t printer[272] = {};
    ready = create(&instance, 2600) == 0 && bind(&instance, printer, u"QM-8200 Photos") == 0;
  }
  ~Printer() {
    if (dispose) dispose(&instance);
  }
};

Printer& Shared() {
  static Printer printer;
  return printer;
}

// Slots by item: 1 source, 2 paper, 6 copies, 7 orientation, 8 colour,
// 9 media, 10 quality (position), 15 bidirectional, 16 poster layout.
constexpr int kSource = 0, kPaper = 3, kCopies = 4, kOrientation = 5, kColour = 6, kMedia = 7, kQuality = 8,
              kBidirectional = 13, kPoster = 14;

void Put(SettingsRecordW* r, int slot, std::int32_t value) {
  r->slots[slot].value = value;
  r->slots[slot].apply = 1;
}

// Two records the shipped model takes, nine items sent in each; colour and
// bidirectional printing stay (monochrome does not take every medium).
void Records(Printer& p, bool nine, SettingsRecordW* a, SettingsRecordW* b) {
  p.get(&p.instance, nullptr, a);
  *b = *a;
  Put(a, kCopies, 2);
  Put(b, kCopies, 3);
  if (!nine) return;
  const struct {
    int slot;
    std::int32_t first, second;
  } items[] = {{kSource, 700, 701}, {kPaper, 615, 280}, {kOrientation, 1, 2}, {kColour, 1, 1},
               {kMedia, 262, 257},  {kQuality, 1, 2},   {kBidirectional, 1, 1}, {kPoster, 1, 1}};
  for (const auto& i : items) {
    Put(a, i.slot, i.first);
    Put(b, i.slot, i.second);
  }
}

void SetData(benchmark::State& state, bool nine) {
  auto& p = Shared();
  if (!p.ready) {
    state.SkipWithError("the printer or the library is missing");
    return;
  }
  SettingsRecordW a{}, b{};
  Records(p, nine, &a, &b);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    if (p.set(&p.instance, nullptr, flip ? &a : &b) != 0) {
      state.SkipWithError("PIC_SetDataW refused the record");
      return;
    }
  }
}

void BM_SetDataOneItem(benchmark::State& state) { SetData(state, false); }
BENCHMARK(BM_SetDataOneItem)->Unit(benchmark::kMicrosecond);

void BM_SetDataNineItems(benchmark::State& state) { SetData(state, true); }
BENCHMARK(BM_SetDataNineItems)->Unit(benchmark::kMicrosecond);

// The settings object's merge of the DEVMODE the nine-item apply leaves,
// on the authored model data in memory.
void BM_MergeDevModeAndResolve(benchmark::State& state) {
  auto& p = Shared();
  if (!p.ready) {
    state.SkipWithError("the printer or the library is missing");
    return;
  }
  SettingsRecordW a{}, b{};
  Records(p, true, &a, &b);
  p.set(&p.instance, nullptr, &b);
  std::int32_t size = 0;
  p.devmode(&p.instance, nullptr, &size);
  std::vector<std::uint8_t> app(std::max<std::int32_t>(size, 1208), 0);
  p.devmode(&p.instance, app.data(), &size);
  const auto bytes = zel::bench::AuthoredModel(zel::bench::SourceDir());
  std::vector<std::uint8_t> record(1208, 0);
  CData data(record.data(), 0, nullptr, nullptr);
  if (!data.LoadIndexFromImage(bytes.data(), bytes.size()) || !data.LoadFromImage(bytes.data(), bytes.size())) {
    state.SkipWithError("the authored model data does not load");
    return;
  }
  data.ApplyBuiltInDefaults(u"QM-8200");
  for (auto _ : state) benchmark::DoNotOptimize(data.MergeDevModeAndResolve(app.data()));
}
BENCHMARK(BM_MergeDevModeAndResolve)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
