// The first analysis steps of one A4 correction sheet of the authored set
// (version-1 configurations 3 at 720 dpi and 6 at 1440 dpi), the sheet
// turned by 0.5 degree: skew, deskew, ruled-line trim, and the location data
// from the scale sheet (slit trim, location data written and read, the
// located sheet). Scans are made once, outside the timing. Counters: the
// seconds of each part per sheet.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "scancorrect/chartscanner/correction.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/chartscanner/location.h"
#include "scancorrect/common/bmp_file.h"
#include "scancorrect/paramsets/param_set.h"
#include "testsupport/scansim/chart.h"
#include "testsupport/scansim/scan_model.h"

namespace {

using scancorrect::CBmpFile;

// Expects w * h one-byte pixels without padding and returns null if the bitmap can't be created.
// Rows are copied one at a time to the address the bitmap gives, so nothing is assumed about its
// padding or row order.
std::unique_ptr<CBmpFile> ToBmp(const std::vector<std::uint8_t>& px, std::uint32_t w, std::uint32_t h) {
  auto bmp = std::make_unique<CBmpFile>();
  if (bmp->Create(w, h, 0) != scancorrect::kBmpOk) return nullptr;
  for (std::uint32_t y = 0; y < h; ++y) std::copy_n(&px[std::size_t(y) * w], w, bmp->GetPixelAddress(0, y));
  return bmp;
}

// The area's right and bottom edges are exclusive, so the plain differences are the width and
// height. One resolution serves both axes.
std::unique_ptr<CBmpFile> ScanOf(const scansim::Chart& chart, const scansim::ScanModel& m, double dpi) {
  const scansim::ScanArea area = scansim::ChartScanArea(chart, dpi);
  return ToBmp(scansim::ScanPage(chart.page, m, dpi, area), std::uint32_t(area.right - area.left),
               std::uint32_t(area.bottom - area.top));
}

// Writes and loads the parameters, simulates both scans, then repeats the steps on the same two
// scans. The three clock intervals split what the benchmark itself reports as one time.
void BM_SheetGeometry(benchmark::State& state) {
  const int config = int(state.range(0));
  char tmpl[] = "/tmp/correction_bench_XXXXXX";
  if (!mkdtemp(tmpl)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string dir = std::string(tmpl) + "/";
  std::string error;
  // The set must be on disk before LoadParamFile, since info reads it from this same folder.
  scanparams::WriteParamSet(scanparams::AuthoredParamSet(), dir, scanparams::ParamForm::kStore, "", &error);
  scancorrect::CInfo info(dir.c_str(), dir.c_str());
  if (info.LoadParamFile(std::uint32_t(config), std::uint32_t(config)) != 0) {
    state.SkipWithError("the parameter set does not load");
    return;
  }
  // This refers to data inside info, and the engine holds a pointer to info, so info has to
  // outlive both.
  const scancorrect::DefData& d = info.GetParamFilePnt()->Def;
  scancorrect::CCorrection engine(&info);
  engine.SetTempFolder(dir.c_str());
  scansim::Chart sheet, scale;
  scansim::DrawCorrectionSheet(d, 0, d.X_RESOLUTION, &sheet);
  scansim::DrawScaleSheet(d, d.X_RESOLUTION, &scale);
  scansim::ScanModel m;
  m.skew_deg = 0.5;
  m.noise_sigma = 2;
  m.lamp_shading = 0.1;
  auto scan = ScanOf(sheet, m, d.SCAN_RES_Y);
  // The scale gets its own model without skew, because its scan goes to the slit trim without a
  // deskew step.
  scansim::ScanModel ms;
  ms.travel_amplitude = 3;
  ms.noise_sigma = 2;
  auto scale_scan = ScanOf(scale, ms, d.SCAN_RES_Y);
  // The scan starts this many lines down the page. Adding it to the head that the slit trim
  // reports turns a line of the scan into a line of the page: 100 and 20 give 120.
  const std::uint32_t scale_top = std::uint32_t(scansim::ChartScanArea(scale, d.SCAN_RES_Y).top);
  double skew_s = 0, trim_s = 0, location_s = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    double angle = 0;
    std::uint32_t shift = 0;
    CBmpFile* deskewed = nullptr;
    // The order matters: the deskew needs the angle that CalcSkew finds, and the shift found with
    // it is used later by the ruled-line trim.
    if (engine.CalcSkew(scan.get(), d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, &angle, &shift) != 0 ||
        engine.CreateDeskewedImage(0, scan.get(), &deskewed, angle, info.GetParamFilePnt()->Ini.SKEW) != 0) {
      state.SkipWithError("deskew failed");
      break;
    }
    // Ownership is taken at once, so a later break still frees the image. On a full pass the
    // images are freed after t3 is read, which keeps that cost out of the three counters.
    std::unique_ptr<CBmpFile> desk(deskewed);
    const auto t1 = Clock::now();
    CBmpFile* trim = nullptr;
    if (engine.CreateRuledLineTrimImage(0, desk.get(), d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, &trim, shift) != 0) {
      state.SkipWithError("trim failed");
      break;
    }
    std::unique_ptr<CBmpFile> trimmed(trim);
    const auto t2 = Clock::now();
    std::uint32_t head = 0;
    CBmpFile* slit = nullptr;
    scancorrect::CLocation* loc = nullptr;
    // Each call depends on the one before: the slit is cut out, location data are made from it,
    // and those data are opened. A failure stops the chain.
    if (engine.TrimScaleFromHorizontalGravityCenter(scale_scan.get(), d.SCAN_RES_X, d.SCAN_RES_Y, 0, &head, &slit) !=
            0 ||
        engine.CreateLocationFromImage(slit, scale_top + head, d.SCAN_RES_Y, d.LOCATION_CORRECT_DATA_FILE, 0) != 0 ||
        engine.OpenLocationData(&loc) != 0 || !loc) {
      // No smart pointer owns the slit yet, so it is freed by hand. It is still null if the trim
      // made none, which delete accepts.
      delete slit;
      state.SkipWithError("location failed");
      break;
    }
    std::unique_ptr<CBmpFile> slit_img(slit);
    std::unique_ptr<scancorrect::CLocation> location(loc);
    CBmpFile* fixed = nullptr;
    // The first factor is 5 mm in scan lines: 5 * 720 * 10 / 254 is about 141, and 283 at 1440
    // dpi. Multiplying before dividing keeps the precision. The input is the deskewed sheet, not
    // the trimmed one.
    if (engine.CreateFixedLocationImage(0, 5 * d.SCAN_RES_Y * 10 / 254, location.get(), desk.get(), &fixed) != 0) {
      state.SkipWithError("located image failed");
      break;
    }
    std::unique_ptr<CBmpFile> located(fixed);
    const auto t3 = Clock::now();
    skew_s += std::chrono::duration<double>(t1 - t0).count();
    trim_s += std::chrono::duration<double>(t2 - t1).count();
    location_s += std::chrono::duration<double>(t3 - t2).count();
  }
  // Avoids dividing by zero when no iteration was counted.
  const double n = double(state.iterations() ? state.iterations() : 1);
  state.counters["deskew_s"] = skew_s / n;
  state.counters["trim_s"] = trim_s / n;
  state.counters["location_s"] = location_s / n;
  state.counters["Mpix"] = double(scan->GetWidth()) * scan->GetHeight() / 1e6;
  std::error_code ec;
  // Failures inside the loop break instead of returning, so they reach this removal too. With the
  // error code, a failed removal does not throw.
  std::filesystem::remove_all(tmpl, ec);
}

// The iteration count is fixed, so each average is over two passes.
BENCHMARK(BM_SheetGeometry)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
