/*
 * Answers lookups in a parameter store whose raw bytes stay in memory for as long as it is loaded.
 * A load checks the magic, notes the code page and then tries to flatten the group and item tables
 * into one sorted index. The getters look an item up through Find, which uses that index or, if
 * none was built, walks the tables in the same order. They then require the type and shape they
 * serve and read the value from the raw bytes at the item's offset. Tables, cubes and text lists
 * have no row offsets, so their elements are reached by stepping over the ones before. A
 * successful load must come first; on an empty object the getters return 0.
 */
#include "scancorrect/common/store_file.h"

#include <algorithm>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/code_page.h"

namespace scancorrect {
namespace {

// The header keeps the magic at byte 0 and the group count at byte 12; group entries follow from
// byte 16. Group entries and item entries are both 16 bytes long.
constexpr std::size_t kGroupTable = 16;
constexpr std::size_t kEntrySize = 16;

// Types 1 and 2 are read alike as a raw 32-bit word; a caller that must tell them apart asks
// ItemKind.
bool IsNumeric(std::uint32_t type) { return type == 1 || type == 2; }

}  // namespace

// The old content is dropped before the path is looked at, so even a refused path leaves the
// object empty. The longest accepted path has 259 characters, as strnlen stops at 260.
bool CStoreFile::Load(const char* path) {
  Clear();
  if (path == nullptr || strnlen(path, kPathSize) >= kPathSize) return false;
  std::string bytes;
  if (!zel::ReadWholeFile(path, &bytes)) return false;
  return LoadBytes(std::move(bytes));
}

bool CStoreFile::LoadBytes(std::string bytes) {
  Clear();
  data_ = std::move(bytes);
  std::uint32_t magic = 0;
  // Word fails on fewer than four bytes, so empty input ends here too. That matters because Loaded
  // judges by data_ being non-empty.
  if (!Word(0, &magic) || magic != kStoreMagic) {
    Clear();
    return false;
  }
  code_page_ = zel::SystemCodePage();
  BuildIndex();
  return true;
}

void CStoreFile::Clear() {
  data_.clear();
  data_.shrink_to_fit();
  index_.clear();
  index_.shrink_to_fit();
  indexed_ = false;
}

// The remaining length is compared, not offset + 4, so an offset near the top of the range cannot
// wrap round and pass. Assembling the word from bytes makes it independent of alignment and of the
// machine's byte order.
bool CStoreFile::Word(std::size_t offset, std::uint32_t* value) const {
  if (offset > data_.size() || data_.size() - offset < 4) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(data_.data() + offset);
  *value = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  return true;
}

void CStoreFile::BuildIndex() {
  index_.clear();
  indexed_ = false;
  std::vector<IndexEntry> all;
  // Tables of a well-formed store do not overlap, so it holds fewer items
  // than 16-byte entries fit in the file; one that has more (tables shared
  // or overlapping) is searched entry by entry instead.
  const std::size_t limit = data_.size() / kEntrySize;
  std::uint32_t groups = 0;
  if (Word(12, &groups)) {
    for (std::uint64_t g = 0; g < groups; ++g) {
      // Computed in 64 bits: a count of up to 2^32 - 1 times 16 would overflow 32 bits. The
      // comparison with the size comes before the value is narrowed for Word.
      const std::uint64_t at = kGroupTable + g * kEntrySize;
      std::uint32_t id = 0, count = 0, table = 0;
      // A group entry outside the file ends the search.
      if (at > data_.size() || !Word(at, &id) || !Word(at + 4, &count) || !Word(at + 8, &table)) break;
      for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t ia = table + i * kEntrySize;
        std::uint32_t item_id = 0, type = 0, shape = 0, offset = 0;
        if (ia > data_.size() || !Word(ia, &item_id) || !Word(ia + 4, &type) || !Word(ia + 8, &shape) ||
            !Word(ia + 12, &offset)) {
          break;
        }
        // Returning here leaves indexed_ false, which sends Find to Scan. A 52-byte store with one
        // group, one item and one number has a limit of 3, well above its single item.
        if (all.size() >= limit) return;
        all.push_back(IndexEntry{static_cast<std::uint64_t>(id) << 32 | item_id, Entry{type, shape, offset}});
      }
    }
  }
  // Stable: of duplicate keys the first in search order stays.
  std::stable_sort(all.begin(), all.end(),
                   [](const IndexEntry& a, const IndexEntry& b) { return a.key < b.key; });
  // Erasing needs equal keys side by side, so it must follow the sort. Group 2, item 7 has the key
  // 0x0000000200000007.
  all.erase(std::unique(all.begin(), all.end(),
                        [](const IndexEntry& a, const IndexEntry& b) { return a.key == b.key; }),
            all.end());
  index_ = std::move(all);
  indexed_ = true;
}

bool CStoreFile::Find(std::uint32_t group, std::uint32_t item, Entry* entry) const {
  if (indexed_) {
    const std::uint64_t key = static_cast<std::uint64_t>(group) << 32 | item;
    const auto it = std::lower_bound(index_.begin(), index_.end(), key,
                                     [](const IndexEntry& e, std::uint64_t k) { return e.key < k; });
    if (it == index_.end() || it->key != key) return false;
    *entry = it->entry;
    return true;
  }
  return Scan(group, item, entry);
}

// Must agree with BuildIndex on what is found: a bad group entry ends the search, a bad item entry
// ends only that group, and a repeated group ID is searched again when the first group lacks the
// item.
bool CStoreFile::Scan(std::uint32_t group, std::uint32_t item, Entry* entry) const {
  std::uint32_t groups = 0;
  if (!Word(12, &groups)) return false;
  for (std::uint64_t g = 0; g < groups; ++g) {
    const std::uint64_t at = kGroupTable + g * kEntrySize;
    std::uint32_t id = 0, count = 0, table = 0;
    if (at > data_.size() || !Word(at, &id) || !Word(at + 4, &count) || !Word(at + 8, &table)) return false;
    if (id != group) continue;
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint64_t ia = table + i * kEntrySize;
      std::uint32_t item_id = 0, type = 0, shape = 0, offset = 0;
      if (ia > data_.size() || !Word(ia, &item_id) || !Word(ia + 4, &type) || !Word(ia + 8, &shape) ||
          !Word(ia + 12, &offset)) {
        break;
      }
      if (item_id == item) {
        *entry = Entry{type, shape, offset};
        return true;
      }
    }
  }
  return false;
}

bool CStoreFile::ItemKind(std::uint32_t group, std::uint32_t item, std::uint32_t* type,
                          std::uint32_t* shape) const {
  Entry e;
  if (!Find(group, item, &e)) return false;
  *type = e.type;
  *shape = e.shape;
  return true;
}

bool CStoreFile::FindNumeric(std::uint32_t group, std::uint32_t item, std::uint32_t shape, Entry* entry) const {
  return Find(group, item, entry) && IsNumeric(entry->type) && entry->shape == shape;
}

// A list is its count followed by that many words: a count of 3 at offset 100 ends at 116. Ending
// exactly at the file's end is allowed. The offset is taken by value, so callers may pass the same
// variable for input and result.
bool CStoreFile::SkipList(std::size_t offset, std::size_t* end) const {
  std::uint32_t count = 0;
  if (!Word(offset, &count)) return false;
  const std::uint64_t past = offset + 4 + static_cast<std::uint64_t>(count) * 4;
  if (past > data_.size()) return false;
  *end = static_cast<std::size_t>(past);
  return true;
}

bool CStoreFile::ListItem(std::size_t offset, std::uint32_t index, std::uint32_t* value) const {
  std::uint32_t count = 0;
  if (!Word(offset, &count) || index >= count) return false;
  // Only the wanted number has to lie inside the file, not the whole list. Index 2 of a list at
  // 100 is read from 112.
  return Word(offset + 4 + static_cast<std::size_t>(index) * 4, value);
}

int CStoreFile::GetNumber(std::uint32_t group, std::uint32_t item, std::uint32_t* value) const {
  Entry e;
  return FindNumeric(group, item, 0, &e) && Word(e.offset, value) ? 1 : 0;
}

int CStoreFile::GetListItem(std::uint32_t group, std::uint32_t item, std::uint32_t index,
                            std::uint32_t* value) const {
  Entry e;
  return FindNumeric(group, item, 2, &e) && ListItem(e.offset, index, value) ? 1 : 0;
}

int CStoreFile::GetAltListItem(std::uint32_t group, std::uint32_t item, std::uint32_t index,
                               std::uint32_t* value) const {
  Entry e;
  return FindNumeric(group, item, 1, &e) && ListItem(e.offset, index, value) ? 1 : 0;
}

int CStoreFile::GetTableItem(std::uint32_t group, std::uint32_t item, std::uint32_t row, std::uint32_t column,
                             std::uint32_t* value) const {
  Entry e;
  std::uint32_t rows = 0;
  if (!FindNumeric(group, item, 3, &e) || !Word(e.offset, &rows) || row >= rows) return 0;
  std::size_t at = e.offset + 4;
  // Rows can differ in length, so each earlier one has to be stepped over. A huge row count cannot
  // keep this going, because each list takes at least four bytes and SkipList fails at the end of
  // the data.
  for (std::uint32_t r = 0; r < row; ++r) {
    if (!SkipList(at, &at)) return 0;
  }
  return ListItem(at, column, value) ? 1 : 0;
}

int CStoreFile::GetCubeItem(std::uint32_t group, std::uint32_t item, std::uint32_t i, std::uint32_t j,
                            std::uint32_t k, std::uint32_t* value) const {
  Entry e;
  std::uint32_t outer = 0;
  if (!FindNumeric(group, item, 5, &e) || !Word(e.offset, &outer) || i >= outer) return 0;
  std::size_t at = e.offset + 4;
  // Each block starts with its own list count. For i = 1, j = 2 all lists of block 0 are skipped,
  // then two of block 1, which leaves the position at the wanted list.
  for (std::uint32_t n = 0; n <= i; ++n) {
    std::uint32_t lists = 0;
    if (!Word(at, &lists)) return 0;
    at += 4;
    if (n == i && j >= lists) return 0;
    const std::uint32_t skip = n == i ? j : lists;
    for (std::uint32_t l = 0; l < skip; ++l) {
      if (!SkipList(at, &at)) return 0;
    }
  }
  return ListItem(at, k, value) ? 1 : 0;
}

// For "AB" at offset 40 the search stops at 44, the length is 2 and the end is 46. Without a
// terminator before the end of the data it fails and leaves the text empty.
bool CStoreFile::Text(std::size_t offset, std::u16string* text, std::size_t* end) const {
  text->clear();
  if (offset > data_.size()) return false;
  // The terminator first, then the text in one piece.
  const auto* p = reinterpret_cast<const unsigned char*>(data_.data());
  std::size_t at = offset;
  while (data_.size() - at >= 2 && (p[at] | p[at + 1]) != 0) at += 2;
  if (data_.size() - at < 2) return false;
  text->resize((at - offset) / 2);
  for (std::size_t i = 0; i < text->size(); ++i) {
    (*text)[i] = static_cast<char16_t>(p[offset + 2 * i] | p[offset + 2 * i + 1] << 8);
  }
  *end = at + 2;
  return true;
}

int CStoreFile::CopyText(const std::u16string& text, char* buffer, std::size_t size) const {
  if (buffer == nullptr) return 0;
  std::string narrow;
  // A text that the system code page conversion refuses is handed over in UTF-8 instead.
  if (!zel::WideToAnsi(text, code_page_, &narrow)) zel::WideToAnsi(text, zel::kCodePageUtf8, &narrow);
  // Equality is refused as well, since the terminator needs a byte: a buffer of 5 holds at most 4
  // bytes of text. A refusal leaves the buffer untouched.
  if (narrow.size() >= size) return 0;
  std::memcpy(buffer, narrow.c_str(), narrow.size() + 1);
  return 1;
}

int CStoreFile::GetText(std::uint32_t group, std::uint32_t item, char* buffer, std::size_t size) const {
  Entry e;
  std::u16string text;
  std::size_t end = 0;
  if (!Find(group, item, &e) || e.type != 0 || e.shape != 0 || !Text(e.offset, &text, &end)) return 0;
  return CopyText(text, buffer, size);
}

int CStoreFile::GetTextListItem(std::uint32_t group, std::uint32_t item, std::uint32_t index, char* buffer,
                                std::size_t size) const {
  Entry e;
  std::uint32_t count = 0;
  if (!Find(group, item, &e) || e.type != 0 || e.shape != 2 || !Word(e.offset, &count) || index >= count) {
    return 0;
  }
  std::size_t at = e.offset + 4;
  std::u16string text;
  // Each pass overwrites the text and moves past its terminator, so after the last pass the text
  // at index remains.
  for (std::uint32_t n = 0; n <= index; ++n) {
    if (!Text(at, &text, &at)) return 0;
  }
  return CopyText(text, buffer, size);
}

}  // namespace scancorrect
