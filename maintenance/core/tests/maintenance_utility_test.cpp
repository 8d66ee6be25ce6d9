// Dates, file times and text checks of the maintenance programs, in the
// machine's local time.
#include "maintenance/core/maintenance_utility.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using zel::ToUtf16;
using zel::ToUtf8;

namespace {

std::int64_t LocalMidnight(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day, t.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&t));
}

TEST(ParseDate, ValidAndInvalidDatesInEachOrder) {
  struct Case {
    const char16_t* text;
    int order;
    int year, month, day;  // year 0: invalid
  };
  const Case cases[] = {
      {u"2024/02/29", 0, 2024, 2, 29},
      {u"2023/02/29", 0, 0, 0, 0},
      {u"2024/2/3", 0, 2024, 2, 3},
      {u"2024-02-03", 0, 0, 0, 0},
      {u"2000/02/29", 0, 2000, 2, 29},  // divisible by 400
      {u"1900/02/29", 0, 0, 0, 0},      // by 100 only
      {u"03/05/2024", 1, 2024, 3, 5},   // month/day/year
      {u"05/03/2024", 2, 2024, 3, 5},   // day/month/year
      {u"2024/13/01", 0, 0, 0, 0},
      {u"2024/00/10", 0, 0, 0, 0},
      {u"2024/04/31", 0, 0, 0, 0},
      {u"2024/04/30", 0, 2024, 4, 30},
      {u"2024/04", 0, 0, 0, 0},
      {u"2024/04/30/1", 0, 0, 0, 0},
      {u"2024//30", 0, 0, 0, 0},
      {u"", 0, 0, 0, 0},
      {u"2024/ 4/30", 0, 0, 0, 0},
      {u"99999999999999999999/1/1", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text) + " order " + std::to_string(c.order));
    EXPECT_EQ(ParseDate(c.text, c.order), c.year ? LocalMidnight(c.year, c.month, c.day) : 0);
  }
  EXPECT_EQ(ParseDate(nullptr, 0), 0);
}

TEST(IsDateInRange, FromTwoThousandUpToTwentyOneHundred) {
  EXPECT_TRUE(IsDateInRange(LocalMidnight(2000, 1, 1)));
  EXPECT_FALSE(IsDateInRange(LocalMidnight(2000, 1, 1) - 1));
  EXPECT_TRUE(IsDateInRange(LocalMidnight(2100, 1, 1) - 1));
  EXPECT_FALSE(IsDateInRange(LocalMidnight(2100, 1, 1)));
}

TEST(FormatDate, EachOrderWithAndWithoutTheTime) {
  const std::int64_t t = LocalMidnight(2024, 3, 5) + 13 * 3600 + 4 * 60 + 9;
  const std::pair<int, std::string> dates[] = {{0, "2024/03/05"}, {1, "03/05/2024"}, {2, "05/03/2024"}, {7, "2024/03/05"}};
  for (const auto& [order, text] : dates) {
    char16_t out[kDateTextChars];
    FormatDate(out, t, order);
    EXPECT_EQ(ToUtf8(out), text);
    FormatDateTime(out, t, order);
    EXPECT_EQ(ToUtf8(out), text + " 13:04:09");
  }
  FormatDate(nullptr, t, 0);  // writes nothing
}

TEST(GetFileModifiedTime, TheFilesTimeOrNowForAMissingOrLongPath) {
  zel::test::TempRoot root;
  const fs::path file = root.path() / "a.bmp";
  std::ofstream(file) << "x";
  utimbuf times{1000000000, 1000000000};
  ASSERT_EQ(::utime(file.c_str(), &times), 0);
  EXPECT_EQ(GetFileModifiedTime(ToUtf16(file.string()).c_str()), 1000000000);
  const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
  EXPECT_GE(GetFileModifiedTime(ToUtf16((root.path() / "none").string()).c_str()), before);
  const std::u16string long_path = ToUtf16(file.string()) + std::u16string(300, u'x');
  EXPECT_GE(GetFileModifiedTime(long_path.c_str()), before);
}

TEST(TextChecks, FileNameAndHalfWidthCharacters) {
  const std::pair<const char16_t*, bool> names[] = {
      {u"", true},          {u"Report 2024.txt", true}, {u"a+b,c;d=e[f]", true}, {u"\u30c6\u30b9\u30c8", true},
      {u"a/b", false},      {u"a\\b", false},           {u"c:", false},          {u"*.txt", false},
      {u"what?", false},    {u"a\"b", false},           {u"<a>", false},         {u"a|b", false},
      {u"tab\there", false},
  };
  for (const auto& [text, ok] : names) EXPECT_EQ(IsFileNameText(text), ok) << ToUtf8(text);
  const std::pair<const char16_t*, bool> widths[] = {
      {u"ABC abc 123 ~!", true},
      {u"\uff21", false},         // fullwidth Latin A
      {u"\u3042", false},         // hiragana
      {u"\u30a2", false},         // katakana
      {u"\uff71", false},         // half-width katakana
      {u"\uff64", true},          // half-width ideographic comma
      {u"\u00a5\u00a2", true},    // narrow signs
      {u"\u00e9", false},         // ambiguous width
      {u"\uffe8", true},          // half-width forms light vertical
  };
  for (const auto& [text, ok] : widths)
    EXPECT_EQ(IsHalfWidthText(static_cast<int>(zel::U16Len(text)), text), ok) << ToUtf8(text);
  // Only the given length counts.
  EXPECT_TRUE(IsHalfWidthText(2, u"AB\u3042"));
  EXPECT_FALSE(IsHalfWidthText(3, u"AB\u3042"));
  EXPECT_TRUE(IsHalfWidthText(0, nullptr));
}

}  // namespace
