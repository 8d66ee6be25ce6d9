// Display texts, the driver version, the settings summary, paper geometry
// and the device values.
#include <gtest/gtest.h>

#include <string>

#include "driver/settingsapi/wrapper/printing_info_record.h"
#include "driver/settingsapi/wrapper/tests/wrapper_fixture.h"

namespace {

using wraptest::WrapperTest;

// Checks the texts, sizes and printing information that the wrapper returns for a printer bound to
// a model. The fixture classes differ only in the lines they append to the driver package's data
// file. A test first binds a model, because wrapper_ is null until Bind creates it. Many tests
// then write raw values at byte offsets of the live record with Put and compare what the wrapper
// derives from them. Result 0 means success; the other codes are asserted together with the state
// of the outputs where that matters.
class WrapperTexts : public WrapperTest {
 protected:
  // The version has 40 characters, more than the 31 the wrapper returns, so the cut is visible.
  // Both values reach the data file through the base constructor, before any bind reads them.
  WrapperTexts()
      : WrapperTest("[VersionInformation]\nDriverVersion=1.2.3.4567890123456789012345678901234567\n"
                    "DiskRevision=Rev.7\n") {}
};

TEST_F(WrapperTexts, ColourModeTexts) {
  BindStaged();
  // The old content shows that a failing call clears its output: value 3 is refused, yet the text
  // must not stay "stale".
  std::u16string text = u"stale";
  EXPECT_EQ(wrapper_->GetStringW(7, &text, 3), 5);
  EXPECT_TRUE(text.empty()) << "emptied first";
  // The valid values of kind 7 have a gap: 1, 2 and 4 have texts, 3 has none. Do not treat them as
  // a continuous range.
  ASSERT_EQ(wrapper_->GetStringW(7, &text, 4), 0);
  EXPECT_EQ(text, u"Advanced Black and White") << "string 17020";
  ASSERT_EQ(wrapper_->GetStringW(7, &text, 1), 0);
  EXPECT_EQ(text, u"Color");
  std::string ansi;
  ASSERT_EQ(wrapper_->GetStringA(7, &ansi, 2), 0);
  EXPECT_EQ(ansi, "Grayscale");
  // Value 1 is valid for kind 7, so the refusal here comes from the kind and not from the value.
  for (std::int32_t kind : {0, 5, 6, 8}) EXPECT_EQ(wrapper_->GetStringW(kind, &text, 1), 5) << kind;
}

TEST_F(WrapperTexts, SourcePaperAndMediaTexts) {
  BindStaged();
  std::u16string text;
  // The kind picks the table in which the value is looked up: kind 1 takes a paper source id such
  // as 700, kind 2 a paper id such as 280.
  ASSERT_EQ(wrapper_->GetStringW(1, &text, 700), 0);
  EXPECT_EQ(text, u"Upper Roll");
  ASSERT_EQ(wrapper_->GetStringW(2, &text, 280), 0);
  EXPECT_EQ(text, u"4x6");
  // An id the model does not list is refused with 5, the same code as an unknown kind.
  EXPECT_EQ(wrapper_->GetStringW(1, &text, 9), 5) << "no such source";
  EXPECT_EQ(wrapper_->GetStringW(3, &text, 999), 5) << "no such media";
}

// In a paper row, offset 0 holds the paper id and offset 2 the id of its text. A text id of -1
// means the row names no text, and the paper id itself then serves as the string id.
TEST_F(WrapperTexts, PaperWithoutItsOwnTextIdLoadsItsIdsString) {
  std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
  const std::string line = "paper: 0:s16=280 2:s16=1600";
  // If the staged model no longer holds this exact row, find returns npos and replace throws
  // std::out_of_range, so the test fails instead of passing on an unchanged model.
  model.replace(model.find(line), line.size(), "paper: 0:s16=280 2:s16=-1");
  Bind(model);
  std::u16string text;
  ASSERT_EQ(wrapper_->GetStringW(2, &text, 280), 0);
  EXPECT_EQ(text, u"4x6") << "string 280";
}

TEST_F(WrapperTexts, DriverVersionIsCutTo31Characters) {
  BindStaged();
  std::u16string text;
  // Kind 1 reads DriverVersion and kind 2 DiskRevision from the section the fixture wrote; kind 3
  // is refused.
  ASSERT_EQ(wrapper_->GetVersionTextW(1, &text), 0);
  EXPECT_EQ(text, u"1.2.3.4567890123456789012345678") << "31 of its 40 characters";
  ASSERT_EQ(wrapper_->GetVersionTextW(2, &text), 0);
  EXPECT_EQ(text, u"Rev.7");
  EXPECT_EQ(wrapper_->GetVersionTextW(3, &text), 5);
  std::string ansi;
  // The ANSI form is cut at the same 31 characters as the wide one.
  ASSERT_EQ(wrapper_->GetVersionTextA(1, &ansi), 0);
  EXPECT_EQ(ansi.size(), 31u);
}

class WrapperShortVersion : public WrapperTest {
 protected:
  WrapperShortVersion() : WrapperTest("[VersionInformation]\nDriverVersion=1\n") {}
};

// A version text of a single character counts as a failure of its own, with code 10 instead of 5,
// and leaves the output empty.
TEST_F(WrapperShortVersion, AOneCharacterVersionIs10) {
  BindStaged();
  std::u16string text;
  EXPECT_EQ(wrapper_->GetVersionTextW(1, &text), 10);
  EXPECT_TRUE(text.empty());
}

TEST_F(WrapperTexts, SummaryOfTheCurrentSettingsHasNoNameCommentOrDate) {
  BindStaged();
  std::map<std::int32_t, CDataWrapperForPic::SummaryEntry> summary;
  // The selector -1 asks for the current settings; other values are taken as ids of saved user
  // settings.
  ASSERT_EQ(wrapper_->GetSettingsSummaryW(&summary, -1), 0);
  // Positions 0 to 2 are reserved for a saved setting's name, comment and date, so they stay
  // absent here and the remaining entries keep their numbers, 3 to 15.
  for (std::int32_t position : {0, 1, 2}) EXPECT_EQ(summary.count(position), 0u) << position;
  EXPECT_FALSE(summary.empty());
  for (const auto& [position, entry] : summary) {
    EXPECT_GE(position, 3);
    EXPECT_LT(position, 16);
    EXPECT_FALSE(entry.label.empty()) << position;
  }
  std::map<std::int32_t, CDataWrapperForPic::SummaryEntryA> ansi;
  ASSERT_EQ(wrapper_->GetSettingsSummaryA(&ansi, -1), 0);
  // Only the number of entries is compared, so this shows that the ANSI conversion drops none, not
  // that the texts agree.
  EXPECT_EQ(ansi.size(), summary.size());
  EXPECT_EQ(wrapper_->GetSettingsSummaryW(&summary, 12345), 5) << "no such user setting";
}

class WrapperGeometry : public WrapperTest {};

// Model sizes are in 1/360 inch and results in tenths of a millimetre, so the factor is 254/360.
// The 4 inch side gives 1440 * 254 / 360 = 1016 and the 6 inch side 2160 * 254 / 360 = 1524.
TEST_F(WrapperGeometry, ModelPaperInTenthsOfAMillimetre) {
  std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
  model += "paper: 0:s16=615 2:s16=1603 8:s32=2880 12:s32=4320 16:u32=0xF\n";
  Bind(model);
  std::int32_t size[2] = {};
  ASSERT_EQ(wrapper_->GetPaperSize(size, 280), 0);
  EXPECT_EQ(size[0], 1016);
  EXPECT_EQ(size[1], 1524);
  // 8 x 12 inch: 2880 x 4320 in 1/360 inch.
  const std::string big = "paper: 0:s16=9 2:s16=1604 8:s32=2976 12:s32=4209";
  // The row's own size, 2976 x 4209, does not convert to whole tenths. With 2880 x 4320 the
  // results are exact, 2032 and 3048, and do not depend on rounding.
  model.replace(model.find(big), big.size(), "paper: 0:s16=9 2:s16=1604 8:s32=2880 12:s32=4320");
  // A second bind replaces the wrapper, so the changed row is read by a new object.
  Bind(model);
  ASSERT_EQ(wrapper_->GetPaperSize(size, 9), 0);
  EXPECT_EQ(size[0], 2032);
  EXPECT_EQ(size[1], 3048);
  EXPECT_EQ(wrapper_->GetPaperSize(size, 12345), 5) << "no such paper";
}

// Layouts -1, -2 and -3 multiply both sides by 2, 3 and 4, and positive layouts leave the size
// alone. Layout -4 depends on the longer side d and the shorter side e. For 100 x 141, d² = 19881
// is below 2e² = 20000, so 100 * 200 / 141 = 141.8 rounds to 142 and 141 becomes 200. For 100 x
// 200 the factor is 200 / 100 = 2.
TEST_F(WrapperGeometry, ScaleForPosterLayouts) {
  BindStaged();
  const struct {
    std::int16_t layout;
    std::int32_t in[2], out[2];
  } cases[] = {
      {-1, {100, 141}, {200, 282}},  {-2, {100, 141}, {300, 423}}, {-3, {100, 141}, {400, 564}},
      // d² < 2e²: both by 2e/d = 200/141.
      {-4, {100, 141}, {142, 200}},  {-4, {141, 100}, {200, 142}},
      // d² >= 2e²: both by d/e.
      {-4, {100, 200}, {200, 400}},  {1, {100, 141}, {100, 141}}, {2, {7, 9}, {7, 9}},
  };
  for (const auto& c : cases) {
    Put<std::int16_t>(872, c.layout);
    // The call scales in place, so each case works on a copy of its input.
    std::int32_t size[2] = {c.in[0], c.in[1]};
    ASSERT_EQ(wrapper_->ScaleForPosterLayout(size), 0) << c.layout;
    EXPECT_EQ(size[0], c.out[0]) << c.layout << " " << c.in[0];
    EXPECT_EQ(size[1], c.out[1]) << c.layout << " " << c.in[0];
  }
  Put<std::int16_t>(872, -4);
  // With d = 100 and e = 0, d² >= 2e² holds and the factor d/e would divide by zero.
  std::int32_t zero[2] = {0, 100};
  EXPECT_EQ(wrapper_->ScaleForPosterLayout(zero), 6) << "a divisor of 0";
  Put<std::int16_t>(872, -3);
  // Layout -3 multiplies by 4: 0x30000000 * 4 = 0xC0000000, which is above the largest signed
  // 32-bit value, 0x7FFFFFFF.
  std::int32_t huge[2] = {0x30000000, 1};
  EXPECT_EQ(wrapper_->ScaleForPosterLayout(huge), 6) << "an overflow";
}

TEST_F(WrapperGeometry, DeviceValuesAreAllMinusOne) {
  BindStaged();
  // The start values are all different from -1, so an output the call left untouched would fail
  // the check.
  std::int32_t physical[2] = {1, 2}, printable[2] = {3, 4}, dpi[2] = {5, 6};
  EXPECT_EQ(wrapper_->QueryDeviceCaps(physical, printable, dpi), 0);
  for (std::int32_t v : {physical[0], physical[1], printable[0], printable[1], dpi[0], dpi[1]}) EXPECT_EQ(v, -1);
}

TEST_F(WrapperGeometry, ScaleSizeAndPageGeometry) {
  BindStaged();
  std::int32_t out[2] = {};
  const std::int32_t size[2] = {360, 720}, to[2] = {254, 254}, from[2] = {360, 0};
  // One zero in the divisor pair fails the whole call, even though the other axis, 360 by 360,
  // could be scaled.
  EXPECT_EQ(CDataWrapperForPic::ScaleSize(out, size, to, from), 6);
  const std::int32_t from360[2] = {360, 360};
  // Each axis is size * to / from: 360 * 254 / 360 = 254 and 720 * 254 / 360 = 508.
  ASSERT_EQ(CDataWrapperForPic::ScaleSize(out, size, to, from360), 0);
  EXPECT_EQ(out[0], 254);
  EXPECT_EQ(out[1], 508);
  Put<std::uint32_t>(848, 2000);
  Put<std::uint32_t>(852, 3000);
  // The printable pair is stored length first: the width is at 796 and the length at 792, the
  // reverse of the paper pair at 848 and 852.
  Put<std::uint32_t>(796, 1900);
  Put<std::uint32_t>(792, 2900);
  std::int32_t paper[2], printable[2], resolution[2], second[2];
  Put<std::int16_t>(76, 1);
  ASSERT_EQ(wrapper_->GetPageGeometry(paper, printable, resolution, second), 0);
  EXPECT_EQ(paper[0], 2000);
  EXPECT_EQ(paper[1], 3000);
  EXPECT_EQ(printable[0], 1900);
  EXPECT_EQ(printable[1], 2900);
  // Offset 76 is dmOrientation, where 2 means landscape. The record keeps its portrait numbers;
  // the swap happens only in the returned pairs, so printable[1] becomes the stored width 1900.
  Put<std::int16_t>(76, 2);
  ASSERT_EQ(wrapper_->GetPageGeometry(paper, printable, resolution, second), 0);
  EXPECT_EQ(paper[0], 3000) << "landscape swaps";
  EXPECT_EQ(printable[1], 1900);
  std::u16string name;
  ASSERT_EQ(wrapper_->GetModelNameW(&name), 0);
  EXPECT_FALSE(name.empty());
}

}  // namespace

namespace {

// Lists two user-defined widths in the data file, so the custom limits must snap to them instead
// of coming straight from the source.
class WrapperLimits : public WrapperTest {
 protected:
  // Widths in 1/360 inch: 4 and 6 inches.
  WrapperLimits() : WrapperTest("[ZELPaperInfo]\nUserDefineWidth=1440,2160\n") {}
};

TEST_F(WrapperGeometry, CustomLimitsAsTheSourceStoresThem) {
  BindStaged();
  std::int32_t low[2] = {}, high[2] = {};
  ASSERT_EQ(wrapper_->GetCustomPaperLimits(low, high), 0);
  // Source 700: 89 x 127 mm up to 305 x 3810 mm, height first.
  EXPECT_EQ(low[0], 1270);
  EXPECT_EQ(low[1], 890);
  EXPECT_EQ(high[0], 38100);
  EXPECT_EQ(high[1], 3050);
}

// The source's width limits of 890 and 3050 snap to the nearest of 1016 and 1524. The smallest is
// 126 away from 1016, and the largest is closer to 1524. The lengths in element 0 do not take
// part.
TEST_F(WrapperLimits, CustomLimitWidthsSnapToTheListedWidths) {
  BindStaged();
  std::int32_t low[2] = {}, high[2] = {};
  ASSERT_EQ(wrapper_->GetCustomPaperLimits(low, high), 0);
  EXPECT_EQ(low[0], 1270) << "lengths as stored";
  EXPECT_EQ(low[1], 1016) << "4 inches, the listed width nearest the smallest";
  EXPECT_EQ(high[0], 38100);
  EXPECT_EQ(high[1], 1524) << "6 inches, the listed width nearest the largest";
}

}  // namespace

namespace {

TEST_F(WrapperGeometry, PrintingInformationOfASheetSource) {
  BindStaged();
  Put<std::int16_t>(76, 1);
  Put<std::uint32_t>(848, 2000);
  Put<std::uint32_t>(852, 3000);
  Put<std::uint32_t>(796, 1900);
  Put<std::uint32_t>(792, 2900);
  // 800 and 804 get another value than 784 and 788, so returning the wrong pair as the second one
  // would show.
  Put<std::uint32_t>(800, 360);
  Put<std::uint32_t>(804, 360);
  Put<std::uint32_t>(784, 720);
  Put<std::uint32_t>(788, 720);
  std::int32_t paper[2], printable[2], resolution[2], physical[2], second[2], margins[2], extension[2];
  // The non-zero start values prove that the call itself writes the zero shifts.
  std::int32_t s1 = 9, s2 = 9;
  ASSERT_EQ(wrapper_->GetPrintingInfo(paper, printable, resolution, physical, second, margins, extension, &s1, &s2, 0),
            0);
  EXPECT_EQ(paper[0], 2000);
  EXPECT_EQ(paper[1], 3000);
  EXPECT_EQ(physical[0], 2000) << "not a roll: the paper pair";
  EXPECT_EQ(physical[1], 3000);
  EXPECT_EQ(second[0], 720);
  EXPECT_EQ(extension[0], 0);
  EXPECT_EQ(s1, 0) << "borderless off: no shift";
  std::int32_t far[2];
  // With the last argument 1, the margin output holds the far margins. Near and far margins share
  // what the printable area leaves, here 2000 - 1900 = 100 across and 3000 - 2900 = 100 along. The
  // near margins of the first call must be kept for this check.
  ASSERT_EQ(wrapper_->GetPrintingInfo(paper, printable, resolution, physical, second, far, extension, &s1, &s2, 1), 0);
  EXPECT_EQ(far[0], physical[0] - printable[0] - margins[0]) << "the far margins with the device-caps flag";
  EXPECT_EQ(far[1], physical[1] - printable[1] - margins[1]);
  std::int32_t range[2];
  EXPECT_EQ(wrapper_->GetCustomLengthRange(range, 1), 11);
}

}  // namespace

namespace {

TEST_F(WrapperTexts, QualityLevelTexts) {
  BindStaged();
  Put<std::int16_t>(340, 1);
  std::int32_t id = 0;
  // The high-quality records of the shipped model are of the standard
  // class: text 2200.
  ASSERT_EQ(wrapper_->GetStringId(4, 2, &id), 0);
  EXPECT_EQ(id, 2200);
  std::u16string text;
  ASSERT_EQ(wrapper_->GetStringW(4, &text, 2), 0);
  EXPECT_EQ(text, u"Standard");
  // A text lookup for a quality level needs a mode record of that level in the model; without one
  // there is no id to load.
  EXPECT_EQ(wrapper_->GetStringId(4, 7, &id), 5) << "no mode record of that level";
  CDataWrapperForPic::IntList fixed;
  ASSERT_EQ(wrapper_->GetFixedQualityLevels(&fixed), 0);
  EXPECT_EQ(fixed, CDataWrapperForPic::IntList{2});
}

}  // namespace


namespace {

TEST_F(WrapperGeometry, PrintingInformationRecord) {
  BindStaged();
  Put<std::int16_t>(76, 2);
  Put<std::uint32_t>(848, 2000);
  Put<std::uint32_t>(852, 3000);
  Put<std::int16_t>(340, 1);
  Put<std::uint16_t>(344, 0);
  Put<std::uint16_t>(346, 6);
  zel::pic::PrintingInfoA record;
  // The fill pattern makes any byte that the call does not write stand out, above all in the
  // reserved bytes, which must read 0.
  std::memset(&record, 0x5A, sizeof record);
  // The third argument comes back as text in printer_id, padded to eight hexadecimal digits.
  ASSERT_EQ(zel::pic::FillPrintingInfoA(*wrapper_, 0, 0x2008, 0, &record), 0);
  EXPECT_EQ(record.orientation, 2);
  EXPECT_EQ(record.paper[0], 3000) << "landscape";
  EXPECT_EQ(record.paper[1], 2000);
  EXPECT_EQ(record.colour_management_3, 1) << "item 12 reads 3";
  EXPECT_EQ(record.colour_management_7, 0);
  EXPECT_EQ(record.roll_source, 0);
  EXPECT_EQ(record.roll_cutting, -1) << "the source cuts nothing";
  EXPECT_STREQ(record.printer_id, "0x00002008");
  EXPECT_EQ(record.media_type, Item(9));
  EXPECT_EQ(record.item50, 0) << "without interface flag 4";
  EXPECT_STRNE(record.model_name, "");
  for (std::uint8_t b : record.reserved) EXPECT_EQ(b, 0);
  // Only the interface flags differ from the first call, so the change of item50 from 0 to 4 comes
  // from flag 4 alone.
  ASSERT_EQ(zel::pic::FillPrintingInfoA(*wrapper_, 4, 0x2008, 0, &record), 0);
  EXPECT_EQ(record.item50, 4) << "correction class 0 of method 6";
  zel::pic::PrintingInfoW wide;
  ASSERT_EQ(zel::pic::PrintingInfoAnsiToWide(record, &wide, nullptr), 0);
  EXPECT_EQ(std::u16string(wide.printer_id), u"0x00002008");
}

}  // namespace

namespace {

TEST_F(WrapperGeometry, CustomLengthRangeWithinTheSourceLimits) {
  BindStaged();
  Put<std::int16_t>(76, 1);
  // Both resolution pairs are 360, so one dot is 1/360 inch in either of them, and the expected
  // sizes follow from the factor 254/360.
  Put<std::uint32_t>(784, 360);
  Put<std::uint32_t>(788, 360);
  Put<std::uint32_t>(800, 360);
  Put<std::uint32_t>(804, 360);
  const struct {
    std::uint32_t width, length;
    std::int32_t out[2];
  } cases[] = {
      {1440, 2160, {1016, 1524}},     // 4 x 6 inches
      {360, 360, {890, 1270}},        // below the smallest: raised to it
      {7200, 720000, {3050, 38100}},  // above the largest: lowered to it
  };
  // The size is converted first and limited afterwards: 360 dots become 254 and are raised to 890
  // across and 1270 along, while 7200 dots become 5080 and are lowered to 3050. The result is
  // width first, unlike GetCustomPaperLimits.
  for (const auto& c : cases) {
    Put<std::uint32_t>(848, c.width);
    Put<std::uint32_t>(852, c.length);
    std::int32_t range[2] = {};
    ASSERT_EQ(wrapper_->GetCustomLengthRange(range, 0), 0) << c.width;
    EXPECT_EQ(range[0], c.out[0]) << c.width;
    EXPECT_EQ(range[1], c.out[1]) << c.length;
  }
}

}  // namespace

namespace {

TEST_F(WrapperTexts, SummaryOfASavedUserSetting) {
  BindStaged();
  // A saved setting is larger than the record: the current 1208 bytes go first and the rest stays
  // zero.
  std::vector<std::uint8_t> setting(2256, 0);
  std::memcpy(setting.data(), Record(), 1208);
  std::uint32_t id = 0;
  // SaveNamedRecord reports success with a non-zero value, the opposite of the wrapper's own
  // calls, and returns the new id used below.
  ASSERT_NE(Settings()->SaveNamedRecord(u"Holiday prints", u"Glossy 4x6", setting.data(), &id, 0), 0);
  std::map<std::int32_t, CDataWrapperForPic::SummaryEntry> summary;
  ASSERT_EQ(wrapper_->GetSettingsSummaryW(&summary, static_cast<std::int32_t>(id)), 0);
  ASSERT_EQ(summary.count(0), 1u);
  EXPECT_EQ(summary.at(0).value, u"Holiday prints");
  EXPECT_EQ(summary.at(0).label, u"Setting Name");
  ASSERT_EQ(summary.count(1), 1u);
  EXPECT_EQ(summary.at(1).value, u"Glossy 4x6");
  EXPECT_EQ(summary.count(2), 1u) << "the creation date";
  std::map<std::int32_t, CDataWrapperForPic::SummaryEntryA> ansi;
  ASSERT_EQ(wrapper_->GetSettingsSummaryA(&ansi, static_cast<std::int32_t>(id)), 0);
  EXPECT_EQ(ansi.at(0).value, "Holiday prints");
  // The list of user settings names it.
  std::int32_t result = -1;
  // List starts from a list holding -99, so a call that leaves its output alone cannot pass for a
  // right answer.
  const auto ids = List(21, 0, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ids, CDataWrapperForPic::IntList{static_cast<std::int32_t>(id)});
}

}  // namespace
