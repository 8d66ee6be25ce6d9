// The harness's build of the job controller: the despool output for jobs
// that print to files, the recording output for the others.
#include "spoolrenderer/despool/despool_output.h"
#include "tools/spoolharness/recording_output.h"

namespace {

std::unique_ptr<zel::jc::OutputDevice> MakeOutput(zel::jc::JobConContext& job, int index) {
  if (job.Get<std::uint16_t>(zel::jc::jr::kOutputOptions) & 0x4000) return zel::despool::MakeDespoolOutput(job, index);
  return zel::spoolharness::MakeRecordingOutput(job, index);
}

[[maybe_unused]] const bool g_output_installed = [] {
  zel::jc::SetOutputFactory(&MakeOutput);
  return true;
}();

}  // namespace
