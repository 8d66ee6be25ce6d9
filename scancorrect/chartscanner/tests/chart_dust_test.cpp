// Dust on correction sheets scanned as a real bed scans them: turned, with
// lamp fall-off and sensor noise. A clean sheet reports no dust; specks on
// the bands still do.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "scancorrect/chartscanner/tests/chart_fixture.h"
#include "testsupport/scansim/chart.h"

using namespace scancorrect;

namespace {

struct Scanned {
  double turn_deg, lamp, noise;
  std::uint32_t seed = 1;
  double speck_mm = 0;  // radius of a dark speck on the first band's middle
};

struct Outcome {
  std::uint32_t rc = 0xFFFF;
  std::string log;
  int warnings = 0;
};

// Sheet 0 of configuration 1 scanned with the model and corrected.
Outcome Correct(const Scanned& p) {
  Outcome out;
  test::ChartSession s(1);
  if (s.load_result != 0) return out;
  s.info->InitProgressInfo();
  const DefData& d = s.Def();
  const scansim::ScanDpi dpi{double(d.SCAN_RES_X), double(d.SCAN_RES_Y)};
  const scansim::Chart* sheet = test::AuthoredFirstSheet(1, d);
  if (sheet == nullptr) return out;
  const scansim::Chart& chart = *sheet;
  scansim::ScanModel m;
  m.skew_deg = p.turn_deg;
  m.lamp_shading = p.lamp;
  m.noise_sigma = p.noise;
  m.seed = p.seed;
  const scansim::ScanArea area = scansim::ChartScanArea(chart, dpi);
  std::unique_ptr<CBmpFile> bmp = test::Scan(chart, m, dpi, area);
  if (!bmp) return out;
  if (p.speck_mm > 0) {
    const auto band = std::find_if(chart.marks.begin(), chart.marks.end(),
                                   [](const scansim::ChartMark& k) { return k.kind == scansim::ChartMark::kBand; });
    if (band == chart.marks.end()) return out;
    const scansim::Point c = scansim::ForwardMap(m, chart.page.dpi, dpi, area, band->centre);
    const double r = p.speck_mm * dpi.x / 25.4;
    for (int y = int(c.y - r); y <= int(c.y + r); ++y)
      for (int x = int(c.x - r); x <= int(c.x + r); ++x)
        if ((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= r * r) *bmp->GetPixelAddress(x, y) = 20;
  }
  if (bmp->Save((s.folders.work + "sheet0.bmp").c_str(), 1) != kBmpOk) return out;
  if (s.info->BuildCorrectTable() != 0) return out;
  s.info->SetCurrentInk(0);
  out.rc = s.engine->Correct(s.folders.work.c_str(), "sheet0.bmp", 0);
  out.log = s.OpeLog();
  for (auto at = out.log.find("DETECT DUST WARNING"); at != std::string::npos;
       at = out.log.find("DETECT DUST WARNING", at + 1))
    ++out.warnings;
  return out;
}

TEST(ChartDust, ACleanSheetWithinTheAllowedRangesReportsNoDust) {
  const Scanned cases[] = {
      {0.8, 0.10, 2},       {0.8, 0.15, 3},    {-1.0, 0.15, 3},   {0.0, 0.15, 3},
      {0.5, 0.10, 3, 2},    {-0.5, 0.05, 3, 3}, {0.8, 0.00, 3, 4}, {1.0, 0.15, 3, 5},
  };
  for (const Scanned& c : cases) {
    const Outcome o = Correct(c);
    EXPECT_EQ(o.rc, 0u) << c.turn_deg << " deg, lamp " << c.lamp << ", noise " << c.noise << ", seed " << c.seed;
    EXPECT_EQ(o.log.find("DETECT DUST"), std::string::npos) << c.turn_deg << " " << c.lamp << " " << c.noise;
  }
}

TEST(ChartDust, SpecksOnTheBandsAreStillFound) {
  // A speck 3 mm across on the lightest band: left out of the band's values
  // with a warning.
  const Outcome small = Correct({0.8, 0.10, 2, 1, 1.5});
  EXPECT_EQ(small.rc, 0u);
  EXPECT_GT(small.warnings, 0);
  // A blot 12 mm across covers most of some rasters: a dust error.
  const Outcome large = Correct({0.8, 0.15, 3, 1, 6});
  EXPECT_EQ(large.rc, 21u);
  EXPECT_NE(large.log.find("QSCN_STS_DETECT_DUST_ERR occured."), std::string::npos);
}

}  // namespace
