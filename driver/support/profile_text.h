#pragma once
// Small pieces of the driver's file handling: an ini value read with a
// default, as the private-profile read gives it, and the drive and folder
// of a path.
#include <cstddef>
#include <string>

namespace zel::drv {

// The key's value, or the default when the file, section or key is missing;
// at most capacity - 1 characters.
std::u16string ProfileStringOr(const char16_t* file, const char16_t* section, const char16_t* key,
                               const char16_t* fallback, std::size_t capacity);

// The path up to and with its last separator ('/' or '\'); empty without one.
std::u16string DriveAndFolder(const char16_t* path);

}  // namespace zel::drv
