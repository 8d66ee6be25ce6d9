#pragma once
// Small helpers of the calibration text files: splitting a line into tokens,
// the token checks and the number readers.
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

namespace calib {

// Tokens of text separated by any run of the characters of separators.
std::vector<std::u16string_view> Split(std::u16string_view text, std::u16string_view separators);

// Only digits, "+" and "-" (and at least one character).
bool IsIntegerToken(std::u16string_view token);
// Only digits, "+", "-" and "." (and at least one character).
bool IsDecimalToken(std::u16string_view token);

// The decimal integer at the start of text (blanks skipped, what follows
// ignored), at the 32-bit limits when beyond them; 0 without a number.
std::int32_t LeadingInt32(std::u16string_view text);

// The real number at the start of text (white space skipped, what follows
// ignored), read as the C library reads it in the "C" locale; 0 without a
// number. range_error is set when the value overflows or underflows to 0.
double LeadingReal(std::u16string_view text, bool* range_error = nullptr);

bool ContainsText(std::u16string_view line, std::u16string_view part);
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix);

// text without the characters of chars at its start and end.
std::u16string_view Trim(std::u16string_view text, std::u16string_view chars);

// Runs f; what it throws (only lack of memory can) becomes on_failure.
template <typename F>
auto Guarded(std::invoke_result_t<F&> on_failure, F&& f) noexcept -> std::invoke_result_t<F&> {
  try {
    return f();
  } catch (...) {
    return on_failure;
  }
}

}  // namespace calib
