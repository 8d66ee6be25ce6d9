/*
 * Stores texts and byte blocks in one list, each as its own byte vector, and searches them as
 * texts. Texts go in as UTF-16 units plus a NUL and come back through StringAt, which both
 * searches use. The free functions make the array on first use, then call the member.
 */
#include "setup/driverwizard/common/ptr_array_ex.h"

#include <cstring>

#include "platform/text.h"

namespace driverwizard {

int CPtrArrayEx::AddBlock(std::ptrdiff_t size, const void* data) {
  if (data == nullptr || size <= 0) return 0;
  const auto* p = static_cast<const std::uint8_t*>(data);
  elements_.emplace_back(p, p + size);
  return 1;
}

int CPtrArrayEx::AddString(const char16_t* text) {
  if (text == nullptr) return 0;
  return AddString(std::u16string_view(text));
}

int CPtrArrayEx::AddString(std::u16string_view text) {
  // One unit more than the text, zero-filled, gives the closing NUL: "ab" takes 6 bytes.
  std::vector<std::uint8_t> block((text.size() + 1) * sizeof(char16_t), 0);
  if (!text.empty()) std::memcpy(block.data(), text.data(), text.size() * sizeof(char16_t));
  elements_.push_back(std::move(block));
  return 1;
}

int CPtrArrayEx::AddUniqueString(std::u16string_view text) {
  if (FindString(text, true)) return 0;
  return AddString(text);
}

// The view points into the element, so it must not outlive it. It ends at the first NUL or, in a
// block without one, after size / 2 units; i is not checked.
std::u16string_view CPtrArrayEx::StringAt(std::size_t i) const {
  const auto& b = elements_[i];
  const auto* s = reinterpret_cast<const char16_t*>(b.data());
  std::size_t n = 0;
  while (n < b.size() / 2 && s[n] != 0) ++n;
  return std::u16string_view(s, n);
}

int CPtrArrayEx::FindString(std::u16string_view text, bool ignore_case, std::size_t* index) const {
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    const std::u16string_view e = StringAt(i);
    if (ignore_case ? zel::EqualsNoCase(e, text) : e == text) {
      if (index) *index = i;
      return 1;
    }
  }
  return 0;
}

// An empty text matches the first element of a non-empty list.
int CPtrArrayEx::FindPrefix(std::u16string_view text, std::size_t* index) const {
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    const std::u16string_view e = StringAt(i);
    if (e.size() >= text.size() && zel::EqualsNoCase(e.substr(0, text.size()), text)) {
      if (index) *index = i;
      return 1;
    }
  }
  return 0;
}

void CPtrArrayEx::AppendCopies(const CPtrArrayEx& other) {
  if (&other == this) {
    // A vector may not insert a range of itself, so the elements are copied first.
    const auto copy = elements_;
    elements_.insert(elements_.end(), copy.begin(), copy.end());
    return;
  }
  elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
}

int AddBlockTo(std::unique_ptr<CPtrArrayEx>* array, std::ptrdiff_t size, const void* data) {
  if (array == nullptr) return 0;
  // Made before the data is checked, so a refused block still leaves an empty array.
  if (!*array) *array = std::make_unique<CPtrArrayEx>();
  return (*array)->AddBlock(size, data);
}

int AddStringTo(std::u16string_view text, std::unique_ptr<CPtrArrayEx>* array) {
  if (array == nullptr) return 0;
  if (!*array) *array = std::make_unique<CPtrArrayEx>();
  return (*array)->AddString(text);
}

int AddUniqueStringTo(std::unique_ptr<CPtrArrayEx>* array, std::u16string_view text) {
  if (array == nullptr) return 0;
  if (!*array) *array = std::make_unique<CPtrArrayEx>();
  return (*array)->AddUniqueString(text);
}

}  // namespace driverwizard
