// Skew, deskew and ruled-line frame on simulated scans of the authored
// correction charts, against the simulator's truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "scancorrect/chartscanner/tests/chart_fixture.h"

using namespace scancorrect;
using scancorrect::test::ChartSession;

namespace {

constexpr double kPi = std::numbers::pi;

struct Deskew {
  double angle;
  double cx, cy;  // destination centre, the pivot in both pictures
};

// The source picture point that deskewed pixel (X, Y) shows.
scansim::Point SourceOf(const Deskew& d, double X, double Y) {
  const double dx = X - d.cx, dy = Y - d.cy;
  return {d.cx + std::cos(d.angle) * dx - std::sin(d.angle) * dy + 0.5,
          d.cy + std::sin(d.angle) * dx + std::cos(d.angle) * dy + 0.5};
}

// The row (or column) of the deskewed picture at which the page line
// through page coordinate `line` crosses column (row) `at`.
double TrueCentre(const scansim::ScanModel& m, double page_dpi, scansim::ScanDpi dpi, const scansim::ScanArea& area,
                  const Deskew& d, bool horizontal, double at, double line, double guess) {
  const auto miss = [&](double v) {
    const scansim::Point s = horizontal ? SourceOf(d, at, v) : SourceOf(d, v, at);
    const scansim::Point p = scansim::InverseMap(m, page_dpi, dpi, area, s);
    return (horizontal ? p.y : p.x) - line;
  };
  double a = guess, b = guess + 1;
  for (int i = 0; i < 6; ++i) {
    const double fa = miss(a), fb = miss(b);
    if (fb == fa) break;
    const double c = b - fb * (b - a) / (fb - fa);
    a = b;
    b = c;
  }
  return b;
}

// The Part's integer formulas on the true centres (rounded to rows).
std::uint32_t TopOf(double tL, double tR, const DefData& d) {
  const auto l = std::uint32_t(std::lround(tL)), r = std::uint32_t(std::lround(tR));
  return ((l + r + 1) * d.Y_RESOLUTION - d.SCAN_RES_Y) / (2 * d.Y_RESOLUTION);
}
std::uint32_t BottomOf(double bL, double bR, const DefData& d, std::uint32_t height) {
  const auto l = std::uint32_t(std::lround(bL)), r = std::uint32_t(std::lround(bR));
  return std::min(height - 1, ((l + r + 1) * d.Y_RESOLUTION + d.SCAN_RES_Y) / (2 * d.Y_RESOLUTION));
}
std::uint32_t LeftOf(double xl, const DefData& d) {
  return std::uint32_t(std::lround(xl)) - d.SCAN_RES_X / (2 * d.X_RESOLUTION);
}
std::uint32_t RightOf(double xr, const DefData& d, std::uint32_t width) {
  return std::min(width - 1, std::uint32_t(std::lround(xr)) + d.SCAN_RES_X / (2 * d.X_RESOLUTION));
}

// Within a pixel of the formulas' value from the true centres.
void ExpectNear(std::uint32_t got, std::uint32_t want, const char* what) {
  EXPECT_LE(std::llabs(std::int64_t(got) - std::int64_t(want)), 1) << what << ": " << got << " / " << want;
}

struct FrameCase {
  int config;
  double skew_deg;
  double scale_x, scale_y;
};

class AuthoredFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(AuthoredFrame, SkewAndFrameMatchTheTruth) {
  const FrameCase c = GetParam();
  ChartSession s(c.config);
  ASSERT_EQ(s.load_result, 0);
  const DefData& d = s.Def();
  ASSERT_EQ(d.PATTERN_VERSION, 1u);
  // The search positions of the authored set lie at least 100 mm apart.
  ASSERT_GE(d.SIDE_LINE_SCAN_X1_X2[1] - d.SIDE_LINE_SCAN_X1_X2[0], 1000u);
  scansim::Chart chart;
  ASSERT_TRUE(scansim::DrawCorrectionSheet(d, 0, d.X_RESOLUTION, &chart));
  const scansim::ScanDpi dpi(d.SCAN_RES_X, d.SCAN_RES_Y);
  const scansim::ScanArea area = scansim::ChartScanArea(chart, dpi);
  scansim::ScanModel m = scancorrect::test::TurnedAboutDeskewPivot(c.skew_deg, area, dpi);
  m.scale_x = c.scale_x;
  m.scale_y = c.scale_y;
  m.noise_sigma = 2;
  m.lamp_shading = 0.1;
  m.seed = 7;
  auto scan = scancorrect::test::Scan(chart, m, dpi, area);
  ASSERT_TRUE(scan);

  double angle = 0;
  std::uint32_t shift = 0;
  ASSERT_EQ(s.engine->CalcSkew(scan.get(), d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, &angle, &shift), 0u) << s.OpeLog();
  // A page line's direction in the scan.
  const double a = c.skew_deg * kPi / 180;
  const double truth = std::atan2(std::sin(a) * c.scale_y, std::cos(a) * c.scale_x);
  EXPECT_NEAR(angle * 180 / kPi, truth * 180 / kPi, 0.05);

  CBmpFile* raw = nullptr;
  ASSERT_EQ(s.engine->CreateDeskewedImage(0, scan.get(), &raw, angle, s.Ini().SKEW), 0u);
  std::unique_ptr<CBmpFile> deskewed(raw);
  std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_EQ(s.engine->GetRuledLinePosition(&left, &top, &right, &bottom, deskewed.get(), d.LINE_TONE,
                                           d.LINE_SCAN_THICK_LIMIT, shift),
            0u)
      << s.OpeLog();

  // The same formulas from the true line centres.
  const Deskew ds{angle, std::floor(deskewed->GetWidth() / 2.0), std::floor(deskewed->GetHeight() / 2.0)};
  const auto& marks = chart.marks;
  ASSERT_GE(marks.size(), 4u);
  const double page_top = marks[0].centre.y, page_bottom = marks[1].centre.y;
  const double page_left = marks[2].centre.x, page_right = marks[3].centre.x;
  const std::uint32_t h = CCorrection::Px(d.SIDE_LINE_SCAN_AREA, d.SCAN_RES_Y);
  const std::uint32_t w = CCorrection::Px(d.LINE_SCAN_WIDTH, d.SCAN_RES_X);
  const double xL = CCorrection::Px(d.SIDE_LINE_SCAN_X1_X2[0], d.SCAN_RES_X) + shift + (w - 1) / 2.0;
  const double xR = CCorrection::Px(d.SIDE_LINE_SCAN_X1_X2[1], d.SCAN_RES_X) + shift + (w - 1) / 2.0;
  const double H = deskewed->GetHeight(), W = deskewed->GetWidth();
  const double tL = TrueCentre(m, d.X_RESOLUTION, dpi, area, ds, true, xL, page_top, h / 2.0);
  const double tR = TrueCentre(m, d.X_RESOLUTION, dpi, area, ds, true, xR, page_top, h / 2.0);
  const double bL = TrueCentre(m, d.X_RESOLUTION, dpi, area, ds, true, xL, page_bottom, H - h / 2.0);
  const double bR = TrueCentre(m, d.X_RESOLUTION, dpi, area, ds, true, xR, page_bottom, H - h / 2.0);
  ExpectNear(top, TopOf(tL, tR, d), "top");
  ExpectNear(bottom, BottomOf(bL, bR, d, std::uint32_t(H)), "bottom");
  const std::uint32_t band = CCorrection::Px(d.LINE_SCAN_WIDTH, d.SCAN_RES_X);
  const double yMid = double((bottom - band + top) >> 1) + (band - 1) / 2.0;
  const std::uint32_t area_v = CCorrection::Px(d.VERTICAL_LINE_SCAN_AREA, d.SCAN_RES_X);
  const double xl = TrueCentre(m, d.X_RESOLUTION, dpi, area, ds, false, yMid, page_left, area_v / 2.0);
  const double xr = TrueCentre(m, d.X_RESOLUTION, dpi, area, ds, false, yMid, page_right, W - area_v / 2.0);
  ExpectNear(left, LeftOf(xl, d), "left");
  ExpectNear(right, RightOf(xr, d, std::uint32_t(W)), "right");

  // The trimmed picture is the frame.
  CBmpFile* trim = nullptr;
  ASSERT_EQ(s.engine->CreateRuledLineTrimImage(0, deskewed.get(), d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, &trim, shift),
            0u);
  std::unique_ptr<CBmpFile> trimmed(trim);
  EXPECT_EQ(trimmed->GetWidth(), right - left + 1);
  EXPECT_EQ(std::uint32_t(trimmed->GetHeight()), bottom - top + 1);
}

// One whole sheet (the end-to-end case: scan, skew, deskew, frame, trim).
INSTANTIATE_TEST_SUITE_P(Sheets, AuthoredFrame, ::testing::Values(FrameCase{3, 2.0, 1.01, 0.99}),
                         [](const ::testing::TestParamInfo<FrameCase>& i) {
                           return "Config" + std::to_string(i.param.config) + "TurnedTwoDegrees";
                         });

// The deskewed picture of a scan, made only in the given windows (deskewed
// pixels, [x0, x1) x [y0, y1)): each pixel the bilinear value of the scan at
// the point the deskew takes it from, the scan made around those points
// only. The rest is white.
std::unique_ptr<CBmpFile> DeskewedWindows(const scansim::Chart& chart, const scansim::ScanModel& m,
                                          scansim::ScanDpi dpi, const scansim::ScanArea& area, double angle,
                                          const std::vector<scansim::ScanArea>& windows, std::uint32_t* out_w,
                                          std::uint32_t* out_h) {
  const double W = area.right - area.left, H = area.bottom - area.top;
  const auto ow = std::uint32_t(std::fabs(W * std::cos(angle)) + std::fabs(H * std::sin(angle)));
  const auto oh = std::uint32_t(std::fabs(H * std::cos(angle)) + std::fabs(W * std::sin(angle)));
  *out_w = ow;
  *out_h = oh;
  auto bmp = std::make_unique<CBmpFile>();
  if (bmp->Create(ow, oh, 0) != kBmpOk) return nullptr;
  for (std::uint32_t y = 0; y < oh; ++y) std::fill_n(bmp->GetPixelAddress(0, y), ow, std::uint8_t(255));
  const Deskew d{angle, std::floor(ow / 2.0), std::floor(oh / 2.0)};
  for (const scansim::ScanArea& win : windows) {
    // The scan pixels the window reads.
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (const double X : {double(win.left), double(win.right)})
      for (const double Y : {double(win.top), double(win.bottom)}) {
        const scansim::Point p = SourceOf(d, X, Y);
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
      }
    const scansim::ScanArea src{std::max(area.left, area.left + std::int32_t(x0) - 3),
                                std::max(area.top, area.top + std::int32_t(y0) - 3),
                                std::min(area.right, area.left + std::int32_t(x1) + 3),
                                std::min(area.bottom, area.top + std::int32_t(y1) + 3)};
    if (src.right <= src.left || src.bottom <= src.top) continue;
    const auto pixels = scansim::ScanPage(chart.page, m, dpi, src);
    const std::int32_t sw = src.right - src.left;
    for (std::int32_t Y = std::max(win.top, 0); Y < std::min<std::int32_t>(win.bottom, std::int32_t(oh)); ++Y)
      for (std::int32_t X = std::max(win.left, 0); X < std::min<std::int32_t>(win.right, std::int32_t(ow)); ++X) {
        const scansim::Point p = SourceOf(d, X, Y);
        const double fx = p.x - 0.5, fy = p.y - 0.5;
        const double ix = std::floor(fx), iy = std::floor(fy);
        if (!(ix >= 0 && iy >= 0 && ix < W - 1 && iy < H - 1)) continue;
        const std::int32_t lx = std::int32_t(ix) + area.left - src.left, ly = std::int32_t(iy) + area.top - src.top;
        if (lx < 0 || ly < 0 || lx + 1 >= sw || ly + 1 >= src.bottom - src.top) continue;
        const auto at = [&](std::int32_t x, std::int32_t y) { return double(pixels[std::size_t(y) * sw + x]); };
        const double wx = fx - ix, wy = fy - iy;
        const double v = (1 - wy) * (1 - wx) * at(lx, ly) + (1 - wy) * wx * at(lx + 1, ly) +
                         wy * (1 - wx) * at(lx, ly + 1) + wx * wy * at(lx + 1, ly + 1);
        *bmp->GetPixelAddress(std::uint32_t(X), std::uint32_t(Y)) = std::uint8_t(v + 0.5);
      }
  }
  return bmp;
}

// The frame over the range of turns and both resolutions, on deskewed
// pictures made only where the line searches look.
TEST(AuthoredFrameWindows, FrameWithinAPixelOfTheTruth) {
  struct Turn {
    int config;
    double skew, sx, sy;
  };
  std::unique_ptr<ChartSession> session;
  for (const Turn t : {Turn{3, -2.0, 0.99, 1.01}, Turn{6, 2.0, 1.01, 0.99}, Turn{6, -2.0, 1.0, 1.005}}) {
    if (!session || session->Def().SCAN_RES_Y != (t.config == 3 ? 720u : 1440u))
      session = std::make_unique<ChartSession>(t.config);
    ChartSession& s = *session;
    ASSERT_EQ(s.load_result, 0);
    const DefData& d = s.Def();
    scansim::Chart chart;
    ASSERT_TRUE(scansim::DrawCorrectionSheet(d, 0, d.X_RESOLUTION, &chart));
    const scansim::ScanDpi dpi(d.SCAN_RES_X, d.SCAN_RES_Y);
    const scansim::ScanArea area = scansim::ChartScanArea(chart, dpi);
    scansim::ScanModel m = scancorrect::test::TurnedAboutDeskewPivot(t.skew, area, dpi);
    m.scale_x = t.sx;
    m.scale_y = t.sy;
    m.noise_sigma = 2;
    m.lamp_shading = 0.1;
    m.seed = 11;
    const std::int32_t h = std::int32_t(CCorrection::Px(d.SIDE_LINE_SCAN_AREA, d.SCAN_RES_Y));
    const std::int32_t w = std::int32_t(CCorrection::Px(d.LINE_SCAN_WIDTH, d.SCAN_RES_X));
    const std::int32_t av = std::int32_t(CCorrection::Px(d.VERTICAL_LINE_SCAN_AREA, d.SCAN_RES_X));
    // The skew from the scan's two windows.
    std::vector<scansim::ScanArea> skew_windows;
    for (const std::uint32_t x : d.SIDE_LINE_SCAN_X1_X2) {
      const std::int32_t px = std::int32_t(CCorrection::Px(x, d.SCAN_RES_X));
      skew_windows.push_back({area.left + px - 4, area.top, area.left + px + w + 4, area.top + h + 4});
    }
    auto scan = scancorrect::test::ScanWindows(chart, m, dpi, area, skew_windows);
    double angle = 0;
    std::uint32_t shift = 0;
    ASSERT_EQ(s.engine->CalcSkew(scan.get(), d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, &angle, &shift), 0u);
    scan.reset();
    // The deskewed picture where GetRuledLinePosition reads.
    const double aw = area.right - area.left, ah = area.bottom - area.top;
    std::uint32_t ow = std::uint32_t(std::fabs(aw * std::cos(angle)) + std::fabs(ah * std::sin(angle)));
    std::uint32_t oh = std::uint32_t(std::fabs(ah * std::cos(angle)) + std::fabs(aw * std::sin(angle)));
    const Deskew ds{angle, std::floor(ow / 2.0), std::floor(oh / 2.0)};
    const double page_top = chart.marks[0].centre.y, page_bottom = chart.marks[1].centre.y;
    const double page_left = chart.marks[2].centre.x, page_right = chart.marks[3].centre.x;
    const double xL = CCorrection::Px(d.SIDE_LINE_SCAN_X1_X2[0], d.SCAN_RES_X) + shift + (w - 1) / 2.0;
    const double xR = CCorrection::Px(d.SIDE_LINE_SCAN_X1_X2[1], d.SCAN_RES_X) + shift + (w - 1) / 2.0;
    const double tL = TrueCentre(m, d.X_RESOLUTION, dpi, area, ds, true, xL, page_top, h / 2.0);
    const double tR = TrueCentre(m, d.X_RESOLUTION, dpi, area, ds, true, xR, page_top, h / 2.0);
    const double bL = TrueCentre(m, d.X_RESOLUTION, dpi, area, ds, true, xL, page_bottom, oh - h / 2.0);
    const double bR = TrueCentre(m, d.X_RESOLUTION, dpi, area, ds, true, xR, page_bottom, oh - h / 2.0);
    const double top_true = TopOf(tL, tR, d), bottom_true = BottomOf(bL, bR, d, oh);
    const std::int32_t mid = std::int32_t((top_true + bottom_true - w) / 2);
    const std::int32_t xl0 = std::int32_t(xL - (w - 1) / 2.0), xr0 = std::int32_t(xR - (w - 1) / 2.0);
    const std::int32_t y0 = std::int32_t(oh) - h - 1;
    auto deskewed = DeskewedWindows(chart, m, dpi, area, angle,
                                    {{xl0, 0, xl0 + w, h}, {xr0, 0, xr0 + w, h}, {xl0, y0, xl0 + w, y0 + h},
                                     {xr0, y0, xr0 + w, y0 + h}, {0, mid - 8, av, mid + w + 8},
                                     {std::int32_t(ow) - av - 1, mid - 8, std::int32_t(ow) - 1, mid + w + 8}},
                                    &ow, &oh);
    ASSERT_TRUE(deskewed);
    std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_EQ(s.engine->GetRuledLinePosition(&left, &top, &right, &bottom, deskewed.get(), d.LINE_TONE,
                                             d.LINE_SCAN_THICK_LIMIT, shift),
              0u)
        << t.config << " " << t.skew << "\n" << s.OpeLog();
    SCOPED_TRACE(std::to_string(t.config) + " turned " + std::to_string(t.skew));
    ExpectNear(top, std::uint32_t(top_true), "top");
    ExpectNear(bottom, std::uint32_t(bottom_true), "bottom");
    const std::uint32_t band = CCorrection::Px(d.LINE_SCAN_WIDTH, d.SCAN_RES_X);
    const double yMid = double((bottom - band + top) >> 1) + (band - 1) / 2.0;
    const double xl = TrueCentre(m, d.X_RESOLUTION, dpi, area, ds, false, yMid, page_left, av / 2.0);
    const double xr = TrueCentre(m, d.X_RESOLUTION, dpi, area, ds, false, yMid, page_right, ow - av / 2.0);
    ExpectNear(left, LeftOf(xl, d), "left");
    ExpectNear(right, RightOf(xr, d, ow), "right");
  }
}

// The skew angle over the range of turns, scales and both resolutions: only
// the two search windows are scanned (the rest of the picture stays white).
TEST(AuthoredSkew, AngleWithinFiveHundredthsOfADegree) {
  for (const int config : {3, 6}) {
    ChartSession s(config);
    ASSERT_EQ(s.load_result, 0);
    const DefData& d = s.Def();
    scansim::Chart chart;
    ASSERT_TRUE(scansim::DrawCorrectionSheet(d, 0, d.X_RESOLUTION, &chart));
    const scansim::ScanDpi dpi(d.SCAN_RES_X, d.SCAN_RES_Y);
    const scansim::ScanArea sheet_area = scansim::ChartScanArea(chart, dpi);
    const std::int32_t h = std::int32_t(CCorrection::Px(d.SIDE_LINE_SCAN_AREA, d.SCAN_RES_Y));
    const std::int32_t w = std::int32_t(CCorrection::Px(d.LINE_SCAN_WIDTH, d.SCAN_RES_X));
    // The picture ends below the search band: CalcSkew reads nothing further.
    scansim::ScanArea area = sheet_area;
    area.bottom = area.top + h + 16;
    std::vector<scansim::ScanArea> windows;
    for (const std::uint32_t x : d.SIDE_LINE_SCAN_X1_X2) {
      const std::int32_t px = std::int32_t(CCorrection::Px(x, d.SCAN_RES_X));
      windows.push_back({area.left + px - 4, area.top, area.left + px + w + 4, area.top + h + 4});
    }
    struct Turn {
      double skew, sx, sy;
    };
    for (const Turn t : {Turn{-2.0, 1.0, 1.0}, Turn{-1.3, 0.99, 1.01}, Turn{-0.02, 1.0, 1.0}, Turn{0.0, 1.0, 1.0},
                         Turn{0.45, 1.01, 0.99}, Turn{2.0, 1.005, 1.0}}) {
      scansim::ScanModel m = scancorrect::test::TurnedAboutDeskewPivot(t.skew, sheet_area, dpi);
      m.scale_x = t.sx;
      m.scale_y = t.sy;
      m.noise_sigma = 2;
      m.lamp_shading = 0.1;
      auto scan = scancorrect::test::ScanWindows(chart, m, dpi, area, windows);
      ASSERT_TRUE(scan);
      double angle = 1;
      std::uint32_t shift = 1;
      ASSERT_EQ(s.engine->CalcSkew(scan.get(), d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, &angle, &shift), 0u)
          << config << " " << t.skew;
      const double a = t.skew * kPi / 180;
      EXPECT_NEAR(angle * 180 / kPi, std::atan2(std::sin(a) * t.sy, std::cos(a) * t.sx) * 180 / kPi, 0.05)
          << config << " " << t.skew;
      // The shift is the sheet height's share of the turn when the line rises.
      const double expected = angle < 0 ? std::trunc(scan->GetHeight() * std::sin(-angle)) : 0;
      EXPECT_EQ(shift, std::uint32_t(expected));
    }
  }
}

}  // namespace

namespace {

// The authored sheets pass their own print-skew check over the range of
// turns (only the two measuring fields are scanned).
TEST(AuthoredPrintSkew, SheetsPassAcrossTheTurns) {
  for (const int config : {3, 6}) {
    ChartSession s(config);
    ASSERT_EQ(s.load_result, 0);
    const DefData& d = s.Def();
    scansim::Chart chart;
    ASSERT_TRUE(scansim::DrawCorrectionSheet(d, 0, d.X_RESOLUTION, &chart));
    const scansim::ScanDpi dpi(d.SCAN_RES_X, d.SCAN_RES_Y);
    // The picture ends below the fields: the check reads nothing further.
    scansim::ScanArea area = scansim::ChartScanArea(chart, dpi);
    const scansim::ScanArea sheet_area = area;
    area.bottom = area.top + std::int32_t(CCorrection::PxMm(
                                 d.PRINTSKEW_TRIM_TOP + d.PRINTSKEW_TRIM_WIDTH_HEIGHT[1] + 2, d.SCAN_RES_Y));
    std::vector<scansim::ScanArea> fields;
    for (const std::uint32_t left : {d.PRINTSKEW_TRIM_L_LEFT, d.PRINTSKEW_TRIM_R_LEFT}) {
      const auto x0 = std::int32_t(CCorrection::PxMm(left, d.SCAN_RES_X));
      const auto x1 = std::min<std::int32_t>(
          std::int32_t(CCorrection::PxMm(left + d.PRINTSKEW_TRIM_WIDTH_HEIGHT[0], d.SCAN_RES_X)) + 1,
          area.right - area.left);
      const auto y1 = std::int32_t(CCorrection::PxMm(d.PRINTSKEW_TRIM_TOP + d.PRINTSKEW_TRIM_WIDTH_HEIGHT[1],
                                                     d.SCAN_RES_Y)) + 1;
      fields.push_back({area.left + x0, area.top, area.left + x1, area.top + y1});
    }
    for (const double skew : {-2.0, 2.0}) {
      scansim::ScanModel m = scancorrect::test::TurnedAboutDeskewPivot(skew, sheet_area, dpi);
      m.noise_sigma = 2;
      m.lamp_shading = 0.1;
      auto scan = scancorrect::test::ScanWindows(chart, m, dpi, area, fields);
      ASSERT_TRUE(scan);
      EXPECT_EQ(s.engine->CheckPrintSkewError(0, scan.get(), nullptr), 0u) << config << " " << skew << "\n"
                                                                          << s.OpeLog();
    }
  }
}

}  // namespace
