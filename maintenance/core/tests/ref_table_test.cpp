// The error reference table: the staged table and tables of the test's own.
#include "maintenance/core/ref_table.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
using zel::ToUtf16;
using zel::ToUtf8;

namespace {

std::string Text(const char16_t* field, std::size_t cap) { return ToUtf8(zel::U16Field(field, cap)); }

class RefTableTest : public ::testing::Test {
 protected:
  std::u16string Table(const std::string& text) {
    const fs::path p = root_.path() / "table.txt";
    std::ofstream(p, std::ios::binary) << text;
    return ToUtf16(p.string());
  }
  zel::test::StagedRoot root_;
};

TEST_F(RefTableTest, TheStagedTableHasAnEntryForEveryEventThePrintServerRaises) {
  CRefTable table;
  ASSERT_EQ(table.CheckFile(), 0);
  EXPECT_EQ(fs::path(ToUtf8(table.Path())).filename(), "ErrorReference_.txt");
  std::ifstream controls(root_.InstallFolder() / "Controller" / "ErrorControlTable.txt");
  std::string line;
  int events = 0;
  while (std::getline(controls, line)) {
    if (line.empty() || line[0] != '[') continue;
    const int code = std::stoi(line.substr(1));
    ++events;
    ErrorRefInfo info;
    ASSERT_EQ(table.GetErrorInfo(&info, code), 0) << code;
    EXPECT_EQ(info.nErrorCode, code);
    EXPECT_GE(info.nMessageCount, 1) << code;
    EXPECT_GE(info.nLevel, 1) << code;
    ErrorRefInfo message;
    ASSERT_EQ(table.GetErrorMessage(&message, code), 0) << code;
    EXPECT_EQ(Text(message.szMessage[0], 256), Text(info.szMessage[0], 256)) << code;
    EXPECT_EQ(message.nButtonCount, info.nButtonCount) << code;
    for (int b = 0; b < info.nButtonCount; ++b) {
      EXPECT_EQ(message.byButtonCode[b], info.byButtonCode[b]) << code;
      EXPECT_EQ(Text(message.szButtonString[b], 256), Text(info.szButtonString[b], 256)) << code;
    }
  }
  EXPECT_GT(events, 100);
  // The English table is the same file.
  EXPECT_TRUE(fs::exists(root_.InstallFolder() / "Maintenance" / "ErrorReference_en.txt"));
}

TEST_F(RefTableTest, ReadsOfEveryShape) {
  CRefTable table(Table(
      "[100]\nLevel=2\nErrorID=E0100\nDialogType=1\nBeep=1\nLogSave=0\nDisplay=1\nMessage1=Paper jam\n"
      "Message2=Open the cover\nButtons=2\nButtonString1=OK\nDefaultButton=1\nButtonCode1=1\nButtonCode2=0x1FF\n"
      "ReplyNotice=1\nImagePath=jam.png\nFactor=Jam\n"
      "[101]\nLevel=1\nMessage1=Only one\n"
      "[102]\nLevel=1\nMessage1=Five\nButtons=5\n"
      "[103]\n"
      "[ErrorMessage]\n1234.Message1=Roll end\n1234.ButtonNum=2\n1234.Default=2\n1234.Button1=1\n"
      "1234.ButtonString1=Fine\n1234.Button2=7\n1235.ButtonNum=5\n"
      "[BUTTON]\n1=Okay\n"));
  ErrorRefInfo info;
  ASSERT_EQ(table.GetErrorInfo(&info, 100), 0);
  EXPECT_EQ(info.nLevel, 2);
  EXPECT_EQ(Text(info.szErrorID, 16), "E0100");
  EXPECT_EQ(info.nDialogType, 1);
  EXPECT_EQ(info.nMessageCount, 2);
  EXPECT_EQ(Text(info.szMessage[1], 256), "Open the cover");
  EXPECT_EQ(Text(info.szMessage[2], 256), "ERR_GET");  // the slot that ended the messages
  EXPECT_EQ(info.nButtonCount, 2);
  EXPECT_EQ(Text(info.szButtonString[0], 256), "OK");
  EXPECT_EQ(Text(info.szButtonString[1], 256), "ERR_GET");  // stored as read
  EXPECT_EQ(info.byButtonCode[0], 1);
  EXPECT_EQ(info.byButtonCode[1], 0);  // "0x1FF" reads as 0
  EXPECT_EQ(info.nReplyNotice, 1);
  EXPECT_EQ(Text(info.szImagePath, 260), "jam.png");
  EXPECT_EQ(Text(info.szFactor, 256), "Jam");

  const ErrorRefInfo zero{};
  struct Case {
    std::int32_t code;
    int result;
  };
  // No "Buttons", five buttons, an empty section, no section: cleared records.
  for (const Case c : {Case{101, 0}, Case{102, 0}, Case{103, -1002}, Case{999, -1002}}) {
    SCOPED_TRACE(c.code);
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(table.GetErrorInfo(&info, c.code), c.result);
    EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
  }

  // The message table: a missing button text comes from section "BUTTON" of
  // the staged table, whatever this file's own section holds.
  ASSERT_EQ(table.GetErrorMessage(&info, 1234), 0);
  EXPECT_EQ(Text(info.szErrorID, 16), "1234");
  EXPECT_EQ(info.nMessageCount, 1);
  EXPECT_EQ(info.nButtonCount, 2);
  EXPECT_EQ(info.nDefaultButton, 2);
  EXPECT_EQ(Text(info.szButtonString[0], 256), "Fine");
  EXPECT_EQ(info.byButtonCode[1], 7);
  EXPECT_EQ(Text(info.szButtonString[1], 256), "Cancel");
  EXPECT_EQ(info.nLevel, 0);
  std::memset(&info, 0x5A, sizeof info);
  EXPECT_EQ(table.GetErrorMessage(&info, 1235), 0);
  EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);

  char16_t text[256];
  EXPECT_EQ(table.GetButtonString(1, text), 0);
  EXPECT_EQ(Text(text, 256), "Okay");
  EXPECT_EQ(table.GetButtonString(2, text), 0);
  EXPECT_EQ(Text(text, 256), "ERR_GET");
  EXPECT_EQ(table.GetButtonString(1, nullptr), -1004);
  CRefTable bare(Table("[100]\nLevel=1\n"));
  EXPECT_EQ(bare.GetButtonString(1, text), -1002);
  EXPECT_EQ(bare.GetErrorMessage(&info, 100), -1002);
}

TEST_F(RefTableTest, AFileThatCannotBeOpened) {
  CRefTable table(ToUtf16((root_.path() / "none.txt").string()));
  EXPECT_EQ(table.CheckFile(), -1002);
  ErrorRefInfo info;
  EXPECT_EQ(table.GetErrorInfo(&info, 2111), -1002);
}

}  // namespace
