#include "platform/ui/gdi/char_steps.h"

namespace zel::ui {

namespace {

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool IsCombining(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x3099 || c == 0x309A ||
         (c >= 0xFE00 && c <= 0xFE0F);
}

// The code point at pos and its length in units.
char32_t At(std::u16string_view t, std::size_t pos, std::size_t* len) {
  if (IsHigh(t[pos]) && pos + 1 < t.size() && IsLow(t[pos + 1])) {
    *len = 2;
    return 0x10000 + ((static_cast<char32_t>(t[pos]) - 0xD800) << 10) + (t[pos + 1] - 0xDC00);
  }
  *len = 1;
  return t[pos];
}

}  // namespace

std::size_t CharNextW(std::u16string_view text, std::size_t pos) {
  if (pos >= text.size()) return text.size();
  std::size_t len;
  At(text, pos, &len);
  pos += len;
  while (pos < text.size()) {
    const char32_t c = At(text, pos, &len);
    if (!IsCombining(c)) break;
    pos += len;
  }
  return pos;
}

std::size_t CharPrevW(std::u16string_view text, std::size_t pos) {
  if (pos > text.size()) pos = text.size();
  std::size_t start = 0;
  // Walk from the front so that pairs and marks are read as they were written.
  while (true) {
    const std::size_t next = CharNextW(text, start);
    if (next >= pos) return start;
    start = next;
  }
}

}  // namespace zel::ui
