#pragma once
// The output of index 1 until the despool output takes its place: a device
// that answers the entry calls and logs each one with its arguments, one
// line a call, to <root>/fixtures/RecordingOutput.log.
#include <filesystem>
#include <memory>

#include "spoolrenderer/jobcontrol/job_context.h"

namespace zel::jc {

std::filesystem::path RecordingOutputLog();
// The device of index 1; null for the other indexes.
std::unique_ptr<OutputDevice> MakeRecordingOutput(JobConContext& job, int index);

}  // namespace zel::jc
