#pragma once
// Stand-in for the private-profile functions: ini files read and written one
// key at a time, by path. Files beginning with FF FE are UTF-16LE and stay so;
// other files are narrow (UTF-8). Section and key names compare without
// regard to case. A line whose first non-blank character is '[' starts a
// section, named up to the first ']' or to the end of the line; lines
// beginning with ';' are comments. Each write replaces the file atomically (temporary file and
// rename) under a lock shared by all processes, so concurrent writers of
// different keys lose nothing and readers never see half a file. A write
// that cannot take that lock in time, or whose section, key or value a line
// cannot hold (ProfileCanHold), fails before anything is written.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zel {

// The value of the key, or nullopt when the file, section or key is missing.
std::optional<std::u16string> ProfileGet(const std::filesystem::path& file,
                                         std::u16string_view section, std::u16string_view key);

// False when text holds a line break (CR, LF) or NUL: a line of the file
// cannot hold it.
bool ProfileCanHold(std::u16string_view text);

// Writes one key. A null value deletes the key; a null key deletes the
// section. Returns false when the file cannot be written or the write is
// refused.
bool ProfileWrite(const std::filesystem::path& file, std::u16string_view section,
                  const std::u16string* key, const std::u16string* value);

// How long a write waits for the file's lock: ten seconds unless another
// was given; the same for the whole process.
std::chrono::milliseconds ProfileLockWait();
void SetProfileLockWait(std::chrono::milliseconds wait);

// Writes several keys with one atomic replacement of the file, so a reader
// or a crash sees all of them or none. With fresh, the file is made anew
// (UTF-16) and holds only these keys.
struct ProfileEntry {
  std::u16string section;
  std::u16string key;
  std::u16string value;
};
bool ProfileWriteEntries(const std::filesystem::path& file, const std::vector<ProfileEntry>& entries,
                         bool fresh);

// A whole file read at once: one consistent state, cheap to query key by key
// (same matching rules as ProfileGet).
class ProfileSnapshot {
 public:
  // False when the file cannot be read.
  bool Load(const std::filesystem::path& file);
  // A file's whole content held in memory.
  void LoadBytes(std::string_view bytes);
  std::optional<std::u16string> Get(std::u16string_view section, std::u16string_view key) const;
  // The same value as a view into the snapshot, valid until it loads again
  // or goes.
  std::optional<std::u16string_view> Find(std::u16string_view section, std::u16string_view key) const;
  // Every section line's name in file order, as ProfileSections reads them.
  std::vector<std::u16string> Sections() const;

 private:
  static constexpr std::size_t kNoSection = static_cast<std::size_t>(-1);
  // A section (section == kNoSection) or a key of the section entries_[section]:
  // its name and value are ranges of text_.
  struct Entry {
    std::size_t hash;
    std::size_t section;
    std::size_t name_at, name_size;
    std::size_t value_at, value_size;
  };
  // The entry of the name (compared without regard to case), or kNoSection.
  std::size_t Lookup(std::size_t section, std::u16string_view name, std::size_t hash) const;
  // Adds the entry unless its name is there already; its index, or kNoSection.
  std::size_t Insert(const Entry& entry);
  void Place(std::size_t index);

  std::u16string text_;
  std::vector<Entry> entries_;
  // Every section line's name: where it starts in text_, and its size.
  std::vector<std::pair<std::size_t, std::size_t>> headers_;
  // Open addressing over entries_: an index + 1, 0 when free; at most half full.
  std::vector<std::size_t> slots_;
};

// Section names, and key names of one section, in file order.
std::vector<std::u16string> ProfileSections(const std::filesystem::path& file);
std::vector<std::u16string> ProfileKeys(const std::filesystem::path& file,
                                        std::u16string_view section);

// A file's whole content held in memory, read as ProfileGet, ProfileSections
// and ProfileKeys read the file (they use it).
class ProfileText {
 public:
  explicit ProfileText(std::string_view bytes);
  ProfileText(const ProfileText&) = delete;
  ProfileText& operator=(const ProfileText&) = delete;
  std::optional<std::u16string> Get(std::u16string_view section, std::u16string_view key) const;
  std::vector<std::u16string> Sections() const;
  std::vector<std::u16string> Keys(std::u16string_view section) const;

 private:
  // The body of the first section of the name: lines [begin, end).
  bool Body(std::u16string_view section, std::size_t* begin, std::size_t* end) const;

  std::u16string text_;
  std::vector<std::u16string_view> lines_;  // into text_
  // Each section line: its name (into text_) and its line's index.
  std::vector<std::pair<std::u16string_view, std::size_t>> headers_;
};

// Narrow path of a UTF-16 path text (either separator accepted).
std::filesystem::path PathFromU16(std::u16string_view p);
// The same path as its native text, without splitting it into parts.
std::string PathTextFromU16(std::u16string_view p);

}  // namespace zel
