// Line levels and widths on a scanned correction sheet of the simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "scancorrect/chartscanner/tests/chart_fixture.h"
#include "testsupport/scansim/chart.h"

using namespace scancorrect;

// Draws a simulated correction sheet, scans it in three settings and compares the engine's
// measurements with the pixels and with the thickness the lines were drawn in. Each setting first
// finds the line and paper levels, because the tone limit computed from them is what the width
// search takes as its threshold. Resolution and bed shift vary, so the results have to hold for
// lines on and off the pixel grid. A blank picture at the end exercises the failure path of the
// width search.
TEST(SimulatedSheet, LineAndPaperLevelsAndWidths) {
  // Configuration 3: a version-1 sheet, framed by four ruled lines.
  test::ChartSession s(3);
  ASSERT_EQ(s.load_result, 0);
  const DefData& d = s.Def();
  scansim::Chart chart;
  ASSERT_TRUE(scansim::DrawCorrectionSheet(d, 0, d.X_RESOLUTION, &chart));
  struct Case {
    const char* name;
    double dpi;
    double offset_px;  // the sheet's shift on the bed, scan pixels
  };
  const Case cases[] = {{"720, on the pixel grid", 720, 0},
                        {"720, half a pixel off", 720, 0.5},
                        {"1440, lines 6 pixels thick", 1440, 0.5}};
  for (const Case& c : cases) {
    const scansim::ScanDpi dpi{c.dpi, c.dpi};
    scansim::ScanModel model;
    // The shift is given in scan pixels but the model takes millimetres: half a pixel at 720 dpi
    // is 0.5 * 25.4 / 720, about 0.018 mm.
    model.offset_x_mm = model.offset_y_mm = c.offset_px * 25.4 / c.dpi;
    const scansim::ScanArea area = scansim::ChartScanArea(chart, dpi);
    const std::uint32_t rx = std::uint32_t(c.dpi), ry = std::uint32_t(c.dpi);
    const std::uint32_t h = CCorrection::Px(d.SIDE_LINE_SCAN_AREA, ry), a = CCorrection::Px(d.VERTICAL_LINE_SCAN_AREA, rx);
    const std::uint32_t w = std::uint32_t(area.right - area.left), H = std::uint32_t(area.bottom - area.top);
    const std::int32_t l = area.left, t = area.top;
    // Only the six windows are scanned (the side ones with room for the
    // frame search's middle row).
    const std::int32_t xL = std::int32_t(CCorrection::Px(d.SIDE_LINE_SCAN_X1_X2[0], rx));
    const std::int32_t xR = std::int32_t(CCorrection::Px(d.SIDE_LINE_SCAN_X1_X2[1], rx));
    const std::int32_t lw = std::int32_t(CCorrection::Px(d.LINE_SCAN_WIDTH, rx));
    // Signed copies, since the window corners below are built with subtractions that must not run
    // in unsigned arithmetic.
    const std::int32_t hh = std::int32_t(h), aa = std::int32_t(a), W = std::int32_t(w), HH = std::int32_t(H);
    const std::int32_t mid = HH / 2, room = 4 * lw;
    std::unique_ptr<CBmpFile> image = test::ScanWindows(
        chart, model, dpi, area,
        {{l + xL, t, l + xL + lw, t + hh + 1},
         {l + xR, t, l + xR + lw, t + hh + 1},
         {l + xL, t + HH - hh - 1, l + xL + lw, t + HH},
         {l + xR, t + HH - hh - 1, l + xR + lw, t + HH},
         {l, t + mid - room, l + aa, t + mid + room},
         {l + W - aa, t + mid - room, l + W, t + mid + room}});
    ASSERT_TRUE(image) << c.name;
    // The simulator's line and paper grey: the darkest and lightest pixels
    // of the scanned left-top window.
    std::uint32_t darkest = 255, lightest = 0;
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = std::uint32_t(xL); x < std::uint32_t(xL + lw); ++x) {
        // Picture coordinates start at the scan area's corner, so x runs from xL here, while the
        // windows above add the bed offset l.
        darkest = std::min<std::uint32_t>(darkest, image->GetPixelAddress(x, y)[0]);
        lightest = std::max<std::uint32_t>(lightest, image->GetPixelAddress(x, y)[0]);
      }
    // The second input, 2, is the allowance that the WidthLimit check below expects on top of the
    // measured width.
    s.info->SetLineLimitInputs(4 * scansim::kLineDots * rx / d.X_RESOLUTION, 2);
    for (const int frame : {0, 1}) {
      std::uint32_t line = 0, paper = 0;
      ASSERT_EQ(s.engine->GetPatternLineAndPaperConcent(image.get(), rx, ry, &line, &paper, frame), 0u)
          << c.name << "\n" << s.OpeLog();
      EXPECT_NEAR(double(line), double(darkest), 1.0) << c.name;
      EXPECT_NEAR(double(paper), double(lightest), 1.0) << c.name;
      const std::uint32_t tone = CCorrection::ToneLimit(line, paper);
      std::uint32_t width = 0;
      ASSERT_EQ(s.engine->GetPatternMaxLineWidth(image.get(), rx, ry, tone, &width, frame), 0u) << c.name;
      // Thickness scales with the resolution: the lines that are 6 pixels thick at 1440 dpi are 3
      // at 720.
      const double thick = double(scansim::kLineDots) * c.dpi / d.X_RESOLUTION;
      EXPECT_NEAR(double(width), thick, 1.0) << c.name << " frame " << frame;
      EXPECT_EQ(CCorrection::WidthLimit(width, s.info->LineLimitInputs()[1]), width + 2);
    }
  }
  // A white picture: no line in the first window.
  auto white = std::make_unique<CBmpFile>();
  ASSERT_EQ(white->Create(3000, 3000, 0), kBmpOk);
  for (std::uint32_t y = 0; y < 3000; ++y) std::fill_n(white->GetPixelAddress(0, y), 3000, std::uint8_t(255));
  std::uint32_t width = 0;
  // Every pixel is 255, above the tone of 127, so the search gives up in its first window and the
  // log names that window.
  EXPECT_EQ(s.engine->GetPatternMaxLineWidth(white.get(), 720, 720, 127, &width, 0), 203u);
  EXPECT_NE(s.OpeLog().find("Failed to get line width at left top line."), std::string::npos);
}
