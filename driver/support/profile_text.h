#pragma once
// Small pieces of the driver's file handling: an ini value read with a
// default, as the private-profile read gives it, and the drive and folder
// of a path.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zel::drv {

// The key's value as the private-profile read gives it, or nullopt when the
// file, section or key is missing. The last few files read are kept parsed
// while their identity, size and times stay the same and they were last
// changed more than a moment before the read (a file system's clock is
// coarser than a quick rewrite): a read then costs one stat.
std::optional<std::u16string> KeptProfileGet(const std::filesystem::path& file, std::u16string_view section,
                                             std::u16string_view key);

// The key's value, or the default when the file, section or key is missing;
// at most capacity - 1 characters.
std::u16string ProfileStringOr(const char16_t* file, const char16_t* section, const char16_t* key,
                               const char16_t* fallback, std::size_t capacity);

// The path up to and with its last separator ('/' or '\'); empty without one.
std::u16string DriveAndFolder(const char16_t* path);

}  // namespace zel::drv
