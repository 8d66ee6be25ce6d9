/*
 * Turns a spectral measurement file into a Lab file, or hands back the input path when the data is
 * Lab already. ConvertMeasurementToLab clears the result and catches exceptions around Convert,
 * which returns early on a failure and so leaves the result empty. For values relative to the
 * paper, spectra are paired row by row with the ink amounts of the gradation file, and
 * NormalizeByPaperWhite divides them by the mean from ComputePaperWhite before the conversion.
 */
#include "maintenance/calibration/measurement_to_lab.h"

#include <cstring>

#include "calibration/datafiles/grad_file.h"
#include "calibration/datafiles/meas_file.h"
#include "calibration/datafiles/printer_base_info.h"
#include "calibration/include/ncb_requests.h"
#include "calibration/meterbridge/color_converter.h"

namespace zel::calib {
namespace {

constexpr std::size_t kMaxPathChars = 259;  // what a data reference of a path holds

// ref points at the caller's characters, so path must outlive it. Its length is in bytes without
// the terminator: 10 characters give 20. A path that is too long is refused, not cut.
bool PathRef(const char16_t* path, NCBDataRef* ref) {
  if (path == nullptr) return false;
  const std::size_t n = std::char_traits<char16_t>::length(path);
  if (n == 0 || n > kMaxPathChars) return false;
  *ref = NCBDataRef{1, 0, static_cast<std::uint32_t>(n * sizeof(char16_t)), path};
  return true;
}

// A row without columns counts as paper too.
bool PaperRow(const std::vector<std::int32_t>& inks) {
  for (std::int32_t v : inks)
    if (v != 0) return false;
  return true;
}

// The gradation's ink amounts, one row per patch; false on any failure.
bool ReadInkRows(const char16_t* gradation, InkRows* rows) {
  NCBDataRef ref{};
  if (!PathRef(gradation, &ref)) return false;
  CHeronPBInfo info;
  char16_t names[CPrinterBaseInfo::kInkNameChars] = {};
  if (info.GetInkNames(names, CPrinterBaseInfo::kInkNameChars, 0) != 0) return false;
  CGradFile grad;
  if (grad.Read(&ref, names) != 0) return false;
  const int count = grad.GetRowCount(), columns = grad.GetColumnCount();
  if (count < 0 || columns <= 0) return false;
  // The rows get their full size first, because GetDataInt is handed pointers into them; resizing
  // a row later would leave its pointer dangling.
  rows->assign(static_cast<std::size_t>(count), std::vector<std::int32_t>(static_cast<std::size_t>(columns), 0));
  std::vector<std::int32_t*> pointers;
  for (auto& r : *rows) pointers.push_back(r.data());
  return count == 0 || grad.GetDataInt(pointers.data()) == 0;
}

void Convert(std::u16string* result, const char16_t* output, const char16_t* input, const char16_t* gradation,
             bool normalise) {
  NCBDataRef in_ref{};
  if (!PathRef(input, &in_ref) || output == nullptr) return;
  CMeasFile in;
  if (in.Read(&in_ref, u"LAB_L\tLAB_A\tLAB_B") != 0) return;
  // Decided before normalise is looked at, so Lab data is not made relative to the paper even when
  // that was asked for.
  if (in.GetDataKind() == CMeasFile::kLab) {
    *result = input;
    return;
  }
  if (in.GetDataKind() != CMeasFile::kSpectral) return;
  meter::ColorConverter converter;
  if (converter.Prepare(meter::kIlluminantD50, meter::kObserver2Degree) != meter::CCV_OK) return;
  const int count = in.GetRowCount(), values = in.GetColumnCount();
  if (count < 0 || values <= 0) return;
  SpectrumRows spectra(static_cast<std::size_t>(count), std::vector<float>(static_cast<std::size_t>(values), 0.0f));
  {
    std::vector<float*> pointers;
    for (auto& r : spectra) pointers.push_back(r.data());
    if (count > 0 && in.GetData(pointers.data()) != 0) return;
  }
  if (normalise) {
    InkRows inks;
    // Ink row i must describe spectrum i; with different counts, paper rows could not be told from
    // printed ones.
    if (!ReadInkRows(gradation, &inks) || inks.size() != spectra.size()) return;
    SpectrumRows normalised;
    if (NormalizeByPaperWhite(spectra, inks, &normalised) != 0) return;
    spectra = std::move(normalised);
  }
  MeasHeader header{};
  if (in.GetHeader(&header) != 0) return;
  if (normalise) header.normalized = 1;
  CMeasFile out;
  if (out.SetHeader(&header) != 0) return;
  out.SetDataKind(CMeasFile::kLab);
  for (const auto& spectrum : spectra) {
    float lab[3] = {0, 0, 0};
    if (converter.SpectralToLab(spectrum.data(), spectrum.size(), lab) != meter::CCV_OK) return;
    if (out.AddRow(lab) != 0) return;
  }
  // The result is set after the write has succeeded, so a path in it stands for a finished file.
  if (out.Write(output, u"%.2f") != 0) return;
  *result = output;
}

}  // namespace

int ComputePaperWhite(const SpectrumRows& spectra, const InkRows& inks, std::vector<float>* mean) {
  if (mean == nullptr) return 2;
  if (spectra.size() != inks.size()) return 1;
  if (spectra.empty()) return 2;
  // The first spectrum sets the number of bands. Sums are kept in double and divided by the number
  // of paper rows: 0.8 and 0.9 in one band give 0.85.
  std::vector<double> sum(spectra.front().size(), 0.0);
  std::size_t paper = 0;
  for (std::size_t i = 0; i < spectra.size(); ++i) {
    if (!PaperRow(inks[i])) continue;
    ++paper;
    for (std::size_t b = 0; b < sum.size() && b < spectra[i].size(); ++b) sum[b] += spectra[i][b];
  }
  if (paper == 0) return 2;
  mean->assign(sum.size(), 0.0f);
  for (std::size_t b = 0; b < sum.size(); ++b) {
    (*mean)[b] = static_cast<float>(sum[b] / static_cast<double>(paper));
    // NormalizeByPaperWhite divides by these values, so a zero must end here.
    if ((*mean)[b] == 0.0f) return 3;
  }
  return 0;
}

int NormalizeByPaperWhite(const SpectrumRows& spectra, const InkRows& inks, SpectrumRows* out) {
  std::vector<float> mean;
  const int rc = ComputePaperWhite(spectra, inks, &mean);
  if (rc != 0 || out == nullptr) return rc != 0 ? rc : 2;
  *out = spectra;
  for (std::size_t i = 0; i < out->size(); ++i) {
    auto& row = (*out)[i];
    // Paper rows take the mean itself and so become exactly 1, without their own scatter. With a
    // mean of 0.8, a printed value of 0.4 becomes 0.5.
    if (PaperRow(inks[i])) row = mean;
    for (std::size_t b = 0; b < row.size() && b < mean.size(); ++b) row[b] /= mean[b];
  }
  return 0;
}

void ConvertMeasurementToLab(std::u16string* result, const char16_t* output, const char16_t* input,
                             const char16_t* gradation, bool normalise) {
  if (result == nullptr) return;
  // Cleared before the paths are read, so input, output and gradation must not point into *result.
  result->clear();
  try {
    Convert(result, output, input, gradation, normalise);
  } catch (...) {
    result->clear();
  }
}

}  // namespace zel::calib
