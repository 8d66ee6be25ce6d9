/*
 * Exercises the page record through its whole path: filled as one block or by setters, saved to a
 * profile file, loaded back and compared byte by byte. Loading depends on the End key in the
 * FileInfo section, since a file without it is refused and the page keeps what it had. The later
 * tests cover file names built from a product ID, a page number and a last-page flag, and the
 * parser that takes such names apart. Their tables pair inputs with return codes, and outputs are
 * prefilled so that a write can be told from no write.
 */
#include "common/page_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/file_utility.h"
#include "common/tests/end_wait.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }

// Value initialization zeroes the text behind the terminators, which the memcmp calls below rely
// on. Apart from the top left corner of the band rectangle, the values set here are non-zero, so a
// field lost on the way through the file shows up in the comparison.
SZELPageInfo SamplePage() {
  SZELPageInfo r{};
  r.nStructureVersion = kZELPrintRecordVersion;
  r.stBandRect = {0, 0, 1799, 1199};
  r.stClipRect = {10, 20, 1789, 1179};
  r.stImageSize = {1800, 1200};
  r.nColorDepth = 24;
  r.eColorModel = 2;
  r.nPrintCount = 3;
  r.nPageNo = 7;
  zel::U16Copy(r.strBackPrint1, 128, u"Seite 7 – Ü");
  zel::U16Copy(r.strBackPrint2, 128, u"line two");
  r.bEndPage = 1;
  r.eErrorRetry = 2;
  r.nResolution = 300;
  r.eRotateAngle = 90;
  r.bBorderless = 1;
  r.eFittingType = 4;
  r.bClientCancel = 1;
  return r;
}

TEST(PageInfo, SaveWritesKeysInOrderAndLoadGivesTheSameRecord) {
  zel::test::TempRoot root;
  fs::path file = root.path() / "A1B2_7_End.imf";
  CZELPageInfo page;
  ASSERT_EQ(page.SetPageRecord(SamplePage()), 0);
  ASSERT_EQ(page.SavePageInfo(U(file)), 0);
  // FF FE is the byte order mark of little-endian UTF-16, the encoding that carries the dash and
  // the umlaut of the first back print.
  EXPECT_EQ(zel::test::ReadFile(file).substr(0, 2), std::string("\xFF\xFE"));
  EXPECT_EQ(zel::ProfileSections(file), (std::vector<std::u16string>{u"PageInfo", u"FileInfo"}));
  EXPECT_EQ(zel::ProfileKeys(file, u"PageInfo"),
            (std::vector<std::u16string>{
                u"Version",     u"BandRectL",  u"BandRectT",   u"BandRectR",   u"BandRectB",
                u"ClipRectL",   u"ClipRectT",  u"ClipRectR",   u"ClipRectB",   u"ImageSizeH",
                u"ImageSizeW",  u"ColorDepth", u"ColorModel",  u"PrintCount",  u"PageNo",
                u"BackPrint1",  u"BackPrint2", u"EndPage",     u"ErrorRetry",  u"Resolution",
                u"RotateAngle", u"Borderless", u"FittingType", u"ClientCancel"}));
  EXPECT_EQ(zel::ProfileGet(file, u"FileInfo", u"End"), u"1");
  EXPECT_EQ(zel::ProfileGet(file, u"PageInfo", u"ClientCancel"), u"1");

  CZELPageInfo back;
  ASSERT_EQ(back.LoadPageInfo(U(file)), 0);
  // Left uninitialized on purpose of the check: bytes that GetPageRecord did not write would reach
  // the comparison as garbage.
  SZELPageInfo r;
  ASSERT_EQ(back.GetPageRecord(r), 0);
  SZELPageInfo expected = SamplePage();
  EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0);
}

TEST(PageInfo, MissingKeysReadTheirDefaults) {
  zel::test::TempRoot root;
  fs::path file = root.path() / "A_1.imf";
  {
    // The block ends the writer's lifetime before the page opens the same file.
    CZELFileUtility f(U(file).c_str(), ZEL_FILE_WRITEMODE, 0);
    ASSERT_EQ(f.WriteInt(u"PageInfo", u"PageNo", 1), 0);
    ASSERT_EQ(f.WriteInt(u"FileInfo", u"End", 1), 0);
  }
  CZELPageInfo page;
  // Starting from a filled record shows that an absent key overwrites the old value: the color
  // model goes from 2 to -1 and the rotate angle from 90 to -1, while the other absent fields
  // checked here fall to 0 or false.
  ASSERT_EQ(page.SetPageRecord(SamplePage()), 0);
  ASSERT_EQ(page.LoadPageInfo(U(file)), 0);
  EXPECT_EQ(page.GetPageNo(), 1);
  EXPECT_EQ(page.GetColorModel(), -1);
  EXPECT_EQ(page.GetRotateAngle(), -1);
  EXPECT_EQ(page.GetColorDepth(), 0);
  EXPECT_EQ(page.GetPrintCount(), 0);
  EXPECT_EQ(page.GetBandRect().nRight, 0);
  EXPECT_EQ(page.GetImageSize().nWidth, 0);
  EXPECT_FALSE(page.IsEndPage());
  EXPECT_FALSE(page.IsBorderless());
  EXPECT_FALSE(page.IsClientCancel());
}

TEST(PageInfo, UnfinishedFileIsRefused) {
  const ShortEndWait given;
  zel::test::TempRoot root;
  fs::path file = root.path() / "A_1.imf";
  {
    CZELFileUtility f(U(file).c_str(), ZEL_FILE_WRITEMODE, 0);
    // No End key follows, so the file counts as still being written although its page number is
    // readable.
    ASSERT_EQ(f.WriteInt(u"PageInfo", u"PageNo", 1), 0);
  }
  CZELPageInfo page;
  ASSERT_EQ(page.SetPageRecord(SamplePage()), 0);
  EXPECT_EQ(page.LoadPageInfo(U(file)), -1002);
  // Still the 7 of the sample and not the 1 in the file: the refused load left the page number
  // alone.
  EXPECT_EQ(page.GetPageNo(), 7);
}

// The page tag and the image file name are kept beside the record, so setting them must leave the
// record all zero. They therefore do not travel with GetPageRecord and have to be carried over
// separately.
TEST(PageInfo, ObjectFieldsAreNotInTheRecord) {
  CZELPageInfo page;
  EXPECT_EQ(page.GetImagePointer(), nullptr);
  EXPECT_EQ(page.GetPageTag(), 0);
  EXPECT_EQ(page.GetImageFileName(), u"");
  ASSERT_EQ(page.SetPageTag(5), 0);
  ASSERT_EQ(page.SetImageFileName(u"/x/A_1.img"), 0);
  SZELPageInfo r;
  ASSERT_EQ(page.GetPageRecord(r), 0);
  SZELPageInfo zero{};
  EXPECT_EQ(std::memcmp(&r, &zero, sizeof r), 0);
  EXPECT_EQ(page.GetPageTag(), 5);
  EXPECT_EQ(page.GetImageFileName(), u"/x/A_1.img");
}

TEST(PageInfo, BackPrintIsCutTo127) {
  CZELPageInfo page;
  // The field holds 128 UTF-16 units including the terminator, so 127 of the 200 characters remain
  // and the call still returns 0.
  ASSERT_EQ(page.SetBackPrint(std::u16string(200, u'z'), u""), 0);
  std::u16string t1, t2;
  ASSERT_EQ(page.GetBackPrint(t1, t2), 0);
  EXPECT_EQ(t1, std::u16string(127, u'z'));
}

TEST(PageInfo, GeneratePageFileNameUsesTheRecord) {
  CZELPageInfo page;
  // The caller passes only the product ID and the file kind; page number 12 and, further down, the
  // _End part come from the record.
  ASSERT_EQ(page.SetPageNo(12), 0);
  char16_t name[kZELPageFileNameChars];
  ASSERT_EQ(page.GeneratePageFileName(u"P-1", ZEL_PAGE_FILE_IMAGE, name), 0);
  EXPECT_EQ(std::u16string(name), u"P-1_12.img");
  ASSERT_EQ(page.SetEndPage(true), 0);
  ASSERT_EQ(page.GeneratePageFileName(u"P-1", ZEL_PAGE_FILE_INFO, name), 0);
  EXPECT_EQ(std::u16string(name), u"P-1_12_End.imf");
}

// In the cases below kind 0 gives .imf, kind 1 gives .img, and the other kinds, 2 and -1, leave a
// bare dot. The expected name is compared only when rc is 0.
struct NameCase {
  std::u16string base;
  int kind;
  int page;
  bool last;
  int rc;
  std::u16string name;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to label a case. Eight
// characters are enough to tell the long bases apart.
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << zel::ToUtf8(c.base.substr(0, 8)) << " " << c.kind << " " << c.page << " " << c.last;
}

class GenerateName : public ::testing::TestWithParam<NameCase> {};

TEST_P(GenerateName, Builds) {
  const NameCase& c = GetParam();
  char16_t out[kZELPageFileNameChars];
  // The filler makes both outcomes visible: success must replace it with the name and zeros,
  // failure must leave it standing.
  std::fill(std::begin(out), std::end(out), u'#');
  ASSERT_EQ(zel::GeneratePageInfoFileName(c.base.c_str(), c.kind, c.page, c.last, out), c.rc);
  if (c.rc == 0) {
    EXPECT_EQ(std::u16string(out), c.name);
    // The whole buffer behind the name is cleared.
    for (std::size_t i = c.name.size(); i < kZELPageFileNameChars; ++i) ASSERT_EQ(out[i], 0) << i;
  } else {
    EXPECT_EQ(out[0], u'#');  // untouched
  }
}

const std::u16string k60(60, u'a');
const std::u16string k63(63, u'b');
const std::u16string k64(64, u'c');

// The long bases probe the limit of 63 characters. A base of 60 plus the 13 characters of
// _1234_End.imf makes 73, so the cut at 63 keeps only _12 of the suffix. A base of 63 leaves no
// room for a suffix, and one of 64 is refused instead of cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, GenerateName,
    ::testing::Values(NameCase{u"A1B2", 0, 3, false, 0, u"A1B2_3.imf"},
                      NameCase{u"A1B2", 1, 3, false, 0, u"A1B2_3.img"},
                      NameCase{u"A1B2", 0, 3, true, 0, u"A1B2_3_End.imf"},
                      NameCase{u"A1B2", 1, 3, true, 0, u"A1B2_3_End.img"},
                      NameCase{u"A1B2", 2, 3, false, 0, u"A1B2_3."},
                      NameCase{u"A1B2", -1, 3, true, 0, u"A1B2_3_End."},
                      NameCase{u"A1B2", 0, -1, false, 0, u"A1B2_-1.imf"},
                      NameCase{u"A1B2", 0, 0, false, 0, u"A1B2_0.imf"},
                      NameCase{u"A1B2", 1, 2147483647, false, 0, u"A1B2_2147483647.img"},
                      NameCase{k60, 0, 1234, true, 0, (k60 + u"_1234_End.imf").substr(0, 63)},
                      NameCase{k63, 1, 1, false, 0, k63}, NameCase{k64, 0, 1, false, -1004, u""}));

// For a failing case, id is the text the parser may already have stored before it gave up; page
// and last are not compared then.
struct ParseCase {
  std::u16string name;
  int rc;
  std::u16string id;
  int page;
  bool last;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << zel::ToUtf8(c.name); }

class ParseName : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseName, Splits) {
  const ParseCase& c = GetParam();
  int handle = 0;
  char16_t id[64];
  std::fill(std::begin(id), std::end(id), u'#');
  int page = -77;
  bool last = true;
  ASSERT_EQ(zel::ParseProductIDFromPageFileName(&handle, c.name.c_str(), id, &page, &last), c.rc);
  if (c.rc == 0) {
    EXPECT_EQ(std::u16string(id), c.id);
    EXPECT_EQ(page, c.page);
    EXPECT_EQ(last, c.last);
  } else {
    // A failing parse may leave the ID buffer untouched or hold the ID it had split off, as with
    // A1B2_x.imf. The page number must stay at its filler in both situations.
    if (id[0] != u'#') {
      EXPECT_EQ(std::u16string(id), c.id);
    }
    EXPECT_EQ(page, -77);
  }
}

// The extension must match in lower case, and the rest is split at underscores with empty pieces
// skipped: _A1B2_3_ gives A1B2 and 3 and no third piece, so last is false. A third piece sets last
// even if it is X. A missing page piece or an unusable ID gives -1004, while page text that is not
// entirely an int32 gives -1999, so A1B2_3.imf.img loses .img and then fails on 3.imf.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseName,
    ::testing::Values(ParseCase{u"A1B2_3.imf", 0, u"A1B2", 3, false},
                      ParseCase{u"A1B2_3.img", 0, u"A1B2", 3, false},
                      ParseCase{u"A1B2_3_End.img", 0, u"A1B2", 3, true},
                      ParseCase{u"A1B2_3_End.imf", 0, u"A1B2", 3, true},
                      ParseCase{u"A1B2_3_X.imf", 0, u"A1B2", 3, true},
                      ParseCase{u"A1B2__3.imf", 0, u"A1B2", 3, false},
                      ParseCase{u"_A1B2_3_.imf", 0, u"A1B2", 3, false},
                      ParseCase{u"A1B2_-1.imf", 0, u"A1B2", -1, false},
                      ParseCase{u"A1B2_+4.img", 0, u"A1B2", 4, false},
                      ParseCase{u"0f1e2d3c-aaaa-bbbb-cccc-000000000000_12_End.img", 0,
                                u"0f1e2d3c-aaaa-bbbb-cccc-000000000000", 12, true},
                      // names that do not parse
                      ParseCase{u"A1B2.imf", -1004, u"A1B2", 0, false},
                      ParseCase{u"A1B2_3.IMF", -1004, u"", 0, false},
                      ParseCase{u"A1B2_3.txt", -1004, u"", 0, false},
                      ParseCase{u"", -1004, u"", 0, false},
                      ParseCase{u".imf", -1004, u"", 0, false},
                      ParseCase{u"___.imf", -1004, u"", 0, false},
                      ParseCase{u"A1B2_x.imf", -1999, u"A1B2", 0, false},
                      ParseCase{u"A1B2_3x.imf", -1999, u"A1B2", 0, false},
                      ParseCase{u"A1B2_ 3.imf", -1999, u"A1B2", 0, false},
                      ParseCase{u"A1B2_+-3.imf", -1999, u"A1B2", 0, false},
                      ParseCase{u"A1B2_3.imf.img", -1999, u"A1B2", 0, false},
                      ParseCase{u"A1B2_99999999999.imf", -1999, u"A1B2", 0, false},
                      // product IDs that could not name a product folder
                      ParseCase{u"..\\x_3.imf", -1004, u"", 0, false},
                      ParseCase{u"dir/A1B2_3.imf", -1004, u"", 0, false},
                      ParseCase{u"A B_3.imf", -1004, u"", 0, false},
                      ParseCase{std::u16string(64, u'd') + u"_3.imf", -1004, u"", 0, false}));

TEST(PageFileName, ParseNeedsAHandleAndOutputs) {
  int handle = 0;
  char16_t id[64] = u"unchanged";
  int page = 0;
  bool last = false;
  EXPECT_EQ(zel::ParseProductIDFromPageFileName(nullptr, u"A_1.imf", id, &page, &last), -1004);
  EXPECT_EQ(std::u16string(id), u"unchanged");
  EXPECT_EQ(zel::ParseProductIDFromPageFileName(&handle, nullptr, id, &page, &last), -1004);
  EXPECT_EQ(zel::ParseProductIDFromPageFileName(&handle, u"A_1.imf", nullptr, &page, &last), -1004);
}

TEST(PageFileName, GeneratedNamesParseBack) {
  int handle = 0;
  for (bool last : {false, true}) {
    for (int kind : {0, 1}) {
      char16_t name[kZELPageFileNameChars];
      ASSERT_EQ(zel::GeneratePageInfoFileName(u"9b1c-77", kind, 41, last, name), 0);
      char16_t id[64];
      int page = 0;
      // Starts as the opposite of the expected value, so the check passes only if the parser
      // writes the flag.
      bool is_last = !last;
      ASSERT_EQ(zel::ParseProductIDFromPageFileName(&handle, name, id, &page, &is_last), 0);
      EXPECT_EQ(std::u16string(id), u"9b1c-77");
      EXPECT_EQ(page, 41);
      EXPECT_EQ(is_last, last);
    }
  }
}

}  // namespace
