#pragma once
// Measurement files turned into CIE L*a*b* for the calibration builder: a
// spectral file through D50 and the 2 degree observer, optionally relative
// to the paper (every spectrum divided by the mean spectrum of the chart's
// unprinted patches); a Lab file stays as it is.
#include <cstdint>
#include <string>
#include <vector>

namespace zel::calib {

using SpectrumRows = std::vector<std::vector<float>>;
using InkRows = std::vector<std::vector<std::int32_t>>;

// The mean spectrum of the paper rows (all ink amounts 0): 0, or 1 when the
// row counts differ, 2 without rows or paper rows, 3 when a value of the
// mean is 0.
int ComputePaperWhite(const SpectrumRows& spectra, const InkRows& inks, std::vector<float>* mean);
// Every row divided by the paper white at each wavelength (paper rows
// become all 1); the code of ComputePaperWhite.
int NormalizeByPaperWhite(const SpectrumRows& spectra, const InkRows& inks, SpectrumRows* out);

// result: the input path when it is a Lab file (nothing written), the
// output path once the Lab file is written, empty after any failure (a
// path longer than 259 characters included). The gradation file is read
// only to normalise. Never throws.
void ConvertMeasurementToLab(std::u16string* result, const char16_t* output, const char16_t* input,
                             const char16_t* gradation, bool normalise);

}  // namespace zel::calib
