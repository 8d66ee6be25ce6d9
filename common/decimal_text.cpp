#include "common/decimal_text.h"

#include <charconv>
#include <string>

namespace zel {

bool ParseWholeDecimal(std::string_view text, int& out) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin == end) return false;
  if (*begin == '+') {
    ++begin;
    if (begin == end || *begin == '-') return false;
  }
  int value = 0;
  auto res = std::from_chars(begin, end, value);
  if (res.ec != std::errc() || res.ptr != end) return false;
  out = value;
  return true;
}

bool ParseWholeDecimal(std::u16string_view text, int& out) {
  std::string narrow;
  narrow.reserve(text.size());
  for (char16_t c : text) {
    if (c > 0x7F) return false;
    narrow.push_back(static_cast<char>(c));
  }
  return ParseWholeDecimal(std::string_view(narrow), out);
}

}  // namespace zel
