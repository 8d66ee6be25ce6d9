#pragma once
// Plain profile (ini) reading as the operating system's profile functions
// offer it: narrow (UTF-8) or UTF-16 files, section and key names without
// regard to case, the first matching key wins. The same reader as the
// private-profile functions (private_profile.h).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zel {

std::optional<std::string> ReadProfileString(const std::filesystem::path& file,
                                             const std::string& section, const std::string& key);

// The leading decimal number of the value (0 when it has none, the nearest
// limit when beyond long), or def when the key is missing.
long ReadProfileInt(const std::filesystem::path& file, const std::string& section,
                    const std::string& key, long def);

// Expands %NAME% references from the environment; unknown names stay as written.
std::string ExpandEnvironmentStrings(const std::string& text);

// Expands %NAME% references with the values lookup gives; names it has no
// value for stay as written.
std::string ExpandVariables(const std::string& text,
                            const std::function<std::optional<std::string>(const std::string&)>& lookup);

// Folder of the running program.
std::filesystem::path ProgramFolder();

}  // namespace zel
