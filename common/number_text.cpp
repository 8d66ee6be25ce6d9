/*
 * Reads the number at the start of a UTF-16 text and fits it to 32 or 16 bits. One scanner skips
 * white space, takes an optional sign and stops at the first character that is no digit; the
 * public functions then clamp or wrap what it found. A text without digits gives 0.
 */
#include "common/number_text.h"

#include <limits>

namespace zel {
namespace {

// Saturated value of the leading signed decimal number.
long long Leading(std::u16string_view t) {
  std::size_t i = 0;
  while (i < t.size() && (t[i] == u' ' || (t[i] >= u'\t' && t[i] <= u'\r'))) ++i;
  bool neg = false;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) neg = t[i++] == u'-';
  constexpr long long kCap = 1LL << 40;  // far beyond every 32-bit range
  long long v = 0;
  for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
    v = v * 10 + (t[i] - u'0');
    // Capping after each digit keeps v * 10 + 9 far inside long long, however many digits follow.
    if (v > kCap) v = kCap;
  }
  return neg ? -v : v;
}

// Unsigned extraction: a negative number wraps like its unsigned negation.
unsigned long long Unsigned(std::u16string_view t, unsigned long long max) {
  long long v = Leading(t);
  unsigned long long mag = static_cast<unsigned long long>(v < 0 ? -v : v);
  if (mag > max) return max;
  // With max 65535, "-1" gives 65535 + 1 - 1 = 65535 and "-65535" gives 1.
  return v < 0 ? (mag == 0 ? 0 : max + 1 - mag) : mag;
}

}  // namespace

std::int32_t TextToInt32(std::u16string_view text) {
  long long v = Leading(text);
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

std::uint32_t TextToUInt32(std::u16string_view text) {
  return static_cast<std::uint32_t>(Unsigned(text, 0xFFFFFFFFull));
}

std::uint16_t TextToUInt16(std::u16string_view text) { return static_cast<std::uint16_t>(Unsigned(text, 0xFFFFull)); }

}  // namespace zel
