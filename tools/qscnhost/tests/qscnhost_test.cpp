// qscnhost in the maintenance program's place: the library found through
// the module directory of a staged installation, its parameter set beside
// it, the stand-in scanner's bed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/temp_files.h"
#include "printhub/correction/quell_table.h"
#include "scancorrect/chartscanner/tests/chart_fixture.h"
#include "scancorrect/chartscanner/tests/library_fixture.h"
#include "testsupport/scansim/chart.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
using namespace scancorrect::test;

namespace {

struct HostFixture {
  zel::test::StagedRoot root;
  fs::path maintenance = root.InstallFolder() / "Maintenance";
  fs::path logs = root.path() / "logs";
  fs::path work = root.path() / "work";

  explicit HostFixture(const std::string& bed_extra = "", bool small_areas = true) {
    fs::create_directories(logs);
    fs::create_directories(work);
    scanparams::ParamSet set = scanparams::AuthoredParamSet();
    if (small_areas) SmallScanAreas(set);
    // The staged set is encrypted; so is this one.
    scancorrect::PassPhrases phrases;
    scancorrect::LoadPassPhrases((maintenance.string() + "/").c_str(), &phrases);
    std::string error;
    EXPECT_TRUE(scanparams::WriteParamSet(set, maintenance.string() + "/", scanparams::ParamForm::kStore,
                                          phrases.parameter, &error))
        << error;
    WriteScanBed(zel::ProgramDataFolder() / "ScanBeds" / "FlatScan 720", bed_extra);
  }

  // Runs qscnhost with the arguments; its output lines and exit code.
  int Run(const std::vector<std::string>& args, std::vector<std::string>* lines) {
    std::vector<std::string> argv{(zel::test::BinDir() / "qscnhost").string(), "--log", logs.string(), "--work",
                                  work.string(), "--poll", "20"};
    argv.insert(argv.end(), args.begin(), args.end());
    zel::test::Child child(argv);
    while (auto line = child.ReadLine(std::chrono::seconds(60))) lines->push_back(*line);
    return child.Wait().value_or(-1);
  }
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST(QscnHost, ImageScanReachesIdleWithThePageOfTheArea) {
  HostFixture f;
  std::vector<std::string> lines;
  ASSERT_EQ(f.Run({"--scan-index", "1", "--output", "AREA2.BMP", "image"}, &lines), 0);
  EXPECT_TRUE(Has(lines, "QSCN_SetLogFolderW: 0"));
  EXPECT_TRUE(Has(lines, "QSCN_SetTempFolderW: 0"));
  EXPECT_TRUE(Has(lines, "QSCN_Open: 0"));
  EXPECT_TRUE(Has(lines, "QSCN_ParamSet: 0"));
  EXPECT_TRUE(Has(lines, "QSCN_ScanImage: 0"));
  EXPECT_TRUE(Has(lines, "state 0 total 4 done 4 progress 100 size 0 error 0"));
  EXPECT_EQ(lines.back(), "QSCN_Close: 0");
  scansim::GreyPage image;
  ASSERT_TRUE(scansim::LoadPage((f.work / "AREA2.BMP").string(), kScanDpi, &image));
  ASSERT_EQ(image.width, 568u);
  ASSERT_EQ(image.height, 426u);
  std::size_t wrong = 0;
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x) wrong += image.At(x, y) != PagePixel(142 + x, 142 + y);
  EXPECT_EQ(wrong, 0u);
}

TEST(QscnHost, FailuresAreReportedWithTheirCodes) {
  HostFixture f("[Fail]\r\nScan=0x5007\r\n");
  std::vector<std::string> lines;
  // The worker fails: state 255 with the scanner's busy code.
  EXPECT_EQ(f.Run({"--scan-index", "1", "--narrow", "image"}, &lines), 1);
  EXPECT_TRUE(Has(lines, "QSCN_SetLogFolderA: 0"));
  EXPECT_TRUE(Has(lines, "state 255 total 4 done 0 progress 0 size 0 error 202"));
  EXPECT_EQ(lines.back(), "QSCN_Close: 0");
  // The caller's correction run: busy on its first scan, it ends with the
  // busy code at once (no retry for the first sheet).
  lines.clear();
  EXPECT_EQ(f.Run({"scan"}, &lines), 1);
  EXPECT_TRUE(Has(lines, "QSCN_Scan: 0"));
  EXPECT_TRUE(Has(lines, "state 255 total 4 done 0 progress 0 size 0 error 202"));
  EXPECT_EQ(lines.back(), "QSCN_Close: 0");
  // A refused start; the session is closed after it.
  lines.clear();
  EXPECT_EQ(f.Run({"--id-area", "2", "id"}, &lines), 1);
  EXPECT_TRUE(Has(lines, "QSCN_ScanID: 1001"));
  EXPECT_EQ(lines.back(), "QSCN_Close: 0");
  // Bad command lines.
  lines.clear();
  EXPECT_EQ(f.Run({"fly"}, &lines), 2);
  EXPECT_EQ(f.Run({"--config", "x", "open"}, &lines), 2);
}

namespace {

// The location data of the bed's travel, made from a scan of the scale
// sheet, in the session's temporary folder (the user's of the machine root).
void StageLocationData(int config, double travel) {
  const fs::path temp = zel::UserTempFolder();  // before the records' own root
  ChartSession s(config);
  ASSERT_EQ(s.info->InitProgressInfo(), 0);
  const scancorrect::DefData& d = s.Def();
  scansim::Chart scale;
  ASSERT_TRUE(scansim::DrawScaleSheet(d, d.X_RESOLUTION, &scale));
  const scansim::ScanDpi dpi{double(d.SCAN_RES_X), double(d.SCAN_RES_Y)};
  scansim::ScanModel model;
  model.travel_amplitude = travel;
  auto bmp = Scan(scale, model, dpi, scansim::ChartScanArea(scale, dpi));
  ASSERT_TRUE(bmp && bmp->Save((s.folders.work + "scale.bmp").c_str(), 1) == scancorrect::kBmpOk);
  ASSERT_EQ(s.engine->GetLocation(s.folders.work.c_str(), "scale.bmp", 0), 0u) << s.OpeLog();
  fs::copy_file(s.folders.work + d.LOCATION_CORRECT_DATA_FILE, temp / d.LOCATION_CORRECT_DATA_FILE,
                fs::copy_options::overwrite_existing);
}

// `scan` on configuration config: each sheet printed with a head shading of
// +-8 % per group of ten rasters, scanned turned, with uneven travel, lamp
// shading and noise; the stored file is what the printer side expands.
void CorrectionScanStoresACorrectFile(int config) {
  ChartSession records(config);
  ASSERT_EQ(records.load_result, 0);
  const scancorrect::DefData& d = records.Def();
  HostFixture f("", false);
  std::vector<double> shading(d.PATTERN_RASTER);
  for (std::uint32_t r = 0; r < d.PATTERN_RASTER; ++r) shading[r] = (r / 10) % 2 ? -0.08 : 0.06;
  const fs::path bed = zel::ProgramDataFolder() / "ScanBeds" / "FlatScan 720";
  std::string text = "[Bed]\r\nResXMin=100\r\nResXMax=1440\r\nResYMin=100\r\nResYMax=1440\r\nSources=0x5\r\n";
  for (std::uint32_t n = 0; n < d.ScanCnt; ++n) {
    scansim::Chart chart;
    ASSERT_TRUE(scansim::DrawCorrectionSheet(d, n, d.X_RESOLUTION, &chart, &shading));
    const std::string name = "sheet" + std::to_string(n) + ".bmp";
    ASSERT_TRUE(scansim::SaveGrey((bed / name).string(), chart.page.width, chart.page.height, chart.page.pixels));
    text += "[Scan" + std::to_string(n) + "]\r\nPage=" + name +
            "\r\nPageDpi=720\r\nSkew=-0.25\r\nTravel=0.5\r\nLamp=0.05\r\nNoise=2\r\nSeed=" + std::to_string(n + 3) +
            "\r\n";
  }
  zel::test::WriteFile(bed / "scanbed.ini", text);
  if (d.LOCATION_SWITCH == 1) StageLocationData(config, 0.5);
  std::vector<std::string> lines;
  ASSERT_EQ(f.Run({"--config", std::to_string(config), "scan"}, &lines), 0) << Joined(lines);
  EXPECT_TRUE(Has(lines, "QSCN_Scan: 0"));
  EXPECT_TRUE(Has(lines, "QSCN_Get: 0"));
  EXPECT_EQ(lines.back(), "QSCN_Close: 0");
  bool ready = false;
  for (const std::string& l : lines) ready = ready || l.rfind("state 3 total 4 done 4 progress 100 size ", 0) == 0;
  EXPECT_TRUE(ready);
  const std::string block = zel::test::ReadFile(f.work / "BRSAdjust.dat");
  ASSERT_GT(block.size(), 84u);
  QuellEpxInfo info{reinterpret_cast<const std::uint8_t*>(block.data()), nullptr, 0};
  EXPECT_EQ(QuellTblExpansionSized(&info, block.size()), 0u);
  EXPECT_GT(info.nSize, 0);
}

}  // namespace

TEST(QscnHost, CorrectionScanOfShadedSheetsStoresACorrectFile) {
  CorrectionScanStoresACorrectFile(1);  // a version-0 chart of 4 inks on two sheets, 720 dpi
}

TEST(QscnHost, CorrectionScanOfASideBySideChartStoresACorrectFile) {
  CorrectionScanStoresACorrectFile(3);  // a version-1 chart of 4 inks on two sheets, 720 dpi, location data
}

TEST(QscnHost, LimitRunsReachTheirStatesAndPrintTheirValues) {
  // Configuration 1 with its sheets as prepared scans (debug bit 0): the
  // analyses alone.
  ChartSession records(1);
  ASSERT_EQ(records.load_result, 0);
  const scancorrect::DefData& d = records.Def();
  HostFixture f("", false);
  const scansim::ScanDpi dpi{double(d.SCAN_RES_X), double(d.SCAN_RES_Y)};
  for (std::uint32_t n = 0; n < d.ScanCnt; ++n) {
    scansim::Chart chart;
    ASSERT_TRUE(scansim::DrawCorrectionSheet(d, n, d.X_RESOLUTION, &chart));
    auto bmp = Scan(chart, {}, dpi, scansim::ChartScanArea(chart, dpi));
    char name[32];
    std::snprintf(name, sizeof name, "QIN%.2XSCN.BMP", n);
    ASSERT_TRUE(bmp && bmp->Save((f.logs / name).string().c_str(), 1) == scancorrect::kBmpOk);
  }
  std::vector<std::string> lines;
  ASSERT_EQ(f.Run({"--debug", "1", "--dust", "3,2,4,6,0,40,0,152,0,5,5,0,20", "dustlimit"}, &lines), 0)
      << Joined(lines);
  EXPECT_TRUE(Has(lines, "QSCN_CalcDustLimit: 0"));
  EXPECT_TRUE(Has(lines, "QSCN_GetDustLimit: 0"));
  bool ready = false;
  for (const std::string& l : lines) ready = ready || l.rfind("state 8 ", 0) == 0;
  EXPECT_TRUE(ready) << Joined(lines);
  // A flat noise-free band of grey 39: every limit is its margin, the light
  // and dark levels lie that far from the grey.
  EXPECT_TRUE(Has(lines, "ink 3 point 4: 3 2 4  42 41 43  36 37 35")) << Joined(lines);
  lines.clear();
  ASSERT_EQ(f.Run({"--debug", "1", "--line", "12,2", "linelimit"}, &lines), 0) << Joined(lines);
  EXPECT_TRUE(Has(lines, "QSCN_CalcLineLimit: 0"));
  EXPECT_TRUE(Has(lines, "QSCN_GetLineLimit: 0"));
  ready = false;
  for (const std::string& l : lines) ready = ready || l.rfind("state 10 ", 0) == 0;
  EXPECT_TRUE(ready) << Joined(lines);
  // Black 3-dot lines on white paper at 720 dpi.
  EXPECT_TRUE(Has(lines, "line limits: tone 127 width 5, deskewed: tone 127 width 5")) << Joined(lines);
}

TEST(QscnHost, IdScanAndEffectCheckOfPrintedCharts) {
  HostFixture f;
  // The records of configuration 1 (read in a root of their own, gone
  // before the runs).
  auto p_copy = std::make_unique<scancorrect::ParamFile>();
  {
    ChartSession records(1);
    ASSERT_EQ(records.load_result, 0);
    *p_copy = *records.info->GetParamFilePnt();
  }
  const scancorrect::ParamFile& p = *p_copy;
  // The ID chart as scan 0, read by the recognition module's stand-in.
  const fs::path bed = zel::ProgramDataFolder() / "ScanBeds" / "FlatScan 720";
  scansim::Chart id;
  ASSERT_TRUE(scansim::DrawIdChart(p.Rid, "QM8200-7", 600, &id));
  ASSERT_TRUE(scansim::SaveGrey((bed / "id.bmp").string(), id.page.width, id.page.height, id.page.pixels));
  const std::string head = "[Bed]\r\nResXMin=100\r\nResXMax=1440\r\nResYMin=100\r\nResYMax=1440\r\nSources=0x5\r\n";
  zel::test::WriteFile(bed / "scanbed.ini", head + "[Scan0]\r\nPage=id.bmp\r\nPageDpi=600\r\nSkew=0.3\r\n");
  fs::copy_file(zel::test::LibDir() / "libQSCNIDRD.so", f.maintenance / "libQSCNIDRD.so",
                fs::copy_options::overwrite_existing);
  zel::test::WriteFile(f.maintenance / "QSCNIDRD_DOUBLE.ini", "ID=QM8200-7\n");
  std::vector<std::string> lines;
  ASSERT_EQ(f.Run({"id"}, &lines), 0);
  EXPECT_TRUE(Has(lines, "QSCN_ScanID: 0"));
  EXPECT_TRUE(Has(lines, "QSCN_GetID: 0"));
  EXPECT_TRUE(Has(lines, "printer ID: QM8200-7"));

  // The check chart, its corrected field with a tenth of the shading.
  scansim::CheckPrint print;
  std::vector<double> shading(180);
  for (std::size_t r = 0; r < shading.size(); ++r) shading[r] = 0.06 * std::sin(double(r) * 0.157);
  print.gain[0] = print.composite_gain[0] = shading;
  for (double& g : shading) g *= 0.1;
  print.gain[1] = print.composite_gain[1] = shading;
  scansim::Chart check;
  ASSERT_TRUE(scansim::DrawCheckChart(p.Chk, p.Chk.PRINT_RES_X, &check, &print));
  ASSERT_TRUE(scansim::SaveGrey((bed / "check.bmp").string(), check.page.width, check.page.height, check.page.pixels));
  const std::string page = "Page=check.bmp\r\nPageDpi=720\r\nNoise=1\r\n";
  zel::test::WriteFile(bed / "scanbed.ini", head + "[Scan0]\r\n" + page + "[Scan1]\r\n" + page);
  lines.clear();
  ASSERT_EQ(f.Run({"check"}, &lines), 0);
  EXPECT_TRUE(Has(lines, "QSCN_CheckCorrect: 0"));
  EXPECT_TRUE(Has(lines, "state 0 total 0 done 0 progress 100 size 0 error 0"));
  EXPECT_EQ(lines.back(), "QSCN_Close: 0");
}

TEST(QscnHost, AScaleScanWithoutLocationSwitchesStartsNothing) {
  // Configuration 1 has both location switches off.
  HostFixture f;
  std::vector<std::string> lines;
  ASSERT_EQ(f.Run({"scale"}, &lines), 0);
  EXPECT_TRUE(Has(lines, "QSCN_ScanScale: 0"));
  EXPECT_TRUE(Has(lines, "no worker ran"));
  EXPECT_EQ(lines.back(), "QSCN_Close: 0");
}

// A staged installation as it stands: its parameter set and the scan bed
// stage-root makes for each scanner the set names open the scanner.
TEST(QscnHost, AStagedInstallationOpensItsScanBed) {
  zel::test::StagedRoot root;
  for (const char* device : {"FlatScan 600", "FlatScan 720", "FlatScan 1440"})
    EXPECT_TRUE(fs::is_regular_file(zel::ProgramDataFolder() / "ScanBeds" / device / "scanbed.ini")) << device;
  const fs::path logs = root.path() / "logs", work = root.path() / "work";
  fs::create_directories(logs);
  fs::create_directories(work);
  std::vector<std::string> argv{(zel::test::BinDir() / "qscnhost").string(), "--log", logs.string(), "--work",
                                work.string(), "--poll", "20", "--scan-index", "1", "--output", "AREA2.BMP", "image"};
  zel::test::Child child(argv);
  std::vector<std::string> lines;
  while (auto line = child.ReadLine(std::chrono::seconds(60))) lines.push_back(*line);
  child.Wait();
  EXPECT_TRUE(Has(lines, "QSCN_Open: 0")) << Joined(lines);
}
