/*
 * Encodes store images in memory, with numbers stored lowest byte first. The static helpers turn
 * values into bytes, Add collects items under their group, and Build joins header, group table,
 * item entries and values into one string. The offsets it writes count from the start of the file.
 */
#pragma once
// Builds parameter store files for the tests: groups of items, each with its
// type, shape and value bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace scancorrect::test {

class StoreBuilder {
 public:
  struct Item {
    std::uint32_t id, type, shape;
    std::string value;
  };

  static void Put(std::string* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(v >> (8 * i) & 0xFF));
  }
  static std::string Words(const std::vector<std::uint32_t>& ws) {
    std::string s;
    for (std::uint32_t w : ws) Put(&s, w);
    return s;
  }
  // The count goes before the words: {5, 6, 7} becomes 3, 5, 6, 7, or 16 bytes. Table and Cube
  // nest this form, so rows may differ in length.
  static std::string List(const std::vector<std::uint32_t>& ws) {
    std::string s;
    Put(&s, static_cast<std::uint32_t>(ws.size()));
    return s + Words(ws);
  }
  static std::string Table(const std::vector<std::vector<std::uint32_t>>& rows) {
    std::string s;
    Put(&s, static_cast<std::uint32_t>(rows.size()));
    for (const auto& r : rows) s += List(r);
    return s;
  }
  static std::string Cube(const std::vector<std::vector<std::vector<std::uint32_t>>>& cube) {
    std::string s;
    Put(&s, static_cast<std::uint32_t>(cube.size()));
    for (const auto& t : cube) s += Table(t);
    return s;
  }
  // Stored as UTF-16, low byte first, ended by two zero bytes and carrying no length.
  static std::string Text(const std::u16string& t) {
    std::string s;
    for (char16_t c : t) {
      s.push_back(static_cast<char>(c & 0xFF));
      s.push_back(static_cast<char>(c >> 8));
    }
    s.append(2, '\0');
    return s;
  }
  static std::string Texts(const std::vector<std::u16string>& ts) {
    std::string s;
    Put(&s, static_cast<std::uint32_t>(ts.size()));
    for (const auto& t : ts) s += Text(t);
    return s;
  }

  // Items of one group ID are merged into one entry, in the order added, and repeated item IDs are
  // kept. A store with two entries for one group therefore has to be written word by word.
  void Add(std::uint32_t group, Item item) {
    for (auto& g : groups_) {
      if (g.first == group) {
        g.second.push_back(std::move(item));
        return;
      }
    }
    groups_.push_back({group, {std::move(item)}});
  }

  std::string Build(std::uint32_t magic = 0x00808000u) const {
    std::string head;
    Put(&head, magic);
    head.append(8, '\0');
    Put(&head, static_cast<std::uint32_t>(groups_.size()));
    // The header and each group entry take 16 bytes, as does each item entry summed below. One
    // group with one item puts the item table at 32 and its value at 48.
    std::size_t item_tables = 16 + 16 * groups_.size();
    std::size_t values = item_tables;
    for (const auto& g : groups_) values += 16 * g.second.size();
    std::string group_table, items, data;
    for (const auto& g : groups_) {
      Put(&group_table, g.first);
      Put(&group_table, static_cast<std::uint32_t>(g.second.size()));
      // Items written so far belong to earlier groups, so their size gives the start of this
      // group's entries.
      Put(&group_table, static_cast<std::uint32_t>(item_tables + items.size()));
      Put(&group_table, 0);
      for (const auto& it : g.second) {
        Put(&items, it.id);
        Put(&items, it.type);
        Put(&items, it.shape);
        Put(&items, static_cast<std::uint32_t>(values + data.size()));
        data += it.value;
      }
    }
    return head + group_table + items + data;
  }

 private:
  std::vector<std::pair<std::uint32_t, std::vector<Item>>> groups_;
};

}  // namespace scancorrect::test
