/*
 * Cuts UTF-16 text into tokens and reads numbers from it without regard to the process locale.
 * Split and Trim return views into the given text, which must outlive them. The token checks look
 * at the characters alone and the readers take the number at the start, so a caller tests a token
 * first and reads it afterwards.
 */
#include "calibration/datafiles/calib_text.h"

#include <locale.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/number_text.h"
#include "platform/text.h"

namespace calib {

std::vector<std::u16string_view> Split(std::u16string_view text, std::u16string_view separators) {
  // The ASCII separators as bits; any other is looked up in the list.
  std::uint64_t low = 0, high = 0;
  bool others = false;
  for (const char16_t c : separators) {
    if (c < 64) low |= std::uint64_t{1} << c;
    else if (c < 128) high |= std::uint64_t{1} << (c - 64);
    else others = true;
  }
  // Tests one bit per character: a blank (32) is bit 32 of low, "=" (61) bit 61, and a tab (9) bit
  // 9.
  const auto separates = [&](char16_t c) {
    if (c < 64) return ((low >> c) & 1) != 0;
    if (c < 128) return ((high >> (c - 64)) & 1) != 0;
    return others && separators.find(c) != std::u16string_view::npos;
  };
  std::vector<std::u16string_view> tokens;
  const char16_t* const t = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    while (i < n && separates(t[i])) ++i;
    // Separators at the end of the text leave no empty token behind.
    if (i == n) break;
    std::size_t end = i + 1;
    while (end < n && !separates(t[end])) ++end;
    tokens.push_back(text.substr(i, end - i));
    i = end;
  }
  return tokens;
}

namespace {
// The order of the characters is not checked, so "1-2" and "+" pass as integer tokens. The test
// for empty is needed because the search finds nothing to object to in an empty token.
bool OnlyOf(std::u16string_view token, std::u16string_view allowed) {
  return !token.empty() && token.find_first_not_of(allowed) == std::u16string_view::npos;
}

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }
}  // namespace

bool IsIntegerToken(std::u16string_view token) { return OnlyOf(token, u"0123456789+-"); }
bool IsDecimalToken(std::u16string_view token) { return OnlyOf(token, u"0123456789+-."); }

std::int32_t LeadingInt32(std::u16string_view text) { return zel::LeadingInteger<std::int32_t>(text); }

double LeadingReal(std::u16string_view text, bool* range_error) {
  if (range_error) *range_error = false;
  // Only ASCII can belong to a number; the rest ends it.
  std::string narrow;
  narrow.reserve(text.size());
  for (char16_t c : text) {
    if (c == 0 || c > 0x7F) break;
    narrow.push_back(static_cast<char>(c));
  }
  // Created on the first call and kept for the life of the process.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old value would be
  // mistaken for a new error.
  errno = 0;
  const double v = c_locale ? strtod_l(narrow.c_str(), &end, c_locale) : std::strtod(narrow.c_str(), &end);
  const bool range = errno == ERANGE;
  if (end == narrow.c_str()) return 0.0;
  // ERANGE can also come with a tiny nonzero result, which is no error here: 1e-310 is returned as
  // it is, while 1e-400 becomes 0 and is reported.
  if (range_error) *range_error = std::isinf(v) || (range && v == 0.0);
  return v;
}

bool ContainsText(std::u16string_view line, std::u16string_view part) {
  return line.find(part) != std::u16string_view::npos;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  return true;
}

std::u16string_view Trim(std::u16string_view text, std::u16string_view chars) {
  const std::size_t b = text.find_first_not_of(chars);
  // Text made up wholly of chars has no first position, and substr would throw on npos.
  if (b == std::u16string_view::npos) return {};
  const std::size_t e = text.find_last_not_of(chars);
  return text.substr(b, e - b + 1);
}

}  // namespace calib
