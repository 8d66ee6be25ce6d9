#pragma once
// The name of the correct-data copy: the format from the initialisation
// file with the printer ID in place of its only conversion.
#include <string>

namespace scancorrect {

// "%s" (at most once) stands for id and "%%" for '%'; any other conversion,
// an empty result or one longer than 259 characters gives false.
bool CorrectDataFileName(const char* format, const std::string& id, std::string* out);

}  // namespace scancorrect
