/*
 * Loads printer chart settings from INI text with CTiffSettings and checks the values and which
 * sections count as complete. The text is kChart followed by kRest, and the tests change one spot
 * at a time. A bad [Chart] section fails the whole load with -8, whereas a flaw in another section
 * leaves that section incomplete and the load still returns 0. Keys are looked up in a forward
 * direction, so their order matters. The last test loads many texts into one object and expects
 * the answers of new ones.
 */
#include "calibration/datafiles/tiff_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "calibration/datafiles/tests/calib_test_files.h"
#include "testsupport/temp_root.h"

namespace {

// Kept apart from the other sections so that a replacement cannot hit a key of the same name
// elsewhere; Width, for one, also occurs in [Text]. The keys stand in the order in which the
// reader looks for them.
const std::string kChart = "[Chart]\nUnit=1\nWidth=7.5\nHeight=6.25\nPosX=-5\nPosY=12.5\nNumX=12\nNumY=16\n";
// Holds the accepted spellings as well: blanks around list elements in Color1, tabs between the
// numbers of Num7, and a word in place of numbers in Color2. Frame keys carry the frame number,
// counted from 1, while the duty lists are counted from 0.
const std::string kRest =
    "[Patch]\nNum=48\nOffset=0\nOrderX=0\nOrderY=0\nDirection=1\n"
    "[IDPatch]\nNum=17\nOffset=180\nOrderX=1\nOrderY=0\nDirection=1\n"
    "[Text]\nWidth=80\nHeight=10\nPosX=5\nPosY=200\nSize=8\nRotate=1\nArrange=1\nNewLine=0\n"
    "[IDText]\nWidth=60\nHeight=8\nPosX=5\nPosY=2\nSize=12\nRotate=0\nArrange=0\nNewLine=1\n"
    "[Frame]\nNum=2\nWidth1=10\nHeight1=20\nPosX1=1\nPosY1=2\nSize1=3\nColor1=0.5,1, 2 ,3\n"
    "Width2=11\nHeight2=21\nPosX2=4\nPosY2=5\nSize2=6\nColor2=Complementary\n"
    "[Duty]\nNum0=0,0,0,0,0,0,0\nNum1=1,1,1,1,1,1,1\nNum2=2,2,2,2,2,2,2\nNum3=3,3,3,3,3,3,3\n"
    "Num4=4,4,4,4,4,4,4\nNum5=5,5,5,5,5,5,5\nNum6=6,6,6,6,6,6,6\nNum7=7\t7\t7\t7\t7\t7\t7\n"
    "Num8=8,8,8,8,8,8,8\nNum9=9,9,9,9,9,9,9\n"
    "[Color]\nCMYK_C=0\nCMYK_M=1,0.25,0.5\nCMYK_Y=2,3,4\nCMYK_K=3,9\nCMYK_lc=0\nCMYK_lm=0\n";

// The UTF-16 copy lives until Load returns, because the reference points to memory held by the
// caller.
int LoadText(CTiffSettings& s, const std::string& text) {
  const std::u16string block = zel::ToUtf16(text);
  NCBDataRef ref = calibtest::MemoryRef(block);
  return s.Load(&ref);
}

void ExpectComplete(const CTiffSettings& s) {
  for (int i = 0; i < CTiffSettings::kSectionCount; ++i)
    EXPECT_TRUE(s.Complete(static_cast<CTiffSettings::Section>(i))) << i;
  EXPECT_EQ(s.Chart().Unit, 1);
  EXPECT_EQ(s.Chart().Width, 7.5);
  EXPECT_EQ(s.Chart().PosX, -5.0);
  EXPECT_EQ(s.Chart().NumY, 16);
  EXPECT_EQ(s.Patch().Num, 48);
  EXPECT_EQ(s.IDPatch().Offset, 180);
  EXPECT_EQ(s.Text().Rotate, 1);
  EXPECT_EQ(s.IDText().Size, 12);
  ASSERT_EQ(s.Frames().size(), 2u);
  EXPECT_FALSE(s.Frames()[0].Complementary);
  // Blanks around the 2 in "0.5,1, 2 ,3" do not shift the elements after it.
  EXPECT_EQ(s.Frames()[0].Color[3], 3.0);
  EXPECT_EQ(s.Frames()[0].Color[1], 1.0);
  EXPECT_EQ(s.Frames()[1].Size, 6);
  EXPECT_TRUE(s.Frames()[1].Complementary);
  ASSERT_EQ(s.Duty().size(), 10u);
  // Line Num7 is separated by tabs; index 6 is the last of its seven numbers.
  EXPECT_EQ(s.Duty()[7][6], 7.0);
  ASSERT_EQ(s.Colors().size(), 6u);
  // Where the numbers land depends on the mode. Mode 1 puts 0.25 and 0.5 at 0 and 1, mode 2 puts 3
  // and 4 at 1 and 2, and mode 3 puts its single 9 at 0.
  EXPECT_EQ(s.Colors()[1].Mode, 1);
  EXPECT_EQ(s.Colors()[1].Values[1], 0.5);
  EXPECT_EQ(s.Colors()[2].Values[1], 3.0);
  EXPECT_EQ(s.Colors()[2].Values[2], 4.0);
  EXPECT_EQ(s.Colors()[3].Values[0], 9.0);
}

TEST(TiffSettings, LoadsACompleteFileAndTheSameBlock) {
  zel::test::TempRoot root;
  const auto p = root.path() / "TiffSettings.ini";
  calibtest::WriteText(p, kChart + kRest);
  const std::u16string path = zel::ToUtf16(p.string());
  NCBDataRef ref = calibtest::PathRef(path);
  // The argument is the chart type; type 0 has six inks and so expects six entries in [Color].
  CTiffSettings file(0);
  ASSERT_EQ(file.Load(&ref), 0);
  ExpectComplete(file);
  CTiffSettings block(0);
  ASSERT_EQ(LoadText(block, kChart + kRest), 0);
  ExpectComplete(block);
}

TEST(TiffSettings, ChartSectionCases) {
  // Replaces the first match in [Chart] and then appends the untouched rest, so any failure comes
  // from the changed spot.
  auto with = [](const std::string& from, const std::string& to) {
    std::string s = kChart;
    s.replace(s.find(from), from.size(), to);
    return s + kRest;
  };
  // Unit may be 0 to 2, and text without a number reads as 0, so "abc" passes. Blanks after the
  // equals sign are skipped, but section and key names must match exactly. The largest int is
  // refused along with numbers beyond it, and a real that underflows is refused like one that
  // overflows. Height before Width fails because the search for Height starts behind Width.
  struct Case {
    const char* what;
    std::string text;
    int rc;
    int unit;
  } cases[] = {
      {"Unit -1", with("Unit=1", "Unit=-1"), -8, 0},
      {"Unit 3", with("Unit=1", "Unit=3"), -8, 0},
      {"Unit abc", with("Unit=1", "Unit=abc"), 0, 0},
      {"Unit 2 with blanks before", with("Unit=1", "Unit=  2"), 0, 2},
      {"Width 0", with("Width=7.5", "Width=0"), -8, 0},
      {"NumY 0", with("NumY=16", "NumY=0"), -8, 0},
      {"Height before Width", with("Width=7.5\nHeight=6.25", "Height=6.25\nWidth=7.5"), -8, 0},
      {"blank after the bracket", with("[Chart]", "[Chart] "), -8, 0},
      {"blank before a key", with("Unit=1", " Unit=1"), -8, 0},
      {"key of another case", with("Unit=1", "unit=1"), -8, 0},
      {"overflowing integer", with("NumX=12", "NumX=99999999999"), -8, 0},
      {"largest integer", with("NumX=12", "NumX=2147483647"), -8, 0},
      {"overflowing real", with("Width=7.5", "Width=1e999"), -8, 0},
      {"underflowing real", with("PosY=12.5", "PosY=1e-999"), -8, 0},
      {"no Chart section", kRest, -8, 0},
  };
  for (const auto& c : cases) {
    CTiffSettings s(0);
    EXPECT_EQ(LoadText(s, c.text), c.rc) << c.what;
    if (c.rc == 0) {
      EXPECT_EQ(s.Chart().Unit, c.unit) << c.what;
    } else {
      EXPECT_FALSE(s.Complete(CTiffSettings::kChart)) << c.what;
      // [Patch] is intact in the text, yet it stays unread, as the load stops at the chart
      // section.
      EXPECT_FALSE(s.Complete(CTiffSettings::kPatch)) << c.what;
      EXPECT_EQ(s.Patch().Num, 0) << c.what;  // never read, cleared
    }
  }
  CTiffSettings s(0);
  // A null reference and a missing file give the same -8 as a bad section, so the code does not
  // tell them apart.
  EXPECT_EQ(s.Load(nullptr), -8);
  const std::u16string missing = u"/no/such/TiffSettings.ini";
  NCBDataRef ref = calibtest::PathRef(missing);
  EXPECT_EQ(s.Load(&ref), -8);
}

TEST(TiffSettings, OtherSectionsKeepWhatWasRead) {
  auto with = [](const std::string& from, const std::string& to) {
    std::string s = kRest;
    s.replace(s.find(from), from.size(), to);
    return kChart + s;
  };
  {
    CTiffSettings s(0);
    // The second frame lacks its last key and is dropped whole; the first is kept, and the reader
    // still goes on to [Duty].
    ASSERT_EQ(LoadText(s, with("Color2=Complementary\n", "")), 0);
    ASSERT_EQ(s.Frames().size(), 1u);
    EXPECT_FALSE(s.Complete(CTiffSettings::kFrame));
    EXPECT_TRUE(s.Complete(CTiffSettings::kDuty));
  }
  {
    CTiffSettings s(0);
    // The word is matched without regard to case, unlike the key names.
    ASSERT_EQ(LoadText(s, with("Color2=Complementary", "Color2=complementary")), 0);
    ASSERT_EQ(s.Frames().size(), 2u);
    EXPECT_TRUE(s.Frames()[1].Complementary);
  }
  {
    CTiffSettings s(0);
    ASSERT_EQ(LoadText(s, with("Num8=8,8,8,8,8,8,8\nNum9=9,9,9,9,9,9,9\n", "")), 0);
    // The eight lists before the gap are kept, although ten are needed for the section to be
    // complete.
    EXPECT_EQ(s.Duty().size(), 8u);
    EXPECT_FALSE(s.Complete(CTiffSettings::kDuty));
  }
  {
    // A frame count far beyond the text: only the frames written are kept.
    CTiffSettings s(0);
    // The count is one below the largest int, a number that is still accepted as read.
    ASSERT_EQ(LoadText(s, with("[Frame]\nNum=2", "[Frame]\nNum=2147483646")), 0);
    EXPECT_EQ(s.Frames().size(), 2u);
    EXPECT_FALSE(s.Complete(CTiffSettings::kFrame));
  }
  // Each text spoils one section and names it. The missing NewLine of [IDText] cannot be made up
  // for, because no such key follows later in the text.
  struct Case {
    const char* what;
    std::string text;
    CTiffSettings::Section section;
  } cases[] = {
      {"empty list element", with("Num3=3,3,3,3,3,3,3", "Num3=3,,3,3,3,3,3"), CTiffSettings::kDuty},
      {"too few colours", with("Color1=0.5,1, 2 ,3", "Color1=0.5,1,2"), CTiffSettings::kFrame},
      {"unknown colour mode", with("CMYK_K=3,9", "CMYK_K=4,9"), CTiffSettings::kColor},
      {"mode without its numbers", with("CMYK_M=1,0.25,0.5", "CMYK_M=1,0.25"), CTiffSettings::kColor},
      {"Patch missing", with("[Patch]", "[Other]"), CTiffSettings::kPatch},
      {"IDText key missing", with("Arrange=0\nNewLine=1\n", "Arrange=0\n"), CTiffSettings::kIDText},
  };
  for (const auto& c : cases) {
    CTiffSettings s(0);
    ASSERT_EQ(LoadText(s, c.text), 0) << c.what;
    EXPECT_FALSE(s.Complete(c.section)) << c.what;
    EXPECT_TRUE(s.Complete(CTiffSettings::kChart)) << c.what;
  }
  {
    // A key missing from its section is taken from a later section.
    CTiffSettings s(0);
    ASSERT_EQ(LoadText(s, with("Arrange=1\n", "")), 0);
    EXPECT_TRUE(s.Complete(CTiffSettings::kText));
    // The search runs on past the end of [Text] and finds Arrange=0 in [IDText]. NewLine is then
    // sought from there, so it is 1 and not the 0 written in [Text].
    EXPECT_EQ(s.Text().Arrange, 0);
    EXPECT_EQ(s.Text().NewLine, 1);
  }
  // A chart type without inks reads no [Color] section.
  CTiffSettings other(1);
  ASSERT_EQ(LoadText(other, kChart + kRest), 0);
  EXPECT_TRUE(other.Colors().empty());
  EXPECT_FALSE(other.Complete(CTiffSettings::kColor));
}

}  // namespace

// One reader loading text after text answers as a new reader for each; a
// file read again after it changed gives its new values.
TEST(TiffSettings, OneReaderLoadsTextAfterTextAsNewReaders) {
  // Good, altered and failing texts take turns, so that anything left over from one load would
  // show in the next. The text without a [Chart] section fails and is followed by a complete one,
  // which must load as if nothing had happened.
  const std::string texts[] = {
      kChart + kRest,
      "[Chart]\nUnit=2\nWidth=1\nHeight=1\nPosX=0\nPosY=0\nNumX=3\nNumY=4\n" + kRest,
      kChart + kRest,
      // A second Patch section: its keys follow on from the first's.
      kChart + "[Patch]\nNum=9\n[Text]\nWidth=1\n[Patch]\nOffset=5\nOrderX=1\nOrderY=2\nDirection=0\n" + kRest,
      "Unit=1\n" + kChart,
      kRest,
      kChart + kRest,
  };
  CTiffSettings shared(0);
  for (const auto& text : texts) {
    // The new object supplies the expected answers, so the texts need no values written out beside
    // them.
    CTiffSettings fresh(0);
    const int rc = LoadText(fresh, text);
    ASSERT_EQ(LoadText(shared, text), rc) << text;
    for (int i = 0; i < CTiffSettings::kSectionCount; ++i) {
      const auto section = static_cast<CTiffSettings::Section>(i);
      // Compared after failed loads too: a section completed by an earlier text must not remain
      // complete.
      EXPECT_EQ(shared.Complete(section), fresh.Complete(section)) << i << " of " << text;
    }
    EXPECT_EQ(shared.Chart().Unit, fresh.Chart().Unit) << text;
    EXPECT_EQ(shared.Chart().NumX, fresh.Chart().NumX) << text;
    EXPECT_EQ(shared.Patch().Num, fresh.Patch().Num) << text;
    EXPECT_EQ(shared.Patch().Offset, fresh.Patch().Offset) << text;
    EXPECT_EQ(shared.Patch().OrderY, fresh.Patch().OrderY) << text;
    EXPECT_EQ(shared.Frames().size(), fresh.Frames().size()) << text;
    EXPECT_EQ(shared.Duty().size(), fresh.Duty().size()) << text;
  }

  zel::test::TempRoot root;
  const auto p = root.path() / "TiffSettings.ini";
  const std::u16string path = zel::ToUtf16(p.string());
  NCBDataRef ref = calibtest::PathRef(path);
  calibtest::WriteText(p, kChart + kRest);
  ASSERT_EQ(shared.Load(&ref), 0);
  EXPECT_EQ(shared.Chart().NumX, 12);
  // The same path now holds other text. NumX has to change from 12 to 5, so Load may not answer
  // from what it read before.
  calibtest::WriteText(p, "[Chart]\nUnit=1\nWidth=1\nHeight=1\nPosX=0\nPosY=0\nNumX=5\nNumY=4\n" + kRest);
  ASSERT_EQ(shared.Load(&ref), 0);
  EXPECT_EQ(shared.Chart().NumX, 5);
}
