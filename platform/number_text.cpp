#include "platform/number_text.h"

namespace zel {
namespace {

bool IsSpace(char32_t c) { return c == U' ' || (c >= U'\t' && c <= U'\r'); }

int DigitValue(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'z') return static_cast<int>(c - U'a') + 10;
  if (c >= U'A' && c <= U'Z') return static_cast<int>(c - U'A') + 10;
  return 99;
}

template <typename Char>
IntegerText Scan(std::basic_string_view<Char> t, int base, bool skip_space) {
  auto at = [&](std::size_t i) -> char32_t {
    return i < t.size() ? static_cast<char32_t>(static_cast<std::make_unsigned_t<Char>>(t[i])) : 0;
  };
  IntegerText n;
  std::size_t i = 0;
  if (skip_space)
    while (i < t.size() && IsSpace(at(i))) ++i;
  if (at(i) == U'+' || at(i) == U'-') n.negative = at(i++) == U'-';
  const bool hex_prefix = at(i) == U'0' && (at(i + 1) == U'x' || at(i + 1) == U'X') && DigitValue(at(i + 2)) < 16;
  if (base == 0) base = hex_prefix ? 16 : at(i) == U'0' ? 8 : 10;
  if (base == 16 && hex_prefix) i += 2;
  n.base = base;
  for (; i < t.size(); ++i) {
    const int d = DigitValue(at(i));
    if (d >= base) break;
    ++n.digits;
    const std::uint64_t b = static_cast<std::uint64_t>(base);
    if (n.too_big) continue;
    if (n.magnitude > (UINT64_MAX - static_cast<std::uint64_t>(d)) / b) {
      n.too_big = true;
      n.magnitude = UINT64_MAX;
    } else {
      n.magnitude = n.magnitude * b + static_cast<std::uint64_t>(d);
    }
  }
  if (n.digits == 0) return IntegerText{};
  n.end = i;
  return n;
}

// Stream extraction into an unsigned type: a negative number whose
// magnitude fits gives its unsigned negation.
template <typename T>
T StreamUnsigned(std::u16string_view text) {
  const IntegerText n = ScanInteger(text);
  if (!n.negative) return LeadingInteger<T>(text);
  IntegerText magnitude = n;
  magnitude.negative = false;
  T v{};
  if (!IntegerValue(magnitude, v)) return std::numeric_limits<T>::max();
  return static_cast<T>(T{0} - v);
}

}  // namespace

IntegerText ScanInteger(std::u16string_view text, int base, bool skip_space) {
  return Scan(text, base, skip_space);
}

IntegerText ScanInteger(std::string_view text, int base, bool skip_space) {
  return Scan(text, base, skip_space);
}

std::int32_t TextToInt32(std::u16string_view text) { return LeadingInteger<std::int32_t>(text); }

std::uint32_t TextToUInt32(std::u16string_view text) { return StreamUnsigned<std::uint32_t>(text); }

std::uint16_t TextToUInt16(std::u16string_view text) { return StreamUnsigned<std::uint16_t>(text); }

}  // namespace zel
