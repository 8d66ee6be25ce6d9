#pragma once
// UTF-16 text as it appears in records, files and wire formats, and the
// conversions to and from the narrow (UTF-8) text used elsewhere.
#include <cstddef>
#include <string>
#include <string_view>

namespace zel {

std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);

// Length of a NUL-terminated UTF-16 string, at most max characters.
std::size_t U16Len(const char16_t* s, std::size_t max = static_cast<std::size_t>(-1));

// Bounded copy into a fixed field of cap characters; always NUL-terminates
// when cap > 0 and clears the rest of the field. Returns false when cut.
bool U16Copy(char16_t* dst, std::size_t cap, std::u16string_view src);

// Bounded copy of narrow text into a fixed byte field, NUL-terminated,
// rest cleared. Returns false when cut.
bool StrCopy(char* dst, std::size_t cap, std::string_view src);

// Reads a fixed UTF-16 field up to its first NUL.
std::u16string U16Field(const char16_t* field, std::size_t cap);

// Position of the ASCII character c in s from pos on, or npos: the bytes
// are searched at once rather than the characters one by one.
std::size_t FindAscii(std::u16string_view s, char16_t c, std::size_t pos = 0);

// Case-insensitive compare of ASCII letters (names of keys and sections).
bool EqualsNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

// Classes of a character in a file path, combined as flags; 0 when no path
// may hold it (controls, '"', '<', '>', '|').
enum : unsigned {
  kPathCharInvalid = 0x0,
  kPathCharLongName = 0x1,   // allowed in a long file name
  kPathCharShortName = 0x2,  // allowed in an 8.3 name as well
  kPathCharWild = 0x4,       // '*', '?'
  kPathCharSeparator = 0x8,  // '\\', '/', ':'
};
unsigned PathCharType(char16_t c);

// Width and script classes of a character, combined as flags.
enum : unsigned {
  kCharHalfWidth = 0x1,  // East Asian Width Narrow or Halfwidth
  kCharKatakana = 0x2,   // U+30A0-U+30FF, U+31F0-U+31FF, U+FF65-U+FF9F
};
unsigned CharWidthType(char16_t c);

}  // namespace zel
