/*
 * Ties a job to the driver's red-eye module and undoes the tie in reverse order. BindRedEye
 * creates the binding and RedEyeLoad fills it step by step: module, optional data, job
 * initialisation. Two flag bits record which steps succeeded, so RedEyeUnload can clean up after a
 * partial load as well as after a full one. RedEyeStart and RedEyeSetImage only forward to the
 * module and need a loaded binding.
 */
#include "spoolrenderer/jobcontrol/red_eye.h"

#include <new>

#include "spoolrenderer/jobcontrol/job_entry.h"
#include "spoolrenderer/jobcontrol/module_table.h"

namespace zel::jc {
namespace {

constexpr std::uint32_t kDataLoaded = 0x1, kJobInitialised = 0x2;
constexpr std::uint16_t kRedEyeModuleId = 115;

using LoadDllFn = int (*)(const char16_t*);
using JobFn = int (*)(std::uint32_t);
using FreeDllFn = int (*)();
using StartFn = int (*)(std::uint64_t*, std::int32_t, std::int32_t, std::int32_t, std::int32_t);
using SetImageFn = int (*)(std::uint64_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                           std::uint8_t*);

template <typename Fn>
Fn Lookup(const RedEyeBinding& binding, const char* name) {
  return binding.module.Loaded() ? binding.module.Function<Fn>(name) : nullptr;
}

// Unloads whatever was already set up and passes the code through, so each failing step can return
// in one line.
int Failed(RedEyeBinding& binding, int code) {
  RedEyeUnload(binding);
  return code;
}

}  // namespace

int RedEyeLoad(RedEyeBinding& binding, const char16_t* ini_path, std::int16_t mode) {
  if (!ini_path || !ini_path[0] || mode == 0) return Failed(binding, 1);
  binding.mode = mode;
  if (!binding.module.Loaded()) {
    char16_t* path = new (std::nothrow) char16_t[260]();
    if (!path) return Failed(binding, 2);
    const bool found = GetDriverModulePath(kRedEyeModuleId, path, ini_path) && path[0];
    if (found) binding.module = LoadedModule(PathFromU16Path(path));
    delete[] path;
    if (!binding.module.Loaded()) return Failed(binding, 3);
  }
  // Only mode 1 loads the module's data; other nonzero modes go straight to job initialisation.
  // Steps already flagged are skipped when the binding is loaded again.
  if (mode == 1 && !(binding.flags & kDataLoaded)) {
    const auto load = Lookup<LoadDllFn>(binding, "DRVRedEye_LoadDLL");
    if (!load) return Failed(binding, 3);
    if (const int code = load(ini_path)) return Failed(binding, code);
    // Set only after success, so unloading never frees data that was not loaded.
    binding.flags |= kDataLoaded;
  }
  if (!(binding.flags & kJobInitialised)) {
    const auto initialise = Lookup<JobFn>(binding, "DRVRedEye_InitializeJob");
    if (!initialise) return Failed(binding, 3);
    if (const int code = initialise(0)) return Failed(binding, code);
    binding.flags |= kJobInitialised;
  }
  return 0;
}

int RedEyeUnload(RedEyeBinding& binding) {
  // The job is terminated before the data is freed, and the module goes last because both
  // functions live in it.
  if (binding.flags & kJobInitialised) {
    if (const auto terminate = Lookup<JobFn>(binding, "DRVRedEye_TerminateJob")) terminate(0);
    binding.flags &= ~kJobInitialised;
  }
  if (binding.flags & kDataLoaded) {
    if (const auto free_dll = Lookup<FreeDllFn>(binding, "DRVRedEye_FreeDLL")) free_dll();
    binding.flags &= ~kDataLoaded;
  }
  binding.module.Reset();
  binding.mode = 0;
  binding.flags = 0;
  return 0;
}

int RedEyeStart(RedEyeBinding& binding, std::uint64_t* handle, std::int32_t width, std::int32_t height) {
  const auto start = Lookup<StartFn>(binding, "DRVRedEye_Start");
  // A module that is not loaded and a missing function both give 3.
  return start ? start(handle, width, height, 8, 1) : 3;
}

int RedEyeSetImage(RedEyeBinding& binding, std::uint64_t handle, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, std::int32_t stride, std::uint8_t* pixels) {
  const auto set = Lookup<SetImageFn>(binding, "DRVRedEye_SetImage");
  return set ? set(handle, x, y, width, height, stride, pixels) : 3;
}

void BindRedEye(JobConContext& job) {
  const auto mode = job.Get<std::int16_t>(jr::kRedEyeMode);
  if (mode == 0) return;
  job.red_eye.reset(new (std::nothrow) RedEyeBinding);
  if (job.red_eye && RedEyeLoad(*job.red_eye, job.IniPath(), mode) == 0) {
    job.job_flags |= kJfRedEyeReady;
  } else {
    // A failed allocation or load is not reported as a job error; the job simply goes on without a
    // binding and with the ready flag cleared.
    job.red_eye.reset();
    job.job_flags &= ~kJfRedEyeReady;
  }
}

void ReleaseRedEye(JobConContext& job) {
  if (job.red_eye) RedEyeUnload(*job.red_eye);
  job.red_eye.reset();
  job.job_flags &= ~kJfRedEyeReady;
}

}  // namespace zel::jc
