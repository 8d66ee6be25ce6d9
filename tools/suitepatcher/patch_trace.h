#pragma once
// The updater's diagnostics: one line each to standard error (it has no
// window and links no common library, so no trace channel).
#include <cstdarg>

namespace zel::patcher {

// printf-style; the text goes out as it is (the caller adds "\n").
void PatchTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zel::patcher
