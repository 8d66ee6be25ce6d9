/*
 * Opens files under a whole-file lock that is refused at once, without waiting, on conflict, and
 * maps them read-only. SharedFile owns the descriptor, and closing that gives up the lock.
 * FileView owns only its mapping, so the two may be destroyed in either order.
 */
#include "platform/shared_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zel {

std::unique_ptr<SharedFile> SharedFile::Open(const std::filesystem::path& path, bool write,
                                             FileShare share, int* error) {
  // O_CLOEXEC keeps the descriptor out of programs started later, which would otherwise go on
  // holding the lock.
  const int fd = ::open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = errno;
    return nullptr;
  }
  // flock locks belong to the open file description, so two handles of one
  // process conflict as two processes do.
  if (::flock(fd, (share == FileShare::kNone ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    // Read before close, which may change errno.
    if (error) *error = errno;
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<SharedFile>(new SharedFile(fd));
}

SharedFile::~SharedFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::int64_t SharedFile::Size() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

std::unique_ptr<FileView> FileView::Map(const SharedFile& file) {
  const std::int64_t size = file.Size();
  // mmap refuses a length of zero; a failed Size, -1, ends here too.
  if (size <= 0) return nullptr;
  void* p = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, file.fd(), 0);
  if (p == MAP_FAILED) return nullptr;
  return std::unique_ptr<FileView>(
      new FileView(static_cast<const std::uint8_t*>(p), static_cast<std::size_t>(size)));
}

FileView::~FileView() { ::munmap(const_cast<std::uint8_t*>(data_), size_); }

}  // namespace zel
