#pragma once
// Containment of paths after they are made absolute and canonical (links
// resolved, "." and ".." removed), for checks that a path given from outside
// stays inside a folder.
#include <filesystem>

namespace zel {

// Absolute, with links of the existing part resolved and no "." or "..";
// the path itself when that fails.
std::filesystem::path CanonicalPath(const std::filesystem::path& p);

// True when path lies below folder (not the folder itself); both are made
// canonical first.
bool IsStrictlyInside(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace zel
