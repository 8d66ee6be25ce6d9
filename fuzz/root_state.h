#pragma once
// The files of the process's root as a target's set-up left them (the
// driver package, the registry hives, the spooler's printers, the
// maker's folders), put back after every input: what one input's calls
// stored (a files folder named by its model name, stored registry values,
// spooled jobs, log lines) is gone before the next, so no input meets an
// earlier one's leftovers and a kept input replays alone. The run folder
// (named objects, pipes) is the process's live state and is left alone.
//
// Every kept folder is watched (inotify): an input that wrote nothing
// costs one read of the watch, one that wrote a few files has only those
// put back; a kept folder itself changed, or a lost event, puts back the
// whole tree as the walk over it finds it.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/atomic_file.h"
#include "platform/root.h"

namespace zel::fuzz {

class RootState {
 public:
  RootState() = default;
  RootState(const RootState&) = delete;
  RootState& operator=(const RootState&) = delete;
  ~RootState() { Unwatch(); }

  // Records every file and folder under the root but the run folder.
  void Take() {
    entries_.clear();
    std::error_code ec;
    Entry root;
    FUZZ_CHECK(Stat(Root(), &root) && root.folder);
    entries_[Root().string()] = root;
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
    Watch();
  }

  // One path as a call left it: gone, a folder, or a file and its bytes.
  struct Change {
    std::string path;
    bool present = false, folder = false;
    std::string bytes;
  };

  // What changed under the root since the last ask, as it now is (a made
  // folder with all it holds, parents first); false when the events cannot
  // tell. A file made and removed again, or opened for writing and left as
  // it was, is no change; nor is a line added to a file of write_only (a
  // stand-in module's call log, which nothing the target runs reads). What
  // changed is put back by the next Restore all the same.
  bool Changes(std::vector<Change>* out, const std::vector<std::filesystem::path>& write_only = {}) {
    out->clear();
    if (!taken_) return false;
    std::set<std::string> now;
    const bool named = Touched(&now);
    touched_.insert(now.begin(), now.end());
    if (!named) {
      whole_ = true;
      return false;
    }
    for (const auto& path : now) {
      if (std::find(write_only.begin(), write_only.end(), std::filesystem::path(path)) != write_only.end()) continue;
      Entry e;
      const bool there = Stat(path, &e);
      const auto kept = entries_.find(path);
      if (!there) {
        if (kept != entries_.end()) out->push_back({path, false, false, {}});
        continue;
      }
      if (kept != entries_.end() && !e.folder && e.size == kept->second.size && e.mtime_ns == kept->second.mtime_ns)
        continue;
      if (!e.folder) {
        Change c{path, true, false, {}};
        if (!zel::ReadWholeFile(path, &c.bytes)) return false;
        out->push_back(std::move(c));
        continue;
      }
      out->push_back({path, true, true, {}});
      std::error_code ec;
      for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
           !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        Entry inner;
        if (!Stat(it->path(), &inner)) return false;
        Change c{it->path().string(), true, inner.folder, {}};
        if (!inner.folder && !zel::ReadWholeFile(it->path(), &c.bytes)) return false;
        out->push_back(std::move(c));
      }
      if (ec) return false;
    }
    std::sort(out->begin(), out->end(), [](const Change& x, const Change& y) { return x.path < y.path; });
    return true;
  }

  // The root made as a call that changed these left it.
  void Apply(const std::vector<Change>& changes) {
    std::error_code ec;
    for (const auto& c : changes) {
      if (!c.present) {
        std::filesystem::remove_all(c.path, ec);
      } else if (c.folder) {
        std::filesystem::create_directories(c.path, ec);
        FUZZ_CHECK(!ec);
      } else {
        FUZZ_CHECK(zel::WriteFileAtomic(c.path, c.bytes, false));
      }
    }
  }

  // Removes what came since and rewrites what changed, with its old time.
  void Restore() {
    if (!taken_) return;
    std::set<std::string> touched;
    touched.swap(touched_);
    const bool whole = whole_ || !Touched(&touched);
    whole_ = false;
    if (whole) {
      RestoreAll();
      Watch();
      return;
    }
    if (touched.empty()) return;
    for (const auto& path : touched) {
      const auto it = entries_.find(path);
      if (it == entries_.end()) {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
      } else {
        Put(path, it->second);
      }
    }
    // What the putting back did itself.
    Drain();
  }

 private:
  static constexpr std::uintmax_t kMaxKeptBytes = 1 << 20;
  static constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB |
                                           IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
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

  // A kept file as it was (unless it still is); a kept folder made again.
  static void Put(const std::string& path, const Entry& e) {
    std::error_code ec;
    if (e.folder) {
      std::filesystem::create_directories(path, ec);
      return;
    }
    Entry now;
    if (Stat(path, &now) && !now.folder && now.size == e.size && now.mtime_ns == e.mtime_ns) return;
    // The package's programs and model data are never written.
    FUZZ_CHECK(e.size <= kMaxKeptBytes);
    std::filesystem::remove_all(path, ec);
    FUZZ_CHECK(zel::WriteFileAtomic(path, e.bytes, false));
    struct timespec times[2] = {{0, UTIME_OMIT},
                                {static_cast<time_t>(e.mtime_ns / 1000000000), static_cast<long>(e.mtime_ns % 1000000000)}};
    FUZZ_CHECK(::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0);
  }

  // The walk over the whole tree.
  void RestoreAll() {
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
    for (const auto& [path, e] : entries_) Put(path, e);
  }

  // A watch on every kept folder, made anew. Without one (no watches left
  // on the machine) every Restore walks the tree.
  void Watch() {
    Unwatch();
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    for (const auto& [path, e] : entries_) {
      if (!e.folder) continue;
      const int wd = ::inotify_add_watch(fd_, path.c_str(), kEvents | IN_ONLYDIR | IN_DONT_FOLLOW);
      if (wd < 0) {
        Unwatch();
        return;
      }
      folders_[wd] = path;
    }
  }

  void Unwatch() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    folders_.clear();
  }

  // The paths the events since the last read name; false when only the
  // walk can tell (a kept folder changed or gone, events lost).
  bool Touched(std::set<std::string>* touched) {
    if (fd_ < 0) return false;
    alignas(struct inotify_event) char buffer[16384];
    bool whole = false;
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) break;
      FUZZ_CHECK(n > 0);
      for (ssize_t at = 0; at < n;) {
        const auto* ev = reinterpret_cast<const struct inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
        if (ev->mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
          whole = true;
          continue;
        }
        const auto folder = folders_.find(ev->wd);
        if (folder == folders_.end() || ev->len == 0 || ev->name[0] == '\0') {
          whole = true;
          continue;
        }
        const std::string path = (std::filesystem::path(folder->second) / ev->name).string();
        if (Skipped(path)) continue;
        const auto kept = entries_.find(path);
        if (kept != entries_.end() && kept->second.folder) {
          whole = true;
          continue;
        }
        touched->insert(path);
      }
    }
    return !whole;
  }

  void Drain() {
    std::set<std::string> ignored;
    if (!Touched(&ignored)) Watch();
  }

  std::map<std::string, Entry> entries_;
  std::map<int, std::string> folders_;
  // Read since the last Restore by Changes.
  std::set<std::string> touched_;
  bool whole_ = false;
  int fd_ = -1;
  bool taken_ = false;
};

}  // namespace zel::fuzz
