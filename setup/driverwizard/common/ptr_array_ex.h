#pragma once
// CPtrArrayEx: the list of every script reader, registry reader and install
// step. Each element is a copy the array owns (a text with its NUL, or a
// block of bytes); one call frees them all.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace driverwizard {

class CPtrArrayEx {
 public:
  CPtrArrayEx() = default;
  ~CPtrArrayEx() { RemoveAll(); }
  CPtrArrayEx(const CPtrArrayEx&) = delete;
  CPtrArrayEx& operator=(const CPtrArrayEx&) = delete;

  // 1 when a copy was appended; 0 for no data or a size of 0 or less.
  int AddBlock(std::ptrdiff_t size, const void* data);
  int AddString(const char16_t* text);
  int AddString(std::u16string_view text);
  // 0 when an element equals the text without regard to case.
  int AddUniqueString(std::u16string_view text);
  int FindString(std::u16string_view text, bool ignore_case, std::size_t* index = nullptr) const;
  int FindPrefix(std::u16string_view text, std::size_t* index = nullptr) const;
  void AppendCopies(const CPtrArrayEx& other);
  void RemoveAll() { elements_.clear(); }

  std::size_t GetSize() const { return elements_.size(); }
  bool IsEmpty() const { return elements_.empty(); }
  // The element as a text (up to its NUL) and as bytes.
  std::u16string_view StringAt(std::size_t i) const;
  const std::vector<std::uint8_t>& BlockAt(std::size_t i) const { return elements_[i]; }

 private:
  std::vector<std::vector<std::uint8_t>> elements_;
};

// Create-on-demand forms: the array is made when the pointer is empty.
int AddBlockTo(std::unique_ptr<CPtrArrayEx>* array, std::ptrdiff_t size, const void* data);
int AddStringTo(std::u16string_view text, std::unique_ptr<CPtrArrayEx>* array);
int AddUniqueStringTo(std::unique_ptr<CPtrArrayEx>* array, std::u16string_view text);

}  // namespace driverwizard
