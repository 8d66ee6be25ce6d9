// Correction sheets laid on the bed as users lay them: turned about the bed
// corner, shifted across and along, under lamp shading and noise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "scancorrect/chartscanner/correct_table.h"
#include "scancorrect/chartscanner/tests/chart_fixture.h"
#include "testsupport/scansim/chart.h"

using namespace scancorrect;

namespace {

struct Placement {
  double turn_deg, dx_mm, dy_mm, lamp, noise;
};

// Every printed mark of the sheet seen inside the picture of the area.
bool Inside(const scansim::Chart& chart, const scansim::ScanModel& m, scansim::ScanDpi dpi,
            const scansim::ScanArea& area) {
  const double w = area.right - area.left, h = area.bottom - area.top;
  // The chart's scan area on the page: marks cut at its edge run on beyond
  // it on the sheet, and only their ends inside it count.
  const double dots = chart.page.dpi / 25.4;
  const double ax0 = chart.area_x_mm * dots, ay0 = chart.area_y_mm * dots;
  const double ax1 = ax0 + chart.area_w_mm * dots, ay1 = ay0 + chart.area_h_mm * dots;
  const auto on_edge = [&](double v, double lo, double hi) { return std::fabs(v - lo) < 2 || std::fabs(v - hi) < 2; };
  for (const scansim::ChartMark& mark : chart.marks) {
    // Lines across the whole page count by where they cross the area's
    // sides.
    const bool across = mark.width >= chart.page.width, down = mark.height >= chart.page.height;
    for (int cx : {-1, 1})
      for (int cy : {-1, 1}) {
        scansim::Point p{mark.centre.x + cx * mark.width / 2, mark.centre.y + cy * mark.height / 2};
        if (across) p.x = cx < 0 ? ax0 + 2 : ax1 - 2;
        if (down) p.y = cy < 0 ? ay0 + 2 : ay1 - 2;
        if (!across && !down && (on_edge(p.x, ax0, ax1) || on_edge(p.y, ay0, ay1))) continue;
        const scansim::Point q = scansim::ForwardMap(m, chart.page.dpi, dpi, area, p);
        if ((!across && (q.x < 0 || q.x >= w)) || (!down && (q.y < 0 || q.y >= h))) return false;
      }
  }
  return true;
}

// The share of the first ink's table cells within 2 of the flat sheet's
// neutral 128, set by a successful run; the skew measured on the scan less
// the sheet's turn, in degrees. With only_inside, a placement that leaves a
// mark outside the area is neither scanned nor corrected (0xFFF9).
std::uint32_t RunPlacement(int config, const Placement& p, bool* inside, std::string* log,
                           double* within_two = nullptr, double* skew_error = nullptr, bool only_inside = false) {
  test::ChartSession s(config);
  if (s.load_result != 0) return 0xFFFE;
  s.info->InitProgressInfo();
  const DefData& d = s.Def();
  const scansim::ScanDpi dpi{double(d.SCAN_RES_X), double(d.SCAN_RES_Y)};
  const scansim::Chart* sheet = test::AuthoredFirstSheet(config, d);
  if (sheet == nullptr) return 0xFFFD;
  const scansim::Chart& chart = *sheet;
  scansim::ScanModel m;
  m.skew_deg = p.turn_deg;
  m.offset_x_mm = p.dx_mm;
  m.offset_y_mm = p.dy_mm;
  m.lamp_shading = p.lamp;
  m.noise_sigma = p.noise;
  const scansim::ScanArea area = scansim::ChartScanArea(chart, dpi);
  *inside = Inside(chart, m, dpi, area);
  if (only_inside && !*inside) return 0xFFF9;
  // One picture for the placements of the program.
  static std::unique_ptr<CBmpFile> scanned;
  if (!test::ScanInto(chart, m, dpi, area, &scanned) ||
      scanned->Save((s.folders.work + "sheet0.bmp").c_str(), 1) != kBmpOk)
    return 0xFFFC;
  const CBmpFile* bmp = scanned.get();
  if (skew_error != nullptr) {
    double angle = 0;
    std::uint32_t shift = 0;
    if (s.engine->CalcSkew(bmp, d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, &angle, &shift) != 0) return 0xFFFA;
    *skew_error = angle * 180 / 3.14159265358979323846 - p.turn_deg;
  }
  if (s.info->BuildCorrectTable() != 0) return 0xFFFB;
  s.info->SetCurrentInk(0);
  const std::uint32_t rc = s.engine->Correct(s.folders.work.c_str(), "sheet0.bmp", 0);
  *log = s.OpeLog();
  if (rc == 0 && within_two != nullptr) {
    CCorrectTable& t = s.info->CorrectTable();
    std::size_t cells = 0, near = 0;
    for (int part = 0; part < 3; ++part)
      for (std::uint32_t k = 0; k < t.Rasters(part); ++k)
        for (std::uint32_t m = 0; m < d.SAMPLING_CNT; ++m) {
          const std::uint8_t* c = t.Cell(part, k, 0, m);
          ++cells;
          if (c != nullptr && std::abs(int(*c) - 128) <= 2) ++near;
        }
    *within_two = cells ? double(near) / double(cells) : 0;
  }
  return rc;
}

class ChartPlacement : public testing::TestWithParam<double> {};

// Per turn: the sheet shifted by -5, 0 and 5 mm each way, lamp shading and
// noise stepping through 0 to 0.15 and 0 to 3 across the placements. Every
// placement that keeps the sheet inside the area is corrected, its skew is
// measured within 0.05 degrees, and the flat sheet's table stays neutral.
TEST_P(ChartPlacement, EveryPlacementKeepingTheSheetInsideIsCorrected) {
  const double turn = GetParam();
  int k = int(std::lround(turn * 2)) + 4;
  for (double dx : {-5.0, 0.0, 5.0})
    for (double dy : {-5.0, 0.0, 5.0}) {
      const Placement p{turn, dx, dy, 0.05 * (k % 4), double(k % 4)};
      ++k;
      bool inside = false;
      std::string log;
      double within_two = 0, skew_error = 1;
      const std::uint32_t rc = RunPlacement(1, p, &inside, &log, &within_two, &skew_error, true);
      if (!inside) continue;
      EXPECT_EQ(rc, 0u) << "turn " << turn << " dx " << dx << " dy " << dy << "\n" << log;
      EXPECT_LE(std::fabs(skew_error), 0.05) << "turn " << turn << " dx " << dx << " dy " << dy;
      if (rc == 0) {
        EXPECT_GE(within_two, 0.95) << "turn " << turn << " dx " << dx << " dy " << dy;
      }
    }
}

// Turned beyond the limit about the sheet's middle (so that it stays inside
// the area): refused as too skewed.
TEST(ChartPlacementLimit, ATurnBeyondTheLimitIsRefusedAsTooSkewed) {
  for (double turn : {-3.5, 3.5}) {
    test::ChartSession s(1);
    const DefData& d = s.Def();
    scansim::Chart chart;
    ASSERT_TRUE(scansim::DrawCorrectionSheet(d, 0, d.X_RESOLUTION, &chart));
    const double a = turn * 3.14159265358979323846 / 180;
    const double cx = chart.area_x_mm + chart.area_w_mm / 2.0, cy = chart.area_y_mm + chart.area_h_mm / 2.0;
    const Placement p{turn, cx - (std::cos(a) * cx - std::sin(a) * cy), cy - (std::sin(a) * cx + std::cos(a) * cy),
                      0.1, 2};
    bool inside = false;
    std::string log;
    EXPECT_EQ(RunPlacement(1, p, &inside, &log), kCorrTooSkewed) << turn;
    EXPECT_TRUE(inside) << turn;
  }
}

INSTANTIATE_TEST_SUITE_P(Turns, ChartPlacement, testing::Values(-2.5, -2.0, -1.5, -1.0, -0.5, 0.0, 0.5, 1.0, 1.5, 2.0, 2.5));

}  // namespace
