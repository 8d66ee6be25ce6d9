#include "platform/cabinet/compression.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <string>
#include <system_error>
#include <vector>

#include "platform/cabinet/cabinet_format.h"
#include "platform/cabinet/fdi.h"
#include "platform/cabinet/lz.h"

namespace zel::cabinet {
namespace fs = std::filesystem;
namespace {

unsigned Detect(const fs::path& file, std::uint32_t* expanded) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FILE_COMPRESSION_NONE;
  std::vector<std::uint8_t> bytes(4096);
  const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  unsigned type = FILE_COMPRESSION_NONE;
  SzddHeader szdd;
  CabinetHeader cab;
  if (ParseSzddHeader(bytes.data(), bytes.size(), &szdd)) {
    type = FILE_COMPRESSION_WINLZA;
    if (expanded) *expanded = szdd.expanded_size;
  } else if (ParseCabinetHeader(bytes.data(), bytes.size(), &cab)) {
    type = FILE_COMPRESSION_MSZIP;
    // The first entry, within the file (its offset is outside input).
    struct stat st{};
    std::size_t want = static_cast<std::size_t>(cab.files_offset) + 16 + 257;
    if (::fstat(fd, &st) == 0) want = std::min(want, static_cast<std::size_t>(st.st_size));
    std::vector<std::uint8_t> all(want);
    const ssize_t m = ::pread(fd, all.data(), all.size(), 0);
    all.resize(m > 0 ? static_cast<std::size_t>(m) : 0);
    CabinetHeader one = cab;
    one.file_count = cab.file_count ? 1 : 0;
    std::vector<CabinetEntry> entries;
    if (expanded && ParseCabinetEntries(all.data(), all.size(), one, &entries) && !entries.empty())
      *expanded = entries[0].size;
  }
  ::close(fd);
  return type;
}

bool Exists(const fs::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A free name beside the target for writing before the rename.
std::string TemporaryBeside(const fs::path& target, int* fd) {
  std::string name = (target.parent_path() / (".~" + target.filename().string() + ".XXXXXX")).string();
  *fd = ::mkstemp(name.data());
  return name;
}

struct CabinetPick {
  std::string wanted;
  std::string temporary;
  bool taken = false;
  int fd = -1;
  std::uint16_t date = 0, time = 0, attributes = 0;
  bool first_only = false;
};

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string LastPart(const std::string& name) {
  const auto cut = name.find_last_of("\\/");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::intptr_t PickNotify(FDINOTIFICATIONTYPE type, FDINOTIFICATION* n) {
  auto* pick = static_cast<CabinetPick*>(n->pv);
  switch (type) {
    case fdintCOPY_FILE: {
      if (pick->taken) return 0;
      if (!pick->first_only && !SameNameIgnoringCase(LastPart(n->psz1), pick->wanted)) return 0;
      pick->taken = true;
      return pick->fd;
    }
    case fdintCLOSE_FILE_INFO:
      pick->date = n->date;
      pick->time = n->time;
      pick->attributes = n->attribs;
      return 1;
    case fdintNEXT_CABINET:
    case fdintCABINET_INFO:
    case fdintPARTIAL_FILE:
    case fdintENUMERATE: return 1;
  }
  return 0;
}

std::uint32_t ExpandCabinet(const fs::path& source, const fs::path& target, int fd, CabinetPick* pick) {
  ERF erf;
  HFDI hfdi = FDICreate(cpu80386, &erf);
  if (hfdi == nullptr) return kCabErrorInvalidData;
  const std::string folder = source.parent_path().empty() ? std::string() : source.parent_path().string() + "/";
  const std::string name = source.filename().string();
  pick->fd = fd;
  pick->wanted = target.filename().string();
  int ok = FDICopy(hfdi, name.c_str(), folder.c_str(), 0, PickNotify, pick);
  if (ok && !pick->taken) {
    pick->first_only = true;
    ok = FDICopy(hfdi, name.c_str(), folder.c_str(), 0, PickNotify, pick);
  }
  FDIDestroy(hfdi);
  return ok && pick->taken ? 0 : kCabErrorInvalidData;
}

}  // namespace

fs::path CompressedName(const fs::path& file) {
  std::string name = file.filename().string();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos)
    name += "._";
  else if (name.size() - dot - 1 < 3)
    name += "_";
  else
    name.back() = '_';
  return file.parent_path() / name;
}

std::uint32_t SetupGetFileCompressionInfoW(const fs::path& source, fs::path* actual, std::uint32_t* source_size,
                                           std::uint32_t* target_size, unsigned* type) {
  fs::path found = source;
  if (!Exists(found)) {
    found = CompressedName(source);
    if (!Exists(found)) return kCabErrorFileNotFound;
  }
  struct stat st{};
  if (::stat(found.c_str(), &st) != 0) return kCabErrorFileNotFound;
  if (::access(found.c_str(), R_OK) != 0) return kCabErrorAccessDenied;
  std::uint32_t expanded = static_cast<std::uint32_t>(st.st_size);
  const unsigned t = Detect(found, &expanded);
  if (actual) *actual = found;
  if (source_size) *source_size = static_cast<std::uint32_t>(st.st_size);
  if (target_size) *target_size = expanded;
  if (type) *type = t;
  return 0;
}

std::uint32_t SetupDecompressOrCopyFileW(const fs::path& source, const fs::path& target, const unsigned* type) {
  if (!Exists(source)) return kCabErrorFileNotFound;
  const unsigned t = type ? *type : Detect(source, nullptr);
  int out = -1;
  const std::string temporary = TemporaryBeside(target, &out);
  if (out < 0) return errno == EACCES ? kCabErrorAccessDenied : kCabErrorWriteFault;
  std::uint32_t result = 0;
  bool times_from_entry = false;
  CabinetPick pick;
  if (t == FILE_COMPRESSION_MSZIP) {
    result = ExpandCabinet(source, target, out, &pick);
    if (result == 0) {
      ::close(out);
      times_from_entry = true;
    }
  } else {
    const int in = LZOpenFileW(source, OF_READ | OF_SHARE_DENY_WRITE);
    if (in < 0) {
      result = kCabErrorReadFault;
      ::close(out);
    } else {
      const long n = LZCopy(in, out);  // a plain source is copied as it is
      LZClose(in);
      if (::fsync(out) != 0 && n >= 0) result = kCabErrorWriteFault;
      ::close(out);
      if (n < 0) result = n == LZERROR_WRITE ? kCabErrorWriteFault : kCabErrorInvalidData;
    }
  }
  if (result != 0) {
    ::unlink(temporary.c_str());
    return result;
  }
  // A program stays one: the execute bits of a file source go with it.
  mode_t mode = 0644;
  if (times_from_entry) {
    ApplyEntryTimeAndAttributes(temporary, pick.date, pick.time, pick.attributes);
    if (pick.attributes & 0x1) mode = 0444;  // the entry's read-only attribute stays
  } else {
    struct stat st{};
    if (::stat(source.c_str(), &st) == 0) {
      const timespec times[2] = {st.st_atim, st.st_mtim};
      ::utimensat(AT_FDCWD, temporary.c_str(), times, 0);
      mode |= st.st_mode & 0111;
    }
  }
  ::chmod(temporary.c_str(), mode);
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int e = errno;
    ::unlink(temporary.c_str());
    return e == EACCES ? kCabErrorAccessDenied : kCabErrorWriteFault;
  }
  return 0;
}

std::int64_t DosTimeToUnix(std::uint16_t date, std::uint16_t time) {
  tm local{};
  local.tm_year = 80 + (date >> 9);
  local.tm_mon = ((date >> 5) & 0xF) - 1;
  local.tm_mday = date & 0x1F;
  local.tm_hour = time >> 11;
  local.tm_min = (time >> 5) & 0x3F;
  local.tm_sec = (time & 0x1F) * 2;
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

bool ApplyEntryTimeAndAttributes(const fs::path& file, std::uint16_t date, std::uint16_t time,
                                 std::uint16_t attributes) {
  const timespec stamp{static_cast<time_t>(DosTimeToUnix(date, time)), 0};
  const timespec times[2] = {stamp, stamp};
  bool ok = ::utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
  struct stat st{};
  if (::stat(file.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  mode = (attributes & 0x1) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
  ok = ::chmod(file.c_str(), mode) == 0 && ok;
  return ok;
}

bool ClearReadOnly(const fs::path& file) {
  struct stat st{};
  if (::stat(file.c_str(), &st) != 0) return false;
  return (st.st_mode & S_IWUSR) || ::chmod(file.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool IsReadOnly(const fs::path& file) {
  struct stat st{};
  return ::stat(file.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
}

}  // namespace zel::cabinet
