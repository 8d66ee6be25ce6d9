#pragma once
// An ordered tree node: a value and children kept in insertion order,
// looked up by key with a linear search (first match). Copies are deep.
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

template <typename V>
class CVectorMap {
 public:
  using Item = std::pair<std::u16string, CVectorMap>;

  CVectorMap() = default;
  explicit CVectorMap(V value) : value_(std::move(value)) {}

  CVectorMap& Assign(const CVectorMap& other) {
    if (this != &other) *this = other;
    return *this;
  }
  // Out of range throws the int -1.
  CVectorMap& At(std::size_t index) {
    if (index >= items_.size()) throw -1;
    return items_[index].second;
  }
  void GetValue(V& out) const { out = value_; }
  void Clear() {
    value_ = V();
    items_.clear();
  }
  V* GetValuePtr() { return &value_; }
  const V* GetValuePtr() const { return &value_; }
  void SetValue(V value) { value_ = std::move(value); }
  // First child of the key; none throws the int -1.
  CVectorMap& Find(std::u16string_view key) {
    if (CVectorMap* c = FindPtr(key)) return *c;
    throw -1;
  }
  CVectorMap* FindPtr(std::u16string_view key) {
    for (auto& item : items_)
      if (SameKey(item.first, key)) return &item.second;
    return nullptr;
  }
  const CVectorMap* FindPtr(std::u16string_view key) const {
    for (const auto& item : items_)
      if (SameKey(item.first, key)) return &item.second;
    return nullptr;
  }
  bool Add(std::u16string key, CVectorMap child) {
    items_.emplace_back(std::move(key), std::move(child));
    return true;
  }
  std::vector<Item>& Items() { return items_; }
  const std::vector<Item>& Items() const { return items_; }
  bool RemoveItems() {
    items_.clear();
    return true;
  }
  bool Contains(std::u16string_view key) const { return FindPtr(key) != nullptr; }
  std::size_t Count() const { return items_.size(); }

 private:
  // Keys of a node share long prefixes (array items): the length first,
  // then the bytes at once.
  static bool SameKey(const std::u16string& a, std::u16string_view b) {
    return a.size() == b.size() && (b.empty() || std::memcmp(a.data(), b.data(), b.size() * sizeof(char16_t)) == 0);
  }

  V value_{};
  std::vector<Item> items_;
};
