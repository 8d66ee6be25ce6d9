// The head data converter: good IDs parse into their fields; each broken
// field gives its status and the index of its head.
#include "printhub/maintenance/head_data_convert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/text.h"

namespace {

// Table C's symbol of a check value (1 to 34).
char CheckSymbol(unsigned value) {
  if (value <= 8) return static_cast<char>('A' + value - 1);
  if (value <= 13) return static_cast<char>('J' + value - 9);
  if (value <= 24) return static_cast<char>('P' + value - 14);
  return static_cast<char>('0' + value - 25);
}

// Table A's value of a symbol the tests use.
unsigned TableA(char c) {
  if (c >= 'A' && c <= 'H') return 82 + (c - 'A');
  if (c >= 'J' && c <= 'N') return 90 + (c - 'J');
  if (c >= 'P' && c <= 'Z') return 95 + (c - 'P');
  if (c >= '0' && c <= '9') return 106 + (c - '0');
  return std::string("%*+-$:").find(c) + 116;
}
unsigned TableB(char c) { return TableA(c) - 82; }

unsigned Hex(const std::string& pair) { return static_cast<unsigned>(std::stoul(pair, nullptr, 16)); }

// A head ID with a right check symbol: voltages as 8 hexadecimal digits,
// colour adjustments as 4 symbols, then frequency response and Tc rank.
std::string HeadID(const std::string& voltages, const std::string& colours, char frequency, char tc) {
  const unsigned bytes[12] = {3,
                              Hex(voltages.substr(0, 2)),
                              Hex(voltages.substr(2, 2)),
                              Hex(voltages.substr(4, 2)),
                              Hex(voltages.substr(6, 2)),
                              TableA(colours[0]),
                              TableA(colours[1]),
                              TableA(colours[2]),
                              TableA(colours[3]),
                              TableA(frequency),
                              TableB(tc),
                              2};
  unsigned sum = 0;
  for (unsigned k = 1; k <= 12; ++k) sum += bytes[k - 1] * k;
  return "3" + voltages + colours + frequency + tc + "2" + CheckSymbol(31 - sum % 31);
}

std::string SixHeads() {
  return HeadID("0A1B2C3D", "ABCD", 'E', 'F') + HeadID("ff00a0b1", "%*+-", '$', 'Z') +
         HeadID("12345678", "9JNP", ':', '0') + HeadID("00000000", "0000", '0', '9') +
         HeadID("FFFFFFFF", "ZZZZ", 'Z', 'Z') + HeadID("7F7F7F7F", "HJKL", 'M', 'N');
}

int Convert(const std::string& text, std::vector<CZELHeadData>* out = nullptr, int* index = nullptr) {
  CZELHeadDataConvert converter;
  const int status = converter.Convert(6, zel::ToUtf16(text), out);
  EXPECT_EQ(converter.GetStatus(), status);
  if (index) *index = converter.GetErrorIndex();
  return status;
}

TEST(HeadDataConvert, SixGoodHeadsParseIntoTheirFields) {
  std::vector<CZELHeadData> heads;
  int index = 0;
  ASSERT_EQ(Convert(SixHeads() + "trailing text is not read", &heads, &index), eHDC_OK);
  EXPECT_EQ(index, -1);
  ASSERT_EQ(heads.size(), 6u);
  EXPECT_EQ(heads[0].maker, 3);
  EXPECT_EQ(heads[0].properVoltage[0], 0x0A);
  EXPECT_EQ(heads[0].properVoltage[3], 0x3D);
  EXPECT_EQ(heads[0].colorAdjust[0], 82);
  EXPECT_EQ(heads[0].frequencyResponse, 86);
  EXPECT_EQ(heads[0].tcRank, 5);
  EXPECT_EQ(heads[0].machine, 2);
  // Lower-case hexadecimal digits and the six signs of table A.
  EXPECT_EQ(heads[1].properVoltage[0], 0xFF);
  EXPECT_EQ(heads[1].properVoltage[2], 0xA0);
  EXPECT_EQ(heads[1].colorAdjust[0], 116);
  EXPECT_EQ(heads[1].colorAdjust[3], 119);
  EXPECT_EQ(heads[1].frequencyResponse, 120);
  EXPECT_EQ(heads[2].frequencyResponse, 121);
  EXPECT_EQ(heads[3].tcRank, 33);
  EXPECT_EQ(heads[4].tcRank, 23);
}

TEST(HeadDataConvert, EachBrokenFieldGivesItsStatusAndHead) {
  struct Case {
    const char* what;
    std::size_t head;
    std::size_t position;
    char replacement;
    int status;
  };
  const Case cases[] = {
      {"maker 4", 0, 0, '4', eHDC_Maker},
      {"voltage G", 2, 3, 'G', eHDC_ProperVoltage},
      {"voltage blank", 1, 8, ' ', eHDC_ProperVoltage},
      {"colour I", 3, 9, 'I', eHDC_ColorAdjust},
      {"colour O", 5, 12, 'O', eHDC_ColorAdjust},
      {"colour lower case", 4, 10, 'a', eHDC_ColorAdjust},
      {"frequency I", 1, 13, 'I', eHDC_FrequencyResponse},
      {"Tc rank sign", 2, 14, '%', eHDC_TcRank},
      {"Tc rank O", 0, 14, 'O', eHDC_TcRank},
      {"machine 3", 4, 15, '3', eHDC_Machine},
      {"check I", 5, 16, 'I', eHDC_CheckID},
      {"check sign", 1, 16, '*', eHDC_CheckID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = SixHeads();
    text[17 * c.head + c.position] = c.replacement;
    std::vector<CZELHeadData> heads(2);
    int index = -1;
    EXPECT_EQ(Convert(text, &heads, &index), c.status);
    EXPECT_EQ(index, static_cast<int>(c.head));
    EXPECT_EQ(heads.size(), 2u);  // left as it was
  }
}

TEST(HeadDataConvert, AWrongCheckSymbolFailsTheSum) {
  std::string text = SixHeads();
  char& check = text[17 * 3 + 16];
  check = check == 'A' ? 'B' : 'A';
  int index = -1;
  EXPECT_EQ(Convert(text, nullptr, &index), eHDC_CheckSum);
  EXPECT_EQ(index, 3);
}

TEST(HeadDataConvert, ASumDivisibleBy31NeedsTheCheckValue31) {
  // Voltage 0 weighs 2: one of its first 31 values makes the sum a multiple.
  for (unsigned v = 0; v < 31; ++v) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", v);
    std::string id = HeadID(std::string(pair) + "000000", "AAAA", 'A', 'A');
    if (id[16] != '6') continue;
    std::string text;
    for (int i = 0; i < 6; ++i) text += id;
    EXPECT_EQ(Convert(text), eHDC_OK);
    text[16] = 'A';
    EXPECT_EQ(Convert(text), eHDC_CheckSum);
    return;
  }
  FAIL() << "no voltage gave a sum divisible by 31";
}

TEST(HeadDataConvert, TheLengthIsCheckedBeforeAnyField) {
  const std::string text = SixHeads();
  int index = 0;
  EXPECT_EQ(Convert(text.substr(0, 101), nullptr, &index), eHDC_DataLength);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(Convert("4"), eHDC_DataLength);
  EXPECT_EQ(Convert(""), eHDC_DataLength);
  EXPECT_EQ(Convert(text.substr(0, 102)), eHDC_OK);
  CZELHeadDataConvert converter;
  EXPECT_EQ(converter.Convert(-1, u"", nullptr), eHDC_DataLength);
  EXPECT_EQ(converter.Convert(0, u"", nullptr), eHDC_OK);
}

TEST(HeadDataConvert, StatusTextsAreCutToTheBuffer) {
  CZELHeadDataConvert converter;
  char16_t buffer[64];
  converter.GetStatusText(buffer, std::size(buffer));
  EXPECT_EQ(std::u16string(buffer), u"Successful Completion.");
  converter.Convert(6, u"short", nullptr);
  converter.GetStatusText(buffer, std::size(buffer));
  EXPECT_EQ(std::u16string(buffer), u"Data Lenght Error.");
  converter.GetStatusText(buffer, 5);
  EXPECT_EQ(std::u16string(buffer), u"Data");
  const char* texts[] = {"Successful Completion.", "Data Lenght Error.",         "Maker Data Error.",
                         "Proper Voltage Data Error.", "Color Adjust Data Error.", "Frequency Response Data Error.",
                         "Tc Rank Data Error.",    "Machine Data Error.",        "Check ID Error.",
                         "Check Sum Error."};
  for (int status = 0; status < 10; ++status) EXPECT_STREQ(CZELHeadDataConvert::StatusText(status), texts[status]);
}

}  // namespace
