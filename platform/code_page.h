#pragma once
// The ANSI code page and conversions between wide (UTF-16) and ANSI text.
// The system code page is the value "ACP" of
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Nls\CodePage (a
// decimal text, or a DWORD); 65001 (UTF-8) when it is missing or not a
// number. Conversions go through iconv; a character the code page cannot
// hold becomes '?', and ANSI bytes that are no character become U+FFFD.
// Only code that counts ANSI bytes or hands ANSI text on uses this; other
// narrow text is UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

namespace zel {

inline constexpr std::uint32_t kCodePageUtf8 = 65001;

std::uint32_t SystemCodePage();

// False when iconv knows no such code page (the output is then empty).
bool WideToAnsi(std::u16string_view text, std::uint32_t code_page, std::string* out);
bool AnsiToWide(std::string_view text, std::uint32_t code_page, std::u16string* out);

// In the system code page.
std::string WideToAnsi(std::u16string_view text);
std::u16string AnsiToWide(std::string_view text);
// In the code page given, or UTF-8 where iconv knows no such page: what the
// form above gives for a system code page read once for many texts.
std::u16string AnsiToWide(std::string_view text, std::uint32_t code_page);
// Bytes of the text in the system code page, without a terminator.
std::size_t AnsiByteCount(std::u16string_view text);

// Whether the byte opens a two-byte character of the code page (the
// double-byte pages 932, 936, 949 and 950; no other page has such bytes).
bool IsDbcsLeadByte(std::uint32_t code_page, unsigned char byte);
bool IsDbcsLeadByte(unsigned char byte);  // the system code page
// The character after the one at text: a lead byte followed by a byte other
// than NUL is one character of two bytes; at the NUL, text itself.
const char* CharNextA(std::uint32_t code_page, const char* text);
const char* CharNextA(const char* text);

}  // namespace zel
