#include "common/back_print_string_creator.h"

#include <climits>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text.h"

namespace {

std::tm At(int year, int month, int day, int h, int m, int s) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_sec = s;
  return t;
}

TEST(BackPrintText, DateAndTimeByFormatKind) {
  struct Case {
    int kind;
    std::tm when;
    int rc;
    const char* text;
  } cases[] = {
      {0, At(2010, 3, 5, 14, 7, 9), 0, "2010/03/05 14:07:09"},
      {1, At(2010, 3, 5, 14, 7, 9), 0, "03/05/2010 14:07:09"},
      {2, At(2010, 3, 5, 14, 7, 9), 0, "05/03/2010 14:07:09"},
      {0, At(2024, 12, 31, 0, 0, 0), 0, "2024/12/31 00:00:00"},
      {1, At(1999, 1, 2, 23, 59, 59), 0, "01/02/1999 23:59:59"},
      {3, At(2010, 3, 5, 14, 7, 9), -1000, ""},
      {-1, At(2010, 3, 5, 14, 7, 9), -1000, ""},
      {0, At(1399, 12, 31, 1, 2, 3), -1999, ""},
      {0, At(10001, 1, 1, 1, 2, 3), -1999, ""},
  };
  for (const auto& c : cases) {
    std::u16string out;
    EXPECT_EQ(zel::FormatBackPrintDateTime(c.kind, c.when, &out), c.rc) << c.kind << " " << c.text;
    EXPECT_EQ(zel::ToUtf8(out), c.text);
  }
}

// Parses "S/N:<serial> Time:YYYY/MM/DD hh:mm:ss" and checks it is about now.
void ExpectSerialLineNow(const std::string& line, const std::string& serial) {
  std::smatch m;
  std::regex re("S/N:" + serial + " Time:(\\d{4})/(\\d{2})/(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})");
  ASSERT_TRUE(std::regex_match(line, m, re)) << line;
  std::tm t{};
  t.tm_year = std::stoi(m[1]) - 1900;
  t.tm_mon = std::stoi(m[2]) - 1;
  t.tm_mday = std::stoi(m[3]);
  t.tm_hour = std::stoi(m[4]);
  t.tm_min = std::stoi(m[5]);
  t.tm_sec = std::stoi(m[6]);
  t.tm_isdst = -1;
  EXPECT_LE(std::abs(std::difftime(std::time(nullptr), std::mktime(&t))), 5.0) << line;
}

TEST(BackPrintText, TextLinesSizesThenBytes) {
  CZELBackPrintStringCreator creator(0, u"A123");
  int size1 = 0, size2 = 0;
  ASSERT_EQ(creator.CreateBackPrintString(nullptr, &size1, nullptr, &size2, false), 0);
  EXPECT_EQ(size1, 0);  // empty text: nothing to print
  EXPECT_EQ(size2, 33);

  std::vector<char> b2(size2 + 1, '\x7f');
  int cap1 = 0, cap2 = size2;
  ASSERT_EQ(creator.CreateBackPrintString(nullptr, &cap1, b2.data(), &cap2, false), 0);
  EXPECT_EQ(cap2, 33);
  EXPECT_EQ(b2[33], '\x7f');  // no terminator written
  ExpectSerialLineNow(std::string(b2.data(), 33), "A123");
}

TEST(BackPrintText, TextLineIsUtf8AndWideLinesMatch) {
  CZELBackPrintStringCreator creator(1, u"SN-77");
  creator.SetText(u"Prüfmuster Ä");
  int size1 = 0, size2 = 0;
  ASSERT_EQ(creator.CreateBackPrintString(nullptr, &size1, nullptr, &size2, false), 0);
  EXPECT_EQ(size1, 14);  // two characters take two bytes each
  std::vector<char> b1(size1 + 1), b2(size2 + 1);
  ASSERT_EQ(creator.CreateBackPrintString(b1.data(), &size1, b2.data(), &size2, false), 0);
  EXPECT_EQ(std::string(b1.data(), size1), "Prüfmuster Ä");

  char16_t w1[64], w2[64];
  ASSERT_EQ(creator.CreateTextLines(w1, w2), 0);
  EXPECT_EQ(std::u16string(w1), u"Prüfmuster Ä");
  EXPECT_TRUE(std::regex_match(zel::ToUtf8(w2), std::regex("S/N:SN-77 Time:\\d\\d/\\d\\d/\\d{4} .*")));
}

TEST(BackPrintText, LongTextAndSerialAreCut) {
  std::u16string serial(20, u'9');
  CZELBackPrintStringCreator creator(2, serial.c_str());
  std::u16string name(127, u'P');
  creator.SetText(name.c_str());
  char16_t w1[64], w2[64];
  ASSERT_EQ(creator.CreateTextLines(w1, w2), 0);
  EXPECT_EQ(std::u16string(w1), std::u16string(63, u'P'));
  EXPECT_EQ(zel::ToUtf8(w2).substr(0, 20), "S/N:999999999999999 ");
}

TEST(BackPrintText, TextModeRefusesBadSizes) {
  CZELBackPrintStringCreator creator(0, u"A1");
  creator.SetText(u"Pattern");
  // Counting needs sizes of 0.
  int size1 = 5, size2 = 0;
  EXPECT_EQ(creator.CreateBackPrintString(nullptr, &size1, nullptr, &size2, false), -1999);
  // A buffer smaller than the line is not overrun.
  char small[3];
  int cap1 = sizeof small, cap2 = 0;
  EXPECT_EQ(creator.CreateBackPrintString(small, &cap1, nullptr, &cap2, false), -1999);
}

TEST(BackPrintText, UnknownDateKindLeavesSizes) {
  CZELBackPrintStringCreator creator(7, u"A1");
  creator.SetText(u"Pattern");
  int size1 = 0, size2 = 0;
  EXPECT_EQ(creator.CreateBackPrintString(nullptr, &size1, nullptr, &size2, false), -1000);
  EXPECT_EQ(size1, 0);
  EXPECT_EQ(size2, 0);
  char16_t w1[64], w2[64];
  EXPECT_EQ(creator.CreateTextLines(w1, w2), -1000);
}

TEST(BackPrintText, NullSizeGivesParameterError) {
  CZELBackPrintStringCreator creator;
  int size = 0;
  for (bool adjustment : {false, true}) {
    EXPECT_EQ(creator.CreateBackPrintString(nullptr, nullptr, nullptr, &size, adjustment), -1004);
    EXPECT_EQ(creator.CreateBackPrintString(nullptr, &size, nullptr, nullptr, adjustment), -1004);
  }
}

std::string Ruler(const char* no, const char* value) {
  std::string h(14, 'H');
  return "\xA8" + h + " No." + no + "  " + value + " " + h + "\xA8";
}

TEST(BackPrintText, AdjustmentRulers) {
  struct Case {
    int v1, v2;
    std::string line1, line2;
  } cases[] = {
      {3, -12, Ruler("1", "+3"), Ruler("2", "-12")},
      {0, 7, Ruler("1", " 0"), Ruler("2", "+7")},
      {-1, 100, Ruler("1", "-1"), Ruler("2", "+100")},
      {INT_MIN, INT_MAX, Ruler("1", "-2147483648"), Ruler("2", "+2147483647")},
  };
  for (const auto& c : cases) {
    CZELBackPrintStringCreator creator(0, u"A1");
    creator.SetOptions(c.v1, c.v2);
    int size1 = 0, size2 = 0;
    ASSERT_EQ(creator.CreateBackPrintString(nullptr, &size1, nullptr, &size2, true), 0);
    ASSERT_EQ(size1, static_cast<int>(c.line1.size()));
    ASSERT_EQ(size2, static_cast<int>(c.line2.size()));
    std::vector<char> b1(size1 + 1, '\x7f'), b2(size2 + 1, '\x7f');
    int cap1 = size1 + 1, cap2 = size2 + 1;
    ASSERT_EQ(creator.CreateBackPrintString(b1.data(), &cap1, b2.data(), &cap2, true), 0);
    EXPECT_EQ(cap1, size1 + 1);  // capacity left as given
    EXPECT_EQ(cap2, size2 + 1);
    EXPECT_EQ(std::string(b1.data(), size1), c.line1);
    EXPECT_EQ(std::string(b2.data(), size2), c.line2);
    EXPECT_EQ(b1[size1], '\x7f');
  }
  CZELBackPrintStringCreator creator;
  creator.SetOptions(3, -12);
  int s1 = 0, s2 = 0;
  creator.CreateBackPrintString(nullptr, &s1, nullptr, &s2, true);
  EXPECT_EQ(s1, 40);
  EXPECT_EQ(s2, 41);
}

TEST(BackPrintText, AdjustmentBufferTooSmallIsRefused) {
  CZELBackPrintStringCreator creator;
  creator.SetOptions(3, -12);
  char b1[40], b2[40];
  int cap1 = sizeof b1, cap2 = sizeof b2;  // line 2 needs 41
  EXPECT_EQ(creator.CreateBackPrintString(b1, &cap1, b2, &cap2, true), -1004);
}

}  // namespace
