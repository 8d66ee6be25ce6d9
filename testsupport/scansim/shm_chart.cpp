/*
 * Draws the correction chart from the keys of a correction file, and works out from the same keys
 * and the recorded line positions the table a correction should give. DrawShmChart notes each line
 * in the truth as it draws it; ShmTruthValues then takes that truth together with the same
 * correction file. Both read their keys through one reader and test it once for a missing key
 * before they use the values. Positions and sizes are divided by 10 and logical intervals by 1000
 * to get millimetres, and DrawLine alone turns those into pixels.
 */
#include "testsupport/scansim/shm_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/atomic_file.h"
#include "scancorrect/paramsets/param_set.h"

namespace scansim {
namespace {

// A reader with a sticky error: the first missing key is kept and later ones do not replace it, so
// a caller can fetch a whole batch and test Missing() once. Until then any value may be the -1 of
// a missing key. The file is held by reference and must outlive the reader.
class Keys {
 public:
  explicit Keys(const scanparams::ParamSetFile& f) : file_(const_cast<scanparams::ParamSetFile&>(f)) {}
  // Value n (0 for a number) of a key; -1 and the key noted when missing.
  double Get(const char* section, const char* key, std::size_t n = 0) {
    const scanparams::ParamItem* item = file_.Find(section, key);
    if (item == nullptr || n >= item->values.size()) {
      if (missing_.empty()) missing_ = std::string(section) + "/" + key;
      return -1;
    }
    return item->values[n];
  }
  const std::string& Missing() const { return missing_; }

 private:
  scanparams::ParamSetFile& file_;
  std::string missing_;
};

// A horizontal line centred at y_mm, from x0_mm to x1_mm (page mm).
void DrawLine(GreyPage* page, double dpi, double x0_mm, double x1_mm, double y_mm, const ShmChartOptions& o) {
  const double px = dpi / 25.4;
  // The ends are rounded to whole pixels and clipped to the page; only the upper and lower edges
  // are drawn with partial coverage.
  const auto c0 = static_cast<std::uint32_t>(std::max(0.0, std::floor(x0_mm * px + 0.5)));
  const auto c1 = static_cast<std::uint32_t>(std::min<double>(page->width, std::floor(x1_mm * px + 0.5)));
  // At 720 dpi a 0.25 mm line centred at 10 mm runs from 279.92 to 287.01: row 279 is covered by
  // 0.08, rows 280 to 286 fully and row 287 by 0.01, together the line's 7.09 pixels.
  const double top = (y_mm - o.line_width_mm / 2) * px, bottom = (y_mm + o.line_width_mm / 2) * px;
  for (auto r = static_cast<std::int64_t>(std::floor(top)); r <= static_cast<std::int64_t>(std::floor(bottom)); ++r) {
    if (r < 0 || r >= page->height) continue;
    const double cover = std::min<double>(r + 1, bottom) - std::max<double>(r, top);
    if (cover <= 0) continue;
    for (std::uint32_t c = c0; c < c1; ++c) {
      std::uint8_t& p = page->pixels[std::size_t(r) * page->width + c];
      // The ink is taken off what is already there, so a fully covered white pixel becomes o.ink,
      // and lines that overlap darken each other down to 0 at most.
      const double v = p - cover * (255.0 - o.ink);
      p = static_cast<std::uint8_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
    }
  }
}

}  // namespace

// All keys are read and checked first, so on false neither the page nor the truth has been
// touched.
bool DrawShmChart(const scanparams::ParamSetFile& correction, const ShmChartOptions& o, GreyPage* page,
                  ShmChartTruth* truth, std::string* error) {
  Keys k(correction);
  const double left = k.Get("SCAN", "LEFT") / 10, width = k.Get("SCAN", "WIDTH_HEIGHT", 0) / 10,
               height = k.Get("SCAN", "WIDTH_HEIGHT", 1) / 10;
  const double scales = k.Get("PATTERN", "BASESCALE_COUNT");
  const double base_left[2] = {k.Get("TRIM", "BASE_1_LEFT") / 10, k.Get("TRIM", "BASE_2_LEFT") / 10};
  const double base_width[2] = {k.Get("TRIM", "BASE_1_WIDTH") / 10, k.Get("TRIM", "BASE_2_WIDTH") / 10};
  const double target_left = k.Get("TRIM", "TARGET_LEFT") / 10, target_width = k.Get("TRIM", "TARGET_WIDTH") / 10;
  // The mean of the two limits, from microns to millimetres: limits of 9900 and 10100 give a pitch
  // of 10 mm.
  const double base_pitch = (k.Get("INTERVAL", "LIMIT_RANGE_BASE", 0) + k.Get("INTERVAL", "LIMIT_RANGE_BASE", 1)) / 2000;
  const double skew_line = (k.Get("SKEW", "TARGET_DETECT_CENTER_TOP") + k.Get("SKEW", "TARGET_DETECT_PEAK_HEIGHT") / 2) / 10;
  // The base scales start level with the target's skew line.
  const double first_base = skew_line;
  const double bottom_line = (k.Get("PRINTSKEW", "DETECT_Y2_TOP") + k.Get("PRINTSKEW", "DETECT_Y2_HEIGHT") / 2) / 10;
  const double ac_parts = k.Get("LINEDETECT", "AC_PART_CNT"), dc_parts = k.Get("LINEDETECT", "DC_PART_CNT");
  const double ac_top = k.Get("LINEDETECT", "AC_AVERAGE_TOP") / 10, ac_height = k.Get("LINEDETECT", "AC_AVERAGE_HEIGHT") / 10;
  const double dc_height = k.Get("LINEDETECT", "DC_AVERAGE_HEIGHT") / 10;
  const double ac_pitch = k.Get("INTERVAL", "LOGICAL_MICRON_AC") / 1000, dc_pitch = k.Get("INTERVAL", "LOGICAL_MICRON_DC") / 1000;
  const double intervals = k.Get("CORRECT", "AC_DIVISION_CNT") * k.Get("CORRECT", "AC_REPEAT_CNT");
  std::vector<double> ac_left, ac_width, dc_left, dc_width, dc_top;
  // A missing count arrives here as -1 and is clamped to 0, as the missing keys are only tested
  // further down.
  for (std::size_t n = 0; n < std::size_t(std::max(0.0, ac_parts)); ++n) {
    // The %d stays in the key's name as it is; the part is chosen by the index of the value under
    // that one key.
    ac_left.push_back(k.Get("LINEDETECT", "AC_%d_AVERAGE_LEFT", n) / 10);
    ac_width.push_back(k.Get("LINEDETECT", "AC_%d_AVERAGE_WIDTH", n) / 10);
  }
  for (std::size_t n = 0; n < std::size_t(std::max(0.0, dc_parts)); ++n) {
    dc_left.push_back(k.Get("LINEDETECT", "DC_%d_AVERAGE_LEFT", n) / 10);
    dc_width.push_back(k.Get("LINEDETECT", "DC_%d_AVERAGE_WIDTH", n) / 10);
    dc_top.push_back(k.Get("LINEDETECT", "DC_%d_AVERAGE_TOP", n) / 10);
  }
  if (!k.Missing().empty()) {
    *error = "missing key " + k.Missing();
    return false;
  }
  // The loop over the base lines ends only because each step adds a positive pitch.
  if (base_pitch <= 0 || ac_pitch <= 0 || o.page_dpi <= 0) {
    *error = "no pitch";
    return false;
  }
  const double px = o.page_dpi / 25.4;
  page->dpi = o.page_dpi;
  // The page reaches 10 mm beyond the scan area on the right and at the bottom.
  page->width = static_cast<std::uint32_t>(std::ceil((left + width + 10) * px));
  page->height = static_cast<std::uint32_t>(std::ceil((height + 10) * px));
  page->pixels.assign(std::size_t(page->width) * page->height, 255);
  *truth = ShmChartTruth{};
  truth->scan_left_mm = left;

  const double over = o.overhang_mm;
  // Base scales: from the first line on, while a pitch's margin is left.
  for (int i = 0;; ++i) {
    const double y = first_base + i * base_pitch + o.base_deviation_mm * std::sin(double(i));
    // The last line keeps about the distance from the bottom that the first has from the top. With
    // a height of 300, a first line at 20 and a pitch of 10 the limit is 285: the line at 280 is
    // drawn, the one at 290 is not. The half pitch keeps a small deviation from deciding this.
    if (y > height - first_base + base_pitch / 2) break;
    truth->base_lines_mm.push_back(y);
    for (int s = 0; s < int(scales) && s < 2; ++s)
      DrawLine(page, o.page_dpi, left + base_left[s] - over, left + base_left[s] + base_width[s] + over, y, o);
  }
  const double t0 = left + target_left, t1 = t0 + target_width;
  // A stack's lines are printed once across all its parts.
  const auto span = [&](const std::vector<double>& l, const std::vector<double>& w, double* x0, double* x1) {
    *x0 = t1;
    *x1 = t0;
    // The span starts inside out (x0 at the right end, x1 at the left) so that the first part sets
    // both ends. Without parts it stays so, hence the tests for empty lists before drawing.
    for (std::size_t n = 0; n < l.size(); ++n) {
      *x0 = std::min(*x0, t0 + l[n] - over);
      *x1 = std::max(*x1, t0 + l[n] + w[n] + over);
    }
  };
  // A target line as the printer's feed puts it.
  const auto printed = [&](double y_mm) {
    // The feed shift is looked up by the row where the line would lie without it, not below 0, and
    // comes back in rasters.
    const double row = std::max(0.0, std::floor(y_mm * px));
    return y_mm + o.print.FeedShift(static_cast<std::uint32_t>(row)) / px;
  };
  truth->target_skew_line_mm = printed(skew_line);
  truth->target_bottom_line_mm = printed(bottom_line);
  DrawLine(page, o.page_dpi, t0 - over, t1 + over, truth->target_skew_line_mm, o);
  DrawLine(page, o.page_dpi, t0 - over, t1 + over, truth->target_bottom_line_mm, o);

  // Centres the stack in its area: 64 intervals of 1 mm in a height of 70 mm start 3 mm below the
  // top.
  const double ac_first = ac_top + (ac_height - intervals * ac_pitch) / 2;
  // Each line gets the shift of its own row, so a feed error that changes along the page shows up
  // in the intervals between lines.
  for (int j = 0; j <= int(intervals); ++j) truth->ac_lines_mm.push_back(printed(ac_first + j * ac_pitch));
  double x0 = 0, x1 = 0;
  span(ac_left, ac_width, &x0, &x1);
  if (!ac_left.empty())
    for (double line : truth->ac_lines_mm) DrawLine(page, o.page_dpi, x0, x1, line, o);
  // DC parts at the first part's height.
  span(dc_left, dc_width, &x0, &x1);
  if (!dc_left.empty()) {
    const double first = dc_top[0] + (dc_height - dc_pitch) / 2;
    const double lines[2] = {printed(first), printed(first + dc_pitch)};
    truth->dc_lines_mm.assign(lines, lines + 2);
    for (double line : lines) DrawLine(page, o.page_dpi, x0, x1, line, o);
  }
  return true;
}

PrintModel ShmFeedError(std::uint32_t division_rows, double dc_rasters, double amplitude_rasters, double period,
                        std::size_t divisions) {
  PrintModel m;
  m.division_rows = division_rows;
  for (std::size_t i = 0; i < divisions; ++i)
    m.division_shift.push_back(double(i) * dc_rasters + amplitude_rasters * std::sin(2 * M_PI * double(i) / period));
  return m;
}

bool ShmTruthValues(const scanparams::ParamSetFile& correction, const ShmChartTruth& truth, ShmTruthTable* table) {
  Keys k(correction);
  const double divisions = k.Get("CORRECT", "AC_DIVISION_CNT"), repeats = k.Get("CORRECT", "AC_REPEAT_CNT");
  const double ac_res = k.Get("CORRECT", "AC_RES"), dc_res = k.Get("CORRECT", "DC_RES");
  const double logical_ac = k.Get("INTERVAL", "LOGICAL_MICRON_AC"), logical_dc = k.Get("INTERVAL", "LOGICAL_MICRON_DC");
  const double range = k.Get("CORRECT", "AC_MOVING_AVERAGE_RANGE"), unit = k.Get("CORRECT", "DC_UNIT_DIVISION_100TH");
  const double dc_divisions = k.Get("CORRECT", "DC_PAT_DIV_CNT");
  if (!k.Missing().empty() || divisions < 1 || repeats < 1) return false;
  const auto n = std::size_t(divisions), r = std::size_t(repeats);
  // The truth must come from a chart drawn with the same divisions and repeats, or the indices
  // below would not fit. The table is still untouched when this fails.
  if (truth.ac_lines_mm.size() != n * r + 1 || truth.dc_lines_mm.size() != 2) return false;
  std::vector<double> q(n, 0.0), m(n, 0.0);
  double mean = 0;
  for (std::size_t g = 0; g < n; ++g) {
    double interval = 0;
    for (std::size_t j = 0; j < r; ++j) interval += truth.ac_lines_mm[g + j * n + 1] - truth.ac_lines_mm[g + j * n];
    q[g] = logical_ac - interval / repeats * 1000;
    mean += q[g] / divisions;
  }
  // Only the variation between divisions goes into the AC values; an error common to all of them
  // is left to the DC value.
  for (double& v : q) v -= mean;
  const int R = int(range);
  for (std::size_t i = 0; i < n; ++i) {
    // The moving average runs round the ring of divisions. Adding n * (R + 1) keeps the index from
    // going below zero: with n = 4 and R = 1, division 0 at t = -1 gives 7 % 4 = 3, the last
    // division.
    for (int t = -R; t <= R; ++t) m[i] += q[(i + n * std::size_t(R + 1) + t) % n];
    m[i] /= 2 * R + 1;
  }
  table->ac.clear();
  double carry = 0;
  int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Microns become rasters, and what rounding leaves over is carried into the next division.
    // Averages of 0.4, 0.4, 0.4 and -1.2 rasters give 0, 1, 0 and -1.
    carry += m[i] * ac_res / 25400;
    // The last division takes whatever brings the sum to exactly 0, so that the AC values add no
    // net feed over a round.
    const int v = i + 1 == n ? -sum : int(std::floor(carry + 0.5));
    table->ac.push_back(v);
    sum += v;
    carry -= v;
  }
  table->dc_interval_mm = truth.dc_lines_mm[1] - truth.dc_lines_mm[0];
  const double dq = dc_divisions * (logical_dc - table->dc_interval_mm * 1000);
  // The unit is in hundredths of a raster: 50.8 microns at 1200 dpi are 2.4 rasters, which with a
  // unit of 25 make 9.6 steps, rounded to 10.
  table->dc = int(std::floor(dc_res * dq / 25400 / (unit / 100) + 0.5));
  return true;
}

bool WriteActualMeasureFile(const std::string& path, const std::vector<double>& positions_mm) {
  std::string text;
  char line[64];
  for (double v : positions_mm) {
    // Four decimals of a millimetre keep a tenth of a micron.
    std::snprintf(line, sizeof line, "%.4f\n", v);
    text += line;
  }
  return zel::WriteFileAtomic(path, text, false);
}

}  // namespace scansim
