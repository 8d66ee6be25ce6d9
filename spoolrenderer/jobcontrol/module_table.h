#pragma once
// Driver modules by fixed id: the id selects a key of the driver data file's
// section "User Mode Printer Driver Information", whose value is a file name
// beside the data file.
#include <cstdint>
#include <string>
#include <string_view>

namespace zel::jc {

// The key of a module id, empty for ids without a row.
std::u16string_view DriverModuleKeyName(std::uint16_t id);

// The key's value into value (260 characters); false for an id without a row,
// a missing key or the value "Error".
bool GetDriverModuleKey(std::uint16_t id, const char16_t* ini_path, char16_t* value);

// 1 with the module's path in out (260 characters), 0 when the key is
// missing (out untouched). A path of 260 characters or more gives "".
int GetDriverModulePath(std::uint16_t id, char16_t* out, const char16_t* ini_path);

}  // namespace zel::jc
