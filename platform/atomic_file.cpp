#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <thread>

namespace zel {

namespace fs = std::filesystem;

bool ReadWholeFile(const fs::path& file, std::string* out) {
  out->clear();
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Read straight into the string, sized by the file's length first (one
  // byte more, so that the end is seen without growing); a file that grows
  // meanwhile is read on in doubling steps, one that shrinks is cut.
  struct stat st {};
  std::size_t size = 0;
  std::size_t capacity = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) + 1 : 0;
  if (capacity < 8192) capacity = 8192;
  try {
    out->resize(capacity);
  } catch (const std::bad_alloc&) {
    ::close(fd);
    return false;
  }
  for (;;) {
    if (size == out->size()) {
      try {
        out->resize(out->size() * 2);
      } catch (const std::bad_alloc&) {
        out->clear();
        ::close(fd);
        return false;
      }
    }
    ssize_t n = ::read(fd, out->data() + size, out->size() - size);
    if (n < 0) {
      if (errno == EINTR) continue;
      out->clear();
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out->resize(size);
  return true;
}

namespace {

// Forces the folder's entries to disk, so that a rename in it survives a
// power loss.
bool SyncFolderOf(const fs::path& file) {
  fs::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// The temporary file beside `file` that is renamed over it.
fs::path TemporaryBeside(const fs::path& file) {
  static std::atomic<unsigned> counter{0};
  fs::path tmp = file;
  tmp += ".~" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  return tmp;
}

// Flushes (when asked), closes and renames the temporary file over `file`;
// removes it when a step fails.
bool CommitTemporary(int fd, const fs::path& tmp, const fs::path& file, bool flush) {
  if ((flush && ::fsync(fd) != 0) || ::close(fd) != 0 || ::rename(tmp.c_str(), file.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

// Writes all `left` bytes from `p`; false on the first failed write.
bool WriteAll(int fd, const char* p, std::size_t left) {
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies from the read position of `in` to its end into `out`: in the
// kernel where both sides allow it, else through a buffer from wherever
// that stopped (a kernel file or a pipe, another file system).
bool CopyToEnd(int in, int out) {
  struct stat st {};
  if (::fstat(in, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    for (;;) {
      const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
    }
  }
  std::string buffer(std::size_t{1} << 16, '\0');
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(n))) return false;
  }
}

}  // namespace

bool WriteFileAtomic(const fs::path& file, std::string_view bytes, bool flush) {
  const fs::path tmp = TemporaryBeside(file);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
  if (fd < 0) return false;
  if (!WriteAll(fd, bytes.data(), bytes.size())) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  }
  return CommitTemporary(fd, tmp, file, flush);
}

bool ReplaceFileAtomic(const fs::path& from, const fs::path& to) {
  const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  if (::fsync(fd) != 0) {
    const int e = errno;
    ::close(fd);
    errno = e;
    return false;
  }
  ::close(fd);
  if (::rename(from.c_str(), to.c_str()) != 0) return false;
  SyncFolderOf(to);
  return true;
}

bool CopyFileAtomic(const fs::path& from, const fs::path& to, bool flush) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const fs::path tmp = TemporaryBeside(to);
  const int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
  if (out < 0) {
    ::close(in);
    return false;
  }
  const bool copied = CopyToEnd(in, out);
  ::close(in);
  if (!copied) {
    ::close(out);
    ::unlink(tmp.c_str());
    return false;
  }
  return CommitTemporary(out, tmp, to, flush);
}

LockFile::LockFile(const fs::path& file, bool exclusive, std::chrono::milliseconds timeout) {
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
  if (fd_ >= 0)
    ::fchmod(fd_, 0660);  // every process of the group takes it, whatever the umask
  else
    fd_ = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0 && !exclusive) fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);  // a reader may lack write access
  if (fd_ < 0) return;
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    if (fcntl(fd_, F_OFD_SETLK, &fl) == 0) {
      held_ = true;
      return;
    }
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return;
    if (std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(10)) pause *= 2;
  }
}

LockFile::~LockFile() {
  if (fd_ >= 0) ::close(fd_);  // releases the lock
}

}  // namespace zel
