/*
 * Appends time-stamped UTF-16LE lines to a setup log, opening and closing the file around each
 * one. Open must come first: it sets aside the earlier log, writes the byte order mark and stores
 * the path, and an empty path_ is what makes the log count as closed. The writers format their
 * text, add their own markers and hand it to Write with a fixed level: 1 for Message, 2 for Step,
 * 3 for the public pair, 4 for the private pair. MoveLogFile redirects later lines to the new
 * place, and Remove closes the log for good until another Open.
 */
#include "setup/driverwizard/log/log_file.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/text.h"
#include "setup/driverwizard/common/cmn_func.h"
#include "setup/driverwizard/common/fs_path.h"

namespace driverwizard {
namespace {

constexpr std::uint32_t kSwitchLogValue = 0x10000;

// One line at a time for the whole process: the kick-module threads write
// beside the window thread, and no line may be lost.
std::mutex& LineLock() {
  // A local static is built on first use, so a log written during static initialisation still
  // finds a ready mutex.
  static std::mutex m;
  return m;
}

std::string Format(const char* format, va_list args) { return FormatV(format ? format : "", args); }

// nvstplog.txt becomes nvstplog.bak in the same folder, so renaming to it never crosses a file
// system.
std::filesystem::path BakOf(const std::filesystem::path& p) {
  std::filesystem::path b = p;
  b.replace_extension(".bak");
  return b;
}

// The low byte goes first whatever the host's byte order: U+FEFF becomes FF FE.
bool WriteUtf16(int fd, const std::u16string& text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted call wrote nothing, so it is repeated; a short write goes on from done.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string FormatV(const char* format, va_list args) {
  va_list copy;
  // The measuring pass uses up its va_list, so it gets a copy and args stays fresh for the second
  // pass.
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  // One byte more than n for the terminating zero, which the returned string leaves out.
  std::vector<char> buf(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(buf.data(), buf.size(), format, args);
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

bool CLogFile::Open(const std::u16string& folder, int level) {
  const std::u16string text = folder + u"/" + kLogFileName;
  // Cleared before the checks, so that a failed Open leaves the log closed even if it was open
  // before.
  path_.clear();
  // The limit counts the separator and the 12 characters of the name, so a folder may have at most
  // 247 units. The level is not taken on this path.
  if (folder.empty() || text.size() > 260) return false;
  const std::filesystem::path path = FsPath(text);
  std::error_code ec;
  // A machine root made for a test may lack the neutral folder.
  std::filesystem::create_directories(path.parent_path(), ec);
  // The rename replaces an older ".bak", so just one earlier log is kept.
  if (std::filesystem::is_regular_file(path, ec)) std::filesystem::rename(path, BakOf(path), ec);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    WriteUtf16(fd, std::u16string(1, u'\xFEFF'));
    ::close(fd);
    path_ = path;
  }
  // Reached even if the file could not be created: the level is then still taken.
  const bool fixed = switch_flags_ && (*switch_flags_ & kSwitchLogValue) != 0;
  if (!fixed && level_) *level_ = level;
  return fixed;
}

void CLogFile::Write(int level, const std::string& text) {
  // At level 2 the messages and steps pass, and the public and private lines are dropped.
  if (path_.empty() || Level() < level) return;
  timeval tv{};
  gettimeofday(&tv, nullptr);
  tm t{};
  localtime_r(&tv.tv_sec, &t);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d %03d >> ", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(tv.tv_usec / 1000));
  const std::u16string line = zel::ToUtf16(std::string(stamp) + text + "\r\n");
  // Held from open to close, so a line that needs several write calls is not mixed with another
  // thread's.
  std::lock_guard<std::mutex> lock(LineLock());
  // Without O_CREAT a log deleted meanwhile is not started again without its mark.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return;  // a line that cannot be written is dropped
  WriteUtf16(fd, line);
  ::close(fd);
}

void CLogFile::Message(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = Format(format, args);
  va_end(args);
  Write(1, "*** " + text + " ***");
}

void CLogFile::Step(const char* cls, const char* method, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = Format(format, args);
  va_end(args);
  Write(2, std::string("<<< ") + cls + "::" + method + ":" + text + " >>>");
}

void CLogFile::PublicIn(const char* cls, const char* method, const char* format, ...) {
  std::string text;
  // Without a format there are no arguments to read, and the line ends in "()".
  if (format) {
    va_list args;
    va_start(args, format);
    text = Format(format, args);
    va_end(args);
  }
  Write(3, std::string("@@public  ") + cls + "::" + method + "(" + text + ")");
}

void CLogFile::PublicOut(const char* cls, const char* method, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = Format(format, args);
  va_end(args);
  Write(3, std::string("@@public  => ") + cls + "::" + method + ":return = " + text);
}

void CLogFile::PrivateIn(const char* cls, const char* method, const char* format, ...) {
  std::string text;
  if (format) {
    va_list args;
    va_start(args, format);
    text = Format(format, args);
    va_end(args);
  }
  Write(4, std::string("##private ") + cls + "::" + method + "(" + text + ")");
}

void CLogFile::PrivateOut(const char* cls, const char* method, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = Format(format, args);
  va_end(args);
  Write(4, std::string("##private => ") + cls + "::" + method + ":return = " + text);
}

int CLogFile::MoveLogFile(const std::u16string& folder, const std::u16string& company) {
  PublicIn("CLogFile", "MoveLogFile", "%s, %s", zel::ToUtf8(folder).c_str(), zel::ToUtf8(company).c_str());
  int result = 0;
  if (path_.empty()) {
    result = ENOENT;
  } else {
    const std::filesystem::path dir = FsPath(folder) / FsPath(company) / "Setup";
    const std::filesystem::path target = dir / path_.filename();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (std::filesystem::exists(target, ec)) std::filesystem::rename(target, BakOf(target), ec);
    // Errors from making the folder or the backup are dropped; a missing folder shows up again as
    // a failed rename.
    ec.clear();
    {
      std::lock_guard<std::mutex> lock(LineLock());
      std::filesystem::rename(path_, target, ec);
      // A rename cannot cross file systems, so the file is copied and the source removed only
      // after a good copy. The lock keeps lines from landing in the source in between.
      if (ec == std::errc::cross_device_link) {
        ec.clear();
        std::filesystem::copy_file(path_, target, std::filesystem::copy_options::overwrite_existing, ec);
        if (!ec) std::filesystem::remove(path_, ec);
      }
    }
    if (ec) {
      result = ec.value();
    } else {
      // Changed only on success, so after a failure the lines still go to the old file. Message
      // must stay outside the locked block: Write takes the same non-recursive mutex.
      path_ = target;
      Message("LogFilePath=%s", path_.c_str());
    }
  }
  PublicOut("CLogFile", "MoveLogFile", "%u", static_cast<unsigned>(result));
  return result;
}

void CLogFile::Remove(const std::u16string& company) {
  if (path_.empty()) return;
  const std::filesystem::path log = path_;
  // Cleared before the deletion, so a second Remove returns at once.
  path_.clear();
  FileRemoveEx(PathText(log), nullptr, false);
  FileRemoveEx(PathText(BakOf(log)), nullptr, false);
  const std::filesystem::path setup = log.parent_path();
  const std::filesystem::path owner = setup.parent_path();
  if (!zel::EqualsNoCase(setup.filename().string(), "Setup")) return;
  if (!zel::EqualsNoCase(owner.filename().u16string(), company)) return;
  // rmdir refuses a folder that still holds something, so foreign files survive, and the owner is
  // tried only once Setup is gone.
  if (::rmdir(setup.c_str()) == 0) ::rmdir(owner.c_str());
}

}  // namespace driverwizard
