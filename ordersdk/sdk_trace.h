#pragma once
// The SDK's trace lines: "[ZEL] <source>(<line>): <operation> <kind> <text>"
// and, for a failed check, "[ZEL] <source>(<line>): <check>, bail".
#include <cstdio>

#include "common/trace.h"

#define SDK_TRACE(source, method, kind, ...)                                                  \
  do {                                                                                        \
    char sdk_text_[480];                                                                      \
    std::snprintf(sdk_text_, sizeof sdk_text_, __VA_ARGS__);                                  \
    TraceFormatA(512, "%s %s(%d): %s %s %s\n", "[ZEL]", source, __LINE__, method, kind, sdk_text_); \
  } while (0)
#define SDK_BAIL(source, check) TraceFormatA(512, "%s %s(%d): %s, %s\n", "[ZEL]", source, __LINE__, check, "bail")
