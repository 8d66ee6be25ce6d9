#pragma once
// The work behind the driver's install and remove events: the status
// agent's registry keys and values, its installation and removal (program
// or library), the driver's shortcuts and the driver's registry keys.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/spooler.h"

namespace zel::drvui {

using zel::spooler::kDriverEventDelete;
using zel::spooler::kDriverEventInitialize;

// How long the agent's installation and removal programs are waited for.
inline constexpr std::chrono::milliseconds kAgentProgramWait{300000};

// Starts the program (the first argument) with the others as its own
// arguments, never through a shell, and waits at most timeout for its
// end. 1 when it started (a program still running at the time-out is left
// to run), 0 when it could not start.
int RunProgramAndWait(const std::vector<std::u16string>& arguments, std::chrono::milliseconds timeout);

// The install (1) or remove (2) step for a driver of that name and data
// file: 1, or 0 when the registry object could not be made or the
// shortcut step failed by an exception. Without either name nothing is
// done (1).
int DriverInstallStep(std::uint32_t event, const std::u16string& driver_name, const std::u16string& data_file);

}  // namespace zel::drvui
