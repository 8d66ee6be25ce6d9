// The correction scan through the library's exports, against the stand-in
// scanner serving printed sheets of a known head shading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/temp_files.h"
#include "printhub/correction/quell_table.h"
#include "scancorrect/chartscanner/correct_table.h"
#include "scancorrect/chartscanner/tests/chart_fixture.h"
#include "scancorrect/chartscanner/tests/library_fixture.h"
#include "testsupport/scansim/chart.h"
#include "testsupport/scansim/kept_file.h"
#include "testsupport/scansim/scan_page.h"

using namespace scancorrect;

namespace {

// Density gain per group of ten nozzle rasters, within +-8 %; no group
// within 3 % of none, so that no correction value lies at the edge of the
// band of values that count as no correction.
std::vector<double> HeadShading(std::uint32_t rasters) {
  static constexpr double kGroups[] = {0.5, -0.8, 1, -0.4, 0.7, -1, 0.45, -0.6, 0.9};
  std::vector<double> gain(rasters);
  for (std::uint32_t r = 0; r < rasters; ++r) gain[r] = 0.08 * kGroups[(r / 10) % std::size(kGroups)];
  return gain;
}

// The sheets of the chart of d printed with the shading, sheet n at n, and
// their pictures as the first bed laid with them holds them.
struct ChartSheets {
  ChartSheets(const DefData& d, const std::vector<double>& shading) : charts(d.ScanCnt), files(d.ScanCnt) {
    for (std::uint32_t n = 0; n < d.ScanCnt; ++n)
      if (!scansim::DrawCorrectionSheet(d, n, d.X_RESOLUTION, &charts[n], &shading)) charts.clear();
  }
  std::vector<scansim::Chart> charts;
  std::vector<scansim::KeptFile> files;
};

// The bed of the session's scanner: sheet n of the chart as the page of
// scan n; bed lines (scan model) added to each.
void WriteChartBed(test::LibraryFixture& f, const DefData& d, ChartSheets& sheets, const std::string& model) {
  ASSERT_EQ(sheets.charts.size(), std::size_t(d.ScanCnt));
  std::string text = "[Bed]\r\nResXMin=100\r\nResXMax=1440\r\nResYMin=100\r\nResYMax=1440\r\nSources=0x5\r\n";
  for (std::uint32_t n = 0; n < d.ScanCnt; ++n) {
    const scansim::GreyPage& page = sheets.charts[n].page;
    const std::string name = "sheet" + std::to_string(n) + ".bmp";
    const std::filesystem::path file = f.bed / name;
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (!sheets.files[n].LinkAs(file)) {
      ASSERT_TRUE(scansim::SaveGrey(file.string(), page.width, page.height, page.pixels));
      sheets.files[n].Keep(file);
    }
    text += "[Scan" + std::to_string(n) + "]\r\nPage=" + name + "\r\nPageDpi=" + std::to_string(d.X_RESOLUTION) +
            "\r\n" + model;
  }
  zel::test::WriteFile(f.bed / "scanbed.ini", text);
}

struct Outcome {
  QSCN_STATUS status{};
  std::vector<std::uint8_t> block;
};

// One correction scan of configuration config to its end and the block.
Outcome RunCorrection(test::LibraryFixture& f, std::uint32_t config) {
  Outcome out;
  const QSCN_SCAN_PARAM scan{0};
  if (f.Scan(&scan) != 0) return out;
  f.WaitFor([](const QSCN_STATUS& s) { return s.state == 3 || s.state == 255; }, std::chrono::seconds(120));
  out.status = f.Status();
  if (out.status.state != 3) return out;
  out.block.assign(out.status.result_size, 0);
  QSCN_RESULT result{out.block.data(), out.status.result_size};
  if (f.Get(&result) != 0) out.block.clear();
  (void)config;
  return out;
}

// Turns the post-processing off in configuration n of the set.
void PostProcessingOff(test::LibraryFixture& f, int n) {
  const std::string def = scanparams::DefFileName(n);
  for (const char* key : {"ULOFFSET_SWITCH", "BORDERCORRECT_OFF_SWITCH"})
    f.SetNumber(def, key[0] == 'U' ? "ULOFFSET" : "BORDERCORRECT", key, 0);
  for (const char* key : {"ULCOMPOSE_NORMAL_SWITCH_U", "ULCOMPOSE_NORMAL_SWITCH_L", "LIMIT_ERR_SWITCH"})
    f.SetNumber(def, "CORRECTDATA", key, 0);
}

// The location data of the bed's travel as a scan of the scale sheet gives
// them, into folder.
void WriteLocationData(int config, const scansim::ScanModel& model, const std::filesystem::path& folder) {
  test::ChartSession s(config);
  ASSERT_EQ(s.load_result, 0);
  ASSERT_EQ(s.info->InitProgressInfo(), 0);
  const DefData& d = s.Def();
  scansim::Chart scale;
  ASSERT_TRUE(scansim::DrawScaleSheet(d, d.X_RESOLUTION, &scale));
  const scansim::ScanDpi dpi{double(d.SCAN_RES_X), double(d.SCAN_RES_Y)};
  std::unique_ptr<CBmpFile> bmp = test::Scan(scale, model, dpi, scansim::ChartScanArea(scale, dpi));
  ASSERT_TRUE(bmp && bmp->Save((s.folders.work + "scale.bmp").c_str(), 1) == kBmpOk);
  ASSERT_EQ(s.engine->GetLocation(s.folders.work.c_str(), "scale.bmp", 0), 0u) << s.OpeLog();
  std::filesystem::copy_file(s.folders.work + d.LOCATION_CORRECT_DATA_FILE, folder / d.LOCATION_CORRECT_DATA_FILE,
                             std::filesystem::copy_options::overwrite_existing);
}

// Two correction scans of the chart of configuration config printed with a
// known head shading, clean and distorted; the tables against each other and
// against the shading.
void ShadedRunsEvenTheShading(int config) {
  test::ChartSession records(config);
  ASSERT_EQ(records.load_result, 0);
  const DefData& d = records.Def();
  const std::vector<double> shading = HeadShading(d.PATTERN_RASTER);
  ChartSheets sheets(d, shading);

  Outcome reference, distorted;
  for (int pass = 0; pass < 2; ++pass) {
    test::LibraryFixture f;
    f.set = scanparams::AuthoredParamSet();
    PostProcessingOff(f, config);
    WriteChartBed(f, d, sheets,
                  pass == 0 ? std::string()
                            : "Skew=0.3\r\nTravel=0.6\r\nTravelPeriod=40\r\nNoise=2\r\nLamp=0.05\r\nSeed=7\r\n");
    if (d.LOCATION_SWITCH == 1) {
      scansim::ScanModel travel;
      if (pass == 1) travel.travel_amplitude = 0.6, travel.travel_period_mm = 40, travel.noise_sigma = 2;
      // Into the session's temporary folder (the library takes the user's
      // of the fixture's machine root).
      WriteLocationData(config, travel, zel::UserTempFolder());
    }
    ASSERT_TRUE(f.OpenSession(config));
    Outcome o = RunCorrection(f, std::uint32_t(config));
    ASSERT_EQ(o.status.state, 3u) << "error " << o.status.error << "\n" << f.SessionLog();
    EXPECT_EQ(o.status.progress, 100u);
    EXPECT_EQ(o.status.done, d.InkCnt);
    ASSERT_FALSE(o.block.empty());
    // Handed out once: the session is idle again.
    EXPECT_EQ(f.Status().state, 0u);
    (pass == 0 ? reference : distorted) = std::move(o);
  }

  // The printer side accepts the block (header and checksums).
  for (const Outcome* o : {&reference, &distorted}) {
    QuellEpxInfo info{o->block.data(), nullptr, 0};
    EXPECT_EQ(QuellTblExpansionSized(&info, o->block.size()), 0u);
  }

  // The distorted scans give nearly the same cells as the clean ones.
  ASSERT_EQ(reference.block.size(), distorted.block.size());
  std::size_t within2 = 0, cells = 0;
  int worst = 0;
  for (std::size_t k = sizeof(CorrectDataHeader); k < reference.block.size(); ++k, ++cells) {
    const int diff = std::abs(int(reference.block[k]) - int(distorted.block[k]));
    worst = std::max(worst, diff);
    if (diff <= 2) ++within2;
  }
  EXPECT_GE(within2 * 100, cells * 95) << within2 << " of " << cells;
  EXPECT_LE(worst, 4);

  // The table applied to the shading: every raster's gain 1 + (v - 128) / 256
  // times its shading; the spread over the rasters shrinks to 30 % or less.
  const auto* h = reinterpret_cast<const CorrectDataHeader*>(reference.block.data());
  const std::uint32_t ior = h->in_out_resolution, inks = h->ink_count, points = h->sampling_count;
  ASSERT_EQ(ior, 2u);
  for (std::uint32_t ink = 0; ink < inks; ++ink) {
    for (std::uint32_t m = 0; m < points; ++m) {
      double lo0 = 1e9, hi0 = -1e9, lo1 = 1e9, hi1 = -1e9;
      for (std::uint32_t r = 0; r < d.PATTERN_RASTER; ++r) {
        int part = 1;
        std::uint32_t row = 0;
        if (r < d.UPPER_RASTER) {
          part = 0;
          row = r / ior;
        } else if (r >= d.PATTERN_RASTER - d.LOWER_RASTER) {
          part = 2;
          row = (r - (d.PATTERN_RASTER - d.LOWER_RASTER)) / ior;
        } else {
          row = (r - d.UPPER_RASTER) / ior;
        }
        const std::size_t at = h->part_offset[part] + (std::size_t(row) * inks + ink) * points + m;
        ASSERT_LT(at, reference.block.size());
        const double gain = 1 + (double(reference.block[at]) - 128) / 256;
        const double before = 1 + shading[r], after = gain * before;
        lo0 = std::min(lo0, before), hi0 = std::max(hi0, before);
        lo1 = std::min(lo1, after), hi1 = std::max(hi1, after);
      }
      EXPECT_LE(hi1 - lo1, 0.3 * (hi0 - lo0)) << "ink " << ink << " tone " << m;
    }
  }
}

}  // namespace

TEST(CorrectionScan, ShadedSheetsGiveATableThatEvensTheShading) {
  ShadedRunsEvenTheShading(1);  // version-0 chart, 720 dpi, 4 inks on two sheets
}

TEST(CorrectionScan, ShadedSheetsOfTheSideBySideLayout) {
  ShadedRunsEvenTheShading(3);  // version-1 chart, 720 dpi, 4 inks on two sheets, location data
}

TEST(CorrectionScan, ScannerErrorsAndClosesEndTheRunWithoutAResult) {
  // An error event of the scanner: 255 with the translated code.
  {
    test::LibraryFixture f;
    f.WriteBed("[Fail]\r\nErrorAtPercent=40\r\nErrorCode=0x5003\r\n");
    ASSERT_TRUE(f.OpenSession());
    const QSCN_SCAN_PARAM scan{0};
    ASSERT_EQ(f.Scan(&scan), 0u);
    ASSERT_TRUE(f.WaitFor([](const QSCN_STATUS& s) { return s.state == 255; }));
    EXPECT_EQ(f.Status().error, 4u);
  }
  test::ChartSession records(1);
  ASSERT_EQ(records.load_result, 0);
  const std::vector<double> flat;
  ChartSheets sheets(records.Def(), flat);
  const auto copies = [](const test::LibraryFixture& f) {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(f.work)) n += e.path().filename().string().rfind("CorrectData_", 0) == 0;
    return n;
  };
  // A close while the first sheet is scanned, and one while the last sheet
  // is analysed: Close returns, nothing is post-processed or written.
  for (const bool during_analysis : {false, true}) {
    test::LibraryFixture f;
    f.set = scanparams::AuthoredParamSet();
    f.SetNumber("QSCNINITLRS", "FLG", "OUTPUT_CORRECTDATA_SWITCH", 1);
    if (during_analysis) {
      WriteChartBed(f, records.Def(), sheets, "");
    } else {
      f.WriteBed("[Fail]\r\nNeverFinish=1\r\n");
    }
    ASSERT_TRUE(f.OpenSession());
    const QSCN_SCAN_PARAM scan{0};
    ASSERT_EQ(f.Scan(&scan), 0u);
    ASSERT_TRUE(f.WaitFor([&](const QSCN_STATUS& s) {
      return during_analysis ? s.state == 2 && s.done >= 2 : s.state == 1 && s.progress > 0;
    }, std::chrono::seconds(60))) << during_analysis;
    EXPECT_EQ(f.Close(), 0u);
    EXPECT_EQ(copies(f), 0u) << during_analysis;
  }
  // An entry whose order number is SAMPLING_CNT is never computed: its cells
  // stay 0, which the printer refuses; with the range check off the run
  // fails with 23 (the copy of the table is still written, as asked).
  {
    test::LibraryFixture f;
    f.set = scanparams::AuthoredParamSet();
    f.SetNumber("QSCNINITLRS", "FLG", "OUTPUT_CORRECTDATA_SWITCH", 1);
    f.SetNumber(scanparams::DefFileName(1), "CORRECTDATA", "LIMIT_ERR_SWITCH", 0);
    auto* calc = f.set.Find(scanparams::DefFileName(1))->Find("CORRECTDATA", "CALC_PROC_%d_%d");
    ASSERT_NE(calc, nullptr);
    for (auto& ink : calc->cube) ink[1][1] = records.Def().SAMPLING_CNT;
    WriteChartBed(f, records.Def(), sheets, "");
    ASSERT_TRUE(f.OpenSession());
    const Outcome o = RunCorrection(f, 1);
    EXPECT_EQ(o.status.state, 255u);
    EXPECT_EQ(o.status.error, 23u) << f.SessionLog();
    EXPECT_EQ(copies(f), 1u);
  }
}

TEST(CorrectionScan, PreparedScansReplaceTheScannerWithTheDebugBit) {
  test::ChartSession records(1);
  ASSERT_EQ(records.load_result, 0);
  const DefData& d = records.Def();
  test::LibraryFixture f;
  f.set = scanparams::AuthoredParamSet();
  f.SetNumber("QSCNINITLRS", "FLG", "LEAVE_SCANIMAGE_SWITCH", 1);
  // The scanner would answer busy: every sheet must come from the log folder.
  f.WriteBed("[Fail]\r\nScan=0x5007\r\n");
  const scansim::ScanDpi dpi{double(d.SCAN_RES_X), double(d.SCAN_RES_Y)};
  for (std::uint32_t n = 0; n < d.ScanCnt; ++n) {
    scansim::Chart chart;
    ASSERT_TRUE(scansim::DrawCorrectionSheet(d, n, d.X_RESOLUTION, &chart));
    std::unique_ptr<CBmpFile> bmp = test::Scan(chart, {}, dpi, scansim::ChartScanArea(chart, dpi));
    char name[32];
    std::snprintf(name, sizeof name, "QIN%.2XSCN.BMP", n);
    ASSERT_TRUE(bmp && bmp->Save((f.logs + name).c_str(), 1) == kBmpOk);
  }
  ASSERT_TRUE(f.OpenSession());
  const QSCN_DEBUG_PARAM debug{0, 1};
  ASSERT_EQ(f.SetDebugParam(&debug), 0u);
  const Outcome o = RunCorrection(f, 1);
  EXPECT_EQ(o.status.state, 3u) << o.status.error << "\n" << f.SessionLog();
  EXPECT_FALSE(o.block.empty());
  // No scan was made.
  EXPECT_FALSE(std::filesystem::exists(f.logs + "QSCN_SCAN_00.BMP"));
}

TEST(CorrectionScan, ABusyScannerIsAskedAgainForLaterSheetsAndScansAreDeleted) {
  test::ChartSession records(1);
  ASSERT_EQ(records.load_result, 0);
  const std::vector<double> flat;
  ChartSheets sheets(records.Def(), flat);
  struct Case {
    std::uint32_t busy;  // busy answers of the second sheet's scan
    std::uint32_t state, error;
  };
  // Two retries after 100 ms each: two busy answers are waited out, a third
  // ends the run with the scanner's busy code.
  for (const Case c : {Case{2, 3, 0}, Case{3, 255, 202}}) {
    test::LibraryFixture f;
    f.set = scanparams::AuthoredParamSet();
    WriteChartBed(f, records.Def(), sheets, "");
    std::string bed = zel::test::ReadFile(f.bed / "scanbed.ini");
    const std::size_t at = bed.find("[Scan1]\r\n");
    ASSERT_NE(at, std::string::npos);
    bed.insert(at + 9, "Busy=" + std::to_string(c.busy) + "\r\n");
    zel::test::WriteFile(f.bed / "scanbed.ini", bed);
    ASSERT_TRUE(f.OpenSession());
    const Outcome o = RunCorrection(f, 1);
    EXPECT_EQ(o.status.state, c.state) << c.busy << "\n" << f.SessionLog();
    EXPECT_EQ(o.status.error, c.error) << c.busy;
    // After success the scans are gone (LEAVE_SCANIMAGE_SWITCH 0).
    if (c.state == 3) {
      EXPECT_FALSE(std::filesystem::exists(f.logs + "QSCN_SCAN_00.BMP"));
      EXPECT_FALSE(std::filesystem::exists(f.logs + "QSCN_SCAN_01.BMP"));
    }
  }
}

TEST(CorrectionScan, ATableOutOfRangeIsRefusedAndWrittenWhenAsked) {
  test::ChartSession records(1);
  ASSERT_EQ(records.load_result, 0);
  const DefData& d = records.Def();
  test::LibraryFixture f;
  f.set = scanparams::AuthoredParamSet();
  // Flat sheets give 128 everywhere: below the normal part's smallest
  // accepted value.
  f.SetNumber("QSCNINITLRS", "FLG", "OUTPUT_ERR_CORRECTDATA_SWITCH", 1);
  auto* limits = f.set.Find(scanparams::DefFileName(1))->Find("CORRECTDATA", "LIMIT_ERR_MIN_MAX_N");
  ASSERT_NE(limits, nullptr);
  limits->values = {140, 220};
  // Prepared scans: the analysis alone.
  const scansim::ScanDpi dpi{double(d.SCAN_RES_X), double(d.SCAN_RES_Y)};
  for (std::uint32_t n = 0; n < d.ScanCnt; ++n) {
    scansim::Chart chart;
    ASSERT_TRUE(scansim::DrawCorrectionSheet(d, n, d.X_RESOLUTION, &chart));
    std::unique_ptr<CBmpFile> bmp = test::Scan(chart, {}, dpi, scansim::ChartScanArea(chart, dpi));
    char name[32];
    std::snprintf(name, sizeof name, "QIN%.2XSCN.BMP", n);
    ASSERT_TRUE(bmp && bmp->Save((f.logs + name).c_str(), 1) == kBmpOk);
  }
  ASSERT_TRUE(f.OpenSession());
  const QSCN_DEBUG_PARAM debug{0, 1};
  ASSERT_EQ(f.SetDebugParam(&debug), 0u);
  const Outcome o = RunCorrection(f, 1);
  EXPECT_EQ(o.status.state, 255u);
  EXPECT_EQ(o.status.error, 22u) << f.SessionLog();
  // The refused table is written for inspection, under the default name
  // with the printer ID.
  std::size_t copies = 0;
  for (const auto& e : std::filesystem::directory_iterator(f.work)) {
    const std::string name = e.path().filename().string();
    copies += name.rfind("CorrectData_", 0) == 0 && e.file_size() > sizeof(CorrectDataHeader);
  }
  EXPECT_EQ(copies, 1u);
}
