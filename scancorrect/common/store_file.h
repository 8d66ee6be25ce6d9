#pragma once
// Reader of a binary parameter store: a little-endian file starting with the
// magic 0x00808000, a table of groups and per group a table of items, each
// item a number, a list, a table, a cube, a UTF-16 text or a text list.
// Every offset and count is checked against the loaded bytes: an item that
// points outside the file fails like a missing one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace scancorrect {

inline constexpr std::uint32_t kStoreMagic = 0x00808000u;

class CStoreFile {
 public:
  static constexpr std::size_t kPathSize = 260;

  // False when the file cannot be read, is empty or lacks the magic; a
  // failed load leaves the object empty.
  bool Load(const char* path);
  // The same from bytes in memory.
  bool LoadBytes(std::string bytes);
  void Clear();
  bool Loaded() const { return !data_.empty(); }

  // 1 with the value, 0 for a missing item, another type or shape, or an
  // index out of range.
  int GetNumber(std::uint32_t group, std::uint32_t item, std::uint32_t* value) const;
  int GetListItem(std::uint32_t group, std::uint32_t item, std::uint32_t index, std::uint32_t* value) const;
  int GetAltListItem(std::uint32_t group, std::uint32_t item, std::uint32_t index, std::uint32_t* value) const;
  int GetTableItem(std::uint32_t group, std::uint32_t item, std::uint32_t row, std::uint32_t column,
                   std::uint32_t* value) const;
  int GetCubeItem(std::uint32_t group, std::uint32_t item, std::uint32_t i, std::uint32_t j, std::uint32_t k,
                  std::uint32_t* value) const;
  // Texts in the ANSI code page; 0 when the text with its terminator does
  // not fit size bytes.
  int GetText(std::uint32_t group, std::uint32_t item, char* buffer, std::size_t size) const;
  int GetTextListItem(std::uint32_t group, std::uint32_t item, std::uint32_t index, char* buffer,
                      std::size_t size) const;

  // The type and shape of an item; false when it is missing.
  bool ItemKind(std::uint32_t group, std::uint32_t item, std::uint32_t* type, std::uint32_t* shape) const;

 private:
  struct Entry {
    std::uint32_t type = 0;
    std::uint32_t shape = 0;
    std::size_t offset = 0;
  };
  bool Word(std::size_t offset, std::uint32_t* value) const;
  struct IndexEntry {
    std::uint64_t key = 0;  // group ID in the high half, item ID in the low
    Entry entry;
  };
  // Every item in search order, keyed; the first of duplicates kept.
  void BuildIndex();
  bool Find(std::uint32_t group, std::uint32_t item, Entry* entry) const;
  // The search itself: the group table in order, then each matching
  // group's items; the first match wins.
  bool Scan(std::uint32_t group, std::uint32_t item, Entry* entry) const;
  bool FindNumeric(std::uint32_t group, std::uint32_t item, std::uint32_t shape, Entry* entry) const;
  // The offset just past a counted list at offset; false when it leaves the file.
  bool SkipList(std::size_t offset, std::size_t* end) const;
  // Offset of the index-th number of the counted list at offset.
  bool ListItem(std::size_t offset, std::uint32_t index, std::uint32_t* value) const;
  // The text at offset (to its 0 character) and the offset past it.
  bool Text(std::size_t offset, std::u16string* text, std::size_t* end) const;
  int CopyText(const std::u16string& text, char* buffer, std::size_t size) const;

  std::string data_;
  // Sorted by key; used when indexed_.
  std::vector<IndexEntry> index_;
  bool indexed_ = false;
  // The system code page as the load found it: every text of one load is
  // converted alike, and the registry is read once per load, not per text.
  std::uint32_t code_page_ = 0;
};

}  // namespace scancorrect
