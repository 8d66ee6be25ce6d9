#include "scancorrect/common/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>

namespace scancorrect {
namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void CloseFd(std::atomic<int>& fd) {
  const int old = fd.exchange(-1);
  if (old >= 0) ::close(old);
}

bool WriteAll(int fd, const std::string& bytes) {
  // One write per line, so lines of two threads never interleave.
  const ssize_t n = ::write(fd, bytes.data(), bytes.size());
  return n == static_cast<ssize_t>(bytes.size());
}

// Cuts text to at most max bytes without splitting a UTF-8 sequence.
void CutUtf8(std::string* text, std::size_t max) {
  if (text->size() <= max) return;
  std::size_t n = max;
  while (n > 0 && (static_cast<unsigned char>((*text)[n]) & 0xC0) == 0x80) --n;
  text->resize(n);
}

}  // namespace

CLog::CLog(const char* folder) {
  if (folder != nullptr && strnlen(folder, kFolderSize) < kFolderSize) std::strcpy(folder_, folder);
}

CLog::~CLog() {
  CloseFd(ope_fd_);
  CloseFd(log_fd_);
}

int CLog::OpenFile(const char* name, bool create) const {
  if (name == nullptr || folder_[0] == '\0') return -1;
  const std::string path = std::string(folder_) + name;
  if (path.size() >= kFolderSize) return -1;
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (create ? O_TRUNC : 0);
  return ::open(path.c_str(), flags, 0660);
}

int CLog::OpenLog(const char* name, bool create) {
  const int fd = OpenFile(name, create);
  if (fd < 0) return kLogOpenFailed;
  const int old = log_fd_.exchange(fd);
  if (old >= 0) ::close(old);
  return 0;
}

int CLog::OpenOpeLog(const char* name, bool create) {
  const int fd = OpenFile(name, create);
  if (fd < 0) return kOpeLogOpenFailed;
  const int old = ope_fd_.exchange(fd);
  if (old >= 0) ::close(old);
  return 0;
}

int CLog::CloseOpeLog() {
  CloseFd(ope_fd_);
  return 0;
}

int CLog::CloseLog() {
  CloseFd(log_fd_);
  return 0;
}

bool CLog::Now(std::tm* local) const {
  const std::time_t now = std::time(nullptr);
  return localtime_r(&now, local) != nullptr;
}

bool CLog::FormatLine(const std::tm& local, const char* function, int code, const char* details, va_list args,
                      std::string* line) {
  if (local.tm_wday < 0 || local.tm_wday > 6 || local.tm_mon < 0 || local.tm_mon > 11 || local.tm_hour < 0 ||
      local.tm_hour > 23) {
    return false;
  }
  const char* marker = local.tm_hour >= 12 ? "PM" : "AM";
  int hour = local.tm_hour > 12 ? local.tm_hour - 12 : local.tm_hour;
  if (hour == 0) hour = 12;
  char buf[kLineSize];
  int n = std::snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %s  ", kDays[local.tm_wday],
                        kMonths[local.tm_mon], local.tm_mday, hour, local.tm_min, local.tm_sec, marker);
  if (n < 0) return false;
  std::string text(buf, static_cast<std::size_t>(n));
  const char* name = function != nullptr ? function : "";
  // Name left-aligned in its column, the code right-aligned in four.
  if (code != 0) {
    n = std::snprintf(buf, sizeof buf, "Founction : %-26s  ErrorCode : %4d", name, code);
  } else {
    n = std::snprintf(buf, sizeof buf, "Founction : %-44s", name);
  }
  if (n < 0) return false;
  text.append(buf, std::min(static_cast<std::size_t>(n), sizeof buf - 1));
  if (details != nullptr) {
    va_list copy;
    va_copy(copy, args);
    n = std::vsnprintf(buf, sizeof buf, details, copy);
    va_end(copy);
    if (n < 0) return false;
    text.append(buf, std::min(static_cast<std::size_t>(n), sizeof buf - 1));
  }
  // The line fits the line buffer with its end.
  CutUtf8(&text, kLineSize - 3);
  text += "\r\n";
  *line = std::move(text);
  return true;
}

int CLog::Write(std::atomic<int>& fd, int fail_code, const char* function, int code, const char* details,
                va_list args) {
  const int handle = fd.load();
  if (handle < 0) return code;
  std::tm local{};
  std::string line;
  if (!Now(&local) || !FormatLine(local, function, code, details, args, &line)) return fail_code;
  return WriteAll(handle, line) ? code : fail_code;
}

int CLog::VWriteLog(const char* function, int code, const char* details, va_list args) {
  return Write(log_fd_, kLogWriteFailed, function, code, details, args);
}

int CLog::VWriteOpeLog(const char* function, int code, const char* details, va_list args) {
  return Write(ope_fd_, kOpeLogWriteFailed, function, code, details, args);
}

int CLog::WriteLog(const char* function, int code, const char* details, ...) {
  va_list args;
  va_start(args, details);
  const int rc = VWriteLog(function, code, details, args);
  va_end(args);
  return rc;
}

int CLog::WriteOpeLog(const char* function, int code, const char* details, ...) {
  va_list args;
  va_start(args, details);
  const int rc = VWriteOpeLog(function, code, details, args);
  va_end(args);
  return rc;
}

}  // namespace scancorrect
