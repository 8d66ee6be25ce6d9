#pragma once
// The files of the process's root as a target's set-up left them (the
// driver package, the registry hives, the spooler's printers, the
// maker's folders), put back after every input: what one input's calls
// stored (a files folder named by its model name, stored registry values,
// spooled jobs, log lines) is gone before the next, so no input meets an
// earlier one's leftovers and a kept input replays alone. The run folder
// (named objects, pipes) is the process's live state and is left alone.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/atomic_file.h"
#include "platform/root.h"

namespace zel::fuzz {

class RootState {
 public:
  // Records every file and folder under the root but the run folder.
  void Take() {
    entries_.clear();
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(Root(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (Skipped(it->path())) {
        it.disable_recursion_pending();
        continue;
      }
      Entry e;
      if (!Stat(it->path(), &e)) continue;
      if (!e.folder && e.size <= kMaxKeptBytes) FUZZ_CHECK(zel::ReadWholeFile(it->path(), &e.bytes));
      entries_[it->path().string()] = std::move(e);
    }
    taken_ = true;
  }

  // Removes what came since and rewrites what changed, with its old time.
  void Restore() {
    if (!taken_) return;
    std::error_code ec;
    std::vector<std::filesystem::path> extra;
    for (auto it = std::filesystem::recursive_directory_iterator(Root(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (Skipped(it->path())) {
        it.disable_recursion_pending();
        continue;
      }
      if (entries_.find(it->path().string()) == entries_.end()) {
        extra.push_back(it->path());
        it.disable_recursion_pending();
      }
    }
    FUZZ_CHECK(!ec);
    for (const auto& p : extra) std::filesystem::remove_all(p, ec);
    for (const auto& [path, e] : entries_) {
      if (e.folder) {
        std::filesystem::create_directories(path, ec);
        continue;
      }
      Entry now;
      if (Stat(path, &now) && !now.folder && now.size == e.size && now.mtime_ns == e.mtime_ns) continue;
      // The package's programs and model data are never written.
      FUZZ_CHECK(e.size <= kMaxKeptBytes);
      std::filesystem::remove_all(path, ec);
      FUZZ_CHECK(zel::WriteFileAtomic(path, e.bytes, false));
      struct timespec times[2] = {{0, UTIME_OMIT},
                                  {static_cast<time_t>(e.mtime_ns / 1000000000), static_cast<long>(e.mtime_ns % 1000000000)}};
      FUZZ_CHECK(::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0);
    }
  }

 private:
  static constexpr std::uintmax_t kMaxKeptBytes = 1 << 20;
  struct Entry {
    bool folder = false;
    std::uintmax_t size = 0;
    std::int64_t mtime_ns = 0;
    std::string bytes;
  };

  static bool Skipped(const std::filesystem::path& p) { return p == zel::RunFolder(); }

  static bool Stat(const std::filesystem::path& p, Entry* e) {
    struct stat st{};
    if (::lstat(p.c_str(), &st) != 0) return false;
    e->folder = S_ISDIR(st.st_mode);
    e->size = static_cast<std::uintmax_t>(st.st_size);
    e->mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
  }

  std::map<std::string, Entry> entries_;
  bool taken_ = false;
};

}  // namespace zel::fuzz
