#include "scancorrect/common/name_helpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/atomic_file.h"
#include "platform/root.h"
#include "platform/temp_files.h"

namespace scancorrect {
namespace {

// Length of a terminated text within cap bytes, or npos when it has none
// there or is longer than a path may be.
std::size_t BoundedLength(const char* text, std::size_t cap) {
  if (text == nullptr) return std::string::npos;
  if (cap > kMaxPath) cap = kMaxPath;
  const std::size_t n = strnlen(text, cap);
  return n == cap ? std::string::npos : n;
}

bool IsDriveText(const std::string& p) {
  return p.size() == 2 && p[1] == ':' &&
         ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

// The folder part and the name pattern of a wildcard path.
void SplitPattern(const std::string& pattern, std::string* folder, std::string* name) {
  const std::size_t slash = pattern.rfind('/');
  if (slash == std::string::npos) {
    *folder = ".";
    *name = pattern;
  } else {
    *folder = slash == 0 ? "/" : pattern.substr(0, slash);
    *name = pattern.substr(slash + 1);
  }
  // "*.*" matches every name, with or without a dot.
  if (*name == "*.*") *name = "*";
}

bool IsDotEntry(const char* n) { return std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0; }

std::string Join(const std::string& folder, const char* name) {
  return folder == "/" ? folder + name : folder + "/" + name;
}

// The path with one trailing '/' dropped ("/" stays).
std::string WithoutTrailing(std::string p) {
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

int EntryTest(const char* path, std::size_t cap, bool folders_only) {
  const std::size_t n = BoundedLength(path, cap);
  if (n == std::string::npos || n == 0) return 0;
  const std::string p = WithoutTrailing(std::string(path, n));
  if (IsDriveText(p)) return IsDriveValid(p[0]);
  struct stat st{};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return (!folders_only || S_ISDIR(st.st_mode)) ? 1 : 0;
}

bool Fits(std::size_t len, std::size_t size) { return size > len && len < kMaxPath; }

}  // namespace

int IsDriveValid(char letter) {
  if (letter != kSystemDrive && letter != kSystemDrive - 'A' + 'a') return 0;
  struct stat st{};
  return ::stat(zel::MachineRoot().c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int ReplaceChar(char* text, char old_c, char new_c) {
  if (text == nullptr) return 0;
  // Continuation bytes of a UTF-8 sequence are no character start.
  for (char* p = text; *p != '\0'; ++p) {
    if (*p == old_c && (static_cast<unsigned char>(*p) & 0xC0) != 0x80) *p = new_c;
  }
  return 1;
}

std::uint32_t GetFileSize32(const char* path) {
  if (BoundedLength(path, kMaxPath) == std::string::npos) return kSizeError;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return (errno == ENOENT || errno == ENOTDIR) ? 0 : kSizeError;
  struct stat st{};
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  if (!ok || st.st_size < 0 || static_cast<unsigned long long>(st.st_size) >= 0xFFFFFFFFull) return kSizeError;
  return static_cast<std::uint32_t>(st.st_size);
}

int MakeDateLogName(char* dst, std::size_t size, const char* prefix) {
  if (dst == nullptr || prefix == nullptr) return 0;
  const std::size_t plen = BoundedLength(prefix, kMaxPath);
  if (plen == std::string::npos) return 0;
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (gmtime_r(&now, &utc) == nullptr) return 0;
  char date[48];
  std::snprintf(date, sizeof date, "%.4d%.2d%.2d.log", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
  const std::string name = std::string(prefix, plen) + date;
  if (!Fits(name.size(), size)) return 0;
  std::memcpy(dst, name.c_str(), name.size() + 1);
  return 1;
}

std::size_t GetParentFolder(const char* path, std::size_t cap, char* dst, std::size_t dst_cap) {
  const std::size_t n = BoundedLength(path, cap);
  if (n == std::string::npos || n <= 1) return 0;
  std::string p(path, n);
  if (p.back() == '/') p.pop_back();
  const std::size_t slash = p.rfind('/');
  if (slash == std::string::npos) return 0;
  p.resize(slash);
  // The root stays a folder: "/" and "X:/".
  if (p.empty() || IsDriveText(p)) p += '/';
  if (dst == nullptr || dst_cap <= p.size()) return p.size() + 1;
  std::memcpy(dst, p.c_str(), p.size() + 1);
  return p.size();
}

int AddSeparator(char* path, std::size_t cap) {
  const std::size_t n = BoundedLength(path, cap);
  if (n == std::string::npos || n == 0) return 0;
  if (path[n - 1] == '/') return 1;
  if (n + 2 > cap || n + 2 > kMaxPath) return 0;
  path[n] = '/';
  path[n + 1] = '\0';
  return 1;
}

int RemoveSeparator(char* path, std::size_t cap) {
  const std::size_t n = BoundedLength(path, cap);
  if (n == std::string::npos || n == 0) return 0;
  if (path[n - 1] == '/') path[n - 1] = '\0';
  return 1;
}

std::uint32_t GetPatternSize(const char* pattern) {
  const std::size_t n = BoundedLength(pattern, kMaxPath);
  if (n == std::string::npos) return kSizeError;
  std::string folder, name;
  SplitPattern(std::string(pattern, n), &folder, &name);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return (errno == ENOENT || errno == ENOTDIR) ? 0 : kSizeError;
  std::uint64_t total = 0;
  bool failed = false;
  errno = 0;
  while (dirent* e = ::readdir(dir)) {
    if (IsDotEntry(e->d_name) || ::fnmatch(name.c_str(), e->d_name, 0) != 0) continue;
    const std::string full = Join(folder, e->d_name);
    struct stat st{};
    if (::stat(full.c_str(), &st) != 0) {
      failed = true;
      break;
    }
    if (S_ISDIR(st.st_mode)) continue;
    const std::uint32_t size = GetFileSize32(full.c_str());
    if (size == kSizeError) {
      failed = true;
      break;
    }
    total += size;
    errno = 0;
  }
  if (!failed && errno != 0) failed = true;
  ::closedir(dir);
  if (failed) return kSizeError;
  return static_cast<std::uint32_t>(total);
}

int DeleteTree(const char* folder) {
  const std::size_t n = BoundedLength(folder, kMaxPath);
  if (n == std::string::npos || n == 0) return 0;
  const std::string root = WithoutTrailing(std::string(folder, n));
  DIR* dir = ::opendir(root.c_str());
  if (dir == nullptr) return 0;
  while (dirent* e = ::readdir(dir)) {
    if (IsDotEntry(e->d_name)) continue;
    const std::string full = Join(root, e->d_name);
    struct stat st{};
    if (::lstat(full.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (full.size() < kMaxPath) DeleteTree(full.c_str());
    } else {
      ::unlink(full.c_str());
    }
  }
  ::closedir(dir);
  return ::rmdir(root.c_str()) == 0 ? 1 : 0;
}

int FolderExists(const char* path, std::size_t cap) { return EntryTest(path, cap, true); }
int PathExists(const char* path, std::size_t cap) { return EntryTest(path, cap, false); }

int FileExists(const char* path) {
  if (BoundedLength(path, kMaxPath) == std::string::npos) return 0;
  struct stat st{};
  return ::stat(path, &st) == 0 && !S_ISDIR(st.st_mode) ? 1 : 0;
}

int FolderEmpty(const char* path, std::size_t cap) {
  const std::size_t n = BoundedLength(path, cap);
  if (n == std::string::npos) return 0;
  DIR* dir = ::opendir(WithoutTrailing(std::string(path, n)).c_str());
  if (dir == nullptr) return (errno == ENOENT || errno == ENOTDIR) ? 1 : 0;
  int result = 1;
  errno = 0;
  while (dirent* e = ::readdir(dir)) {
    if (!IsDotEntry(e->d_name)) {
      result = 0;
      break;
    }
  }
  if (result == 1 && errno != 0) result = 0;
  ::closedir(dir);
  return result;
}

int IsEightDigits(const char* text, std::size_t cap) {
  if (text == nullptr || cap < 9) return 0;
  if (strnlen(text, cap) != 8) return 0;
  for (int i = 0; i < 8; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
  }
  return 1;
}

int CopyFiles(const char* pattern, const char* dest_folder, int overwrite) {
  const std::size_t n = BoundedLength(pattern, kMaxPath);
  const std::size_t dn = BoundedLength(dest_folder, kMaxPath);
  if (n == std::string::npos || dn == std::string::npos) return 0;
  std::string folder, name;
  SplitPattern(std::string(pattern, n), &folder, &name);
  const std::string dest = WithoutTrailing(std::string(dest_folder, dn));
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return (errno == ENOENT || errno == ENOTDIR) ? 1 : 0;
  int result = 1;
  errno = 0;
  while (dirent* e = ::readdir(dir)) {
    if (IsDotEntry(e->d_name) || ::fnmatch(name.c_str(), e->d_name, 0) != 0) continue;
    const std::string from = Join(folder, e->d_name);
    const std::string to = Join(dest, e->d_name);
    struct stat st{};
    if (::stat(from.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    if (to.size() >= kMaxPath) {
      result = 0;
      break;
    }
    if (!overwrite && ::access(to.c_str(), F_OK) == 0) continue;
    if (!zel::CopyFileAtomic(from, to, false)) {
      result = 0;
      break;
    }
    errno = 0;
  }
  if (result == 1 && errno != 0) result = 0;
  ::closedir(dir);
  return result;
}

int ResolvePath(char* dst, std::size_t size, const char* path, std::size_t cap, const char* base) {
  const std::size_t n = BoundedLength(path, cap);
  if (dst == nullptr || n == std::string::npos) return 0;
  std::string rest(path, n);
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  std::string result;
  std::size_t pos = 0;
  while (rest.compare(pos, 2, "./") == 0) {
    const std::size_t bn = BoundedLength(base, kMaxPath);
    if (bn == std::string::npos) return 0;
    result.assign(base, bn);
    for (char& c : result) {
      if (c == '\\') c = '/';
    }
    if (result.empty() || result.back() != '/') result += '/';
    pos += 2;
  }
  // Without an anchor a leading "../" stays: the path remains relative.
  while (!result.empty() && rest.compare(pos, 3, "../") == 0) {
    char parent[kMaxPath];
    const std::size_t len = GetParentFolder(result.c_str(), result.size() + 1, parent, sizeof parent);
    if (len != 0 && len < sizeof parent) {
      result.assign(parent, len);
      if (result.back() != '/') result += '/';
    }
    pos += 3;
  }
  result += rest.substr(pos);
  if (!Fits(result.size(), size)) return 0;
  std::memcpy(dst, result.c_str(), result.size() + 1);
  return 1;
}

int CreateFolderTree(const char* path) {
  const std::size_t n = BoundedLength(path, kMaxPath);
  if (n == std::string::npos) return 0;
  const std::string p(path, n);
  for (std::size_t i = 1; i <= p.size(); ++i) {
    if (i < p.size() && p[i] != '/') continue;
    const std::string part = p.substr(0, i);
    if (part.empty() || part == "/" || part.back() == '/' || IsDriveText(part)) continue;
    struct stat st{};
    if (::stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    if (!zel::CreateSuiteFolder(part)) return 0;
  }
  return 1;
}

namespace {
void LocalText(char* dst, std::size_t size, bool date) {
  if (dst == nullptr || size == 0) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[48];
  if (date) {
    std::snprintf(text, sizeof text, "%.4d%.2d%.2d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  } else {
    std::snprintf(text, sizeof text, "%.2d%.2d%.2d", local.tm_hour, local.tm_min, local.tm_sec);
  }
  std::snprintf(dst, size, "%s", text);
}
}  // namespace

void GetLocalDateText(char* dst, std::size_t size) { LocalText(dst, size, true); }
void GetLocalTimeText(char* dst, std::size_t size) { LocalText(dst, size, false); }

int MakeDatedFolder(const char* base, char* dst, std::size_t size) {
  const std::size_t n = BoundedLength(base, kMaxPath);
  if (n == std::string::npos || dst == nullptr) return 0;
  char date[48];
  GetLocalDateText(date, sizeof date);
  const std::string folder = std::string(base, n) + date;
  if (!Fits(folder.size(), size)) return 0;
  std::memcpy(dst, folder.c_str(), folder.size() + 1);
  struct stat st{};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 1 : 0;
  return zel::CreateSuiteFolder(folder) ? 1 : 0;
}

}  // namespace scancorrect
