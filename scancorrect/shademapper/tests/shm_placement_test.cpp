// The chart laid on the bed as users lay it: turned about the bed corner,
// shifted across and along, under lamp shading and noise, scanned through
// the library against the stand-in scanner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scancorrect/shademapper/info.h"
#include "scancorrect/shademapper/tests/shm_chart_run.h"
#include "testsupport/scansim/scan_model.h"

using namespace scancorrect::shademapper;
using namespace scancorrect::shademapper::test;

namespace {

// The scan area of the configuration in scan pixels of the bed.
scansim::ScanArea AreaOf(ShmChartRun& f, int config, double* dpi) {
  scanparams::ParamSetFile* def = f.set.Find(scanparams::ShmDefFileName(config));
  *dpi = def->Find("SCAN", "RES_Y")->values[0];
  const auto px = [&](double tenths) { return std::int32_t(tenths / 10 * *dpi / 25.4); };
  scansim::ScanArea a;
  a.left = px(def->Find("SCAN", "LEFT")->values[0]);
  a.top = 0;
  a.right = a.left + px(def->Find("SCAN", "WIDTH_HEIGHT")->values[0]);
  a.bottom = px(def->Find("SCAN", "WIDTH_HEIGHT")->values[1]);
  return a;
}

// Every printed line inside the scanned area: the corners of the box
// around all ink of the page, as the placement maps them.
bool Inside(ShmChartRun& f, int config, const ShmPlacement& at) {
  double dpi = 0;
  const scansim::ScanArea area = AreaOf(f, config, &dpi);
  const scansim::GreyPage& page = f.Page();
  std::uint32_t x0 = page.width, y0 = page.height, x1 = 0, y1 = 0;
  // Row by row through a pointer, white rows skipped by one comparison: the
  // page has tens of millions of pixels and this build is unoptimised.
  const std::vector<std::uint8_t> white(page.width, 255);
  for (std::uint32_t y = 0; y < page.height; ++y) {
    const std::uint8_t* row = page.pixels.data() + std::size_t(y) * page.width;
    if (std::memcmp(row, white.data(), page.width) == 0) continue;
    std::uint32_t first = 0, last = page.width - 1;
    while (row[first] == 255) ++first;
    while (row[last] == 255) --last;
    if (first < x0) x0 = first;
    if (last > x1) x1 = last;
    if (y < y0) y0 = y;
    y1 = y;
  }
  if (x1 < x0) return false;
  scansim::ScanModel m;
  m.skew_deg = at.skew_deg;
  m.offset_x_mm = at.dx_mm;
  m.offset_y_mm = at.dy_mm;
  const double w = area.right - area.left, h = area.bottom - area.top;
  for (const double x : {double(x0), x1 + 1.0})
    for (const double y : {double(y0), y1 + 1.0}) {
      const scansim::Point q = scansim::ForwardMap(m, page.dpi, {dpi, dpi}, area, {x, y});
      if (q.x < 0 || q.x >= w || q.y < 0 || q.y >= h) return false;
    }
  return true;
}

struct Outcome {
  bool inside = false;
  SHM_STATUS status{};
  std::vector<std::int16_t> values;
  scansim::ShmTruthTable expect;
  std::string log;
};

Outcome RunPlacement(int config, const ShmPlacement& at) {
  Outcome out;
  ShmChartRun f;
  if (!f.Prepare(config, at) || !f.OpenSession(std::uint32_t(config))) {
    ADD_FAILURE() << "no session";
    return out;
  }
  out.inside = Inside(f, config, at);
  // A placement that puts ink outside the area proves nothing here.
  if (!out.inside) return out;
  out.expect = f.expect;
  const SHM_SCAN_PARAM scan{0};
  if (f.Scan(&scan) != 0) {
    ADD_FAILURE() << "scan not started";
    return out;
  }
  out.status = f.WaitEnd();
  out.log = f.OperationLog();
  if (out.status.state == kStateTableReady) {
    std::vector<std::uint8_t> bytes(out.status.table_size);
    SHM_TABLE_PARAM table{bytes.data(), out.status.table_size};
    EXPECT_EQ(f.GetTable(&table), 0u);
    out.values = ShmChartRun::Values(bytes);
  }
  return out;
}

// The table as the truth gives it: DC within 1, the AC values' running sum
// within 1 dot at every division.
void ExpectTruth(const Outcome& r, const std::string& where) {
  const std::size_t divisions = r.expect.ac.size();
  ASSERT_EQ(r.values.size(), divisions + 4) << where;
  EXPECT_LE(std::abs(r.values[0] - r.expect.dc), 1) << where << " DC " << r.values[0] << " truth " << r.expect.dc;
  int sum = 0, truth = 0;
  for (std::size_t i = 0; i < divisions; ++i) {
    sum += r.values[4 + i];
    truth += r.expect.ac[i];
    EXPECT_LE(std::abs(sum - truth), 1) << where << " division " << i;
  }
}

std::string Where(int config, const ShmPlacement& p) {
  return "config " + std::to_string(config) + " turn " + std::to_string(p.skew_deg) + " dx " +
         std::to_string(p.dx_mm) + " dy " + std::to_string(p.dy_mm) + " lamp " + std::to_string(p.lamp) +
         " noise " + std::to_string(p.noise);
}

// The angle the correction file allows, in degrees.
constexpr double kTurnLimit = 1.0;

struct Turn {
  int config;
  double turn;
};

class ShmPlacementTurns : public testing::TestWithParam<Turn> {};

// Per turn: the chart shifted by -5, 0 and 5 mm each way, lamp shading and
// noise stepping through 0 to 0.15 and 0 to 3 across the placements. Within
// the limit every placement that keeps the chart inside the area gives the
// truth's table; beyond it the run fails as too skewed.
TEST_P(ShmPlacementTurns, EveryPlacementKeepingTheChartInsideGivesTheTable) {
  const auto [config, turn] = GetParam();
  int k = int(std::lround(turn * 2)) + 5;
  int inside = 0;
  for (double dx : {-5.0, 0.0, 5.0})
    for (double dy : {-5.0, 0.0, 5.0}) {
      ShmPlacement p;
      p.skew_deg = turn;
      p.dx_mm = dx;
      p.dy_mm = dy;
      p.lamp = 0.05 * (k % 4);
      p.noise = double(k % 4);
      ++k;
      const Outcome r = RunPlacement(config, p);
      if (!r.inside) continue;
      ++inside;
      const std::string where = Where(config, p);
      if (std::fabs(turn) <= kTurnLimit) {
        ASSERT_EQ(r.status.state, kStateTableReady) << where << " error " << r.status.error << "\n" << r.log;
        ExpectTruth(r, where);
      } else {
        EXPECT_EQ(r.status.state, kStateFailed) << where;
        EXPECT_EQ(r.status.error, 6u) << where;
        EXPECT_NE(r.log.find("Failed to create fix-skew image for base pattern."), std::string::npos) << where;
      }
    }
  // The grid is not emptied by the area: the unshifted chart lies inside.
  EXPECT_GE(inside, 1);
}

INSTANTIATE_TEST_SUITE_P(Grid, ShmPlacementTurns,
                         testing::Values(Turn{1, -2.5}, Turn{1, -2.0}, Turn{1, -1.5}, Turn{1, -1.0}, Turn{1, -0.5},
                                         Turn{1, 0.0}, Turn{1, 0.5}, Turn{1, 1.0}, Turn{1, 1.5}, Turn{1, 2.0},
                                         Turn{1, 2.5}, Turn{2, -1.0}, Turn{2, -0.5}, Turn{2, 0.0}, Turn{2, 0.5},
                                         Turn{2, 1.0}, Turn{2, 2.5}),
                         [](const testing::TestParamInfo<Turn>& info) {
                           std::string name = "Config" + std::to_string(info.param.config) + "Turn" +
                                              std::to_string(int(std::lround(info.param.turn * 10)));
                           std::replace(name.begin(), name.end(), '-', 'm');
                           return name;
                         });

}  // namespace
