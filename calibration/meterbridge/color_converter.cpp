/*
 * Converts reflectance spectra of 36 bands to CIE XYZ and Lab for a chosen illuminant and
 * observer. Prepare fills a table of illuminant power in 5 nm steps, multiplies it with the
 * colour-matching functions into per-band weights, and derives the scale factor and white point.
 * The conversions only read these members, so Prepare must have succeeded before they are used.
 * SpectralToLab chains the XYZ and Lab steps, and SpectralToLabD50 does the same on one shared
 * converter set to D50 and the 2 degree observer.
 */
#include "calibration/meterbridge/color_converter.h"

#include <cmath>
#include <mutex>

namespace zel::meter {
namespace {

// CIE 1931 2 degree and CIE 1964 10 degree colour-matching functions, x, y,
// z at 380 to 730 nm in 10 nm steps (CIE 15 tables).
constexpr double kCmf2[kSpectralBands][3] = {
    {0.001368, 0.000039, 0.006450}, {0.004243, 0.000120, 0.020050}, {0.014310, 0.000396, 0.067850},
    {0.043510, 0.001210, 0.207400}, {0.134380, 0.004000, 0.645600}, {0.283900, 0.011600, 1.385600},
    {0.348280, 0.023000, 1.747060}, {0.336200, 0.038000, 1.772110}, {0.290800, 0.060000, 1.669200},
    {0.195360, 0.090980, 1.287640}, {0.095640, 0.139020, 0.812950}, {0.032010, 0.208020, 0.465180},
    {0.004900, 0.323000, 0.272000}, {0.009300, 0.503000, 0.158200}, {0.063270, 0.710000, 0.078250},
    {0.165500, 0.862000, 0.042160}, {0.290400, 0.954000, 0.020300}, {0.433450, 0.994950, 0.008750},
    {0.594500, 0.995000, 0.003900}, {0.762100, 0.952000, 0.002100}, {0.916300, 0.870000, 0.001650},
    {1.026300, 0.757000, 0.001100}, {1.062200, 0.631000, 0.000800}, {1.002600, 0.503000, 0.000340},
    {0.854450, 0.381000, 0.000190}, {0.642400, 0.265000, 0.000050}, {0.447900, 0.175000, 0.000020},
    {0.283500, 0.107000, 0.000000}, {0.164900, 0.061000, 0.000000}, {0.087400, 0.032000, 0.000000},
    {0.046770, 0.017000, 0.000000}, {0.022700, 0.008210, 0.000000}, {0.011359, 0.004102, 0.000000},
    {0.005790, 0.002091, 0.000000}, {0.002899, 0.001047, 0.000000}, {0.001440, 0.000520, 0.000000},
};
constexpr double kCmf10[kSpectralBands][3] = {
    {0.000160, 0.000017, 0.000705}, {0.002362, 0.000253, 0.010482}, {0.019110, 0.002004, 0.086011},
    {0.084736, 0.008756, 0.389366}, {0.204492, 0.021391, 0.972542}, {0.314679, 0.038676, 1.553480},
    {0.383734, 0.062077, 1.967280}, {0.370702, 0.089456, 1.994800}, {0.302273, 0.128201, 1.745370},
    {0.195618, 0.185190, 1.317560}, {0.080507, 0.253589, 0.772125}, {0.016172, 0.339133, 0.415254},
    {0.003816, 0.460777, 0.218502}, {0.037465, 0.606741, 0.112044}, {0.117749, 0.761757, 0.060709},
    {0.236491, 0.875211, 0.030451}, {0.376772, 0.961988, 0.013676}, {0.529826, 0.991761, 0.003988},
    {0.705224, 0.997340, 0.000000}, {0.878655, 0.955552, 0.000000}, {1.014160, 0.868934, 0.000000},
    {1.118520, 0.777405, 0.000000}, {1.123990, 0.658341, 0.000000}, {1.030480, 0.527963, 0.000000},
    {0.856297, 0.398057, 0.000000}, {0.647467, 0.283493, 0.000000}, {0.431567, 0.179828, 0.000000},
    {0.268329, 0.107633, 0.000000}, {0.152568, 0.060281, 0.000000}, {0.081261, 0.031800, 0.000000},
    {0.040851, 0.015905, 0.000000}, {0.019941, 0.007749, 0.000000}, {0.009577, 0.003718, 0.000000},
    {0.004553, 0.001768, 0.000000}, {0.002175, 0.000846, 0.000000}, {0.001045, 0.000407, 0.000000},
};

// CIE daylight components S0, S1, S2 at 380 to 780 nm in 10 nm steps (CIE
// 15); the 5 nm values between are their linear interpolation, as CIE 15
// prescribes.
constexpr double kDaylight10[41][3] = {
    {63.4, 38.5, 3.0},    {65.8, 35.0, 1.2},   {94.8, 43.4, -1.1},  {104.8, 46.3, -0.5}, {105.9, 43.9, -0.7},
    {96.8, 37.1, -1.2},   {113.9, 36.7, -2.6}, {125.6, 35.9, -2.9}, {125.5, 32.6, -2.8}, {121.3, 27.9, -2.6},
    {121.3, 24.3, -2.6},  {113.5, 20.1, -1.8}, {113.1, 16.2, -1.5}, {110.8, 13.2, -1.3}, {106.5, 8.6, -1.2},
    {108.8, 6.1, -1.0},   {105.3, 4.2, -0.5},  {104.4, 1.9, -0.3},  {100.0, 0.0, 0.0},   {96.0, -1.6, 0.2},
    {95.1, -3.5, 0.5},    {89.1, -3.5, 2.1},   {90.5, -5.8, 3.2},   {90.3, -7.2, 4.1},   {88.4, -8.6, 4.7},
    {84.0, -9.5, 5.1},    {85.1, -10.9, 6.7},  {81.9, -10.7, 7.3},  {82.6, -12.0, 8.6},  {84.9, -14.0, 9.8},
    {81.3, -13.6, 10.2},  {71.9, -12.0, 8.3},  {74.3, -13.3, 9.6},  {76.4, -12.9, 8.5},  {63.3, -10.6, 7.0},
    {71.7, -11.6, 7.6},   {77.0, -12.2, 8.0},  {65.2, -10.2, 6.7},  {47.7, -7.8, 5.2},   {68.6, -11.2, 7.4},
    {65.0, -10.4, 6.8},
};

// CIE F2 and F11 at 380 to 780 nm in 5 nm steps (CIE 15).
constexpr double kF2[kIlluminantBands] = {
    1.18,  1.48,  1.84,  2.15,  3.44,  15.69, 3.85,  3.74,  4.19,  4.62,  5.06,  34.98, 11.81, 6.27,
    6.63,  6.93,  7.19,  7.40,  7.54,  7.62,  7.65,  7.62,  7.62,  7.45,  7.28,  7.15,  7.05,  7.04,
    7.16,  7.47,  8.04,  8.88,  10.01, 24.88, 16.64, 14.59, 16.16, 17.56, 18.62, 21.47, 22.79, 19.29,
    18.66, 17.73, 16.54, 15.21, 13.80, 12.36, 10.95, 9.65,  8.40,  7.32,  6.31,  5.43,  4.68,  4.02,
    3.45,  2.96,  2.55,  2.19,  1.89,  1.64,  1.53,  1.27,  1.10,  0.99,  0.88,  0.76,  0.68,  0.61,
    0.56,  0.54,  0.51,  0.47,  0.47,  0.43,  0.46,  0.47,  0.40,  0.33,  0.27,
};
// Entry i stands for 380 + 5 * i nm. Neither fluorescent table is scaled to 100 at 560 nm (entry
// 36 here is 2.83), which does not matter because k_ in Prepare cancels the overall scale.
constexpr double kF11[kIlluminantBands] = {
    0.91,  0.63,  0.46,  0.37,  1.29,  12.68, 1.59,  1.79,  2.46,  3.33,  4.49,  33.94, 12.13, 6.95,
    7.19,  7.12,  6.72,  6.13,  5.46,  4.79,  5.66,  14.29, 14.96, 8.97,  4.72,  2.33,  1.47,  1.10,
    0.89,  0.83,  1.18,  4.90,  39.59, 72.84, 32.61, 7.52,  2.83,  1.96,  1.67,  4.43,  11.28, 14.76,
    12.73, 9.74,  7.33,  9.72,  55.27, 42.58, 13.18, 13.16, 12.26, 5.11,  2.07,  2.34,  3.58,  3.01,
    2.48,  2.14,  1.54,  1.33,  1.46,  1.94,  2.00,  1.20,  1.35,  4.10,  5.58,  2.51,  0.57,  0.27,
    0.23,  0.21,  0.24,  0.24,  0.20,  0.24,  0.32,  0.26,  0.16,  0.12,  0.09,
};

// The library's own fixed table, 100 at 560 nm: its known values at 380 to
// 400 nm and from 750 nm on; the rest follows the CIE daylight component S0
// scaled to 100 at 560 nm, a smooth daylight-like curve no caller selects.
void FixedTable(double (&out)[kIlluminantBands]) {
  double s0[kIlluminantBands];
  for (int i = 0; i < kIlluminantBands; ++i) {
    const int j = i / 2;
    // Even entries fall on a 10 nm row and odd ones are the mean of two rows: 385 nm gives (63.4 +
    // 65.8) / 2 = 64.6. The last index, 80, is even, so row j + 1 is never read past the table.
    s0[i] = (i % 2 == 0) ? kDaylight10[j][0] : (kDaylight10[j][0] + kDaylight10[j + 1][0]) / 2;
  }
  for (int i = 0; i < kIlluminantBands; ++i) out[i] = s0[i];
  // The curve is laid down over the full range first, then both ends are overwritten; index 74 is
  // 750 nm.
  const double head[] = {9.723, 12.182, 14.642, 24.949, 35.255};
  for (int i = 0; i < 5; ++i) out[i] = head[i];
  for (int i = 74; i < kIlluminantBands; ++i) out[i] = 88.248;
}

// CIE standard illuminant A from its defining formula (a Planckian radiator
// of 2848 K with c2 = 1.435e-2 m K, 2856 K on today's scale; 100 at 560 nm).
void IlluminantA(double (&out)[kIlluminantBands]) {
  const double c2 = 1.435e7;  // nm K
  const double t = 2848.0;
  for (int i = 0; i < kIlluminantBands; ++i) {
    const double l = 380.0 + 5.0 * i;
    // Planck's law divided by its own value at 560 nm, so the constant factors drop out and 560 nm
    // gives 100. At 380 nm the result is about 9.8. Wavelengths stay in nm to match the unit of
    // c2.
    out[i] = 100.0 * std::pow(560.0 / l, 5) * (std::exp(c2 / (t * 560.0)) - 1.0) / (std::exp(c2 / (t * l)) - 1.0);
  }
}

struct DaylightTables {
  double d50[kIlluminantBands];
  double d65[kIlluminantBands];
};

// Built on first use; call_once makes other threads wait until both spectra are complete, after
// which they are only read.
const DaylightTables& Daylights() {
  static DaylightTables tables;
  static std::once_flag once;
  std::call_once(once, [] {
    // The nominal temperatures were defined with c2 = 1.4380, so they are rescaled to the present
    // 1.4388: 5000 becomes about 5002.8 K and 6500 about 6503.6 K. Both lie within the accepted
    // range, so the result code needs no check.
    DaylightSpectrum(5000.0 * 1.4388 / 1.4380, tables.d50);
    DaylightSpectrum(6500.0 * 1.4388 / 1.4380, tables.d65);
  });
  return tables;
}

}  // namespace

// Computes a CIE daylight spectrum for a colour temperature in kelvin: the temperature gives the
// chromaticity (xd, yd), which gives the multipliers m1 and m2 that mix the three daylight
// components. On CCV_TEMPERATURE the output array is left untouched.
int DaylightSpectrum(double t, double (&out)[kIlluminantBands]) {
  double xd;
  // Exactly 7000 K uses this first polynomial. NaN fails both range tests and ends in the error
  // branch.
  if (t >= 4000.0 && t <= 7000.0) {
    xd = -4.6070e9 / (t * t * t) + 2.9678e6 / (t * t) + 0.09911e3 / t + 0.244063;
  } else if (t > 7000.0 && t < 25000.0) {
    xd = -2.0064e9 / (t * t * t) + 1.9018e6 / (t * t) + 0.24748e3 / t + 0.237040;
  } else {
    return CCV_TEMPERATURE;
  }
  // For 6503.6 K, xd is about 0.3127 and yd about 0.329, giving m1 near -0.295 and m2 near -0.69.
  const double yd = -3.000 * xd * xd + 2.870 * xd - 0.275;
  const double m = 0.0241 + 0.2562 * xd - 0.7341 * yd;
  const double m1 = (-1.3515 - 1.7703 * xd + 5.9114 * yd) / m;
  const double m2 = (0.0300 - 31.4424 * xd + 30.0717 * yd) / m;
  for (int i = 0; i < kIlluminantBands; ++i) {
    const int j = i / 2;
    double s[3];
    for (int c = 0; c < 3; ++c)
      s[c] = (i % 2 == 0) ? kDaylight10[j][c] : (kDaylight10[j][c] + kDaylight10[j + 1][c]) / 2;
    // At 560 nm the S1 and S2 components are 0 and S0 is 100, so each spectrum comes out
    // normalised to 100 there whatever the multipliers are.
    out[i] = s[0] + m1 * s[1] + m2 * s[2];
  }
  return CCV_OK;
}

// Both arguments are checked before any member is written, so a refused call keeps the earlier
// setup. A successful one replaces the weights in place and must not overlap with conversions on
// the same object.
int ColorConverter::Prepare(int illuminant, int observer) {
  if (observer != kObserver2Degree && observer != kObserver10Degree) return CCV_OBSERVER;
  double power[kIlluminantBands];
  switch (illuminant) {
    case kIlluminantTable: FixedTable(power); break;
    case kIlluminantA: IlluminantA(power); break;
    case kIlluminantD65: for (int i = 0; i < kIlluminantBands; ++i) power[i] = Daylights().d65[i]; break;
    case kIlluminantD50: for (int i = 0; i < kIlluminantBands; ++i) power[i] = Daylights().d50[i]; break;
    case kIlluminantF2: for (int i = 0; i < kIlluminantBands; ++i) power[i] = kF2[i]; break;
    case kIlluminantF11: for (int i = 0; i < kIlluminantBands; ++i) power[i] = kF11[i]; break;
    default: return CCV_ILLUMINANT;
  }
  const auto& cmf = observer == kObserver2Degree ? kCmf2 : kCmf10;
  double sum[3] = {};
  for (int i = 0; i < kSpectralBands; ++i) {
    for (int c = 0; c < 3; ++c) {
      // Power is tabulated every 5 nm and the observer every 10 nm, hence the factor 2: band 18 is
      // 560 nm, power entry 36. The last band, 730 nm, uses entry 70, so later entries have no
      // influence.
      weights_[c][i] = power[2 * i] * cmf[i][c];
      sum[c] += weights_[c][i];
    }
  }
  // Chosen so that a spectrum of all ones, the perfect reflector, gets Y = 100. Spectra are
  // therefore expected as factors with 1 for full reflection, not as percentages.
  k_ = 100.0 / sum[1];
  // The white point is kept relative to Y = 1, while XYZ values run on a scale of 100; XyzToLab
  // makes up for this with its division by 100.
  white_[0] = sum[0] * k_ / 100.0;
  white_[1] = 1.0;
  white_[2] = sum[2] * k_ / 100.0;
  prepared_ = true;
  return CCV_OK;
}

// The length must match the band count exactly, as the bands are paired with the weights by index
// alone. Sums are kept in double and narrowed once at the end.
int ColorConverter::SpectralToXyz(const float* spectrum, std::size_t n, float (&xyz)[3]) const {
  if (spectrum == nullptr || n != kSpectralBands) return CCV_SPECTRAL_VECTOR;
  for (int c = 0; c < 3; ++c) {
    double v = 0;
    for (int i = 0; i < kSpectralBands; ++i) v += static_cast<double>(spectrum[i]) * weights_[c][i];
    xyz[c] = static_cast<float>(k_ * v);
  }
  return CCV_OK;
}

int ColorConverter::XyzToLab(const float* xyz, std::size_t n, float (&lab)[3]) const {
  if (xyz == nullptr || n != 3 || !prepared_) return CCV_LAB_VECTOR;
  double f[3];
  for (int c = 0; c < 3; ++c) {
    const double t = static_cast<double>(xyz[c]) / white_[c] / 100.0;
    // The cube root applies above the CIE threshold and a straight line below it; the two nearly
    // meet there, at about 0.2069. Y = 100 gives f = 1 and L = 100, Y = 18 gives L of about 49.5,
    // and Y = 0 gives f = 16/116 and L = 0.
    f[c] = t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
  }
  lab[0] = static_cast<float>(116.0 * f[1] - 16.0);
  lab[1] = static_cast<float>(500.0 * (f[0] - f[1]));
  lab[2] = static_cast<float>(200.0 * (f[1] - f[2]));
  return CCV_OK;
}

// An error from the first step is returned as it is and leaves lab unwritten; a converter that was
// not prepared is reported by the second step as CCV_LAB_VECTOR.
int ColorConverter::SpectralToLab(const float* spectrum, std::size_t n, float (&lab)[3]) const {
  float xyz[3];
  const int rc = SpectralToXyz(spectrum, n, xyz);
  if (rc != CCV_OK) return rc;
  return XyzToLab(xyz, 3, lab);
}

int SpectralToLabD50(const float* spectrum, std::size_t n, float (&lab)[3]) {
  static ColorConverter converter;
  static std::once_flag once;
  // Both constants are ones Prepare accepts, so its result is not looked at. After this single
  // setup the converter is only read, and no lock is held while converting.
  std::call_once(once, [] { converter.Prepare(kIlluminantD50, kObserver2Degree); });
  return converter.SpectralToLab(spectrum, n, lab);
}

}  // namespace zel::meter
