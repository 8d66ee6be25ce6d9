/*
 * Turns one stat call into a comparable stamp and tells whether a stamp is old enough to be relied
 * on. Settled only reads the clock and leaves the decision to SettledAt, which uses a process-wide
 * period held in an atomic.
 */
#include "platform/file_stamp.h"

#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <cerrno>

namespace zel {

namespace {
std::int64_t Nanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

std::atomic<std::int64_t> settle_ns{2000000000};
}  // namespace

bool StampOf(const std::filesystem::path& path, bool folder, FileStamp* out) { return StampOf(path.c_str(), folder, out); }

bool StampOf(const char* path, bool folder, FileStamp* out) {
  *out = FileStamp{};
  struct stat st {};
  // A missing path, or one that runs through something that is no folder, is a valid answer: true
  // with the cleared, absent stamp.
  if (::stat(path, &st) != 0) return errno == ENOENT || errno == ENOTDIR;
  if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return false;
  *out = FileStamp{true, st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
  return true;
}

bool Settled(const FileStamp& s) {
  if (!s.present) return true;
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  return SettledAt(s, Nanoseconds(now));
}

bool SettledAt(const FileStamp& s, std::int64_t now_ns) {
  if (!s.present) return true;
  const std::int64_t settle = settle_ns.load(std::memory_order_relaxed);
  // Both times must be old enough. With a period of 2 s, a file modified 3 s ago but changed 1 s
  // ago is not settled, nor is one whose time lies in the future.
  return now_ns - s.modified >= settle && now_ns - s.changed >= settle;
}

std::chrono::nanoseconds SettlePeriod() { return std::chrono::nanoseconds(settle_ns.load(std::memory_order_relaxed)); }

void SetSettlePeriod(std::chrono::nanoseconds period) { settle_ns.store(period.count(), std::memory_order_relaxed); }

}  // namespace zel
