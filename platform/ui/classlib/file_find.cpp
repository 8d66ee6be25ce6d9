#include "platform/ui/classlib/file_find.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/text.h"

namespace zel::ui {
namespace {

// fnmatch takes '[' and '\' as its own; the finder knows only '*' and '?'.
std::string PatternOf(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '[' || c == ']' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

BOOL CFileFind::FindFile(const char16_t* name_in, DWORD) {
  Close();
  try {
    std::u16string name = name_in != nullptr && name_in[0] != 0 ? std::u16string(name_in) : std::u16string(u"*");
    const std::size_t slash = name.find_last_of(u'/');
    const std::u16string last = slash == std::u16string::npos ? name : name.substr(slash + 1);
    root_ = slash == std::u16string::npos ? std::u16string() : name.substr(0, slash + 1);
    std::error_code ec;
    if (last.find_first_of(u"*?") == std::u16string::npos) {
      if (last.empty()) return FALSE;
      const std::filesystem::path p(ToUtf8(name));
      const auto st = std::filesystem::status(p, ec);
      if (ec || !std::filesystem::exists(st)) return FALSE;
      found_.push_back({last, std::filesystem::is_directory(st)});
      return TRUE;
    }
    const std::string pattern = PatternOf(ToUtf8(last));
    const std::filesystem::path folder(root_.empty() ? std::string(".") : ToUtf8(root_));
    auto add = [&](const std::string& entry, bool dir) {
      if (fnmatch(pattern.c_str(), entry.c_str(), FNM_CASEFOLD) == 0) found_.push_back({ToUtf16(entry), dir});
    };
    if (!std::filesystem::is_directory(folder, ec)) return FALSE;
    add(".", true);
    add("..", true);
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code e2;
      add(it->path().filename().string(), it->is_directory(e2));
    }
    std::sort(found_.begin(), found_.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return found_.empty() ? FALSE : TRUE;
  } catch (...) {
    Close();
    return FALSE;
  }
}

BOOL CFileFind::FindNextFile() {
  if (next_ >= found_.size()) return FALSE;
  ++next_;
  return next_ < found_.size() ? TRUE : FALSE;
}

void CFileFind::Close() {
  found_.clear();
  root_.clear();
  next_ = 0;
}

std::u16string CFileFind::GetFilePath() const {
  const Entry* e = current();
  return e != nullptr ? root_ + e->name : std::u16string();
}

std::u16string CFileFind::GetFileName() const {
  const Entry* e = current();
  return e != nullptr ? e->name : std::u16string();
}

BOOL CFileFind::IsDirectory() const {
  const Entry* e = current();
  return e != nullptr && e->directory ? TRUE : FALSE;
}

BOOL CFileFind::IsDots() const {
  const Entry* e = current();
  return e != nullptr && e->directory && (e->name == u"." || e->name == u"..") ? TRUE : FALSE;
}

}  // namespace zel::ui
