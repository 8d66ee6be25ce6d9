// Job start: the context, the registry access module, sheet and flag
// adjustments of the job record copy.
#include <algorithm>
#include <new>
#include <vector>

#include "platform/private_profile.h"
#include "platform/registry_api.h"
#include "spoolrenderer/jobcontrol/job_entry.h"
#include "spoolrenderer/jobcontrol/module_table.h"
#include "spoolrenderer/jobcontrol/red_eye.h"

namespace zel::jc {
namespace {

constexpr std::size_t kPathChars = 260;

std::int16_t Toggled(std::int16_t orientation) { return orientation == 1 ? 2 : 1; }

void SwapSheet(JobConContext& job) {
  const auto w = job.Get<std::uint32_t>(jr::kSheetWidth);
  job.Set(jr::kSheetWidth, job.Get<std::uint32_t>(jr::kSheetHeight));
  job.Set(jr::kSheetHeight, w);
}

bool BindRegistryModule(JobConContext& job) {
  char16_t path[kPathChars] = {};
  if (!GetDriverModulePath(112, path, job.IniPath()) || !path[0]) return false;
  auto& ops = job.registry;
  ops.module = LoadedModule(PathFromU16Path(path));
  if (!ops.module.Loaded()) return false;
  ops.open_key = ops.module.Function<DriverRegistryOps::OpenKeyFn>(4u);
  ops.close_key = ops.module.Function<DriverRegistryOps::CloseKeyFn>(7u);
  ops.query_value = ops.module.Function<DriverRegistryOps::QueryValueFn>(11u);
  if (ops.open_key && ops.close_key && ops.query_value) return true;
  ops = DriverRegistryOps{};
  return false;
}

void AdjustOrientation(JobConContext& job) {
  const auto layout = job.Get<std::uint16_t>(jr::kLayoutFlags);
  if (layout & 0x8) {
    if (layout & 0x80) job.job_flags |= kJfFrame;
    if (job.Get<std::uint16_t>(jr::kNupKind) != 3) {
      job.Set(jr::kOrientation, Toggled(job.Get<std::int16_t>(jr::kOrientation)));
      SwapSheet(job);
      if (job.Get<std::int16_t>(jr::kOrderOverride) == 2) job.Set<std::int16_t>(jr::kNupOrder, 4);
    } else if (job.Get<std::int16_t>(jr::kOrderOverride) == 2) {
      job.Set<std::int16_t>(jr::kNupOrder, 0);
    }
  }
  if (job.Get<std::int16_t>(jr::kPosterDivision) == -4) {
    job.Set(jr::kOrientation, Toggled(job.Get<std::int16_t>(jr::kOrientation)));
    SwapSheet(job);
  }
  if (layout & 0x40) job.Set(jr::kOrientation, Toggled(job.Get<std::int16_t>(jr::kOrientation)));
}

void AdjustBinding(JobConContext& job) {
  if (job.Get<std::int16_t>(jr::kLayoutKind) != 3) return;
  const auto layout = job.Get<std::uint16_t>(jr::kLayoutFlags);
  if (!(layout & 0x4) || !(job.job_options & 0x1)) return;
  const bool b = job.Get<std::uint16_t>(jr::kNupKind) == 2 ? job.Get<std::int16_t>(jr::kBindingSideA) == 3
                                                          : job.Get<std::int16_t>(jr::kBindingSideB) == 1;
  if (b != (job.Get<std::int16_t>(jr::kOrientation) == 2))
    job.Set<std::uint16_t>(jr::kLayoutFlags, layout ^ 0x10);
}

std::uint32_t TilesOf(std::int16_t division) {
  switch (division) {
    case -1: return 4;
    case -2: return 9;
    case -3: return 16;
    case -4: return 2;
    default: return 1;
  }
}

void DeriveFlags(JobConContext& job, std::uint32_t caller) {
  const auto features = job.Get<std::uint32_t>(jr::kFeatureFlags);
  const auto poster = job.Get<std::uint32_t>(jr::kPosterFlags);
  const auto layout = job.Get<std::uint16_t>(jr::kLayoutFlags);
  if (caller & 0x10) job.job_options |= 0x1000;
  if (features & 0x1) job.job_flags |= kJfPoster;
  if (poster & 0x1) job.job_flags |= kJfPosterBorders;
  if (poster & 0x4) job.job_options |= 0x40;
  job.poster_tiles = TilesOf(job.Get<std::int16_t>(jr::kPosterDivision));
  if (features & 0x8) job.job_flags |= kJfRollCut;
  if (job.Get<std::int16_t>(jr::kOrderOverride) == 1) job.job_flags |= kJfOrderOverride;
  if (layout & 0x100) {
    job.job_flags |= kJfWatermark;
    if (job.Get<std::uint8_t>(jr::kWatermarkFlags) & 0x1) job.job_flags |= kJfWatermarkBehind;
  }
  if (job.Get<std::int16_t>(jr::kLayoutKind) == 3) job.job_flags |= kJfBoundLayout;
}

void DeriveCorrectionFlags(JobConContext& job, std::uint32_t caller) {
  const auto features = job.Get<std::uint32_t>(jr::kFeatureFlags);
  if (job.Get<std::int16_t>(jr::kCorrectionSwitch) == 2 || (features & 0x200)) {
    job.job_options |= 0x10;
    job.job_flags |= kJfCorrection;
  }
  if (features & 0x200) job.job_options |= 0x20;
  if (job.Get<std::uint8_t>(jr::kOutputFlags) & 0x8) job.job_flags |= kJfMonoTest;
  if (features & 0x200000) job.job_options |= 0x2000;
  if (caller & 0x20) job.job_options |= 0x10000;
  if (job.control && (job.control->options & 0x1)) job.job_options |= 0x100000;
  if (caller & 0x40) job.job_options |= 0x80000;
  if (job.control && (job.control->options & 0x2)) job.job_options |= 0x400000;
}

}  // namespace

std::filesystem::path PathFromU16Path(const char16_t* path) {
  std::size_t n = 0;
  while (n < kPathChars && path[n]) ++n;
  return PathFromU16(std::u16string_view(path, n));
}

bool BandingWanted(const JobConContext& job) {
  if (job.job_flags & kJfPoster) return true;
  const bool switch_off = job.Get<std::uint32_t>(jr::kJobSwitches) & 0x200;
  std::u16string key = u"SOFTWARE\\NORVO\\PRINTER\\";
  const auto* name = reinterpret_cast<const char16_t*>(job.record.data() + jr::kDriverKeyName);
  std::size_t n = 0;
  while (jr::kDriverKeyName + 2 * (n + 1) <= kJobCopyArea && name[n]) ++n;
  key.append(name, n);
  if (key.size() > kPathChars - 1) return true;
  reg::HKey k = 0;
  if (reg::RegOpenKeyEx(reg::kLocalMachine, key.c_str(), 0, reg::kKeyRead, &k) != reg::kOk) return !switch_off;
  std::uint32_t type = 0, size = 0;
  bool off = false;
  if (reg::RegQueryValueEx(k, u"PMFlag", nullptr, &type, nullptr, &size) == reg::kOk && size > 0) {
    std::vector<std::uint8_t> data(size);
    if (reg::RegQueryValueEx(k, u"PMFlag", nullptr, &type, data.data(), &size) == reg::kOk && size > 0)
      off = data[0] & 0x04;
  }
  reg::RegCloseKey(k);
  return off ? false : !switch_off;
}

JobConContext* StartJob(const std::uint8_t* record, const void* devmode, void* printer_stream,
                        JobControlBlock* control, std::uint32_t caller_options) {
  if (!record) return nullptr;
  const std::size_t extension = Field<std::uint16_t>(record, jr::kExtensionSize);
  if (extension > kJobExtensionMax) return nullptr;
  if (!Field<std::uint32_t>(record, jr::kPageWidth) || !Field<std::uint32_t>(record, jr::kPageHeight) ||
      !Field<std::uint32_t>(record, jr::kSheetWidth) || !Field<std::uint32_t>(record, jr::kSheetHeight))
    return nullptr;
  std::unique_ptr<JobConContext> job(new (std::nothrow) JobConContext);
  if (!job) return nullptr;
  job->control = control;
  job->skip_handshake = control && !(control->link_flags & 0x1) ? 1 : 0;
  std::copy_n(record, kJobRecordFixed + extension, job->record.begin());
  job->page_heap = JobHeap::Create(16 + sizeof(SpoolPage));
  job->node_heap = JobHeap::Create(4088);
  if (!job->page_heap || !job->node_heap) return nullptr;
  job->devmode = devmode;
  if (!BindRegistryModule(*job)) return nullptr;
  job->printer_stream = printer_stream;
  AdjustOrientation(*job);
  job->job_options |= caller_options & 0xF;
  AdjustBinding(*job);
  DeriveFlags(*job, caller_options);
  if (devmode && BandingWanted(*job)) job->job_flags |= kJfBanded;
  else if (!(job->sheet_heap = JobHeap::Create(0x100000))) return nullptr;
  DeriveCorrectionFlags(*job, caller_options);
  job->active_output = -1;
  FetchUiMargins(*job);
  CreateTransforms(*job);
  BindRedEye(*job);
  if (control) std::copy_n(control->registration, 32, job->registration.begin());
  return job.release();
}

}  // namespace zel::jc
