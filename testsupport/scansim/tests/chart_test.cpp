// The charts drawn from the authored parameter set: scanned with the
// identity they come back byte for byte, and with known distortions their
// marks land where the truth puts them.
#include "testsupport/scansim/chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "scancorrect/chartscanner/info.h"
#include "scancorrect/chartscanner/tests/param_fixture.h"
#include "scancorrect/paramsets/param_set.h"

using namespace scansim;

namespace {

// The records of an authored configuration (loaded once per test program).
const scancorrect::ParamFile& Authored(int config) {
  static std::map<int, scancorrect::ParamFile> cache;
  auto it = cache.find(config);
  if (it == cache.end()) {
    scancorrect::test::ParamFolders f;
    EXPECT_TRUE(f.Write(scanparams::AuthoredParamSet()));
    scancorrect::CInfo info(f.params.c_str(), f.logs.c_str());
    EXPECT_EQ(info.LoadParamFile(std::uint32_t(config), std::uint32_t(config)), 0);
    it = cache.emplace(config, *info.GetParamFilePnt()).first;  // name tables are not used
  }
  return it->second;
}

// Darkness-weighted centre of the picture of a window.
Point DarkCentre(const std::vector<std::uint8_t>& img, std::int32_t w, std::int32_t h) {
  double sx = 0, sy = 0, sw = 0;
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      const double d = 255.0 - img[std::size_t(y) * std::size_t(w) + std::size_t(x)];
      sx += d * (x + 0.5);
      sy += d * (y + 0.5);
      sw += d;
    }
  return sw > 0 ? Point{sx / sw, sy / sw} : Point{-1, -1};
}

TEST(Chart, IdentityScanGivesTheDrawnSheetByteForByte) {
  const auto& p = Authored(3);
  Chart chart;
  ASSERT_TRUE(DrawCorrectionSheet(p.Def, 1, p.Def.X_RESOLUTION, &chart));
  const ScanDpi dpi(p.Def.X_RESOLUTION);
  const ScanArea area = ChartScanArea(chart, dpi);
  const ScanModel identity;
  const auto scan = ScanPage(chart.page, identity, dpi, area);
  const auto w = std::size_t(area.right - area.left);
  ASSERT_EQ(scan.size(), w * std::size_t(area.bottom - area.top));
  for (std::int32_t y = area.top; y < area.bottom; ++y)
    ASSERT_TRUE(std::equal(&scan[std::size_t(y - area.top) * w], &scan[std::size_t(y - area.top) * w] + w,
                           &chart.page.pixels[std::size_t(y) * chart.page.width + std::size_t(area.left)]))
        << y;
  // The sheet holds its frame, two print-skew marks and its patterns' bands.
  const auto count = [&](ChartMark::Kind k) {
    return std::count_if(chart.marks.begin(), chart.marks.end(), [k](const ChartMark& m) { return m.kind == k; });
  };
  EXPECT_EQ(count(ChartMark::kHorizontalLine), 2);
  EXPECT_EQ(count(ChartMark::kVerticalLine), 2);
  EXPECT_EQ(count(ChartMark::kPrintSkewMark), 2);
  EXPECT_EQ(count(ChartMark::kBand), 2 * std::ptrdiff_t(p.Def.aPatternConcentCnt[2]));
}

TEST(Chart, VersionZeroPatternsCarryTheirOwnFrame) {
  const auto& p = Authored(1);
  ASSERT_EQ(p.Def.PATTERN_VERSION, 0u);
  Chart chart;
  ASSERT_TRUE(DrawCorrectionSheet(p.Def, 0, p.Def.X_RESOLUTION, &chart));
  // The sheet's upper line, then four lines per pattern.
  const auto lines = std::count_if(chart.marks.begin(), chart.marks.end(), [](const ChartMark& m) {
    return m.kind == ChartMark::kHorizontalLine || m.kind == ChartMark::kVerticalLine;
  });
  EXPECT_EQ(lines, 1 + 4 * std::ptrdiff_t(p.Def.SCAN_PATTERN_COUNT[0]));
  // Band b of pattern 0 has the grey of its ink amount PATTERN_CONCENT_1[b].
  std::uint32_t b = 0;
  for (const ChartMark& m : chart.marks) {
    if (m.kind != ChartMark::kBand) continue;
    if (b < p.Def.aPatternConcentCnt[0]) {
      EXPECT_EQ(chart.page.At(std::uint32_t(m.centre.x), std::uint32_t(m.centre.y)), 255 - p.Def.PATTERN_CONCENT[0][b]);
    }
    ++b;
  }
}

struct MarkCase {
  const char* name;
  double skew, scale_x, scale_y, offset_x, offset_y, travel;
  double scan_dpi;
};

class ChartMarks : public ::testing::TestWithParam<MarkCase> {};

// The ticks of the scale sheet and the print-skew marks of a correction
// sheet: each scanned alone (a window around where the truth puts it) and
// its dark centre compared with the truth.
TEST_P(ChartMarks, LandWhereTheTruthPutsThem) {
  const MarkCase c = GetParam();
  // The scale sheet, and a version-0 sheet (no vertical frame lines cross
  // its print-skew marks).
  const auto& p = Authored(3);
  const auto& p0 = Authored(1);
  ScanModel m;
  m.skew_deg = c.skew;
  m.scale_x = c.scale_x;
  m.scale_y = c.scale_y;
  m.offset_x_mm = c.offset_x;
  m.offset_y_mm = c.offset_y;
  m.travel_amplitude = c.travel;
  m.travel_period_mm = 30;
  const ScanDpi dpi(c.scan_dpi);
  Chart scale, sheet;
  ASSERT_TRUE(DrawScaleSheet(p.Def, p.Def.X_RESOLUTION, &scale));
  ASSERT_TRUE(DrawCorrectionSheet(p0.Def, 0, p0.Def.X_RESOLUTION, &sheet));
  int checked = 0;
  double worst = 0;
  for (const Chart* chart : {&scale, &sheet}) {
    std::size_t n = 0;
    for (const ChartMark& mark : chart->marks) {
      if (mark.kind != ChartMark::kTick && mark.kind != ChartMark::kPrintSkewMark) continue;
      if (mark.kind == ChartMark::kTick && n++ % 9 != 0) continue;  // every ninth tick
      const ScanArea bed{0, 0, 1, 1};
      const Point at = ForwardMap(m, chart->page.dpi, dpi, bed, mark.centre);
      const double k = c.scan_dpi / chart->page.dpi;
      // Half the mark's extent on the bed, turned, plus a margin.
      const double hw = mark.width * k / 2, hh = mark.height * k / 2;
      const double a = std::fabs(c.skew) * 3.14159265 / 180;
      const double rx = hw * std::cos(a) + hh * std::sin(a) + 6, ry = hw * std::sin(a) + hh * std::cos(a) + 6 + c.travel;
      const ScanArea win{std::int32_t(at.x - rx), std::int32_t(at.y - ry), std::int32_t(at.x + rx) + 1,
                         std::int32_t(at.y + ry) + 1};
      const auto img = ScanPage(chart->page, m, dpi, win);
      const Point got = DarkCentre(img, win.right - win.left, win.bottom - win.top);
      const Point want = ForwardMap(m, chart->page.dpi, dpi, win, mark.centre);
      worst = std::max({worst, std::fabs(got.x - want.x), std::fabs(got.y - want.y)});
      ++checked;
    }
  }
  EXPECT_GE(checked, 14);
  EXPECT_LE(worst, 0.5) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Distortions, ChartMarks,
    ::testing::Values(MarkCase{"skew", 1.5, 1, 1, 0, 0, 0, 720}, MarkCase{"scale", 0, 1.01, 0.99, 0, 0, 0, 720},
                      MarkCase{"offset", 0, 1, 1, 3.3, -2.7, 0, 720}, MarkCase{"travel", 0, 1, 1, 0, 0, 3, 720},
                      MarkCase{"all at 1440", -2, 0.995, 1.005, 1.2, 2.1, 4, 1440}),
    [](const ::testing::TestParamInfo<MarkCase>& i) {
      std::string n = i.param.name;
      std::replace(n.begin(), n.end(), ' ', '_');
      return n;
    });

TEST(Chart, CheckAndIdChartsFromTheirKeys) {
  const auto& p = Authored(4);
  Chart check;
  ASSERT_TRUE(DrawCheckChart(p.Chk, p.Chk.PRINT_RES_X, &check));
  const auto bands =
      std::count_if(check.marks.begin(), check.marks.end(), [](const ChartMark& m) { return m.kind == ChartMark::kBand; });
  // The single-ink bands and the composite band of both fields.
  EXPECT_EQ(bands, 2 * std::ptrdiff_t(p.Chk.CHECK_INK_CNT + 1));
  Chart id;
  const std::string text = "QM82-0042";
  ASSERT_TRUE(DrawIdChart(p.Rid, text, 720, &id));
  std::ptrdiff_t ones = 0;
  for (const char ch : text) ones += __builtin_popcount(static_cast<unsigned char>(ch));
  const auto cells =
      std::count_if(id.marks.begin(), id.marks.end(), [](const ChartMark& m) { return m.kind == ChartMark::kIdCell; });
  EXPECT_EQ(cells, 2 * ones);
  // An ID too long for its trim area, a sheet that does not exist, a scan
  // area beyond the sheet: refused, nothing drawn.
  EXPECT_FALSE(DrawIdChart(p.Rid, std::string(400, 'x'), 720, &id));
  EXPECT_TRUE(id.page.pixels.empty());
  Chart none;
  EXPECT_FALSE(DrawCorrectionSheet(p.Def, p.Def.ScanCnt, 720, &none));
  scancorrect::DefData wide = p.Def;
  wide.SCAN_WIDTH_HEIGHT[0][0] = 300;
  EXPECT_FALSE(DrawCorrectionSheet(wide, 0, 720, &none));
  EXPECT_FALSE(DrawScaleSheet(p.Def, 0, &none));
}

}  // namespace
