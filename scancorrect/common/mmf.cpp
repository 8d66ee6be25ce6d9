#include "scancorrect/common/mmf.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace scancorrect {

CMMF::~CMMF() { Close(); }

int CMMF::Open(const char* name) {
  if (IsOpen()) return kMmfAlreadyOpen;
  if (name == nullptr || strnlen(name, kNameSize) >= kNameSize) {
    last_error_ = ENAMETOOLONG;
    return kMmfOpenFailed;
  }
  std::strcpy(name_, name);
  int flags = O_RDWR | O_CLOEXEC;
  switch (mode_) {
    case kCreateNew: flags |= O_CREAT | O_EXCL; break;
    case kCreateAlways: flags |= O_CREAT | O_TRUNC; break;
    case kOpenAlways: flags |= O_CREAT; break;
    case kOpenExisting: break;
    default:
      last_error_ = EINVAL;
      return kMmfOpenFailed;
  }
  fd_ = ::open(name_, flags, permissions_);
  // No sharing: another holder of the file makes the opening fail.
  if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    last_error_ = errno;
    Close();
    return kMmfOpenFailed;
  }
  if (fd_ < 0) {
    last_error_ = errno;
    return kMmfOpenFailed;
  }
  struct stat st{};
  if (::fstat(fd_, &st) != 0) {
    last_error_ = errno;
    Close();
    return kMmfMapFailed;
  }
  std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  if (map_size_ > size) {
    if (::ftruncate(fd_, static_cast<off_t>(map_size_)) != 0) {
      last_error_ = errno;
      Close();
      return kMmfMapFailed;
    }
    size = map_size_;
  } else if (map_size_ != 0) {
    size = map_size_;
  }
  // A mapping of nothing is refused, as an empty file cannot be mapped whole.
  if (size == 0 || size > SIZE_MAX) {
    last_error_ = EINVAL;
    Close();
    return kMmfMapFailed;
  }
  void* view = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (view == MAP_FAILED) {
    last_error_ = errno;
    Close();
    return kMmfViewFailed;
  }
  view_ = view;
  size_ = static_cast<std::size_t>(size);
  last_error_ = 0;
  return 0;
}

void CMMF::Close() {
  if (view_ != nullptr) ::munmap(view_, size_);
  view_ = nullptr;
  size_ = 0;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace scancorrect
