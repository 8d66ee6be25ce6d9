/*
 * Draws test sheets as 8-bit grey pages, with 255 as bare paper, and lists the bars it draws as
 * marks in page dots. The Draw functions share one path: StartPage sizes and whitens the page,
 * positions in millimetres or tenths become dots, and Canvas clips, paints and records. A refused
 * layout goes through Fail, which empties the chart. The functions also store the scan area in
 * millimetres, which ChartScanArea converts at the scanner's own resolution.
 */
#include "testsupport/scansim/chart.h"

#include <algorithm>
#include <cmath>

namespace scansim {
namespace {

using scancorrect::DefData;

// A page being drawn; rectangles are clipped to it.
struct Canvas {
  // Borrowed, so the chart must outlive the canvas.
  Chart* chart;
  std::int64_t w, h;

  // Paints the half-open box [x0, x1) x [y0, y1) without recording a mark; an empty or inverted
  // box paints nothing.
  void Fill(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, std::uint8_t v) {
    x0 = std::max<std::int64_t>(x0, 0);
    y0 = std::max<std::int64_t>(y0, 0);
    x1 = std::min(x1, w);
    y1 = std::min(y1, h);
    for (std::int64_t y = y0; y < y1; ++y)
      std::fill_n(&chart->page.pixels[std::size_t(y * w + x0)], std::size_t(std::max<std::int64_t>(x1 - x0, 0)), v);
  }
  // A dark bar [x0, x1) x [y0, y1), recorded as a mark.
  void Bar(ChartMark::Kind kind, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
           std::uint8_t v = 0) {
    // Clipped before recording, so that the mark describes what is on the page and not what was
    // asked for. A bar wholly off the page leaves no mark.
    x0 = std::max<std::int64_t>(x0, 0);
    y0 = std::max<std::int64_t>(y0, 0);
    x1 = std::min(x1, w);
    y1 = std::min(y1, h);
    if (x1 <= x0 || y1 <= y0) return;
    Fill(x0, y0, x1, y1, v);
    // The centre is measured between the edges: columns [10, 13) give 11.5 and a width of 3.
    chart->marks.push_back({kind, {(x0 + x1) / 2.0, (y0 + y1) / 2.0}, double(x1 - x0), double(y1 - y0)});
  }
  // A line of kLineDots dots whose middle dot is row (column) c.
  void HLine(std::int64_t c, std::int64_t x0, std::int64_t x1) {
    Bar(ChartMark::kHorizontalLine, x0, c - kLineDots / 2, x1, c - kLineDots / 2 + kLineDots);
  }
  void VLine(std::int64_t c, std::int64_t y0, std::int64_t y1) {
    Bar(ChartMark::kVerticalLine, c - kLineDots / 2, y0, c - kLineDots / 2 + kLineDots, y1);
  }
};

bool StartPage(double dpi, Chart* chart, Canvas* canvas) {
  *chart = Chart{};
  // The negated range also refuses a NaN resolution.
  if (!(dpi >= 10 && dpi <= 5000)) return false;
  chart->page.width = std::uint32_t(std::lround(kSheetWidthMm * dpi / 25.4));
  chart->page.height = std::uint32_t(std::lround(kSheetHeightMm * dpi / 25.4));
  chart->page.dpi = dpi;
  chart->page.pixels.assign(std::size_t(chart->page.width) * chart->page.height, 255);
  *canvas = Canvas{chart, chart->page.width, chart->page.height};
  return true;
}

// Drops a partly drawn page and returns false, so that callers can return its result directly.
bool Fail(Chart* chart) {
  *chart = Chart{};
  return false;
}

// A frame whose lines lie in the middle of the search bands of a box
// [x0, x1) x [y0, y1) (dots); horizontal lines across [hx0, hx1), vertical
// ones over [vy0, vy1). Gives the inner edges of the frame.
struct Frame {
  std::int64_t top, bottom, left, right;  // middle rows / columns
};

Frame FrameOf(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, std::uint32_t band_h,
              std::uint32_t band_v) {
  // The far edges are exclusive, hence the extra 1: a box over rows [100, 200) with a band of 20
  // gives top 110 and bottom 189, with ten rows outside each line.
  return {y0 + band_h / 2, y1 - 1 - band_h / 2, x0 + band_v / 2, x1 - 1 - band_v / 2};
}

}  // namespace

// Tenths of a millimetre to dots, with the fraction of dpi dropped. The added 127 is a twentieth
// of the divisor, so the result goes up only from a fraction of 0.95: 5 tenths at 600 dpi are
// 11.81 dots and give 11.
std::uint32_t TenthsToDots(std::uint32_t tenths, double dpi) {
  return std::uint32_t((std::uint64_t(tenths) * std::uint64_t(dpi) * 10 + 127) / 2540);
}

// Here 127 is half the divisor, so this rounds to the nearest dot: 3 mm at 600 dpi are 70.87 dots
// and give 71. The product is formed in 64 bits to keep it from wrapping.
std::uint32_t MmToDots(std::uint32_t mm, double dpi) {
  return std::uint32_t((std::uint64_t(mm) * std::uint64_t(dpi) * 10 + 127) / 254);
}

bool DrawCorrectionSheet(const DefData& def, std::uint32_t sheet, double dpi, Chart* chart,
                         const std::vector<double>* head_gain) {
  Canvas c{};
  if (sheet >= def.ScanCnt || sheet >= scancorrect::kMaxScans || !StartPage(dpi, chart, &c)) return Fail(chart);
  // Y_RESOLUTION divides the print-skew length further down: a length of 6000 at 1200 is 3000 rows
  // at 600 dpi.
  if (def.Y_RESOLUTION == 0) return Fail(chart);
  const std::uint32_t ax = MmToDots(def.SCAN_LEFT_TOP[sheet][0], dpi);
  const std::uint32_t ay = MmToDots(def.SCAN_LEFT_TOP[sheet][1], dpi);
  const std::uint32_t aw = MmToDots(def.SCAN_WIDTH_HEIGHT[sheet][0], dpi);
  const std::uint32_t ah = MmToDots(def.SCAN_WIDTH_HEIGHT[sheet][1], dpi);
  // The sums are made in 64 bits, so that a large offset cannot wrap round and pass the test.
  if (std::int64_t(ax) + aw > c.w || std::int64_t(ay) + ah > c.h) return Fail(chart);
  chart->area_x_mm = def.SCAN_LEFT_TOP[sheet][0];
  chart->area_y_mm = def.SCAN_LEFT_TOP[sheet][1];
  chart->area_w_mm = def.SCAN_WIDTH_HEIGHT[sheet][0];
  chart->area_h_mm = def.SCAN_WIDTH_HEIGHT[sheet][1];
  const std::uint32_t band_h = TenthsToDots(def.SIDE_LINE_SCAN_AREA, dpi);
  const std::uint32_t band_v = TenthsToDots(def.VERTICAL_LINE_SCAN_AREA, dpi);
  const Frame f = FrameOf(ax, ay, ax + aw, ay + ah, band_h, band_v);
  // The sheet's frame; the upper line is also the upper print-skew line.
  c.HLine(f.top, 0, c.w);
  // In version 0 each pattern brings its own frame below; in the others the patterns share this
  // one, so it needs its remaining three lines.
  if (def.PATTERN_VERSION != 0) {
    c.HLine(f.bottom, 0, c.w);
    c.VLine(f.left, 0, c.h);
    c.VLine(f.right, 0, c.h);
  }
  // Lower print-skew marks, one standard length below the upper line.
  const std::int64_t mark =
      f.top + std::llround(double(def.PRINTSKEW_STANDARD_LENGTH) * dpi / double(def.Y_RESOLUTION));
  const std::uint32_t fw = MmToDots(def.PRINTSKEW_TRIM_WIDTH_HEIGHT[0], dpi);
  for (const std::uint32_t left_mm : {def.PRINTSKEW_TRIM_L_LEFT, def.PRINTSKEW_TRIM_R_LEFT}) {
    const std::int64_t fx = ax + MmToDots(left_mm, dpi);
    // The mark reaches half a trim width beyond both sides of the trim window, but not out of the
    // scan area: a window at 500 with width 100 gives columns 450 to 650.
    const std::int64_t x0 = std::max<std::int64_t>(fx - fw / 2, ax);
    const std::int64_t x1 = std::min<std::int64_t>(fx + fw + fw / 2, ax + aw);
    c.Bar(ChartMark::kPrintSkewMark, x0, mark - kLineDots / 2, x1, mark - kLineDots / 2 + kLineDots);
  }
  // The patterns of this sheet.
  std::uint32_t first = 0;
  // Patterns are numbered through all sheets: with counts of 3 and 3, the second sheet starts at
  // pattern 3.
  for (std::uint32_t s = 0; s < sheet; ++s) first += def.SCAN_PATTERN_COUNT[s];
  for (std::uint32_t p = first; p < first + def.SCAN_PATTERN_COUNT[sheet]; ++p) {
    if (p >= def.InkCnt || p >= std::uint32_t(scancorrect::kMaxInks)) return Fail(chart);
    Frame pf{};
    std::int64_t inner_x = 0;
    if (def.PATTERN_VERSION == 0) {
      const std::int64_t px = ax + TenthsToDots(def.TRIMMING_LEFT_TOP[p][0], dpi);
      const std::int64_t py = ay + TenthsToDots(def.TRIMMING_LEFT_TOP[p][1], dpi);
      const std::int64_t pw = TenthsToDots(def.TRIMMING_WIDTH_HEIGHT[p][0], dpi);
      const std::int64_t ph = TenthsToDots(def.TRIMMING_WIDTH_HEIGHT[p][1], dpi);
      pf = FrameOf(px, py, px + pw, py + ph, band_h, band_v);
      // The upper and lower lines must lie more than a line's thickness apart, and the right line
      // beyond the left one.
      if (pf.bottom <= pf.top + std::int64_t(kLineDots) || pf.right <= pf.left) return Fail(chart);
      c.HLine(pf.top, px, px + pw);
      c.HLine(pf.bottom, px, px + pw);
      c.VLine(pf.left, py, py + ph);
      c.VLine(pf.right, py, py + ph);
      // The first column to the right of the left line; the band offsets count from here.
      inner_x = pf.left + kLineDots - kLineDots / 2;
    } else {
      // Between the sheet frame's lines, the rectangle's left edge (on the
      // print-scaled frame) from the left line; the frame's right line
      // bounds it.
      const std::int64_t px = f.left + TenthsToDots(def.TRIMMING_LEFT_TOP[p][0], dpi);
      const std::int64_t pw = TenthsToDots(def.TRIMMING_WIDTH_HEIGHT[p][0], dpi);
      pf = {f.top, f.bottom, px, std::min<std::int64_t>(px + pw, f.right)};
      if (pf.bottom <= pf.top + std::int64_t(kLineDots) || pf.right <= pf.left) return Fail(chart);
      inner_x = px + kLineDots - kLineDots / 2;
    }
    // The bands cover the frame's upper and lower lines (the trimming cuts
    // at their middle rows), so that the first and last rasters of the
    // trimmed pattern are band, not line; the line windows lie beside them.
    const std::int64_t y0 = pf.top - kLineDots, y1 = pf.bottom + kLineDots + 1;
    const std::uint32_t bands = std::min<std::uint32_t>(def.aPatternConcentCnt[p], scancorrect::kMaxConcents);
    for (std::uint32_t b = 0; b < bands; ++b) {
      // Printed half a millimetre wider than measured on both sides.
      const std::int64_t bleed = TenthsToDots(kBandBleedTenths, dpi);
      const std::int64_t x0 = std::max<std::int64_t>(
          inner_x + TenthsToDots(def.CONCENTRATION_START_OFFSET[b], dpi) - bleed, inner_x);
      // The limit is the right line's first column, which the exclusive edge leaves to the line.
      const std::int64_t x1 = std::min<std::int64_t>(
          inner_x + TenthsToDots(def.CONCENTRATION_END_OFFSET[b], dpi) + bleed, pf.right - kLineDots / 2);
      // Tone is darkness, the reverse of the page's grey: 200 is drawn as 55. The cap keeps the
      // subtraction within a byte.
      const double tone = std::min<std::uint32_t>(def.PATTERN_CONCENT[p][b], 255);
      c.Bar(ChartMark::kBand, x0, y0, x1, y1, std::uint8_t(255 - tone));
      // The flat band is enough without gains. A PATTERN_RASTER of 0 would also give the clamp
      // below an upper bound of -1.
      if (head_gain == nullptr || head_gain->empty() || def.PATTERN_RASTER == 0) continue;
      // Head shading per raster of the pattern frame.
      // The scaling to PATTERN_RASTER rows samples raster r at row
      // r * (rows + 1) / PATTERN_RASTER of the trimmed frame: the raster
      // is printed centred on that row.
      const double rows = double(pf.bottom - pf.top + 1);
      for (std::int64_t y = std::max<std::int64_t>(y0, 0); y < std::min<std::int64_t>(y1, c.h); ++y) {
        // Turns a page row back into its raster: with 2400 rows for 1200 rasters, row 500 belongs
        // to raster 250. Band rows outside the frame take the first or last raster.
        const double at = std::clamp(double(y - pf.top) * def.PATTERN_RASTER / rows, 0.0, def.PATTERN_RASTER - 1.0);
        const auto r = std::uint32_t(std::lround(at));
        // A gain of 0.1 darkens tone 200 to 220, which is grey 35. A gain list shorter than the
        // raster count repeats.
        const double dark = std::clamp(tone * (1 + (*head_gain)[r % head_gain->size()]), 0.0, 255.0);
        // Fill and not Bar, since the whole band already has its one mark.
        c.Fill(std::max<std::int64_t>(x0, 0), y, std::min<std::int64_t>(x1, c.w), y + 1,
               std::uint8_t(std::lround(255 - dark)));
      }
    }
  }
  return true;
}

bool DrawScaleSheet(const DefData& def, double dpi, Chart* chart) {
  Canvas c{};
  if (def.LOCATION_SCALE_RES == 0 || !StartPage(dpi, chart, &c)) return Fail(chart);
  const std::int64_t ax = MmToDots(def.LOCATION_SCAN_X, dpi), ay = MmToDots(def.LOCATION_SCAN_Y, dpi);
  const std::int64_t aw = MmToDots(def.LOCATION_SCAN_W, dpi), ah = MmToDots(def.LOCATION_SCAN_H, dpi);
  if (ax + aw > c.w || ay + ah > c.h) return Fail(chart);
  chart->area_x_mm = def.LOCATION_SCAN_X;
  chart->area_y_mm = def.LOCATION_SCAN_Y;
  chart->area_w_mm = def.LOCATION_SCAN_W;
  chart->area_h_mm = def.LOCATION_SCAN_H;
  const double step = dpi / double(def.LOCATION_SCALE_RES);
  // Ticks closer than two line widths would leave gaps narrower than the lines themselves.
  if (step < 2.0 * kLineDots) return Fail(chart);
  const std::int64_t len = TenthsToDots(def.LOCATION_SCALE_W, dpi);
  const std::int64_t x0 = ax + (aw - len) / 2;
  for (std::uint32_t i = 0;; ++i) {
    // Computed from i rather than by adding up, so rounding errors do not build up down the scale.
    const double centre = double(ay) + step / 2 + i * step;
    // A tick needs its whole step inside the area: a step of 24 in a height of 100 puts centres at
    // 12, 36, 60 and 84 and stops before 108.
    if (centre + step / 2 > double(ay + ah)) break;
    const std::int64_t y0 = std::llround(centre - kLineDots / 2.0);
    c.Bar(ChartMark::kTick, x0, y0, x0 + len, y0 + kLineDots);
  }
  return true;
}

bool DrawCheckChart(const scancorrect::ChkData& chk, double dpi, Chart* chart, const CheckPrint* print) {
  Canvas c{};
  if (chk.PRINT_RES_Y == 0 || chk.RASTER_ALL == 0 || !StartPage(dpi, chart, &c)) return Fail(chart);
  chart->area_w_mm = std::uint32_t(kSheetWidthMm);
  chart->area_h_mm = std::uint32_t(kSheetHeightMm);
  const std::uint32_t band_h = TenthsToDots(chk.HORZ_LINE_Y_AREA, dpi);
  const std::uint32_t band_v = TenthsToDots(chk.VERT_LINE_X_AREA, dpi);
  // The distance between the frame's lines comes from the raster count, not from the field's
  // height; the test on bottom below makes sure that it fits.
  const std::int64_t rows = std::llround(double(chk.RASTER_ALL) * dpi / double(chk.PRINT_RES_Y));
  const std::int64_t margin = MmToDots(2, dpi);
  // Field 0 is the uncorrected print and field 1 the corrected one; the same index picks the
  // gains.
  for (int field = 0; field < 2; ++field) {
    const std::uint32_t* at = field == 0 ? chk.NOCORRECT_XY : chk.CORRECTED_XY;
    const std::int64_t fx = MmToDots(at[0], dpi), fy = MmToDots(at[1], dpi);
    const std::int64_t fw = MmToDots(chk.WIDTH_HEIGHT[0], dpi), fh = MmToDots(chk.WIDTH_HEIGHT[1], dpi);
    if (fx + fw > c.w || fy + fh > c.h) return Fail(chart);
    const std::int64_t top = fy + band_h / 2, bottom = top + rows;
    const std::int64_t left = fx + band_v / 2, right = fx + fw - 1 - band_v / 2;
    if (bottom >= fy + fh || right <= left) return Fail(chart);
    c.HLine(top, fx, fx + fw);
    c.HLine(bottom, fx, fx + fw);
    c.VLine(left, top, bottom + 1);
    c.VLine(right, top, bottom + 1);
    // Bands over the frame's upper and lower lines, so that the first and
    // last rasters of the trimmed frame are band.
    const std::int64_t y0 = top - kLineDots, y1 = bottom + kLineDots + 1;
    const std::uint32_t inks = std::min<std::uint32_t>(chk.CHECK_INK_CNT, scancorrect::kMaxInks);
    // One pass more than there are inks: with 6 inks, n = 6 is the composite band, which has its
    // own offsets and must not index the ink table.
    for (std::uint32_t n = 0; n <= inks; ++n) {
      const bool composite = n == inks;
      const std::uint32_t* se = composite ? chk.OFFSET_CMP_START_END : chk.OFFSET_START_END[n];
      // Widened by the margin on both sides, but kept a line's thickness away from the middle of
      // the frame's side lines.
      const std::int64_t x0 = std::max<std::int64_t>(left + MmToDots(se[0], dpi) - margin, left + kLineDots);
      const std::int64_t x1 = std::min<std::int64_t>(left + MmToDots(se[1], dpi) + margin, right - kLineDots);
      // Tone rises by 12 from ink to ink, so the third is 24 darker than the first.
      const double tone = composite ? kCheckCompositeTone : kCheckInkTone + 12.0 * n;
      c.Bar(ChartMark::kBand, x0, y0, x1, y1, std::uint8_t(std::lround(255 - tone)));
      const std::vector<double>* gain = nullptr;
      if (print != nullptr) gain = composite ? &print->composite_gain[field] : &print->gain[field];
      if (gain == nullptr || gain->empty()) continue;
      for (std::int64_t y = std::max<std::int64_t>(y0, 0); y < std::min<std::int64_t>(y1, c.h); ++y) {
        // Unlike in DrawCorrectionSheet, the raster position is cut to a whole number when it
        // indexes the gains, not rounded.
        const double r = std::clamp(double(y - top) * chk.RASTER_ALL / double(rows + 1), 0.0, chk.RASTER_ALL - 1.0);
        const double dark = std::clamp(tone * (1 + (*gain)[std::size_t(r) % gain->size()]), 0.0, 255.0);
        c.Fill(std::max<std::int64_t>(x0, 0), y, std::min<std::int64_t>(x1, c.w), y + 1,
               std::uint8_t(std::lround(255 - dark)));
      }
    }
  }
  return true;
}

bool DrawIdChart(const scancorrect::RidData& rid, const std::string& id, double dpi, Chart* chart) {
  Canvas c{};
  if (id.empty() || !StartPage(dpi, chart, &c)) return Fail(chart);
  chart->area_w_mm = std::uint32_t(kSheetWidthMm);
  chart->area_h_mm = std::uint32_t(kSheetHeightMm);
  struct Area {
    const std::uint32_t *xy, *wh, *trim_xy, *trim_wh;
  };
  // The same id is drawn in both areas, each with its own cell width.
  for (const Area a : {Area{rid.CORRECT_SCAN_XY, rid.CORRECT_SCAN_WH, rid.CORRECT_TRIM_XY, rid.CORRECT_TRIM_WH},
                       Area{rid.CHECK_SCAN_XY, rid.CHECK_SCAN_WH, rid.CHECK_TRIM_XY, rid.CHECK_TRIM_WH}}) {
    const std::int64_t x = MmToDots(a.xy[0], dpi), y = MmToDots(a.xy[1], dpi);
    const std::int64_t w = MmToDots(a.wh[0], dpi), h = MmToDots(a.wh[1], dpi);
    if (x + w > c.w || y + h > c.h) return Fail(chart);
    // The straightening line half way above the trim area, across the area.
    c.HLine(y + MmToDots(a.trim_xy[1], dpi) / 2, x, x + w);
    const std::int64_t tx = x + MmToDots(a.trim_xy[0], dpi), ty = y + MmToDots(a.trim_xy[1], dpi);
    const std::int64_t tw = MmToDots(a.trim_wh[0], dpi), th = MmToDots(a.trim_wh[1], dpi);
    const std::int64_t bits = std::int64_t(id.size()) * 8;
    // Whole dots per bit; the rest stays white at the right. An id of 12 characters in 1000 dots
    // gets 96 cells of 10 and leaves 40 over.
    const std::int64_t cell = tw / bits;
    if (cell < 1) return Fail(chart);
    for (std::int64_t b = 0; b < bits; ++b) {
      const unsigned char ch = static_cast<unsigned char>(id[std::size_t(b / 8)]);
      // The highest bit comes first and zero bits stay white: 'A' (0x41) darkens cells 1 and 7.
      // Adjoining ones touch on the page but remain separate marks.
      if ((ch >> (7 - b % 8)) & 1) c.Bar(ChartMark::kIdCell, tx + b * cell, ty, tx + (b + 1) * cell, ty + th);
    }
  }
  return true;
}

ScanArea ChartScanArea(const Chart& chart, ScanDpi scan_dpi) {
  const auto px = [](std::uint32_t mm, double dpi) { return std::int32_t(MmToDots(mm, dpi)); };
  ScanArea a;
  // Position and size are converted separately, so the size in dots does not depend on the
  // position: 1 mm and 1 mm at 600 dpi end at 24 + 24 = 48, while 2 mm converted at once would
  // give 47.
  a.left = px(chart.area_x_mm, scan_dpi.x);
  a.top = px(chart.area_y_mm, scan_dpi.y);
  a.right = a.left + px(chart.area_w_mm, scan_dpi.x);
  a.bottom = a.top + px(chart.area_h_mm, scan_dpi.y);
  return a;
}

}  // namespace scansim
