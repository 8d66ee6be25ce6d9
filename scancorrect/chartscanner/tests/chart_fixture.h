#pragma once
// Scans of the authored charts for the analysis tests: the records of an
// authored configuration, a session with its logs open and an engine
// writing into the work folder, and the simulator's pictures as BMP images.
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "scancorrect/chartscanner/correction.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/chartscanner/tests/param_fixture.h"
#include "scancorrect/common/bmp_file.h"
#include "scancorrect/common/log.h"
#include "scancorrect/paramsets/param_set.h"
#include "testsupport/scansim/chart.h"
#include "testsupport/scansim/scan_model.h"

namespace scancorrect::test {

// A session on configuration n of the authored set, loaded, with its
// operation log open ("ope.log" in the log folder).
struct ChartSession {
  ParamFolders folders;
  std::unique_ptr<CInfo> info;
  std::unique_ptr<CCorrection> engine;

  explicit ChartSession(int config) {
    folders.Write(scanparams::AuthoredParamSet());
    info = std::make_unique<CInfo>(folders.params.c_str(), folders.logs.c_str());
    load_result = info->LoadParamFile(std::uint32_t(config), std::uint32_t(config));
    info->GetLog()->OpenOpeLog("ope.log", true);
    engine = std::make_unique<CCorrection>(info.get());
    engine->SetTempFolder(folders.work.c_str());
  }
  int load_result = -1;
  DefData& Def() { return info->GetParamFilePnt()->Def; }
  IniData& Ini() { return info->GetParamFilePnt()->Ini; }
  std::string OpeLog() const { return zel::test::ReadFile(folders.logs + "ope.log"); }
};

// Sheet 0 of configuration n, drawn once per program from the keys of the
// session's authored set (every session writes the same set); nullptr when
// it cannot be drawn.
inline const scansim::Chart* AuthoredFirstSheet(int config, const DefData& def) {
  static std::map<int, std::unique_ptr<scansim::Chart>> sheets;
  std::unique_ptr<scansim::Chart>& sheet = sheets[config];
  if (!sheet) {
    auto drawn = std::make_unique<scansim::Chart>();
    if (!scansim::DrawCorrectionSheet(def, 0, def.X_RESOLUTION, drawn.get())) return nullptr;
    sheet = std::move(drawn);
  }
  return sheet.get();
}

// The picture of the area as an 8-bit BMP image.
inline std::unique_ptr<CBmpFile> ToBmp(const std::vector<std::uint8_t>& pixels, std::uint32_t w, std::uint32_t h) {
  auto bmp = std::make_unique<CBmpFile>();
  if (pixels.size() != std::size_t(w) * h || bmp->Create(w, h, 0) != kBmpOk) return nullptr;
  for (std::uint32_t y = 0; y < h; ++y)
    std::copy_n(&pixels[std::size_t(y) * w], w, bmp->GetPixelAddress(0, y));
  return bmp;
}

// The picture of the area scanned straight into an 8-bit BMP image (rows
// stored bottom-up).
inline std::unique_ptr<CBmpFile> Scan(const scansim::Chart& chart, const scansim::ScanModel& model,
                                      scansim::ScanDpi dpi, const scansim::ScanArea& area) {
  const std::int64_t w = std::int64_t(area.right) - area.left, h = std::int64_t(area.bottom) - area.top;
  auto bmp = std::make_unique<CBmpFile>();
  if (w <= 0 || h <= 0 || bmp->Create(std::uint32_t(w), std::uint32_t(h), 0) != kBmpOk) return nullptr;
  if (!scansim::ScanPageInto(chart.page, model, dpi, area, bmp->GetPixelAddress(0, 0),
                             -std::ptrdiff_t(bmp->GetLineBytes())))
    return nullptr;
  return bmp;
}

// The picture of the area scanned into bmp, which is made anew only when
// it is not already an 8-bit image of the area's size (runs of a program
// scanning one chart after another reuse one image); false when there is
// no picture.
inline bool ScanInto(const scansim::Chart& chart, const scansim::ScanModel& model, scansim::ScanDpi dpi,
                     const scansim::ScanArea& area, std::unique_ptr<CBmpFile>* bmp) {
  const std::int64_t w = std::int64_t(area.right) - area.left, h = std::int64_t(area.bottom) - area.top;
  if (w <= 0 || h <= 0) return false;
  if (!*bmp || (*bmp)->GetWidth() != std::uint32_t(w) || (*bmp)->GetHeight() != std::int32_t(h) ||
      (*bmp)->GetBytesPerPixel() != 1) {
    *bmp = std::make_unique<CBmpFile>();
    if ((*bmp)->Create(std::uint32_t(w), std::uint32_t(h), 0) != kBmpOk) return bmp->reset(), false;
  }
  return scansim::ScanPageInto(chart.page, model, dpi, area, (*bmp)->GetPixelAddress(0, 0),
                               -std::ptrdiff_t((*bmp)->GetLineBytes()));
}

// A white picture of the area in which only the windows (bed scan pixels,
// inside the area) are scanned: for steps that read no more than those.
inline std::unique_ptr<CBmpFile> ScanWindows(const scansim::Chart& chart, const scansim::ScanModel& model,
                                             scansim::ScanDpi dpi, const scansim::ScanArea& area,
                                             const std::vector<scansim::ScanArea>& windows) {
  const auto w = std::uint32_t(area.right - area.left), h = std::uint32_t(area.bottom - area.top);
  auto bmp = std::make_unique<CBmpFile>();
  if (bmp->Create(w, h, 0) != kBmpOk) return nullptr;
  for (std::uint32_t y = 0; y < h; ++y) std::fill_n(bmp->GetPixelAddress(0, y), w, std::uint8_t(255));
  // Each window scanned in place; one without pixels leaves the picture
  // white.
  for (const scansim::ScanArea& win : windows)
    scansim::ScanPageInto(chart.page, model, dpi, win,
                          bmp->GetPixelAddress(std::uint32_t(win.left - area.left), std::uint32_t(win.top - area.top)),
                          -std::ptrdiff_t(bmp->GetLineBytes()));
  return bmp;
}

// A model that turns the sheet by skew degrees about the point of the bed
// that the deskew keeps in place for an area of w x h scan pixels (its
// destination centre), so that the deskewed sheet stands where an unturned
// scan would have it.
inline scansim::ScanModel TurnedAboutDeskewPivot(double skew_deg, const scansim::ScanArea& area,
                                                 scansim::ScanDpi dpi) {
  scansim::ScanModel m;
  m.skew_deg = skew_deg;
  const double a = skew_deg * std::numbers::pi / 180;
  const double w = area.right - area.left, h = area.bottom - area.top;
  const double ow = std::trunc(std::fabs(w * std::cos(a)) + std::fabs(h * std::sin(a)));
  const double oh = std::trunc(std::fabs(h * std::cos(a)) + std::fabs(w * std::sin(a)));
  // The pivot on the bed, in millimetres.
  const double px = (area.left + std::floor(ow / 2)) * 25.4 / dpi.x;
  const double py = (area.top + std::floor(oh / 2)) * 25.4 / dpi.y;
  m.offset_x_mm = px - (std::cos(a) * px - std::sin(a) * py);
  m.offset_y_mm = py - (std::sin(a) * px + std::cos(a) * py);
  return m;
}

}  // namespace scancorrect::test
