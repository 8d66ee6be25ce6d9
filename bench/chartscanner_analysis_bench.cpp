// ChartScanner's analysis of one scanned A4 sheet of the authored chart:
// the correction, the dust limit and the line limit (both passes), for both
// chart layouts at 720 and 1440 dpi (configurations 1, 5: one pattern
// below the other; 3, 6: side by side, with location data). The sheet is
// drawn and scanned once per configuration (noise of 2 grey levels); each
// iteration analyses it from its file as the scan threads do. Counters: the
// peak resident size during one analysis (peak_MB) and the scan's size
// (scan_MB).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "scancorrect/chartscanner/correction.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/common/bmp_file.h"
#include "scancorrect/common/log.h"
#include "scancorrect/paramsets/param_set.h"
#include "testsupport/scansim/chart.h"
#include "testsupport/scansim/scan_model.h"

namespace fs = std::filesystem;
using namespace scancorrect;

namespace {

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
double StatusMB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key))) / 1024;
  return 0;
}

std::unique_ptr<CBmpFile> ScanOf(const scansim::Chart& chart, const scansim::ScanModel& model,
                                 scansim::ScanDpi dpi) {
  const scansim::ScanArea area = scansim::ChartScanArea(chart, dpi);
  const auto pixels = scansim::ScanPage(chart.page, model, dpi, area);
  const auto w = std::uint32_t(area.right - area.left), h = std::uint32_t(area.bottom - area.top);
  auto bmp = std::make_unique<CBmpFile>();
  if (pixels.size() != std::size_t(w) * h || bmp->Create(w, h, 0) != kBmpOk) return nullptr;
  for (std::uint32_t y = 0; y < h; ++y) std::copy_n(&pixels[std::size_t(y) * w], w, bmp->GetPixelAddress(0, y));
  return bmp;
}

// A session on one configuration with sheet 0 scanned into its work folder
// ("sheet0.bmp") and, where location data are on, the location file made
// from its scale sheet. One at a time.
class Sheet {
 public:
  explicit Sheet(int config) : config_(config) {
    char tmpl[] = "/tmp/qscn_bench_XXXXXX";
    if (!mkdtemp(tmpl)) Fail("no temporary folder");
    root_ = tmpl;
    const std::string params = root_ + "/params/", logs = root_ + "/logs/";
    work_ = root_ + "/work/";
    for (const std::string& f : {params, logs, work_}) fs::create_directories(f);
    std::string error;
    if (!scanparams::WriteParamSet(scanparams::AuthoredParamSet(), params, scanparams::ParamForm::kStore, "", &error))
      Fail(error.c_str());
    info_ = std::make_unique<CInfo>(params.c_str(), logs.c_str());
    if (info_->LoadParamFile(std::uint32_t(config), std::uint32_t(config)) != 0) Fail("parameters not loaded");
    info_->InitProgressInfo();
    info_->GetLog()->OpenOpeLog("ope.log", true);
    engine_ = std::make_unique<CCorrection>(info_.get());
    engine_->SetTempFolder(work_.c_str());
    const DefData& d = info_->GetParamFilePnt()->Def;
    const scansim::ScanDpi dpi{double(d.SCAN_RES_X), double(d.SCAN_RES_Y)};
    scansim::ScanModel model;
    model.noise_sigma = 2;
    {
      scansim::Chart chart;
      if (!scansim::DrawCorrectionSheet(d, 0, d.X_RESOLUTION, &chart)) Fail("sheet not drawn");
      std::unique_ptr<CBmpFile> scan = ScanOf(chart, model, dpi);
      if (!scan || scan->Save((work_ + "sheet0.bmp").c_str(), 1) != kBmpOk) Fail("sheet not scanned");
      scan_mb_ = double(scan->GetWidth()) * scan->GetHeight() / (1 << 20);
    }
    if (d.LOCATION_SWITCH == 1) {
      scansim::Chart scale;
      if (!scansim::DrawScaleSheet(d, d.X_RESOLUTION, &scale)) Fail("scale not drawn");
      std::unique_ptr<CBmpFile> scan = ScanOf(scale, {}, dpi);
      if (!scan || scan->Save((work_ + "scale.bmp").c_str(), 1) != kBmpOk ||
          engine_->GetLocation(work_.c_str(), "scale.bmp", 0) != 0)
        Fail("no location data");
    }
  }
  ~Sheet() {
    engine_.reset();
    info_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  int config() const { return config_; }
  double scan_mb() const { return scan_mb_; }

  // Fresh result blocks, the index at the first pattern.
  void Reset(int op) {
    const std::uint32_t margins[3] = {3, 2, 4}, measure[10] = {6, 0, 40, 0, 152, 0, 5, 5, 0, 20};
    const std::uint32_t zero = 0;
    info_->SetStatus(kStatusProgress, &zero);
    if (op == 0 && info_->BuildCorrectTable() != 0) Fail("no table");
    if (op == 1) {
      if (info_->AllocDustLimit() != 0) Fail("no dust block");
      info_->SetDustLimitInputs(margins, measure);
    }
    if (op == 2) {
      if (info_->AllocLineLimit() != 0) Fail("no line block");
      info_->SetLineLimitInputs(12, 2);
    }
    info_->SetCurrentInk(0);
    // The operation log stays small.
    info_->GetLog()->CloseOpeLog();
    std::error_code ec;
    fs::remove(std::string(info_->LogFolder()) + "ope.log", ec);
    info_->GetLog()->OpenOpeLog("ope.log", true);
  }
  std::uint32_t Analyse(int op) {
    switch (op) {
      case 0:
        return engine_->Correct(work_.c_str(), "sheet0.bmp", 0);
      case 1:
        return engine_->CalcDustLimit(work_.c_str(), "sheet0.bmp", 0);
      default:
        return engine_->CalcLineLimit(work_.c_str(), "sheet0.bmp", 0);
    }
  }

 private:
  [[noreturn]] static void Fail(const char* what) {
    std::fprintf(stderr, "chartscanner_analysis_bench: %s\n", what);
    std::abort();
  }

  int config_;
  std::string root_, work_;
  std::unique_ptr<CInfo> info_;
  std::unique_ptr<CCorrection> engine_;
  double scan_mb_ = 0;
};

Sheet& SheetOf(int config) {
  static std::unique_ptr<Sheet> sheet;
  if (!sheet || sheet->config() != config) {
    sheet.reset();
    sheet = std::make_unique<Sheet>(config);
  }
  return *sheet;
}

void BM_AnalyseSheet(benchmark::State& state) {
  const int config = int(state.range(0)), op = int(state.range(1));
  Sheet& sheet = SheetOf(config);
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sheet.Reset(op);
    ResetPeak();
    const double before = StatusMB("VmRSS:");
    state.ResumeTiming();
    const std::uint32_t rc = sheet.Analyse(op);
    state.PauseTiming();
    if (rc != 0) state.SkipWithError("analysis failed");
    peak = std::max(peak, StatusMB("VmHWM:") - before);
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = peak;
  state.counters["scan_MB"] = sheet.scan_mb();
  static const char* const kOps[] = {"correct", "dust limit", "line limit"};
  state.SetLabel(std::string(kOps[op]) + ", configuration " + std::to_string(config));
}

// Configuration, operation (0 correction, 1 dust limit, 2 line limit).
BENCHMARK(BM_AnalyseSheet)
    ->ArgsProduct({{1, 5, 3, 6}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
