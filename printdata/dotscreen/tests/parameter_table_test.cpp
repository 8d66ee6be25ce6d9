/*
 * Builds small halftone parameter tables as text, parses them with a set of selectors and checks
 * the block filled in or the error code returned. The selectors give media, halftone method and
 * document as indices into the name lists that Table() puts after the rows, so an index has to
 * become a name before a row can match. The failure cases start from one good table and change a
 * single part of it or a single selector.
 */
#include "printdata/dotscreen/tables/parameter_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zel::dotscreen {
namespace {

const std::string kColumns =
    "CMM-ID cLUT-ID eCnv-ID csMat-ID INK-ID cSMB-ID mSMB-ID ubec_dither ubec_extbl ubec_vinfo ubec_tmp "
    "HT-ID Halftone media H-RES V-RES DocType subType OUT_BIT ink_set cDbG0 cDbG255 mDbg0 mDbg255 GRID Micro\n";

std::string Table(const std::string& columns, const std::string& rows, const std::string& media_list) {
  return "Halftone parameters\r\n//521 fmt\r\nflags\r\n" + columns + rows +
         "/ end of rows\n"
         "NO-HT ED DA DB\n" + media_list +
         "\nTEXT GRAPH CAD CHART DRAFT MONO PHOTO\nPHOTO\n";
}

// The blank line must be skipped, and the text after '@' must not become fields: record 420 has 4
// fields before the mark and 22 on the next line, which makes the 26 of the header.
const std::string kRows =
    "410 0 0 -1 410 210 211 666 0 695 0 1 DB RC_PAPER 720 720 PHOTO 0 2 4 0 0 0 0 17 MW4\n"
    "\n"
    "411 0 0 -1 411 211 220 669 0 695 0 1 DB RC_PAPER 1440 1440 PHOTO 0 2 4 0 0 0 0 17 MW8\n"
    "420 0 0 -1 @ continued on the next line\n"
    "   420 220 221 666 0 695 0 5 DB MATTE 720 720 PHOTO 0 2 1-2 0 0 0 0 17 MW4\n";
// With no leading number the names count from 0, so RC_PAPER is media 2 and MATTE is media 3.
const std::string kMedia = "PLAIN FINE RC_PAPER MATTE";

int Parse(const std::string& table, const ParameterSelectors& s, ParameterBlock* block) {
  return ParseParameterTable(reinterpret_cast<const std::uint8_t*>(table.data()), table.size(), s, block);
}

// The fixed values fit kRows: 6 is the place of PHOTO in the document list and 3 that of DB in the
// halftone list, both counted from 0.
ParameterSelectors Selectors(std::int32_t media, std::int32_t h, std::int32_t v) {
  return ParameterSelectors{0, media, 6, 3, 4, h, v, 2};
}

TEST(ParameterTable, SelectsTheFirstMatchingRow) {
  const std::string table = Table(kColumns, kRows, kMedia);
  ParameterBlock block;
  ASSERT_EQ(Parse(table, Selectors(2, 720, 720), &block), 0);
  EXPECT_EQ(block.row_key, 410);
  EXPECT_EQ(block.halftone_table, 1);
  EXPECT_EQ(block.ink_table, 410);
  EXPECT_EQ(block.smb_table, 210);
  EXPECT_EQ(block.fourth_column, -1);
  EXPECT_EQ(block.source_profile, -1);
  EXPECT_EQ(block.screen_selection, 666);
  EXPECT_EQ(block.start_offsets, 695);
  EXPECT_STREQ(block.ink_set, "4");
  EXPECT_STREQ(block.micro, "MW4");
  EXPECT_EQ(BlackCode(block), 4u);
  ASSERT_EQ(Parse(table, Selectors(2, 1440, 1440), &block), 0);
  EXPECT_EQ(block.row_key, 411);
  ASSERT_EQ(Parse(table, Selectors(3, 720, 720), &block), 0);
  EXPECT_EQ(block.row_key, 420);  // its record went on after an '@'
  EXPECT_EQ(block.smb_table, 220);
  EXPECT_STREQ(block.ink_set, "1-2");
  EXPECT_EQ(BlackCode(block), 1u);
  EXPECT_EQ(Parse(table, Selectors(2, 720, 1440), &block), kParameterRowMissing);
  EXPECT_EQ(Parse(table, Selectors(9, 720, 720), &block), kParameterRowMissing);  // no media name
}

// Ink set code 0 takes smb_table from mSMB-ID (211), where code 4 took it from cSMB-ID (210).
// Document 0 would be TEXT, which no row has, so a match shows that PHOTO came from the last line
// of the table.
TEST(ParameterTable, InkSetZeroTakesTheMonochromeColumnAndDefaultDocument) {
  const std::string table = Table(kColumns, kRows, kMedia);
  ParameterSelectors s = Selectors(2, 720, 720);
  s.ink_set_code = 0;
  s.document_type = 0;  // ignored: the default record names the document
  ParameterBlock block;
  ASSERT_EQ(Parse(table, s, &block), 0);
  EXPECT_EQ(block.smb_table, 211);
}

TEST(ParameterTable, MediaListWithABase) {
  // A leading number is the index of the first name: RC_PAPER becomes 3 and MATTE 4, which leaves
  // media 2 without a name.
  const std::string table = Table(kColumns, kRows, "3 RC_PAPER MATTE");
  ParameterBlock block;
  ASSERT_EQ(Parse(table, Selectors(3, 720, 720), &block), 0);
  EXPECT_EQ(block.row_key, 410);
  EXPECT_EQ(Parse(table, Selectors(2, 720, 720), &block), kParameterRowMissing);
}

// Absent number columns come back as -1 and absent text as an empty string. The row still matches
// although the selectors ask for ink set 4, because there is no ink_set column to compare.
TEST(ParameterTable, OptionalColumnsAbsent) {
  const std::string columns =
      "CMM-ID cLUT-ID eCnv-ID csMat-ID srcProf-ID INK-ID SMB-ID bSMB-ID HT-ID Halftone media H-RES V-RES DocType "
      "subType OUT_BIT cDbG0 cDbG255 mDbg0 mDbg255 GRID Micro\n";
  const std::string rows = "410 0 0 -1 -1 410 210 0 0 DB RC_PAPER 720 720 PHOTO 0 2 0 0 0 0 17 MW\n";
  ParameterBlock block;
  ASSERT_EQ(Parse(Table(columns, rows, kMedia), Selectors(2, 720, 720), &block), 0);
  EXPECT_EQ(block.halftone_table, -1);  // 0 stands for none
  EXPECT_EQ(block.smb_table, 210);
  EXPECT_EQ(block.screen_selection, -1);
  EXPECT_EQ(block.ubec_extbl, -1);
  EXPECT_EQ(block.start_offsets, -1);
  EXPECT_EQ(block.ubec_tmp, -1);
  EXPECT_STREQ(block.ink_set, "");
  EXPECT_EQ(BlackCode(block), 0u);
}

// In "1-2" the minus sets the sign although a digit came first, and the digits go on, giving -12.
// Another character ends the number: "12x5" keeps 12, and "x12" ends before its first digit, so 0.
TEST(ParameterTable, NumbersOfTheTable) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {{"410", 410}, {"-1", -1}, {"1-2", -12}, {"12x5", 12}, {"x12", 0}, {"", 0}, {"-", 0}};
  for (const auto& c : cases) EXPECT_EQ(TableNumber(c.text, std::strlen(c.text)), c.value) << c.text;
}

TEST(ParameterTable, MalformedTablesAndRows) {
  ParameterBlock block;
  const ParameterSelectors s = Selectors(2, 720, 720);
  std::string table = Table(kColumns, kRows, kMedia);
  struct Case {
    const char* what;
    std::string table;
    int code;
  };
  // Changes the first place where the text occurs, on a copy of the good table. The text must
  // occur, or find returns npos and replace throws std::out_of_range.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string t = table;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  // A row with key 0 or with 5 in the fourth column is passed over, so the search ends with
  // kParameterRowMissing. A row with too few fields fails the whole table, even though the
  // matching row comes after it.
  const Case cases[] = {
      {"no comment mark", replace("//521", "521"), kParameterTableMalformed},
      {"format below 500", replace("//521", "//499"), kParameterTableMalformed},
      {"format starting below 3", replace("//521", "//2000"), kParameterTableMalformed},
      {"match columns out of order", replace("H-RES V-RES", "V-RES H-RES"), kParameterTableMalformed},
      {"ink_set not after OUT_BIT", replace("OUT_BIT ink_set", "ink_set OUT_BIT"), kParameterTableMalformed},
      {"mSMB not after cSMB", replace("cSMB-ID mSMB-ID", "mSMB-ID cSMB-ID"), kParameterTableMalformed},
      {"no dot-size column", replace("cSMB-ID mSMB-ID", "xSMB-ID ySMB-ID"), kParameterTableMalformed},
      {"ubec group broken", replace("ubec_vinfo ubec_tmp", "ubec_tmp ubec_vinfo"), kParameterTableMalformed},
      {"text of 16 characters", replace("MW4\n", "MW4567890123456A\n"), kParameterTableMalformed},
      {"row key 0", replace("410 0 0 -1 410", "0 0 0 -1 410"), kParameterRowMissing},
      {"fourth column set", replace("410 0 0 -1 410", "410 0 0 5 410"), kParameterRowMissing},
      {"no end of rows", table.substr(0, table.find("/ end")), kParameterTableMalformed},
      {"row too short", replace("410 0 0 -1 410 210", "9\n410 0 0 -1 410 210"), kParameterTableMalformed},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.table, s, &block), c.code) << c.what;
  // These values are refused as malformed, unlike media 9 above, which is accepted but has no
  // name. Each copy starts again from s, so one selector alone is wrong.
  ParameterSelectors out_of_range = s;
  out_of_range.media_index = 256;
  EXPECT_EQ(Parse(table, out_of_range, &block), kParameterTableMalformed);
  out_of_range = s;
  out_of_range.halftone_method = 12;
  EXPECT_EQ(Parse(table, out_of_range, &block), kParameterTableMalformed);
  out_of_range = s;
  out_of_range.document_type = 24;
  EXPECT_EQ(Parse(table, out_of_range, &block), kParameterTableMalformed);
}

}  // namespace
}  // namespace zel::dotscreen
