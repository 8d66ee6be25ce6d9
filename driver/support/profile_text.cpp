#include "driver/support/profile_text.h"

#include <sys/stat.h>
#include <time.h>

#include <array>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/atomic_file.h"
#include "platform/private_profile.h"

namespace zel::drv {
namespace {

// The ini files read last, each parsed once: a key read looks at the
// file's identity, size and times (one stat) and reads the file again when
// they changed, so it still sees the file as it is now. A file changed in
// the last seconds is not kept: the file system's clock is coarser than a
// quick rewrite, which could leave the times as they were.
class KeptProfiles {
 public:
  std::optional<std::u16string> Get(const std::filesystem::path& path, std::u16string_view section,
                                    std::u16string_view key) {
    Stamp stamp;
    if (!StampOf(path, &stamp)) return std::nullopt;
    std::shared_ptr<const zel::ProfileSnapshot> text;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      for (Entry& e : kept_) {
        if (e.text && e.path == path && e.stamp == stamp) {
          e.used = ++clock_;
          text = e.text;
          break;
        }
      }
    }
    if (!text) {
      std::string raw;
      if (!zel::ReadWholeFile(path, &raw)) return std::nullopt;
      if (!Settled(stamp)) return zel::ProfileText(raw).Get(section, key);
      auto parsed = std::make_shared<zel::ProfileSnapshot>();
      parsed->LoadBytes(raw);
      text = std::move(parsed);
      // Kept under the stamp taken before the read: a change during it
      // shows as another stamp at the next read.
      std::lock_guard<std::mutex> hold(mutex_);
      Entry* slot = &kept_[0];
      for (Entry& e : kept_) {
        if (e.path == path) {
          slot = &e;
          break;
        }
        if (e.used < slot->used) slot = &e;
      }
      *slot = Entry{path, stamp, text, ++clock_};
    }
    return text->Get(section, key);
  }

 private:
  struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0, changed = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct Entry {
    std::filesystem::path path;
    Stamp stamp;
    std::shared_ptr<const zel::ProfileSnapshot> text;
    std::uint64_t used = 0;
  };

  static bool StampOf(const std::filesystem::path& path, Stamp* out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *out = Stamp{st.st_dev, st.st_ino, st.st_size,
                 static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                 static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
    return true;
  }

  // Last changed at least two seconds before now.
  static bool Settled(const Stamp& stamp) {
    struct timespec now {};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    const std::int64_t at = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    constexpr std::int64_t kSettle = 2000000000;
    return at - stamp.modified >= kSettle && at - stamp.changed >= kSettle;
  }

  std::mutex mutex_;
  std::array<Entry, 8> kept_;
  std::uint64_t clock_ = 0;
};

KeptProfiles& Kept() {
  static auto* files = new KeptProfiles;
  return *files;
}

}  // namespace

std::optional<std::u16string> KeptProfileGet(const std::filesystem::path& file, std::u16string_view section,
                                             std::u16string_view key) {
  return Kept().Get(file, section, key);
}

std::u16string ProfileStringOr(const char16_t* file, const char16_t* section, const char16_t* key,
                               const char16_t* fallback, std::size_t capacity) {
  std::u16string out = fallback ? fallback : u"";
  try {
    if (file && section && key) {
      if (std::optional<std::u16string> v = KeptProfileGet(PathFromU16(file), section, key)) out = *v;
    }
  } catch (...) {
  }
  if (capacity == 0) return std::u16string();
  if (out.size() > capacity - 1) out.resize(capacity - 1);
  return out;
}

std::u16string DriveAndFolder(const char16_t* path) {
  if (!path) return std::u16string();
  const std::u16string p(path);
  const auto cut = p.find_last_of(u"/\\");
  return cut == std::u16string::npos ? std::u16string() : p.substr(0, cut + 1);
}

}  // namespace zel::drv
