#pragma once
// CLogFile: the setup log "nvstplog.txt" (UTF-16LE with its mark, one line
// per entry, each opened, appended and closed on its own so that the file
// is complete after any end). The log level decides which writers write.
#include <cstdarg>
#include <cstdint>
#include <filesystem>
#include <string>

namespace driverwizard {

inline constexpr char16_t kLogFileName[] = u"nvstplog.txt";

class CLogFile {
 public:
  // The level is the application's; the switch flags tell whether switch
  // LOG gave the level (bit 0x10000).
  CLogFile(int* level, const std::uint32_t* switch_flags) : level_(level), switch_flags_(switch_flags) {}

  // Starts the log in the folder (an earlier log becomes ".bak"); true when
  // the level was fixed by a switch (then level is not taken).
  bool Open(const std::u16string& folder, int level);
  bool IsOpen() const { return !path_.empty(); }
  const std::filesystem::path& Path() const { return path_; }

  // The six writers, printf formats in UTF-8.
  void Message(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Step(const char* cls, const char* method, const char* format, ...) __attribute__((format(printf, 4, 5)));
  void PublicIn(const char* cls, const char* method, const char* format = nullptr, ...)
      __attribute__((format(printf, 4, 5)));
  void PublicOut(const char* cls, const char* method, const char* format, ...) __attribute__((format(printf, 4, 5)));
  void PrivateIn(const char* cls, const char* method, const char* format = nullptr, ...)
      __attribute__((format(printf, 4, 5)));
  void PrivateOut(const char* cls, const char* method, const char* format, ...)
      __attribute__((format(printf, 4, 5)));

  // Moves the log to <folder>/<company>/Setup; 0 or the error number.
  int MoveLogFile(const std::u16string& folder, const std::u16string& company);
  // Deletes the log and its ".bak", then the "Setup" and company folders
  // when they are empty.
  void Remove(const std::u16string& company);

  int Level() const { return level_ ? *level_ : 0; }

 private:
  void Write(int level, const std::string& text);
  std::filesystem::path path_;
  int* level_;
  const std::uint32_t* switch_flags_;
};

std::string FormatV(const char* format, va_list args);

}  // namespace driverwizard
