// Line measurement on simulated scans of the chart: the base scale drawn
// from the parameter set, printed on a page, scanned skewed and with noise,
// deskewed and measured, compared with where the simulator put the lines.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scancorrect/common/log.h"
#include "scancorrect/paramsets/param_set.h"
#include "scancorrect/shademapper/corrector.h"
#include "scancorrect/shademapper/info.h"
#include "testsupport/scansim/scan_page.h"
#include "testsupport/scansim/shm_chart.h"
#include "testsupport/temp_root.h"

using namespace scancorrect;
using namespace scancorrect::shademapper;

namespace {

constexpr double kPageDpi = 1200;
constexpr double kScanDpi = 600;

std::uint32_t PxT(double tenths) { return std::uint32_t(tenths / 10 * kScanDpi / 25.4); }

struct Strip {
  zel::test::TempRoot root;
  std::string folder = root.path().string() + "/";
  CInfo info{folder.c_str(), folder.c_str()};
  CCorrector corrector{&info, folder.c_str()};
  scanparams::ParamSet set = scanparams::ShmAuthoredParamSet();
  scanparams::ParamSetFile* def = set.Find(scanparams::ShmDefFileName(1));
  scansim::ShmChartTruth truth;
  scansim::ScanModel model;
  scansim::ScanArea area;
  shademapper::CBmpFile bmp;

  Strip() { info.GetLog()->OpenLog("tools.log", true); }
  std::uint32_t Key(const char* section, const char* key) { return def->Find(section, key)->values[0]; }

  // The base-1 cut-out of the scan area, scanned with the model; dust specks
  // (page mm, radius mm) are put on the page first.
  void Scan(double skew_deg, const std::vector<std::array<double, 3>>& specks = {}) {
    scansim::GreyPage page;
    std::string error;
    scansim::ShmChartOptions options;
    options.page_dpi = kPageDpi;
    ASSERT_TRUE(scansim::DrawShmChart(*def, options, &page, &truth, &error)) << error;
    const double px = kPageDpi / 25.4;
    for (const auto& s : specks) {
      for (int y = int((s[1] - s[2]) * px); y <= int((s[1] + s[2]) * px); ++y)
        for (int x = int((s[0] - s[2]) * px); x <= int((s[0] + s[2]) * px); ++x)
          if (std::hypot(x / px - s[0], y / px - s[1]) <= s[2]) page.pixels[std::size_t(y) * page.width + x] = 0;
    }
    model.skew_deg = skew_deg;
    model.noise_sigma = 1.5;
    model.seed = 7;
    const double left_mm = (Key("SCAN", "LEFT") + Key("TRIM", "BASE_1_LEFT")) / 10.0;
    area.left = std::int32_t(left_mm / 25.4 * kScanDpi);
    area.right = area.left + std::int32_t(PxT(Key("TRIM", "BASE_1_WIDTH")));
    area.top = 0;
    area.bottom = std::int32_t(PxT(def->Find("SCAN", "WIDTH_HEIGHT")->values[1]));
    const std::vector<std::uint8_t> pixels = scansim::ScanPage(page, model, kScanDpi, area);
    const std::string path = folder + "strip.bmp";
    ASSERT_TRUE(scansim::SaveGrey(path, std::uint32_t(area.right - area.left), std::uint32_t(area.bottom - area.top),
                                  pixels));
    ASSERT_EQ(bmp.Open(folder.c_str(), "strip.bmp"), 1);
  }

  // Where line k crosses picture column x, in picture rows (pixel centres
  // at i + 0.5 as the model gives them, so rows count from 0 at centres).
  double TruthRow(double y_mm, double column) {
    const double px = kPageDpi / 25.4;
    const double left_mm = (Key("SCAN", "LEFT") + Key("TRIM", "BASE_1_LEFT")) / 10.0;
    const scansim::Point a = scansim::ForwardMap(model, kPageDpi, kScanDpi, area, {left_mm * px, y_mm * px});
    const scansim::Point b = scansim::ForwardMap(model, kPageDpi, kScanDpi, area, {(left_mm + 10) * px, y_mm * px});
    return a.y + (b.y - a.y) * (column + 0.5 - a.x) / (b.x - a.x) - 0.5;
  }

  int Deskew(std::unique_ptr<shademapper::CBmpFile>* out, double* shift) {
    return corrector.CreateReviseSkewImage(
        bmp, PxT(Key("SKEW", "BASE_1_DETECT_COMMON_WIDTH")), PxT(Key("SKEW", "BASE_1_DETECT_CENTER_LEFT")),
        PxT(Key("SKEW", "BASE_1_DETECT_X1_LEFT")), PxT(Key("SKEW", "BASE_1_DETECT_X2_LEFT")),
        PxT(Key("SKEW", "BASE_1_DETECT_CENTER_TOP")), PxT(Key("SKEW", "BASE_1_DETECT_PEAK_HEIGHT")),
        Key("SKEW", "BASE_1_DETECT_GRAVITY_RANGE"), Key("DENSITY", "LINE_LIMIT_BASE_1"), Key("SKEW", "ANGLE_LIMIT"),
        out, shift);
  }

  // Lines of the band x .. x + w of a picture, with the base thresholds.
  int Measure(const shademapper::CBmpFile& picture, std::uint32_t x, std::uint32_t w, double offset,
              std::vector<double>* lines, bool dust_removal = true) {
    std::unique_ptr<double[]> profile;
    std::uint32_t n = 0;
    static const std::uint32_t kOff[3] = {0, 0, 0};
    const std::uint32_t* t = dust_removal ? def->Find("DUSTDETECT", "BASE_THRESHOLD_%d")->values.data() : kOff;
    if (int rc = corrector.CollectRasterConcent(picture, x, 0, w, std::uint32_t(picture.GetHeight()), t[0], t[1], t[2],
                                                Key("DUSTDETECT", "BASE_PERMIT_RATE"), &profile, &n))
      return rc;
    std::unique_ptr<double[]> found;
    std::uint32_t count = 0;
    const std::uint32_t from = std::uint32_t(std::floor(Key("LINEDETECT", "BASE_1_GRAVITY_TOP") / 10.0 * kScanDpi / 25.4 + 0.5));
    if (int rc = corrector.CollectLinesFromRasterConcent(profile.get(), n, offset, from, n,
                                                         Key("DENSITY", "LINE_LIMIT_BASE_1"),
                                                         Key("LINEDETECT", "BASE_1_GRAVITY_RANGE"), &found, &count))
      return rc;
    lines->assign(found.get(), found.get() + count);
    return 0;
  }
};

double Rms(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(sum / double(a.size()));
}

}  // namespace

TEST(ShmMeasureScan, BaseLinesAfterDeskew) {
  for (double skew : {0.3, -0.2}) {
    Strip s;
    s.Scan(skew);
    std::unique_ptr<shademapper::CBmpFile> level;
    double shift = 0;
    ASSERT_EQ(s.Deskew(&level, &shift), 0) << zel::test::ReadFile(s.folder + "tools.log");
    // Level: the lines at the left and the right of the deskewed strip lie
    // on the same rows (skew left within 0.05 degrees).
    std::vector<double> left, right;
    const std::uint32_t band = 40;
    // Clear of the rotation's white corners.
    const std::uint32_t x_left = 25, x_right = level->GetWidth() - band - 25;
    ASSERT_EQ(s.Measure(*level, x_left, band, 0, &left), 0);
    ASSERT_EQ(s.Measure(*level, x_right, band, 0, &right), 0);
    ASSERT_EQ(left.size(), s.truth.base_lines_mm.size());
    ASSERT_EQ(right.size(), left.size());
    double tilt = 0;
    for (std::size_t i = 0; i < left.size(); ++i) tilt += right[i] - left[i];
    tilt /= double(left.size());
    EXPECT_LT(std::fabs(std::atan2(tilt, double(x_right - x_left)) * 180 / M_PI), 0.05) << skew;

    // The centres over the profile band, shifted by -s, are the rows where
    // the lines leave the scan at their upper end.
    std::vector<double> lines;
    const std::uint32_t x = PxT(s.Key("LINEDETECT", "BASE_1_AVERAGE_LEFT"));
    const std::uint32_t w = PxT(s.Key("LINEDETECT", "BASE_1_AVERAGE_WIDTH"));
    ASSERT_EQ(s.Measure(*level, x, w, -shift, &lines), 0);
    ASSERT_EQ(lines.size(), s.truth.base_lines_mm.size());
    std::vector<double> truth;
    const double last = s.bmp.GetWidth() - 1.0;
    for (double y : s.truth.base_lines_mm) truth.push_back(std::min(s.TruthRow(y, 0), s.TruthRow(y, last)));
    // To a tenth of a row, and the rows the skew left over moves a line by
    // across the strip.
    const double left_over = std::fabs(tilt / double(x_right - x_left)) * s.bmp.GetWidth();
    EXPECT_LT(Rms(lines, truth), 0.1 + left_over) << skew;

    // The measurement file of the scale: scanned rows map to its positions.
    const std::uint32_t k = std::uint32_t(lines.size());
    ASSERT_TRUE(scansim::WriteActualMeasureFile(s.folder + "SHMSCALE.txt", s.truth.base_lines_mm));
    std::unique_ptr<double[]> mm;
    ASSERT_EQ(s.corrector.ReadActualMeasureFile(k, s.folder.c_str(), "SHMSCALE.txt", &mm), 0);
    for (std::uint32_t i = 0; i < k; ++i) {
      EXPECT_NEAR(mm[i], s.truth.base_lines_mm[i], 1e-4);
      EXPECT_DOUBLE_EQ(CCorrector::ToActualPosition(lines[i], lines.data(), mm.get(), k), mm[i]);
    }
    const double middle = (lines[3] + lines[4]) / 2;
    EXPECT_NEAR(CCorrector::ToActualPosition(middle, lines.data(), mm.get(), k), (mm[3] + mm[4]) / 2, 1e-9);
  }
}

TEST(ShmMeasureScan, DustOnTheBaseScale) {
  // The middle of the base-1 profile band on the page: LEFT + BASE_1_LEFT
  // + BASE_1_AVERAGE_LEFT + half of BASE_1_AVERAGE_WIDTH. Lines every 5 mm
  // from 12 mm down.
  double middle_mm = 0;
  {
    Strip k;
    middle_mm = (k.Key("SCAN", "LEFT") + k.Key("TRIM", "BASE_1_LEFT") + k.Key("LINEDETECT", "BASE_1_AVERAGE_LEFT") +
                 k.Key("LINEDETECT", "BASE_1_AVERAGE_WIDTH") / 2.0) /
                10;
  }
  {
    // A speck over 20 % of a row of the profile band, between two lines,
    // fails with 19.
    Strip s;
    s.Scan(0.0, {{{middle_mm, 49.5, 0.7}}});
    std::vector<double> lines;
    const std::uint32_t x = PxT(s.Key("LINEDETECT", "BASE_1_AVERAGE_LEFT"));
    const std::uint32_t w = PxT(s.Key("LINEDETECT", "BASE_1_AVERAGE_WIDTH"));
    EXPECT_EQ(s.Measure(s.bmp, x, w, 0, &lines), 19);
    const std::string log = zel::test::ReadFile(s.folder + "tools.log");
    EXPECT_NE(log.find("*** Dust Error is occured ! ***"), std::string::npos);
    const std::size_t at = log.find("Position  : ");
    ASSERT_NE(at, std::string::npos);
    const int row = std::atoi(log.c_str() + at + 12);
    EXPECT_NEAR(row, (49.5 - 0.7) / 25.4 * kScanDpi, 3);
  }
  {
    // A smaller speck on the edge of a line is excluded: the centres stay
    // on target.
    Strip s;
    s.Scan(0.0, {{{middle_mm, 32.2, 0.2}}});
    std::vector<double> lines, clean;
    const std::uint32_t x = PxT(s.Key("LINEDETECT", "BASE_1_AVERAGE_LEFT"));
    const std::uint32_t w = PxT(s.Key("LINEDETECT", "BASE_1_AVERAGE_WIDTH"));
    ASSERT_EQ(s.Measure(s.bmp, x, w, 0, &lines), 0);
    ASSERT_EQ(lines.size(), s.truth.base_lines_mm.size());
    std::vector<double> truth;
    for (double y : s.truth.base_lines_mm) truth.push_back(s.TruthRow(y, x + w / 2.0));
    EXPECT_LT(Rms(lines, truth), 0.1);
    // Without the dust removal the speck pulls its line off target.
    ASSERT_EQ(s.Measure(s.bmp, x, w, 0, &clean, false), 0);
    ASSERT_EQ(clean.size(), truth.size());
    EXPECT_GT(std::fabs(clean[4] - truth[4]), 0.1);
    EXPECT_LT(std::fabs(lines[4] - truth[4]), 0.05);
  }
}

TEST(ShmMeasureScan, TargetStacksAsThePrinterFedThem) {
  zel::test::TempRoot root;
  const std::string folder = root.path().string() + "/";
  CInfo info(folder.c_str(), folder.c_str());
  CCorrector corrector(&info, folder.c_str());
  scanparams::ParamSet set = scanparams::ShmAuthoredParamSet();
  scanparams::ParamSetFile* def = set.Find(scanparams::ShmDefFileName(1));
  const auto key = [&](const char* section, const char* k, std::size_t n = 0) { return def->Find(section, k)->values[n]; };
  constexpr double kDpi = 600;
  const auto px_r = [&](double tenths) { return std::uint32_t(std::floor(tenths / 10 * kDpi / 25.4 + 0.5)); };

  // The feed displaces each 5 mm division by its own amount.
  scansim::ShmChartOptions options;
  options.page_dpi = kDpi;
  options.print.division_rows = std::uint32_t(5 * kDpi / 25.4);
  options.print.division_shift = {0, 0.6, -0.4, 1.0, 0.2, -0.8, 0.3};
  scansim::GreyPage page;
  scansim::ShmChartTruth truth;
  std::string error;
  ASSERT_TRUE(scansim::DrawShmChart(*def, options, &page, &truth, &error)) << error;
  // The target cut-out, scanned at the page's resolution without distortion.
  scansim::ScanArea area;
  area.left = std::int32_t(px_r(key("SCAN", "LEFT") + key("TRIM", "TARGET_LEFT")));
  area.right = area.left + std::int32_t(px_r(key("TRIM", "TARGET_WIDTH")));
  area.bottom = std::int32_t(px_r(key("SCAN", "WIDTH_HEIGHT", 1)));
  ASSERT_TRUE(scansim::SaveGrey(folder + "target.bmp", std::uint32_t(area.right - area.left), std::uint32_t(area.bottom),
                                scansim::ScanPage(page, scansim::ScanModel{}, kDpi, area)));
  shademapper::CBmpFile bmp;
  ASSERT_EQ(bmp.Open(folder.c_str(), "target.bmp"), 1);

  const std::uint32_t* t = def->Find("DUSTDETECT", "TARGET_THRESHOLD_%d")->values.data();
  const auto measure = [&](std::uint32_t left, std::uint32_t width, std::uint32_t top, std::uint32_t height,
                           std::uint32_t half_window, std::vector<double>* out) {
    std::unique_ptr<double[]> profile;
    std::uint32_t n = 0;
    ASSERT_EQ(corrector.CollectRasterConcent(bmp, px_r(left), px_r(top), px_r(width), px_r(height), t[0], t[1], t[2],
                                             key("DUSTDETECT", "TARGET_PERMIT_RATE"), &profile, &n),
              0);
    std::unique_ptr<double[]> lines;
    std::uint32_t count = 0;
    ASSERT_EQ(corrector.CollectLinesFromRasterConcent(profile.get(), n, px_r(top), 0, n,
                                                      key("DENSITY", "LINE_LIMIT_TARGET"), half_window, &lines, &count),
              0);
    out->assign(lines.get(), lines.get() + count);
  };
  const auto rows = [&](const std::vector<double>& mm) {
    std::vector<double> r;
    for (double y : mm) r.push_back(y * kDpi / 25.4 - 0.5);
    return r;
  };
  for (std::size_t part = 0; part < 2; ++part) {
    std::vector<double> ac, dc;
    measure(key("LINEDETECT", "AC_%d_AVERAGE_LEFT", part), key("LINEDETECT", "AC_%d_AVERAGE_WIDTH", part),
            key("LINEDETECT", "AC_AVERAGE_TOP"), key("LINEDETECT", "AC_AVERAGE_HEIGHT"),
            key("LINEDETECT", "AC_GRAVITY_RANGE"), &ac);
    // Divisions x repeats + 1 lines.
    ASSERT_EQ(ac.size(), std::size_t(key("CORRECT", "AC_DIVISION_CNT") * key("CORRECT", "AC_REPEAT_CNT") + 1));
    EXPECT_LT(Rms(ac, rows(truth.ac_lines_mm)), 0.1);
    measure(key("LINEDETECT", "DC_%d_AVERAGE_LEFT", part), key("LINEDETECT", "DC_%d_AVERAGE_WIDTH", part),
            key("LINEDETECT", "DC_%d_AVERAGE_TOP", part), key("LINEDETECT", "DC_AVERAGE_HEIGHT"),
            key("LINEDETECT", "DC_GRAVITY_RANGE"), &dc);
    ASSERT_EQ(dc.size(), 2u);
    EXPECT_LT(Rms(dc, rows(truth.dc_lines_mm)), 0.1);
  }
  // The feed shows in the intervals: they are not all the logical 5 mm.
  double longest = 0, shortest = 1e9;
  for (std::size_t j = 0; j + 1 < truth.ac_lines_mm.size(); ++j) {
    const double d = truth.ac_lines_mm[j + 1] - truth.ac_lines_mm[j];
    longest = std::max(longest, d);
    shortest = std::min(shortest, d);
  }
  EXPECT_GT(longest - shortest, 1.0 / kDpi * 25.4);
}
