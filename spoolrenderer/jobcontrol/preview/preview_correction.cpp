// Image correction and the sheet heap of a preview render: the job's
// correction fields as the picture correction reads them, asked of the
// correction engine.
#include <algorithm>

#include "spoolrenderer/imagecorrection/ec_settings.h"
#include "spoolrenderer/jobcontrol/preview/preview_internal.h"
#include "spoolrenderer/jobcontrol/sheet_prepare.h"

namespace zel::jc::preview {

namespace {
// Byte offsets into the job record, read through JobConContext::Get.
inline constexpr std::size_t kCorrMode = 1366, kCorrOption = 1368, kCorrControl = 1372, kCorrType = 1376,
                             kCorrLevel = 1380;
}  // namespace

ECSettings PreviewCorrectionParams(const JobConContext& job) {
  ECSettings p{};
  p.size = 56;  // the block as the render module sizes it
  // The block's mode comes from the control field; the record's own mode field selects the scene
  // below.
  p.mode = job.Get<std::uint16_t>(kCorrControl);
  const auto mode = job.Get<std::int16_t>(kCorrMode);
  // Modes 2 and 3 trade places, the others from 0 to 12 pass unchanged, and anything else becomes
  // -1.
  p.scene = mode == 2 ? 3 : mode == 3 ? 2 : (mode >= 0 && mode <= 12) ? mode : -1;
  const auto type = job.Get<std::int16_t>(kCorrType);
  p.sharp_switch = (type >= 0 && type <= 3) ? type : -1;
  const auto level = job.Get<std::int16_t>(kCorrLevel);
  p.sharp_strength = level == 1 ? 0 : level == 3 ? 10 : 5;
  const auto option = job.Get<std::uint16_t>(kCorrOption);
  // Bit 0 is the main switch: 0x40 alone gives 0, 0x01 gives 1 and 0x41 gives 2.
  p.nr_method = !(option & 0x1) ? 0 : (option & 0x40) ? 2 : 1;
  p.reserved[3] = 1;
  return p;
}

bool PreviewCorrectionApplies(const JobConContext& job) {
  const auto features = job.Get<std::uint32_t>(jr::kFeatureFlags);
  const auto layout = job.Get<std::uint16_t>(jr::kLayoutFlags);
  const auto switches = job.Get<std::uint32_t>(jr::kJobSwitches);
  // These job bits rule correction out before the engine is asked.
  if ((features & 0x200) || ((layout & 0x400) && !(switches & 0x40))) return false;
  const ECSettings p = PreviewCorrectionParams(job);
  const int sampling = (p.mode & 0x8000) ? 0 : 1;
  std::int32_t always = 0;
  // Correction applies only if the engine call succeeds (0) and also sets its second argument to
  // 1.
  return ECApi_SetPasses(nullptr, &always, nullptr, nullptr, nullptr, 1, sampling, &p, 2) == 0 && always == 1;
}

std::unique_ptr<JobHeap> MakeSheetHeap(std::uint64_t data_bytes) {
  // Whole mebibytes, rounded down and capped at 1048576 so that the cast to unsigned cannot lose
  // bits.
  const std::uint64_t mib = std::min<std::uint64_t>(data_bytes >> 20, 1u << 20);
  return JobHeap::Create(SheetHeapSize(static_cast<unsigned>(mib), AvailablePhysicalMemory()));
}

bool StrongCorrection(const JobConContext& job) { return job.Get<std::int16_t>(kCorrLevel) > 1; }

}  // namespace zel::jc::preview
