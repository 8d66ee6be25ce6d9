#pragma once
// A file written once by a test program and laid into the folders of its
// later runs as further names of the same bytes: no run writes or frees
// them again. The kept names lie in a machine root of the program's own
// (on the file system of the runs' roots: in memory or in the temporary
// folder), removed with the program or, if it dies, by the next root's
// sweep. Only for files the runs read.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace scansim {

class KeptFile {
 public:
  KeptFile() = default;
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;
  ~KeptFile() {
    std::error_code ec;
    if (!kept_.empty()) std::filesystem::remove(kept_, ec);
  }

  // Keeps the bytes of file (a new name of them); false when they cannot
  // be kept.
  bool Keep(const std::filesystem::path& file) {
    if (!kept_.empty()) return true;
    static int count = 0;
    const std::filesystem::path name = Folder(file) / (std::to_string(++count) + "_" + file.filename().string());
    std::error_code ec;
    std::filesystem::create_hard_link(file, name, ec);
    if (ec) return false;
    kept_ = name;
    return true;
  }

  // The kept bytes under path, which must not exist yet; false when there
  // are none or they cannot be linked there (another file system).
  bool LinkAs(const std::filesystem::path& path) const {
    if (kept_.empty()) return false;
    std::error_code ec;
    std::filesystem::create_hard_link(kept_, path, ec);
    return !ec;
  }

 private:
  // The program's root of kept files on the file system of file (the
  // memory's or the temporary folder's), made without becoming the root
  // the runs work in.
  static std::filesystem::path Folder(const std::filesystem::path& file) {
    static std::unique_ptr<zel::test::MemoryRoot> memory;
    static std::unique_ptr<zel::test::TempRoot> disk;
    struct stat of_file {}, of_memory {};
    const bool in_memory = ::stat(file.parent_path().c_str(), &of_file) == 0 &&
                           ::stat(zel::test::MemoryFolder(0).c_str(), &of_memory) == 0 &&
                           of_file.st_dev == of_memory.st_dev;
    if (in_memory ? memory != nullptr : disk != nullptr) return in_memory ? memory->path() : disk->path();
    const char* current = std::getenv("ZEL_ROOT");
    const std::string before = current != nullptr ? current : "";
    if (in_memory)
      memory = std::make_unique<zel::test::MemoryRoot>(0);
    else
      disk = std::make_unique<zel::test::TempRoot>();
    if (current != nullptr)
      setenv("ZEL_ROOT", before.c_str(), 1);
    else
      unsetenv("ZEL_ROOT");
    return in_memory ? memory->path() : disk->path();
  }

  std::filesystem::path kept_;
};

}  // namespace scansim
