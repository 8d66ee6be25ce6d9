/*
 * Loads a gradation table and two sets of Lab values into one working record, where row p of all
 * three arrays belongs to the same patch. The gradation is read first because its patch count sets
 * the size both Lab files must match. The table is then checked against the step counts the caller
 * has already put in the record. A failure can leave the record partly filled.
 */
#include "calibration/calibbuilder/calib_inputs.h"

#include <new>

#include "calibration/datafiles/grad_file.h"
#include "calibration/datafiles/meas_file.h"

namespace calib {

namespace {

constexpr const char16_t* kLabColumns = u"LAB_L\tLAB_A\tLAB_B";

int ReadLab(const NCBDataRef& ref, std::size_t patches, std::vector<double>& out) {
  CMeasFile file;
  int rc = file.Read(&ref, kLabColumns);
  if (rc != 0) return rc;
  MeasHeader header{};
  if (file.GetHeader(&header) != 0) return -4;
  // The sign is tested before the cast, which would turn a negative count into a huge size.
  if (header.sets < 0 || static_cast<std::size_t>(header.sets) != patches) return -4;
  out.assign(patches * 3, 0.0);
  return file.GetLabValues(out.data()) == 0 ? 0 : -4;
}

}  // namespace

int ReadCalibInputs(const NCBCalibData& data, const CPrinterBaseInfo& info, CBWorkRecord& work) {
  try {
    if (!NCBIsValidDataRef(&data.GradationRef)) return -3;
    char16_t names[CPrinterBaseInfo::kInkNameChars] = {};
    int rc = info.GetInkNames(names, CPrinterBaseInfo::kInkNameChars, data.ChartType);
    if (rc != 0) return rc;
    CGradFile grad;
    rc = grad.Read(&data.GradationRef, names);
    if (rc != 0) return rc == -4 ? -5 : rc;
    GradHeader header{};
    if (grad.GetHeader(&header) != 0) return -5;
    // The array below is sized by the record's ink count and GetDataFlatInt gets no size, so the
    // two counts must agree first.
    if (header.ink_number != work.ink_count) return -3;
    // The upper bound is what the record's 16-bit patch count can hold.
    if (header.sets < 1 || header.sets > 0xFFFF) return -5;
    const std::size_t patches = static_cast<std::size_t>(header.sets);
    work.gradation.assign(patches * work.ink_count, 0);
    if (grad.GetDataFlatInt(work.gradation.data()) != 0) return -5;
    work.patch_count = static_cast<std::uint16_t>(patches);
    if ((rc = ReadLab(data.TargetLabRef, patches, work.target_lab)) != 0) return rc;
    if ((rc = ReadLab(data.MeasuredLabRef, patches, work.measured_lab)) != 0) return rc;
    return ValidateGradation(work);
  } catch (const std::bad_alloc&) {
    return -2;
  } catch (...) {
    return -1;
  }
}

int ValidateGradation(const CBWorkRecord& w) {
  const int n = w.ink_count;
  if (n < 1 || n > kMaxCheckedInks) return -3;
  const std::int32_t* g = w.gradation.data();
  int paper = 0;
  int coloured[kMaxCheckedInks] = {};
  for (int p = 0; p < w.patch_count; ++p) {
    int inks = 0;
    for (int i = 0; i < n; ++i) {
      if (g[p * n + i] == 0) continue;
      ++inks;
      ++coloured[i];
    }
    if (inks == 0) ++paper;
    if (inks > 1) return -5;
  }
  if (paper == 0) return -5;
  // Paper counts as one step of every ink: an ink with 17 steps needs exactly 16 patches of its
  // own.
  for (int i = 0; i < n; ++i)
    if (coloured[i] + 1 != w.step_counts[i]) return -5;
  // Levels are 0 to 255; a negative one would place its samples before
  // the start of the curves.
  for (std::size_t k = 0; k < w.gradation.size(); ++k)
    if (g[k] > 255 || g[k] < 0) return -5;
  return 0;
}

}  // namespace calib
