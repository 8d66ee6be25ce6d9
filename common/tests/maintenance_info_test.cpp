/*
 * Drives CZELMaintenanceInfo in a staged folder tree and checks the ini file it leaves behind: its
 * name, sections, keys and stored times. Entries go in through UpdateEntry and are read back
 * through the profile helpers, CZELFileUtility or GetEntryTime, which pins both the form on disk
 * and the class's own reading. A print server object derives its path from the serial, while the
 * object made for system 0 is given one by SetFilePath. Failures are negative codes, thrown by the
 * constructor and returned by the methods.
 */
#include "common/maintenance_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "common/file_utility.h"
#include "common/trace.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;

namespace {

// Constructs, giving the constructor's error code (0 when it succeeded).
int Construct(int system_id, const char16_t* serial) {
  return zel::ZelGuard([&] {
    CZELMaintenanceInfo info(system_id, serial);
    return 0;
  });
}

class MaintenanceInfo : public ::testing::Test {
 protected:
  zel::test::StagedRoot root_;
};

TEST_F(MaintenanceInfo, PathCarriesTheSerialAndIsCreatedOnRequest) {
  CZELMaintenanceInfo info(ZELSystemID_PrintServerSystem, u"QM12345");
  fs::path file = zel::PathFromU16(info.GetFilePath(0));
  EXPECT_EQ(file.filename().string(), "MaintenanceInfo_QM12345.ini");
  EXPECT_EQ(file.parent_path().filename().string(), "Controller");
  EXPECT_FALSE(fs::exists(file));
  // Argument 0 only works out the path; 1 also creates the file, which then holds nothing but the
  // two bytes of the UTF-16 little-endian byte order mark.
  EXPECT_EQ(zel::PathFromU16(info.GetFilePath(1)), file);
  EXPECT_EQ(zel::test::ReadFile(file), std::string("\xFF\xFE"));
}

struct EntryCase {
  int id;
  const char16_t* key;
};

// gtest finds this by argument-dependent lookup and prints the item number of a failed case;
// without it the raw bytes of the struct would be shown.
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.id; }

class MaintenanceEntry : public MaintenanceInfo, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(MaintenanceEntry, WritesTheTimeUnderItsKey) {
  CZELMaintenanceInfo info(ZELSystemID_PrintServerSystem, u"QM12345");
  // The values after the id are paper 1, quality 2, width 3 and the time. Which of them enter the
  // key depends on the id: 1056 uses paper and quality, 1101 paper and width, and 8, 1012 and 1028
  // paper alone, followed by a bare underscore.
  SZELMaintenanceEntry entry{GetParam().id, 1, 2, 3, 0x5000};
  ASSERT_EQ(info.UpdateEntry(entry), 0);
  fs::path file = zel::PathFromU16(info.GetFilePath(0));
  std::u16string section = zel::ToUtf16(std::to_string(GetParam().id));
  EXPECT_EQ(zel::ProfileGet(file, section, GetParam().key), u"0x0000000000005000");

  // A later write of the same entry replaces the time; it reads back whole.
  entry.nTime = 0x1234567890LL;
  ASSERT_EQ(info.UpdateEntry(entry), 0);
  EXPECT_EQ(zel::ProfileKeys(file, section).size(), 1u);
  CZELFileUtility reader(info.GetFilePath(0), ZEL_FILE_READMODE, 0);
  long long time = 0;
  ASSERT_EQ(reader.GetInt64(section.c_str(), GetParam().key, -1, time), 0);
  EXPECT_EQ(time, 0x1234567890LL);
}

INSTANTIATE_TEST_SUITE_P(Cases, MaintenanceEntry,
                         ::testing::Values(EntryCase{8, u"0x00000001_"},
                                           EntryCase{1012, u"0x00000001_"},
                                           EntryCase{1028, u"0x00000001_"},
                                           EntryCase{1056, u"0x00000001_0x00000002"},
                                           EntryCase{1101, u"0x00000001_0x00000003"}));

TEST_F(MaintenanceInfo, UnknownMaintenanceWritesNothing) {
  CZELMaintenanceInfo info(ZELSystemID_PrintServerSystem, u"QM12345");
  EXPECT_EQ(info.UpdateEntry(SZELMaintenanceEntry{9, 1, 2, 3, 5}), -1004);
  EXPECT_FALSE(fs::exists(zel::PathFromU16(info.GetFilePath(0))));
  char16_t key[512];
  EXPECT_EQ(CZELMaintenanceInfo::MakeEntryKey(1057, 1, 2, 3, key), -1004);
  // Key parts are 32-bit two's complement in hex: -1 becomes 0xffffffff and 255 becomes
  // 0x000000ff.
  ASSERT_EQ(CZELMaintenanceInfo::MakeEntryKey(1056, -1, 255, 0, key), 0);
  EXPECT_EQ(std::u16string(key), u"0xffffffff_0x000000ff");
}

// An empty or null serial gives -1005 and an unusable one -1004. Fifteen characters pass and
// sixteen do not, and the serials with a slash or backslash are refused, as the serial becomes
// part of the file name. System 2 takes an empty serial.
TEST_F(MaintenanceInfo, SerialIsCheckedAtConstruction) {
  EXPECT_EQ(Construct(ZELSystemID_PrintServerSystem, u""), -1005);
  EXPECT_EQ(Construct(ZELSystemID_PrintServerSystem, nullptr), -1005);
  EXPECT_EQ(Construct(ZELSystemID_PrintServerSystem, u"123456789012345"), 0);
  EXPECT_EQ(Construct(ZELSystemID_PrintServerSystem, u"1234567890123456"), -1004);
  EXPECT_EQ(Construct(ZELSystemID_PrintServerSystem, u"../x"), -1004);
  EXPECT_EQ(Construct(ZELSystemID_PrintServerSystem, u"a\\b"), -1004);
  EXPECT_EQ(Construct(2, u""), 0);
}

TEST_F(MaintenanceInfo, OtherSystemsHaveNoFixedPath) {
  CZELMaintenanceInfo info(2, u"");
  EXPECT_EQ(info.SetFixedFilePath(), -1000);
  EXPECT_EQ(std::u16string(info.GetFilePath(1)), u"");
  EXPECT_EQ(info.UpdateEntry(SZELMaintenanceEntry{1056, 1, 2, 3, 5}), -1000);
}

// An operator PC reads the entry times of a copy of the printer's file, by
// the keys the print server wrote them under.
TEST_F(MaintenanceInfo, EntryTimesReadBackFromACopyOfTheFile) {
  CZELMaintenanceInfo server(ZELSystemID_PrintServerSystem, u"QM12345");
  struct Case {
    int item, paper, quality, width;
    std::int64_t time;
  };
  const Case cases[] = {
      {8, 5, 0, 0, 1000}, {1012, 5, 0, 0, 2000}, {1028, -1, 0, 0, 3000}, {1056, 5, 2, 0, 4000}, {1101, 5, 0, 1520, 5000},
  };
  for (const Case& c : cases)
    ASSERT_EQ(server.UpdateEntry(SZELMaintenanceEntry{c.item, c.paper, c.quality, c.width, c.time}), 0);
  const fs::path copy = fs::path(zel::PathFromU16(server.GetFilePath(0))).parent_path() / "copy.ini";
  fs::copy_file(zel::PathFromU16(server.GetFilePath(0)), copy);

  CZELMaintenanceInfo reader(0, u"");
  ASSERT_EQ(reader.SetFilePath(zel::ToUtf16(copy.string()).c_str()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    std::int64_t time = -1;
    // The argument order here is width, quality, item, paper, unlike the struct's item, paper,
    // quality, width; all four are integers, so a swap would still compile.
    EXPECT_EQ(reader.GetEntryTime(c.width, c.quality, c.item, c.paper, &time), 0);
    EXPECT_EQ(time, c.time);
  }
  // The other keys of the same items: no entry, time 0.
  std::int64_t time = -1;
  // Each query misses by one key part: quality 1 against the written 2, width 1270 against 1520,
  // paper 3 against 5. A missing entry still counts as success.
  EXPECT_EQ(reader.GetEntryTime(0, 1, 1056, 5, &time), 0);
  EXPECT_EQ(time, 0);
  EXPECT_EQ(reader.GetEntryTime(1270, 0, 1101, 5, &time), 0);
  EXPECT_EQ(time, 0);
  EXPECT_EQ(reader.GetEntryTime(0, 0, 8, 3, &time), 0);
  EXPECT_EQ(time, 0);
  // Items without entries, and no output.
  EXPECT_EQ(reader.GetEntryTime(0, 0, 9, 5, &time), -1004);
  EXPECT_EQ(reader.GetEntryTime(0, 0, 8, 5, nullptr), -1004);
  EXPECT_EQ(reader.SetFilePath(nullptr), -1004);
}

}  // namespace
