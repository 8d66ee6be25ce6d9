#pragma once
// The image count and output mode of one sheet.
#include <cstdint>

#include "spoolrenderer/jobcontrol/job_context.h"

namespace zel::jc {

// The wrapped sum of the pages' image counts; sets the sticky class bits.
std::uint8_t SheetImageCount(JobConContext& job, unsigned n);
// Output mode 1 to 4; *force when the output must be selected again.
int ChooseOutputMode(JobConContext& job, unsigned n, bool* force);
// Mode 1 -> output 2, modes 2 and 4 -> 1, mode 3 -> 0.
int OutputIndexOfMode(int mode);

}  // namespace zel::jc
