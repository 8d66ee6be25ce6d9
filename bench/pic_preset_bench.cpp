// PICPreset_SelectPresetW as an outside application calls it through the
// loaded StudioDriverUi64: the shipped preset list (each selection tests
// every preset on the live settings and puts them back) and a list of 50
// presets, beside one PIC_SetDataW in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_paths.h"
#include "driver/settingsapi/presets/preset_list.h"
#include "driver/settingsapi/records/pic_records.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/tools/model_data_builder.h"
#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;
using zel::pic::SettingsRecordW;

using CreateFn = std::int32_t (*)(void*, std::int32_t);
using DisposeFn = void (*)(void*);
using BindFn = std::int32_t (*)(void*, void*, const char16_t*);
using SelectFn = std::int32_t (*)(void*, std::int32_t*, const char16_t*, const void*);
using DataFn = std::int32_t (*)(void*, char16_t*, void*);

struct InstanceRecord {
  std::int32_t kind = 0, reserved = 0;
  void* state = nullptr;
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// 50 presets the shipped model takes: the four photo sizes on the six
// media, both qualities, in turn.
std::string FiftyPresets() {
  const int papers[] = {280, 700, 701, 615}, media[] = {257, 260, 262, 264, 271, 276};
  std::string list = "[Header]\nLocation=2\n[PicPresetList]\n", sections;
  for (int i = 1; i <= 50; ++i) {
    list += std::to_string(i) + "=P" + std::to_string(i) + "\n";
    sections += "[P" + std::to_string(i) + "]\nPresetID=" + std::to_string(i) + "\nPresetName=P" +
                std::to_string(i) + "\nPresetType=1\nColorSetting=1\nPaperID=" + std::to_string(papers[i % 4]) +
                "\nRollPaperHeight=0\nColorManagementMode=1\nSource=1\nMediaID=" + std::to_string(media[i % 6]) +
                "\nSourceOption=1,2\nAutoCutMode=0\nPriority=" + (i % 2 ? "10" : "40") + "\n";
  }
  return list + sections;
}

// A printer on the staged QM-8200 model with the shipped preset list (or
// the one given) beside its data file, the real library and one bound
// preset instance and one settings instance.
struct Printer {
  zel::test::TempRoot root;
  zel::test::DriverPackage package;
  zel::ModuleHandle library = nullptr;
  InstanceRecord presets, settings;
  SelectFn select = nullptr;
  DataFn set = nullptr, get = nullptr;
  DisposeFn dispose = nullptr;
  bool ready = false;

  explicit Printer(const std::string& list) {
    if (!zel::test::InstallDriverPackage(u"QM-8200 Photos",
                                         std::string(zel::test::kModelDataLines) + zel::test::kUiBundleLines,
                                         &package))
      return;
    zel::test::CopyIntoPackage(package, {"DriverUiText64.res"});
    zel::drv::ModelDataFile file;
    std::string error;
    if (!zel::drv::BuildModelData(ReadText(zel::bench::SourceDir() / "data/driver/QM8200.model"), &file, &error))
      return;
    std::ofstream(package.folder / "QM8200.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    std::ofstream(package.folder / "presets.txt", std::ios::binary) << list;
    const std::u16string key = u"PICPreset", value = u"presets.txt";
    if (!zel::ProfileWrite(package.data_file, u"ExportAPI", &key, &value)) return;
    library = zel::LoadModule(fs::path(ZEL_BENCH_LIB_DIR) / "libStudioDriverUi64.so");
    if (!library) return;
    auto create_preset = zel::GetModuleFunction<CreateFn>(library, "PICPreset_CreateInstance");
    auto create = zel::GetModuleFunction<CreateFn>(library, "PIC_CreateInstance");
    auto bind_preset = zel::GetModuleFunction<BindFn>(library, "PICPreset_PrinterSpecifiesW");
    auto bind = zel::GetModuleFunction<BindFn>(library, "PIC_PrinterSpecifiesW");
    dispose = zel::GetModuleFunction<DisposeFn>(library, "PIC_DisposeInstance");
    select = zel::GetModuleFunction<SelectFn>(library, "PICPreset_SelectPresetW");
    set = zel::GetModuleFunction<DataFn>(library, "PIC_SetDataW");
    get = zel::GetModuleFunction<DataFn>(library, "PIC_GetDataW");
    if (!create_preset || !create || !bind_preset || !bind || !dispose || !select || !set || !get) return;
    std::uint8_t printer[272] = {};
    ready = create_preset(&presets, 2600) == 0 && bind_preset(&presets, printer, u"QM-8200 Photos") == 0 &&
            create(&settings, 2600) == 0 && bind(&settings, printer, u"QM-8200 Photos") == 0;
  }
  ~Printer() {
    if (dispose) {
      dispose(&presets);
      dispose(&settings);
    }
  }
};

Printer& Shipped() {
  static Printer printer(ReadText(zel::bench::SourceDir() / "data/driver/QM8200Presets.txt"));
  return printer;
}

Printer& Fifty() {
  static Printer printer(FiftyPresets());
  return printer;
}

void Select(benchmark::State& state, Printer& p, std::int32_t expected) {
  if (!p.ready) {
    state.SkipWithError("the printer or the library is missing");
    return;
  }
  PicPresetSelection any{};
  any.source_kind = any.source_option = any.paper_id = any.preset_type = any.colour = -1;
  for (auto _ : state) {
    std::int32_t count = 0;
    if (p.select(&p.presets, &count, u"", &any) != 0 || count != expected) {
      state.SkipWithError("the selection did not count every preset");
      return;
    }
  }
}

void BM_SelectShippedList(benchmark::State& state) { Select(state, Shipped(), 12); }
BENCHMARK(BM_SelectShippedList)->Unit(benchmark::kMillisecond);

void BM_SelectFiftyPresets(benchmark::State& state) { Select(state, Fifty(), 50); }
BENCHMARK(BM_SelectFiftyPresets)->Unit(benchmark::kMillisecond);

// One PIC_SetDataW of the paper and media, alternating.
void BM_SetDataPaperAndMedia(benchmark::State& state) {
  auto& p = Shipped();
  if (!p.ready) {
    state.SkipWithError("the printer or the library is missing");
    return;
  }
  SettingsRecordW a{}, b{};
  p.get(&p.settings, nullptr, &a);
  b = a;
  constexpr int kPaper = 3, kMedia = 7;
  for (auto* r : {&a, &b}) r->slots[kPaper].apply = r->slots[kMedia].apply = 1;
  a.slots[kPaper].value = 615, a.slots[kMedia].value = 262;
  b.slots[kPaper].value = 280, b.slots[kMedia].value = 257;
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    if (p.set(&p.settings, nullptr, flip ? &a : &b) != 0) {
      state.SkipWithError("PIC_SetDataW refused the record");
      return;
    }
  }
}
BENCHMARK(BM_SetDataPaperAndMedia)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
