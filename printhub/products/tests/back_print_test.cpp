/*
 * Checks the back-print encoder byte by byte, without a printer. The expected lines show its
 * scheme: a line with text opens with nine bytes that select character table, size and
 * international set, and later commands appear between the characters where table or size changes.
 * The Encode and Expand helpers run the encoder and check what holds for every case, so the tests
 * compare results only. The last test covers the command record built on top of it.
 */
#include "printhub/products/back_print.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Encoded {
  int rc;
  Bytes line[2];
};

Encoded Encode(const std::u16string& text, std::int32_t page = 1, std::int32_t intl = 0) {
  // One encoder serves all calls, so state left over from an earlier text would show up as wrong
  // bytes in a later case.
  static CBackPrint encoder;
  char buf[2][CBackPrint::kLineBufferSize];
  char* lines[2] = {buf[0], buf[1]};
  // The lengths start at 99 so that an expected length of 0 proves the encoder wrote it.
  std::uint32_t lengths[2] = {99, 99};
  BackPrintInput in{text.c_str(), intl, page, 2, CBackPrint::kLineBufferSize, lengths, lines};
  Encoded out{encoder.Encode(&in), {}};
  for (int i = 0; i < 2; ++i) {
    out.line[i].assign(buf[i], buf[i] + lengths[i]);
    // The terminator follows the counted bytes and is not part of the length.
    EXPECT_EQ(buf[i][lengths[i]], '\0');
  }
  return out;
}

std::u16string Expand(std::int32_t page, const std::u16string& text) {
  std::u16string out;
  EXPECT_EQ(CBackPrint::ExpandMacro(page, text, &out), 0);
  return out;
}

TEST(BackPrint, PageNumberMacro) {
  struct {
    std::int32_t page;
    const char16_t* text;
    const char16_t* expanded;
  } const cases[] = {
      {7, u"P%n", u"P7"},     {1005, u"%n", u"05"}, {1050, u"%n", u"050"}, {1234, u"%n", u"234"},
      {7, u"100%%", u"100%"}, {7, u"a%xb", u"axb"},  {7, u"end%", u"end"},  {123456, u"%n", u"456"},
  };
  // Long page numbers keep at most their last three digits: 1234 gives 234, and 1005 gives 05. A
  // doubled percent sign gives one, while a percent sign before an unknown letter or at the end is
  // dropped.
  for (const auto& c : cases) EXPECT_EQ(Expand(c.page, c.text), c.expanded) << c.page;
  // The work text holds 239 characters.
  EXPECT_EQ(Expand(1, std::u16string(300, u'x')).size(), 239u);
}

TEST(BackPrint, CharactersBecomeTheirCommands) {
  struct {
    const char* name;
    std::u16string text;
    Bytes first;
  } const cases[] = {
      {"ascii needs one prefix", u"AB", {0x1B, 0x74, 0, 0x1D, 0x21, 0, 0x1B, 0x52, 0, 0x41, 0x42}},
      {"half-width katakana changes table", u"A\uFF71", {0x1B, 0x74, 0, 0x1D, 0x21, 0, 0x1B, 0x52, 0, 0x41, 0x1B, 0x74,
                                                          1, 0xB1}},
      {"full-width letter doubles", u"A\uFF21", {0x1B, 0x74, 0, 0x1D, 0x21, 0, 0x1B, 0x52, 0, 0x41, 0x1D, 0x21, 16,
                                                  0x41}},
      {"full-width katakana", u"\u30A2", {0x1B, 0x74, 1, 0x1D, 0x21, 16, 0x1B, 0x52, 0, 0xB1}},
      {"unknown first", u"\u4E00", {0x1B, 0x74, 0, 0x1D, 0x21, 0, 0x1B, 0x52, 0, 0x20}},
      {"unknown later", u"A\u4E00", {0x1B, 0x74, 0, 0x1D, 0x21, 0, 0x1B, 0x52, 0, 0x41, 0x1D, 0x21, 0, 0x20}},
      {"code page 850", u"\u00C0", {0x1B, 0x74, 2, 0x1D, 0x21, 0, 0x1B, 0x52, 0, 0xB7}},
      {"code page 437", u"\u00E9", {0x1B, 0x74, 0, 0x1D, 0x21, 0, 0x1B, 0x52, 0, 0x82}},
      {"later arrow row wins", u"\u2192", {0x1B, 0x74, 254, 0x1D, 0x21, 16, 0x1B, 0x52, 0, 0x81}},
      {"greek", u"\u03B5", {0x1B, 0x74, 0, 0x1D, 0x21, 16, 0x1B, 0x52, 0, 0xEE}},
  };
  // For A followed by half-width katakana only the table changes, so 1B 74 1 is inserted before
  // B1. A full-width letter keeps the byte of its plain form and gets size 16 instead. A character
  // the encoder does not know becomes a space, 0x20.
  for (const auto& c : cases) {
    Encoded e = Encode(c.text);
    EXPECT_EQ(e.rc, 0) << c.name;
    EXPECT_EQ(e.line[0], c.first) << c.name;
  }
  // The international set goes into the ninth byte of the prefix and changes nothing else.
  Encoded intl = Encode(u"A", 1, 8);
  EXPECT_EQ(intl.line[0], (Bytes{0x1B, 0x74, 0, 0x1D, 0x21, 0, 0x1B, 0x52, 8, 0x41}));
}

TEST(BackPrint, LinesAreCutAtFortyColumnsAndTheSecondStartsAfresh) {
  // A line without text gets no prefix either.
  Encoded empty = Encode(u"\n");
  EXPECT_TRUE(empty.line[0].empty());
  EXPECT_TRUE(empty.line[1].empty());

  Encoded e = Encode(std::u16string(45, u'A') + u"\n" + u"B");
  // Nine prefix bytes and 40 letters; the other five are dropped, not carried into the second
  // line.
  EXPECT_EQ(e.line[0].size(), 9u + 40u);
  EXPECT_EQ(e.line[1], (Bytes{0x1B, 0x74, 0, 0x1D, 0x21, 0, 0x1B, 0x52, 0, 0x42}));
  Encoded wide = Encode(std::u16string(25, u'\uFF21'));
  // A full-width letter takes two columns but one byte, so 20 of the 25 fit.
  EXPECT_EQ(wide.line[0].size(), 9u + 20u);
  // Mixed tables stay within the 401-byte buffer.
  std::u16string mixed;
  // Alternating tables force a table command before each character after the first: 40 columns
  // need 9 + 1 + 39 * 4 = 166 bytes.
  for (int i = 0; i < 60; ++i) mixed += (i % 2) ? u'\uFF71' : u'\u00C0';
  Encoded m = Encode(mixed + u"\n" + mixed + u"\n" + mixed);
  EXPECT_LE(m.line[0].size(), 400u);
  EXPECT_LE(m.line[1].size(), 400u);
}

TEST(BackPrint, TheTableHoldsEveryGroup) {
  // The exact count catches a row lost or added by an edit of the table.
  EXPECT_EQ(CBackPrint::TableSize(), 405u);
  CBackPrint encoder;
  EXPECT_EQ(encoder.Find(u'\u30F3')->byte, 0xDD);
  EXPECT_EQ(encoder.Find(u'\u3001')->byte, 0xA4);
  // A character without a row gives null, so callers must test the result before using it.
  EXPECT_EQ(encoder.Find(u'\u30EE'), nullptr);
  EXPECT_EQ(encoder.Find(u'\u00BB')->byte, 0xAF);
  EXPECT_EQ(encoder.Find(u'\u00C7')->byte, 0x80);
}

TEST(BackPrint, CommandRecordForThePage) {
  CBackPrint encoder;
  CVPDATA* data = CreateBackprintCommand(encoder, true, 12, u"No.%n", u"");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->version, 1);
  EXPECT_EQ(data->data_num, 2);
  // The record's length includes the nine prefix bytes, which are skipped here to compare the text
  // alone.
  EXPECT_EQ(std::string(data->lpszCvpString[0] + 9, data->data_length[0] - 9), "No.12");
  EXPECT_EQ(data->data_length[1], 0u);
  DestroyBackprintInfoMemory(data);
  // With back print switched off there is still a record to destroy, but its lines are empty
  // whatever the texts say.
  CVPDATA* off = CreateBackprintCommand(encoder, false, 1, u"x", u"y");
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(off->data_length[0], 0u);
  DestroyBackprintInfoMemory(off);
  DestroyBackprintInfoMemory(nullptr);
  // A zeroed input has neither text nor buffers and is refused like a null pointer.
  BackPrintInput bad{};
  EXPECT_EQ(encoder.Encode(nullptr), -1004);
  EXPECT_EQ(encoder.Encode(&bad), -1004);
}

}  // namespace
