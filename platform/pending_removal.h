#pragma once
// Removals that wait for the next start of the suite's services: a file or
// folder that cannot be removed now (in use) is listed under the run folder,
// and a suite service works the list off when it starts.
#include <filesystem>

namespace zel {

// Adds the path to the list; false when the list cannot be written.
bool ScheduleRemovalAtRestart(const std::filesystem::path& path);

// Removes every listed path that lies inside the machine root (a file, or a
// folder with its contents) and empties the list; paths outside the root are
// left alone. The number of paths removed.
int RunPendingRemovals();

// The list file: <root>/run/pending-removal.
std::filesystem::path PendingRemovalFile();

}  // namespace zel
