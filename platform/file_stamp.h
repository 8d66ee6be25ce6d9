#pragma once
// A file's or folder's identity, size and times, for what is kept parsed
// from it: the same stamp, once settled, means the same bytes.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>

namespace zel {

// Absent when there is none.
struct FileStamp {
  bool present = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0, changed = 0;
  bool operator==(const FileStamp&) const = default;
};

// False when the path is there but is not of the kind wanted, or cannot be looked at.
bool StampOf(const std::filesystem::path& path, bool folder, FileStamp* out);

// Last changed at least two seconds before now (or absent): the file
// system's clock is coarser than a quick rewrite, which could leave the
// times as they were.
bool Settled(const FileStamp& s);

}  // namespace zel
