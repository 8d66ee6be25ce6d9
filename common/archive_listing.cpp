/*
 * Extracts entry names from an archive listing and tells whether a name would leave the extract
 * folder. Both are plain text passes, and neither calls the other, so putting each name through
 * the check is up to the caller.
 */
#include "common/archive_listing.h"

#include <cctype>

namespace zel {

std::vector<std::string> ArchiveEntryNames(std::string_view listing) {
  std::vector<std::string> names;
  bool entries = false;
  std::size_t pos = 0;
  while (pos < listing.size()) {
    std::size_t end = listing.find('\n', pos);
    if (end == std::string_view::npos) end = listing.size();
    std::string_view line = listing.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == "----------")
      entries = true;
    else if (entries && line.substr(0, 7) == "Path = ")
      names.emplace_back(line.substr(7));
    pos = end + 1;
  }
  return names;
}

// Steps are not resolved: "a/../b" is refused although it ends inside, while "a..b" passes because
// only a whole ".." part counts.
bool ArchiveEntryLeavesFolder(std::string_view name) {
  if (name.empty()) return false;
  if (name[0] == '/' || name[0] == '\\') return true;
  if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return true;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace zel
