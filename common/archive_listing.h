#pragma once
// What the archive engine's technical listing ("l -slt") says of an archive,
// and the check of its entry names before anything is unpacked.
#include <string>
#include <string_view>
#include <vector>

namespace zel {

// The entry names of the listing: each "Path = " line after the first line
// of ten dashes (the lines before describe the archive itself).
std::vector<std::string> ArchiveEntryNames(std::string_view listing);

// True when an entry name would land outside the extract folder: an
// absolute or drive path, or a ".." step.
bool ArchiveEntryLeavesFolder(std::string_view name);

}  // namespace zel
