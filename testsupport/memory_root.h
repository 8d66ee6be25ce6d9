#pragma once
// A private machine root held in memory (a tmpfs, /dev/shm) when one with
// the room asked for is there and writable, else in the temporary folder:
// for a test whose root takes many files and links nothing of the build (a
// hard link cannot leave the disk the build is on).
#include <stdlib.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "testsupport/temp_root.h"

namespace zel::test {

inline std::filesystem::path MemoryFolder(std::uintmax_t bytes) {
  constexpr long kTmpfsMagic = 0x01021994;
  const char* memory = "/dev/shm";
  struct statfs fs_info {};
  struct statvfs space {};
  if (::statfs(memory, &fs_info) == 0 && fs_info.f_type == kTmpfsMagic && ::statvfs(memory, &space) == 0 &&
      static_cast<std::uintmax_t>(space.f_bavail) * space.f_frsize >= bytes && ::access(memory, W_OK | X_OK) == 0)
    return memory;
  return std::filesystem::temp_directory_path();
}

namespace detail {

// Points TMPDIR at a folder while the root is made, and back afterwards
// (also when making it throws).
class TmpdirScope {
 protected:
  explicit TmpdirScope(const std::filesystem::path& folder) {
    if (const char* p = std::getenv("TMPDIR")) previous_ = p;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TmpdirScope() { Restore(); }
  void Restore() {
    if (restored_) return;
    restored_ = true;
    if (previous_)
      setenv("TMPDIR", previous_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> previous_;
  bool restored_ = false;
};

}  // namespace detail

// The room asked for a root of an ordinary test: a driver package with its
// modules and resource bundles (copies of build outputs, the user interface
// module the largest) and the files the test writes.
inline constexpr std::uintmax_t kTestRootRoom = std::uintmax_t{256} << 20;

class MemoryRoot : private detail::TmpdirScope, public TempRoot {
 public:
  explicit MemoryRoot(std::uintmax_t bytes) : TmpdirScope(MemoryFolder(bytes)) { Restore(); }
};

}  // namespace zel::test
