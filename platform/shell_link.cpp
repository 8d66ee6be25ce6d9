#include "platform/shell_link.h"

#include "platform/atomic_file.h"

namespace zel {
namespace {

constexpr std::size_t kMaxLinkBytes = 64 * 1024;

bool OneLine(const std::string& v) { return v.find_first_of("\r\n") == std::string::npos; }

}  // namespace

bool WriteShellLink(const std::filesystem::path& file, const ShellLink& link) {
  std::string text;
  auto add = [&](const char* key, const std::optional<std::string>& v) {
    if (!v) return true;
    if (!OneLine(*v) || v->find('\0') != std::string::npos) return false;
    text += std::string(key) + "=" + *v + "\n";
    return true;
  };
  if (!add("Target", link.target) || !add("Arguments", link.arguments) || !add("Description", link.description) ||
      !add("Icon", link.icon))
    return false;
  if (link.icon_index) text += "IconIndex=" + std::to_string(*link.icon_index) + "\n";
  if (!add("URL", link.url)) return false;
  return WriteFileAtomic(file, text);
}

bool ParseShellLink(const std::string& bytes, ShellLink* link) {
  if (bytes.size() > kMaxLinkBytes || bytes.find('\0') != std::string::npos) return false;
  ShellLink out;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    if (key == "Target") {
      out.target = value;
    } else if (key == "Arguments") {
      out.arguments = value;
    } else if (key == "Description") {
      out.description = value;
    } else if (key == "Icon") {
      out.icon = value;
    } else if (key == "IconIndex") {
      try {
        std::size_t used = 0;
        const int n = std::stoi(value, &used);
        if (used == value.size()) out.icon_index = n;
      } catch (...) {
      }
    } else if (key == "URL") {
      out.url = value;
    }
  }
  if (link) *link = out;
  return true;
}

bool ReadShellLink(const std::filesystem::path& file, ShellLink* link) {
  std::error_code ec;
  if (std::filesystem::file_size(file, ec) > kMaxLinkBytes || ec) return false;
  std::string bytes;
  return ReadWholeFile(file, &bytes) && ParseShellLink(bytes, link);
}

}  // namespace zel
