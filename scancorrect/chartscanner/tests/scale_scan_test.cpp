// The scale scan through the library's exports: the authored scale sheet
// scanned by the stand-in scanner with an uneven sensor travel, the
// location data of the correction and of the check made from it, against
// the simulator's truth.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/temp_files.h"
#include "scancorrect/chartscanner/location.h"
#include "scancorrect/chartscanner/tests/chart_fixture.h"
#include "scancorrect/chartscanner/tests/library_fixture.h"
#include "testsupport/scansim/chart.h"
#include "testsupport/scansim/scan_page.h"

using namespace scancorrect;
namespace fs = std::filesystem;

namespace {

constexpr int kConfig = 3;  // location switches on, 720 dpi

// The scan model every scan of the bed uses.
scansim::ScanModel Model() {
  scansim::ScanModel m;
  m.skew_deg = 0.1;
  m.travel_amplitude = 3;
  m.travel_period_mm = 16 * 25.4 / 10;
  m.noise_sigma = 1;
  m.lamp_shading = 0.05;
  m.seed = 4;
  return m;
}

struct ScaleFixture : test::LibraryFixture {
  DefData def{};
  scansim::Chart chart;

  // The scale sheet as the page of scans 0 and 1; checks at check_res.
  void Prepare(std::uint32_t check_res, std::uint32_t location_switch = 1, std::uint32_t check_switch = 1) {
    SetNumber(scanparams::ChkFileName(kConfig), "SCAN", "CHECK_RES_X", check_res);
    SetNumber(scanparams::ChkFileName(kConfig), "SCAN", "CHECK_RES_Y", check_res);
    SetNumber(scanparams::DefFileName(kConfig), "LOCATION", "LOCATION_SWITCH", location_switch);
    SetNumber(scanparams::ChkFileName(kConfig), "LOCATION", "CHK_LOCATION_SWITCH", check_switch);
    test::ChartSession records(kConfig);
    ASSERT_EQ(records.load_result, 0);
    def = records.Def();
    ASSERT_TRUE(scansim::DrawScaleSheet(def, def.X_RESOLUTION, &chart));
    ASSERT_TRUE(scansim::SaveGrey((bed / "scale.bmp").string(), chart.page.width, chart.page.height,
                                  chart.page.pixels));
    const scansim::ScanModel m = Model();
    const std::string model = "Page=scale.bmp\r\nPageDpi=" + std::to_string(def.X_RESOLUTION) +
                              "\r\nSkew=0.1\r\nTravel=3\r\nTravelPeriod=" + std::to_string(m.travel_period_mm) +
                              "\r\nNoise=1\r\nLamp=0.05\r\nSeed=4\r\n";
    zel::test::WriteFile(bed / "scanbed.ini",
                         "[Bed]\r\nResXMin=100\r\nResXMax=1440\r\nResYMin=100\r\nResYMax=1440\r\nSources=0x5\r\n"
                         "[Scan0]\r\n" + model + "[Scan1]\r\n" + model);
  }

  QSCN_STATUS RunScale() {
    EXPECT_EQ(ScanScale(), 0u);
    QSCN_STATUS st{};
    WaitFor([&](const QSCN_STATUS& s) {
      st = s;
      return s.state == 255 || (s.state == 0 && s.progress == 100);
    });
    return st;
  }

  std::string OperationLog() const {
    for (const auto& e : fs::directory_iterator(logs))
      if (e.path().filename().string().rfind("QSCNCOR_", 0) == 0) return zel::test::ReadFile(e.path());
    return "";
  }

  // The location data in file against the bed rows where the scan shows
  // the page points they stand for (rows at res): their mean offset and the
  // RMS distance about it.
  struct Fit {
    double offset = 1e9;
    double rms = 1e9;
    std::uint32_t count = 0;
  };
  Fit TravelFit(const char* file, std::uint32_t res) const {
    Fit fit;
    CLocation location;
    const std::string path = (zel::UserTempFolder() / file).string();
    if (location.ReadFile(path.c_str()) != 0) return fit;
    const LocationData& data = *location.Data();
    EXPECT_EQ(data.resolution, res);
    fit.count = data.count;
    const scansim::ChartMark& tick0 = chart.marks.front();
    const double page_per_row = chart.page.dpi / res;
    const scansim::ScanArea bed_area{0, 0, 1, 1};
    std::vector<double> e(data.count);
    double mean = 0;
    for (std::uint32_t j = 0; j < data.count; ++j) {
      const scansim::Point p{tick0.centre.x, tick0.centre.y + j * page_per_row};
      const double truth = scansim::ForwardMap(Model(), chart.page.dpi, scansim::ScanDpi(res), bed_area, p).y - 0.5;
      e[j] = data.positions[j] * res / 25400.0 - truth;
      mean += e[j];
    }
    if (data.count == 0) return fit;
    fit.offset = mean / data.count;
    double sum = 0;
    for (double v : e) sum += (v - fit.offset) * (v - fit.offset);
    fit.rms = std::sqrt(sum / data.count);
    return fit;
  }
  // The travel recovered: about its offset within 0.25 row RMS, the offset
  // within the half row of the two pixel conventions, and the travel itself
  // far larger.
  void ExpectTravel(const char* file, std::uint32_t res, std::uint32_t min_count) const {
    const Fit fit = TravelFit(file, res);
    EXPECT_LE(fit.rms, 0.25) << file;
    EXPECT_LE(std::fabs(fit.offset), 0.6) << file;
    EXPECT_GE(fit.count, min_count) << file;
    EXPECT_GE(Model().travel_amplitude * res / 720, 1.5);
  }
};

}  // namespace

TEST(ScaleScan, EqualResolutionsMakeBothLocationsFromOneScan) {
  ScaleFixture f;
  f.Prepare(720);
  ASSERT_TRUE(f.OpenSession(kConfig));
  const QSCN_STATUS st = f.RunScale();
  ASSERT_EQ(st.state, 0u) << st.error << "\n" << f.OperationLog();
  EXPECT_TRUE(fs::exists(f.work + "QLOC_COR.BMP"));
  EXPECT_FALSE(fs::exists(f.work + "QLOC_CHK.BMP"));
  f.ExpectTravel(f.def.LOCATION_CORRECT_DATA_FILE, 720, 7000);
  f.ExpectTravel(f.def.LOCATION_CHECK_DATA_FILE, 720, 7000);
  const std::string log = f.OperationLog();
  EXPECT_NE(log.find("GetLocation"), log.rfind("GetLocation"));
  EXPECT_NE(log.find("ScanScaleThread Exit"), std::string::npos);
}

TEST(ScaleScan, DifferentResolutionsScanTwice) {
  ScaleFixture f;
  f.Prepare(360);
  ASSERT_TRUE(f.OpenSession(kConfig));
  const QSCN_STATUS st = f.RunScale();
  ASSERT_EQ(st.state, 0u) << st.error << "\n" << f.OperationLog();
  EXPECT_TRUE(fs::exists(f.work + "QLOC_COR.BMP"));
  EXPECT_TRUE(fs::exists(f.work + "QLOC_CHK.BMP"));
  f.ExpectTravel(f.def.LOCATION_CORRECT_DATA_FILE, 720, 7000);
  f.ExpectTravel(f.def.LOCATION_CHECK_DATA_FILE, 360, 3500);
}

TEST(ScaleScan, OnlyTheCheckLocationReadsTheScanItMade) {
  ScaleFixture f;
  f.Prepare(360, 0, 1);
  ASSERT_TRUE(f.OpenSession(kConfig));
  const QSCN_STATUS st = f.RunScale();
  ASSERT_EQ(st.state, 0u) << st.error << "\n" << f.OperationLog();
  EXPECT_TRUE(fs::exists(f.work + "QLOC_COR.BMP"));
  EXPECT_FALSE(fs::exists(f.work + "QLOC_CHK.BMP"));
  EXPECT_FALSE(fs::exists(zel::UserTempFolder() / f.def.LOCATION_CORRECT_DATA_FILE));
  f.ExpectTravel(f.def.LOCATION_CHECK_DATA_FILE, 360, 3500);
}

TEST(ScaleScan, BothSwitchesOffStartNothing) {
  ScaleFixture f;
  f.Prepare(720, 0, 0);
  ASSERT_TRUE(f.OpenSession(kConfig));
  EXPECT_EQ(f.ScanScale(), 0u);
  const QSCN_STATUS st = f.Status();
  EXPECT_EQ(st.state, 0u);
  EXPECT_EQ(st.progress, 0u);
  EXPECT_FALSE(fs::exists(f.work + "QLOC_COR.BMP"));
}

TEST(ScaleScan, AScannerErrorEndsTheRun) {
  ScaleFixture f;
  f.Prepare(720);
  f.WriteBed("[Fail]\r\nErrorAtPercent=30\r\nErrorCode=0x5003\r\n");
  ASSERT_TRUE(f.OpenSession(kConfig));
  const QSCN_STATUS st = f.RunScale();
  EXPECT_EQ(st.state, 255u);
  EXPECT_EQ(st.error, 4u);
}

TEST(ScaleScan, ACloseWhileTheScaleCheckOrIdScanWaitsReturns) {
  // Each worker waits for a scan that never ends; the close stops it and
  // the scanner is free for the next session.
  for (int op = 0; op < 3; ++op) {
    test::LibraryFixture f;
    f.WriteBed("[Fail]\r\nNeverFinish=1\r\n");
    ASSERT_TRUE(f.OpenSession(kConfig));
    const QSCN_SCAN_PARAM scan{0};
    const QSCN_SCANID_PARAM id{0, 0};
    const std::uint32_t running = op == 0 ? 4 : op == 1 ? 5 : 6;
    ASSERT_EQ(op == 0 ? f.ScanScale() : op == 1 ? f.CheckCorrect(&scan) : f.ScanID(&id), 0u);
    ASSERT_TRUE(f.WaitFor([&](const QSCN_STATUS& s) { return s.state == running; })) << op;
    EXPECT_EQ(f.Close(), 0u) << op;
    const QSCN_CONFIG_PARAM config{kConfig, kConfig};
    EXPECT_EQ(f.Open(&config), 0u) << op;
  }
}
