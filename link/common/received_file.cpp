#include "link/common/received_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "common/errors.h"
#include "link/common/zel_com_errors.h"

namespace fs = std::filesystem;

namespace {

constexpr mode_t kFileMode = 0644;

std::string ProcFdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

CReceivedFile::~CReceivedFile() { Discard(); }

int CReceivedFile::Open(const fs::path& target) {
  Discard();
  target_ = target;
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ec;
  if (fs::exists("/proc/self/fd", ec)) {
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kFileMode);
    if (fd_ >= 0) return zel::ZELERROR_NO_ERROR;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return ZELERROR_COM_FILE_OPEN;
  }
  static std::atomic<unsigned> counter{0};
  temporary_ = folder / ("." + target.filename().string() + ".part-" + std::to_string(::getpid()) + "-" +
                         std::to_string(counter++));
  fd_ = ::open(temporary_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, kFileMode);
  if (fd_ < 0) {
    temporary_.clear();
    return ZELERROR_COM_FILE_OPEN;
  }
  return zel::ZELERROR_NO_ERROR;
}

bool CReceivedFile::Write(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

int CReceivedFile::Commit() {
  if (fd_ < 0) return ZELERROR_COM_FILE_OPEN;
  int rc;
  if (temporary_.empty())
    rc = ::linkat(AT_FDCWD, ProcFdPath(fd_).c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW);
  else
    rc = ::link(temporary_.c_str(), target_.c_str());
  const int error = errno;
  Discard();
  if (rc == 0) return zel::ZELERROR_NO_ERROR;
  return error == EEXIST ? ZELERROR_COM_EXISTS : ZELERROR_COM_FILE_OPEN;
}

void CReceivedFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}
