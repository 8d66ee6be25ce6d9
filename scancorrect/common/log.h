#pragma once
// The two-file trace log of a scanner session: the main log and the
// operation log, each one line per write ("<time> AM|PM  Founction : ...").
// Shared by a session's exports and its worker: every line is one append.
#include <atomic>
#include <cstdarg>
#include <ctime>
#include <string>

namespace scancorrect {

inline constexpr int kLogOpenFailed = 55;
inline constexpr int kLogWriteFailed = 56;
inline constexpr int kOpeLogOpenFailed = 13;
inline constexpr int kOpeLogWriteFailed = 14;

class CLog {
 public:
  static constexpr std::size_t kFolderSize = 260;
  static constexpr std::size_t kLineSize = 1024;

  // The folder names are joined to (with its trailing '/'); a folder longer
  // than kFolderSize - 1 bytes leaves the log without a folder, so opening
  // fails.
  explicit CLog(const char* folder);
  virtual ~CLog();
  CLog(const CLog&) = delete;
  CLog& operator=(const CLog&) = delete;

  // Opens <folder><name> for writing, anew with create, else appending.
  // 0, or kLogOpenFailed / kOpeLogOpenFailed.
  virtual int OpenLog(const char* name, bool create);
  virtual int OpenOpeLog(const char* name, bool create);
  // Appends one line; returns code, or the write-failure code of the file.
  // Without an open file nothing is written and code is returned.
  int WriteLog(const char* function, int code, const char* details, ...)
      __attribute__((format(printf, 4, 5)));
  int WriteOpeLog(const char* function, int code, const char* details, ...)
      __attribute__((format(printf, 4, 5)));
  int VWriteLog(const char* function, int code, const char* details, va_list args)
      __attribute__((format(printf, 4, 0)));
  int VWriteOpeLog(const char* function, int code, const char* details, va_list args)
      __attribute__((format(printf, 4, 0)));
  virtual int CloseOpeLog();
  virtual int CloseLog();

  const char* Folder() const { return folder_; }

  // The line for the given local time, without writing it; false when the
  // time cannot be formatted.
  static bool FormatLine(const std::tm& local, const char* function, int code, const char* details,
                         va_list args, std::string* line) __attribute__((format(printf, 4, 0)));

 protected:
  // The present local time; false when it cannot be had.
  virtual bool Now(std::tm* local) const;
  // Opens <folder><name>; -1 on failure.
  int OpenFile(const char* name, bool create) const;

  char folder_[kFolderSize] = {};
  std::atomic<int> log_fd_{-1};
  std::atomic<int> ope_fd_{-1};

 private:
  int Write(std::atomic<int>& fd, int fail_code, const char* function, int code, const char* details,
            va_list args) __attribute__((format(printf, 6, 0)));
};

}  // namespace scancorrect
