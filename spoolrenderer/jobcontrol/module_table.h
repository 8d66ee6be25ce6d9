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

// Resource modules in the user's language.
namespace zel::jc {

struct DriverRegistryOps;

// Replaces the module path by its copy in the language folder when the
// driver's selected language differs from its default and that copy can be
// opened exclusively; any failure leaves the path. Closes the printer handle.
void LocalizeModulePath(char16_t* path, const DriverRegistryOps* ops, std::uintptr_t printer);
// ProgramFilesDir\NORVO\<driver>\Lang\<selected language, %04x>\ into folder
// (260 characters).
bool GetLanguageFolder(const char16_t* driver, char16_t* folder, const DriverRegistryOps* ops);
// Opens SOFTWARE\NORVO\PRINTER\<driver>\Lang (\LangID with the flag) under
// HKEY_LOCAL_MACHINE: 13 without the operations, 87 when the path does not
// fit, else the open operation's code.
std::int32_t OpenDriverLangKey(const char16_t* driver, std::uintptr_t* key, bool lang_id,
                               const DriverRegistryOps* ops);
// "SelectLang" (which 2) or "DefaultLang" (which 3); 0 when unreadable.
std::uint32_t GetDriverLangValue(const char16_t* driver, int which, const DriverRegistryOps* ops);

}  // namespace zel::jc
