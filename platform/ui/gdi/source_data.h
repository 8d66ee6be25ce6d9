#pragma once
// The source tree's data of the window layer (data/ui), for programs run
// from the build rather than from an installation.

namespace zel::ui {

// The folder, or "" in a build that names none.
const char* SourceDataFolder();

}  // namespace zel::ui
