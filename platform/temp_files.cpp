#include "platform/temp_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/root.h"
#include "platform/text.h"
#include "platform/user_account.h"

namespace zel {

namespace fs = std::filesystem;

bool CreateSuiteFolder(const fs::path& folder, const void*) {
  if (::mkdir(folder.c_str(), 0770) == 0) return true;
  std::error_code ec;
  return errno == EEXIST && fs::is_directory(folder, ec);
}

bool CreateSuiteFolders(const fs::path& folder) {
  fs::path p = folder.lexically_normal();
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  std::error_code ec;
  if (fs::is_directory(p, ec)) return true;
  fs::path parent = p.parent_path();
  if (!parent.empty() && parent != p && !CreateSuiteFolders(parent)) return false;
  return CreateSuiteFolder(p);
}

fs::path UserTempFolder() {
  std::string user = ToUtf8(ProcessUserName());
  if (user.empty() || user == "." || user == ".." || user.find('/') != std::string::npos) user = "user";
  fs::path p = MachineRoot() / "Users" / user / "AppData" / "Local" / "Temp";
  CreateSuiteFolders(p);
  return p;
}

bool MakeTempFileName(const fs::path& folder, std::u16string_view prefix, std::uint32_t unique, fs::path* out) {
  out->clear();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  std::string pre = ToUtf8(prefix.substr(0, 3));
  if (pre.find('/') != std::string::npos) return false;
  auto name = [&](unsigned n) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", n & 0xFFFFu);
    return folder / (pre + digits + ".tmp");
  };
  if (unique) {
    *out = name(unique);
    return true;
  }
  auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  unsigned start = static_cast<unsigned>(ticks ^ (ticks >> 16) ^ ::getpid()) & 0xFFFFu;
  for (unsigned i = 0; i < 0x10000u; ++i) {
    unsigned n = (start + i) & 0xFFFFu;
    if (n == 0) continue;
    fs::path p = name(n);
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
    if (fd >= 0) {
      ::close(fd);
      *out = p;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace zel
