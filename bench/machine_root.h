#pragma once
// A machine root of the benchmark's own below /tmp, made on first use,
// named in ZEL_ROOT for the whole run and removed at exit.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace zel::bench {

// The root's path; empty when no folder can be made. Every call answers the
// same root.
inline const std::filesystem::path& MachineRoot(const char* name) {
  static std::string folder = std::string("/tmp/") + name + "-XXXXXX";
  static const std::filesystem::path root = [] {
    if (!::mkdtemp(folder.data())) return std::filesystem::path();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    });
    ::setenv("ZEL_ROOT", folder.c_str(), 1);
    return std::filesystem::path(folder);
  }();
  return root;
}

}  // namespace zel::bench
