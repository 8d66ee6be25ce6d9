#include "platform/text.h"

#include <utility>

#include <gtest/gtest.h>

namespace zel {
namespace {

// A character is found at even byte offsets only: a unit whose other byte
// holds it (U+0A3D holds 0x0A, U+223D holds 0x3D) is no hit.
TEST(Text, FindAsciiFindsWholeUnitsFromThePosition) {
  const std::u16string s = u"\u0A3Dab=\u223Dc\n=";
  const struct {
    char16_t c;
    std::size_t pos, want;
  } cases[] = {
      {u'=', 0, 3},  {u'=', 3, 3},  {u'=', 4, 7},  {u'\n', 0, 6}, {u'a', 0, 1},
      {u'=', 8, std::u16string::npos}, {u'z', 0, std::u16string::npos}, {u'=', 99, std::u16string::npos},
  };
  for (const auto& c : cases) EXPECT_EQ(FindAscii(s, c.c, c.pos), c.want) << static_cast<int>(c.c) << " from " << c.pos;
  EXPECT_EQ(FindAscii(u"", u'='), std::u16string::npos);
}

TEST(Text, RoundTripsNonAscii) {
  const std::string cases[] = {"", "plain", "Grüße", "写真プリント", "emoji \xF0\x9F\x93\xB7"};
  for (const auto& s : cases) EXPECT_EQ(ToUtf8(ToUtf16(s)), s) << s;
  EXPECT_EQ(ToUtf16("\xF0\x9F\x93\xB7").size(), 2u);  // surrogate pair
}

TEST(Text, MalformedUtf8BecomesReplacementThatRoundTrips) {
  struct Case {
    const char* name;
    std::string in;
    std::u16string out;
  };
  const Case cases[] = {
      {"stray continuation", "a\x80z", u"a\xFFFDz"},
      {"overlong slash", "\xC0\xAF", u"\xFFFD\xFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},
      {"beyond U+10FFFF", "\xF6\xB2\x90\x95", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
      {"cut at the end keeps what follows", "ab\xE2Z", u"ab\xFFFDZ"},
      {"cut at the very end", "ab\xE2\x82", u"ab\xFFFD\xFFFD"},
  };
  for (const auto& c : cases) {
    const std::u16string once = ToUtf16(c.in);
    EXPECT_EQ(once, c.out) << c.name;
    // Decoding what was written gives the same text again.
    EXPECT_EQ(ToUtf16(ToUtf8(once)), once) << c.name;
  }
}

TEST(Text, AsciiRunsOfAnyLengthDecodeAroundOtherBytes) {
  // Non-ASCII bytes at every offset of a run, whole and cut.
  for (std::size_t before = 0; before < 20; ++before) {
    for (std::size_t after = 0; after < 20; ++after) {
      const std::string a(before, 'a'), z(after, 'z');
      const std::u16string ua(before, u'a'), uz(after, u'z');
      EXPECT_EQ(ToUtf16(a + "\xC3\xA9" + z), ua + u"\u00E9" + uz) << before << " " << after;
      EXPECT_EQ(ToUtf16(a + "\x80" + z), ua + u"\xFFFD" + uz) << before << " " << after;
      EXPECT_EQ(ToUtf16(a + "\xE2\x82" + z), ua + u"\xFFFD\xFFFD" + uz) << before << " " << after;
      EXPECT_EQ(ToUtf16(a + z), ua + uz);
    }
  }
}

TEST(Text, LongTextsDecodeWholeAcrossAnyCut) {
  // Texts of many hundred units with two-, three- and four-byte forms and
  // bad bytes at every offset near where a decoder might cut them.
  const std::pair<const char*, std::u16string> forms[] = {
      {"\xC3\xA9", u"\u00E9"}, {"\xE2\x82\xAC", u"\u20AC"}, {"\xF0\x9F\x98\x80", u"\U0001F600"}, {"\xFF", u"\xFFFD"}};
  for (std::size_t before = 490; before < 530; ++before) {
    for (const auto& [bytes, units] : forms) {
      std::string text(before, 'a');
      std::u16string want(before, u'a');
      for (int k = 0; k < 3; ++k) {
        text += bytes;
        want += units;
        text.append(before % 11, 'b');
        want.append(before % 11, u'b');
      }
      text.append(1100, 'c');
      want.append(1100, u'c');
      text += bytes;
      want += units;
      EXPECT_EQ(ToUtf16(text), want) << before;
      EXPECT_EQ(ToUtf8(ToUtf16(text)), units == u"\xFFFD" ? ToUtf8(want) : text);
    }
  }
}

TEST(Text, AsciiRunsOfAnyLengthEncodeAroundOtherUnits) {
  // Other units at every offset of a run, whole and cut; a lone surrogate
  // is written as U+FFFD, a pair as its one four-byte form.
  const std::pair<std::u16string, std::string> forms[] = {
      {u"\u00E9", "\xC3\xA9"},
      {u"\u0080", "\xC2\x80"},
      {u"\u20AC", "\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string(1, char16_t{0xD83D}), "\xEF\xBF\xBD"},
      {std::u16string(1, char16_t{0xDE00}), "\xEF\xBF\xBD"},
      {u"\x7F", "\x7F"},
      {std::u16string(1, u'\0'), std::string(1, '\0')},
  };
  for (std::size_t before = 0; before < 20; ++before) {
    for (std::size_t after = 0; after < 20; ++after) {
      const std::string a(before, 'a'), z(after, 'z');
      const std::u16string ua(before, u'a'), uz(after, u'z');
      for (const auto& [units, bytes] : forms)
        EXPECT_EQ(ToUtf8(ua + units + uz), a + bytes + z) << before << " " << after << " " << bytes;
      EXPECT_EQ(ToUtf8(ua + uz), a + z);
    }
  }
}

TEST(Text, LongTextsEncodeWholeAcrossAnyCut) {
  // Texts of some thousand units with two-, three- and four-byte forms at
  // every offset near where an encoder might cut them.
  const std::pair<std::u16string, std::string> forms[] = {
      {u"\u00E9", "\xC3\xA9"}, {u"\u20AC", "\xE2\x82\xAC"}, {u"\U0001F600", "\xF0\x9F\x98\x80"}};
  for (std::size_t before = 990; before < 1030; ++before) {
    for (const auto& [units, bytes] : forms) {
      std::u16string text(before, u'a');
      std::string want(before, 'a');
      for (int k = 0; k < 3; ++k) {
        text += units;
        want += bytes;
        text.append(before % 13, u'b');
        want.append(before % 13, 'b');
      }
      text.append(2100, u'c');
      want.append(2100, 'c');
      text += units;
      want += bytes;
      EXPECT_EQ(ToUtf8(text), want) << before;
    }
  }
}

TEST(Text, BoundedCopiesCutAndTerminate) {
  char16_t f[4] = {1, 1, 1, 1};
  EXPECT_FALSE(U16Copy(f, 4, u"abcdef"));
  EXPECT_EQ(U16Field(f, 4), u"abc");
  EXPECT_TRUE(U16Copy(f, 4, u"a"));
  EXPECT_EQ(f[1], 0);
  EXPECT_EQ(f[3], 0);
  char b[3];
  EXPECT_FALSE(StrCopy(b, 3, "xyz"));
  EXPECT_STREQ(b, "xy");
}

TEST(Text, NamesCompareWithoutCase) {
  EXPECT_TRUE(EqualsNoCase("Norvo", "NORVO"));
  EXPECT_FALSE(EqualsNoCase("Norvo", "Norv"));
  EXPECT_TRUE(EqualsNoCase(std::u16string_view(u"FileInfo"), std::u16string_view(u"fileinfo")));
}

}  // namespace
}  // namespace zel
