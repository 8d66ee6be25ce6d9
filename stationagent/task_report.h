#pragma once
// The diagnostic report of a print task, appended to a text file when the
// client unlocks the queue.
#include <filesystem>

class CZELCTask;

// Best effort: failures are not reported.
void AppendTaskReport(CZELCTask* task, const std::filesystem::path& file);
