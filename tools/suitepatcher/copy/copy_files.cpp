#include "tools/suitepatcher/copy/copy_files.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/private_profile.h"
#include "platform/text.h"
#include "tools/suitepatcher/patch_trace.h"

namespace zel::patcher {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxVersion = 255;

int ErrorOf(const std::error_code& ec) { return ec.value() != 0 ? ec.value() : EIO; }

int CopyFailed(const std::error_code& ec, const fs::path& source, const fs::path& dest) {
  const int code = ErrorOf(ec);
  PatchTrace("[SuitePatcher] error SHFileOperation(). ErrorCode=%d\n", code);
  PatchTrace("[SuitePatcher] szSrc:[%s]\n", source.c_str());
  PatchTrace("[SuitePatcher] szDst:[%s]\n", dest.c_str());
  return code;
}

fs::path TemporarySibling(const fs::path& path, const char* tag) {
  return path.parent_path() / ("." + path.filename().string() + tag + std::to_string(::getpid()));
}

// One file or link: written beside the target, then renamed over it.
bool CopyEntry(const fs::directory_entry& entry, const fs::path& target, std::error_code& ec) {
  const fs::path temporary = TemporarySibling(target, ".~new");
  fs::remove(temporary, ec);
  if (entry.is_symlink(ec)) {
    fs::copy_symlink(entry.path(), temporary, ec);
  } else {
    fs::copy_file(entry.path(), temporary, fs::copy_options::overwrite_existing, ec);
  }
  if (ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return false;
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return false;
  }
  return true;
}

// Copies a data folder as a whole to dest: under a temporary name, renamed
// over an older folder of that name only once complete.
int CopyFolderWhole(const fs::path& source, const fs::path& dest) {
  const fs::path partial = TemporarySibling(dest, ".~part");
  std::error_code ec;
  fs::remove_all(partial, ec);
  int rc = CopyFolder(source, partial);
  if (rc != 0) {
    fs::remove_all(partial, ec);
    return rc;
  }
  const fs::path old = TemporarySibling(dest, ".~old");
  fs::remove_all(old, ec);
  if (fs::exists(fs::symlink_status(dest, ec))) {
    fs::rename(dest, old, ec);
    if (ec) {
      rc = CopyFailed(ec, partial, dest);
      fs::remove_all(partial, ec);
      return rc;
    }
  }
  fs::rename(partial, dest, ec);
  if (ec) {
    rc = CopyFailed(ec, partial, dest);
    std::error_code ignored;
    fs::rename(old, dest, ignored);
    fs::remove_all(partial, ignored);
    return rc;
  }
  fs::remove_all(old, ec);
  return 0;
}

}  // namespace

int CopyFolder(const fs::path& source, const fs::path& dest) {
  std::error_code ec;
  if (!fs::is_directory(source, ec)) return CopyFailed(ec ? ec : std::make_error_code(std::errc::not_a_directory), source, dest);
  fs::create_directories(dest, ec);
  if (ec) return CopyFailed(ec, source, dest);
  fs::recursive_directory_iterator it(source, ec), end;
  if (ec) return CopyFailed(ec, source, dest);
  for (; it != end; it.increment(ec)) {
    if (ec) return CopyFailed(ec, source, dest);
    const fs::path target = dest / fs::relative(it->path(), source, ec);
    if (ec) return CopyFailed(ec, source, dest);
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      if (fs::is_symlink(target, ec)) fs::remove(target, ec);  // a link is replaced, never written through
      fs::create_directories(target, ec);
      if (ec) return CopyFailed(ec, it->path(), target);
      continue;
    }
    if (fs::is_directory(fs::symlink_status(target, ec))) {
      ec = std::make_error_code(std::errc::is_a_directory);
      return CopyFailed(ec, it->path(), target);
    }
    if (!CopyEntry(*it, target, ec)) return CopyFailed(ec, it->path(), target);
  }
  if (ec) return CopyFailed(ec, source, dest);
  return 0;
}

int DeleteFolder(const fs::path& target) {
  std::error_code ec;
  fs::remove_all(target, ec);
  if (!ec) return 0;
  const int code = ErrorOf(ec);
  PatchTrace("[SuitePatcher] error SHFileOperation(). ErrorCode=%d\n", code);
  PatchTrace("[SuitePatcher] deleteTarget:[%s]\n", target.c_str());
  return code;
}

bool ReadSuiteVersion(const fs::path& folder, std::string* version) {
  const fs::path file = folder / "Version.INI";
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  const std::u16string text = ProfileGet(file, u"VERSION_INFO", u"VERSION").value_or(u"");
  *version = ToUtf8(text.substr(0, kMaxVersion));
  return true;
}

bool PlainFolderName(const std::string& text) {
  if (text.empty() || text == "." || text == "..") return false;
  for (const unsigned char c : text) {
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  }
  return true;
}

int CopyFiles(const char* source, const char* dest, const char* data, const char* backup) {
  if (!source || !dest) return 1;
  std::string new_version, installed_version;
  if (!ReadSuiteVersion(source, &new_version) || !ReadSuiteVersion(dest, &installed_version)) return 1;
  if (new_version == installed_version) return 0;
  const bool by_version = data && backup;
  if (by_version) {
    if (!PlainFolderName(new_version) || !PlainFolderName(installed_version)) return 1;
    std::error_code ec;
    if (!fs::is_directory(backup, ec)) return 1;
    const int rc = CopyFolderWhole(data, fs::path(backup) / installed_version);
    if (rc != 0) return rc;  // the old backup and the data folder stay as they were
  }
  int rc = CopyFolder(source, dest);
  if (rc != 0) return rc;  // the data folder is not touched by the program copy
  if (!by_version) return 0;
  const fs::path earlier = fs::path(backup) / new_version;
  std::error_code ec;
  if (!fs::is_directory(earlier, ec)) return 0;
  rc = CopyFolder(earlier, data);
  if (rc == 0) return DeleteFolder(earlier);
  // Put the data folder back as it was before this run.
  if (CopyFolderWhole(fs::path(backup) / installed_version, data) != 0) {
    PatchTrace("[SuitePatcher] error data folder not restored:[%s]\n", data);
  }
  return rc;
}

}  // namespace zel::patcher
