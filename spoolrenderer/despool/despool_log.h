#pragma once
// Trace lines of the despool output: "[ZEL] <file>(<line>): <message>".
namespace zel::despool {
void DespoolLog(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
}  // namespace zel::despool
