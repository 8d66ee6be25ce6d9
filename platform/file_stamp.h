#pragma once
// A file's or folder's identity, size and times, for what is kept parsed
// from it: the same stamp, once settled, means the same bytes.
#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>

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
// The same for a native path text.
bool StampOf(const char* path, bool folder, FileStamp* out);
inline bool StampOf(const std::string& path, bool folder, FileStamp* out) { return StampOf(path.c_str(), folder, out); }

// Last changed at least the settle period before now (or absent): the
// file system's clock is coarser than a quick rewrite, which could leave
// the times as they were.
bool Settled(const FileStamp& s);
// The same at a reading of the real-time clock, in nanoseconds.
bool SettledAt(const FileStamp& s, std::int64_t now_ns);

// Two seconds unless another was given; the same for the whole process.
std::chrono::nanoseconds SettlePeriod();
void SetSettlePeriod(std::chrono::nanoseconds period);

// The values last made from files, each under its key and the stamps the
// files had: the least recently used gives way to a new one.
template <typename Key, typename Stamp, typename Value, std::size_t N>
class KeptByStamp {
 public:
  // The value kept under the key and stamps; false when there is none.
  bool Find(const Key& key, const Stamp& stamp, Value* out) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (Entry& e : kept_) {
      if (e.used != 0 && e.key == key && e.stamp == stamp) {
        e.used = ++clock_;
        *out = e.value;
        return true;
      }
    }
    return false;
  }
  // Replaces what the key had, else the least recently used.
  void Keep(const Key& key, const Stamp& stamp, Value value) {
    std::lock_guard<std::mutex> hold(mutex_);
    Entry* slot = &kept_[0];
    for (Entry& e : kept_) {
      if (e.key == key) {
        slot = &e;
        break;
      }
      if (e.used < slot->used) slot = &e;
    }
    *slot = Entry{key, stamp, std::move(value), ++clock_};
  }

 private:
  struct Entry {
    Key key{};
    Stamp stamp{};
    Value value{};
    std::uint64_t used = 0;
  };
  std::mutex mutex_;
  std::array<Entry, N> kept_;
  std::uint64_t clock_ = 0;
};

}  // namespace zel
