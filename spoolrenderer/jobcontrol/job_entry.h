#pragma once
// The job controller's work behind its four exports.
#include <cstdint>
#include <filesystem>

#include "spoolrenderer/jobcontrol/job_context.h"

namespace zel::jc {

std::filesystem::path PathFromU16Path(const char16_t* path);

// Null when the job cannot start (nothing stays allocated or loaded).
JobConContext* StartJob(const std::uint8_t* record, const void* devmode, void* printer_stream,
                        JobControlBlock* control, std::uint32_t caller_options);
int SendPage(JobConContext* job, const std::uint8_t* data, std::uint32_t length, const char16_t* path,
             std::uint32_t last_page, std::uint32_t tile_mask, const void* job_info);
// Prints the last incomplete sheet, releases the outputs (end or abort) and
// frees the context. The last sheet's result, 0 when an output could not
// end (or abort) its document.
int EndJob(JobConContext* job, bool abort);

}  // namespace zel::jc
