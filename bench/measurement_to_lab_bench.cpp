// The calibration steps' conversion to Lab of a 1,000-patch spectral
// measurement file, beside a plain read and write of the same file (the
// file work the conversion cannot do without).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "calibration/datafiles/meas_file.h"
#include "calibration/include/ncb_requests.h"
#include "maintenance/calibration/measurement_to_lab.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPatches = 1000;

struct Files {
  fs::path folder, spectral, copy, lab;
  Files() {
    folder = fs::temp_directory_path() / ("zel-meas-lab-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    spectral = folder / "Spectral.txt";
    copy = folder / "Copy.txt";
    lab = folder / "Lab.txt";
    CMeasFile f;
    MeasHeader h{};
    h.sets = kPatches;
    h.row_length = 20;
    zel::U16Copy(h.instrument, 64, u"Eye-One iSis");
    h.source_present = 1;
    h.filter = 2;
    f.SetHeader(&h);
    f.SetDataKind(CMeasFile::kSpectral);
    std::vector<float> row(36);
    for (int k = 0; k < kPatches; ++k) {
      for (int b = 0; b < 36; ++b) row[b] = 0.05f + 0.9f * static_cast<float>((k * 7 + b * 13) % 100) / 100.0f;
      f.AddRow(row.data());
    }
    f.Write(zel::ToUtf16(spectral.string()).c_str(), u"%.6f");
  }
  ~Files() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

Files& TheFiles() {
  static Files files;
  return files;
}

void BM_ConvertMeasurementToLab(benchmark::State& state) {
  const std::u16string in = zel::ToUtf16(TheFiles().spectral.string()), out = zel::ToUtf16(TheFiles().lab.string());
  for (auto _ : state) {
    std::u16string result;
    zel::calib::ConvertMeasurementToLab(&result, out.c_str(), in.c_str(), u"", false);
    if (result.empty()) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_ConvertMeasurementToLab)->Unit(benchmark::kMillisecond);

// Reference: the same file read and written back without conversion.
void BM_ReadAndWriteTheFile(benchmark::State& state) {
  const std::u16string in = zel::ToUtf16(TheFiles().spectral.string()), out = zel::ToUtf16(TheFiles().copy.string());
  for (auto _ : state) {
    NCBDataRef ref{1, 0, static_cast<std::uint32_t>(in.size() * 2), in.c_str()};
    CMeasFile f;
    if (f.Read(&ref, u"LAB_L\tLAB_A\tLAB_B") != 0 || f.Write(out.c_str(), u"%.6f") != 0)
      state.SkipWithError("read or write failed");
  }
}
BENCHMARK(BM_ReadAndWriteTheFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
