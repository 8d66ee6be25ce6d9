// The exports of the CalibBuilder plug-in: the correction file from the
// measurements of a calibration chart, and the check of a calibration.
// Every call builds its own objects and keeps nothing.
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "calibration/calibbuilder/calib_check.h"
#include "calibration/calibbuilder/calib_file.h"
#include "calibration/calibbuilder/calib_inputs.h"
#include "calibration/calibbuilder/correction_curves.h"
#include "calibration/calibbuilder/extended_file.h"
#include "calibration/calibbuilder/ink_limit.h"
#include "calibration/calibbuilder/ink_limit_inputs.h"
#include "calibration/datafiles/printer_base_info.h"
#include "calibration/include/ncb_requests.h"
#include "platform/atomic_file.h"
#include "platform/text.h"

// C linkage keeps the exported names unmangled, and default visibility exports them even in a
// build that hides symbols.
#define CALIB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr std::size_t kMaxPathChars = 32768;

// A step's failure code, thrown to the entry point.
struct Failure {
  // Never 0, since Check throws only for other values; Guarded returns it to the caller unchanged.
  int code;
};

// Meant for steps that report success as 0. WriteFileAtomic reports success as true, so its result
// is tested directly instead.
void Check(int rc) {
  if (rc != 0) throw Failure{rc};
}

// Checks the request, fills the working record, computes all tables and only then writes the
// complete image to the output path. Failures come back either as a plain return or as a Failure
// thrown by Check, so this must run inside Guarded.
int CreateCalib(const NCBCalibRequest* request, const char16_t* output_path) {
  auto info = std::make_unique<CHeronPBInfo>();
  if (request == nullptr || output_path == nullptr || output_path[0] == 0) return -3;
  // The search limit is one above the longest accepted path, so a string that is too long can be
  // told from one of exactly 32768 units.
  const std::size_t path_chars = zel::U16Len(output_path, kMaxPathChars + 1);
  if (path_chars > kMaxPathChars) return -3;
  const NCBCalibData& data = request->CalibData;
  const int inks = info->GetInkCount(data.ChartType);
  if (inks <= 0 || inks > calib::kMaxCheckedInks) return -3;
  if (request->MinStepCount < 1 || request->MinStepCount > 16) return -3;
  for (int i = 0; i < inks; ++i) {
    const int steps = data.InkStepCounts[i];
    // The count includes the paper step, so the minimum of 3 means two printed patches per ink.
    if (steps < 3 || steps > 256 || steps < request->MinStepCount) return -3;
  }
  if (request->HeaderExtraLength > 0 && request->HeaderExtraData == nullptr) return -3;

  auto work = std::make_unique<CBWorkRecord>();
  work->ink_count = static_cast<std::uint16_t>(inks);
  // The step counts have to be in place before ReadCalibInputs, which validates the gradation
  // table against them.
  std::memcpy(work->step_counts, data.InkStepCounts, sizeof work->step_counts);
  work->colorimetry_method = data.ColorimetryMethod;
  work->header_extra_length = request->HeaderExtraLength;
  Check(calib::ReadCalibInputs(data, *info, *work));

  const int channels = info->GetOutputChannelCount(data.ChartType);
  // This bound also protects the 16 entries of ids below.
  if (channels <= 0 || channels > calib::kCalibMaxTables) return -3;
  work->output_channel_count = static_cast<std::uint16_t>(channels);
  const std::size_t extra = request->HeaderExtraLength;
  // Six channels take 6 * 256 * 2 = 3072 bytes, which makes an image of 3232 bytes when there is
  // no extra block.
  const std::size_t table_bytes = static_cast<std::size_t>(channels) * calib::kCalibEntries * 2;
  std::string image(calib::kCalibHeaderSize + extra + table_bytes, '\0');
  std::int32_t ids[16] = {};
  Check(info->GetInkOrder(ids, data.ChartType));

  work->ink_top_enabled = request->InkTopEnabled;
  // ConvertInkTop loops over the record's output channel count, so that field must be set by now.
  if (request->InkTopEnabled != 0)
    calib::ConvertInkTop(*work, request->EncodeScaleLow, request->EncodeScaleHigh, request->InkTopStart,
                         request->InkTopEnd, request->InkTopThreshold);
  work->ink_limit_enabled = request->InkLimitEnabled;
  work->lut_input_scale = request->LutInputScale;
  work->total_ink_limit = request->TotalInkLimit;
  if (request->InkLimitEnabled != 0) Check(calib::ReadInkLimitInputs(*request, ids, channels, *work));
  work->extended_enabled = request->ExtendedEnabled;

  std::vector<std::uint16_t> tables(table_bytes / 2);
  // Any failure of the limit becomes a finishing code, which BuildCorrectionTables then reports as
  // -1.
  const calib::InkLimitHook ink_limit = [](const CBWorkRecord& w, std::uint16_t* t, int count) {
    return calib::ApplyTotalInkLimit(w, t, count) == 0 ? FINISH_OK : FINISH_ERR_OTHER;
  };
  Check(BuildCorrectionTables(*work, ids, tables.data(), table_bytes, ink_limit));
  auto* out = reinterpret_cast<std::uint8_t*>(image.data());
  calib::WriteCalibHeader(out, channels, extra, ids);
  if (extra > 0) std::memcpy(out + calib::kCalibHeaderSize, request->HeaderExtraData, extra);
  std::uint8_t* t = out + calib::kCalibHeaderSize + extra;
  // Values are stored low byte first whatever the host's byte order: the top value 4080 (0x0FF0)
  // becomes F0 0F.
  for (std::uint16_t v : tables) {
    *t++ = static_cast<std::uint8_t>(v);
    *t++ = static_cast<std::uint8_t>(v >> 8);
  }
  const std::string path = zel::ToUtf8(std::u16string_view(output_path, path_chars));
  if (!zel::WriteFileAtomic(path, image)) return -9;
  // The correction file is already in place at this point, and it stays there if the extended file
  // fails.
  if (request->ExtendedEnabled != 0) return calib::WriteExtendedFile(request, path, work.get());
  return 0;
}

// Step counts get no range check of their own here; ValidateGradation still compares them with the
// patches found.
int CheckCalib(const NCBCheckRequest* request, double* result) {
  auto info = std::make_unique<CHeronPBInfo>();
  if (request == nullptr || result == nullptr) return -3;
  const NCBCalibData& data = request->CalibData;
  const int inks = info->GetInkCount(data.ChartType);
  if (inks <= 0 || inks > calib::kMaxCheckedInks) return -3;
  auto work = std::make_unique<CBWorkRecord>();
  work->ink_count = static_cast<std::uint16_t>(inks);
  std::memcpy(work->step_counts, data.InkStepCounts, sizeof work->step_counts);
  work->colorimetry_method = data.ColorimetryMethod;
  Check(calib::ReadCalibInputs(data, *info, *work));
  // The mean is collected in a local so that the caller's result is written only on success.
  double mean = 0;
  Check(calib::CheckCalibration(*work, data.ColorimetryMethod == 1, request->DeltaEMethod == 1, &mean));
  *result = mean;
  return 0;
}

// Keeps exceptions from crossing the C interface by turning each into a return code. The catch-all
// must stay last, or it would hide the two specific codes.
template <typename F>
int Guarded(F&& f) {
  try {
    return f();
  } catch (const Failure& f) {
    return f.code;
  } catch (const std::bad_alloc&) {
    return -2;
  } catch (...) {
    return -1;
  }
}

}  // namespace

CALIB_EXPORT int NCBCreateCalib(const NCBCalibRequest* request, const char16_t* output_path) {
  // Capturing by reference is fine because Guarded calls the lambda before it returns.
  return Guarded([&] { return CreateCalib(request, output_path); });
}

CALIB_EXPORT int NCBCheckCalib(const NCBCheckRequest* request, double* result) {
  return Guarded([&] { return CheckCalib(request, result); });
}
