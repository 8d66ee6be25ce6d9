/*
 * Builds the two lines of a back print. Text mode gives the set text and a line with serial number
 * and local time, made as UTF-16 and then converted to UTF-8; adjustment mode gives two ruler
 * lines showing the option values. Text and options are held by the object, so they must be set
 * before the lines are created. The file-local helpers throw zel::ZelError on failure and are
 * therefore called inside ZelGuard.
 */
#include "common/back_print_string_creator.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/errors.h"
#include "common/system_utility.h"
#include "common/trace.h"
#include "platform/text.h"

using zel::ZELERROR_NO_ERROR;

namespace {

// Leaves one unit of the 64-unit line fields for the terminator.
constexpr std::size_t kLineMax = 63;
// Goes out as a raw byte that is not valid UTF-8 by itself, so ruler lines must bypass the text
// conversion.
constexpr unsigned char kRulerMark = 0xA8;

// Local time of the C run time.
std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &t)) {
    ZEL_TRACE_MSG("CZELBackPrintStringCreator::CreateTextLines", "error %s",
                  "local time not available");
    throw zel::ZelError{zel::ZELERROR_UNKNOWN};
  }
  return t;
}

std::u16string Cut(std::u16string s) {
  if (s.size() > kLineMax) s.resize(kLineMax);
  return s;
}

// One line of text mode into its byte buffer.
void PutTextLine(const std::u16string& line, char* out, int* io_size) {
  // Handled before the conversion because a result of 0 counts as a failure below. The buffer is
  // not touched.
  if (line.empty()) {
    *io_size = 0;
    return;
  }
  // Without a buffer only the count is asked, and the size must be 0.
  int nResult = 0;
  // Sizes are UTF-8 bytes, not UTF-16 units: a line holding only U+00E9 counts 2.
  if (out)
    nResult = ZELUtilWideToUtf8(out, *io_size, line.data(), static_cast<int>(line.size()));
  else if (*io_size == 0)
    nResult = static_cast<int>(zel::ToUtf8(line).size());
  if (nResult <= 0) {
    ZEL_TRACE_CHECK("(nResult != FALSE) && (0 < nResult)", zel::ZELERROR_UNKNOWN);
    throw zel::ZelError{zel::ZELERROR_UNKNOWN};
  }
  *io_size = nResult;
}

// One ruler line of adjustment mode into its byte buffer.
void PutRulerLine(int number, int value, char* out, int* io_size) {
  char line[80];
  char sign = value < 0 ? '-' : value == 0 ? ' ' : '+';
  // Widened first, since -2147483648 has no positive int counterpart. The sign is printed apart
  // from the digits: 5 shows as "+5", 0 as " 0".
  long long magnitude = std::llabs(static_cast<long long>(value));
  int len = std::snprintf(line, sizeof line, "%cHHHHHHHHHHHHHH No.%d  %c%lld HHHHHHHHHHHHHH%c",
                          kRulerMark, number, sign, magnitude, kRulerMark);
  // Unlike text mode, a size query here accepts any incoming size. The count leaves out the
  // terminating null.
  if (!out) {
    *io_size = len;
    return;
  }
  // The caller's capacity must hold the line.
  ZEL_CHECK(*io_size >= len, zel::ZELERROR_PARAMETER);
  std::copy(line, line + len, out);
}

}  // namespace

namespace zel {

// The format picks the order: 5 March 2024 is 2024/03/05 for 0, 03/05/2024 for 1 and 05/03/2024
// for 2. The output is assigned only on success.
int FormatBackPrintDateTime(int date_format, const std::tm& t, std::u16string* out) {
  return ZelGuard([&] {
    int nErrCode = date_format >= 0 && date_format <= 2 ? ZELERROR_NO_ERROR : ZELERROR_STATE;
    ZEL_CHECK(nErrCode == ZELERROR_NO_ERROR, nErrCode);
    int year = t.tm_year + 1900;
    if (year < 1400 || year > 10000) {
      ZEL_TRACE_MSG("CZELBackPrintStringCreator::CreateTextLines", "error %s", "year out of range");
      return static_cast<int>(ZELERROR_UNKNOWN);
    }
    int month = t.tm_mon + 1;
    int day = t.tm_mday;
    char date[48];
    if (date_format == 0)
      std::snprintf(date, sizeof date, "%04d/%02d/%02d", year, month, day);
    else if (date_format == 1)
      std::snprintf(date, sizeof date, "%02d/%02d/%04d", month, day, year);
    else
      std::snprintf(date, sizeof date, "%02d/%02d/%04d", day, month, year);
    // Time of day in microseconds, split as hours, minutes and seconds.
    long long micros = ((t.tm_hour * 60LL + t.tm_min) * 60LL + t.tm_sec) * 1000000LL;
    // 13:05:09 is 47109000000 microseconds: 13 whole hours, 785 minutes % 60 = 5, 47109 seconds %
    // 60 = 9.
    char text[96];
    std::snprintf(text, sizeof text, "%s %02lld:%02lld:%02lld", date, micros / 3600000000LL,
                  (micros / 60000000LL) % 60, (micros / 1000000LL) % 60);
    *out = ToUtf16(text);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

}  // namespace zel

CZELBackPrintStringCreator::CZELBackPrintStringCreator()
    : date_format_(0), serial_no_{}, text_{}, value1_(0), value2_(0) {}

// The date format is not checked here; a bad one shows up as an error when text lines are created.
// A null serial number leaves the field empty.
CZELBackPrintStringCreator::CZELBackPrintStringCreator(int date_format, const char16_t* serial_no)
    : date_format_(date_format), serial_no_{}, text_{}, value1_(0), value2_(0) {
  if (serial_no) zel::U16Copy(serial_no_, 16, serial_no);
}

CZELBackPrintStringCreator::~CZELBackPrintStringCreator() = default;

// Null clears the text, and the first line then comes out with size 0.
int CZELBackPrintStringCreator::SetText(const char16_t* text) {
  zel::U16Copy(text_, 64, text ? std::u16string_view(text) : std::u16string_view());
  return zel::ZELERROR_NO_ERROR;
}

int CZELBackPrintStringCreator::SetOptions(int value1, int value2) {
  value1_ = value1;
  value2_ = value2;
  return zel::ZELERROR_NO_ERROR;
}

// Both buffers must hold 64 units. They are written last, after the date has been formatted.
int CZELBackPrintStringCreator::CreateTextLines(char16_t* line1, char16_t* line2) {
  return zel::ZelGuard([&] {
    ZEL_CHECK((line1 != nullptr) && (line2 != nullptr), zel::ZELERROR_PARAMETER);
    std::u16string when;
    int nErrCode = zel::FormatBackPrintDateTime(date_format_, LocalNow(), &when);
    ZEL_CHECK(nErrCode == ZELERROR_NO_ERROR, nErrCode);
    std::u16string first = Cut(zel::U16Field(text_, 64));
    // At most 4 + 16 + 6 + 19 = 45 units with a four-digit year, so in practice the cut shortens
    // only the first line.
    std::u16string second = Cut(u"S/N:" + zel::U16Field(serial_no_, 16) + u" Time:" + when);
    zel::U16Copy(line1, 64, first);
    zel::U16Copy(line2, 64, second);
    return static_cast<int>(zel::ZELERROR_NO_ERROR);
  });
}

int CZELBackPrintStringCreator::CreateBackPrintString(char* line1, int* io_nSize1, char* line2,
                                                      int* io_nSize2, bool adjustment) {
  ZEL_TRACE_IN("CZELBackPrintStringCreator::CreateBackPrintString");
  return zel::ZelGuard([&] {
    ZEL_CHECK((io_nSize1 != NULL) && (io_nSize2 != NULL), zel::ZELERROR_PARAMETER);
    // Returns before the clock, date format or text is used, so none of them can make adjustment
    // mode fail.
    if (adjustment) {
      PutRulerLine(1, value1_, line1, io_nSize1);
      PutRulerLine(2, value2_, line2, io_nSize2);
      return static_cast<int>(zel::ZELERROR_NO_ERROR);
    }
    char16_t first[64];
    char16_t second[64];
    int nErrCode = CreateTextLines(first, second);
    ZEL_CHECK(nErrCode == ZELERROR_NO_ERROR, nErrCode);
    PutTextLine(zel::U16Field(first, 64), line1, io_nSize1);
    PutTextLine(zel::U16Field(second, 64), line2, io_nSize2);
    return static_cast<int>(zel::ZELERROR_NO_ERROR);
  });
}
