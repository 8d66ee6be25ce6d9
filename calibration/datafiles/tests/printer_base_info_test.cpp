/*
 * Checks the fixed data that CHeronPBInfo supplies for a printer: inks, channel order, file names
 * for each instrument, solid ink colours and chart codes. Info builds a chart description and Code
 * turns it into text with MakeCode; other tests parse codes back into descriptions. Most refusals
 * answer -3, while the count methods answer 0. The last test shows what the base class does by
 * itself.
 */
#include "calibration/datafiles/printer_base_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/text.h"

namespace {

// ChartType is no parameter and stays 0, the value that the accepted codes are built with.
NCBChartInfo Info(std::uint16_t kind, std::uint16_t variant, std::uint16_t sub, const char* device, std::uint16_t x,
                  std::uint16_t y, std::uint16_t page) {
  NCBChartInfo info{};
  info.ChartKind = kind;
  info.ChartVariant = variant;
  info.ChartSubVariant = sub;
  zel::U16Copy(info.DeviceName, 64, zel::ToUtf16(device));
  info.ResolutionX = x;
  info.ResolutionY = y;
  info.PageNumber = page;
  return info;
}

// The buffer starts zeroed, so a refused description yields an empty string unless MakeCode wrote
// something. The return code goes out through rc when the caller passes one.
std::string Code(const CPrinterBaseInfo& pb, const NCBChartInfo& info, int* rc = nullptr) {
  char16_t out[32] = {};
  const int r = pb.MakeCode(&info, out, 32);
  if (rc) *rc = r;
  return zel::ToUtf8(out);
}

TEST(PrinterBaseInfo, InksOfTheQm8200) {
  // Held through the base class, so the calls below also show that the derived answers are reached
  // by virtual dispatch.
  std::unique_ptr<CPrinterBaseInfo> pb = std::make_unique<CHeronPBInfo>();
  char16_t names[1024];
  ASSERT_EQ(pb->GetInkNames(names, 1024, 0), 0);
  EXPECT_EQ(zel::ToUtf8(names), "CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tCMYK_lc\tCMYK_lm");
  EXPECT_EQ(pb->GetInkNames(names, 1024, 1), -3);
  EXPECT_EQ(pb->GetInkNames(names, 0, 0), -3);
  EXPECT_EQ(pb->GetInkNames(nullptr, 1024, 0), -3);
  // Seven places hold the six characters of the first name and the terminator. The result is still
  // 0, so a caller does not learn that names were cut off.
  ASSERT_EQ(pb->GetInkNames(names, 7, 0), 0);  // cut, terminated
  EXPECT_EQ(zel::ToUtf8(names), "CMYK_C");

  std::int32_t order[16];
  ASSERT_EQ(pb->GetInkOrder(order, 0), 0);
  // The ten entries not listed are zero. The array above is left unset, so GetInkOrder has to
  // write all 16 places.
  const std::int32_t expected[16] = {1, 2, 3, 0, 4, 5};
  EXPECT_TRUE(std::equal(order, order + 16, expected));
  EXPECT_EQ(pb->GetInkOrder(order, 1), -3);
  EXPECT_EQ(pb->GetInkCount(0), 6);
  // An unknown type gives a count of 0 here, not the -3 of the methods that fill a buffer.
  EXPECT_EQ(pb->GetInkCount(1), 0);
  EXPECT_EQ(pb->GetOutputChannelCount(0), 6);
  EXPECT_EQ(pb->GetOutputChannelCount(1), 0);
  std::uint8_t map[16];
  // The filler shows that the zeros behind the sixth channel are written by the method.
  std::fill(map, map + 16, 0xEE);
  ASSERT_EQ(pb->GetChannelMap(map, 0), 0);
  const std::uint8_t map_expected[16] = {0, 1, 2, 3, 4, 5};
  EXPECT_TRUE(std::equal(map, map + 16, map_expected));
  EXPECT_EQ(pb->GetChannelMap(map, 1), -3);
}

TEST(PrinterBaseInfo, FileNamesOfTheInstruments) {
  CHeronPBInfo pb;
  char16_t names[5][256];
  // Device names match without regard to case, and "I1(uv cut)" gets the files of i1. The fifth
  // name is filled for i1iSis alone; for the others it is an empty string.
  struct Case {
    const char* device;
    const char* chart;
    const char* fifth;
  } cases[] = {
      {"i1", "i1_BaseChart_C5_Heron.tif", ""},
      {"I1(uv cut)", "i1_BaseChart_C5_Heron.tif", ""},
      {"i1iSis", "i1iSis_BaseChart_C5_Samp.tif", "NDPICBi1iSis_C5_Samp.ini"},
      {"I1PRO2", "i1Pro2_BaseChart_C5_Samp.tif", ""},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(pb.GetDeviceFileNames(0, zel::ToUtf16(c.device).c_str(), names), 0) << c.device;
    EXPECT_EQ(zel::ToUtf8(names[0]), c.chart);
    EXPECT_EQ(zel::ToUtf8(names[3]), "nvcbLabProfile.icm");
    EXPECT_EQ(zel::ToUtf8(names[4]), c.fifth);
  }
  ASSERT_EQ(pb.GetDeviceFileNames(7, u"i1Pro2", names), 0);  // the model is not looked at
  EXPECT_EQ(zel::ToUtf8(names[1]), "i1Pro2_TiffSettings_C5_Samp.ini");
  EXPECT_EQ(zel::ToUtf8(names[2]), "i1Pro2_Gradation_C5_Samp.txt");
  // A name that merely begins like a known one is refused.
  EXPECT_EQ(pb.GetDeviceFileNames(0, u"i1iO", names), -3);
  EXPECT_EQ(pb.GetDeviceFileNames(0, nullptr, names), -3);
}

TEST(PrinterBaseInfo, ChartCodes) {
  CHeronPBInfo pb;
  // The digits are kind, variant, instrument, a 0, sub-variant, resolution and page. In 2380125
  // that reads kind 2, variant 3, 8 for i1Pro2, 0, sub-variant 1, 2 for 720 by 1440, page 5. The
  // other instrument digits are 1 for i1 and 5 for i1iSis. Each refused entry has one field out of
  // range.
  struct Case {
    NCBChartInfo info;
    const char* code;  // nullptr: refused
  } cases[] = {
      {Info(3, 3, 1, "i1", 720, 720, 1), "3310111"},
      {Info(3, 3, 1, "I1PRO2", 720, 720, 1), "3380111"},
      {Info(2, 3, 1, "i1Pro2", 720, 1440, 5), "2380125"},
      {Info(1, 1, 1, "i1", 720, 720, 0), "1110110"},
      {Info(4, 2, 2, "i1iSis", 1440, 1440, 9), "4250229"},
      {Info(1, 1, 3, "i1", 720, 720, 0), nullptr},
      {Info(1, 4, 1, "i1", 720, 720, 0), nullptr},
      {Info(0, 1, 1, "i1", 720, 720, 0), nullptr},
      {Info(5, 1, 1, "i1", 720, 720, 0), nullptr},
      {Info(1, 1, 1, "i1", 360, 720, 0), nullptr},
      {Info(1, 1, 1, "i1", 720, 0, 0), nullptr},
      {Info(1, 1, 1, "i1iO", 720, 720, 0), nullptr},
  };
  for (const auto& c : cases) {
    int rc;
    const std::string code = Code(pb, c.info, &rc);
    if (c.code) {
      EXPECT_EQ(rc, 0) << c.code;
      EXPECT_EQ(code, c.code);
    } else {
      EXPECT_EQ(rc, -3) << zel::ToUtf8(c.info.DeviceName) << c.info.ChartSubVariant;
    }
  }
  NCBChartInfo type1 = Info(3, 3, 1, "i1", 720, 720, 1);
  // The description is the one that gives 3310111 above; the chart type alone makes it fail.
  type1.ChartType = 1;
  int rc;
  Code(pb, type1, &rc);
  EXPECT_EQ(rc, -3);
  char16_t out[4];
  EXPECT_EQ(pb.MakeCode(&cases[0].info, out, 4), 0);  // cut to the room given
  EXPECT_EQ(zel::ToUtf8(out), "331");
  EXPECT_EQ(pb.MakeCode(&cases[0].info, out, 0), -3);
}

TEST(PrinterBaseInfo, ParseAndNumericCodes) {
  CHeronPBInfo pb;
  NCBChartInfo info{};
  ASSERT_EQ(pb.ParseCode(&info, u"2380125"), 0);
  EXPECT_EQ(info.ChartKind, 2);
  EXPECT_EQ(info.ChartVariant, 3);
  EXPECT_EQ(info.ChartSubVariant, 1);
  EXPECT_EQ(zel::ToUtf8(info.DeviceName), "i1Pro2");
  EXPECT_EQ(info.ResolutionX, 720);
  // A parsed code leaves ResolutionY at 0. MakeCode therefore refuses the parsed description
  // below, whereas MakeNumericCode accepts it.
  EXPECT_EQ(info.ResolutionY, 0);
  EXPECT_EQ(info.PageNumber, 5);
  char16_t out[32];
  EXPECT_EQ(pb.MakeCode(&info, out, 32), -3);
  ASSERT_EQ(pb.MakeNumericCode(&info, out, 32), 0);
  EXPECT_EQ(zel::ToUtf8(out), "1735");
  NCBChartInfo back{};
  ASSERT_EQ(pb.ParseNumericCode(&back, out), 0);
  EXPECT_EQ(back.ChartKind, 2);
  EXPECT_EQ(back.ChartVariant, 3);
  EXPECT_EQ(back.ChartSubVariant, 1);
  EXPECT_EQ(zel::ToUtf8(back.DeviceName), "i1Pro2");
  EXPECT_EQ(back.ResolutionY, 0);
  EXPECT_EQ(back.PageNumber, 5);

  const NCBChartInfo first = Info(1, 1, 1, "i1", 720, 720, 3);
  ASSERT_EQ(pb.MakeNumericCode(&first, out, 32), 0);
  // The leading zero is kept, so the numeric code has four digits here as well.
  EXPECT_EQ(zel::ToUtf8(out), "0643");

  // Each text differs from the good 2380125 in one respect: a digit missing, instrument 6, fourth
  // digit not 0, resolution digit 3, kind 6 and page 0.
  for (const char16_t* bad : {u"238012", u"2360125", u"2381125", u"2380135", u"6380125", u"2380120"})
    EXPECT_EQ(pb.ParseCode(&info, bad), -3) << zel::ToUtf8(bad);
  EXPECT_EQ(pb.ParseCode(nullptr, u"2380125"), -3);
}

TEST(PrinterBaseInfo, SolidInkColours) {
  CHeronPBInfo pb;
  double lab[16][3];
  // Filled with 99 so that the zeros expected from entry 6 on can come only from GetInkLabTargets.
  for (auto& e : lab) e[0] = e[1] = e[2] = 99;
  ASSERT_EQ(pb.GetInkLabTargets(lab, 16), 0);
  EXPECT_EQ(lab[0][0], 45.44);
  EXPECT_EQ(lab[2][2], 115.52);
  EXPECT_EQ(lab[3][0], 3.5);
  EXPECT_EQ(lab[5][0], 80.44);
  EXPECT_EQ(lab[6][0], 0.0);
  EXPECT_EQ(lab[15][2], 0.0);
  EXPECT_EQ(pb.GetInkLabTargets(nullptr, 6), -3);
  // Room for five entries is refused outright, not filled in part, since there are six inks.
  EXPECT_EQ(pb.GetInkLabTargets(lab, 5), -3);
}

TEST(PrinterBaseInfo, TheBaseAnswersWithoutData) {
  CPrinterBaseInfo base;
  EXPECT_EQ(base.GetInkCount(0), 0);
  // The x must survive: the base checks its arguments and answers 0 without writing a code, so 0
  // alone does not mean that the buffer was filled.
  char16_t out[32] = {u'x', 0};
  const NCBChartInfo info = Info(3, 3, 1, "i1", 720, 720, 1);
  EXPECT_EQ(base.MakeCode(&info, out, 32), 0);
  EXPECT_EQ(out[0], u'x');
  EXPECT_EQ(base.MakeCode(nullptr, out, 32), -3);
}

}  // namespace
