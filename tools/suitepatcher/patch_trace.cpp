/*
 * Formats a printf-style message straight to standard error and flushes it before returning.
 */
#include "tools/suitepatcher/patch_trace.h"

#include <cstdio>

namespace zel::patcher {

void PatchTrace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fflush(stderr);
}

}  // namespace zel::patcher
