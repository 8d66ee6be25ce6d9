/*
 * Frees the two render structures with the blocks they own; null pointers are skipped, so a partly
 * filled structure can be passed. Blocks held by a sub-record go before the sub-record, because
 * their pointers are read from it.
 */
#include <initializer_list>

#include "driver/support/render_job_layout.h"
#include "platform/global_memory.h"

namespace zel::drv {

namespace {

void Free(std::initializer_list<void*> blocks) {
  for (void* p : blocks)
    if (p) zel::GlobalFreeBlock(p);
}

}  // namespace

void DestroyJobDescription(JobDescription* job) {
  if (!job) return;
  if (job->sub144) Free({job->sub144->channels, job->sub144->text40, job->sub144->text56});
  if (job->sub168) Free({job->sub168->ink_bytes});
  if (job->paths) Free({job->paths->conversion_module, job->paths->converted_file});
  // The list copies all these pointers out of job before the first block is freed, so job can
  // stand in its own list.
  Free({job->sub112, job->text, job->sub136, job->sub144, job->sub152, job->sub168, job->profile_folder, job->paths,
        job->status_extension, job});
}

void DestroyImageParameters(ImageParameters* parameters) {
  if (!parameters) return;
  Free({parameters->processing, parameters->registered_file, parameters->ink_bytes, parameters->extra72,
        parameters->extra80, parameters->extra88, parameters});
}

}  // namespace zel::drv
