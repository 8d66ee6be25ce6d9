/*
 * Exercises the product record from creation through setters, saving and loading, with byte
 * comparison as the main check. A product file holds a ProductInfo section and an End mark in
 * FileInfo; loading needs the mark and a valid product ID, and a refused load leaves the record as
 * it was. Saving merges into an existing file and keeps foreign keys and sections. The last test
 * replaces a file from a second thread while the main thread loads it, to show that one load never
 * mixes two states.
 */
#include "common/product.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/file_utility.h"
#include "common/tests/end_wait.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using zel::test::ReadFile;

namespace {

std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }

// A record with a distinct value in every field.
SZELProductInfo SampleRecord() {
  // Zeroing first makes the text behind each terminator predictable, which the byte comparisons
  // need.
  SZELProductInfo r{};
  r.nStructureVersion = kZELPrintRecordVersion;
  zel::U16Copy(r.strProductID, 64, u"A1B2-order-7");
  r.nOrderID = 4711;
  r.ePaperKind = 2;
  r.nPaperType = 5;
  r.stPaperSize = {1800, 1200};
  r.stPaperSizeMilli = {152, 102};
  r.ePaperSourceNo = 1;
  r.eMagazineID = 9;
  r.nSenderIP = static_cast<int32_t>(0xC0A8010Au);  // 192.168.1.10
  r.ePrintQuality = 2;
  r.nBrightness = -4;
  r.nContrast = 3;
  r.nSaturation = -1;
  r.stColorCalibration = {10, -20, 30};
  r.nPrintCount = 12;
  zel::U16Copy(r.strBackPrint1, 128, u"Fotoabzüge 写真 #1");
  zel::U16Copy(r.strBackPrint2, 128, u"second line");
  r.eColorCorrectionType = 1;
  r.nResolution = 300;
  r.bBorderless = 1;
  return r;
}

// Compares the whole struct, so leftover characters behind a terminator count as a difference even
// when the visible texts agree. Both records must therefore start out zeroed or be completely
// overwritten.
bool SameBytes(const SZELProductInfo& a, const SZELProductInfo& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Returns void because the ASSERT macros need that. A failed assertion leaves only this helper,
// and the calling test goes on. The completion mark goes in last, after the keys it vouches for.
void WriteIni(const fs::path& file,
              const std::vector<std::pair<std::u16string, std::u16string>>& keys, bool end_mark) {
  CZELFileUtility f;
  ASSERT_EQ(f.ZEL_SetFilePath(U(file).c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW), 0);
  for (const auto& [k, v] : keys) {
    ASSERT_EQ(f.WriteString(u"ProductInfo", k.c_str(), v.c_str()), 0);
  }
  if (end_mark) {
    ASSERT_EQ(f.WriteInt(u"FileInfo", u"End", 1), 0);
  }
}

TEST(Product, NewRecordIsAllZero) {
  CZELProduct p(false);
  SZELProductInfo r;
  // The filler would survive in bytes that GetProductInfo failed to write, so a partial copy
  // cannot pass as a zero record.
  std::memset(&r, 0x5A, sizeof r);
  ASSERT_EQ(p.GetProductInfo(r), 0);
  SZELProductInfo zero{};
  EXPECT_TRUE(SameBytes(r, zero));
}

TEST(Product, NewIdFlagGivesUuidText) {
  CZELProduct a(true), b(true);
  std::u16string id = a.GetProductID();
  ASSERT_EQ(id.size(), 36u);
  for (std::size_t i = 0; i < id.size(); ++i) {
    char16_t c = id[i];
    // The text is 32 lower-case hexadecimal digits in groups of 8, 4, 4, 4 and 12, which puts the
    // four hyphens at these indexes and makes 36 characters.
    bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    EXPECT_TRUE(hyphen ? c == u'-' : hex) << i;
  }
  EXPECT_TRUE(zel::IsValidProductID(id));
  EXPECT_NE(id, b.GetProductID());
  EXPECT_EQ(a.GetProductID(), id);  // given once
  EXPECT_TRUE(a.IsSameProductID(id));
  EXPECT_TRUE(a.IsSameProductID(id.c_str()));
  std::u16string upper = id;
  // X is no hexadecimal digit, so the changed text differs from the ID whatever its first
  // character was.
  upper[0] = u'X';
  EXPECT_FALSE(a.IsSameProductID(upper));
}

TEST(Product, SaveWritesKeysInOrderThenCompletionMark) {
  zel::test::TempRoot root;
  // The test does not create the out folder itself before saving into it.
  fs::path file = root.path() / "out" / "A1B2-order-7.pdct";
  CZELProduct p(false);
  ASSERT_EQ(p.SetProductInfo(SampleRecord(), false), 0);
  ASSERT_EQ(p.SaveProductInfo(U(file)), 0);

  std::string bytes = ReadFile(file);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));
  // FileInfo stands behind ProductInfo, so the mark follows the data it declares complete.
  EXPECT_EQ(zel::ProfileSections(file), (std::vector<std::u16string>{u"ProductInfo", u"FileInfo"}));
  EXPECT_EQ(zel::ProfileKeys(file, u"ProductInfo"),
            (std::vector<std::u16string>{
                u"Version",           u"ProductID",           u"OrderID",
                u"PaperKind",         u"PaperType",           u"PaperSizeH",
                u"PaperSizeW",        u"PaperSizeMilliH",     u"PaperSizeMilliW",
                u"PaperSource",       u"MagazineID",          u"SenderIP",
                u"PrintQuality",      u"Brightness",          u"Contrast",
                u"Saturation",        u"ColorCalibrationR",   u"ColorCalibrationG",
                u"ColorCalibrationB", u"PrintCount",          u"BackPrint1",
                u"BackPrint2",        u"ColorCorrectionType", u"Resolution",
                u"Borderless"}));
  EXPECT_EQ(zel::ProfileGet(file, u"FileInfo", u"End"), u"1");
  EXPECT_EQ(zel::ProfileGet(file, u"ProductInfo", u"Version"), u"262144");
  // The address is stored as a signed 32-bit number: 0xC0A8010A is 3232235786, and minus
  // 4294967296 that gives -1062731510. The cast at the end of this test turns it back into the
  // unsigned form.
  EXPECT_EQ(zel::ProfileGet(file, u"ProductInfo", u"SenderIP"), u"-1062731510");
  EXPECT_EQ(zel::ProfileGet(file, u"ProductInfo", u"Borderless"), u"1");
  EXPECT_EQ(zel::ProfileGet(file, u"ProductInfo", u"BackPrint1"), u"Fotoabzüge 写真 #1");

  // This product starts with a generated ID, so equal bytes also prove that loading replaced it.
  CZELProduct back(true);
  ASSERT_EQ(back.LoadProductInfo(U(file)), 0);
  SZELProductInfo r;
  ASSERT_EQ(back.GetProductInfo(r), 0);
  EXPECT_TRUE(SameBytes(r, SampleRecord()));
  EXPECT_EQ(static_cast<uint32_t>(back.GetSenderIP()), 0xC0A8010Au);
}

TEST(Product, MissingKeysReadTheirDefaults) {
  zel::test::TempRoot root;
  fs::path file = root.path() / "P.pdct";
  WriteIni(file, {{u"ProductID", u"P-1"}}, true);
  CZELProduct p(false);
  // The filled record makes sure the values below come from the load. Paper kind, for example,
  // goes from 2 to -1 and paper source from 1 to 127. The ID is the one key the file has to
  // supply.
  ASSERT_EQ(p.SetProductInfo(SampleRecord(), false), 0);
  ASSERT_EQ(p.LoadProductInfo(U(file)), 0);
  EXPECT_EQ(p.GetProductID(), u"P-1");
  EXPECT_EQ(p.GetVersion(), 0);
  EXPECT_EQ(p.GetPaperKind(), -1);
  EXPECT_EQ(p.GetPaperSource(), 127);
  EXPECT_EQ(p.GetMagazineID(), -1);
  EXPECT_EQ(p.GetColorCorrectionType(), 3);
  EXPECT_EQ(p.GetOrderID(), 0);
  EXPECT_EQ(p.GetPaperType(), 0);
  EXPECT_EQ(p.GetSenderIP(), 0);
  EXPECT_EQ(p.GetPrintCount(), 0);
  EXPECT_EQ(p.GetResolution(), 0);
  EXPECT_FALSE(p.IsBorderless());
  SZELSize size = p.GetPaperSize();
  EXPECT_EQ(size.nWidth, 0);
  EXPECT_EQ(size.nHeight, 0);
  SZELColorCalibration cal = p.GetColorCalibration();
  EXPECT_EQ(cal.nRed, 0);
  std::u16string t1, t2;
  ASSERT_EQ(p.GetBackPrint(t1, t2), 0);
  EXPECT_EQ(t1, u"");
  EXPECT_EQ(t2, u"");
}

// Product IDs in a file: only 1 to 63 letters, digits and '-' are taken.
struct IdCase {
  const char16_t* id;
  int rc;
};

// Shows the ID in quotes, so the empty one and the one with a blank stay readable in test output.
void PrintTo(const IdCase& c, std::ostream* os) {
  *os << '"' << zel::ToUtf8(c.id) << "\" " << c.rc;
}

class ProductIdInFile : public ::testing::TestWithParam<IdCase> {};

TEST_P(ProductIdInFile, OnlyValidIdsAreTaken) {
  zel::test::TempRoot root;
  fs::path file = root.path() / "P.pdct";
  // The order number 5 is valid in every case and differs from the sample's 4711, so it reveals
  // whether a load with a bad ID still took over other fields.
  WriteIni(file, {{u"ProductID", GetParam().id}, {u"OrderID", u"5"}}, true);
  CZELProduct p(false);
  ASSERT_EQ(p.SetProductInfo(SampleRecord(), false), 0);
  ASSERT_EQ(p.LoadProductInfo(U(file)), GetParam().rc);
  if (GetParam().rc == 0) {
    EXPECT_EQ(p.GetProductID(), GetParam().id);
    EXPECT_EQ(p.GetOrderID(), 5);
  } else {
    SZELProductInfo r;
    ASSERT_EQ(p.GetProductInfo(r), 0);
    EXPECT_TRUE(SameBytes(r, SampleRecord()));  // unchanged
  }
}

// The two digit strings sit on either side of the limit: 63 characters are taken, 64 are refused
// and not cut. The last case shows that a letter outside ASCII does not count as a letter here.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProductIdInFile,
    ::testing::Values(IdCase{u"A1B2", 0}, IdCase{u"0f1e2d3c-aaaa-bbbb-cccc-000000000000", 0},
                      IdCase{u"123456789012345678901234567890123456789012345678901234567890123", 0},
                      IdCase{u"1234567890123456789012345678901234567890123456789012345678901234",
                             -1004},
                      IdCase{u"", -1004}, IdCase{u"A1_B2", -1004}, IdCase{u"A1 B2", -1004},
                      IdCase{u"A1.B2", -1004}, IdCase{u"..", -1004}, IdCase{u"a/b", -1004},
                      IdCase{u"Bestellung-ä", -1004}));

// A file that is not there, or not finished, is no product: -1002 after the
// wait for the completion mark, the record unchanged.
class UnfinishedProductFile : public ::testing::TestWithParam<int> {};

TEST_P(UnfinishedProductFile, IsRefused) {
  // A named object lives until the test ends and so covers the load below, which waits for the
  // completion mark before it gives up.
  const ShortEndWait given;
  zel::test::TempRoot root;
  fs::path file = root.path() / "P.pdct";
  if (GetParam() >= 0) {
    WriteIni(file, {{u"ProductID", u"P-1"}}, false);
    if (GetParam() == 0) {
      // Opening with option 0 keeps the ProductInfo keys already written, so the file differs from
      // a finished one only in the value of End.
      CZELFileUtility f(U(file).c_str(), ZEL_FILE_WRITEMODE, 0);
      ASSERT_EQ(f.WriteInt(u"FileInfo", u"End", 0), 0);
    }
  }
  CZELProduct p(false);
  ASSERT_EQ(p.SetProductInfo(SampleRecord(), false), 0);
  EXPECT_EQ(p.LoadProductInfo(U(file)), -1002);
  SZELProductInfo r;
  ASSERT_EQ(p.GetProductInfo(r), 0);
  EXPECT_TRUE(SameBytes(r, SampleRecord()));
}

// -1: no file; 0: End = 0; 1: no FileInfo section.
INSTANTIATE_TEST_SUITE_P(Cases, UnfinishedProductFile, ::testing::Values(-1, 0, 1));

TEST(Product, LongTextsInFileAreCut) {
  zel::test::TempRoot root;
  fs::path file = root.path() / "P.pdct";
  // A text that is too long is cut to the 127 characters that fit before the terminator, unlike a
  // product ID that is too long, which makes the load fail.
  std::u16string long_text(200, u'x');
  WriteIni(file, {{u"ProductID", u"P-1"}, {u"BackPrint1", long_text}}, true);
  CZELProduct p(false);
  ASSERT_EQ(p.LoadProductInfo(U(file)), 0);
  std::u16string t1, t2;
  ASSERT_EQ(p.GetBackPrint(t1, t2), 0);
  EXPECT_EQ(t1, std::u16string(127, u'x'));
}

TEST(Product, SaveOntoExistingFileKeepsOtherContent) {
  zel::test::TempRoot root;
  fs::path file = root.path() / "P.pdct";
  WriteIni(file, {{u"Extra", u"kept"}}, true);
  {
    // Adds a section that the product code does not know, next to the unknown key inside its own
    // section.
    CZELFileUtility f(U(file).c_str(), ZEL_FILE_WRITEMODE, 0);
    ASSERT_EQ(f.WriteString(u"Other", u"Key", u"stays"), 0);
  }
  CZELProduct p(false);
  ASSERT_EQ(p.SetProductInfo(SampleRecord(), false), 0);
  ASSERT_EQ(p.SaveProductInfo(U(file)), 0);
  EXPECT_EQ(zel::ProfileGet(file, u"ProductInfo", u"Extra"), u"kept");
  EXPECT_EQ(zel::ProfileGet(file, u"Other", u"Key"), u"stays");
  EXPECT_EQ(zel::ProfileGet(file, u"ProductInfo", u"OrderID"), u"4711");
}

// A save writes the file another writer gets by writing the keys one by
// one and then the completion mark, whatever the file held before.
TEST(Product, SaveGivesTheBytesOfKeyByKeyWrites) {
  struct Case {
    const char* what;
    std::string before;  // empty: no file
  };
  // Each ASCII character is followed by a zero byte, which makes it a little-endian UTF-16 unit
  // behind the FF FE mark. The keys stand in an order unlike the record's, with End=0 before them,
  // so the save has to update entries in place as well as add new ones.
  const std::string utf16_keys = [] {
    std::string bytes = "\xFF\xFE";
    for (char c : std::string("[FileInfo]\r\nEnd=0\r\n[ProductInfo]\r\nPrintCount=1\r\nExtra=kept\r\nVersion=3\r\n"))
      bytes += {c, '\0'};
    return bytes;
  }();
  const Case cases[] = {
      {"no file", ""},
      {"a narrow file with another section and bare line feeds", "; note\n[Other]\nKey = stays \n"},
      {"a UTF-16 file with some keys in another order and an open mark", utf16_keys},
  };
  for (const Case& c : cases) {
    zel::test::TempRoot root;
    const fs::path saved = root.path() / "saved.pdct", written = root.path() / "written.pdct";
    // Without earlier content no file is created at all, which is a different start from an empty
    // file.
    if (!c.before.empty()) {
      zel::test::WriteFile(saved, c.before);
      zel::test::WriteFile(written, c.before);
    }
    CZELProduct p(false);
    ASSERT_EQ(p.SetProductInfo(SampleRecord(), false), 0) << c.what;
    ASSERT_EQ(p.SaveProductInfo(U(saved)), 0) << c.what;

    // The record's keys in their order, from a file of the record alone.
    const fs::path fresh = root.path() / "fresh.pdct";
    // The saved file cannot supply the order, because keys it held before keep their old places;
    // PrintCount stands before Version in the UTF-16 case.
    ASSERT_EQ(p.SaveProductInfo(U(fresh)), 0) << c.what;
    CZELFileUtility f;
    ASSERT_EQ(f.ZEL_SetFilePath(U(written).c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_NONE), 0) << c.what;
    for (const std::u16string& key : zel::ProfileKeys(fresh, u"ProductInfo")) {
      // A key absent from the saved file becomes a question mark, so it ends in a byte difference
      // and not in an access to an empty optional.
      const std::u16string value = zel::ProfileGet(saved, u"ProductInfo", key).value_or(u"?");
      ASSERT_EQ(f.WriteString(u"ProductInfo", key.c_str(), value.c_str()), 0) << c.what;
    }
    ASSERT_EQ(f.Close(), 0) << c.what;
    EXPECT_EQ(ReadFile(saved), ReadFile(written)) << c.what;
  }
}

TEST(Product, SaveThatCannotWriteReportsIt) {
  zel::test::TempRoot root;
  // A plain file stands where the path needs a folder, so the product file cannot be created. The
  // test asks only for a non-zero result, not for a particular code.
  zel::test::WriteFile(root.path() / "plain", "not a folder");
  CZELProduct p(false);
  ASSERT_EQ(p.SetProductInfo(SampleRecord(), false), 0);
  EXPECT_NE(p.SaveProductInfo(U(root.path() / "plain" / "P.pdct")), 0);
}

TEST(Product, SetProductInfoKeepsOrTakesTheId) {
  CZELProduct p(true);
  std::u16string own = p.GetProductID();
  // With true the product keeps its own ID and takes the other fields, as the order number shows;
  // with false the ID is taken from the record too.
  ASSERT_EQ(p.SetProductInfo(SampleRecord(), true), 0);
  EXPECT_EQ(p.GetProductID(), own);
  EXPECT_EQ(p.GetOrderID(), 4711);
  ASSERT_EQ(p.SetProductInfo(SampleRecord(), false), 0);
  EXPECT_EQ(p.GetProductID(), u"A1B2-order-7");
}

TEST(Product, RecordFromOutsideStaysTerminated) {
  SZELProductInfo r;
  // Every UTF-16 unit becomes 0x4141, so none of the text fields has a terminator. The product
  // must end them itself, which leaves 63 characters of the 64-unit ID and 127 of the 128-unit
  // back prints.
  std::memset(&r, 0x41, sizeof r);
  CZELProduct p(false);
  ASSERT_EQ(p.SetProductInfo(r, false), 0);
  EXPECT_EQ(p.GetProductID().size(), 63u);
  EXPECT_EQ(std::u16string(p.GetProductIDText()).size(), 63u);
  std::u16string t1, t2;
  ASSERT_EQ(p.GetBackPrint(t1, t2), 0);
  EXPECT_EQ(t1.size(), 127u);
  EXPECT_EQ(t2.size(), 127u);
}

TEST(Product, SettersKeepFieldsInBounds) {
  CZELProduct p(false);
  // An ID that is too long is refused, since a shortened one would name another product, while a
  // back print is merely cut.
  EXPECT_EQ(p.SetProductID(std::u16string(64, u'a')), -1004);
  EXPECT_EQ(p.SetProductID(std::u16string(63, u'a')), 0);
  EXPECT_EQ(p.GetProductID(), std::u16string(63, u'a'));
  ASSERT_EQ(p.SetBackPrint(std::u16string(200, u'b'), u"short"), 0);
  std::u16string t1, t2;
  ASSERT_EQ(p.GetBackPrint(t1, t2), 0);
  EXPECT_EQ(t1, std::u16string(127, u'b'));
  EXPECT_EQ(t2, u"short");

  ASSERT_EQ(p.SetPaperSize({100, 200}, {10, 20}), 0);
  EXPECT_EQ(p.GetPaperSizeMilli().nHeight, 20);
  // The form with one argument also resets the millimeter size to 0, so the earlier 10 by 20
  // cannot remain beside a paper size it does not belong to.
  ASSERT_EQ(p.SetPaperSize({300, 400}), 0);
  EXPECT_EQ(p.GetPaperSize().nWidth, 300);
  EXPECT_EQ(p.GetPaperSize().nHeight, 400);
  EXPECT_EQ(p.GetPaperSizeMilli().nWidth, 0);
  EXPECT_EQ(p.GetPaperSizeMilli().nHeight, 0);
}

}  // namespace

// A product file replaced whole while it is read gives one of its states,
// never fields of two.
TEST(Product, LoadReadsOneStateOfTheFile) {
  zel::test::TempRoot root;
  fs::path file = root.path() / "P.pdct";
  // Builds a complete file content in which the numeric fields and both back prints carry the same
  // number n, so values from two states in one record are easy to detect. The ID is the same in
  // both states, which keeps each of them loadable.
  auto state = [&](int n) {
    std::vector<zel::ProfileEntry> entries = {{u"ProductInfo", u"ProductID", u"P-1"}};
    for (const char16_t* key : {u"OrderID", u"PaperType", u"Brightness", u"Contrast", u"Saturation",
                                u"PrintCount", u"Resolution", u"BackPrint1", u"BackPrint2"})
      entries.push_back({u"ProductInfo", key, zel::ToUtf16(std::to_string(n))});
    entries.push_back({u"FileInfo", u"End", u"1"});
    return entries;
  };
  // Both lists are built before the thread starts and are only read afterwards, so the threads
  // share them without a lock.
  const auto first = state(1), second = state(2);
  ASSERT_TRUE(zel::ProfileWriteEntries(file, first, true));
  std::atomic<bool> stop{false};
  std::atomic<int> replaced{0};
  std::thread writer([&] {
    for (int n = 0; !stop; ++n) {
      // The file starts in the first state, so the even first round switches to the second and
      // each later round changes the content again.
      ASSERT_TRUE(zel::ProfileWriteEntries(file, n % 2 ? first : second, true));
      ++replaced;
    }
  });
  int mixed = 0;
  int loads = 0;
  // Reads until the file has been replaced many times while being read.
  while (loads < 50 || replaced < 200) {
    CZELProduct p(false);
    ASSERT_EQ(p.LoadProductInfo(U(file)), 0);
    SZELProductInfo r{};
    ASSERT_EQ(p.GetProductInfo(r), 0);
    // The order number serves as the reference; whether it is 1 or 2 does not matter, only that
    // the other fields agree with it.
    const int n = r.nOrderID;
    const bool same = r.nPaperType == n && r.nBrightness == n && r.nContrast == n && r.nSaturation == n &&
                      r.nPrintCount == n && r.nResolution == n &&
                      zel::U16Field(r.strBackPrint1, 128) == zel::ToUtf16(std::to_string(n)) &&
                      zel::U16Field(r.strBackPrint2, 128) == zel::ToUtf16(std::to_string(n));
    if (!same) ++mixed;
    ++loads;
  }
  // The writer uses locals of this test by reference, so it has to be stopped and joined before
  // they go out of scope.
  stop = true;
  writer.join();
  EXPECT_EQ(mixed, 0) << "of " << loads << " loads";
}
