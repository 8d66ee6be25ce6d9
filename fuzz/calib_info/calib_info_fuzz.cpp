// The calibration information file as the calibration pages read it: any
// text gives a document or a refusal; what is read names only the printer's
// correction files below the correction folder, in mode 1 or (for media of
// high quality) 2, and the highest numbers cover every number read.
#include "fuzz/fuzz_support.h"
#include "maintenance/pages/calibration/calibration_base.h"

namespace {
constexpr std::size_t kMaxInput = 64 * 1024;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  carepanel::CalibrationInfoImage image;
  const std::u16string folder = u"/calib";
  const bool read = carepanel::ReadCalibrationInfo(text, u"QM74205004", folder,
                                                   [](std::int32_t media) { return media % 2 == 0; }, image);
  if (!read) {
    FUZZ_CHECK(image.values.empty() && image.targets.empty());
    return 0;
  }
  for (const carepanel::CorrectionValueInfo& v : image.values) {
    FUZZ_CHECK(v.mode == 1 || (v.mode == 2 && v.media % 2 == 0));
    FUZZ_CHECK(v.path.rfind(folder + u"/QM74205004/", 0) == 0);
    FUZZ_CHECK(v.path.size() >= 4 && v.path.compare(v.path.size() - 4, 4, u".clb") == 0);
    FUZZ_CHECK(v.output_id <= image.max_output);
    FUZZ_CHECK(!v.marked && v.valid);
  }
  for (const auto& [instrument, targets] : image.targets)
    for (const carepanel::UserTargetInfo& t : targets) FUZZ_CHECK(t.id <= image.max_target[instrument]);
  return 0;
}
