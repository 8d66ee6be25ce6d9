// The print-ticket provider's capabilities of a printer as the print
// system asks for them (factory, provider, bind, GetPrintCapabilities
// through the plug-in's exports), beside building the settings object that
// every provider call builds (CData::Create) for the same printer, in the
// same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/authored_model.h"
#include "bench/bench_paths.h"
#include "driver/printticket/provider/pt_com.h"
#include "driver/settings/data.h"
#include "driver/settings/tests/driver_package.h"
#include "platform/module_loader.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

using GetClassObjectFn = zel::drv::HResult (*)(const GUID*, const GUID*, void**);

// One machine root with the test package's printer on the authored model,
// the print-ticket and language texts, and the real plug-in.
struct Printer {
  zel::test::TempRoot root;
  zel::test::DriverPackage package;
  // Loaded from the package folder, after the copies below have put the library there.
  zel::ModuleHandle plugin = nullptr;
  IPrintTicketProvider* provider = nullptr;
  bool ready = false;

  // Each step that fails returns early and leaves ready false, which is how both benchmarks learn
  // that there is nothing to measure. Only a successful BindPrinter leads to ready being set.
  Printer() {
    if (!zel::test::InstallDriverPackage(
            u"Queue",
            "CfgFileI=QM8200.dat\nUIRESModuleI64=DriverUiText64.res\nUIRES2ModuleI64=DriverUiText64.res\n"
            "UIRESModuleCommon64=DriverUiArt64.res\nUIRESPTModuleI64=DriverUiText64.res\n",
            &package))
      return;
    const std::vector<std::uint8_t> model = zel::bench::AuthoredModel(zel::bench::SourceDir());
    // The stream is a temporary, so the file is complete and closed when this statement ends,
    // before the plug-in is loaded. Its name has to match the CfgFileI value given to the package
    // above.
    std::ofstream(package.folder / "QM8200.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(model.data()), static_cast<std::streamsize>(model.size()));
    std::error_code ec;
    // Passing ec keeps a file that cannot be copied from throwing out of the constructor.
    for (const char* file : {"libStudioDriverUi64.so", "DriverUiText64.res", "DriverUiArt64.res"})
      fs::copy_file(fs::path(ZEL_BENCH_LIB_DIR) / file, package.folder / file, fs::copy_options::overwrite_existing,
                    ec);
    plugin = zel::LoadModule(package.folder / "libStudioDriverUi64.so");
    auto get = plugin ? reinterpret_cast<GetClassObjectFn>(zel::GetModuleSymbol(plugin, "DllGetClassObject")) : nullptr;
    void* factory = nullptr;
    // A failed load leaves get null, so this one test covers the library, its export and the
    // factory.
    if (!get || get(&CLSID_PTProvider, &IID_IClassFactory, &factory) != 0) return;
    void* made = nullptr;
    const auto hr = static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IPrintTicketProvider, &made);
    // The factory serves for this one creation. Dropping it before hr is tested gives it back on
    // the failing path too.
    static_cast<IClassFactory*>(factory)->Release();
    if (hr != 0) return;
    provider = static_cast<IPrintTicketProvider*>(made);
    std::uint32_t shim = 0, flags = 0;
    std::int32_t count = 0;
    BSTR* namespaces = nullptr;
    if (provider->BindPrinter(package.printer, 1, &shim, &flags, &count, &namespaces) != 0) return;
    // The strings go first and the array after them, because the loop still reads its pointers
    // from the array.
    for (std::int32_t i = 0; i < count; ++i) SysFreeString(namespaces[i]);
    CoTaskMemFree(namespaces);
    ready = true;
  }
};

Printer& Shared() {
  // Built on first use and shared by both benchmarks, so installing, loading and binding happen
  // once and stay outside the timed loops.
  static Printer printer;
  return printer;
}

void BM_SettingsObjectCreate(benchmark::State& state) {
  auto& p = Shared();
  if (!p.ready) {
    state.SkipWithError("the printer or the plug-in is missing");
    return;
  }
  for (auto _ : state) {
    // The object is destroyed at the end of each pass, so the time covers building it and tearing
    // it down.
    std::unique_ptr<CData> data(CData::Create(nullptr, p.package.printer, nullptr, nullptr));
    benchmark::DoNotOptimize(data.get());
  }
}
BENCHMARK(BM_SettingsObjectCreate)->Unit(benchmark::kMillisecond);

void BM_GetPrintCapabilities(benchmark::State& state) {
  auto& p = Shared();
  if (!p.ready) {
    state.SkipWithError("the printer or the plug-in is missing");
    return;
  }
  for (auto _ : state) {
    CXMLDocument* caps = nullptr;
    if (p.provider->GetPrintCapabilities(nullptr, &caps) != 0 || !caps) {
      state.SkipWithError("no capabilities");
      return;
    }
    // Each pass gets its own reference to a document and gives it back here, inside the timed
    // loop.
    caps->Release();
  }
}
BENCHMARK(BM_GetPrintCapabilities)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
