/*
 * Gives libmspack its file, memory and message calls on top of POSIX descriptors. Open makes a
 * PosixFile that the other calls cast back from the library's opaque pointer, and Close frees it.
 * Written bytes collect in the file's pending text and go out when it is full, before a read, seek
 * or tell, and on close. A failure at close is kept in a flag of the thread until TakeWriteFailure
 * fetches it.
 */
#include "platform/cabinet/mspack_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace zel::cabinet {
namespace {

// The literal is split because f and d are hex digits, which the escape would otherwise take in.
constexpr std::string_view kDescriptorPrefix = "\x01" "fd:";

// Writes are gathered: the LZ expander hands over a few bytes at a time.
constexpr std::size_t kWriteBuffer = 1 << 16;

// A write that failed when a file was closed (the library's close has no
// answer): taken by the caller after the library returns.
thread_local bool t_close_write_failed = false;

// Once set, failed stays set, so later writes and flushes of this file report the error too.
struct PosixFile {
  int fd = -1;
  bool owned = false;
  std::string pending;
  bool failed = false;
};

bool WriteAll(int fd, const char* p, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(fd, p + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<std::size_t>(w);
  }
  return true;
}

// The pending bytes are dropped even when the write fails, so Close does not send them a second
// time.
bool Flush(PosixFile* f) {
  if (f->pending.empty()) return !f->failed;
  if (!WriteAll(f->fd, f->pending.data(), f->pending.size())) f->failed = true;
  f->pending.clear();
  return !f->failed;
}

mspack_file* Open(mspack_system*, const char* name, int mode) {
  const std::string_view text(name);
  auto* f = new PosixFile;
  // The mode is ignored for a descriptor, and owned stays false so that Close leaves it open.
  if (text.substr(0, kDescriptorPrefix.size()) == kDescriptorPrefix) {
    f->fd = std::atoi(name + kDescriptorPrefix.size());
    return reinterpret_cast<mspack_file*>(f);
  }
  int flags = O_RDONLY;
  switch (mode) {
    case MSPACK_SYS_OPEN_READ: flags = O_RDONLY; break;
    case MSPACK_SYS_OPEN_WRITE: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case MSPACK_SYS_OPEN_UPDATE: flags = O_RDWR; break;
    case MSPACK_SYS_OPEN_APPEND: flags = O_WRONLY | O_APPEND; break;
    default: delete f; return nullptr;
  }
  f->fd = ::open(name, flags | O_CLOEXEC, 0644);
  if (f->fd < 0) {
    delete f;
    return nullptr;
  }
  f->owned = true;
  return reinterpret_cast<mspack_file*>(f);
}

void Close(mspack_file* file) {
  auto* f = reinterpret_cast<PosixFile*>(file);
  if (f == nullptr) return;
  if (!Flush(f)) t_close_write_failed = true;
  if (f->owned) ::close(f->fd);
  delete f;
}

int Read(mspack_file* file, void* buffer, int bytes) {
  auto* f = reinterpret_cast<PosixFile*>(file);
  // Pending bytes go out first, because the descriptor's position is right only after them.
  if (!Flush(f)) return -1;
  ssize_t n;
  do n = ::read(f->fd, buffer, static_cast<std::size_t>(bytes));
  while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : static_cast<int>(n);
}

int Write(mspack_file* file, void* buffer, int bytes) {
  auto* f = reinterpret_cast<PosixFile*>(file);
  if (bytes < 0 || f->failed) return -1;
  f->pending.append(static_cast<const char*>(buffer), static_cast<std::size_t>(bytes));
  // A write may succeed here and fail later: up to 65535 bytes can wait for the next flush.
  if (f->pending.size() >= kWriteBuffer && !Flush(f)) return -1;
  return bytes;
}

int Seek(mspack_file* file, off_t offset, int mode) {
  auto* f = reinterpret_cast<PosixFile*>(file);
  if (!Flush(f)) return -1;
  const int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR : SEEK_END;
  return ::lseek(f->fd, offset, whence) < 0 ? -1 : 0;
}

off_t Tell(mspack_file* file) {
  auto* f = reinterpret_cast<PosixFile*>(file);
  if (!Flush(f)) return -1;
  return ::lseek(f->fd, 0, SEEK_CUR);
}

void Message(mspack_file*, const char*, ...) {}
void* Alloc(mspack_system*, size_t bytes) { return std::malloc(bytes); }
void Free(void* p) { std::free(p); }
// The library passes the source first, memmove takes the target first.
void Copy(void* src, void* dst, size_t bytes) { std::memmove(dst, src, bytes); }

mspack_system g_system = {Open, Close, Read, Write, Seek, Tell, Message, Alloc, Free, Copy, nullptr};

}  // namespace

mspack_system* PosixMspackSystem() { return &g_system; }

// Reading clears the flag, so it must be called on the thread that ran the library, once per
// result.
bool TakeWriteFailure() {
  const bool failed = t_close_write_failed;
  t_close_write_failed = false;
  return failed;
}

std::string DescriptorName(int fd) { return std::string(kDescriptorPrefix) + std::to_string(fd); }

}  // namespace zel::cabinet
