#pragma once
// Drive questions about a path of this machine: a drive is the mount point
// the path lies on (from /proc/self/mounts, the longest mount point that is
// a leading part of the path; the path need not exist). nfs, cifs and smb
// are remote drives, iso9660 and udf CD drives, tmpfs and ramfs RAM disks;
// a device whose /sys/block entry says removable is a removable drive;
// anything else is fixed. Paths may use "\" or "/"; a relative path or a
// "\\server\share" path has no drive here.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/window/window_types.h"

namespace zel::ui {

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

UINT GetDriveTypeW(const char16_t* path);
// Free bytes for the caller, total bytes and free bytes of the file system
// of an existing folder (or file), from statvfs; FALSE otherwise.
BOOL GetDiskFreeSpaceExW(const char16_t* folder, std::uint64_t* free_to_caller, std::uint64_t* total,
                         std::uint64_t* free_total);
// The mount point the path lies on ("/" ended); FALSE when it has none.
BOOL GetVolumePathNameW(const char16_t* path, char16_t* out, DWORD size);

// The pieces, for a mounts table given as text ("device mount-point type
// options ..." lines, octal escapes as the kernel writes them).
struct MountEntry {
  std::string device;
  std::string mount_point;
  std::string type;
};
// The entry whose mount point is the longest leading part of an absolute,
// "/"-separated path; false when none is.
bool FindMount(std::string_view mounts, std::string_view path, MountEntry* out);
// The drive type of a mount; sys_block is the folder of the block devices
// ("/sys/class/block").
UINT DriveTypeOfMount(const MountEntry& mount, const std::string& sys_block);

}  // namespace zel::ui
