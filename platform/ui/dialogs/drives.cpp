// Drive types and free space from the mounts table, sysfs and statvfs.
#include "platform/ui/dialogs/drives.h"

#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/text.h"

namespace zel::ui {
namespace {

// The kernel writes blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' &&
        s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// "/"-separated, without repeated or trailing separators; empty when the
// path is relative or a "\\server" path.
std::string Normalise(const char16_t* path) {
  if (path == nullptr) return {};
  std::u16string t(path);
  for (auto& c : t)
    if (c == u'\\') c = u'/';
  if (t.empty() || t[0] != u'/' || (t.size() > 1 && t[1] == u'/')) return {};
  std::string u8 = zel::ToUtf8(t);
  std::string out;
  for (char c : u8) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string ReadMounts() {
  std::ifstream in("/proc/self/mounts");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Lies(std::string_view path, std::string_view mount) {
  if (mount == "/") return true;
  return path.substr(0, mount.size()) == mount && (path.size() == mount.size() || path[mount.size()] == '/');
}

bool Removable(const std::string& device, const std::string& sys_block) {
  if (device.rfind("/dev/", 0) != 0) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path entry = fs::canonical(fs::path(sys_block) / device.substr(5), ec);
  if (ec) return false;
  // A partition's flag is its disk's.
  for (const fs::path& p : {entry, entry.parent_path()}) {
    std::ifstream in(p / "removable");
    int flag = 0;
    if (in >> flag) return flag == 1;
  }
  return false;
}

}  // namespace

bool FindMount(std::string_view mounts, std::string_view path, MountEntry* out) {
  bool found = false;
  MountEntry best;
  std::istringstream lines{std::string(mounts)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::string device, point, type;
    if (!(f >> device >> point >> type)) continue;
    point = Unescape(point);
    // Later mounts on the same point hide earlier ones.
    if (Lies(path, point) && (!found || point.size() >= best.mount_point.size())) {
      best = MountEntry{Unescape(device), point, type};
      found = true;
    }
  }
  if (found && out) *out = best;
  return found;
}

UINT DriveTypeOfMount(const MountEntry& m, const std::string& sys_block) {
  const std::string& t = m.type;
  if (t == "nfs" || t == "nfs4" || t == "cifs" || t == "smb" || t == "smb3" || t == "smbfs") return DRIVE_REMOTE;
  if (t == "iso9660" || t == "udf") return DRIVE_CDROM;
  if (t == "tmpfs" || t == "ramfs") return DRIVE_RAMDISK;
  if (Removable(m.device, sys_block)) return DRIVE_REMOVABLE;
  return DRIVE_FIXED;
}

UINT GetDriveTypeW(const char16_t* path) {
  const std::string p = Normalise(path);
  if (p.empty()) return DRIVE_NO_ROOT_DIR;
  MountEntry m;
  if (!FindMount(ReadMounts(), p, &m)) return DRIVE_NO_ROOT_DIR;
  return DriveTypeOfMount(m, "/sys/class/block");
}

BOOL GetVolumePathNameW(const char16_t* path, char16_t* out, DWORD size) {
  const std::string p = Normalise(path);
  MountEntry m;
  if (p.empty() || out == nullptr || !FindMount(ReadMounts(), p, &m)) return FALSE;
  std::u16string t = zel::ToUtf16(m.mount_point);
  if (t.back() != u'/') t += u'/';
  if (t.size() + 1 > size) return FALSE;
  t.copy(out, t.size());
  out[t.size()] = u'\0';
  return TRUE;
}

BOOL GetDiskFreeSpaceExW(const char16_t* folder, std::uint64_t* free_to_caller, std::uint64_t* total,
                         std::uint64_t* free_total) {
  const std::string p = Normalise(folder);
  if (p.empty()) return FALSE;
  struct statvfs v{};
  if (::statvfs(p.c_str(), &v) != 0) return FALSE;
  const std::uint64_t unit = v.f_frsize ? v.f_frsize : v.f_bsize;
  if (free_to_caller) *free_to_caller = std::uint64_t{v.f_bavail} * unit;
  if (total) *total = std::uint64_t{v.f_blocks} * unit;
  if (free_total) *free_total = std::uint64_t{v.f_bfree} * unit;
  return TRUE;
}

}  // namespace zel::ui
