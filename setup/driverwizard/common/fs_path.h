#pragma once
// Path texts of the setup take "\" and "/" as separators; where a path
// reaches the file system every "\" becomes "/".
#include <filesystem>
#include <string>
#include <string_view>

namespace driverwizard {

std::filesystem::path FsPath(std::u16string_view path);
// The file system's path as a setup path text (separators "/").
std::u16string PathText(const std::filesystem::path& path);

inline bool IsPathSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace driverwizard
