#pragma once
// Compiles a resource-only module's readable description into its resource
// bundle. One statement a line (UTF-8), '#' starts a comment:
//   version <a.b.c.d> <language> <code page>     version information
//   version_string <key> "<text>"                a string of it
//   string <id> "<text>"                         a string-table entry
//   bitmap <id> <file.bmp>                       a bitmap
//   icon <id> <file.ico>                         an icon (the whole ICO file)
//   data <type> <id> <file>                      raw data; type and id by number or name
//   dialogs <file.rc>                            DIALOG / DIALOGEX statements
// Numbers are decimal or 0x hex. Texts take \" \\ \n and \t. File names are
// relative to the description's folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zel::drv {

// False with "line N: ..." in error when a statement cannot be read, a
// string id is given twice or a named file is missing or refused.
bool CompileResourceScript(const std::string& text, const std::filesystem::path& folder,
                           std::vector<std::uint8_t>* bundle, std::string* error);

}  // namespace zel::drv
