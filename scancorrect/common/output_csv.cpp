/*
 * Formats each value as text and passes it to WriteText, the one place that calls write on fd_.
 * Open has to succeed first: fd_ is -1 while no file is open, and WriteText then gives 0.
 */
#include "scancorrect/common/output_csv.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace scancorrect {

COutputCSV::~COutputCSV() { Close(); }

int COutputCSV::Open(const char* path, bool create) {
  Close();
  if (path == nullptr) return 0;
  // Without create, O_EXCL makes the open fail on an existing path, so its contents stay
  // untouched.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (create ? O_TRUNC : O_EXCL);
  fd_ = ::open(path, flags, 0660);
  return fd_ >= 0 ? 1 : 0;
}

int COutputCSV::WriteText(const char* text, int length) {
  if (fd_ < 0 || length < 0) return 0;
  // A short write counts as failure, though the bytes already written stay in the file.
  return ::write(fd_, text, static_cast<std::size_t>(length)) == length ? 1 : 0;
}

int COutputCSV::WriteInt(int value) {
  char text[16];
  return WriteText(text, std::snprintf(text, sizeof text, "%d", value));
}

int COutputCSV::WriteReal(double value, int decimals) {
  // Far beyond any double's digits; keeps the text within its buffer.
  if (decimals > 64) decimals = 64;
  char format[16];
  if (decimals > 0) {
    // With decimals 2 this builds "%.2f", so 3.14159 is written as 3.14.
    std::snprintf(format, sizeof format, "%%.%df", decimals);
  } else {
    std::snprintf(format, sizeof format, "%%.f");
  }
  char text[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int n = std::snprintf(text, sizeof text, format, value);
#pragma GCC diagnostic pop
  if (n < 0 || n >= static_cast<int>(sizeof text)) return 0;
  return WriteText(text, n);
}

int COutputCSV::WriteLineEnd() { return WriteText("\r\n", 2); }

void COutputCSV::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace scancorrect
