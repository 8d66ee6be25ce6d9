/*
 * Formats a printf-style message into a stack buffer and passes it to the trace channel, cut to
 * kTraceTextMax characters.
 */
#include "spoolrenderer/imagecorrection/ec_log.h"

#include <cstdarg>
#include <cstdio>

#include "common/trace.h"

extern "C" int ECLog_Print(const char* format, ...) {
  if (!format) return 0;
  char line[kTraceTextMax + 1];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return n;
  CTraceChannel::GetInstance().WriteA(line);
  return n;
}
