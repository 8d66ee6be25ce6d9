/*
 * Predicts the spectrum and Lab of a patch from its six ink values. NominalPrinter builds a model
 * from the constant tables, and LoadModel starts from that model and overrides parts of it from a
 * text file. Reflectance then multiplies the paper spectrum by one attenuation factor per ink and
 * band, and LabOf converts the result. The functions keep no state between calls, so one filled
 * model serves any number of patches.
 */
#include "calibration/chartsim/printer_model.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "calibration/calibbuilder/calib_file.h"
#include "calibration/meterbridge/color_converter.h"
#include "platform/text.h"

namespace zel::chartsim {
namespace {

// Fitted nominal spectra (see the header).
constexpr float kPaper[kBands] = {
    0.9566, 0.9538, 0.9497, 0.9425, 0.9315, 0.9195, 0.9127, 0.9147, 0.9220,
    0.9283, 0.9307, 0.9301, 0.9281, 0.9259, 0.9235, 0.9211, 0.9187, 0.9164,
    0.9140, 0.9116, 0.9093, 0.9069, 0.9045, 0.9021, 0.8998, 0.8974, 0.8950,
    0.8926, 0.8903, 0.8879, 0.8855, 0.8831, 0.8808, 0.8784, 0.8760, 0.8737};
// Rows follow the ink order C, M, Y, K, lc, lm, which dot_gain, density and correction share;
// reordering one means reordering them all. An entry of 1.0 leaves the paper unchanged in that
// band.
constexpr float kInkSpectra[kInks][kBands] = {
    {0.8680, 0.7800, 0.6805, 0.5907, 0.5294, 0.5070, 0.5260, 0.5817, 0.6605,
    0.7384, 0.7861, 0.7801, 0.7093, 0.5777, 0.4095, 0.2482, 0.1321, 0.0672,
    0.0366, 0.0229, 0.0166, 0.0136, 0.0121, 0.0113, 0.0109, 0.0106, 0.0105,
    0.0104, 0.0104, 0.0104, 0.0104, 0.0104, 0.0104, 0.0104, 0.0104, 0.0104},
    {0.8705, 0.7386, 0.5804, 0.4433, 0.3511, 0.2911, 0.2332, 0.1597, 0.0863,
    0.0370, 0.0137, 0.0049, 0.0020, 0.0011, 0.0008, 0.0009, 0.0016, 0.0036,
    0.0097, 0.0274, 0.0721, 0.1630, 0.3075, 0.4852, 0.6583, 0.7962, 0.8894,
    0.9448, 0.9744, 0.9889, 0.9955, 0.9983, 0.9994, 0.9998, 0.9999, 1.0000},
    {0.0086, 0.0086, 0.0086, 0.0087, 0.0088, 0.0089, 0.0093, 0.0100, 0.0116,
    0.0152, 0.0243, 0.0481, 0.1098, 0.2400, 0.4325, 0.6275, 0.7737, 0.8639,
    0.9137, 0.9396, 0.9527, 0.9592, 0.9624, 0.9640, 0.9648, 0.9652, 0.9654,
    0.9655, 0.9655, 0.9655, 0.9655, 0.9655, 0.9656, 0.9656, 0.9656, 0.9656},
    {0.0104, 0.0099, 0.0094, 0.0089, 0.0084, 0.0080, 0.0076, 0.0072, 0.0068,
    0.0065, 0.0061, 0.0058, 0.0055, 0.0052, 0.0050, 0.0047, 0.0045, 0.0042,
    0.0040, 0.0038, 0.0036, 0.0034, 0.0032, 0.0031, 0.0029, 0.0028, 0.0026,
    0.0025, 0.0023, 0.0022, 0.0021, 0.0020, 0.0019, 0.0018, 0.0017, 0.0016},
    {1.0000, 1.0000, 1.0000, 1.0000, 1.0000, 1.0000, 1.0000, 1.0000, 1.0000,
    1.0000, 1.0000, 1.0000, 1.0000, 1.0000, 0.9977, 0.9053, 0.3444, 0.1851,
    0.1781, 0.1779, 0.1779, 0.1779, 0.1779, 0.1779, 0.1779, 0.1779, 0.1779,
    0.1779, 0.1779, 0.1779, 0.1779, 0.1779, 0.1779, 0.1779, 0.1779, 0.1779},
    {1.0000, 1.0000, 1.0000, 1.0000, 1.0000, 0.9889, 0.7810, 0.5255, 0.2916,
    0.1332, 0.0539, 0.0226, 0.0121, 0.0099, 0.0131, 0.0259, 0.0630, 0.1526,
    0.3173, 0.5329, 0.7335, 0.8719, 0.9470, 0.9808, 0.9938, 0.9982, 0.9995,
    0.9999, 1.0000, 1.0000, 1.0000, 1.0000, 1.0000, 1.0000, 1.0000, 1.0000},
};

// Succeeds with exactly kInks numbers. Items are stored as they are read, so a list of two returns
// false after the first two entries of out have changed.
bool ParseList(const std::string& text, std::array<double, kInks>* out) {
  std::stringstream in(text);
  std::string item;
  int i = 0;
  while (std::getline(in, item, ',')) {
    // Tested before the store, so that a seventh item cannot land behind the array.
    if (i >= kInks) return false;
    // std::stod throws for an item without a number and for one out of range; both make the list
    // bad.
    try {
      (*out)[i++] = std::stod(item);
    } catch (...) {
      return false;
    }
  }
  return i == kInks;
}

}  // namespace

PrinterModel NominalPrinter() {
  PrinterModel m;
  std::copy(kPaper, kPaper + kBands, m.paper.begin());
  for (int i = 0; i < kInks; ++i) std::copy(kInkSpectra[i], kInkSpectra[i] + kBands, m.inks[i].begin());
  m.dot_gain.fill(0.10);
  m.density.fill(1.0);
  return m;
}

// The nominal values are set before the file is opened, so keys absent from the file keep them.
// After a failure the model can be partly changed. Lines without "=" (such as the section line)
// and unknown keys are skipped; keys must match exactly, so a blank before "=" makes a key
// unknown.
bool LoadModel(const std::string& path, PrinterModel* model, std::string* error) {
  *model = NominalPrinter();
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    // With CRLF line ends the "\r" stays on the line and would become part of the correction path.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "DotGain") {
      // The comma operator stores the message first and then yields false as the result.
      if (!ParseList(value, &model->dot_gain)) return *error = "bad DotGain", false;
    } else if (key == "Density") {
      if (!ParseList(value, &model->density)) return *error = "bad Density", false;
    } else if (key == "Correction") {
      // Tables by channel identifier (C 1, M 2, Y 3, K 0, lc 4, lm 5), in
      // sixteenths of a level.
      CCalibFile file;
      if (file.Load(value) != 0) return *error = "cannot read correction " + value, false;
      constexpr std::int32_t kIds[kInks] = {1, 2, 3, 0, 4, 5};
      // Once the list has its six entries, Reflectance applies the tables; a missing ink table
      // leaves zeros in the entries not yet filled.
      model->correction.assign(kInks, {});
      for (int i = 0; i < kInks; ++i) {
        std::uint16_t table[256];
        if (file.GetTable(kIds[i], 256, table) != 0) return *error = "correction without ink table", false;
        // The division keeps fractions of a level: 2048 becomes 128.0 and 2056 becomes 128.5.
        for (int v = 0; v < 256; ++v) model->correction[i][v] = table[v] / 16.0;
      }
    }
  }
  return true;
}

Spectrum Reflectance(const PrinterModel& m, const double (&inks)[kInks]) {
  Spectrum r = m.paper;
  for (int i = 0; i < kInks; ++i) {
    // The clamp also keeps the table index below within 0 to 255.
    double v = std::clamp(inks[i], 0.0, 255.0);
    if (static_cast<std::size_t>(i) < m.correction.size()) {
      // Interpolates between neighbouring levels: 100.25 with entries 90 and 94 at 100 and 101
      // gives 91. At 255 both indexes are 255 and the added term is zero.
      const int lo = static_cast<int>(v), hi = std::min(lo + 1, 255);
      v = m.correction[i][lo] + (m.correction[i][hi] - m.correction[i][lo]) * (v - lo);
    }
    const double c = v / 255.0;
    // The gain vanishes at 0 and 1, so bare paper and solids stay put, while 0.5 with a gain of
    // 0.10 becomes 0.525.
    const double cg = c + m.dot_gain[i] * c * (1.0 - c);
    for (int b = 0; b < kBands; ++b) {
      // Density acts as an exponent: a transmittance of 0.5 at density 2 becomes 0.25.
      const double t = std::pow(static_cast<double>(m.inks[i][b]), m.density[i]);
      // The covered share passes t and the rest passes everything: cg 0.525 and t 0.2 give a
      // factor of 0.58.
      r[b] = static_cast<float>(r[b] * (1.0 - cg * (1.0 - t)));
    }
  }
  return r;
}

std::array<double, 3> LabOf(const Spectrum& s) {
  float lab[3] = {};
  zel::meter::SpectralToLabD50(s.data(), kBands, lab);
  return {lab[0], lab[1], lab[2]};
}

}  // namespace zel::chartsim
