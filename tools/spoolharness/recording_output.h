#pragma once
// The harness's test output of index 1: a device that answers the entry
// calls and logs each one with its arguments, one line a call, to
// <root>/fixtures/RecordingOutput.log. SpoolRenderer64 ships without it;
// the harness's own build of the job controller installs it for the jobs
// that ask for it.
#include <filesystem>
#include <memory>

#include "spoolrenderer/jobcontrol/job_context.h"

namespace zel::spoolharness {

std::filesystem::path RecordingOutputLog();
// The device of index 1; null for the other indexes.
std::unique_ptr<jc::OutputDevice> MakeRecordingOutput(jc::JobConContext& job, int index);

}  // namespace zel::spoolharness
