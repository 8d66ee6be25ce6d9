/*
 * Turns the patches of a gradation file into a simulated measurement file. The ink values of all
 * sets are read first, then each set passes through Reflectance and LabOf and becomes one row, in
 * the order of the sets. The output is written in a single step at the end, so an earlier failure
 * returns before Write is called.
 */
#include "calibration/chartsim/target_file.h"

#include <vector>

#include "calibration/datafiles/grad_file.h"
#include "calibration/datafiles/meas_file.h"
#include "platform/text.h"

namespace zel::chartsim {

int WriteTargetFile(const std::string& gradation, const std::string& output, const PrinterModel& model,
                    const TargetFileOptions& options, std::string* error) {
  // ref points into this string, which therefore has to live until Read is done.
  const std::u16string grad_path = ToUtf16(gradation);
  NCBDataRef ref{1, 0, static_cast<std::uint32_t>(grad_path.size() * 2), grad_path.data()};
  CGradFile grad;
  GradHeader h{};
  // The order of this column list decides the order of the values, whatever the order in the file,
  // and must equal the model's ink order.
  if (grad.Read(&ref, u"CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tCMYK_lc\tCMYK_lm") != 0 || grad.GetHeader(&h) != 0 ||
      h.sets < 1 || h.ink_number != 6) {
    if (error) *error = "cannot read " + gradation;
    return 1;
  }
  // GetDataFlatInt writes INK_NUM values per set, so the test for 6 above makes this size right:
  // 100 sets need 600 entries.
  std::vector<std::int32_t> values(static_cast<std::size_t>(h.sets) * 6);
  if (grad.GetDataFlatInt(values.data()) != 0) {
    if (error) *error = "cannot read the values of " + gradation;
    return 1;
  }
  CMeasFile file;
  MeasHeader mh{};
  mh.row_length = options.row_length;
  U16Copy(mh.instrument, 64, ToUtf16(options.instrument));
  mh.source_present = 1;
  mh.filter = 1;
  if (file.SetHeader(&mh) != 0) {
    if (error) *error = "bad header";
    return 1;
  }
  file.SetDataKind(options.lab ? CMeasFile::kLab : CMeasFile::kSpectral);
  for (int s = 0; s < h.sets; ++s) {
    double inks[6];
    for (int i = 0; i < 6; ++i) inks[i] = values[static_cast<std::size_t>(s) * 6 + i];
    const auto spectrum = Reflectance(model, inks);
    const auto l = LabOf(spectrum);
    const float lab_row[3] = {static_cast<float>(l[0]), static_cast<float>(l[1]), static_cast<float>(l[2])};
    // A row is 3 values for Lab and 36 for spectra, in step with the data kind set before the
    // loop.
    if (file.AddRow(options.lab ? lab_row : spectrum.data()) != 0) {
      if (error) *error = "bad row";
      return 1;
    }
  }
  const int rc = file.Write(ToUtf16(output).c_str(), options.lab ? nullptr : u"%.6f");
  if (rc != 0) {
    if (error) *error = "writing failed (" + std::to_string(rc) + ")";
    return 1;
  }
  return 0;
}

}  // namespace zel::chartsim
