// Profile search by inside name.
#include "setup/wizardlauncher/icc_profile_search.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "platform/color/color_profile.h"
#include "platform/text.h"

namespace zel::wizardlauncher {

namespace fs = std::filesystem;

namespace {

// Only A to Z are folded, so the result does not depend on the locale and bytes of non-ASCII names
// pass through unchanged.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::vector<fs::path> FilesWithExtension(const fs::path& folder, const std::string& ext) {
  std::vector<fs::path> out;
  std::error_code ec;
  // The error-code overloads keep an unreadable folder from throwing: it gives an empty list, and
  // an error midway ends the loop with what was gathered so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fec;
    if (!it->is_regular_file(fec)) continue;
    if (Lower(it->path().extension().string()) == "." + ext) out.push_back(it->path());
  }
  // Directory iteration has no defined order; sorting makes the first match the same on every run.
  std::sort(out.begin(), out.end(),
            [](const fs::path& a, const fs::path& b) { return Lower(a.filename().string()) < Lower(b.filename().string()); });
  return out;
}

}  // namespace

bool CIccprofileSearch::SetSearchTargetDirectory(const fs::path& folder) {
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return false;
  folder_ = folder;
  return true;
}

bool CIccprofileSearch::ReadDescription(const fs::path& file, std::string* text) {
  auto profile = color::ColorProfile::Open(file);
  if (!profile || !profile->Valid()) return false;
  std::vector<std::uint8_t> tag;
  if (!profile->ReadTag(color::Sig("desc"), &tag)) return false;
  text->clear();
  // The text starts after 12 bytes: type signature, reserved field and character count, four bytes
  // each. A tag of 12 bytes or fewer gives an empty text and still counts as read.
  for (std::size_t i = 12; i < tag.size() && i < 12 + 256 && tag[i] != 0; ++i) text->push_back(static_cast<char>(tag[i]));
  return true;
}

bool CIccprofileSearch::SearchFileByInsideName(const std::string& name, bool* found) {
  *found = false;
  // Reset first, so a failed or fruitless search does not leave the index of an earlier match,
  // which would point into a replaced list.
  match_ = -1;
  candidates_ = FilesWithExtension(folder_, "icm");
  for (auto& p : FilesWithExtension(folder_, "icc")) candidates_.push_back(std::move(p));
  for (std::size_t i = 0; i < candidates_.size(); ++i) {
    std::string text;
    if (!ReadDescription(candidates_[i], &text)) return false;
    if (text == name) {
      match_ = static_cast<int>(i);
      *found = true;
      return true;
    }
  }
  return true;
}

}  // namespace zel::wizardlauncher
