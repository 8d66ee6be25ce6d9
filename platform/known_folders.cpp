#include "platform/known_folders.h"

#include <cstdlib>

#include "platform/profile.h"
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
  return ExpandVariables(text, [](const std::string& name) -> std::optional<std::string> {
    if (auto folder = KnownFolderVariable(name)) return folder->string();
    if (const char* v = std::getenv(name.c_str())) return std::string(v);
    return std::nullopt;
  });
}

}  // namespace zel
