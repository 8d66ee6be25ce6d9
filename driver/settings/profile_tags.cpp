/*
 * Picks driver names, paper kinds, a description and a 16-bit value out of the raw bytes of ICC
 * tags. The functions are independent and keep no state; the number readers give 0 beyond the end
 * of the tag, so a short tag reads as having no entries.
 */
#include "driver/settings/profile_tags.h"

#include <cstring>

#include "platform/code_page.h"
#include "platform/text.h"

namespace zel::drv::icc {
namespace {

std::uint32_t Be16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return at + 2 <= b.size() ? (std::uint32_t{b[at]} << 8) | b[at + 1] : 0;
}
std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return at + 4 <= b.size() ? (Be16(b, at) << 16) | Be16(b, at + 2) : 0;
}

}  // namespace

bool DriverTagNames(const std::vector<std::uint8_t>& tag, std::u16string_view driver) {
  if (driver.empty()) return false;
  // The code page is read once for all names, on the first.
  std::uint32_t code_page = 0;
  const std::uint32_t count = Be16(tag, 8);
  std::size_t at = 10;
  for (std::uint32_t i = 0; i < count && at + 2 <= tag.size(); ++i) {
    const std::uint32_t length = Be16(tag, at);
    at += 2;
    // An empty name or one that runs past the tag ends the search, because the start of the next
    // name can no longer be trusted.
    if (length == 0 || length > tag.size() - at) break;
    const std::string_view text(reinterpret_cast<const char*>(tag.data() + at), length);
    at += length;
    if (code_page == 0) code_page = SystemCodePage();
    if (EqualsNoCase(AnsiToWide(text, code_page), driver)) return true;
  }
  return false;
}

std::uint32_t MediaTagKinds(const std::vector<std::uint8_t>& tag, std::int32_t* media10) {
  // A first list of four-byte entries is skipped: with 3 of them the count of kinds lies at byte
  // 22 and the kinds start at 24. An entry that is not wholly inside the tag is not taken.
  const std::size_t kinds_at = 10 + std::size_t{Be16(tag, 8)} * 4;
  const std::uint32_t kinds = Be16(tag, kinds_at);
  std::uint32_t taken = 0;
  for (; taken < kinds && taken < 10 && kinds_at + 2 + (taken + 1) * 4 <= tag.size(); ++taken)
    media10[taken] = static_cast<std::int32_t>(Be32(tag, kinds_at + 2 + taken * 4));
  return taken;
}

std::uint32_t DescriptionText(const std::vector<std::uint8_t>& tag, std::u16string* text) {
  const std::uint32_t length = Be32(tag, 8);
  if (length == 0 || tag.size() < 12 || length > tag.size() - 12) return 0;
  if (text != nullptr) {
    const char* bytes = reinterpret_cast<const char*>(tag.data() + 12);
    *text = AnsiToWide(std::string(bytes, strnlen(bytes, length)));
  }
  // This is the length stated in the tag, even when the text ended earlier at a NUL.
  return length;
}

bool LutTagValue(const std::vector<std::uint8_t>& tag, std::uint16_t* value) {
  if (tag.size() < 10) return false;
  if (value != nullptr) *value = static_cast<std::uint16_t>(Be16(tag, 8));
  return true;
}

}  // namespace zel::drv::icc
