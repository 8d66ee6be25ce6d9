// The identification of a chart page: chart code, S0, the packed numbers,
// the octal and patch digits, the patch colours and the title.
#include "calibration/chartmaker/chart_id.h"

#include <gtest/gtest.h>

#include <string>

#include "calibration/datafiles/printer_base_info.h"
#include "platform/text.h"

namespace zel::chart {
namespace {

// Checks how a chart request becomes the strings, numbers and colours of an identification.
// Request fixes the chart fields, so only device, serial, preset and page vary between cases.
// Identify runs MakeCode, ComposeIdentification and PackIdentification in that order, because the
// second needs the chart code and the third needs the identification the second filled in. The
// tests compare the packed result directly, or pass it on to ChartTitle and IdentificationColours.
NCBChartRequest Request(const char16_t* device, const char16_t* serial, const char16_t* preset, uint16_t page = 1) {
  NCBChartRequest r{};
  r.ChartInfo.ChartType = 0;
  r.ChartInfo.ChartVariant = 3;
  r.ChartInfo.ChartSubVariant = 1;
  r.ChartInfo.ChartKind = 3;
  r.ChartInfo.ResolutionX = r.ChartInfo.ResolutionY = 720;
  U16Copy(r.ChartInfo.DeviceName, 64, device);
  r.ChartInfo.PageNumber = page;
  r.ChartInfo.Copies = 1;
  U16Copy(r.PrinterSerial, 33, serial);
  U16Copy(r.PresetId, 32, preset);
  return r;
}

// The chart code of the request, then the identification built from it.
int Identify(const NCBChartRequest& r, ChartIdentification* id) {
  CHeronPBInfo info;
  char16_t code[kIdChars] = {};
  if (info.MakeCode(&r.ChartInfo, code, kIdChars) != 0) return -3;
  int rc = ComposeIdentification(code, r, id);
  return rc != 0 ? rc : PackIdentification(id);
}

TEST(ChartIdentification, Examples) {
  struct Case {
    const char16_t *serial, *preset;
    const char16_t* s0;
    int n1, n2, n3;
    const char16_t *s2, *s3;
  };
  // S0 is the seven characters of the chart code, the preset and the last six characters of the
  // serial. P001 packs to 15 * 1000 + 1 = 15001, as A counts 0 and P 15. S2 writes n1, n2 and n3
  // in octal with 5, 5 and 7 digits: 05361, 35231, 1243116. Each S3 digit after the first is the
  // S2 digit plus the previous S3 digit plus 1, modulo 10: 5 + 0 + 1 = 6, then 3 + 6 + 1 = 10
  // gives 0.
  const Case cases[] = {
      {u"SN345678", u"P001", u"3310111P001345678", 2801, 15001, 345678, u"05361352311243116", u"06079392680382463"},
      {u"ABXYZ9K7", u"A123", u"3310111A123XYZ9K7", 2801, 123, 359207, u"05361001731275447", u"06079013157084942"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.preset));
    ChartIdentification id;
    ASSERT_EQ(Identify(Request(u"i1", c.serial, c.preset), &id), 0);
    EXPECT_EQ(std::u16string(id.s0), c.s0);
    EXPECT_EQ(id.n1, c.n1);
    EXPECT_EQ(id.n2, c.n2);
    EXPECT_EQ(id.n3, c.n3);
    EXPECT_EQ(std::u16string(id.s3), c.s3);
    EXPECT_EQ(std::u16string(id.s2), c.s2);
    EXPECT_EQ(ChartTitle(3, id), u"CalibChart 3310111");
  }
  ChartIdentification id;
  // Six characters are the shortest serial that passes; Refusals tries five.
  ASSERT_EQ(Identify(Request(u"i1", u"345678", u"P001"), &id), 0);
  EXPECT_EQ(ChartTitle(2, id), u"BaseChart 3310111");
  EXPECT_EQ(ChartTitle(1, id), u"GradChart 3310111");
  EXPECT_EQ(ChartTitle(4, id), u"CheckChart 3310111");
}

TEST(ChartIdentification, Refusals) {
  struct Case {
    const char* name;
    const char16_t *serial, *preset;
    uint16_t page;
  };
  const Case cases[] = {
      {"hexadecimal preset", u"SN345678", u"P00a", 1}, {"lower-case preset", u"SN345678", u"p001", 1},
      {"five-character serial", u"45678", u"P001", 1}, {"lower case in the serial", u"SN34567a", u"P001", 1},
      {"page 10", u"SN345678", u"P001", 10},           {"page 0", u"SN345678", u"P001", 0},
      {"five-character preset", u"SN345678", u"P0011", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChartIdentification id;
    EXPECT_EQ(Identify(Request(u"i1", c.serial, c.preset, c.page), &id), -3);
  }
}

TEST(ChartIdentification, PatchColoursFromTheDutyEntries) {
  ChartIdentification id;
  ASSERT_EQ(Identify(Request(u"i1", u"SN345678", u"P001"), &id), 0);  // S3 06079392680382463
  std::vector<TiffDuty> duty;
  // Fractions are cut toward zero, not rounded: digit 6 has 60.9, 7.5 and -2.7 and must give 60, 7
  // and -2.
  for (int d = 0; d < 10; ++d) duty.push_back({d * 10.0 + 0.9, d + 1.5, -2.7, 255.0, 1, 2, 3});
  int32_t table[kIdPatches][16];
  ASSERT_EQ(IdentificationColours(id, duty, table), 0);
  EXPECT_EQ(table[0][0], 0);  // digit 0
  EXPECT_EQ(table[1][0], 60);  // digit 6
  EXPECT_EQ(table[1][1], 7);
  EXPECT_EQ(table[1][2], -2);
  EXPECT_EQ(table[1][3], 255);
  // The entry's fifth value is 1, yet the fifth column of the table stays 0.
  EXPECT_EQ(table[1][4], 0);
  EXPECT_EQ(table[4][0], 90);  // digit 9
  // Digits 8 and 9 have no colour when [Duty] ends after Num7.
  duty.resize(8);
  EXPECT_EQ(IdentificationColours(id, duty, table), -3);
  // S3 of A000 with serial 000000 is 06079012345678901.
  ChartIdentification low;
  ASSERT_EQ(Identify(Request(u"i1", u"SN000000", u"A000"), &low), 0);
  EXPECT_EQ(std::u16string(low.s3), u"06079012345678901");
  EXPECT_EQ(IdentificationColours(low, duty, table), -3);
  duty.resize(10);
  EXPECT_EQ(IdentificationColours(low, duty, table), 0);
}

}  // namespace
}  // namespace zel::chart
