/*
 * Opens, reads and writes one named file through POSIX descriptors, looks up ini values by the
 * file's name, and rounds scaled numbers. Naming a file closes the one that was open, and the
 * opening methods then keep their descriptor in fd_, where -1 means none. Ini lookups go by name_
 * alone, so they need no open file and leave fd_ as it was.
 */
#include "driver/settings/nv_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "driver/support/profile_text.h"
#include "driver/support/safe_text.h"
#include "platform/private_profile.h"
#include "platform/text.h"

namespace {

constexpr char16_t kIniError[] = u"INI_ERROR_STRING";

std::string NativePath(const char16_t* name) {
  try {
    return zel::PathFromU16(name).string();
  } catch (...) {
    return std::string();
  }
}

// Gives a descriptor that the caller must close, or -1. A name that cannot be converted arrives as
// an empty path and fails before open is tried. An open interrupted by a signal is tried again.
// The mode 0666 counts only with O_CREAT, less the process's umask.
int OpenPath(const char16_t* name, int flags) {
  const std::string path = NativePath(name);
  if (path.empty()) return -1;
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool OpensForRead(const char16_t* name) {
  const int fd = OpenPath(name, O_RDONLY);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

CNVFile::CNVFile(const char16_t* name) { SetFileName(name); }

CNVFile::~CNVFile() { Close(); }

void CNVFile::SetFileName(const char16_t* name) {
  Close();
  zel::drv::SafeCopyW(name_, kNameCapacity, name ? name : u"");
  security_ = nullptr;
  named_ = 1;
}

int CNVFile::CreateNew() {
  Close();
  fd_ = OpenPath(name_, O_RDWR | O_CREAT | O_EXCL);
  return fd_ >= 0 ? 1 : 0;
}

int CNVFile::OpenForRead() {
  if (fd_ >= 0) return 1;
  fd_ = OpenPath(name_, O_RDONLY);
  return fd_ >= 0 ? 1 : 0;
}

int CNVFile::Open(unsigned mode) {
  // An open file answers 1 whatever its access: asking for kReadWrite does not turn a descriptor
  // opened for reading into a writable one.
  if (fd_ >= 0) return 1;
  const bool write = (mode & (kReadWrite | kAllAccess)) != 0;
  fd_ = OpenPath(name_, write ? O_RDWR : O_RDONLY);
  return fd_ >= 0 ? 1 : 0;
}

void CNVFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::int64_t CNVFile::Read(void* buffer, std::size_t count) {
  if (fd_ < 0 || (!buffer && count)) return -1;
  ssize_t n;
  do {
    n = ::read(fd_, buffer, count);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : n;
}

std::int64_t CNVFile::Write(const void* buffer, std::size_t count) {
  if (fd_ < 0 || (!buffer && count)) return -1;
  ssize_t n;
  do {
    n = ::write(fd_, buffer, count);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : n;
}

int CNVFile::CanOpenForRead() {
  fd_ = OpenPath(name_, O_RDONLY);
  if (fd_ < 0) return 0;
  Close();
  return 1;
}

int CNVFile::FileExists(const char16_t* name) const { return name && OpensForRead(name) ? 1 : 0; }

std::uint32_t CNVFile::GetProfileString(const char16_t* section, const char16_t* key, char16_t* dst,
                                        std::uint32_t capacity) {
  if (!key || !name_[0]) return 0;
  std::optional<std::u16string> value;
  try {
    if (section) value = zel::drv::KeptProfileGet(zel::PathFromU16(name_), section, key);
  } catch (...) {
    value.reset();
  }
  // A value comes only from a file that was read; without one, a file that
  // does not open leaves the caller's buffer as it was.
  if (!value && !FileExists(name_)) return 0;
  // A value is a text: it ends at its first NUL, as the caller reads it.
  if (value) {
    const auto nul = value->find(u'\0');
    if (nul != std::u16string::npos) value->resize(nul);
  }
  const bool to_caller = dst && capacity > 0;
  if (!value || *value == kIniError) {
    if (to_caller) std::memset(dst, 0, static_cast<std::size_t>(capacity) * sizeof(char16_t));
    return 0;
  }
  // The result is the number of characters kept, not the full length. With a capacity of 4, the
  // value ABCDEF is stored as ABC and gives 3; without a destination, a value of 300 characters
  // gives 259.
  const std::size_t cap = to_caller ? capacity : kNameCapacity;
  const std::size_t n = value->size() < cap ? value->size() : cap - 1;
  if (to_caller) {
    std::memcpy(dst, value->data(), n * sizeof(char16_t));
    dst[n] = 0;
  }
  return static_cast<std::uint32_t>(n);
}

std::int32_t RoundScaled(std::int64_t value, double factor) {
  std::int64_t tenfold = 0;
  const double scaled = __builtin_mul_overflow(value, 10, &tenfold) ? static_cast<double>(value) * 10.0
                                                                    : static_cast<double>(tenfold);
  const double product = scaled * factor;
  // Beyond 64 bits the conversion would be undefined: keep to the range.
  if (!(product > -9.2e18 && product < 9.2e18)) return product > 0 ? INT32_MAX : INT32_MIN;
  // The product is still tenfold here, so adding 5 and dropping the last digit rounds it. Value 3
  // with factor 0.5 gives 15, then 20, then 2; 1449 with 0.001 gives 14.49, cut to 14, then 19,
  // then 1. Negative values mirror this.
  std::int64_t t = static_cast<std::int64_t>(product);
  t += t >= 0 ? 5 : -5;
  const double result = static_cast<double>(t) * 0.1;
  if (result >= 2147483647.0) return INT32_MAX;
  if (result <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(result);
}
