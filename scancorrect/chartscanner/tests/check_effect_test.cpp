// The correction-effect check through the library's exports: the check
// chart printed with a head shading in its no-correct field and with the
// shading a correction leaves (or the full shading) in its corrected field,
// scanned by the stand-in scanner.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "scancorrect/chartscanner/correct_table.h"
#include "scancorrect/chartscanner/tests/chart_fixture.h"
#include "scancorrect/chartscanner/tests/library_fixture.h"
#include "testsupport/scansim/chart.h"
#include "testsupport/scansim/scan_page.h"

using namespace scancorrect;
namespace fs = std::filesystem;

namespace {

// A head shading of +-7 % of the ink amount per raster.
std::vector<double> Shading(double scale) {
  std::vector<double> g(180);
  for (std::size_t r = 0; r < g.size(); ++r)
    g[r] = scale * (0.06 * std::sin(2 * std::numbers::pi * double(r) / 40) + 0.01 * std::sin(double(r) * 1.7));
  return g;
}

struct CheckFixture : test::LibraryFixture {
  // The chart as the page of both scans of the check.
  void Prepare(int config, const scansim::CheckPrint& print, const std::string& model) {
    test::ChartSession records(config);
    ASSERT_EQ(records.load_result, 0);
    scansim::Chart chart;
    const ChkData& c = records.info->GetParamFilePnt()->Chk;
    ASSERT_TRUE(scansim::DrawCheckChart(c, c.PRINT_RES_X, &chart, &print));
    ASSERT_TRUE(scansim::SaveGrey((bed / "check.bmp").string(), chart.page.width, chart.page.height,
                                  chart.page.pixels));
    const std::string page = "Page=check.bmp\r\nPageDpi=" + std::to_string(c.PRINT_RES_X) + "\r\n" + model;
    zel::test::WriteFile(bed / "scanbed.ini",
                         "[Bed]\r\nResXMin=100\r\nResXMax=1440\r\nResYMin=100\r\nResYMax=1440\r\nSources=0x5\r\n"
                         "[Scan0]\r\n" + page + "[Scan1]\r\n" + page);
  }
  QSCN_STATUS RunCheck() {
    const QSCN_SCAN_PARAM p{0};
    EXPECT_EQ(CheckCorrect(&p), 0u);
    QSCN_STATUS st{};
    WaitFor([&](const QSCN_STATUS& s) {
      st = s;
      return s.state == 255 || (s.state == 0 && s.progress == 100);
    });
    return st;
  }
  std::string OperationLog() const {
    for (const auto& e : fs::directory_iterator(logs))
      if (e.path().filename().string().rfind("QSCNCHK_", 0) == 0) return zel::test::ReadFile(e.path());
    return "";
  }
};

constexpr char kModel[] = "Skew=0.2\r\nNoise=1.5\r\nLamp=0.05\r\nSeed=9\r\n";

}  // namespace

TEST(CheckEffect, TheOutcomeFollowsWhatTheCorrectionLeft) {
  struct Case {
    const char* name;
    double corrected;  // the shading left in the corrected field's single-ink bands
    double composite;  // and in its composite band
    std::uint32_t code;
  };
  // Corrected: a tenth of the shading is left; a neutral table (all 128)
  // leaves all of it; single inks corrected while the composite band keeps
  // the uncorrected shading.
  for (const Case k : {Case{"corrected", 0.1, 0.1, 0}, Case{"neutral table", 1, 1, 19},
                       Case{"composite uncorrected", 0.1, 1, 20}}) {
    CheckFixture f;
    scansim::CheckPrint print;
    print.gain[0] = print.composite_gain[0] = Shading(1);
    print.gain[1] = Shading(k.corrected);
    print.composite_gain[1] = Shading(k.composite);
    f.Prepare(1, print, kModel);
    ASSERT_TRUE(f.OpenSession(1));
    const QSCN_STATUS st = f.RunCheck();
    const std::string log = f.OperationLog();
    if (k.code == 0) {
      EXPECT_EQ(st.state, 0u) << k.name << " " << st.error << "\n" << log;
      EXPECT_EQ(st.progress, 100u) << k.name;
    } else {
      EXPECT_EQ(st.state, 255u) << k.name << "\n" << log;
      EXPECT_EQ(st.error, k.code) << k.name << "\n" << log;
    }
    // The uncorrected shading fails the levels in every case.
    EXPECT_NE(log.find("ColorBand_001 Normal Dispersion100th"), std::string::npos) << k.name;
    EXPECT_NE(log.find(k.code == 20 ? "Correct Effect : NG (QSCN_STS_EFFECT_BLUR_ERR)"
                       : k.code == 19 ? "Correct Effect : NG (QSCN_STS_EFFECT_NON_IMPROVE_ERR)"
                                      : "Correct Effect : OK (QSCN_STS_OK)"),
              std::string::npos)
        << k.name << "\n" << log;
    EXPECT_TRUE(fs::exists(f.work + "QSCNCHK1.BMP"));
    EXPECT_TRUE(fs::exists(f.work + "QSCNCHK2.BMP"));
    // BMP_SWITCH 0: no intermediate image.
    EXPECT_FALSE(fs::exists(f.work + "QCHKSCN0.BMP"));
  }
}

namespace {

// The scale sheet of configuration n as the page of scans 0 and 1.
void WriteScaleBed(CheckFixture& f, int config, const std::string& model) {
  test::ChartSession records(config);
  scansim::Chart chart;
  ASSERT_TRUE(scansim::DrawScaleSheet(records.Def(), records.Def().X_RESOLUTION, &chart));
  ASSERT_TRUE(scansim::SaveGrey((f.bed / "scale.bmp").string(), chart.page.width, chart.page.height,
                                chart.page.pixels));
  const std::string page = "Page=scale.bmp\r\nPageDpi=" + std::to_string(records.Def().X_RESOLUTION) + "\r\n" + model;
  zel::test::WriteFile(f.bed / "scanbed.ini",
                       "[Bed]\r\nResXMin=100\r\nResXMax=1440\r\nResYMin=100\r\nResYMax=1440\r\nSources=0x5\r\n"
                       "[Scan0]\r\n" + page + "[Scan1]\r\n" + page);
}

}  // namespace

TEST(CheckEffect, TheScaleScansLocationDataPlaceTheCheckScans) {
  // Configuration 3 reads the check's location data. An uneven travel in
  // every scan; the scale scan's data straighten the check scans' rows.
  constexpr int kConfig = 3;
  const std::string model = "Skew=0.2\r\nTravel=2\r\nTravelPeriod=40\r\nNoise=1.5\r\nSeed=9\r\n";
  for (const std::uint32_t scale_check_res : {720u, 360u}) {
    CheckFixture f;
    WriteScaleBed(f, kConfig, model);
    f.SetNumber(scanparams::ChkFileName(kConfig), "SCAN", "CHECK_RES_X", scale_check_res);
    f.SetNumber(scanparams::ChkFileName(kConfig), "SCAN", "CHECK_RES_Y", scale_check_res);
    ASSERT_TRUE(f.OpenSession(kConfig));
    ASSERT_EQ(f.ScanScale(), 0u);
    ASSERT_TRUE(f.WaitFor([](const QSCN_STATUS& s) { return s.state == 255 || (s.state == 0 && s.progress == 100); }));
    ASSERT_EQ(f.Status().state, 0u) << f.Status().error;
    ASSERT_EQ(f.Close(), 0u);

    scansim::CheckPrint print;
    print.gain[0] = print.composite_gain[0] = Shading(1);
    print.gain[1] = print.composite_gain[1] = Shading(0.1);
    f.Prepare(kConfig, print, model);
    f.SetNumber(scanparams::ChkFileName(kConfig), "SCAN", "CHECK_RES_X", 720);
    f.SetNumber(scanparams::ChkFileName(kConfig), "SCAN", "CHECK_RES_Y", 720);
    f.SetNumber(scanparams::ChkFileName(kConfig), "DEBUG", "BMP_SWITCH", 1);
    ASSERT_TRUE(f.OpenSession(kConfig));
    const QSCN_STATUS st = f.RunCheck();
    if (scale_check_res == 720) {
      EXPECT_EQ(st.state, 0u) << st.error << "\n" << f.OperationLog();
      EXPECT_NE(f.OperationLog().find("Locate Correction Start"), std::string::npos);
      // The intermediate images of both scans, the deskewed one only where
      // the sheet lay turned.
      for (const char* kind : {"SCN", "LOC", "TRM", "SCL"})
        for (int scan = 0; scan < 2; ++scan)
          EXPECT_TRUE(fs::exists(f.work + "QCHK" + kind + std::to_string(scan) + ".BMP")) << kind << scan;
    } else {
      // Location data of another resolution.
      EXPECT_EQ(st.state, 255u);
      EXPECT_EQ(st.error, 15u);
      EXPECT_NE(f.OperationLog().find("pLocation->GetResolution() != pChkData->ScanResY"), std::string::npos);
    }
  }
}

TEST(CheckEffect, ScannerErrorsAndAMissingChart) {
  {
    // The stand-in fails the first scan at 30 %.
    CheckFixture f;
    f.Prepare(1, scansim::CheckPrint{}, "[Fail]\r\nErrorAtPercent=30\r\nErrorCode=0x5003\r\n");
    ASSERT_TRUE(f.OpenSession(1));
    const QSCN_STATUS st = f.RunCheck();
    EXPECT_EQ(st.state, 255u);
    EXPECT_EQ(st.error, 4u);
  }
  {
    // The fixture's test page holds no chart: the no-correct pattern's skew
    // line is not found.
    CheckFixture f;
    ASSERT_TRUE(f.OpenSession(1));
    const QSCN_STATUS st = f.RunCheck();
    EXPECT_EQ(st.state, 255u);
    EXPECT_NE(st.error, 0u);
    EXPECT_NE(f.OperationLog().find("Failed to detect line for skew correct, at left coordinate."), std::string::npos);
  }
}

namespace {

// The head shading of the correction sheets: +-8 % per group of ten
// rasters, no group within 3 % of none.
std::vector<double> HeadShading(std::uint32_t rasters) {
  static constexpr double kGroups[] = {0.5, -0.8, 1, -0.4, 0.7, -1, 0.45, -0.6, 0.9};
  std::vector<double> gain(rasters);
  for (std::uint32_t r = 0; r < rasters; ++r) gain[r] = 0.08 * kGroups[(r / 10) % std::size(kGroups)];
  return gain;
}

// The correction of raster r of ink at sampling column m in a correct data
// block: the printer prints with 1 + (v - 128) / 256 of the ink.
double TableGain(const std::vector<std::uint8_t>& block, const DefData& d, std::uint32_t ink, std::uint32_t m,
                 std::uint32_t r) {
  const auto* h = reinterpret_cast<const CorrectDataHeader*>(block.data());
  const std::uint32_t ior = h->in_out_resolution, inks = h->ink_count, points = h->sampling_count;
  int part = 1;
  std::uint32_t row = (r - d.UPPER_RASTER) / ior;
  if (r < d.UPPER_RASTER) {
    part = 0;
    row = r / ior;
  } else if (r >= d.PATTERN_RASTER - d.LOWER_RASTER) {
    part = 2;
    row = (r - (d.PATTERN_RASTER - d.LOWER_RASTER)) / ior;
  }
  const std::size_t at = h->part_offset[part] + (std::size_t(row) * inks + ink) * points + m;
  return at < block.size() ? 1 + (double(block[at]) - 128) / 256 : 1;
}

}  // namespace

TEST(CheckEffect, ACorrectionScansTableEvensTheCheckChart) {
  // The correction scan of configuration 1's shaded sheets gives the table;
  // the check chart's corrected field is printed with it (each band with
  // its ink's gains at the sampling tone 128, the composite band with the
  // inks' mean), the no-correct field without.
  test::ChartSession records(1);
  ASSERT_EQ(records.load_result, 0);
  const DefData& d = records.Def();
  const std::vector<double> shading = HeadShading(d.PATTERN_RASTER);
  std::vector<std::uint8_t> block;
  {
    test::LibraryFixture f;
    f.set = scanparams::AuthoredParamSet();
    // The table as measured: its upper and lower parts stay the nozzles'
    // own (no offset, composing or border switch-off), as the check's
    // raster groups are.
    const std::string def = scanparams::DefFileName(1);
    f.SetNumber(def, "ULOFFSET", "ULOFFSET_SWITCH", 0);
    f.SetNumber(def, "BORDERCORRECT", "BORDERCORRECT_OFF_SWITCH", 0);
    for (const char* key : {"ULCOMPOSE_NORMAL_SWITCH_U", "ULCOMPOSE_NORMAL_SWITCH_L", "LIMIT_ERR_SWITCH"})
      f.SetNumber(def, "CORRECTDATA", key, 0);
    std::string text = "[Bed]\r\nResXMin=100\r\nResXMax=1440\r\nResYMin=100\r\nResYMax=1440\r\nSources=0x5\r\n";
    for (std::uint32_t n = 0; n < d.ScanCnt; ++n) {
      scansim::Chart chart;
      ASSERT_TRUE(scansim::DrawCorrectionSheet(d, n, d.X_RESOLUTION, &chart, &shading));
      const std::string name = "sheet" + std::to_string(n) + ".bmp";
      ASSERT_TRUE(scansim::SaveGrey((f.bed / name).string(), chart.page.width, chart.page.height, chart.page.pixels));
      text += "[Scan" + std::to_string(n) + "]\r\nPage=" + name + "\r\nPageDpi=" + std::to_string(d.X_RESOLUTION) +
              "\r\nNoise=1\r\nSeed=3\r\n";
    }
    zel::test::WriteFile(f.bed / "scanbed.ini", text);
    ASSERT_TRUE(f.OpenSession(1));
    const QSCN_SCAN_PARAM scan{0};
    ASSERT_EQ(f.Scan(&scan), 0u);
    ASSERT_TRUE(f.WaitFor([](const QSCN_STATUS& s) { return s.state == 3 || s.state == 255; },
                          std::chrono::seconds(120)));
    const QSCN_STATUS st = f.Status();
    ASSERT_EQ(st.state, 3u) << st.error;
    block.assign(st.result_size, 0);
    QSCN_RESULT result{block.data(), st.result_size};
    ASSERT_EQ(f.Get(&result), 0u);
  }

  const ChkData& c = records.info->GetParamFilePnt()->Chk;
  const std::uint32_t m = 2;  // SAMPLING 128
  ASSERT_EQ(d.SAMPLING[m], 128u);
  scansim::CheckPrint print;
  print.gain[0] = print.composite_gain[0] = shading;
  print.gain[1].resize(c.RASTER_ALL);
  print.composite_gain[1].resize(c.RASTER_ALL);
  // The check chart's bands share one gain list per field: the mean of the
  // inks' corrections (the tables of the inks differ by their noise only).
  for (std::uint32_t r = 0; r < c.RASTER_ALL; ++r) {
    double mean = 0;
    for (std::uint32_t ink = 0; ink < d.InkCnt; ++ink) mean += TableGain(block, d, ink, m, r);
    mean /= d.InkCnt;
    print.gain[1][r] = print.composite_gain[1][r] = (1 + shading[r]) * mean - 1;
  }
  CheckFixture f;
  f.Prepare(1, print, kModel);
  ASSERT_TRUE(f.OpenSession(1));
  const QSCN_STATUS st = f.RunCheck();
  EXPECT_EQ(st.state, 0u) << st.error << "\n" << f.OperationLog();
  EXPECT_NE(f.OperationLog().find("Correct Effect : OK (QSCN_STS_OK)"), std::string::npos);
}

TEST(CheckEffect, ALevelChartIsNotTurned) {
  // No skew and no noise: both upper line centres agree, so neither the
  // slope test nor the rotation runs and no deskewed image is written.
  CheckFixture f;
  scansim::CheckPrint print;
  print.gain[0] = print.composite_gain[0] = Shading(1);
  print.gain[1] = print.composite_gain[1] = Shading(0.1);
  f.Prepare(1, print, "");
  f.SetNumber(scanparams::ChkFileName(1), "DEBUG", "BMP_SWITCH", 1);
  ASSERT_TRUE(f.OpenSession(1));
  const QSCN_STATUS st = f.RunCheck();
  EXPECT_EQ(st.state, 0u) << st.error << "\n" << f.OperationLog();
  for (const char* name : {"QCHKSCN0.BMP", "QCHKTRM0.BMP", "QCHKSCL1.BMP"})
    EXPECT_TRUE(fs::exists(f.work + name)) << name;
  EXPECT_FALSE(fs::exists(f.work + "QCHKSKW0.BMP"));
  EXPECT_FALSE(fs::exists(f.work + "QCHKLOC0.BMP"));
}
