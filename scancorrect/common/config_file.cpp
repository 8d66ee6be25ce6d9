#include "scancorrect/common/config_file.h"

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "platform/atomic_file.h"
#include "platform/file_stamp.h"
#include "scancorrect/common/log.h"
#include "scancorrect/common/profile.h"
#include "scancorrect/common/store_file.h"

namespace scancorrect {
namespace {

// One opened parameter file, in store or ini form.
class Source {
 public:
  // From the file's bytes when they could be read, else from the file.
  Source(const std::string& path, const std::string* bytes) {
    store_ = bytes != nullptr ? store_file_.LoadBytes(*bytes) : store_file_.Load(path.c_str());
    // One call reads many keys: the ini text is read once.
    if (!store_ && profile_.SetFile(path.c_str()) == 1) {
      if (bytes != nullptr) {
        profile_.SnapshotBytes(*bytes);
      } else {
        profile_.Snapshot();
      }
    }
  }

  bool Number(std::uint32_t sid, const char* section, std::uint32_t kid, const char* key, std::uint32_t* v) const {
    return store_ ? store_file_.GetNumber(sid, kid, v) == 1 : profile_.ReadNumber(section, key, v) == 1;
  }
  // Member n (from 0) of a per-n family; key is the member's name.
  bool Member(std::uint32_t sid, const char* section, std::uint32_t kid, const char* key, std::uint32_t n,
              std::uint32_t* v) const {
    if (!store_) return profile_.ReadNumber(section, key, v) == 1;
    return StoreList(sid, kid, n, v);
  }
  bool ListItem(std::uint32_t sid, const char* section, std::uint32_t kid, const char* key, std::uint32_t i,
                std::uint32_t* v) const {
    if (!store_) return profile_.ReadListItem(section, key, static_cast<int>(i), v) == 1;
    return StoreList(sid, kid, i, v);
  }
  bool FamilyListItem(std::uint32_t sid, const char* section, std::uint32_t kid, const char* key,
                      std::uint32_t n, std::uint32_t i, std::uint32_t* v) const {
    if (!store_) return profile_.ReadListItem(section, key, static_cast<int>(i), v) == 1;
    return store_file_.GetTableItem(sid, kid, n, i, v) == 1;
  }
  bool Family2ListItem(std::uint32_t sid, const char* section, std::uint32_t kid, const char* key,
                       std::uint32_t n, std::uint32_t m, std::uint32_t i, std::uint32_t* v) const {
    if (!store_) return profile_.ReadListItem(section, key, static_cast<int>(i), v) == 1;
    return store_file_.GetCubeItem(sid, kid, n, m, i, v) == 1;
  }
  bool Text(std::uint32_t sid, const char* section, std::uint32_t kid, const char* key, char* dest,
            std::size_t size) const {
    if (dest == nullptr || size == 0) return false;
    if (store_) {
      // The store's text is copied only when it is not empty.
      std::string tmp(size, '\0');
      if (store_file_.GetText(sid, kid, tmp.data(), size) != 1 || tmp[0] == '\0') return false;
      std::memcpy(dest, tmp.data(), std::strlen(tmp.data()) + 1);
      return true;
    }
    return ProfileText(section, key, dest, size);
  }
  bool MemberText(std::uint32_t sid, const char* section, std::uint32_t kid, const char* key, std::uint32_t n,
                  char* dest, std::size_t size) const {
    if (dest == nullptr || size == 0) return false;
    if (store_) {
      std::string tmp(size, '\0');
      if (store_file_.GetTextListItem(sid, kid, n, tmp.data(), size) != 1 || tmp[0] == '\0') return false;
      std::memcpy(dest, tmp.data(), std::strlen(tmp.data()) + 1);
      return true;
    }
    return ProfileText(section, key, dest, size);
  }

 private:
  // Numeric lists are read from either list shape of the store.
  bool StoreList(std::uint32_t sid, std::uint32_t kid, std::uint32_t i, std::uint32_t* v) const {
    return store_file_.GetListItem(sid, kid, i, v) == 1 || store_file_.GetAltListItem(sid, kid, i, v) == 1;
  }
  // A text that does not fit fails, as in the store form.
  bool ProfileText(const char* section, const char* key, char* dest, std::size_t size) const {
    std::string value;
    if (!profile_.ReadValue(section, key, &value) || value.empty() || value.size() >= size) return false;
    std::memcpy(dest, value.c_str(), value.size() + 1);
    return true;
  }

  bool store_ = false;
  CStoreFile store_file_;
  CProfile profile_;
};

// Parameter files are a few KB; a larger one is parsed for its call only.
constexpr std::size_t kMaxKeptBytes = 1 << 20;

// The files parsed last, kept with their bytes: a load reads the same
// files call after call (and load after load, a stored set from a fresh
// plain copy each time), and bytes are parsed again only when they differ
// from all those parsed last. Parsed from bytes, a source does not depend on
// its path.
class ParsedFiles {
 public:
  std::shared_ptr<const Source> Get(const std::string& path, std::string bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = files_.begin(); it != files_.end(); ++it) {
      if (it->bytes == bytes) {
        files_.splice(files_.begin(), files_, it);
        return files_.front().source;
      }
    }
    auto source = std::make_shared<const Source>(path, &bytes);
    if (bytes.size() > kMaxKeptBytes) return source;
    files_.push_front(Entry{std::move(bytes), source});
    if (files_.size() > kFiles) files_.pop_back();
    return source;
  }

 private:
  // A set's init file, its four per-configuration files and the pass phrase
  // file, with room for a second set.
  static constexpr std::size_t kFiles = 12;
  struct Entry {
    std::string bytes;
    std::shared_ptr<const Source> source;
  };
  std::mutex mutex_;
  std::list<Entry> files_;
};

ParsedFiles& Parsed() {
  static ParsedFiles* files = new ParsedFiles;
  return *files;
}

bool InLimits(std::uint32_t v, std::uint32_t min, std::uint32_t max) { return v >= min && v <= max; }

// The whole path, or false when it is longer than a path may be.
bool BuildPath(const ConfigFileRef& file, std::string* path) {
  const char* folder = file.folder != nullptr ? file.folder : "";
  const char* name = file.name != nullptr ? file.name : "";
  *path = std::string(folder) + name;
  if (path->size() < CConfigFile::kPathSize) return true;
  path->resize(CConfigFile::kPathSize - 1);
  return false;
}

// What tells one state of a file from another without reading it.
struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0, changed = 0;
  bool regular = false;
  bool operator==(const Stamp&) const = default;
};

// False when the path does not exist.
bool StampOf(const std::string& path, Stamp* out) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return false;
  *out = Stamp{st.st_dev,
               st.st_ino,
               st.st_size,
               static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
               static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
               S_ISREG(st.st_mode)};
  return true;
}

// Settled as the platform counts a file stamp settled.
bool Settled(const Stamp& stamp) {
  return zel::Settled(zel::FileStamp{true, stamp.device, stamp.inode, stamp.size, stamp.modified, stamp.changed});
}

// The sources of the files opened last, by path and stamp: a loader reads
// one file in several calls, and a settled file with the same stamp is
// taken without reading it again.
class OpenedFiles {
 public:
  std::shared_ptr<const Source> Find(const std::string& path, const Stamp& stamp) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Entry& e : kept_) {
      if (e.source && e.path == path && e.stamp == stamp) {
        e.used = ++clock_;
        return e.source;
      }
    }
    return nullptr;
  }
  void Keep(const std::string& path, const Stamp& stamp, std::shared_ptr<const Source> source) {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry* slot = &kept_[0];
    for (Entry& e : kept_) {
      if (e.path == path) {
        slot = &e;
        break;
      }
      if (e.used < slot->used) slot = &e;
    }
    *slot = Entry{path, stamp, std::move(source), ++clock_};
  }

 private:
  struct Entry {
    std::string path;
    Stamp stamp;
    std::shared_ptr<const Source> source;
    std::uint64_t used = 0;
  };
  std::mutex mutex_;
  std::array<Entry, 8> kept_;
  std::uint64_t clock_ = 0;
};

OpenedFiles& Opened() {
  static OpenedFiles* files = new OpenedFiles;
  return *files;
}

class Call {
 public:
  Call(CLog& log, const char* op, const ConfigFileRef& file) : log_(log), op_(op), file_(file) {}

  // Opens the file; false (with the report made) when it is missing.
  bool Open() {
    std::string path;
    Stamp stamp;
    if (!BuildPath(file_, &path) || !StampOf(path, &stamp)) {
      rc_ = log_.WriteLog(op_, file_.missing_code, "  Details : %s", path.c_str());
      return false;
    }
    if (stamp.regular) {
      source_ = Opened().Find(path, stamp);
      if (source_) return true;
    }
    // The file is read once a call, and parsed only when it changed. Kept
    // under the stamp taken before the read: a change during it shows as
    // another stamp at the next call.
    std::string bytes;
    if (zel::ReadWholeFile(path, &bytes)) {
      const bool keep = stamp.regular && bytes.size() <= kMaxKeptBytes && Settled(stamp);
      source_ = Parsed().Get(path, std::move(bytes));
      if (keep) Opened().Keep(path, stamp, source_);
    } else {
      source_ = std::make_shared<const Source>(path, nullptr);
    }
    return true;
  }
  const Source& source() const { return *source_; }
  int BadKey(const char* section, const std::string& key) {
    rc_ = log_.WriteLog(op_, file_.bad_key_code, "  Details : %s : %s", section != nullptr ? section : "",
                        key.c_str());
    return rc_;
  }
  int rc() const { return rc_; }

 private:
  CLog& log_;
  const char* op_;
  const ConfigFileRef& file_;
  std::shared_ptr<const Source> source_;
  int rc_ = 0;
};

std::string Name(const char* key) { return key != nullptr ? key : ""; }

// The member's key name; false for a format that is not one.
bool MemberName(const char* format, std::uint32_t n, std::uint32_t m, std::string* key) {
  return FillKeyFormat(format, static_cast<int>(n + 1), static_cast<int>(m + 1), key);
}

}  // namespace

int CConfigFile::GetDataInt(const KeyInt* keys, int count, const ConfigFileRef& file) {
  Call call(log_, "GetDataInt", file);
  if (!call.Open()) return call.rc();
  for (int d = 0; d < count; ++d) {
    const KeyInt& k = keys[d];
    std::uint32_t v = 0;
    if (k.dest == nullptr || !call.source().Number(k.section_id, k.section, k.key_id, k.key, &v) ||
        !InLimits(v, k.min, k.max)) {
      return call.BadKey(k.section, Name(k.key));
    }
    *k.dest = v;
  }
  return 0;
}

int CConfigFile::GetDataString(const KeyString* keys, int count, const ConfigFileRef& file) {
  Call call(log_, "GetDataString", file);
  if (!call.Open()) return call.rc();
  for (int d = 0; d < count; ++d) {
    const KeyString& k = keys[d];
    if (!call.source().Text(k.section_id, k.section, k.key_id, k.key, k.dest, k.size)) {
      return call.BadKey(k.section, Name(k.key));
    }
  }
  return 0;
}

int CConfigFile::GetDataFmtInt(const KeyFmtInt* keys, int count, const ConfigFileRef& file) {
  Call call(log_, "GetDataFmtInt", file);
  if (!call.Open()) return call.rc();
  for (int d = 0; d < count; ++d) {
    const KeyFmtInt& k = keys[d];
    for (std::uint32_t n = 0; n < k.count; ++n) {
      std::string key;
      std::uint32_t v = 0;
      if (!MemberName(k.key, n, 0, &key)) return call.BadKey(k.section, Name(k.key));
      if (k.dest == nullptr || !call.source().Member(k.section_id, k.section, k.key_id, key.c_str(), n, &v) ||
          !InLimits(v, k.min, k.max)) {
        return call.BadKey(k.section, key);
      }
      k.dest[n] = v;
    }
  }
  return 0;
}

int CConfigFile::GetDataFmtString(const KeyFmtString* keys, int count, const ConfigFileRef& file) {
  Call call(log_, "GetDataFmtString", file);
  if (!call.Open()) return call.rc();
  for (int d = 0; d < count; ++d) {
    const KeyFmtString& k = keys[d];
    for (std::uint32_t n = 0; n < k.count; ++n) {
      std::string key;
      if (!MemberName(k.key, n, 0, &key)) return call.BadKey(k.section, Name(k.key));
      char* dest = k.dest != nullptr ? k.dest + static_cast<std::size_t>(n) * k.element_size : nullptr;
      if (!call.source().MemberText(k.section_id, k.section, k.key_id, key.c_str(), n, dest, k.element_size)) {
        return call.BadKey(k.section, key);
      }
    }
  }
  return 0;
}

int CConfigFile::GetDataIntList(const KeyIntList* keys, int count, const ConfigFileRef& file) {
  Call call(log_, "GetDataIntList", file);
  if (!call.Open()) return call.rc();
  for (int d = 0; d < count; ++d) {
    const KeyIntList& k = keys[d];
    for (std::uint32_t i = 0; i < k.count; ++i) {
      std::uint32_t v = 0;
      if (k.dest == nullptr || !call.source().ListItem(k.section_id, k.section, k.key_id, k.key, i, &v) ||
          !InLimits(v, k.min, k.max)) {
        return call.BadKey(k.section, Name(k.key));
      }
      k.dest[i] = v;
    }
  }
  return 0;
}

int CConfigFile::GetDataFmtIntList(const KeyFmtIntList* keys, int count, const ConfigFileRef& file) {
  Call call(log_, "GetDataFmtIntList", file);
  if (!call.Open()) return call.rc();
  for (int d = 0; d < count; ++d) {
    const KeyFmtIntList& k = keys[d];
    if (k.keys > kMaxFamilyKeys) return call.BadKey(k.section, Name(k.key));
    for (std::uint32_t n = 0; n < k.keys; ++n) {
      std::string key;
      if (!MemberName(k.key, n, 0, &key)) return call.BadKey(k.section, Name(k.key));
      for (std::uint32_t i = 0; i < k.counts[n]; ++i) {
        std::uint32_t v = 0;
        if (k.dests[n] == nullptr ||
            !call.source().FamilyListItem(k.section_id, k.section, k.key_id, key.c_str(), n, i, &v) ||
            !InLimits(v, k.min, k.max)) {
          return call.BadKey(k.section, key);
        }
        k.dests[n][i] = v;
      }
    }
  }
  return 0;
}

int CConfigFile::GetDataFmt2IntList(const KeyFmt2IntList* keys, int count, const ConfigFileRef& file) {
  Call call(log_, "GetDataFmt2IntList", file);
  if (!call.Open()) return call.rc();
  for (int d = 0; d < count; ++d) {
    const KeyFmt2IntList& k = keys[d];
    if (k.outer > kMaxFamilyKeys || k.inner > kMaxFamilyInner) return call.BadKey(k.section, Name(k.key));
    for (std::uint32_t n = 0; n < k.outer; ++n) {
      for (std::uint32_t m = 0; m < k.inner; ++m) {
        std::string key;
        if (!MemberName(k.key, n, m, &key)) return call.BadKey(k.section, Name(k.key));
        for (std::uint32_t i = 0; i < k.counts[n][m]; ++i) {
          std::uint32_t v = 0;
          if (k.dests[n][m] == nullptr ||
              !call.source().Family2ListItem(k.section_id, k.section, k.key_id, key.c_str(), n, m, i, &v) ||
              !InLimits(v, k.min, k.max)) {
            return call.BadKey(k.section, key);
          }
          k.dests[n][m][i] = v;
        }
      }
    }
  }
  return 0;
}

}  // namespace scancorrect
