#pragma once
// IccInstaller: installs, uninstalls, or uninstalls and deletes one colour
// profile in the colour directory.
#include <cstdio>
#include <string>
#include <vector>

namespace zel::iccinstaller {

// The profile path a command-line argument names: an absolute path as it
// stands, anything else (also "\\server\..." texts) joined to the colour
// directory with a backslash.
std::string ProfilePath(const std::string& arg);

// Runs the program on its arguments (the program name left out); the usage
// goes to out, the pause after it reads one character from in. Returns the
// exit code: 0 when the colour call succeeded, else 1.
int Run(const std::vector<std::string>& args, std::FILE* out, std::FILE* in);

}  // namespace zel::iccinstaller
