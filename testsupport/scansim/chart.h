#pragma once
// The printed charts of the scan simulator, drawn from the chart definition
// keys of a parameter set at a print resolution. A chart is an A4 page
// (210 x 297 mm, rows from the top, white paper) of the given dots per
// inch; every length of the keys is converted to print dots with the
// analysis' own rounding ((v * dpi * 10 + 127) / 2540 for tenths of a
// millimetre, (v * dpi * 10 + 127) / 254 for millimetres). Ruled lines,
// ticks and marks are kLineDots dots thick and pure black.
//
// Correction sheet s (scan area at SCAN_s_LEFT_TOP, SCAN_s_WIDTH_HEIGHT):
//   - the ruled-line frame: a horizontal line across the whole sheet in the
//     middle of the top and of the bottom SIDE_LINE_SCAN_AREA band of the
//     scan area, a vertical line over the whole sheet in the middle of the
//     left and of the right VERTICAL_LINE_SCAN_AREA band;
//   - the lower print-skew marks: below the upper frame line by
//     PRINTSKEW_STANDARD_LENGTH rasters of Y_RESOLUTION, one per field
//     (PRINTSKEW_TRIM_L_LEFT / _R_LEFT, PRINTSKEW_TRIM_WIDTH_HEIGHT wide,
//     reaching a field's half width further on both sides, within the scan
//     area);
//   - per pattern p of the sheet the PATTERN_CONCENT_p_CNT density bands at
//     grey level 255 - PATTERN_CONCENT_p[b], band b from
//     CONCENTRATION_b_START_OFFSET to CONCENTRATION_b_END_OFFSET from the
//     pattern's left edge, printed kBandBleedTenths wider on both sides
//     (measuring windows lie inside the printed bands). PATTERN_VERSION 0: the pattern is its
//     TRIMMING_p_LEFT_TOP / TRIMMING_p_WIDTH_HEIGHT rectangle of the scan
//     area with a frame of its own (as above, within the rectangle), its left
//     edge the frame's inner edge, the bands over the rows between the
//     pattern's frame lines. PATTERN_VERSION 1: the pattern stands between
//     the sheet frame's lines, its left edge TRIMMING_p_LEFT_TOP's left value
//     right of the left line, its width TRIMMING_p_WIDTH_HEIGHT's first value
//     (within the frame); the heights are the frame's. The bands cover the
//     frame lines they cross.
// Scale sheet: LOCATION_SCAN_X/Y/W/H (millimetres) is the scanned area; a
//   column of ticks LOCATION_SCALE_W long, centred across the area, one
//   every 1/LOCATION_SCALE_RES inch, the first half a step below the area's
//   top, the last at least half a step above its bottom.
// Check chart: the no-correct and the corrected field (NOCORRECT_XY,
//   CORRECTED_XY, WIDTH_HEIGHT in millimetres), each with a frame whose
//   upper line lies in the middle of the HORZ_LINE_Y_AREA band, whose lower
//   line lies RASTER_ALL rasters (PRINT_RES_Y) below it and whose side lines
//   lie in the middle of the VERT_LINE_X_AREA bands; beside each other in
//   the frame the CHECK_INK_CNT single-ink bands and the composite band,
//   over the frame's height, each reaching 2 mm beyond its measuring columns
//   (OFFSET_n_START_END, OFFSET_CMP_START_END in millimetres from the left
//   line) on both sides; with a print, the darkness of raster r of a field
//   multiplied by 1 + gain[r % size].
// ID chart: per ID area (correct and check, *_SCAN_XY / *_SCAN_WH in
//   millimetres) a horizontal line across the area half way between its top
//   and the trim area, and the ID text in the trim area as one row of bit
//   cells (8 per character, highest bit first, black for 1).
#include <cstdint>
#include <string>
#include <vector>

#include "scancorrect/chartscanner/param_file.h"
#include "testsupport/scansim/scan_model.h"

namespace scansim {

inline constexpr std::uint32_t kLineDots = 3;
// How far a density band reaches beyond its measuring window on each side
// (tenths of a millimetre).
inline constexpr std::uint32_t kBandBleedTenths = 5;
inline constexpr double kSheetWidthMm = 210;
inline constexpr double kSheetHeightMm = 297;

// A dark bar of the chart in page pixels (centre of pixel i at i + 0.5).
struct ChartMark {
  enum Kind { kHorizontalLine, kVerticalLine, kPrintSkewMark, kTick, kBand, kIdCell } kind;
  Point centre;
  double width;  // extent across x and y
  double height;
};

struct Chart {
  GreyPage page;
  std::vector<ChartMark> marks;
  // The chart's scan area on the page, in millimetres (whole page for the
  // check and ID charts).
  std::uint32_t area_x_mm = 0, area_y_mm = 0, area_w_mm = 0, area_h_mm = 0;
};

// Print dots of a length in tenths of a millimetre / in millimetres.
std::uint32_t TenthsToDots(std::uint32_t tenths, double dpi);
std::uint32_t MmToDots(std::uint32_t mm, double dpi);

// False (chart empty) when the keys put a part outside the sheet or the
// sheet index is not below SCAN_COUNT.
// A band's tone is its ink amount: grey 255 - tone. With head_gain, the
// darkness of raster r of a pattern (PATTERN_RASTER rasters from the middle
// row of its frame's upper line to that of the lower line) is multiplied
// by 1 + head_gain[r % size].
bool DrawCorrectionSheet(const scancorrect::DefData& def, std::uint32_t sheet, double dpi, Chart* chart,
                         const std::vector<double>* head_gain = nullptr);
bool DrawScaleSheet(const scancorrect::DefData& def, double dpi, Chart* chart);
// The check chart's print: per field (0 no-correct, 1 corrected) the gain
// of the single-ink bands and of the composite band per raster (empty: no
// shading).
struct CheckPrint {
  std::vector<double> gain[2];
  std::vector<double> composite_gain[2];
};
inline constexpr double kCheckInkTone = 96;  // band n: + 12 n
inline constexpr double kCheckCompositeTone = 150;
bool DrawCheckChart(const scancorrect::ChkData& chk, double dpi, Chart* chart, const CheckPrint* print = nullptr);
bool DrawIdChart(const scancorrect::RidData& rid, const std::string& id, double dpi, Chart* chart);

// The scan area of a chart on the bed (page at the bed's origin) at the
// scan resolution, as the scanner access computes it from millimetres.
ScanArea ChartScanArea(const Chart& chart, ScanDpi scan_dpi);

}  // namespace scansim
