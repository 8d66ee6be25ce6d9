#pragma once
// ShadeMapper's correction chart as the printer prints it, drawn from the
// keys of a correction file of the parameter set: the base scales (lines
// at the base pitch from the level of the target's skew line on), the
// target's skew line and bottom line, the AC stack (divisions x repeats + 1
// lines at the logical AC interval, centred in the profile area) and the
// DC stack (two lines at the logical DC interval, centred in the first DC
// part's area). Every line reaches overhang_mm beyond the cut-out or the
// parts it is measured in, on both sides; a stack's lines run once across
// all its parts. The page's top is the scan area's top; its left lies LEFT
// before the scan area. Lines are drawn with their exact coverage of each
// pixel row, so their centres are known to a fraction of a pixel.
#include <string>
#include <vector>

#include "testsupport/scansim/print_model.h"
#include "testsupport/scansim/scan_model.h"

namespace scanparams {
class ParamSetFile;
}

namespace scansim {

struct ShmChartOptions {
  double page_dpi = 720;
  double line_width_mm = 0.25;
  std::uint8_t ink = 20;  // grey of a printed line
  // How far a line runs on beyond its measuring windows, so that a sheet
  // laid a few millimetres off keeps the windows on it.
  double overhang_mm = 8.5;
  // Base-scale line k lies base_deviation_mm * sin(k) off its nominal place
  // (the scale as measured differs from its drawing).
  double base_deviation_mm = 0.02;
  // The printer's paper feed (rasters at page_dpi): the target's lines are
  // printed displaced by its feed shift; the base scales are not printed.
  PrintModel print;
};

// Where the lines were drawn, in millimetres from the page's top.
struct ShmChartTruth {
  std::vector<double> base_lines_mm;  // the same on both scales
  std::vector<double> ac_lines_mm;    // as printed, the same on every AC part
  std::vector<double> dc_lines_mm;    // as printed, the same on every DC part
  double target_skew_line_mm = 0;
  double target_bottom_line_mm = 0;
  double scan_left_mm = 0;  // the scan area's left edge on the page
};

// False with a message when a key is missing or the chart does not fit.
bool DrawShmChart(const scanparams::ParamSetFile& correction, const ShmChartOptions& options, GreyPage* page,
                  ShmChartTruth* truth, std::string* error);

// A paper-feed error: every division fed dc_rasters too far (so division i
// lies i * dc_rasters low) plus a sine of amplitude_rasters with a period of
// period divisions; division_rows rasters a division, divisions entries.
PrintModel ShmFeedError(std::uint32_t division_rows, double dc_rasters, double amplitude_rasters, double period,
                        std::size_t divisions);

// The table the correction calculation gives on lines exactly where the
// truth puts them (every part alike): AC values per division, the DC value
// and the mean DC interval (mm). False when a key is missing.
struct ShmTruthTable {
  std::vector<int> ac;
  int dc = 0;
  double dc_interval_mm = 0;
};
bool ShmTruthValues(const scanparams::ParamSetFile& correction, const ShmChartTruth& truth, ShmTruthTable* table);

// The actual measurement file: one position (mm) a line.
bool WriteActualMeasureFile(const std::string& path, const std::vector<double>& positions_mm);

}  // namespace scansim
