#pragma once
// Folders the system finds by name rather than by path, all below the
// machine root: the system drive (the root itself), the Windows folder and
// the common application-data folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zel {

// SystemDrive, SystemRoot, windir, ProgramData and ALLUSERSPROFILE (names
// without regard to case); nullopt for any other name.
std::optional<std::filesystem::path> KnownFolderVariable(std::string_view name);

// Expands %NAME% references: known folders first, then the environment;
// unknown names stay as written.
std::string ExpandPathVariables(const std::string& text);

}  // namespace zel
