#pragma once
// A calibration chart as texts: the gradation file of paper and 32 levels
// per ink, and Lab files of a simulated printer whose inks follow a dot gain
// g (coverage c' = c + g c (1 - c), mixed with paper in XYZ, Lab under D50).
#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "calibration/calibbuilder/tests/calib_work.h"
#include "calibration/datafiles/printer_base_info.h"

namespace calibtest {

constexpr double kPaperLab[3] = {95.0, 0.5, -2.5};

// One patch: the ink (-1 paper) and its level.
struct Patch {
  int ink;
  int level;
};

inline std::vector<Patch> HostChart() {
  std::vector<Patch> chart = {{-1, 0}};
  for (int ink = 0; ink < 6; ++ink)
    for (int l : HostLevels()) chart.push_back({ink, l});
  return chart;
}

// The colour of `share` of b over a, mixed in XYZ.
inline void MixLab(const double a[3], const double b[3], double share, double out[3]) {
  cmsCIELab la{a[0], a[1], a[2]}, lb{b[0], b[1], b[2]};
  cmsCIEXYZ xa, xb;
  cmsLab2XYZ(cmsD50_XYZ(), &xa, &la);
  cmsLab2XYZ(cmsD50_XYZ(), &xb, &lb);
  cmsCIEXYZ x{xa.X + (xb.X - xa.X) * share, xa.Y + (xb.Y - xa.Y) * share, xa.Z + (xb.Z - xa.Z) * share};
  cmsCIELab l;
  cmsXYZ2Lab(cmsD50_XYZ(), &l, &x);
  out[0] = l.L;
  out[1] = l.a;
  out[2] = l.b;
}

inline void PrintLab(double gain, int ink, double level, double out[3]) {
  if (ink < 0 || level <= 0) {
    std::copy(kPaperLab, kPaperLab + 3, out);
    return;
  }
  double solid[16][3];
  CHeronPBInfo().GetInkLabTargets(solid, 16);
  const double c = std::clamp(level / 255.0, 0.0, 1.0);
  MixLab(kPaperLab, solid[ink], c + gain * c * (1 - c), out);
}

inline std::string GradationText(const std::vector<Patch>& chart, int inks = 6) {
  static const char* const names[] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K", "CMYK_lc", "CMYK_lm"};
  std::string s = "NUMBER_OF_SETS\t" + std::to_string(chart.size()) + "\nINK_NUM\t" + std::to_string(inks) +
                  "\nBEGIN_DATA_FORMAT\n";
  for (int i = 0; i < inks; ++i) s += std::string(i ? "\t" : "") + names[i];
  s += "\nEND_DATA_FORMAT\nBEGIN_DATA\n";
  for (const Patch& p : chart) {
    for (int i = 0; i < inks; ++i) s += std::string(i ? "\t" : "") + std::to_string(p.ink == i ? p.level : 0);
    s += "\n";
  }
  return s + "END_DATA\n";
}

// The Lab file of a chart; level_of gives the level actually printed.
inline std::string LabText(const std::vector<Patch>& chart, double gain,
                           const std::function<double(const Patch&)>& level_of = {}) {
  std::string s = "NUMBER_OF_SETS\t" + std::to_string(chart.size()) +
                  "\nBEGIN_DATA_FORMAT\nSampleID\tLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n";
  int id = 1;
  for (const Patch& p : chart) {
    double lab[3];
    PrintLab(gain, p.ink, level_of ? level_of(p) : p.level, lab);
    char line[128];
    std::snprintf(line, sizeof line, "%d\t%.4f\t%.4f\t%.4f\n", id++, lab[0], lab[1], lab[2]);
    s += line;
  }
  return s + "END_DATA\n";
}

}  // namespace calibtest
