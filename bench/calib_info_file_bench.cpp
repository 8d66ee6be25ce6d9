// The calibration information file: 500 corrections of one printer walked
// with GetOutputfile (the file read anew for every lookup) beside one load
// of the same document and one Read of the corrections, the references the
// walk repeats 500 times.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/machine_root.h"
#include "common/module_path.h"
#include "common/xml_access.h"
#include "maintenance/calibration/info/extend_xml_access.h"
#include "maintenance/calibration/info/xml_accesser.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCorrections = 500;
const std::u16string kSerial = u"SN000123";

// The settings file of the benchmark's root, filled once.
const std::u16string& InformationFile() {
  static const std::u16string path = [] {
    zel::bench::MachineRoot("zel-calib-info-bench");
    const fs::path modules = zel::InstallFolder() / "Operator" / "ZELModules.ini";
    fs::create_directories(modules.parent_path());
    zel::ProfileWriteEntries(modules, {{u"Maintenance", u"ZELMaintenanceIniFile", u"MaintenanceSettings.xml"}},
                             true);
    const std::u16string file = zel::calib::CExtendXMLAccess::FilePath();
    fs::create_directories(zel::PathFromU16(file).parent_path());
    zel::calib::XMLAccesser x;
    for (int i = 1; i <= kCorrections; ++i)
      x.AddOutputfile(kSerial, zel::calib::OutputfileInfo{i, u"Correction " + zel::ToUtf16(std::to_string(i)),
                                                          1700000000 + i, {1, 3, 16}});
    return file;
  }();
  return path;
}

void BM_WalkCorrectionsWithGetOutputfile(benchmark::State& state) {
  const std::u16string& file = InformationFile();
  (void)file;
  zel::calib::XMLAccesser x;
  for (auto _ : state) {
    x.Read(zel::calib::XMLAccesser::kOutput);
    const int count = x.GetOutputfileCount(kSerial);
    std::int64_t sum = 0;
    for (int i = 0; i < count; ++i) sum += x.GetOutputfile(i, kSerial).time;
    benchmark::DoNotOptimize(sum);
    if (count != kCorrections) state.SkipWithError("corrections missing");
  }
}
BENCHMARK(BM_WalkCorrectionsWithGetOutputfile)->Unit(benchmark::kMillisecond);

// One Read of the corrections: the load and the image it fills.
void BM_ReadTheCorrectionsOnce(benchmark::State& state) {
  InformationFile();
  zel::calib::XMLAccesser x;
  for (auto _ : state) {
    x.Read(zel::calib::XMLAccesser::kOutput);
    benchmark::DoNotOptimize(x.GetOutputfileCount(kSerial));
  }
}
BENCHMARK(BM_ReadTheCorrectionsOnce)->Unit(benchmark::kMillisecond);

void BM_LoadTheDocumentOnce(benchmark::State& state) {
  const std::u16string& file = InformationFile();
  for (auto _ : state) {
    CXMLAccess xml;
    benchmark::DoNotOptimize(xml.LoadDocument(file));
  }
}
BENCHMARK(BM_LoadTheDocumentOnce)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
