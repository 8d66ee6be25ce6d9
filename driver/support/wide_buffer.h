#pragma once
// A wide text buffer on the heap: a capacity in UTF-16 units (260 unless
// given), its size in bytes, always NUL-terminated while it exists.
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace zel::drv {

class CWBuf {
 public:
  explicit CWBuf(std::size_t capacity = 260);
  ~CWBuf();
  CWBuf(const CWBuf&) = delete;
  CWBuf& operator=(const CWBuf&) = delete;

  // Null when the memory could not be had.
  char16_t* Get() const { return text_; }
  std::size_t Capacity() const { return capacity_; }
  std::size_t SizeBytes() const { return bytes_; }
  void Free();
  // Clear the buffer and copy (or format) within its capacity; 1 when the
  // whole text fitted, 0 otherwise (the cut text stays).
  int Set(const char16_t* text);
  int Format(const char16_t* format, ...);
  // The parts one after another, as Format with a "%s" for each writes
  // them.
  int Join(std::initializer_list<std::u16string_view> parts);

 private:
  char16_t* text_ = nullptr;
  std::size_t bytes_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace zel::drv
