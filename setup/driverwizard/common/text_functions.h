#pragma once
// Text functions of the setup: split, token, replace, quoted part, numbers.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "setup/driverwizard/common/ptr_array_ex.h"

namespace driverwizard {

// Parts cut at every separator (empty parts kept). With a quote character
// a separator inside quotes does not cut and the quotes stay in the parts.
std::unique_ptr<CPtrArrayEx> SplitString(std::u16string_view text, char16_t separator, char16_t quote);
// out = the text from start up to the first separator (an empty rest leaves
// out as it was); 1 when a separator was found.
int GetToken(std::u16string_view text, std::u16string* out, char16_t separator, std::size_t start);
// out = the text up to the first blank outside double quotes, quotes kept.
int GetFirstWord(std::u16string_view text, std::u16string* out);
// Case-sensitive; the search goes on after each inserted replacement.
int ReplaceAll(std::u16string* text, std::u16string_view find, std::u16string_view replacement);
// The text between the first and the last double quote, bounded by size
// characters (NUL included).
int GetQuotedText(std::u16string_view text, std::size_t size, std::u16string* out);
int IsNumericText(const char16_t* text);
// base >= 1: unsigned in that base; below 1: "0x" hexadecimal, else signed
// decimal. 0x80000000 on overflow or a bad base; 0 without digits.
std::uint32_t ParseNumber(int base, std::u16string_view text);
inline constexpr std::uint32_t kBadNumber = 0x80000000u;
// "<file name> - <last folder component>", or the path when it has no folder.
std::u16string MakeCaptionText(std::u16string_view path);

// The text in the system's ANSI code page; 1 when it fits size bytes with
// its NUL.
int ToAnsi(std::u16string_view text, std::string* out, std::size_t size);

std::size_t TextLength(const char16_t* text, bool with_zero);
std::size_t TextByteSize(const char16_t* text, bool with_zero);

}  // namespace driverwizard
