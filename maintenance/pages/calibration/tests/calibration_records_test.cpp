// The calibration pages' records as the print server reads them: the
// correction values of order 1028 (tag 7149) with their user class and at
// most ten entries, the chart print record (tag 7148), and the folder codes
// of media and modes.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "maintenance/pages/calibration/calibration_base.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace {

using namespace carepanel;

// Copies the four bytes out, since a field in a byte record cannot be read through an int pointer
// without alignment and aliasing trouble.
std::int32_t I32(const std::uint8_t* at) {
  std::int32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

// Stops at the terminator or at the end of the field. A field with no terminator therefore gives
// kCalibPathChars characters, which the overlong path test relies on.
std::u16string Path(const std::uint8_t* at) {
  std::u16string s;
  for (std::size_t i = 0; i < kCalibPathChars; ++i) {
    char16_t c;
    std::memcpy(&c, at + 2 * i, 2);
    if (!c) break;
    s += c;
  }
  return s;
}

// Fixes the layout: the user class at 0, then entries of 1032 bytes from offset 4, each with mode,
// media and, 8 bytes in, a path field of 1024 bytes.
TEST(CalibrationRecords, TheCorrectionValueRecordHoldsTheUserClassAndTheValuesInOrder) {
  struct Case {
    int level;
    std::int32_t user_class;
  };
  CorrectionValueInfo standard, quality;
  standard.mode = 1, standard.media = 16, standard.path = u"/data/QM1/10/Standard/run1.clb";
  quality.mode = 2, quality.media = 16, quality.path = u"/data/QM1/10/Quality/run1.clb";
  // Levels 2 and 92 share class 1, levels 3 and 93 share class 2, and levels 1 and 0 give class 0.
  for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{92, 1}, Case{3, 2}, Case{93, 2}, Case{0, 0}}) {
    static std::uint8_t record[kCalibInfoRecordSize];
    // Filled with a value other than zero, so that bytes the builder fails to clear are noticed by
    // the last loop.
    std::memset(record, 0xAB, sizeof record);
    ASSERT_TRUE(BuildCalibrationInfoRecord(c.level, {&standard, &quality}, record));
    EXPECT_EQ(I32(record), c.user_class) << c.level;
    EXPECT_EQ(I32(record + 4), 1);
    EXPECT_EQ(I32(record + 8), 16);
    EXPECT_EQ(Path(record + 12), standard.path);
    // The second entry begins at 4 + 1032 = 1036, and its path at 1044.
    EXPECT_EQ(I32(record + 4 + 1032), 2);
    EXPECT_EQ(Path(record + 12 + 1032), quality.path);
    // The entries without a value are zero bytes.
    for (std::size_t at = 4 + 2 * 1032; at < kCalibInfoRecordSize; ++at) ASSERT_EQ(record[at], 0) << at;
  }
}

TEST(CalibrationRecords, TenValuesFitAndAnEleventhIsRefused) {
  // Sized once before any address is taken; growing the vector later would leave the pointers in
  // refs dangling.
  std::vector<CorrectionValueInfo> values(11);
  std::vector<const CorrectionValueInfo*> refs;
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i].mode = 1;
    values[i].media = static_cast<std::int32_t>(i + 1);
    values[i].path = u"/c/" + zel::ToUtf16(std::to_string(i)) + u".clb";
    refs.push_back(&values[i]);
  }
  static std::uint8_t record[kCalibInfoRecordSize];
  std::vector<const CorrectionValueInfo*> ten(refs.begin(), refs.begin() + 10);
  ASSERT_TRUE(BuildCalibrationInfoRecord(3, ten, record));
  // The tenth entry has index 9 and starts at 4 + 9 * 1032 = 9292. Its media field lies at 9296
  // and holds 10, as media is i + 1.
  EXPECT_EQ(I32(record + 8 + 1032 * 9), 10);
  EXPECT_EQ(Path(record + 12 + 1032 * 9), u"/c/9.clb");
  // One value too many refuses the whole record; the list is not cut down to ten.
  EXPECT_FALSE(BuildCalibrationInfoRecord(3, refs, record));
}

TEST(CalibrationRecords, AnOverlongPathIsCutToTheFieldWithItsTerminator) {
  CorrectionValueInfo v;
  v.mode = 1, v.media = 3, v.path = std::u16string(600, u'p');
  static std::uint8_t record[kCalibInfoRecordSize];
  ASSERT_TRUE(BuildCalibrationInfoRecord(1, {&v}, record));
  // 600 characters exceed the field. One place less than its size proves the terminator was kept,
  // because Path would return the full size without one.
  EXPECT_EQ(Path(record + 12).size(), kCalibPathChars - 1);
  EXPECT_EQ(I32(record + 4 + 1032), 0);  // the next entry untouched
}

// The offsets add up from the field sizes: 4 for the mode, 52 for the roll up to 56, 1024 for the
// correction path up to 1080, then width, height and the image path at 1088.
TEST(CalibrationRecords, TheChartRecordCarriesTheRollTheImageAndOnlyAskedTheCorrection) {
  PrintTargetInfo t;
  t.mode = 2, t.width = 4960, t.height = 3508;
  t.chart_image = u"/work/QM1/i1/10/Quality/Chart.img";
  t.correction_file = u"/work/QM1/i1/10/Quality/CorrectionBase.clb";
  std::uint8_t roll[52];
  // The bytes run from 1 to 52, all different and none zero, so a shifted or shortened copy of the
  // roll cannot pass the comparison.
  for (int i = 0; i < 52; ++i) roll[i] = static_cast<std::uint8_t>(i + 1);
  static std::uint8_t record[kChartRecordSize];
  // The same target is built both ways: without the correction its path must stay empty although t
  // names a file.
  for (bool with : {false, true}) {
    BuildChartRecord(t, roll, with, record);
    EXPECT_EQ(I32(record), 2);
    EXPECT_EQ(std::memcmp(record + 4, roll, 52), 0);
    EXPECT_EQ(Path(record + 56), with ? t.correction_file : u"");
    EXPECT_EQ(I32(record + 1080), 4960);
    EXPECT_EQ(I32(record + 1084), 3508);
    EXPECT_EQ(Path(record + 1088), t.chart_image);
  }
}

// The media code is the low byte as two lowercase hex digits: 10 is padded to 0a, and 0x1FF loses
// its upper part and gives ff.
TEST(CalibrationRecords, FolderCodesOfMediaAndModes) {
  EXPECT_EQ(CalibMediaCode(16), u"10");
  EXPECT_EQ(CalibMediaCode(10), u"0a");
  EXPECT_EQ(CalibMediaCode(0x1FF), u"ff");
  EXPECT_EQ(std::u16string(CalibModeName(1)), u"Standard");
  EXPECT_EQ(std::u16string(CalibModeName(2)), u"Quality");
}

TEST(CalibrationNames, EmptyNotAFileNameExistingOrGood) {
  // Names are compared without regard to case, so RUN1 and evening below both count as existing.
  const std::vector<std::u16string> existing = {u"run1", u"Evening"};
  struct Case {
    std::u16string name;
    const char16_t* extension;
    CalibNameCheck expected;
  };
  // The length cases count encoded bytes together with the extension: 251 + 4 = 255 fits and 252 +
  // 4 = 256 does not; 83 * 3 + 4 = 253 fits and 84 * 3 + 4 = 256 does not.
  const Case cases[] = {
      {u"", u".clb", CalibNameCheck::Empty},
      {u"a/b", u".clb", CalibNameCheck::NotAFileName},
      {u"a\\b", u".clb", CalibNameCheck::NotAFileName},
      {u"what?", u".clb", CalibNameCheck::NotAFileName},
      {u"a*", u".bin", CalibNameCheck::NotAFileName},
      {u"x:y", u".bin", CalibNameCheck::NotAFileName},
      {u"RUN1", u".clb", CalibNameCheck::Existing},
      {u"evening", u".bin", CalibNameCheck::Existing},
      {u"run2", u".clb", CalibNameCheck::Good},
      {u"Glossy 16 evening", u".clb", CalibNameCheck::Good},
      // With ".clb" 255 bytes is the most a file name may have.
      {std::u16string(251, u'n'), u".clb", CalibNameCheck::Good},
      {std::u16string(252, u'n'), u".clb", CalibNameCheck::NotAFileName},
      // Three bytes a character in the file system's encoding.
      {std::u16string(84, u'\u6821'), u".bin", CalibNameCheck::NotAFileName},
      {std::u16string(83, u'\u6821'), u".bin", CalibNameCheck::Good},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckCalibrationName(c.name, c.extension, existing), c.expected) << zel::ToUtf8(c.name);
}

}  // namespace

namespace {

using namespace carepanel;

TEST(CalibrationInfo, ThePrintersCorrectionsInBothModesTheTargetsAndTheirSelection) {
  std::ifstream in(zel::test::SourceDir().string() + "/fuzz/calib_info/corpus/two_printers.xml", std::ios::binary);
  const std::string xml{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(xml.empty());
  CalibrationInfoImage image;
  // Media 16 prints in high quality, the others do not.
  ASSERT_TRUE(ReadCalibrationInfo(xml, u"QM74205004", u"/calib", [](std::int32_t m) { return m == 16; }, image));
  // Each value becomes one line of text, so a single comparison covers number, time, path and
  // order, and a failure prints the whole list.
  std::vector<std::string> values;
  for (const CorrectionValueInfo& v : image.values)
    values.push_back(std::to_string(v.output_id) + " " + std::to_string(v.time) + " " + zel::ToUtf8(v.path));
  // Only medium 16, folder 10, yields both a Standard and a Quality path; medium 17, folder 11,
  // yields Standard alone. One output number may cover several media, as 2 does here, and its time
  // reads -1.
  EXPECT_EQ(values, (std::vector<std::string>{"1 1798600000 /calib/QM74205004/10/Standard/run1.clb",
                                              "1 1798600000 /calib/QM74205004/10/Quality/run1.clb",
                                              "1 1798600000 /calib/QM74205004/11/Standard/run1.clb",
                                              "2 -1 /calib/QM74205004/01/Standard/evening.clb",
                                              "2 -1 /calib/QM74205004/03/Standard/evening.clb",
                                              "2 -1 /calib/QM74205004/05/Standard/evening.clb"}));
  EXPECT_EQ(image.max_output, 2);
  ASSERT_EQ(image.targets[u"i1"].size(), 2u);
  EXPECT_EQ(image.targets[u"i1"][0].title, u"std1");
  EXPECT_EQ(image.targets[u"i1"][0].selected, 1);
  EXPECT_EQ(image.targets[u"i1"][1].selected, 0);
  // The maximum is the highest number, not the count: this instrument has two targets, yet the
  // value is 3.
  EXPECT_EQ(image.max_target[u"i1"], 3);
  EXPECT_EQ(image.targets[u"i1Pro2"].size(), 1u);
  EXPECT_TRUE(image.targets[u"i1iSis"].empty());
}

TEST(CalibrationInfo, ATextThatIsNoDocumentIsRefusedAndOneWithoutTheElementHoldsNothing) {
  CalibrationInfoImage image;
  // The elements are never closed, so the text is refused as a whole and no values are left
  // behind.
  EXPECT_FALSE(ReadCalibrationInfo("<Root><ColorCalibration>", u"QM1", u"/c", nullptr, image));
  EXPECT_TRUE(image.values.empty());
  // A well-formed document without the calibration element is a success with nothing in it, so
  // callers must tell a false result from an empty one.
  EXPECT_TRUE(ReadCalibrationInfo("<?xml version=\"1.0\"?>\n<Root>\n</Root>\n", u"QM1", u"/c", nullptr, image));
  EXPECT_TRUE(image.values.empty());
  EXPECT_EQ(image.max_output, 0);
}

}  // namespace
