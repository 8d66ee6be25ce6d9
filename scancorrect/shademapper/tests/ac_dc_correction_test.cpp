// The base lines of two scales; the table values from interval sums: AC quantities, their mean, the
// circular moving average, the carried-remainder quantisation with the last
// value closing the sum; the DC value; the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "scancorrect/common/log.h"
#include "scancorrect/shademapper/corrector.h"
#include "scancorrect/shademapper/info.h"
#include "scancorrect/shademapper/tests/shm_fixture.h"
#include "testsupport/scansim/scan_page.h"
#include "testsupport/scansim/shm_chart.h"
#include "testsupport/temp_root.h"

using namespace scancorrect;
using namespace scancorrect::shademapper;

namespace {

struct Calc {
  zel::test::TempRoot root;
  std::string folder = root.path().string() + "/";
  CInfo info{folder.c_str(), folder.c_str()};
  CCorrector corrector{&info, folder.c_str()};

  explicit Calc(std::uint32_t divisions, std::uint32_t range = 0) {
    info.GetLog()->OpenOpeLog("ope.log", true);
    DefData& d = info.GetParamFilePnt()->Def;
    d.AC_MOVING_AVERAGE_RANGE = range;
    d.DC_PAT_DIV_CNT = 1;
    info.Table().Create(8, divisions, 2);
  }
  std::vector<int> Ac(std::uint32_t divisions) {
    std::vector<int> v;
    for (std::uint32_t i = 0; i < divisions; ++i) v.push_back(info.Table().Value(4 + i));
    return v;
  }
  std::string Log() { return zel::test::ReadFile(folder + "ope.log"); }
};

// Sums in mm for one repeat from AC quantities in micrometres (logical 5000).
std::vector<double> Sums(const std::vector<double>& quantity_um) {
  std::vector<double> s;
  for (double q : quantity_um) s.push_back((5000 - q) / 1000);
  return s;
}

}  // namespace

TEST(ShmAcCorrection, MovingAverageAndCarriedRemainder) {
  struct Case {
    const char* name;
    std::uint32_t range;
    std::vector<double> quantity_um;  // per division, before the mean goes
    std::uint32_t res;
    std::vector<int> values;
  };
  // 25400 / 2540 dpi: 1 um is 0.1 dot.
  const Case cases[] = {
      // Range 1 over 4 divisions: division 0 averages q[3], q[0], q[1].
      {"range 1", 1, {30, 0, 0, -30}, 2540, {0, 1, -1, 0}},
      {"range 0", 0, {30, 0, 0, -30}, 2540, {3, 0, 0, -3}},
      // 0.4 carried to the next division pushes 0.4 + 0.2 over the half.
      {"carry", 0, {4, 2, -3, -3}, 2540, {0, 1, -1, 0}},
      // The last value closes the sum whatever its own quantity says.
      {"closing", 0, {16, 16, 16, -48}, 2540, {2, 1, 2, -5}},
  };
  for (const Case& c : cases) {
    const auto n = std::uint32_t(c.quantity_um.size());
    Calc calc(n, c.range);
    const std::vector<double> sums = Sums(c.quantity_um);
    ASSERT_EQ(calc.corrector.WriteACCorrectData(c.res, n, 1, n, sums.data(), 5000, -100, 100), 0) << c.name;
    EXPECT_EQ(calc.Ac(n), c.values) << c.name;
    int total = 0;
    for (int v : calc.Ac(n)) total += v;
    EXPECT_EQ(total, 0) << c.name;
  }
  // Repeats average their divisions: g and g + divisions.
  Calc calc(2);
  const double sums[4] = {4.990, 5.010, 4.970, 5.030};  // q = 20, -20 um
  ASSERT_EQ(calc.corrector.WriteACCorrectData(2540, 2, 2, 4, sums, 5000, -100, 100), 0);
  EXPECT_EQ(calc.Ac(2), (std::vector<int>{2, -2}));
  EXPECT_NE(calc.Log().find("Average of AC Correct Quantity (micron)"), std::string::npos);
}

TEST(ShmAcCorrection, Refusals) {
  {
    // A value beyond the limit: 16, the values before it stay written.
    Calc calc(3);
    const std::vector<double> sums = Sums({60, 0, -60});
    EXPECT_EQ(calc.corrector.WriteACCorrectData(2540, 3, 1, 3, sums.data(), 5000, -5, 5), 16);
    EXPECT_EQ(calc.Ac(3), (std::vector<int>{0, 0, 0}));
    const std::vector<double> late = Sums({30, 60, -90});
    Calc second(3);
    EXPECT_EQ(second.corrector.WriteACCorrectData(2540, 3, 1, 3, late.data(), 5000, -5, 5), 16);
    EXPECT_EQ(second.Ac(3), (std::vector<int>{3, 0, 0}));
    EXPECT_NE(second.Log().find("AC Correct data is out of range."), std::string::npos);
  }
  {
    // Outside the signed 16-bit range or not a number: 16, never cast.
    Calc calc(2);
    const double huge[2] = {-5000.0, 5010.0};
    EXPECT_EQ(calc.corrector.WriteACCorrectData(25400, 2, 1, 2, huge, 5000, -40000, 40000), 16);
    const double nan[2] = {std::numeric_limits<double>::quiet_NaN(), 5.0};
    EXPECT_EQ(calc.corrector.WriteACCorrectData(2540, 2, 1, 2, nan, 5000, -100, 100), 16);
    EXPECT_EQ(calc.Ac(2), (std::vector<int>{0, 0}));
  }
  {
    // The interval count must be divisions x repeats.
    Calc calc(4);
    const double sums[8] = {5, 5, 5, 5, 5, 5, 5, 5};
    EXPECT_EQ(calc.corrector.WriteACCorrectData(2540, 4, 2, 7, sums, 5000, -100, 100), 203);
    EXPECT_NE(calc.Log().find("Number of line interval is not equal with Number of Division x Number of Repeat."),
              std::string::npos);
  }
  {
    // Only the divisions the table holds are written.
    Calc calc(2);
    const std::vector<double> sums = Sums({30, 0, 0, -30});
    EXPECT_EQ(calc.corrector.WriteACCorrectData(2540, 4, 1, 4, sums.data(), 5000, -100, 100), 0);
    EXPECT_EQ(calc.Ac(2), (std::vector<int>{3, 0}));
    EXPECT_EQ(calc.info.Table().Size(), 2u * 2 + 8);
  }
}

TEST(ShmDcCorrection, ValueLimitsAndRefusals) {
  struct Case {
    double mean_mm;
    std::uint32_t unit_100th;
    int lower, upper;
    int code;
    int value;
  };
  // q = 60000 - mean * 1000 um; u = 1440 q / 25400 / (unit / 100).
  const Case cases[] = {
      {60.0, 25, -200, 200, 0, 0},
      {59.9, 25, -200, 200, 0, 23},     // 100 um: 22.68 -> 23
      {60.2, 25, -200, 200, 0, -45},    // -200 um: -45.35 -> -45
      {60.2, 25, -40, 200, 17, 0},      // below the lower limit
      {50.0, 1, -40000, 40000, 17, 0},  // beyond 16 bits
      {std::numeric_limits<double>::quiet_NaN(), 25, -200, 200, 17, 0},
      {60.0, 0, -200, 200, 17, 0},      // no unit: not a number
  };
  for (const Case& c : cases) {
    Calc calc(8);
    EXPECT_EQ(calc.corrector.WriteDCCorrectData(1440, c.mean_mm, 60000, c.unit_100th, c.lower, c.upper), c.code)
        << c.mean_mm << " " << c.unit_100th;
    EXPECT_EQ(calc.info.Table().Value(0), c.value) << c.mean_mm;
  }
}


TEST(ShmBaseLines, TwoScalesUseTheShorterAndMeetAtTheTargetCentre) {
  // Configuration 1: scales at 37 and 143 mm centres, the target's centre
  // at 90 mm, midway. Scale 2 gets one line more than scale 1.
  scancorrect::shademapper::test::ShmFolders f;
  f.SetNumber("SHMINITLRS", "DEBUG", "OUTPUT_RAWLINE_BASE_SWITCH", 1);
  ASSERT_TRUE(f.WriteParams());
  CInfo info(f.params.c_str(), f.logs.c_str());
  ASSERT_EQ(info.LoadParamFile(1), 0);
  info.GetLog()->OpenOpeLog("ope.log", true);
  CCorrector corrector(&info, f.work.c_str());
  constexpr double kDpi = 720;
  scansim::ShmChartOptions options;
  options.page_dpi = kDpi;
  options.base_deviation_mm = 0;
  scansim::GreyPage page;
  scansim::ShmChartTruth truth;
  std::string error;
  ASSERT_TRUE(scansim::DrawShmChart(*f.set.Find(scanparams::ShmDefFileName(1)), options, &page, &truth, &error));
  const double px = kDpi / 25.4;
  // Scale 2 only: across its cut-out, LEFT + BASE_2_LEFT on.
  const DefData& d = info.GetParamFilePnt()->Def;
  const double extra = truth.base_lines_mm.back() + 5;
  const double x0 = (d.LEFT + d.BASE_2_LEFT) / 10.0, x1 = x0 + d.BASE_2_WIDTH / 10.0;
  for (auto y = std::uint32_t((extra - 0.125) * px); y < std::uint32_t((extra + 0.125) * px); ++y)
    for (auto x = std::uint32_t(x0 * px); x < std::uint32_t(x1 * px); ++x) page.pixels[std::size_t(y) * page.width + x] = 20;
  // Scan area as the worker computes it, identity scan.
  scansim::ScanArea area;
  area.left = std::int32_t(d.LEFT / 10.0 * kDpi / 25.4);
  area.right = area.left + std::int32_t(d.WIDTH_HEIGHT[0] / 10.0 * kDpi / 25.4) + 1;
  area.bottom = std::int32_t(d.WIDTH_HEIGHT[1] / 10.0 * kDpi / 25.4) + 1;
  ASSERT_TRUE(scansim::SaveGrey(f.work + "scan.bmp", std::uint32_t(area.right - area.left), std::uint32_t(area.bottom),
                                scansim::ScanPage(page, scansim::ScanModel{}, kDpi, area)));
  shademapper::CBmpFile scan;
  ASSERT_EQ(scan.Open(f.work.c_str(), "scan.bmp"), 1);
  std::unique_ptr<double[]> lines;
  std::uint32_t k = 0;
  ASSERT_EQ(corrector.CollectBaseLine(scan, &lines, &k), 0) << zel::test::ReadFile(f.logs + "ope.log");
  ASSERT_EQ(k, truth.base_lines_mm.size());
  for (std::uint32_t i = 0; i < k; ++i) EXPECT_NEAR(lines[i], truth.base_lines_mm[i] * px - 0.5, 0.1) << i;
  // Each scale's raw lines in its own list: scale 2 found its extra line.
  std::size_t rows[2] = {0, 0};
  for (const auto& e : std::filesystem::recursive_directory_iterator(f.work)) {
    const std::string name = e.path().filename().string();
    for (int w = 0; w < 2; ++w)
      if (name.rfind(std::string("RawLineBase_0") + char('0' + w), 0) == 0) {
        const std::string text = zel::test::ReadFile(e.path());
        rows[w] = std::size_t(std::count(text.begin(), text.end(), '\n'));
      }
  }
  EXPECT_EQ(rows[0], k);
  EXPECT_EQ(rows[1], k + 1);
}
