// The correction of whole simulated sheets by the drivers of both chart
// layouts, and the rules of the drivers and dispatchers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "scancorrect/chartscanner/correct_table.h"
#include "scancorrect/chartscanner/tests/chart_fixture.h"
#include "testsupport/scansim/chart.h"

using namespace scancorrect;

namespace {

// The sheet scanned as the scanner would hand it in, saved in the work
// folder under name.
bool ScanSheet(test::ChartSession& s, std::uint32_t sheet, const scansim::ScanModel& model, const char* name) {
  const DefData& d = s.Def();
  scansim::Chart chart;
  if (!scansim::DrawCorrectionSheet(d, sheet, d.X_RESOLUTION, &chart)) return false;
  const scansim::ScanDpi dpi{double(d.SCAN_RES_X), double(d.SCAN_RES_Y)};
  std::unique_ptr<CBmpFile> bmp = test::Scan(chart, model, dpi, scansim::ChartScanArea(chart, dpi));
  return bmp && bmp->Save((s.folders.work + name).c_str(), 1) == kBmpOk;
}

}  // namespace

TEST(CorrectionDriver, WholeSheetsOfBothLayouts) {
  for (const int config : {1, 3}) {
    test::ChartSession s(config);
    ASSERT_EQ(s.load_result, 0);
    ASSERT_EQ(s.info->InitProgressInfo(), 0);
    ASSERT_EQ(s.info->BuildCorrectTable(), 0) << s.OpeLog();
    s.info->SetCurrentInk(0);
    if (s.Def().LOCATION_SWITCH == 1) {
      scansim::Chart scale;
      ASSERT_TRUE(scansim::DrawScaleSheet(s.Def(), s.Def().X_RESOLUTION, &scale));
      const scansim::ScanDpi dpi{double(s.Def().SCAN_RES_X), double(s.Def().SCAN_RES_Y)};
      std::unique_ptr<CBmpFile> bmp = test::Scan(scale, {}, dpi, scansim::ChartScanArea(scale, dpi));
      ASSERT_TRUE(bmp && bmp->Save((s.folders.work + "scale.bmp").c_str(), 1) == kBmpOk);
      ASSERT_EQ(s.engine->GetLocation(s.folders.work.c_str(), "scale.bmp", 0), 0u) << s.OpeLog();
    }
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(ScanSheet(s, 0, {}, "sheet0.bmp"));
    std::filesystem::copy_file(s.folders.work + "sheet0.bmp", "/tmp/s112_" + std::to_string(config) + ".bmp", std::filesystem::copy_options::overwrite_existing);
    const auto t1 = std::chrono::steady_clock::now();
    EXPECT_EQ(s.engine->Correct(s.folders.work.c_str(), "sheet0.bmp", 0), 0u) << config << s.OpeLog();
    const auto t2 = std::chrono::steady_clock::now();
    std::printf("config %d scan %lld ms analysis %lld ms\n", config,
                (long long)std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count(),
                (long long)std::chrono::duration_cast<std::chrono::milliseconds>(t2 - t1).count());
    EXPECT_EQ(s.info->CurrentInk(), s.Def().SCAN_PATTERN_COUNT[0]);
  }
}
