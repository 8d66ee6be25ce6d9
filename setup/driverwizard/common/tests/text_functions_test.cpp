// The setup's string list and text functions, case by case.
#include "setup/driverwizard/common/text_functions.h"

#include <gtest/gtest.h>

#include <vector>

namespace driverwizard {
namespace {

// Copies each entry into a string of its own, so one comparison checks the number of parts, their
// order and the empty ones together.
std::vector<std::u16string> Parts(const CPtrArrayEx& a) {
  std::vector<std::u16string> out;
  for (std::size_t i = 0; i < a.GetSize(); ++i) out.emplace_back(a.StringAt(i));
  return out;
}

// A text with n cutting separators gives n + 1 parts: the empty text gives one empty part and
// "a,,b," gives four. The last two rows differ only in the quote character, which decides whether
// the comma between x and y cuts.
TEST(TextFunctions, SplitString) {
  struct Case {
    std::u16string text;
    char16_t quote;
    std::vector<std::u16string> parts;
  } cases[] = {
      {u"", 0, {u""}},
      {u"a,,b,", 0, {u"a", u"", u"b", u""}},
      {u"\"x,y\",z", u'"', {u"\"x,y\"", u"z"}},
      {u"\"x,y\",z", 0, {u"\"x", u"y\"", u"z"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parts(*SplitString(c.text, u',', c.quote)), c.parts);
}

// The replacement contains the search text, so a search that went back over inserted text would
// never end. The result is a flag, not a count of replacements.
TEST(TextFunctions, ReplaceAllDoesNotRescanTheReplacement) {
  std::u16string t = u"a%1b";
  EXPECT_EQ(ReplaceAll(&t, u"%1", u"%1%1"), 1);
  EXPECT_EQ(t, u"a%1%1b");
  // An empty search text would match at every position, so it has to be turned down before the
  // loop.
  EXPECT_EQ(ReplaceAll(&t, u"", u"x"), 0);
  EXPECT_EQ(ReplaceAll(&t, u"zz", u"x"), 0);
  std::u16string c = u"Ab ab";
  EXPECT_EQ(ReplaceAll(&c, u"ab", u"c"), 1);
  EXPECT_EQ(c, u"Ab c");
}

// Base 0 without a prefix is signed, so 2147483648 overflows there, while base 10 is unsigned and
// takes values up to 4294967295. Reading stops at the first character that is no digit of the
// base: "12ab" gives 12 and "abc" gives 0.
TEST(TextFunctions, ParseNumber) {
  struct Case {
    int base;
    std::u16string text;
    std::uint32_t value;
  } cases[] = {
      {0, u"0x1F", 31},        {0, u"0X0401", 0x401},     {0, u"4294967296", kBadNumber},
      {0, u"2147483647", 0x7FFFFFFF}, {0, u"2147483648", kBadNumber}, {0, u"-1", 0xFFFFFFFF},
      {10, u"12ab", 12},       {10, u"4294967295", 0xFFFFFFFF}, {10, u"4294967296", kBadNumber},
      {0, u"abc", 0},          {0, u"", 0},               {16, u"ff", 255},
      {1, u"1", kBadNumber},   {37, u"1", kBadNumber},    {0, u"0x100000000", kBadNumber},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseNumber(c.base, c.text), c.value) << c.base;
}

// A lone "-" passes because a sign is accepted at the first position and no digit is demanded
// after it. A point fails at either end of the text, and so does a second one.
TEST(TextFunctions, IsNumericText) {
  struct Case {
    const char16_t* text;
    int numeric;
  } cases[] = {{u"-1.5", 1}, {u"1.", 0},  {u".5", 0}, {u"1.2.3", 0}, {u"1-", 0},
               {u"-", 1},    {u"", 0},    {nullptr, 0}, {u"123", 1}, {u"1a", 0}};
  for (const Case& c : cases) EXPECT_EQ(IsNumericText(c.text), c.numeric) << (c.text ? "text" : "null");
}

TEST(TextFunctions, StringList) {
  CPtrArrayEx a;
  EXPECT_EQ(a.AddString(u"ABC"), 1);
  // The 9 is an index no match can give here, so reading 0 afterwards proves that the search wrote
  // it.
  std::size_t i = 9;
  EXPECT_EQ(a.FindString(u"abc", true, &i), 1);
  EXPECT_EQ(i, 0u);
  EXPECT_EQ(a.FindString(u"abc", false), 0);
  EXPECT_EQ(a.AddUniqueString(u"abc"), 0);
  EXPECT_EQ(a.GetSize(), 1u);
  // Neither the null string nor the empty block adds an entry, which is why the block of three
  // bytes lands at index 1.
  EXPECT_EQ(a.AddString(static_cast<const char16_t*>(nullptr)), 0);
  EXPECT_EQ(a.AddBlock(0, "x"), 0);
  EXPECT_EQ(a.AddBlock(3, "xyz"), 1);
  EXPECT_EQ(a.BlockAt(1).size(), 3u);
  EXPECT_EQ(a.FindPrefix(u"ab", &i), 1);
  CPtrArrayEx b;
  // The copies must not depend on the source list: b still holds its text after a is emptied.
  b.AppendCopies(a);
  EXPECT_EQ(b.GetSize(), 2u);
  a.RemoveAll();
  EXPECT_EQ(b.StringAt(0), u"ABC");
  // The pointer starts out null, and the first call has to make the list. The second text differs
  // only in case and is refused.
  std::unique_ptr<CPtrArrayEx> made;
  EXPECT_EQ(AddUniqueStringTo(&made, u"x"), 1);
  EXPECT_EQ(AddUniqueStringTo(&made, u"X"), 0);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->GetSize(), 1u);
}

TEST(TextFunctions, TokensWordsQuotesCaptions) {
  std::u16string out = u"keep";
  EXPECT_EQ(GetToken(u"a,b", &out, u',', 0), 1);
  EXPECT_EQ(out, u"a");
  // The last token comes with 0, because no separator follows it, and out is written all the same.
  EXPECT_EQ(GetToken(u"a,b", &out, u',', 2), 0);
  EXPECT_EQ(out, u"b");
  out = u"keep";
  // Start equals the text's length here, which is allowed and leaves an empty rest, so out keeps
  // its old text.
  EXPECT_EQ(GetToken(u"a,", &out, u',', 2), 0);
  EXPECT_EQ(out, u"keep");
  EXPECT_EQ(GetFirstWord(u"\"C:\\Program Files\\x.exe\" /s", &out), 1);
  EXPECT_EQ(out, u"\"C:\\Program Files\\x.exe\"");
  EXPECT_EQ(GetQuotedText(u"say \"hi \"there\" now", 260, &out), 1);
  EXPECT_EQ(out, u"hi \"there");
  EXPECT_EQ(GetQuotedText(u"one \" only", 260, &out), 0);
  // A size of 4 includes the NUL, so three characters remain.
  EXPECT_EQ(GetQuotedText(u"\"abcdef\"", 4, &out), 1);
  EXPECT_EQ(out, u"abc");
  EXPECT_EQ(MakeCaptionText(u"C:\\Norvo\\Setup\\readme.txt"), u"readme.txt - Setup");
  EXPECT_EQ(MakeCaptionText(u"/media/disk/readme.txt"), u"readme.txt - disk");
  EXPECT_EQ(MakeCaptionText(u"readme.txt"), u"readme.txt");
  EXPECT_EQ(MakeCaptionText(u""), u"");
  // The terminating zero counts as one unit of two bytes: 3 + 1 = 4 units, 8 bytes. A null text
  // has no zero to count and gives 0.
  EXPECT_EQ(TextLength(u"abc", true), 4u);
  EXPECT_EQ(TextByteSize(u"abc", true), 8u);
  EXPECT_EQ(TextByteSize(nullptr, true), 0u);
}

}  // namespace
}  // namespace driverwizard
