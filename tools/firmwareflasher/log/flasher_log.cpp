/*
 * Writes trace lines to a log file opened once at construction, or to standard error when the
 * folder lookup or the open fails. Stamp goes through Line, and each line is flushed as it is
 * written, so the log shows how far a run got even if the process then dies.
 */
#include "tools/firmwareflasher/log/flasher_log.h"

#include <cstdarg>
#include <ctime>
#include <filesystem>
#include <string>

#include "common/module_path.h"
#include "platform/text.h"

namespace zel::flasher {

CFlasherLog::CFlasherLog() {
  char16_t folder[kZELPathChars] = {};
  if (ZELUtilGetAppDataPath(4, folder) == 0) {
    const std::filesystem::path file = std::filesystem::path(ToUtf8(folder)) / "FirmwareFlasherLog.txt";
    file_ = std::fopen(file.c_str(), "a+");
  }
}

CFlasherLog::~CFlasherLog() {
  if (file_) std::fclose(file_);
}

void CFlasherLog::Line(int line, const char* method, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Callers pass texts with and without a final newline. Dropping it here and adding one below
  // makes "main end\n" a single line.
  std::string body = text;
  while (!body.empty() && body.back() == '\n') body.pop_back();
  std::FILE* out = file_ ? file_ : stderr;
  std::fprintf(out, "[ZEL] FirmwareFlasherMain.cpp(%d): %s in:  %s\n", line, method, body.c_str());
  std::fflush(out);
}

void CFlasherLog::Stamp(int line, const char* what) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  Line(line, "", "%02d:%02d:%02d %s", local.tm_hour, local.tm_min, local.tm_sec, what);
}

}  // namespace zel::flasher
