#pragma once
// Date and time texts, date parsing and range checks, a file's modification
// time and text checks of the maintenance programs. Times are 64-bit
// seconds since 1970 (UTC); texts are shown in local time.
#include <cstdint>
#include <string>

// Characters of a date output, terminator included.
inline constexpr int kDateTextChars = 64;

// Date orders (the settings value "DateDisplaySetting").
enum : int {
  kDateOrderYearMonthDay = 0,
  kDateOrderMonthDayYear = 1,
  kDateOrderDayMonthYear = 2,
};

// out holds kDateTextChars characters; null out writes nothing.
void FormatDateTime(char16_t* out, std::int64_t time, int order);
void FormatDate(char16_t* out, std::int64_t time, int order);
// Local midnight of the date in the order's layout (digits and two "/");
// 0 when the text is no valid date.
std::int64_t ParseDate(const char16_t* text, int order);
// From 1 January 2000 up to, not including, 1 January 2100 (local time).
bool IsDateInRange(std::int64_t time);
// The file's last-write time; the current time for a path of 260
// characters or more or a file that cannot be found.
std::int64_t GetFileModifiedTime(const char16_t* path);
// Every character may stand in a file name (no separator, no wildcard);
// true for the empty text.
bool IsFileNameText(const char16_t* text);
// Every one of the length characters is half-width and not katakana.
bool IsHalfWidthText(int length, const char16_t* text);
