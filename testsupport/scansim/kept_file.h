#pragma once
// A file written once by a test program and laid into the folders of its
// later runs as further names of the same bytes: no run writes or frees
// them again. The kept names lie in a machine root of the program's own
// (on the file system of the runs' roots), removed with the program or, if
// it dies, by the next root's sweep. Only for files the runs read.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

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
    const std::filesystem::path name = Folder() / (std::to_string(++count) + "_" + file.filename().string());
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
  // The program's root of kept files, made without becoming the root the
  // runs work in.
  static const std::filesystem::path& Folder() {
    static std::unique_ptr<zel::test::TempRoot> root;
    if (!root) {
      const char* current = std::getenv("ZEL_ROOT");
      const std::string before = current != nullptr ? current : "";
      root = std::make_unique<zel::test::TempRoot>();
      if (current != nullptr)
        setenv("ZEL_ROOT", before.c_str(), 1);
      else
        unsetenv("ZEL_ROOT");
    }
    return root->path();
  }

  std::filesystem::path kept_;
};

}  // namespace scansim
