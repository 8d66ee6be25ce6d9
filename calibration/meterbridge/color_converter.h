#pragma once
// Reflectance spectra (36 values, 380 to 730 nm in 10 nm steps) to CIE XYZ
// and CIE 1976 L*a*b* under a chosen illuminant and observer.
#include <cstddef>

namespace zel::meter {

// Result codes of the converter.
enum CCV_RETURN_CODE : int {
  CCV_OK = 0,
  CCV_LAB_VECTOR = 3,      // a Lab conversion without 3 values
  CCV_OBSERVER = 4,        // observer other than 1 or 2
  CCV_ILLUMINANT = 5,      // illuminant type outside 0 to 5
  CCV_TEMPERATURE = 6,     // colour temperature outside the daylight ranges
  CCV_SPECTRAL_VECTOR = 7, // spectrum without 36 values, XYZ without 3
};

enum : int {
  kIlluminantTable = 0,
  kIlluminantA = 1,
  kIlluminantD65 = 2,
  kIlluminantD50 = 3,
  kIlluminantF2 = 4,
  kIlluminantF11 = 5,
};
enum : int { kObserver2Degree = 1, kObserver10Degree = 2 };

constexpr int kSpectralBands = 36;    // 380 to 730 nm, 10 nm
constexpr int kIlluminantBands = 81;  // 380 to 780 nm, 5 nm

// Relative power of a CIE daylight illuminant of temperature kelvin at 5 nm
// from 380 nm; CCV_TEMPERATURE outside 4000 to 25000 K.
int DaylightSpectrum(double kelvin, double (&out)[kIlluminantBands]);

class ColorConverter {
 public:
  // Weights, scale and white point; the daylight tables are computed on the
  // process's first use.
  int Prepare(int illuminant, int observer);
  int SpectralToXyz(const float* spectrum, std::size_t n, float (&xyz)[3]) const;
  int XyzToLab(const float* xyz, std::size_t n, float (&lab)[3]) const;
  int SpectralToLab(const float* spectrum, std::size_t n, float (&lab)[3]) const;

  double Scale() const { return k_; }
  const double (&White() const)[3] { return white_; }

 private:
  double k_ = 0;
  double weights_[3][kSpectralBands] = {};
  double white_[3] = {};
  bool prepared_ = false;
};

// D50 and the 2 degree observer: the colours of the calibration.
int SpectralToLabD50(const float* spectrum, std::size_t n, float (&lab)[3]);

}  // namespace zel::meter
