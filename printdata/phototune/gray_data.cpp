/*
 * Converts correction values to and from a 26-byte block and moves that block between memory and
 * the start of a file. Reading accepts a short file and reports the length, leaving the checks to
 * the caller. Writing changes an existing regular file in place.
 */
#include "printdata/phototune/gray_data.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace phototune {

namespace {

constexpr std::int32_t kDefaultLevels[3] = {64, 128, 191};

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Gives up ownership, so the destructor no longer closes the descriptor.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace

GrayParameters GrayParameters::Defaults() {
  GrayParameters p;
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k) {
      p.gradation[c * 6 + k] = kDefaultLevels[k];
      p.gradation[c * 6 + 3 + k] = kDefaultLevels[k];
    }
  return p;
}

GrayDataBlock ToBlock(const GrayParameters& values, char paper_kind) {
  // Value initialisation zeroes the reserved bytes, which are not assigned below.
  GrayDataBlock b{};
  b.mark = kGrayMark;
  b.paper_kind = static_cast<std::int8_t>(paper_kind);
  for (int c = 0; c < 3; ++c) b.balance[c] = static_cast<std::int8_t>(values.balance[c]);
  b.density = static_cast<std::int8_t>(values.density);
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k) {
      b.input[c][k] = static_cast<std::uint8_t>(values.gradation[c * 6 + k]);
      b.output[c][k] = static_cast<std::uint8_t>(values.gradation[c * 6 + 3 + k]);
    }
  return b;
}

// Does not look at the mark, so callers check it first. Balance and density come back signed,
// curve points as 0..255.
GrayParameters FromBlock(const GrayDataBlock& block) {
  GrayParameters p;
  for (int c = 0; c < 3; ++c) p.balance[c] = block.balance[c];
  p.density = block.density;
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k) {
      p.gradation[c * 6 + k] = block.input[c][k];
      p.gradation[c * 6 + 3 + k] = block.output[c][k];
    }
  return p;
}

FileStatus ReadGrayHead(const std::filesystem::path& file,
                        unsigned char (&head)[sizeof(GrayDataBlock)], std::size_t* length) {
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return FileStatus::kNotOpened;
  std::size_t got = 0;
  // A read may return fewer bytes than asked for, so it is repeated until the block is full or the
  // file ends. An interrupted call is simply tried again.
  while (got < sizeof head) {
    const ssize_t n = ::read(fd.get(), head + got, sizeof head - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileStatus::kFailed;
    // End of file is not an error: a 10-byte file yields kOk with length 10, an empty one kOk with
    // 0.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  *length = got;
  return FileStatus::kOk;
}

FileStatus WriteGrayHead(const std::filesystem::path& file, const GrayDataBlock& block) {
  // Without O_CREAT a missing file is reported as kNotOpened and not created.
  Fd fd(::open(file.c_str(), O_RDWR | O_CLOEXEC));
  if (fd.get() < 0) return FileStatus::kNotOpened;
  struct stat st;
  // Checked before the first write, so a file that is too short is left as it was.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size < static_cast<off_t>(sizeof block))
    return FileStatus::kFailed;
  unsigned char bytes[sizeof block];
  std::memcpy(bytes, &block, sizeof block);
  std::size_t put = 0;
  while (put < sizeof bytes) {
    const ssize_t n = ::pwrite(fd.get(), bytes + put, sizeof bytes - put, static_cast<off_t>(put));
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 counts as failure too, since retrying it could loop forever.
    if (n <= 0) return FileStatus::kFailed;
    put += static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return FileStatus::kFailed;
  // Closed by hand because close can report a late write error; release keeps the destructor from
  // closing it a second time.
  return ::close(fd.release()) == 0 ? FileStatus::kOk : FileStatus::kFailed;
}

}  // namespace phototune
