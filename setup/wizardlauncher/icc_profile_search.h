#pragma once
// Finds an installed colour profile by the text of its description tag.
#include <filesystem>
#include <string>
#include <vector>

namespace zel::wizardlauncher {

class CIccprofileSearch {
 public:
  // False when the folder is empty or no folder.
  bool SetSearchTargetDirectory(const std::filesystem::path& folder);
  const std::filesystem::path& SearchTargetDirectory() const { return folder_; }

  // Lists the "*.icm" files, then the "*.icc" files (extension case ignored,
  // each group by name), and compares each one's description text with
  // name byte for byte; the first equal one is the match. False when a
  // candidate cannot be opened as a profile or has no description: the
  // search failed. *found tells whether a match was found.
  bool SearchFileByInsideName(const std::string& name, bool* found);

  const std::vector<std::filesystem::path>& Candidates() const { return candidates_; }
  int MatchIndex() const { return match_; }

  // The description tag's text: the bytes from offset 12 of the tag, at
  // most 256, up to the first NUL. False when the file is no profile
  // LittleCMS takes or has no description.
  static bool ReadDescription(const std::filesystem::path& file, std::string* text);

 private:
  std::filesystem::path folder_;
  std::vector<std::filesystem::path> candidates_;
  int match_ = -1;
};

}  // namespace zel::wizardlauncher
