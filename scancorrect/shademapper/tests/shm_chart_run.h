#pragma once
// A chart-scan run against the stand-in scanner: the correction chart of a
// configuration drawn with a known paper-feed error, put on the scanner's
// bed (scanned with skew, lamp shading and noise), the scale's measurement
// file in the parameter folder, and the table the truth gives.
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "scancorrect/shademapper/generator.h"
#include "scancorrect/shademapper/tests/shm_fixture.h"
#include "testsupport/scansim/kept_file.h"
#include "testsupport/scansim/scan_page.h"
#include "testsupport/scansim/shm_chart.h"

namespace scancorrect::shademapper::test {

// Where and how the chart lies on the bed: turned about the bed corner,
// shifted across (x) and along (y), under lamp shading and sensor noise.
struct ShmPlacement {
  double skew_deg = 0.3, dx_mm = 0, dy_mm = 0, lamp = 0.15, noise = 1.5;
};

// A chart drawn from a correction file's keys with a feed error: the page,
// where its lines were drawn and the table they give.
struct DrawnShmChart {
  std::string keys;
  double dpi = 0, dc_rasters = 0, amplitude = 0;
  scansim::GreyPage page;
  scansim::ShmChartTruth truth;
  scansim::ShmTruthTable expect;
  scansim::KeptFile file;  // its picture as the first run laid it on its bed
};

// The chart of the keys and feed error, drawn once per program (runs of a
// test lay the same chart on beds of their own); nullptr when it cannot be
// drawn.
inline DrawnShmChart* DrawnChart(const scanparams::ParamSetFile& def, double dpi, double dc_rasters,
                                 double amplitude) {
  static std::vector<std::unique_ptr<DrawnShmChart>> charts;
  const std::string keys = def.ProfileText();
  for (const auto& c : charts)
    if (c->keys == keys && c->dpi == dpi && c->dc_rasters == dc_rasters && c->amplitude == amplitude) return c.get();
  auto c = std::make_unique<DrawnShmChart>();
  c->keys = keys;
  c->dpi = dpi;
  c->dc_rasters = dc_rasters;
  c->amplitude = amplitude;
  scansim::ShmChartOptions options;
  options.page_dpi = dpi;
  options.print = scansim::ShmFeedError(std::uint32_t(5 * dpi / 25.4), dc_rasters, amplitude, 8, 40);
  std::string error;
  if (!scansim::DrawShmChart(def, options, &c->page, &c->truth, &error)) return nullptr;
  if (!scansim::ShmTruthValues(def, c->truth, &c->expect)) return nullptr;
  charts.push_back(std::move(c));
  return charts.back().get();
}

struct ShmChartRun : ShmLibrary {
  scansim::ShmChartTruth truth;
  scansim::ShmTruthTable expect;
  fs::path bed;

  // The page laid on the bed (after Prepare).
  const scansim::GreyPage& Page() const { return drawn_->page; }

  // The chart of configuration config at its scan resolution; the feed
  // error per 5 mm division: dc_rasters more each, a sine of amplitude
  // rasters over 8 divisions.
  bool Prepare(int config, double skew_deg = 0.3, double dc_rasters = 0.4, double amplitude = 3.0) {
    ShmPlacement placement;
    placement.skew_deg = skew_deg;
    return Prepare(config, placement, dc_rasters, amplitude);
  }
  bool Prepare(int config, const ShmPlacement& at, double dc_rasters = 0.4, double amplitude = 3.0) {
    scanparams::ParamSetFile* def = set.Find(scanparams::ShmDefFileName(config));
    const double dpi = def->Find("SCAN", "RES_Y")->values[0];
    DrawnShmChart* drawn = DrawnChart(*def, dpi, dc_rasters, amplitude);
    if (drawn == nullptr) return false;
    drawn_ = drawn;
    const scansim::GreyPage& page = drawn->page;
    truth = drawn->truth;
    expect = drawn->expect;
    bed = zel::ProgramDataFolder() / "ScanBeds" / (config == 1 ? "FlatScan 720" : "FlatScan 600");
    // The first run's picture, linked into the later runs' beds.
    const fs::path chart = bed / "chart.bmp";
    std::error_code ec;
    fs::remove(chart, ec);
    if (!drawn->file.LinkAs(chart)) {
      if (!scansim::SaveGrey(chart.string(), page.width, page.height, page.pixels)) return false;
      drawn->file.Keep(chart);
    }
    // An A4 bed, 216 mm across.
    char scan[512];
    std::snprintf(scan, sizeof scan,
                  "[Scan1]\r\nPage=chart.bmp\r\nPageDpi=%g\r\nSkew=%g\r\nOffsetX=%g\r\nOffsetY=%g\r\nLamp=%g\r\n"
                  "BedWidth=216\r\nNoise=%g\r\nSeed=11\r\n",
                  dpi, at.skew_deg, at.dx_mm, at.dy_mm, at.lamp, at.noise);
    zel::test::WriteFile(bed / "scanbed.ini",
                         std::string("[Bed]\r\nResXMin=100\r\nResXMax=1440\r\nResYMin=100\r\nResYMax=1440\r\n"
                                     "Sources=0x5\r\n") +
                             scan);
    return scansim::WriteActualMeasureFile(params + "SHMSCALE.txt", truth.base_lines_mm);
  }

  // Waits while the state is one of the running ones.
  SHM_STATUS WaitEnd(std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    SHM_STATUS st = Status();
    while ((st.state == kStateScanning || st.state == kStateAnalysing || st.state == kStateIdScan) &&
           std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      st = Status();
    }
    return st;
  }

  std::string OperationLog() const {
    std::string all;
    for (const auto& e : fs::directory_iterator(logs))
      if (e.path().filename().string().rfind("SHMOPE_", 0) == 0) all += zel::test::ReadFile(e.path());
    return all;
  }

  // The table's values (DC, three header values, AC values).
  static std::vector<std::int16_t> Values(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> v(bytes.size() / 2);
    for (std::size_t i = 0; i < v.size(); ++i)
      v[i] = std::int16_t(std::uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return v;
  }

 private:
  DrawnShmChart* drawn_ = nullptr;
};

}  // namespace scancorrect::shademapper::test
