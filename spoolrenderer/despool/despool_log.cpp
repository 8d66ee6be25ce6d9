#include "spoolrenderer/despool/despool_log.h"

#include <cstdarg>
#include <cstdio>

#include "common/trace.h"

namespace zel::despool {

void DespoolLog(const char* file, int line, const char* format, ...) {
  char message[1536];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  TraceFormatA(2048, "%s %s(%d): %s %s %s\n", "[ZEL]", ::zel::trace_detail::BaseName(file), line, message, "",
               "");
}

}  // namespace zel::despool
