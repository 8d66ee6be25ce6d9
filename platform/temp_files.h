#pragma once
// The user's temporary folder and unique temporary files in it, and folders
// made for the suite. Folders made here are writable for the process's user
// and group (the suite's users) only, never for everybody: a security
// descriptor the caller builds to open a folder to every user is accepted
// and dropped.
#include <cstdint>
#include <filesystem>
#include <string>

namespace zel {

// <root>/Users/<user name>/AppData/Local/Temp, made when missing.
std::filesystem::path UserTempFolder();

// Creates "<prefix><4 hex digits>.tmp" in the folder, empty, with a name no
// file there has yet; the prefix's first three characters are used, as the
// system's own function does. With unique 0 the digits count up from a
// value of the clock; otherwise they are the low 16 bits of unique and the
// file is not created. False (and an empty path) when the folder is missing
// or all names are taken.
bool MakeTempFileName(const std::filesystem::path& folder, std::u16string_view prefix, std::uint32_t unique,
                      std::filesystem::path* out);

// Creates the folder (not its parents) for the suite's users: mode 0770,
// whatever the process's umask lets through, never more. True when it was
// made or exists already; an existing folder keeps its rights.
bool CreateSuiteFolder(const std::filesystem::path& folder, const void* security = nullptr);
// The folder with its missing parents, each made as above.
bool CreateSuiteFolders(const std::filesystem::path& folder);

}  // namespace zel
