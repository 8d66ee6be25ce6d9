// The capability lists with their names from the user-interface resource
// module, the source classification and the size queries over builder-made
// model data.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/tools/resource_script.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

// Sources 1 (shown), 2 (hidden, 0x8000) and 4 (flag 0x2000: its papers need
// only bit 2i); user sizes of source 1 from 1000 x 1500 to 3300 x 9000 (0.1
// mm). Papers: 9 (A4, source 1, name string 10), 256 (user size, source
// 1), 11 (source 2 only), 12 (square, source 4's bit 2i).
const char kModel[] =
    "source: 0:s16=1 2:s16=0 24:s32=900 28:s32=1400 32:s32=3300 36:s32=9000 40:s32=1000 44:s32=1500 48:u32=7000\n"
    "source: 0:s16=2 2:s16=1 8:u32=0x8000\n"
    "source: 0:s16=4 2:s16=2 8:u32=0x2000 32:s32=2000 36:s32=2000 40:s32=100 44:s32=100\n"
    "paper: 0:s16=9 2:s16=10 8:u32=2976 12:u32=4209 16:u32=0x3\n"
    "paper: 0:s16=256 2:s16=11 16:u32=0x3\n"
    "paper: 0:s16=11 2:s16=12 8:u32=3600 12:u32=3600 16:u32=0xC\n"
    "paper: 0:s16=12 2:s16=13 8:u32=3600 12:u32=3600 16:u32=0x10\n"
    "kind: 0:u32=5 16:s16=3\n"
    "kind: 0:u32=7 16:s16=4\n";

// The count is of copies, not bytes: the three UTF-8 bytes of U+65E5 repeated 40 times give 120
// bytes, which are 40 characters once decoded.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Every test starts with source 1 and paper 9 current and a compiled resource module on disk.
// Tests that need other model flags or sources build a second object from the same package and
// records.
class CapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The package comes first because its folder is where the script is compiled and the module
    // written. Both resource entries name the same file, so one bundle serves either lookup.
    ASSERT_TRUE(zel::test::InstallDriverPackage(
        u"Queue", "CfgFileI=QM8200.dat\nUIRESModuleI64=Ui.res\nUIRES2ModuleI64=Ui.res\n", &package_));
    // Source names are string 1530 plus the record's field at offset 2, so source 4 with value 2
    // takes 1532. Kind names are 1100 plus the field at 16, so 3 gives 1103. Papers use the field
    // at 2 directly. String 9 exists to tell a lookup by paper id from one by name string, which
    // for the same paper is 10.
    const std::string script = "string 1530 \"Sheet feeder\"\n"
                               "string 1531 \"Service tray\"\n"
                               "string 1532 \"" + Repeat("R", 30) + "\"\n"
                               "string 9 \"A4 by id\"\n"
                               "string 10 \"A4\"\n"
                               "string 11 \"User size\"\n"
                               "string 13 \"Square\"\n"
                               "string 1103 \"" + Repeat("P", 64) + "\"\n"
                               "string 1104 \"" + Repeat("\xE6\x97\xA5", 40) + "\"\n";
    std::vector<std::uint8_t> bundle;
    std::string error;
    ASSERT_TRUE(zel::drv::CompileResourceScript(script, package_.folder, &bundle, &error)) << error;
    zel::test::WriteFile(package_.folder / "Ui.res", std::string(bundle.begin(), bundle.end()));
    data_ = zel::test::BuiltSettingsObject(package_, kModel, &records_);
    ASSERT_NE(data_, nullptr);
    // The default source is given as a source id and the source index as a record position. Both
    // mean the first source record here, and tests that change one leave the other alone.
    data_->SetDmDefaultSource(1);
    data_->SetDmSourceIndex(0);
    data_->SetDmPaperSize(9);
  }

  // Sets the ANSI code page that the name lists cut by. It works on an object already built: a
  // later listing follows the new value, so a test can switch pages between two calls.
  void SetCodePage(const char16_t* acp) {
    const char16_t* key = u"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage";
    ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, key), zel::RegResult::Ok);
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, key, u"ACP", zel::RegValue::String(acp)),
              zel::RegResult::Ok);
  }

  // Members are destroyed in reverse order, so data_ goes first and the root last. Keep this
  // order, since the package and the records must outlive the object built from them.
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  zel::test::SettingsRecords records_;
  std::unique_ptr<CData> data_;
};

// For each list, a null buffer must return the same number as the filling call, because a caller
// sizes its buffer from the first answer.
TEST_F(CapsTest, ListsCountTheSameWithoutABuffer) {
  std::uint16_t ids[8] = {};
  EXPECT_EQ(data_->ListSourceIds(nullptr, nullptr), 2u);
  ASSERT_EQ(data_->ListSourceIds(ids, nullptr), 2u);
  EXPECT_EQ(std::vector<std::uint16_t>(ids, ids + 2), (std::vector<std::uint16_t>{1, 4})) << "2 is hidden";

  // Source 1 is record 0 and so owns mask bits 0x3, which papers 9 and 256 both have. Paper 11
  // (0xC) belongs to record 1 and paper 12 (0x10) to record 2.
  EXPECT_EQ(data_->ListPaperIds(nullptr, nullptr), 2u);
  ASSERT_EQ(data_->ListPaperIds(ids, nullptr), 2u);
  EXPECT_EQ(std::vector<std::uint16_t>(ids, ids + 2), (std::vector<std::uint16_t>{9, 256}));
  // Source 4 has flag 0x2000: only its bit 2i counts.
  data_->SetDmDefaultSource(4);
  // Source 4 is record 2, so its bit 2i is 1 << 4 = 0x10. Paper 12 has that bit without 0x20,
  // which would not be enough for a source lacking the flag.
  ASSERT_EQ(data_->ListPaperIds(ids, nullptr), 1u);
  EXPECT_EQ(ids[0], 12);
  // An unknown source counts as the first.
  data_->SetDmDefaultSource(99);
  EXPECT_EQ(data_->ListPaperIds(nullptr, nullptr), 2u);
  data_->SetDmDefaultSource(1);

  char16_t names[8][64] = {};
  EXPECT_EQ(data_->ListPaperNames(nullptr, nullptr), 2u);
  ASSERT_EQ(data_->ListPaperNames(names, nullptr), 2u);
  EXPECT_EQ(std::u16string(names[0]), u"A4");
  EXPECT_EQ(std::u16string(names[1]), u"User size");
  // A nonzero value here switches the lookup from the record's name string to the paper id. Only
  // the first name is checked, as the script has no string 256 for the second paper.
  data_->Set1204(1);
  data_->ListPaperNames(names, nullptr);
  EXPECT_EQ(std::u16string(names[0]), u"A4 by id") << "the paper id names the string";
  data_->Set1204(0);

  std::uint32_t kinds[4] = {};
  EXPECT_EQ(data_->ListPaperKindIds(nullptr, nullptr), 2u);
  ASSERT_EQ(data_->ListPaperKindIds(kinds, nullptr), 2u);
  EXPECT_EQ(kinds[1], 7u);
  EXPECT_EQ(data_->ListPaperKindNames(nullptr, nullptr), 2u);
  EXPECT_EQ(data_->ListPaperSizes(nullptr, nullptr), 2u);

  char16_t current[64] = {};
  // The return value counts all four paper records, not the two that the current source takes, so
  // it is no measure of the paper list. The name goes by the paper id even though the switch is
  // back at 0.
  EXPECT_EQ(data_->GetCurrentPaperName(current, nullptr), 4u) << "the number of model papers";
  EXPECT_EQ(std::u16string(current), u"A4 by id");
}

// Showing a hidden source takes both a model flag and a stored head record, so the test adds them
// one at a time and ends with an object that lacks the flag.
TEST_F(CapsTest, HiddenSourcesWithTheHeadInformation) {
  auto data = zel::test::BuiltSettingsObject(package_, std::string(kModel) + "dat 20 u32 = 2\n", &records_);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->ShowAllSources(), 0) << "no head information";
  std::uint8_t head[112] = {};
  // Setting one byte in a zeroed buffer makes a little-endian word of that value. The words at 56
  // and 60 are the two that count, and the first attempt gives the second one a wrong value of 2.
  head[56] = 1;
  head[60] = 2;
  ASSERT_EQ(data->WriteStoredValue(116, head, sizeof head, 4), 0u);
  EXPECT_EQ(data->ShowAllSources(), 0) << "both words must be 1";
  head[60] = 1;
  ASSERT_EQ(data->WriteStoredValue(116, head, sizeof head, 4), 0u);
  EXPECT_EQ(data->ShowAllSources(), 1);
  // The hidden source takes its place in model order, between 1 and 4, so its name is expected at
  // position 1 rather than at the end.
  EXPECT_EQ(data->ListSourceIds(nullptr, nullptr), 3u);
  char16_t names[4][24] = {};
  ASSERT_EQ(data->ListSourceNames(names, nullptr), 3u);
  EXPECT_EQ(std::u16string(names[1]), u"Service tray");
  EXPECT_EQ(data_->ShowAllSources(), 0) << "without model flag A bit 2";
}

TEST_F(CapsTest, NamesAreCutToTheirEntries) {
  SetCodePage(u"1252");
  char16_t sources[4][24] = {};
  ASSERT_EQ(data_->ListSourceNames(sources, nullptr), 2u);
  EXPECT_EQ(std::u16string(sources[0]), u"Sheet feeder");
  EXPECT_EQ(std::u16string(sources[1]), std::u16string(23, u'R')) << "30 characters: 23 and a NUL";

  char16_t kinds[2][64] = {};
  // The entry holds 64 characters and the name has exactly 64, so the last one gives way to the
  // NUL.
  ASSERT_EQ(data_->ListPaperKindNames(kinds, nullptr), 2u);
  EXPECT_EQ(std::u16string(kinds[0]), std::u16string(63, u'P'));
  SetCodePage(u"932");
  ASSERT_EQ(data_->ListPaperKindNames(kinds, nullptr), 2u);
  EXPECT_EQ(std::u16string(kinds[0]), std::u16string(63, u'P'));
  // Under code page 932 each of these characters counts as two bytes. 31 of them take 62 of the
  // 64, and a 32nd would fill the entry and leave no room for the NUL.
  EXPECT_EQ(std::u16string(kinds[1]), std::u16string(31, u'\u65E5')) << "double-byte characters";

  // Names that fit stay whole; the fit by itself.
  char16_t entry[24];
  CData::FitNameToEntry(u"ABC", entry, 24, 1252);
  EXPECT_EQ(std::u16string(entry), u"ABC");
  // The boundary case: 23 characters and the NUL fill the 24 places exactly, so nothing is cut.
  // The next call has one character more and loses it.
  CData::FitNameToEntry(std::u16string(23, u'x').c_str(), entry, 24, 1252);
  EXPECT_EQ(std::u16string(entry), std::u16string(23, u'x'));
  CData::FitNameToEntry(std::u16string(24, u'x').c_str(), entry, 24, 1252);
  EXPECT_EQ(std::u16string(entry), std::u16string(23, u'x'));
  // The limit is in code page bytes, not UTF-16 units. These 13 units would fit by count, but they
  // take 25 bytes in 932. Of the 23 usable bytes, 11 whole characters fill 22, and the twelfth is
  // dropped rather than split.
  CData::FitNameToEntry(u"\u65E5\u65E5\u65E5\u65E5\u65E5\u65E5\u65E5\u65E5\u65E5\u65E5\u65E5\u65E5x", entry, 24, 932);
  EXPECT_EQ(std::u16string(entry), std::u16string(11, u'\u65E5'));
}

TEST_F(CapsTest, ListsFailWithoutTheResourceModule) {
  // The module is removed after the object was built, and the names still fail, so they are looked
  // up when listed and not kept from construction.
  std::filesystem::remove(package_.folder / "Ui.res");
  char16_t names[4][24] = {};
  EXPECT_EQ(data_->ListSourceNames(names, nullptr), 0u);
  EXPECT_EQ(data_->ListSourceIds(nullptr, nullptr), 2u) << "the ids need no names";
}

TEST_F(CapsTest, SizesInTenthsOfAMillimetre) {
  data_->SetDmUserPaperSize(1200, 1800);
  data_->SetDmUserPaperUnit(1);
  std::int32_t sizes[4][2] = {};
  ASSERT_EQ(data_->ListPaperSizes(sizes, nullptr), 2u);
  // Model sizes are in 1/360 inch, and adding 180 before the division rounds to the nearest. 2976
  // gives 756084 / 360 = 2100 and 4209 gives 2970, the 210 by 297 mm of A4.
  EXPECT_EQ(sizes[0][0], (2976 * 254 + 180) / 360);
  EXPECT_EQ(sizes[0][1], (4209 * 254 + 180) / 360);
  EXPECT_EQ(sizes[1][0], 1200) << "unit 1 as it is";
  EXPECT_EQ(sizes[1][1], 1800);
  data_->SetDmUserPaperUnit(2);
  data_->ListPaperSizes(sizes, nullptr);
  // Unit 2 reads the same stored 1200 as 12.00 inches, so the list must give 3048, which is 304.8
  // mm.
  EXPECT_EQ(sizes[1][0], (1200 * 254 + 50) / 100) << "0.01 inch converted";

  std::int32_t size[2] = {-1, -1};
  EXPECT_EQ(data_->GetPaperSize360(9, size), 1);
  EXPECT_EQ(size[0], 2976);
  data_->SetDmUserPaperUnit(1);
  EXPECT_EQ(data_->GetPaperSize360(256, size), 1);
  // This direction truncates: 432000 / 254 is 1700.8 and the result is 1700, unlike the rounded
  // conversion of the paper list.
  EXPECT_EQ(size[0], 1200 * 360 / 254);
  // The markers are set again because the calls above have written to the array; only then does -1
  // show that a failed lookup leaves it untouched.
  size[0] = size[1] = -1;
  EXPECT_EQ(data_->GetPaperSize360(77, size), 0);
  EXPECT_EQ(size[0], -1) << "an unknown paper gives no size";
}

TEST_F(CapsTest, UserSizeLimitsAreThoseOfTheSource) {
  // The limits must not depend on the current paper: a fixed size, the user size, a paper of
  // another source and an unknown id all give the same four numbers. The first argument picks the
  // upper limits with 1 and the lower ones with 0.
  for (std::int16_t paper : {9, 256, 11, 77}) {
    data_->SetDmPaperSize(paper);
    std::int32_t high[2] = {}, low[2] = {};
    EXPECT_EQ(data_->GetUserSizeLimits(1, high), 1);
    EXPECT_EQ(data_->GetUserSizeLimits(0, low), 1);
    EXPECT_EQ(std::vector<std::int32_t>({high[0], high[1], low[0], low[1]}),
              (std::vector<std::int32_t>{3300, 9000, 1000, 1500}))
        << paper;
  }
}

TEST_F(CapsTest, NearestUserDefineWidth) {
  // Rewrites the whole data file for each row while data_ stays the same, so the widths must be
  // read at the time of the query.
  const auto ini = [&](const std::string& widths) {
    zel::test::WriteFile(package_.data_file,
                         "[User Mode Printer Driver Information]\nCfgFileI=QM8200.dat\nNVAUDF0164=NVAUDF64.so\n"
                         "UIRESModuleI64=Ui.res\n[ZELPaperInfo]\nUserDefineWidth=" +
                             widths + "\n");
  };
  // Starting from 0.01 inch makes the check on the unit meaningful, since the widths come back in
  // 0.1 mm and the user's unit must survive the query.
  data_->SetDmUserPaperUnit(2);
  const struct {
    const char* widths;
    std::int32_t target, want;
  } rows[] = {
      {"3600", 0, (3600 * 254 + 180) / 360},
      // 1800 and 2700 (1270 and 1905) lie 317 and 318 from 1587.
      {"1800,2700", 1587, 1270},
      {"1800,2700", 1588, 1905},
      // 1440 and 2160 (1016 and 1524) lie 254 from 1270: the first listed.
      {"1440,2160", 1270, 1016},
      {"2160,1440", 1270, 1524},
      // Outside the source's widths (900 to 3300): left out.
      {"360,4800", 1000, -7},
      {"x,,3600", -1, 2540},
  };
  for (const auto& row : rows) {
    ini(row.widths);
    // The value -7 can't come from a listed width, so it shows when nothing was written. The call
    // returns 1 even then: 360 and 4800 convert to 254 and 3387, both out of range, and the width
    // stays as it was.
    std::int32_t width = -7;
    EXPECT_EQ(data_->FindNearestUserDefineWidth(&width, row.target), 1) << row.widths;
    EXPECT_EQ(width, row.want) << row.widths << " " << row.target;
    EXPECT_EQ(data_->GetDmUserPaperUnit(), 2u) << "the unit is put back";
  }
}

TEST_F(CapsTest, RollSourcesTakeTheRollLength) {
  // Roll model (flag C 0x100), source 530 with roll bit 4 of 468: the LFP
  // record named by 762 gives the length in 1/360 inch.
  auto data = zel::test::BuiltSettingsObject(
      package_, "dat 28 u32 = 0x100\nsource: 0:s16=530 48:u32=1234\nlfp: 4:u32=100\nlfp: 4:u32=36000\n", &records_);
  ASSERT_NE(data, nullptr);
  data->SetDmDefaultSource(530);
  EXPECT_EQ(data->GetSourceLengthLimit(0), 1234) << "without the roll bit: the source's own";
  data->Set468(4);
  // The value is a zero-based record index, so 1 picks the second LFP record: 36000 becomes 25400
  // in 0.1 mm. The first record's 100 would give 71, which makes a wrong index show. Index 5 is
  // past the two records and gives 0.
  data->Set762(1);
  EXPECT_EQ(data->GetSourceLengthLimit(0), (36000 * 254 + 180) / 360);
  data->Set762(5);
  EXPECT_EQ(data->GetSourceLengthLimit(0), 0) << "no such LFP record";
}

TEST_F(CapsTest, SourceClasses) {
  const struct {
    // The words at offsets 8 and 12 of the source record; c200 adds bit 0x200 to the third model
    // flag word. That bit changes how 0x4000 is read: alone it gives class 0x4 without the model
    // bit, but with it the word at 12 must also have 8, or the source falls back to 0x1.
    std::uint32_t w8, w12;
    bool c200;
    // A mask, not a single class: the row with 0xC4000 expects 0x408, two bits for one source that
    // has both option flags.
    std::uint32_t want;
  } rows[] = {
      {0, 0x10, false, 0x1},           {0x400000, 0x10, false, 0x2},     {0x40000, 0x10, false, 0x100},
      {0x4000, 0, false, 0x4},         {0x44000, 0, false, 0x8},         {0x4000, 0, true, 0x1},
      {0x4000, 8, true, 0x4},          {0xC4000, 8, true, 0x408},        {0x84000, 0, true, 0x200},
      {0x400000, 4, false, 0x80},      {0x40000, 4, false, 0x800},       {0, 4, false, 0x40},
      {0x40000, 1, false, 0x20},       {0, 1, false, 0x10},              {0, 2, false, 0x1000},
      {0x400000, 0x80, false, 0x20000}, {0, 0x80, false, 0x10000},       {0, 0, false, 0x1},
  };
  for (const auto& row : rows) {
    const std::string model = "source: 0:s16=1 8:u32=" + std::to_string(row.w8) + " 12:u32=" +
                              std::to_string(row.w12) + "\n" + (row.c200 ? "dat 28 u32 = 0x200\n" : "");
    auto data = zel::test::BuiltSettingsObject(package_, model, &records_);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->ClassifySource(0), row.want) << std::hex << row.w8 << " " << row.w12 << " " << row.c200;
  }
}

TEST_F(CapsTest, FitScaleAndLengthLimit) {
  // Output page 2000 x 3000 dots at 360 dpi, margins 100 each, additions
  // 50 left; scaled document page 1000 x 1500.
  const std::int32_t page[2] = {2000, 3000}, margins[4] = {100, 100, 100, 100}, additions[4] = {50, 0, 0, 0},
                     scaled[2] = {1000, 1500};
  // ComputeFitScale takes no arguments and works on what these setters leave in the object, so all
  // of them must run before it.
  data_->SetDmResolution(360, 360);
  data_->SetGeometry808(page);
  data_->SetGeometry816(margins);
  data_->SetGeometry832(additions);
  data_->SetGeometry848(scaled);
  // 33 is a marker that the calculation would not give for these sizes, so an unchanged 33 proves
  // that the scale was left alone.
  data_->SetDmScalePercent(33);
  data_->SetDmScalingFlags(0);
  data_->ComputeFitScale();
  EXPECT_EQ(data_->GetDmScalePercent(), 33u) << "only with scaling bit 2";
  data_->SetDmScalingFlags(2);
  // The usable width is 2000 - 100 - 100 + 50 = 1850 and the height 3000 - 200 = 2800. The smaller
  // of the two ratios wins, so that the page fits both ways, and the percentage is cut to a whole
  // number.
  data_->ComputeFitScale();
  // x = 1850 against 1500: 123; y = 2800 against 1000: 280.
  EXPECT_EQ(data_->GetDmScalePercent(), 123u);
  // The zero would be a divisor in the ratio, so the scale must stay as it was instead of being
  // computed.
  const std::int32_t empty[2] = {0, 1500};
  data_->SetGeometry848(empty);
  data_->SetDmScalePercent(33);
  data_->ComputeFitScale();
  EXPECT_EQ(data_->GetDmScalePercent(), 33u) << "a size of 0 leaves the scale";

  std::int32_t back[2] = {}, back_margins[4] = {};
  data_->GetPageSizeAndMargins(back, back_margins, 1);
  EXPECT_EQ(back[1], 3000);
  EXPECT_EQ(back_margins[3], 100);
  data_->GetPageSizeAndMargins(back, back_margins, 0);
  EXPECT_EQ(back[0], 0);
  std::uint32_t pair[2] = {};
  data_->GetResolutionOrOutputSize(pair, 0);
  EXPECT_EQ(pair[0], 360u);

  // The source's length limit (0.1 mm), against A4's printable length of
  // 2970 without margin records.
  EXPECT_EQ(data_->GetSourceLengthLimit(0), 7000);
  data_->SetDmOutputPaper(9);
  data_->Set468(4);
  // The flag means that the paper's length is within the limit, equality included: 2970 against
  // 2970 sets it. One less must clear the flag set here, not merely fail to set it.
  data_->UpdateLengthLimitFlag(2970);
  EXPECT_EQ(data_->TestBits460(0x200), 1);
  data_->UpdateLengthLimitFlag(2969);
  EXPECT_EQ(data_->TestBits460(0x200), 0);
  data_->Set468(0);
  // 9000 is well above the paper's length, so only the missing bit can keep the flag off.
  data_->UpdateLengthLimitFlag(9000);
  EXPECT_EQ(data_->TestBits460(0x200), 0) << "only with bit 4 of 468";
}

}  // namespace

namespace {

// Builds a model with a single mode record, so that the colour adjustment choice depends only on
// the three words and the model flag that a test passes in.
class ColourChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\n", &package_)); }

  // A mode (paper kind 5, quality 1) that is its own variant in every
  // colour mode, with the choice words of colour modes 1, 0 and 2.
  std::unique_ptr<CData> Object(bool flag, std::uint32_t v1, std::uint32_t v0, std::uint32_t v2) {
    // The three choice words lie 88 bytes apart in the order of colour modes 1, 0 and 2, which is
    // also the order of the parameters. Mixing up v1 and v0 would still build a valid model.
    const std::string model = std::string(flag ? "dat 24 u32 = 0x400\n" : "") +
                              "kind: 0:u32=5 4:u32=0xFFFF\nmode: 0:s16=1 12:u32=5 16:u32=0xFFFF 50:s16=1 52:s16=1 "
                              "54:s16=1 104:u16=" + std::to_string(v1) + " 192:u16=" + std::to_string(v0) +
                              " 280:u16=" + std::to_string(v2) + "\n";
    auto data = zel::test::BuiltSettingsObject(package_, model, &records_);
    // A failed build is passed on as null for the caller's ASSERT_NE to report. The two setters
    // select kind 5 and quality 1, the only mode the model has.
    if (data) {
      data->Set336(5);
      data->Set334(1);
    }
    return data;
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  zel::test::SettingsRecords records_;
};

TEST_F(ColourChoiceTest, ChoicesOfTheCurrentMode) {
  std::uint32_t choice = 9;
  std::uint8_t flags = 0;
  auto plain = Object(false, 0xF, 0xF, 0xF);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetColourAdjustmentChoice(0x10, &choice, &flags), 0u);
  // The count is 0, yet the choice is still written: the 9 set beforehand becomes 3, although the
  // mode's word offers all four choices.
  EXPECT_EQ(choice, 3u) << "without model flag B 0x400";

  const struct {
    const char* name;
    // In v the low four bits say which of choices 0 to 3 exist, and 0x10 to 0x80 mark the default
    // in the same order, as they do in requested. So 0x46 offers choices 1 and 2 with 2 as the
    // default; a request of 0x10 asks for the absent choice 0 and gets 2.
    std::uint32_t colour, v, requested;
    std::uint32_t count, choice;
  } rows[] = {
      {"requested and present", 0, 0x8F, 0x20, 4, 1},
      {"none requested: 3 with 0x80", 0, 0x8F, 0, 4, 3},
      {"requested but absent: 2 with 0x40", 0, 0x46, 0x10, 2, 2},
      {"1 with 0x20", 0, 0x23, 0x80, 2, 1},
      {"else 0", 0, 0x01, 0, 1, 0},
      {"colour mode 1 reads its own word", 1, 0x8F, 0x40, 4, 2},
      {"colour mode 2 reads its own word", 2, 0x8F, 0x80, 4, 3},
  };
  for (const auto& row : rows) {
    // The value goes only into the word of the row's own colour mode and the others stay 0, so
    // reading the wrong word would give no choices and fail the row.
    auto data = Object(true, row.colour == 1 ? row.v : 0, row.colour == 0 ? row.v : 0, row.colour == 2 ? row.v : 0);
    ASSERT_NE(data, nullptr);
    data->Set340(row.colour);
    choice = 9;
    EXPECT_EQ(data->GetColourAdjustmentChoice(row.requested, &choice, &flags), row.count) << row.name;
    EXPECT_EQ(choice, row.choice) << row.name;
    // The whole low byte comes back, presence bits and default bits together, not just the part
    // that decided the choice.
    EXPECT_EQ(flags, static_cast<std::uint8_t>(row.v)) << row.name;
  }
}

}  // namespace
