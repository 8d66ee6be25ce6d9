#pragma once
// The one reader of integers in text (files, registry values, names). One
// rule for values beyond the target type: an error where the caller can
// report it (ParseInteger, IntegerValue), else the type's nearest limit
// (LeadingInteger and the TextTo functions); never a wrapped value.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

namespace zel {

// A number at the start of text: white space (when skipped), an optional
// sign, then digits of the base: 10, 16 (an optional "0x"), 8, or 0 ("0x"
// hexadecimal, a leading "0" octal, else decimal).
struct IntegerText {
  bool negative = false;
  std::uint64_t magnitude = 0;  // UINT64_MAX when the digits go beyond 64 bits
  bool too_big = false;         // the digits go beyond 64 bits
  std::size_t digits = 0;       // 0: no number
  std::size_t end = 0;          // characters taken (0 without a number)
  int base = 10;                // the base the digits were read in
};
IntegerText ScanInteger(std::u16string_view text, int base = 10, bool skip_space = true);
IntegerText ScanInteger(std::string_view text, int base = 10, bool skip_space = true);

// The scanned value as T: true when it fits, else out is T's nearest limit.
// A text without a number is 0.
template <typename T>
bool IntegerValue(const IntegerText& n, T& out) {
  static_assert(std::is_integral_v<T> && sizeof(T) <= 8);
  using L = std::numeric_limits<T>;
  if (n.negative && n.magnitude != 0) {
    if constexpr (std::is_unsigned_v<T>) {
      out = 0;
      return false;
    } else {
      // |min| as unsigned: max + 1.
      const std::uint64_t limit = static_cast<std::uint64_t>(L::max()) + 1;
      if (n.too_big || n.magnitude > limit) {
        out = L::min();
        return false;
      }
      out = n.magnitude == limit ? L::min() : static_cast<T>(-static_cast<T>(n.magnitude));
      return true;
    }
  }
  if (n.too_big || n.magnitude > static_cast<std::uint64_t>(L::max())) {
    out = L::max();
    return false;
  }
  out = static_cast<T>(n.magnitude);
  return true;
}

// The whole text as one number of T: no blanks, an optional sign, digits,
// nothing else, within T's range. False otherwise (out unchanged).
namespace number_text_detail {
template <typename T, typename Text>
bool ParseWhole(Text text, T& out, int base) {
  const IntegerText n = ScanInteger(text, base, false);
  T v{};
  if (n.digits == 0 || n.end != text.size() || !IntegerValue(n, v)) return false;
  out = v;
  return true;
}
}  // namespace number_text_detail

template <typename T>
bool ParseInteger(std::u16string_view text, T& out, int base = 10) {
  return number_text_detail::ParseWhole(text, out, base);
}
template <typename T>
bool ParseInteger(std::string_view text, T& out, int base = 10) {
  return number_text_detail::ParseWhole(text, out, base);
}

// The number at the start of text (leading white space skipped; what
// follows it is ignored), at T's nearest limit when beyond it; 0 without one.
template <typename T>
T LeadingInteger(std::u16string_view text, int base = 10) {
  T v{};
  IntegerValue(ScanInteger(text, base), v);
  return v;
}
template <typename T>
T LeadingInteger(std::string_view text, int base = 10) {
  T v{};
  IntegerValue(ScanInteger(text, base), v);
  return v;
}

// Numbers of files read the way a formatted stream extraction reads them:
// LeadingInteger, except that a negative number read as unsigned gives its
// unsigned negation ("-1" is the type's maximum), as stored files expect.
std::int32_t TextToInt32(std::u16string_view text);
std::uint32_t TextToUInt32(std::u16string_view text);
std::uint16_t TextToUInt16(std::u16string_view text);

}  // namespace zel
