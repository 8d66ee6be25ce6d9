// The gray adjustment's gradation pattern chart as the window prints it:
// 2180 x 1100 pixels, 39 patches through PhotoTune, turned for a narrow
// roll, bordered and written as the chart's data file; beside it a plain
// copy and write of an image of the same size, in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "maintenance/gray/charts.h"
#include "maintenance/gray/color_adjust.h"
#include "maintenance/gray/dll_gray.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"

namespace {

// PhotoTune staged where CarePanel loads it from.
zel::test::StagedRoot& Root() {
  static auto root = std::make_unique<zel::test::StagedRoot>();
  return *root;
}

void BM_GradationChartPrinted(benchmark::State& state) {
  Root();
  if (!ZELGray::CDllGray().Usable()) {
    state.SkipWithError("PhotoTune is not staged");
    return;
  }
  ZELGray::CColorAdjust model;
  model.SetBalance(1, -1, 0);
  model.SetDensity(1);
  model.SetGradationPattern(0, 0, 64, 0, 0, 128, 0, 0, 191);
  const int amounts[3] = {2, 2, 2}, percents[3] = {25, 50, 75};
  const std::u16string path = ZELGray::ChartDataFilePath(1);
  for (auto _ : state) {
    ZELGray::RgbImage chart;
    ZELGray::BuildGradationPatternChart(model, amounts, percents, chart);
    const ZELGray::RgbImage image = ZELGray::PrepareChartImage(chart, 1520);
    benchmark::DoNotOptimize(ZELGray::WriteChartDataFile(path, image));
  }
}
BENCHMARK(BM_GradationChartPrinted)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyAndWriteOfTheSameSize(benchmark::State& state) {
  Root();
  ZELGray::RgbImage source;
  ZELGray::WhiteBoard(source, ZELGray::kGradationChartWidth, ZELGray::kGradationChartHeight);
  const std::u16string path = ZELGray::ChartDataFilePath(2);
  for (auto _ : state) {
    ZELGray::RgbImage copy;
    ZELGray::CopyImage(copy, source);
    benchmark::DoNotOptimize(ZELGray::WriteChartDataFile(path, copy));
  }
}
BENCHMARK(BM_CopyAndWriteOfTheSameSize)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
