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
  // The same value as Get, as a view into the snapshot (valid while it
  // lives unchanged).
  std::optional<std::u16string_view> GetView(std::u16string_view section, std::u16string_view key) const;
  // Every section line's name in file order, as ProfileSections reads them.
  std::vector<std::u16string> Sections() const;

 private:
  // A part of text_.
  struct Span {
    std::size_t at = 0, size = 0;
  };
  // The first section of each name (no key) and the first key of each name
  // in it, with the hash of their names as Get looks them up.
  struct Entry {
    Span section, key, value;
    std::size_t hash = 0;
    bool is_key = false;
  };
  std::u16string_view View(Span s) const { return std::u16string_view(text_).substr(s.at, s.size); }
  const Entry* Find(std::size_t hash, bool is_key, std::u16string_view section, std::u16string_view key) const;

  std::u16string text_;
  std::vector<Entry> entries_;
  std::vector<Span> headers_;  // every section line's name
  // Open addressing over entries_: 0 is a free slot, else an entry's index + 1.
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

}  // namespace zel
