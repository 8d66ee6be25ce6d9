/*
 * Loads small texts into the error table and reads the records back by code. Each test gets a
 * fresh table and temporary folder from the fixture; LoadText writes the text to disk and returns
 * the code of Load, and Get and HasButton90 then show what was stored. A table that holds records
 * refuses another load until Clear is called, so tests that load twice depend on that order. The
 * parameterised cases cover texts that fail with -1002 and check which records remain after the
 * failure.
 */
#include "common/error_ctrl_tbl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }

class ErrorCtrlTbl : public ::testing::Test {
 protected:
  // Uses the same file name on each call, so within a test only table_ carries state from one load
  // to the next.
  int LoadText(const std::string& text) {
    fs::path file = root_.path() / "ErrorTable.ini";
    zel::test::WriteFile(file, text);
    return table_.Load(U(file).c_str());
  }
  zel::test::TempRoot root_;
  CZELErrorCtrlTbl table_;
};

// The same record in both layouts.
TEST_F(ErrorCtrlTbl, NumberedSectionsAndErrorControlLayoutGiveTheSameRecord) {
  for (const char* text : {"[1000]\r\nReplyNotice=1\r\nButtonCode1=90\r\nHelpFile=h1000.htm\r\n",
                           "[ErrorControl]\nfoo\n1000.ReplyNotice=1\n1000.ButtonCode1=90\n"
                           "1000.HelpFile=h1000.htm\n"}) {
    // Without this the second pass would get -1000, since code 1000 from the first text is still
    // in the table.
    table_.Clear();
    ASSERT_EQ(LoadText(text), 0) << text;
    SZELErrorControlInfo r;
    ASSERT_EQ(table_.Get(1000, r), 0);
    EXPECT_EQ(r.nErrorCode, 1000);
    EXPECT_TRUE(r.bReplyNotice);
    // Keys that neither text names must come back as false or 0.
    EXPECT_FALSE(r.bAutoRecovery);
    EXPECT_FALSE(r.bInvalidAutoRetry);
    EXPECT_FALSE(r.bSorterUp);
    EXPECT_FALSE(r.bForRequester);
    EXPECT_FALSE(r.bKeepOn);
    EXPECT_FALSE(r.bSelfEventOff);
    EXPECT_EQ(r.nButtonCode1, 90);
    EXPECT_EQ(r.nButtonCode2, 0);
    EXPECT_EQ(r.nButtonCode4, 0);
    EXPECT_EQ(std::u16string(r.strHelpFile), u"h1000.htm");
    EXPECT_TRUE(table_.HasButton90(1000));
  }
}

TEST_F(ErrorCtrlTbl, EveryKeyIsRead) {
  // HelpFile closes a record, so the line after it belongs to no record and must not fail the
  // load. Flags take 2 and -1 as true, and an empty flag value as false.
  ASSERT_EQ(LoadText("[-8101]\nReplyNotice=0\nAutoRecovery=2\nInvalidAutoRetry=1\nSorterUp=-1\n"
                     "ForRequester=1\nKeepOn=1\nSelfEventOff=1\nButtonCode1=1\nButtonCode2=2\n"
                     "ButtonCode3=3\nButtonCode4=90\nOther=5\nno equals sign\nHelpFile=\n"
                     "ignored after the record=1\n"
                     "[1001]\nKeepOn=\nHelpFile=h.htm\n"),
            0);
  SZELErrorControlInfo r;
  ASSERT_EQ(table_.Get(-8101, r), 0);
  EXPECT_FALSE(r.bReplyNotice);
  EXPECT_TRUE(r.bAutoRecovery);
  EXPECT_TRUE(r.bInvalidAutoRetry);
  EXPECT_TRUE(r.bSorterUp);
  EXPECT_TRUE(r.bForRequester);
  EXPECT_TRUE(r.bKeepOn);
  EXPECT_TRUE(r.bSelfEventOff);
  EXPECT_EQ(r.nButtonCode3, 3);
  // The 90 is in ButtonCode4 here and in ButtonCode1 in the test above, so the search has to go
  // past the first button.
  EXPECT_TRUE(table_.HasButton90(-8101));
  EXPECT_EQ(std::u16string(r.strHelpFile), u"");
  ASSERT_EQ(table_.Get(1001, r), 0);
  EXPECT_FALSE(r.bKeepOn);
  EXPECT_FALSE(table_.HasButton90(1001));
}

TEST_F(ErrorCtrlTbl, UnknownCodeIsAParameterError) {
  ASSERT_EQ(LoadText("[1000]\nHelpFile=a\n"), 0);
  SZELErrorControlInfo r{};
  // Preset to show that a failed Get leaves the caller's record as it was.
  r.nErrorCode = 55;
  EXPECT_EQ(table_.Get(1234, r), -1004);
  EXPECT_EQ(r.nErrorCode, 55);
  EXPECT_FALSE(table_.HasButton90(1234));
}

TEST_F(ErrorCtrlTbl, SectionWithoutHelpFileReadsOnIntoTheNextHeader) {
  // Section 1000 has no HelpFile before the next header, so [1001] does not start a record:
  // KeepOn=1 and HelpFile=x go to 1000, and 1001 stays unknown.
  ASSERT_EQ(LoadText("[1000]\nReplyNotice=1\n[1001]\nKeepOn=1\nHelpFile=x\n"), 0);
  SZELErrorControlInfo r;
  EXPECT_EQ(table_.Get(1001, r), -1004);
  ASSERT_EQ(table_.Get(1000, r), 0);
  EXPECT_TRUE(r.bReplyNotice);
  EXPECT_TRUE(r.bKeepOn);
}

TEST_F(ErrorCtrlTbl, LayoutsMayFollowEachOther) {
  // The trailing [10] has no HelpFile and gives no record, yet the load succeeds; a file whose
  // only section is incomplete fails.
  ASSERT_EQ(LoadText("[7]\nHelpFile=seven\n[ErrorControl]\n8.HelpFile=eight\n9.KeepOn=1\n"
                     "9.HelpFile=nine\n[10]\n"),
            0);
  SZELErrorControlInfo r;
  EXPECT_EQ(table_.Get(7, r), 0);
  EXPECT_EQ(table_.Get(8, r), 0);
  ASSERT_EQ(table_.Get(9, r), 0);
  EXPECT_TRUE(r.bKeepOn);
  EXPECT_EQ(table_.Get(10, r), -1004);
}

TEST_F(ErrorCtrlTbl, SecondLoadIsRefusedUntilCleared) {
  ASSERT_EQ(LoadText("[1]\nHelpFile=a\n"), 0);
  EXPECT_EQ(LoadText("[2]\nHelpFile=b\n"), -1000);
  SZELErrorControlInfo r;
  EXPECT_EQ(table_.Get(2, r), -1004);
  table_.Clear();
  EXPECT_EQ(table_.Get(1, r), -1004);
  EXPECT_EQ(LoadText("[2]\nHelpFile=b\n"), 0);
  EXPECT_EQ(table_.Get(2, r), 0);
}

TEST_F(ErrorCtrlTbl, LongHelpFileIsCutToTheField) {
  // 80 characters go in and 63 come out, with a terminator after them.
  ASSERT_EQ(LoadText("[1]\nHelpFile=" + std::string(80, 'h') + "\n"), 0);
  SZELErrorControlInfo r;
  ASSERT_EQ(table_.Get(1, r), 0);
  EXPECT_EQ(std::u16string(r.strHelpFile), std::u16string(63, u'h'));
}

TEST(ErrorCtrlTblInstance, IsOnePerProcess) {
  EXPECT_NE(CZELErrorCtrlTbl::GetInstance(), nullptr);
  EXPECT_EQ(CZELErrorCtrlTbl::GetInstance(), CZELErrorCtrlTbl::GetInstance());
}

struct BadFile {
  std::string name;
  std::string text;
  int kept;  // a code loaded before the failure, or 0
};

// The text as UTF-16LE with its byte-order mark.
std::string Utf16Le(const std::string& ascii) {
  std::string out("\xFF\xFE");
  // Works for ASCII only: each character is followed by a zero high byte, so "[1" becomes 5B 00 31
  // 00.
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// gtest finds this by argument-dependent lookup and prints the case name instead of the raw bytes.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class ErrorCtrlTblBadFile : public ErrorCtrlTbl, public ::testing::WithParamInterface<BadFile> {};

TEST_P(ErrorCtrlTblBadFile, FailsWithReadError) {
  EXPECT_EQ(LoadText(GetParam().text), -1002);
  SZELErrorControlInfo r;
  // Records finished before the bad line stay in the table, so the next load is refused. With none
  // kept, the table accepts a load at once, without Clear.
  if (GetParam().kept != 0) {
    EXPECT_EQ(table_.Get(GetParam().kept, r), 0);
    EXPECT_EQ(LoadText("[5]\nHelpFile=x\n"), -1000);
  } else {
    EXPECT_EQ(LoadText("[5]\nHelpFile=x\n"), 0);
  }
}

// In value_not_a_number, code 1 is complete before 9a fails in section 2, so kept is 1. In
// codes_mixed the code changes to 1001 before 1000 has its HelpFile, so nothing is stored.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorCtrlTblBadFile,
    ::testing::Values(
        BadFile{"empty", "", 0}, BadFile{"no_record", "[1000]\nReplyNotice=1\n", 0},
        BadFile{"blank_before_value", "[1000]\nReplyNotice= 1\nHelpFile=a\n", 0},
        BadFile{"blank_before_header", " [1000]\nHelpFile=a\n", 0},
        BadFile{"header_not_a_number", "[10x]\nHelpFile=a\n", 0},
        BadFile{"value_not_a_number", "[1]\nHelpFile=a\n[2]\nButtonCode1=9a\nHelpFile=b\n", 1},
        BadFile{"codes_mixed", "[ErrorControl]\n1000.KeepOn=1\n1001.KeepOn=1\n1000.HelpFile=a\n",
                0},
        BadFile{"code_not_a_number", "[ErrorControl]\n1.HelpFile=a\nx1.HelpFile=b\n", 1},
        BadFile{"utf16", Utf16Le("[1000]\r\nHelpFile=a\r\n"), 0}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return info.param.name; });

TEST_F(ErrorCtrlTbl, MissingFileFails) {
  EXPECT_EQ(table_.Load(U(root_.path() / "none.ini").c_str()), -1002);
  // A null path gives the same code as a file that does not exist.
  EXPECT_EQ(table_.Load(nullptr), -1002);
}

}  // namespace
