#include "maintenance/core/maintenance_utility.h"

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/number_text.h"
#include "platform/private_profile.h"
#include "platform/text.h"

using namespace zel;

namespace {

void Format(char16_t* out, std::int64_t time, const char* format) {
  if (!out) return;
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm local{};
  char text[128] = {};
  if (localtime_r(&t, &local)) std::strftime(text, sizeof text, format, &local);
  U16Copy(out, kDateTextChars, ToUtf16(text));
}

bool IsDateText(std::u16string_view text) {
  if (text.empty()) return false;
  int slashes = 0;
  for (char16_t c : text) {
    if (c == u'/')
      ++slashes;
    else if (c < u'0' || c > u'9')
      return false;
  }
  return slashes == 2;
}

bool IsLeapYear(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

void FormatDateTime(char16_t* out, std::int64_t time, int order) {
  Format(out, time,
         order == kDateOrderMonthDayYear   ? "%m/%d/%Y %H:%M:%S"
         : order == kDateOrderDayMonthYear ? "%d/%m/%Y %H:%M:%S"
                                           : "%Y/%m/%d %H:%M:%S");
}

void FormatDate(char16_t* out, std::int64_t time, int order) {
  Format(out, time,
         order == kDateOrderMonthDayYear   ? "%m/%d/%Y"
         : order == kDateOrderDayMonthYear ? "%d/%m/%Y"
                                           : "%Y/%m/%d");
}

std::int64_t ParseDate(const char16_t* text, int order) {
  if (!text) return 0;
  const std::u16string_view view(text, U16Len(text));
  if (!IsDateText(view)) return 0;
  const std::size_t first = view.find(u'/');
  const std::size_t second = view.find(u'/', first + 1);
  const std::u16string_view parts[3] = {view.substr(0, first), view.substr(first + 1, second - first - 1),
                                        view.substr(second + 1)};
  long long numbers[3];
  for (int i = 0; i < 3; ++i) {
    if (parts[i].empty()) return 0;
    numbers[i] = LeadingInteger<long long>(parts[i]);
  }
  long long year, month, day;
  if (order == kDateOrderMonthDayYear) {
    month = numbers[0], day = numbers[1], year = numbers[2];
  } else if (order == kDateOrderDayMonthYear) {
    day = numbers[0], month = numbers[1], year = numbers[2];
  } else {
    year = numbers[0], month = numbers[1], day = numbers[2];
  }
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 0 || year > 100000 || month < 1 || month > 12 || day < 1) return 0;
  const int length = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
  if (day > length) return 0;
  std::tm local{};
  local.tm_year = static_cast<int>(year - 1900);
  local.tm_mon = static_cast<int>(month - 1);
  local.tm_mday = static_cast<int>(day);
  local.tm_isdst = -1;
  const std::time_t t = std::mktime(&local);
  return t == static_cast<std::time_t>(-1) ? 0 : static_cast<std::int64_t>(t);
}

bool IsDateInRange(std::int64_t time) {
  return ParseDate(u"2000/01/01", kDateOrderYearMonthDay) <= time &&
         time < ParseDate(u"2100/01/01", kDateOrderYearMonthDay);
}

std::int64_t GetFileModifiedTime(const char16_t* path) {
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  if (!path) return now;
  const std::size_t length = U16Len(path, 260);
  if (length >= 260) return now;
  struct stat st {};
  if (::stat(PathFromU16(std::u16string_view(path, length)).c_str(), &st) != 0) return now;
  return static_cast<std::int64_t>(st.st_mtime);
}

bool IsFileNameText(const char16_t* text) {
  if (!text) return false;
  for (const char16_t* p = text; *p; ++p) {
    const unsigned type = PathCharType(*p);
    if (type == kPathCharInvalid || (type & (kPathCharSeparator | kPathCharWild)) != 0) return false;
  }
  return true;
}

bool IsHalfWidthText(int length, const char16_t* text) {
  if (length <= 0) return true;
  if (!text) return false;
  for (int i = 0; i < length; ++i) {
    const unsigned type = CharWidthType(text[i]);
    if ((type & kCharHalfWidth) == 0 || (type & kCharKatakana) != 0) return false;
  }
  return true;
}
