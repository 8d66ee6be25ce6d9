#include "common/file_batch_copy.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "common/errors.h"
#include "common/system_utility.h"
#include "common/trace.h"
#include "platform/fs_redirection.h"
#include "platform/known_folders.h"
#include "platform/path_contain.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"

using namespace zel;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kDestinationChars = 511;

std::u16string_view View(const char16_t* s) { return std::u16string_view(s, U16Len(s)); }

std::string Narrow(const fs::path& p) { return p.string(); }

// Folders of the machine root that an update may write into.
bool AllowedDestination(const fs::path& p) {
  const fs::path allowed[] = {InstallFolder(), SystemFolder(), SpoolFolder() / "drivers"};
  for (const auto& folder : allowed)
    if (IsStrictlyInside(p, folder)) return true;
  return false;
}

// Last-write time in nanoseconds and the local date of it.
bool WriteTime(const fs::path& p, long long* ns, struct tm* date) {
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return false;
  *ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  time_t t = st.st_mtim.tv_sec;
  localtime_r(&t, date);
  return true;
}

// Compares the last-write times of first and second; false when either
// cannot be read.
bool CompareTimes(const fs::path& first, const fs::path& second, int* result) {
  long long t1 = 0, t2 = 0;
  struct tm d1 {}, d2 {};
  if (!WriteTime(first, &t1, &d1) || !WriteTime(second, &t2, &d2)) return false;
  *result = t1 == t2 ? 0 : (t1 > t2 ? -1 : 1);
  TraceFormatA(512, "%s [%s](%d/%d/%d), [%s](%d/%d/%d), %d\n",
               "CZELFileBatchCopy::CompareFileWriteTime", Narrow(second).c_str(),
               d2.tm_year + 1900, d2.tm_mon + 1, d2.tm_mday, Narrow(first).c_str(),
               d1.tm_year + 1900, d1.tm_mon + 1, d1.tm_mday, *result);
  return true;
}

bool IsInstalledFile(const std::u16string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(PathFromU16(path), ec);
}

std::u16string SourceFolder(const char16_t* folder) {
  std::u16string base(View(folder));
  if (base.empty() || (base.back() != u'/' && base.back() != u'\\')) base.push_back(u'/');
  return base;
}

void TraceFailure(const char* method, int err) {
  if (err != 0)
    TraceFormatA(512, "%s (%d) \"%s\"\n", method, err, std::strerror(err));
  else
    TraceFormatA(512, "%s (%d) \"Fatal Error.\"\n", method, err);
}

// Backup name suffix: a new UUID, or the local time when none can be made.
std::string BackupSuffix() {
  char16_t uuid[64] = {};
  if (ZELUtilCreateUuidString(uuid, 64) == ZELERROR_NO_ERROR && uuid[0] != 0)
    return ToUtf8(U16Field(uuid, 64));
  auto now = std::chrono::system_clock::now();
  time_t t = std::chrono::system_clock::to_time_t(now);
  struct tm lt {};
  localtime_r(&t, &lt);
  int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  char text[80];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", lt.tm_year + 1900,
                lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec, ms);
  return text;
}

}  // namespace

void GetDestinationPaths(const char16_t* list_file, const char16_t* file_name,
                         std::vector<std::u16string>& paths) {
  paths.clear();
  if (!list_file || !file_name) return;
  try {
    fs::path list = PathFromU16(View(list_file));
    std::u16string name(View(file_name));
    for (int n = 1;; ++n) {
      char key[16];
      std::snprintf(key, sizeof key, "dest%d", n);
      auto value = ProfileGet(list, name, ToUtf16(key));
      if (!value || value->empty()) break;
      if (value->size() > kDestinationChars) {
        ZEL_TRACE_MSG("GetDestinationPaths", "Destination too long, refused [%s]",
                      ToUtf8(*value).c_str());
        continue;
      }
      fs::path folder = PathFromU16(ToUtf16(ExpandPathVariables(ToUtf8(*value))));
      fs::path dest = CanonicalPath(fs::absolute(folder) / PathFromU16(name));
      if (!AllowedDestination(dest)) {
        ZEL_TRACE_MSG("GetDestinationPaths", "Destination outside the installation, refused [%s]",
                      Narrow(dest).c_str());
        continue;
      }
      paths.push_back(ToUtf16(dest.string()));
    }
  } catch (...) {
    paths.clear();
  }
}

CZELFileBatchCopy::~CZELFileBatchCopy() {
  if (redirection_off_) RevertWOW64Redirection();
}

int CZELFileBatchCopy::IsWow64(bool& answer) {
  answer = false;
  bool wow = false;
  switch (QueryWow64Process(&wow)) {
    case FacilityResult::Missing:
      return ZELERROR_NO_ERROR;
    case FacilityResult::Failed:
      TraceFormatA(512, "%s IsWow64Process() error %d\n", "CZELFileBatchCopy::IsWow64", errno);
      return ZELERROR_UNKNOWN;
    case FacilityResult::Ok:
      break;
  }
  answer = wow;
  return ZELERROR_NO_ERROR;
}

int CZELFileBatchCopy::DisableWOW64Redirection() {
  if (redirection_off_) return ZELERROR_NO_ERROR;
  bool wow = false;
  int rc = IsWow64(wow);
  if (rc != ZELERROR_NO_ERROR) {
    TraceFormatA(512, "%s IsWow64() error %d\n", "CZELFileBatchCopy::DisableWOW64Redirection", rc);
    return rc;
  }
  if (!wow) return ZELERROR_NO_ERROR;
  switch (DisableFsRedirection(&saved_state_)) {
    case FacilityResult::Missing:
      return ZELERROR_STATE;
    case FacilityResult::Failed:
      TraceFormatA(512, "%s Wow64DisableWow64FsRedirection() error %d\n",
                   "CZELFileBatchCopy::DisableWOW64Redirection", errno);
      return ZELERROR_UNKNOWN;
    case FacilityResult::Ok:
      break;
  }
  redirection_off_ = true;
  return ZELERROR_NO_ERROR;
}

int CZELFileBatchCopy::RevertWOW64Redirection() {
  if (!redirection_off_) return ZELERROR_NO_ERROR;
  switch (RevertFsRedirection(saved_state_)) {
    case FacilityResult::Missing:
      return ZELERROR_STATE;
    case FacilityResult::Failed:
      TraceFormatA(512, "%s Wow64RevertWow64FsRedirection() error %d\n",
                   "CZELFileBatchCopy::RevertWOW64Redirection", errno);
      return ZELERROR_UNKNOWN;
    case FacilityResult::Ok:
      break;
  }
  redirection_off_ = false;
  saved_state_ = nullptr;
  return ZELERROR_NO_ERROR;
}

void CZELFileBatchCopy::GetFileListW(const char16_t* folder, std::vector<std::u16string>& names) {
  names.clear();
  if (!folder) return;
  try {
    DIR* dir = ::opendir(PathFromU16(View(folder)).c_str());
    if (!dir) return;
    while (struct dirent* e = ::readdir(dir)) names.push_back(ToUtf16(e->d_name));
    if (::closedir(dir) != 0)
      TraceFormatA(512, "%s (%d) \"Fatal Error.\"\n", "CZELFileBatchCopy::GetFileListW", errno);
  } catch (...) {
    names.clear();
  }
}

int CZELFileBatchCopy::SafeFileCopyW(const char16_t* source, const char16_t* destination,
                                     bool overwrite) {
  return ZelGuard([&]() -> int {
    ZEL_CHECK((source != nullptr) && (destination != nullptr), ZELERROR_PARAMETER);
    static const char* kMethod = "CZELFileBatchCopy::SafeFileCopyW";
    fs::path src = PathFromU16(View(source));
    fs::path dst = PathFromU16(View(destination));
    std::error_code ec;
    fs::path backup;
    if (fs::exists(fs::symlink_status(dst, ec))) {
      if (!overwrite) return ZELERROR_NO_ERROR;
      backup = dst;
      backup += "." + BackupSuffix();
      fs::rename(dst, backup, ec);
      if (ec) {
        TraceFailure(kMethod, ec.value());
        return ZELERROR_UNKNOWN;
      }
    }
    fs::copy_file(src, dst, fs::copy_options::none, ec);
    if (!ec) {
      auto when = fs::last_write_time(src, ec);
      if (!ec) fs::last_write_time(dst, when, ec);
    }
    if (ec) {
      TraceFailure(kMethod, ec.value());
      std::error_code ec2;
      if (!backup.empty() && fs::exists(fs::symlink_status(backup, ec2))) {
        fs::rename(backup, dst, ec2);  // replaces what the failed copy left
        if (ec2) TraceFailure(kMethod, ec2.value());
      } else {
        fs::remove(dst, ec2);
      }
      return ZELERROR_UNKNOWN;
    }
    if (!backup.empty()) {
      fs::remove(backup, ec);
      if (ec) TraceFailure(kMethod, ec.value());
    }
    return ZELERROR_NO_ERROR;
  });
}

int CZELFileBatchCopy::ReplaceFiles(const char16_t* list_file, const char16_t* update_folder) {
  return ZelGuard([&]() -> int {
    ZEL_CHECK((list_file != nullptr) && (update_folder != nullptr), ZELERROR_PARAMETER);
    std::vector<std::u16string> names;
    GetFileListW(update_folder, names);
    const std::u16string base = SourceFolder(update_folder);
    for (const auto& name : names) {
      std::u16string source = base + name;
      std::vector<std::u16string> destinations;
      GetDestinationPaths(list_file, name.c_str(), destinations);
      for (const auto& dest : destinations) {
        if (!IsInstalledFile(dest)) continue;
        errno = 0;
        int rc = SafeFileCopyW(source.c_str(), dest.c_str(), true);
        TraceFormatA(512, "%s (%d:%d) [%s]->[%s]\n", "CZELFileBatchCopy::ReplaceFiles", rc, errno,
                     ToUtf8(source).c_str(), ToUtf8(dest).c_str());
        if (rc != ZELERROR_NO_ERROR) return rc;
      }
    }
    return ZELERROR_NO_ERROR;
  });
}

int CZELFileBatchCopy::CompareFileWriteTime(const char16_t* first, const char16_t* second) {
  int result = 0;
  if (!first || !second) return 0;
  try {
    if (!CompareTimes(PathFromU16(View(first)), PathFromU16(View(second)), &result))
      TraceFailure("CZELFileBatchCopy::CompareFileWriteTime", errno);
  } catch (...) {
    result = 0;
  }
  return result;
}

int CZELFileBatchCopy::CompareWriteTime(const char16_t* list_file, const char16_t* update_folder,
                                        int& result) {
  result = 0;
  int rc = ZelGuard([&]() -> int {
    ZEL_CHECK((list_file != nullptr) && (update_folder != nullptr), ZELERROR_PARAMETER);
    std::vector<std::u16string> names;
    GetFileListW(update_folder, names);
    const std::u16string base = SourceFolder(update_folder);
    for (const auto& name : names) {
      std::vector<std::u16string> destinations;
      GetDestinationPaths(list_file, name.c_str(), destinations);
      for (const auto& dest : destinations) {
        if (!IsInstalledFile(dest)) continue;
        int cmp = 0;
        if (!CompareTimes(PathFromU16(dest), PathFromU16(base + name), &cmp)) {
          TraceFailure("CZELFileBatchCopy::CompareWriteTime", errno);
          return ZELERROR_UNKNOWN;
        }
        if (cmp != 0) {
          result = cmp;
          return ZELERROR_NO_ERROR;
        }
      }
    }
    return ZELERROR_NO_ERROR;
  });
  if (rc != ZELERROR_NO_ERROR) {
    result = 0;
    if (rc != ZELERROR_PARAMETER) rc = ZELERROR_UNKNOWN;
  }
  return rc;
}
