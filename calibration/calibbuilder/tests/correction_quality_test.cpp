// The correction tables against a simulated printer: each ink's colour runs
// from paper white to the solid colour of the printer base information along
// a tone response with dot gain g (coverage c' = c + g c (1 - c), mixed in
// XYZ, Lab under D50). The targets come from the printer at g = 0.15; the
// ramps of 33 levels from a darker printer (g = 0.30) and from a lighter one
// (g = 0.05 with a weaker solid). Each input level is printed through the
// finished table and compared with its target by CIEDE2000 (LittleCMS), beside
// a reference made in the same run by piecewise-linear inversion of the same
// 33 measured samples.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "calibration/calibbuilder/correction_curves.h"
#include "calibration/calibbuilder/curve_interpolation.h"
#include "calibration/calibbuilder/tests/calib_chart.h"
#include "calibration/calibbuilder/tests/calib_work.h"
#include "calibration/datafiles/printer_base_info.h"

namespace {

constexpr double kPaper[3] = {95.0, 0.5, -2.5};

struct Printer {
  double gain;
  double strength;  // share of the solid colour at full coverage
};

// Coverage of a (fractional) level on a printer.
double Coverage(const Printer& p, double level) {
  const double c = std::clamp(level / 255.0, 0.0, 1.0);
  return p.strength * (c + p.gain * c * (1 - c));
}

void Print(const Printer& p, int ink, double level, double out[3]) {
  double solid[16][3];
  CHeronPBInfo().GetInkLabTargets(solid, 16);
  if (ink < 0) {
    std::copy(kPaper, kPaper + 3, out);
    return;
  }
  calibtest::MixLab(kPaper, solid[ink], Coverage(p, level), out);
}

double DeltaE2000(const double a[3], const double b[3]) {
  cmsCIELab la{a[0], a[1], a[2]}, lb{b[0], b[1], b[2]};
  return cmsCIE2000DeltaE(&la, &lb, 1, 1, 1);
}

// Piecewise-linear inversion of the measured samples: for each level, the
// position (in sixteenths) whose linearly interpolated measured colour is
// nearest to the linearly interpolated target colour.
std::vector<int> LinearReference(const std::vector<int>& levels, const Printer& target, const Printer& measured,
                                 int ink) {
  std::vector<double> x = {0};
  for (int l : levels) x.push_back(l);
  auto lerp = [&](const Printer& p, double pos, double out[3]) {
    const double v = pos / 16.0;
    std::size_t k = 1;
    while (k + 1 < x.size() && x[k] < v) ++k;
    double a[3], b[3];
    Print(p, k == 1 ? -1 : ink, x[k - 1], a);
    Print(p, ink, x[k], b);
    const double f = std::clamp((v - x[k - 1]) / (x[k] - x[k - 1]), 0.0, 1.0);
    for (int c = 0; c < 3; ++c) out[c] = a[c] + (b[c] - a[c]) * f;
  };
  std::vector<double> m(3 * 4096);
  for (int pos = 0; pos < 4096; ++pos) lerp(measured, pos, &m[3 * pos]);
  std::vector<int> table(256);
  for (int j = 0; j < 256; ++j) {
    double t[3];
    lerp(target, 16.0 * j, t);
    double best = 1e300;
    for (int pos = 0; pos <= 4080; ++pos) {
      const double d = std::pow(m[3 * pos] - t[0], 2) + std::pow(m[3 * pos + 1] - t[1], 2) +
                       std::pow(m[3 * pos + 2] - t[2], 2);
      if (d < best) {
        best = d;
        table[j] = pos;
      }
    }
  }
  return table;
}

struct Figures {
  double max = 0, mean = 0;
};

// Prints every level through a table on the measured printer; levels whose
// target the printer cannot reach are left out.
Figures Compare(const std::vector<int>& table, const Printer& target, const Printer& measured, int ink) {
  Figures f;
  int count = 0;
  for (int j = 0; j < 256; ++j) {
    if (Coverage(target, j) > Coverage(measured, 255) + 1e-12) continue;
    double want[3], got[3];
    Print(target, j == 0 ? -1 : ink, j, want);
    Print(measured, ink, table[j] / 16.0, got);
    const double d = DeltaE2000(want, got);
    f.max = std::max(f.max, d);
    f.mean += d;
    ++count;
  }
  f.mean /= std::max(count, 1);
  return f;
}

void RunPrinters(const Printer& target, const Printer& measured, const char* name) {
  const auto levels = calibtest::HostLevels();
  auto t = [&](int ink, int level, double out[3]) { Print(target, ink, level, out); };
  auto m = [&](int ink, int level, double out[3]) { Print(measured, ink, level, out); };
  const CBWorkRecord w = calibtest::MakeWork(levels, t, m);
  std::vector<std::uint16_t> tables(6 * 256);
  const std::int32_t ids[6] = {1, 2, 3, 0, 4, 5};
  ASSERT_EQ(BuildCorrectionTables(w, ids, tables.data(), tables.size() * 2), 0);
  static const char* kInk[6] = {"C", "M", "Y", "K", "lc", "lm"};
  for (int ink = 0; ink < 6; ++ink) {
    const std::vector<int> table(tables.begin() + ink * 256, tables.begin() + ink * 256 + 256);
    const Figures got = Compare(table, target, measured, ink);
    const Figures ref = Compare(LinearReference(levels, target, measured, ink), target, measured, ink);
    std::printf("%s %-2s max %.3f mean %.3f  linear reference max %.3f mean %.3f\n", name, kInk[ink], got.max,
                got.mean, ref.max, ref.mean);
    EXPECT_LE(got.max, 1.0) << name << " ink " << kInk[ink];
    EXPECT_LE(got.mean, ref.mean + 0.2) << name << " ink " << kInk[ink];
  }
}

TEST(CorrectionQuality, DarkerPrinter) { RunPrinters({0.15, 1.0}, {0.30, 1.0}, "darker"); }

TEST(CorrectionQuality, LighterPrinterWithAWeakerSolid) { RunPrinters({0.15, 1.0}, {0.05, 0.9}, "lighter"); }

}  // namespace
