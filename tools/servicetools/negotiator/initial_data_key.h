#pragma once
// The initial-data archive's password: a setting kept in an owner-only file
// of the tool's folder. A file that others may read (or write), or that is
// a link, is refused.
#include <filesystem>
#include <string>

inline constexpr const char* kInitialDataKeyFile = "ZELInitialData.key";

// The password of the file in the folder; false when the file is missing,
// not owner-only or holds no password of 16 letters and digits.
bool ReadInitialDataKey(const std::filesystem::path& folder, std::u16string* password);
