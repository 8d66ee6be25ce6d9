#include "maintenance/uikit/dialog_title.h"

namespace zel::uikit {
namespace {

constexpr std::uint32_t kDsSetFont = 0x40;

std::uint16_t Word(std::span<const std::uint8_t> t, std::size_t at) {
  return static_cast<std::uint16_t>(t[at] | (t[at + 1] << 8));
}

// End of a terminated 16-bit string at `at`; 0 when it runs past the end.
std::size_t StringEnd(std::span<const std::uint8_t> t, std::size_t at) {
  for (; at + 2 <= t.size(); at += 2)
    if (Word(t, at) == 0) return at + 2;
  return 0;
}

// End of a 0, 0xFFFF + ordinal or string field; 0 when cut short.
std::size_t FieldEnd(std::span<const std::uint8_t> t, std::size_t at) {
  if (at + 2 > t.size()) return 0;
  const std::uint16_t w = Word(t, at);
  if (w == 0) return at + 2;
  if (w == 0xFFFF) return at + 4 <= t.size() ? at + 4 : 0;
  return StringEnd(t, at);
}

}  // namespace

bool CopyTemplateWithTitle(std::span<const std::uint8_t> t, std::u16string_view title,
                           std::vector<std::uint8_t>* out) {
  if (out == nullptr || t.size() < 18) return false;
  const bool extended = Word(t, 2) == 0xFFFF;
  const std::size_t header = extended ? 26 : 18;
  if (t.size() < header) return false;
  const std::size_t style_at = extended ? 12 : 0;
  const std::uint32_t style = Word(t, style_at) | (static_cast<std::uint32_t>(Word(t, style_at + 2)) << 16);
  const std::size_t menu_end = FieldEnd(t, header);
  if (menu_end == 0) return false;
  const std::size_t class_end = FieldEnd(t, menu_end);
  if (class_end == 0) return false;
  const std::size_t title_end = StringEnd(t, class_end);
  if (title_end == 0) return false;
  std::size_t font_end = title_end;
  if (style & kDsSetFont) {
    const std::size_t fixed = extended ? 6 : 2;  // point size (weight, italic, character set)
    if (font_end + fixed > t.size()) return false;
    font_end = StringEnd(t, font_end + fixed);
    if (font_end == 0) return false;
  }
  const std::size_t items = (font_end + 3) & ~std::size_t{3};
  try {
    std::vector<std::uint8_t> copy(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(class_end));
    for (char16_t c : title) {
      copy.push_back(static_cast<std::uint8_t>(c & 0xFF));
      copy.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    copy.push_back(0);
    copy.push_back(0);
    copy.insert(copy.end(), t.begin() + static_cast<std::ptrdiff_t>(title_end),
                t.begin() + static_cast<std::ptrdiff_t>(font_end));
    while (copy.size() % 4 != 0) copy.push_back(0);
    if (items < t.size()) copy.insert(copy.end(), t.begin() + static_cast<std::ptrdiff_t>(items), t.end());
    *out = std::move(copy);
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace zel::uikit
