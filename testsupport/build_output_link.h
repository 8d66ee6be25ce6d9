#pragma once
// Places a program or library of the build into a test's root: a hard link
// to the build output the first time this process places that file, a copy
// every later time. The loader hands out a library it still holds (one it
// cannot unload) again for another name of the same file, so a second test
// in the same process gets a file of its own, as a copy always gave it.
// Like a staged root's links, the placed file is replaced, never written
// into: whatever was at the destination is removed first.
#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

namespace zel::test {

inline void PlaceBuildOutput(const std::filesystem::path& from, const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  static std::mutex mutex;
  static std::set<std::pair<dev_t, ino_t>> linked;
  std::error_code ec;
  fs::remove(to, ec);
  struct stat st {};
  if (::stat(from.c_str(), &st) == 0) {
    bool first = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      first = linked.insert({st.st_dev, st.st_ino}).second;
    }
    if (first) {
      fs::create_hard_link(from, to, ec);
      if (!ec) return;
    }
  }
  fs::copy_file(from, to);
}

}  // namespace zel::test
