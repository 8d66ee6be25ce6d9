#pragma once
// The job's binding to the driver's red-eye module: loaded for the length of
// a job, its functions looked up by name at each use.
#include <cstdint>

#include "spoolrenderer/jobcontrol/job_context.h"

namespace zel::jc {

// 0 success; 1 no ini path or mode 0; 2 out of memory; 3 module or function
// missing; other values are the module's own. Any failure leaves the
// binding empty.
int RedEyeLoad(RedEyeBinding& binding, const char16_t* ini_path, std::int16_t mode);
// 0, or 3 when the module could not be freed; the binding is empty after.
int RedEyeUnload(RedEyeBinding& binding);
int RedEyeStart(RedEyeBinding& binding, std::uint64_t* handle, std::int32_t width, std::int32_t height);
int RedEyeSetImage(RedEyeBinding& binding, std::uint64_t handle, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, std::int32_t stride, std::uint8_t* pixels);

// Job start and end: the binding made when the job asks for red-eye removal
// (job flag 0x40000000 when it loaded), and released.
void BindRedEye(JobConContext& job);
void ReleaseRedEye(JobConContext& job);

}  // namespace zel::jc
