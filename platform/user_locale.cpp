/*
 * Reads the regional settings as text from the current user's registry and turns them into
 * numbers. Each getter passes its value through Number, which refuses text that is too long or not
 * made of digits, and then applies its own range check and default.
 */
#include "platform/user_locale.h"

#include <optional>
#include <string>

#include "platform/number_text.h"
#include "platform/registry.h"

namespace zel {

namespace {

constexpr std::u16string_view kInternational = u"Control Panel\\International";

std::optional<std::u16string> Text(std::u16string_view key, std::u16string_view name) {
  RegValue v;
  if (RegGetValue(RegHive::CurrentUser, key, name, &v) != RegResult::Ok) return std::nullopt;
  return v.AsString();
}

// A small number from a text of digits in the base; nullopt for anything else.
std::optional<std::uint32_t> Number(std::u16string_view key, std::u16string_view name, int base,
                                    std::size_t max_digits) {
  auto text = Text(key, name);
  if (!text || text->empty() || text->size() > max_digits) return std::nullopt;
  std::uint32_t n = 0;
  if (!ParseInteger(std::u16string_view(*text), n, base)) return std::nullopt;
  // Refuses signs and blanks, whatever ParseInteger accepts: "-1" gives nullopt.
  for (char16_t c : *text)
    if (!((c >= u'0' && c <= u'9') || (base == 16 && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))))
      return std::nullopt;
  return n;
}

}  // namespace

int UserGeoId() {
  // Nine digits at most, so the largest value, 999999999, fits an int.
  auto n = Number(u"Control Panel\\International\\Geo", u"Nation", 10, 9);
  return n ? static_cast<int>(*n) : kGeoIdNotAvailable;
}

std::uint32_t UserLocaleId() {
  auto n = Number(kInternational, u"Locale", 16, 8);
  // A stored 0 counts as missing.
  return n && *n ? *n : 0x0409;
}

// For example, 0x00010407 gives 0x0407.
std::uint16_t UserLanguageId() { return static_cast<std::uint16_t>(UserLocaleId() & 0xFFFF); }

int UserMeasureSystem() {
  auto n = Number(kInternational, u"iMeasure", 10, 1);
  return n && *n <= 1 ? static_cast<int>(*n) : 1;
}

int UserDateOrder() {
  auto n = Number(kInternational, u"iDate", 10, 1);
  // One digit can still be 3 to 9, which falls back to 0.
  return n && *n <= 2 ? static_cast<int>(*n) : 0;
}

}  // namespace zel
