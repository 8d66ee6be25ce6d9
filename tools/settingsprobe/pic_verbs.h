#pragma once
// The settings-instance verbs: one instance record, the PIC_ exports of the
// loaded library bound by name.
#include <cstddef>
#include <string>
#include <vector>

namespace zel::settingsprobe {

extern const char kPicUsage[];

// Runs args[i...] on one instance record; 0 when every verb ran, 1 when the
// library lacks an export, 2 on a usage error.
int RunPicVerbs(void* library, const std::string& printer, const std::vector<std::string>& args, std::size_t i);

}  // namespace zel::settingsprobe
