#pragma once
// The run of the updater: optional processes, services stopped, programs
// ended, files copied, optional processes, services started or a reboot.
#include "tools/suitepatcher/options/patch_options.h"
#include "tools/suitepatcher/processes/end_process.h"

namespace zel::patcher {

// The exit code: 0 only when every step succeeded, else 1.
int RunSuitePatcher(int argc, char** argv, const CloseWindowOfClass& close_window);

}  // namespace zel::patcher
