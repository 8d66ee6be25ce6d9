#pragma once
// The engine's diagnostic line, written to the trace channel.
#ifdef __cplusplus
extern "C" {
#endif

int ECLog_Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

#ifdef __cplusplus
}
#endif
