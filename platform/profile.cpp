#include "platform/profile.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/number_text.h"
#include "platform/private_profile.h"
#include "platform/text.h"

namespace zel {

std::optional<std::string> ReadProfileString(const std::filesystem::path& file,
                                             const std::string& section, const std::string& key) {
  auto v = ProfileGet(file, ToUtf16(section), ToUtf16(key));
  if (!v) return std::nullopt;
  return ToUtf8(*v);
}

long ReadProfileInt(const std::filesystem::path& file, const std::string& section,
                    const std::string& key, long def) {
  auto v = ReadProfileString(file, section, key);
  if (!v) return def;
  return LeadingInteger<long>(*v);
}

std::string ExpandVariables(const std::string& text,
                            const std::function<std::optional<std::string>(const std::string&)>& lookup) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '%') {
      std::size_t end = text.find('%', i + 1);
      if (end != std::string::npos && end > i + 1) {
        if (auto v = lookup(text.substr(i + 1, end - i - 1))) {
          out += *v;
          i = end + 1;
          continue;
        }
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

std::string ExpandEnvironmentStrings(const std::string& text) {
  return ExpandVariables(text, [](const std::string& name) -> std::optional<std::string> {
    if (const char* v = std::getenv(name.c_str())) return std::string(v);
    return std::nullopt;
  });
}

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

}  // namespace zel
