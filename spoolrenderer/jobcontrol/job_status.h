#pragma once
// The job status section the starter of a job hands over in its job-control
// block: progress written here, pause and cancel requests read here.
#include <cstdint>

#include "spoolrenderer/jobcontrol/job_record.h"

namespace zel::jc {

// A section or mutex handle of the job-control block names a platform named
// object: the handle value is the address of this record.
struct NamedObjectRef {
  char name[120];
};

inline constexpr std::uint32_t kStatusSheetsDone = 28, kStatusProgressDone = 36, kStatusProgressTotal = 40,
                               kStatusRequest = 44;
inline constexpr std::int32_t kRequestRun = 0, kRequestPause = 1, kRequestCancel = 3;

// Stores done and total; nothing when the section cannot be viewed.
void WriteJobProgress(const JobControlBlock* block, std::uint32_t done, std::uint32_t total);
// Adds one to the sheets done.
void CountSheetDone(const JobControlBlock* block);
// The request, or -1 without a section, when the mutex is held elsewhere or
// the section cannot be viewed. Never waits.
std::int32_t ReadJobControl(const JobControlBlock* block);

}  // namespace zel::jc
