#pragma once
// A session on an authored configuration with sheet 0 of its correction
// chart scanned into the work folder as "sheet0.bmp", and, where the
// configuration uses location data, the location file made from a scan of
// its scale sheet.
#include <memory>
#include <string>

#include "scancorrect/chartscanner/tests/chart_fixture.h"
#include "testsupport/scansim/chart.h"

namespace scancorrect::test {

struct SheetScan : ChartSession {
  explicit SheetScan(int config, const scansim::ScanModel& model = {},
                     const std::vector<double>* head_gain = nullptr)
      : ChartSession(config) {
    info->InitProgressInfo();
    const DefData& d = Def();
    const scansim::ScanDpi dpi{double(d.SCAN_RES_X), double(d.SCAN_RES_Y)};
    scanned = scansim::DrawCorrectionSheet(d, 0, d.X_RESOLUTION, &chart, head_gain);
    std::unique_ptr<CBmpFile> bmp = Scan(chart, model, dpi, scansim::ChartScanArea(chart, dpi));
    scanned = scanned && bmp && bmp->Save((folders.work + "sheet0.bmp").c_str(), 1) == kBmpOk;
    if (scanned && d.LOCATION_SWITCH == 1) {
      scansim::Chart scale;
      scanned = scansim::DrawScaleSheet(d, d.X_RESOLUTION, &scale);
      std::unique_ptr<CBmpFile> s = Scan(scale, {}, dpi, scansim::ChartScanArea(scale, dpi));
      scanned = scanned && s && s->Save((folders.work + "scale.bmp").c_str(), 1) == kBmpOk &&
                engine->GetLocation(folders.work.c_str(), "scale.bmp", 0) == 0;
    }
  }
  scansim::Chart chart;
  bool scanned = false;
  const char* Work() const { return folders.work.c_str(); }
  std::uint32_t Progress() {
    std::uint32_t v = 0;
    info->GetStatus(kStatusProgress, &v);
    return v;
  }
  QSCN_LINELIMIT_DATA Lines() {
    QSCN_LINELIMIT_DATA out{};
    info->CopyLineLimit(&out, sizeof out);
    return out;
  }
  // The measuring windows 1 mm inside the drawn bands, as on a printed
  // chart: no paper at their edges.
  void InsetBands() {
    for (std::uint32_t b = 0; b < std::uint32_t(kMaxConcents); ++b) {
      Def().CONCENTRATION_START_OFFSET[b] += 10;
      Def().CONCENTRATION_END_OFFSET[b] -= 10;
    }
  }
};

}  // namespace scancorrect::test
