#pragma once
// A printed-chart simulator: what an instrument would read from a chart
// printed by a known printer. It stands for paper on an instrument in the
// tests of the measurement bridge (test support, never shipped).
//
// The printer model, per wavelength (36 values, 380 to 730 nm, 10 nm):
//   - paper reflectance paper(l);
//   - one transmittance spectrum T_i(l) per ink (C, M, Y, K, lc, lm);
//   - dot gain per ink: c' = c + g c (1 - c), c the ink value / 255;
//   - inks as halftone layers: R(l) = paper(l) * prod_i (1 - c'_i (1 - T_i(l))).
// The nominal spectra were fitted so that paper and solids land on the
// paper white (96.56, -1.08, -0.61) and near the solid colours of the
// printer's ink table under D50 and the 2 degree observer; light cyan and
// light magenta cannot reach their table's lightness with that chroma and
// come as near as a single layer can.
//
// A model file (ini text) changes the nominal printer:
//   [Model]
//   DotGain=g_C,g_M,g_Y,g_K,g_lc,g_lm   (default 0.10 each)
//   Density=d_C,...                      (T_i is raised to d_i; default 1)
//   Correction=<path of a correction file applied to the ink values first>
#include <array>
#include <string>
#include <vector>

namespace zel::chartsim {

constexpr int kBands = 36;
constexpr int kInks = 6;
using Spectrum = std::array<float, kBands>;

struct PrinterModel {
  Spectrum paper{};
  std::array<Spectrum, kInks> inks{};
  std::array<double, kInks> dot_gain{};
  std::array<double, kInks> density{};
  // Per ink (ink order) the 256 levels of a correction file; empty: none.
  std::vector<std::array<double, 256>> correction;
};

// The nominal printer.
PrinterModel NominalPrinter();
// The nominal printer changed by a model file; false when it cannot be read.
bool LoadModel(const std::string& path, PrinterModel* model, std::string* error);

// Reflectance of a patch of ink values 0 to 255 (ink order).
Spectrum Reflectance(const PrinterModel& model, const double (&inks)[kInks]);
// Its D50, 2 degree L*, a*, b*.
std::array<double, 3> LabOf(const Spectrum& spectrum);

}  // namespace zel::chartsim
