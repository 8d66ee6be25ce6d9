#include "platform/known_folders.h"

#include <cstdlib>

#include "platform/root.h"
#include "platform/text.h"

namespace zel {

namespace fs = std::filesystem;

std::optional<fs::path> KnownFolderVariable(std::string_view name) {
  if (EqualsNoCase(name, "SystemDrive")) return MachineRoot();
  if (EqualsNoCase(name, "SystemRoot") || EqualsNoCase(name, "windir"))
    return SystemFolder().parent_path();
  if (EqualsNoCase(name, "ProgramData") || EqualsNoCase(name, "ALLUSERSPROFILE"))
    return ProgramDataFolder();
  return std::nullopt;
}

std::string ExpandPathVariables(const std::string& text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '%') {
      std::size_t end = text.find('%', i + 1);
      if (end != std::string::npos && end > i + 1) {
        std::string name = text.substr(i + 1, end - i - 1);
        if (auto folder = KnownFolderVariable(name)) {
          out += folder->string();
          i = end + 1;
          continue;
        }
        if (const char* v = std::getenv(name.c_str())) {
          out += v;
          i = end + 1;
          continue;
        }
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

}  // namespace zel
