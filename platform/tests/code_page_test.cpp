#include "platform/code_page.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "testsupport/temp_root.h"

namespace zel {
namespace {

void SetAcp(std::u16string_view cp) {
  constexpr std::u16string_view key = u"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage";
  ASSERT_EQ(RegCreateKey(RegHive::LocalMachine, key), RegResult::Ok);
  ASSERT_EQ(RegSetValue(RegHive::LocalMachine, key, u"ACP", RegValue::String(cp)), RegResult::Ok);
}

TEST(CodePage, SystemCodePageComesFromTheRegistryAndDefaultsToUtf8) {
  test::TempRoot root;
  EXPECT_EQ(SystemCodePage(), kCodePageUtf8);
  SetAcp(u"932");
  EXPECT_EQ(SystemCodePage(), 932u);
  SetAcp(u"not a number");
  EXPECT_EQ(SystemCodePage(), kCodePageUtf8);
  SetAcp(u"1252");
  EXPECT_EQ(SystemCodePage(), 1252u);
}

TEST(CodePage, ByteCountsFollowTheCodePage) {
  test::TempRoot root;
  SetAcp(u"932");
  // Two half-width katakana of one byte each and a kanji of two.
  const std::u16string text = u"\uFF8F\uFF99\u79D8";
  EXPECT_EQ(AnsiByteCount(text), 4u);
  std::string ansi = WideToAnsi(text);
  EXPECT_EQ(ansi.size() + 1, 5u) << "4 bytes and a NUL";
  EXPECT_EQ(AnsiToWide(ansi), text);

  SetAcp(u"1252");
  EXPECT_EQ(WideToAnsi(u"\u79D8"), "?") << "a character 1252 cannot hold";
  EXPECT_EQ(WideToAnsi(u"caf\u00E9 \u79D8!"), "caf\xE9 ?!");
  EXPECT_EQ(AnsiToWide("caf\xE9"), u"caf\u00E9");

  SetAcp(u"65001");
  EXPECT_EQ(AnsiByteCount(text), 9u);
}

TEST(CodePage, BrokenTextBecomesReplacementCharacters) {
  std::string out;
  // A lone surrogate and a pair: one '?' and a four-byte character.
  ASSERT_TRUE(WideToAnsi(std::u16string(u"a") + char16_t(0xD800) + u"b\U0001F600", kCodePageUtf8, &out));
  EXPECT_EQ(out, "a?b\xF0\x9F\x98\x80");
  ASSERT_TRUE(WideToAnsi(std::u16string(u"\U0001F600x"), 1252, &out));
  EXPECT_EQ(out, "?x") << "a pair is one character";
  std::u16string wide;
  ASSERT_TRUE(AnsiToWide("a\xFF" "b", kCodePageUtf8, &wide));
  EXPECT_EQ(wide, u"a\uFFFDb");
  ASSERT_TRUE(AnsiToWide("\x82", 932, &wide)) << "a lead byte cut off at the end";
  EXPECT_EQ(wide, u"\uFFFD");
  EXPECT_FALSE(WideToAnsi(u"x", 99999, &out));
  EXPECT_TRUE(out.empty());
}

// ASCII text comes out byte for byte in every page that holds ASCII, both
// ways; the rest of the text still goes through the page.
TEST(CodePage, AsciiTextIsItsOwnBytesInThePagesThatHoldIt) {
  std::string ascii;
  std::u16string wide_ascii;
  for (int c = 0; c < 0x80; ++c) {
    ascii.push_back(static_cast<char>(c));
    wide_ascii.push_back(static_cast<char16_t>(c));
  }
  struct Case {
    std::uint32_t code_page;
    std::u16string text;
    std::string bytes;
  };
  const Case cases[] = {
      {kCodePageUtf8, u"a\u00E9", "a\xC3\xA9"}, {437, u"a\u00E9", "a\x82"},  {850, u"a\u00E9", "a\x82"},
      {874, u"a\u0E01", "a\xA1"},               {932, u"a\uFF8F", "a\xCF"},  {936, u"a\u4E2D", "a\xD6\xD0"},
      {949, u"a\uAC00", "a\xB0\xA1"},           {950, u"a\u4E2D", "a\xA4\xA4"}, {1250, u"a\u0160", "a\x8A"},
      {1251, u"a\u0416", "a\xC6"},              {1252, u"a\u00E9", "a\xE9"}, {1253, u"a\u03A9", "a\xD9"},
      {1254, u"a\u011F", "a\xF0"},              {1255, u"a\u05D0", "a\xE0"}, {1256, u"a\u0627", "a\xC7"},
      {1257, u"a\u0160", "a\xD0"},              {1258, u"a\u20AB", "a\xFE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code_page);
    std::string out;
    std::u16string wide;
    ASSERT_TRUE(WideToAnsi(wide_ascii, c.code_page, &out));
    EXPECT_EQ(out, ascii);
    ASSERT_TRUE(AnsiToWide(ascii, c.code_page, &wide));
    EXPECT_EQ(wide, wide_ascii);
    ASSERT_TRUE(WideToAnsi(c.text, c.code_page, &out));
    EXPECT_EQ(out, c.bytes);
    ASSERT_TRUE(AnsiToWide(c.bytes, c.code_page, &wide));
    EXPECT_EQ(wide, c.text);
  }
  std::string out;
  EXPECT_FALSE(WideToAnsi(u"plain", 99999, &out)) << "a page iconv does not know, even for ASCII";
  std::u16string wide;
  EXPECT_FALSE(AnsiToWide("plain", 99999, &wide));
}

TEST(CodePage, LeadBytesOfTheDoubleBytePages) {
  const struct {
    std::uint32_t code_page;
    unsigned char byte;
    bool lead;
  } cases[] = {
      {932, 0x80, false}, {932, 0x81, true},  {932, 0x9F, true},  {932, 0xA0, false}, {932, 0xB1, false},
      {932, 0xDF, false}, {932, 0xE0, true},  {932, 0xFC, true},  {932, 0xFD, false}, {932, 0x5B, false},
      {936, 0x80, false}, {936, 0x81, true},  {936, 0xFE, true},  {936, 0xFF, false}, {949, 0xB0, true},
      {950, 0xA4, true},  {950, 0x7F, false}, {65001, 0xE3, false}, {65001, 0x81, false}, {1252, 0x81, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDbcsLeadByte(c.code_page, c.byte), c.lead) << c.code_page << " " << +c.byte;
}

TEST(CodePage, CharNextStepsOverPairs) {
  test::TempRoot root;
  // A Shift JIS kanji whose trail byte is '[' (0x5B), a lead byte before
  // the NUL, and plain bytes.
  const char text[] = "\x88\x5B" "a" "\x82";
  EXPECT_EQ(CharNextA(932, text), text + 2);
  EXPECT_EQ(CharNextA(932, text + 2), text + 3);
  EXPECT_EQ(CharNextA(932, text + 3), text + 4) << "a lead byte before the NUL is one byte";
  EXPECT_EQ(CharNextA(932, text + 4), text + 4);
  EXPECT_EQ(CharNextA(65001, text), text + 1);
  EXPECT_EQ(CharNextA(text), text + 1) << "the system page is UTF-8 without the registry value";
  SetAcp(u"932");
  EXPECT_EQ(CharNextA(text), text + 2);
  EXPECT_TRUE(IsDbcsLeadByte(0x88));
}

}  // namespace
}  // namespace zel
