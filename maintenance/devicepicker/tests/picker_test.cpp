// DevicePicker's rules on their own: the access codes as the registry
// holds them, the selection window's button table, the start-up status of
// a result, the shut-down reminders and the working-record names.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common/module_path.h"
#include "common/registry_string.h"
#include "maintenance/devicepicker/access_code.h"
#include "maintenance/devicepicker/child_dialogs.h"
#include "maintenance/devicepicker/picker_common.h"
#include "maintenance/devicepicker/save_log.h"
#include "maintenance/devicepicker/select_printer_dlg.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
using zel::ToUtf16;
using zel::ToUtf8;

namespace {

TEST(AccessCode, TheShippedCodesGrantTheirLevelsExactly) {
  zel::test::StagedRoot root;
  // The match is exact: a blank before or after, a missing last digit or an extra one gives level
  // 0, the result for a code that grants nothing.
  struct Case {
    const char16_t* code;
    int level;
  };
  const Case cases[] = {{u"6172", 92}, {u"8436", 93}, {u"6172 ", 0}, {u"617", 0},
                        {u" 6172", 0}, {u"", 0},     {u"84366", 0}, {u"1111", 0}};
  for (const Case& c : cases) EXPECT_EQ(devicepicker::LevelOfAccessCode(c.code), c.level) << ToUtf8(c.code);
}

TEST(AccessCode, AWrittenHashReplacesTheDefaultOfItsLevelOnly) {
  zel::test::StagedRoot root;
  // The second argument is the salt as 32 hex digits, given here rather than drawn at random so
  // that the test is repeatable.
  const std::string value = devicepicker::MakeAccessCodeValue(u"1111", "00112233445566778899aabbccddeeff");
  ASSERT_FALSE(value.empty());
  // Salt and hash only: the code itself is nowhere in the value.
  EXPECT_EQ(value.find("1111"), std::string::npos);
  // 32 characters of salt, one separator and 64 of hash make 97.
  EXPECT_EQ(value.size(), 32u + 1u + 64u);
  ASSERT_EQ(ZELUtilWriteRegistryString(kZELInstallerKey, devicepicker::kAdministratorCodeValue,
                                       ToUtf16(value).c_str(), 0),
            0);
  EXPECT_EQ(devicepicker::LevelOfAccessCode(u"1111"), 92);
  // Once a value is stored, the default of that level must stop working, or replacing a code would
  // leave the old one valid beside it. Level 93 has no stored value here and keeps its default.
  EXPECT_EQ(devicepicker::LevelOfAccessCode(u"6172"), 0);
  EXPECT_EQ(devicepicker::LevelOfAccessCode(u"8436"), 93);
  // A damaged value refuses every code of its level.
  ASSERT_EQ(ZELUtilWriteRegistryString(kZELInstallerKey, devicepicker::kAdministratorCodeValue, u"12:zz", 0), 0);
  EXPECT_EQ(devicepicker::LevelOfAccessCode(u"1111"), 0);
  // The default does not come back when the stored value can't be read.
  EXPECT_EQ(devicepicker::LevelOfAccessCode(u"6172"), 0);
  // A salt that is not in the expected form gives an empty string, so a caller has to check for
  // that before storing the result.
  EXPECT_TRUE(devicepicker::MakeAccessCodeValue(u"1111", "xyz").empty());
}

TEST(ButtonTable, RowsOfEachLevelClassConnectionAndStatus) {
  using devicepicker::ButtonStateRow;
  using devicepicker::kButtonStateTable;
  // The nine values are one whole row of the table. Levels 2 and 92 share their rows, as do 3 and
  // 93, because the row is chosen by level class and not by the level itself.
  struct Case {
    int level;
    bool connected;
    int status;
    int values[9];
  };
  const Case cases[] = {
      {1, false, 0, {2, 1, 1, 1, 2, 0, 0, 2, 2}},  {1, false, 1, {1, 1, 1, 1, 2, 0, 0, 2, 1}},
      {1, false, 4, {1, 1, 1, 1, 2, 0, 0, 2, 2}},  {1, false, 5, {1, 1, 1, 1, 1, 0, 0, 2, 2}},
      {1, true, 0, {1, 2, 2, 2, 2, 0, 0, 2, 2}},   {1, true, 2, {1, 1, 1, 1, 2, 0, 0, 2, 1}},
      {1, true, 6, {2, 1, 1, 1, 2, 0, 0, 2, 2}},   {92, false, 0, {2, 1, 1, 1, 2, 2, 0, 2, 2}},
      {2, true, 3, {1, 2, 2, 2, 2, 2, 0, 2, 2}},   {92, true, 1, {1, 1, 1, 1, 2, 1, 0, 2, 1}},
      {93, false, 0, {2, 1, 1, 1, 2, 2, 3, 2, 2}}, {3, false, 2, {1, 1, 1, 1, 2, 1, 5, 2, 1}},
      {93, true, 0, {1, 2, 2, 2, 2, 2, 4, 2, 2}},  {93, true, 5, {1, 1, 1, 1, 1, 2, 5, 2, 2}},
      {93, true, 6, {2, 1, 1, 1, 2, 2, 3, 2, 2}},  {3, false, 4, {1, 1, 1, 1, 2, 2, 5, 2, 2}},
  };
  for (const Case& c : cases) {
    // The comparison below yields only a number, so the trace names the combination that failed.
    SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.connected) + " " + std::to_string(c.status));
    const int row = ButtonStateRow(devicepicker::LevelClass(c.level), c.connected, c.status);
    ASSERT_GE(row, 0);
    // Three level classes, two connection states and statuses 0 to 6 make 3 x 2 x 7 = 42 rows.
    // Both bounds are asserted because the row is used as an array index next.
    ASSERT_LT(row, 42);
    EXPECT_EQ(std::memcmp(kButtonStateTable[row], c.values, sizeof c.values), 0);
  }
  EXPECT_EQ(devicepicker::LevelClass(1), 0);
  EXPECT_EQ(devicepicker::LevelClass(2), 1);
  EXPECT_EQ(devicepicker::LevelClass(92), 1);
  EXPECT_EQ(devicepicker::LevelClass(3), 2);
  EXPECT_EQ(devicepicker::LevelClass(93), 2);
}

TEST(StartUpStatus, EachResultItsText) {
  struct Case {
    int code;
    int kind;
    int index;
    const char16_t* key;
  };
  // Several results share one status: -7003 and -5003 both give index 10. Each case goes through
  // both steps, from result to index and from index to message key.
  const Case cases[] = {
      {-5008, 93, 11, u"Msg0082"}, {-5007, 1, 6, u"Msg0033"},  {-1, 93, 8, u"Msg0037"},  {-7003, 1, 10, u"Msg0043"},
      {-5003, 1, 10, u"Msg0043"},  {-9012, 1, 9, u"Msg0044"},  {-9009, 1, 9, u"Msg0044"}, {-9005, 1, 9, u"Msg0044"},
      {-9008, 1, 12, u"Msg0083"},  {-5009, 1, 12, u"Msg0083"}, {-8017, 1, 5, u"Msg0027"}, {-9007, 93, 8, u"Msg0037"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(devicepicker::StartUpStatusOfError(c.code, c.kind), c.index) << c.code;
    EXPECT_EQ(ToUtf8(devicepicker::StartUpStatusKey(c.index)), ToUtf8(c.key)) << c.code;
  }
  EXPECT_EQ(ToUtf8(devicepicker::StartUpStatusKey(7)), "Msg0038");
  // An index past the last status has no key, so callers must expect a null pointer.
  EXPECT_EQ(devicepicker::StartUpStatusKey(13), nullptr);
  // Shut-down has its own numbering: its index 5 is Msg0081, while start-up's index 5 is Msg0027.
  EXPECT_EQ(ToUtf8(devicepicker::ShutDownStatusKey(5)), "Msg0081");
}

TEST(ShutDownReminders, OncePerBlockOfDayNumbers) {
  constexpr std::int64_t kDay = 86400;
  // A fixed time keeps the results independent of the clock.
  const std::int64_t now = 1767000000;
  EXPECT_EQ(devicepicker::DayNumber(now, now), 1);
  // Days count from 1, so 29 full days back is day 30, the first on which a 30-day reminder can be
  // due.
  EXPECT_EQ(devicepicker::DayNumber(now, now - 29 * kDay), 30);
  EXPECT_EQ(devicepicker::DayNumber(now, now + kDay), 1);  // a time in the future
  struct Case {
    std::int64_t day;
    std::int64_t stored;
    int block;
    bool due;
  };
  // The cases fit comparing day / block with stored / block as whole numbers. Day 59 after 30 is 1
  // against 1, not due; day 60 is 2 against 1, due. A lower block counts as well: day 12 after 30
  // is 0 against 1, due, as when a newer record restarts the count.
  const Case cases[] = {
      {29, 0, 30, false}, {30, 0, 30, true},   {45, 30, 30, false},  {59, 30, 30, false}, {60, 30, 30, true},
      {12, 30, 30, true},  {179, 0, 180, false}, {180, 0, 180, true}, {200, 180, 180, false}, {360, 200, 180, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(devicepicker::ReminderDue(c.day, c.stored, c.block), c.due) << c.day << " " << c.stored;
}

TEST(CumulativeErrors, WorkingRecordNameAndCodeText) {
  // The number is padded with blanks to ten characters, so 7 follows nine of them; a ten-digit
  // number fills the width.
  EXPECT_EQ(ToUtf8(devicepicker::WorkingRecordPath(u"/w", 7)), "/w/WorkingRecord_         7.ini");
  EXPECT_EQ(ToUtf8(devicepicker::WorkingRecordPath(u"/w", 1234567890)), "/w/WorkingRecord_1234567890.ini");
  EXPECT_EQ(ToUtf8(devicepicker::FatalCodeText(u"")), "-");
  // No code and a code of eight zeros both show as a dash; other texts pass unchanged, without
  // padding.
  EXPECT_EQ(ToUtf8(devicepicker::FatalCodeText(u"00000000")), "-");
  EXPECT_EQ(ToUtf8(devicepicker::FatalCodeText(u"00000100")), "00000100");
  EXPECT_EQ(ToUtf8(devicepicker::FatalCodeText(u"0A")), "0A");
}

TEST(ReceivedFiles, OnlyTheTemporaryFolderIsTaken) {
  zel::test::StagedRoot root;
  char16_t folder[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetAppDataPath(25, folder), 0);
  const fs::path temporary = ToUtf8(zel::U16Field(folder, kZELPathChars));
  fs::create_directories(temporary);
  // The unnamed stream closes at the end of the statement, so the content is on disk before the
  // checks.
  std::ofstream(temporary / "log.zip") << "zip";
  EXPECT_TRUE(devicepicker::IsReceivedFile(ToUtf16((temporary / "log.zip").string())));
  // This path begins with the folder's own text but leads out of it, so comparing the start of the
  // text alone would accept it.
  EXPECT_FALSE(devicepicker::IsReceivedFile(ToUtf16((temporary / ".." / "log.zip").string())));
  EXPECT_FALSE(devicepicker::IsReceivedFile(ToUtf16(temporary.string())));
  EXPECT_FALSE(devicepicker::IsReceivedFile(u"/etc/passwd"));
  EXPECT_FALSE(devicepicker::IsReceivedFile(u""));
  // A move replaces the target and leaves no source.
  const fs::path target = root.path() / "saved.zip";
  // The target must exist beforehand, otherwise the move would not show that it replaces a file.
  std::ofstream(target) << "old";
  EXPECT_EQ(devicepicker::MoveReplacing(ToUtf16((temporary / "log.zip").string()), ToUtf16(target.string())), 0);
  EXPECT_FALSE(fs::exists(temporary / "log.zip"));
  std::ifstream in(target);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "zip");
  // A missing source is reported as a nonzero result.
  EXPECT_NE(devicepicker::MoveReplacing(ToUtf16((temporary / "none.zip").string()), ToUtf16(target.string())), 0);
}

}  // namespace
