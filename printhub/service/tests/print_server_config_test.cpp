/*
 * Checks what CPrintServerConfig makes of an ini file: the defaults, how text becomes numbers, the
 * floors under some values, the back-print sections and the file paths it builds. Most tests write
 * a UTF-16LE file under a temporary root, construct a config from its path and compare the public
 * fields. The file has to be in place before the object is constructed, because the tests call no
 * separate load step. The loops rewrite one path and build a new object for each row, so no value
 * can carry over from the row before. The last test goes through the process-wide instance
 * instead, which finds its file by way of a module list.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/root.h"
#include "platform/text.h"
#include "printhub/service/print_server_config.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

// Writes an ini file as UTF-16LE with its byte-order mark.
void WriteUtf16(const fs::path& p, const std::string& text) {
  // Does nothing when the folder already exists, so the loops can write the same file again and
  // again.
  fs::create_directories(p.parent_path());
  std::u16string w = zel::ToUtf16(text);
  std::string bytes = "\xFF\xFE";
  // Splitting each unit by hand puts the low byte first whatever the byte order of the machine:
  // 'P' (0x0050) becomes 50 00.
  for (char16_t c : w) {
    bytes.push_back(static_cast<char>(c & 0xff));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  // The loops reuse one path, so this write has to replace the former content and not add to it.
  zel::test::WriteFile(p, bytes);
}

// The config takes its path, and gives its paths back, as UTF-16, so both the arguments and the
// expected paths go through here.
std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }

// GoogleTest builds a new fixture object for each test, so each one starts with its own root and
// without an ini file.
class ServerConfig : public ::testing::Test {
 protected:
  // Only names the path and creates nothing, which is what the test of the missing file depends
  // on.
  fs::path File() const { return root_.path() / "cfg" / "ZELPssConfig.ini"; }
  zel::test::TempRoot root_;
};

// A missing file is no error: the constructor still yields a complete set of values. Several of
// these numbers, such as 2000, 1200, 12000 and 3000, come back below as the value of a key that
// was left out, so a changed default has to be changed there too.
TEST_F(ServerConfig, MissingFileGivesTheDefaults) {
  CPrintServerConfig c(U(File()));
  EXPECT_FALSE(c.m_bPrinterEmulatorMode);
  EXPECT_TRUE(c.m_bShutdownFlag);
  EXPECT_EQ(c.m_nBufferingImageCount, 5);
  EXPECT_EQ(c.m_nRenderingWaitPageCount, 6);
  EXPECT_EQ(c.m_nRenderingWaitTime, 5);
  EXPECT_EQ(c.m_nImageWaitTime, 180);
  EXPECT_EQ(c.m_nBandOutHeight, 512);
  EXPECT_EQ(c.m_nTclWarningWaitTime, 1440);
  EXPECT_EQ(c.m_nStartPrinterWaitTime, 180);
  EXPECT_EQ(c.m_nMaintenance_HM_RoundTripCount, 5);
  EXPECT_EQ(c.m_nMaintenance_HM_WipingCount, 3);
  EXPECT_EQ(c.m_nMaintenance_PrintWaitTime, 300);
  EXPECT_EQ(c.m_nStatusPollInterval, 2000);
  EXPECT_EQ(c.m_nJoinRetryWaitTime, 1200);
  EXPECT_EQ(c.m_nMaintenance_EndMonitorPollInterval, 2000);
  EXPECT_EQ(c.m_nMaintenance_SystemOffSettleTime, 12000);
  EXPECT_EQ(c.m_nMaintenance_WaitStateDelay, 2000);
  EXPECT_EQ(c.m_nMaintenance_DataStepSettleTime, 1000);
  EXPECT_EQ(c.m_nImageMonitorRoundTime, 2000);
  EXPECT_EQ(c.m_nStatusNotifyHoldTime, 500);
  EXPECT_EQ(c.m_nSorterRequestRetryTime, 500);
  EXPECT_EQ(c.m_nSpliceWaitTime, 3000);
}

// Covers values that are not plain numbers: reading stops at the first character that cannot
// belong to the number, so 256px gives 256 and 20s gives 20. The section is written [maintenance]
// here and [Maintenance] further down, and both are found.
TEST_F(ServerConfig, ReadsValuesByTheLeadingDigitsRule) {
  WriteUtf16(File(),
             "[PrinterControl]\r\nPrinterEmulatorMode=2\r\nShutdownFlag=0\r\nBufferingImageCount=abc\r\n"
             "RenderingWaitPageCount= -7\r\nRenderingWaitTime=3\r\nBandOutHeight=256px\r\n"
             "TclWarningWaitTime=60\r\nStartPrinterWaitTime=20s\r\nImageWaitTime=30\r\n[maintenance]\r\nHM_RoundTripCount=300\r\n"
             "HM_WipingCount=+4\r\nPrintWaitTime=45\r\n");
  CPrintServerConfig c(U(File()));
  // The flag is 2 in the file, so it is not only 1 that counts as true.
  EXPECT_TRUE(c.m_bPrinterEmulatorMode);
  EXPECT_FALSE(c.m_bShutdownFlag);
  // The key is there but holds no digits, which gives 0. The default of 5 is for an absent key
  // only.
  EXPECT_EQ(c.m_nBufferingImageCount, 0);
  // The space before the sign is skipped, and this field has no floor, so the negative value stays
  // as it is.
  EXPECT_EQ(c.m_nRenderingWaitPageCount, -7);
  EXPECT_EQ(c.m_nRenderingWaitTime, 3);
  EXPECT_EQ(c.m_nBandOutHeight, 256);
  EXPECT_EQ(c.m_nTclWarningWaitTime, 60);
  EXPECT_EQ(c.m_nStartPrinterWaitTime, 20);
  EXPECT_EQ(c.m_nImageWaitTime, 30);
  // 300 does not fit into eight bits, so the field must not be narrowed to a byte.
  EXPECT_EQ(c.m_nMaintenance_HM_RoundTripCount, 300);
  EXPECT_EQ(c.m_nMaintenance_HM_WipingCount, 4);
  EXPECT_EQ(c.m_nMaintenance_PrintWaitTime, 45);
}

// A wait bound of no time would give up before the printer is looked at.
TEST_F(ServerConfig, WaitBoundsBelowOneSecondAreRaisedToOne) {
  // One value at zero, one below it and one without digits. The last reads as 0 and is then raised
  // to 1; it does not fall back to the default of 180 or 300.
  for (const char* v : {"0", "-180", "x"}) {
    WriteUtf16(File(), std::string("[PrinterControl]\r\nStartPrinterWaitTime=") + v + "\r\nImageWaitTime=" + v +
                           "\r\n[Maintenance]\r\nPrintWaitTime=" + v + "\r\n");
    CPrintServerConfig c(U(File()));
    EXPECT_EQ(c.m_nStartPrinterWaitTime, 1) << v;
    EXPECT_EQ(c.m_nImageWaitTime, 1) << v;
    EXPECT_EQ(c.m_nMaintenance_PrintWaitTime, 1) << v;
  }
}

// The status poll's and the join looks' milliseconds: a poll of no time
// would keep the printer's line busy (never below 50 ms), and a join look
// is never shorter than 1 ms; the other key keeps its default.
TEST_F(ServerConfig, PollAndJoinTimesAreReadInMillisecondsAboveTheirFloors) {
  // Each row sets one key and states both fields, so the field whose key is absent must show its
  // default, 2000 or 1200. The rows 50 and 49 stand on either side of the poll's floor: 50 stays
  // and 49 becomes 50. For the join time 1 stays, while 0 and -5 become 1.
  const struct {
    const char* key;
    const char* value;
    int poll, join;
  } cases[] = {{"StatusPollInterval", "500", 500, 1200}, {"StatusPollInterval", "2000", 2000, 1200},
               {"StatusPollInterval", "50", 50, 1200},   {"StatusPollInterval", "49", 50, 1200},
               {"StatusPollInterval", "0", 50, 1200},    {"StatusPollInterval", "-3", 50, 1200},
               {"StatusPollInterval", "x", 50, 1200},    {"JoinRetryWaitTime", "300", 2000, 300},
               {"JoinRetryWaitTime", "1", 2000, 1},      {"JoinRetryWaitTime", "0", 2000, 1},
               {"JoinRetryWaitTime", "-5", 2000, 1}};
  for (const auto& k : cases) {
    WriteUtf16(File(), std::string("[PrinterControl]\r\n") + k.key + "=" + k.value + "\r\n");
    CPrintServerConfig c(U(File()));
    EXPECT_EQ(c.m_nStatusPollInterval, k.poll) << k.key << "=" << k.value;
    EXPECT_EQ(c.m_nJoinRetryWaitTime, k.join) << k.key << "=" << k.value;
  }
}

// The end monitor's look in milliseconds, never below 50 ms as the status
// poll; the status poll keeps its default.
TEST_F(ServerConfig, TheEndMonitorsLookIsReadInMillisecondsAboveItsFloor) {
  // The value x reads as 0 and ends at the floor of 50, not at the default of 2000.
  const struct {
    const char* value;
    int look;
  } cases[] = {{"500", 500}, {"2000", 2000}, {"50", 50}, {"49", 50}, {"0", 50}, {"-3", 50}, {"x", 50}};
  for (const auto& k : cases) {
    WriteUtf16(File(), std::string("[Maintenance]\r\nEndMonitorPollInterval=") + k.value + "\r\n");
    CPrintServerConfig c(U(File()));
    EXPECT_EQ(c.m_nMaintenance_EndMonitorPollInterval, k.look) << k.value;
    EXPECT_EQ(c.m_nStatusPollInterval, 2000) << k.value;
  }
  // The status poll's key leaves the end monitor's look alone.
  WriteUtf16(File(), "[PrinterControl]\r\nStatusPollInterval=500\r\n");
  // A new object is needed here, as those of the loop were built from the earlier contents of the
  // file.
  CPrintServerConfig c(U(File()));
  EXPECT_EQ(c.m_nMaintenance_EndMonitorPollInterval, 2000);
  EXPECT_EQ(c.m_nStatusPollInterval, 500);
}

// The image monitor's round in milliseconds, never below 50 ms as the
// status poll, which keeps its default.
TEST_F(ServerConfig, TheImageMonitorsRoundIsReadInMillisecondsAboveItsFloor) {
  const struct {
    const char* value;
    int round;
  } cases[] = {{"250", 250}, {"2000", 2000}, {"50", 50}, {"49", 50}, {"0", 50}, {"-3", 50}, {"x", 50}};
  for (const auto& k : cases) {
    WriteUtf16(File(), std::string("[PrinterControl]\r\nImageMonitorRoundTime=") + k.value + "\r\n");
    CPrintServerConfig c(U(File()));
    EXPECT_EQ(c.m_nImageMonitorRoundTime, k.round) << k.value;
    EXPECT_EQ(c.m_nStatusPollInterval, 2000) << k.value;
  }
  // The check in the other direction: 500 differs from the round's default of 2000, so a mix-up of
  // the two keys would show.
  WriteUtf16(File(), "[PrinterControl]\r\nStatusPollInterval=500\r\n");
  CPrintServerConfig c(U(File()));
  EXPECT_EQ(c.m_nImageMonitorRoundTime, 2000);
}

// The hold of the status notices while an event's answer acts and the
// looks for a product's sorter request in milliseconds (none at all is
// allowed, a negative time is none), the splice wait after a paper end
// never below a status poll's 50 ms; the status poll keeps its default.
TEST_F(ServerConfig, TheNoticesHoldTheSorterLooksAndTheSpliceWaitAreReadInMilliseconds) {
  // The same text goes to three keys with two different floors. 62 lies above both and stays,
  // while 0 gives a hold of 0 but a splice wait of 50.
  const struct {
    const char* value;
    int hold, splice;
  } cases[] = {{"62", 62, 62}, {"500", 500, 500}, {"3000", 3000, 3000}, {"0", 0, 50}, {"-3", 0, 50}, {"x", 0, 50}};
  for (const auto& k : cases) {
    // Holds everything after the key name, so that the three keys in the file get the same value
    // and line end.
    const std::string v = std::string("=") + k.value + "\r\n";
    WriteUtf16(File(), "[PrinterControl]\r\nStatusNotifyHoldTime" + v + "SorterRequestRetryTime" + v + "SpliceWaitTime" + v);
    CPrintServerConfig c(U(File()));
    EXPECT_EQ(c.m_nStatusNotifyHoldTime, k.hold) << k.value;
    EXPECT_EQ(c.m_nSorterRequestRetryTime, k.hold) << k.value;
    EXPECT_EQ(c.m_nSpliceWaitTime, k.splice) << k.value;
    EXPECT_EQ(c.m_nStatusPollInterval, 2000) << k.value;
  }
  WriteUtf16(File(), "[PrinterControl]\r\nStatusPollInterval=500\r\n");
  CPrintServerConfig c(U(File()));
  EXPECT_EQ(c.m_nStatusNotifyHoldTime, 500);
  EXPECT_EQ(c.m_nSorterRequestRetryTime, 500);
  EXPECT_EQ(c.m_nSpliceWaitTime, 3000);
}

// The settle after a system shut-down in milliseconds; none at all is
// allowed, a negative time is none.
TEST_F(ServerConfig, TheSettleAfterASystemShutDownIsReadInMilliseconds) {
  // The floor is 0 here, so text without digits means no settle at all and not the default of
  // 12000.
  const struct {
    const char* value;
    int settle;
  } cases[] = {{"1500", 1500}, {"12000", 12000}, {"0", 0}, {"-3", 0}, {"x", 0}};
  for (const auto& k : cases) {
    WriteUtf16(File(), std::string("[Maintenance]\r\nSystemOffSettleTime=") + k.value + "\r\n");
    CPrintServerConfig c(U(File()));
    EXPECT_EQ(c.m_nMaintenance_SystemOffSettleTime, k.settle) << k.value;
    // The neighbours in the same section have to keep their defaults, which shows that each key
    // reaches its own field only.
    EXPECT_EQ(c.m_nMaintenance_EndMonitorPollInterval, 2000) << k.value;
    EXPECT_EQ(c.m_nMaintenance_WaitStateDelay, 2000) << k.value;
  }
}

// The idle time a maintenance print's end waits for, in milliseconds; none
// at all is allowed, a negative time is none.
TEST_F(ServerConfig, TheIdleWaitAfterAMaintenancePrintIsReadInMilliseconds) {
  // -1 has to end as 0, so a negative number cannot pass through as a special value such as an
  // endless wait.
  const struct {
    const char* value;
    int delay;
  } cases[] = {{"500", 500}, {"2000", 2000}, {"0", 0}, {"-1", 0}, {"x", 0}};
  for (const auto& k : cases) {
    WriteUtf16(File(), std::string("[Maintenance]\r\nWaitStateDelay=") + k.value + "\r\n");
    CPrintServerConfig c(U(File()));
    EXPECT_EQ(c.m_nMaintenance_WaitStateDelay, k.delay) << k.value;
    EXPECT_EQ(c.m_nMaintenance_SystemOffSettleTime, 12000) << k.value;
  }
}

// The settle after a reboot's data step in milliseconds; none at all is
// allowed, a negative time is none.
TEST_F(ServerConfig, TheSettleAfterARebootsDataStepIsReadInMilliseconds) {
  // Same rule as for the other settle time, but with a default of 1000, so the row 1000 alone
  // could not tell a read value from the default; 250 does.
  const struct {
    const char* value;
    int settle;
  } cases[] = {{"250", 250}, {"1000", 1000}, {"0", 0}, {"-5", 0}, {"x", 0}};
  for (const auto& k : cases) {
    WriteUtf16(File(), std::string("[Maintenance]\r\nDataStepSettleTime=") + k.value + "\r\n");
    CPrintServerConfig c(U(File()));
    EXPECT_EQ(c.m_nMaintenance_DataStepSettleTime, k.settle) << k.value;
    EXPECT_EQ(c.m_nMaintenance_SystemOffSettleTime, 12000) << k.value;
  }
}

// Integer division by zero is undefined in C++, so values used as divisors must never come out as
// 0. A negative height is raised as well and does not lose its sign: -512 gives 1, not 512.
TEST_F(ServerConfig, DivisorsBelowOneAreRaisedToOne) {
  struct Case {
    const char* wait;
    const char* height;
  } cases[] = {{"0", "0"}, {"-3", "-512"}, {"x", "none"}};
  for (auto& k : cases) {
    WriteUtf16(File(), std::string("[PrinterControl]\r\nRenderingWaitTime=") + k.wait + "\r\nBandOutHeight=" +
                           k.height + "\r\n");
    CPrintServerConfig c(U(File()));
    EXPECT_EQ(c.m_nRenderingWaitTime, 1) << k.wait;
    EXPECT_EQ(c.m_nBandOutHeight, 1) << k.height;
  }
}

// The section is found by the last part of the path in upper case. Both kinds of separator end the
// folder part, so C:\Patterns\nozzle.prn and /opt/p/Nozzle.Prn both lead to [NOZZLE.PRN].
TEST_F(ServerConfig, BackPrintDataComesFromTheUpperCaseSection) {
  WriteUtf16(File(),
             "[NOZZLE.PRN]\r\nBPDataOffset1=100\r\nBPDataOffset2=200\r\nBPDataReplace=1\r\n"
             "BPDataPtnName=Nozzle check\r\n[HALF.PRN]\r\nBPDataOffset1=5\r\n"
             "[BARE.PRN]\r\nBPDataOffset1=1\r\nBPDataOffset2=2\r\n[lower.prn]\r\nBPDataOffset1=9\r\nBPDataOffset2=9\r\n");
  CPrintServerConfig c(U(File()));
  int o1 = 0, o2 = 0;
  bool replace = false;
  char16_t name[128];
  EXPECT_EQ(c.GetBPDataOffset(u"C:\\Patterns\\nozzle.prn", &o1, &o2, &replace, name), 0);
  EXPECT_EQ(o1, 100);
  EXPECT_EQ(o2, 200);
  EXPECT_TRUE(replace);
  EXPECT_EQ(std::u16string(name), u"Nozzle check");
  EXPECT_EQ(c.GetBPDataOffset(u"/opt/p/Nozzle.Prn", &o1, &o2, &replace, name), 0);
  // This section has the first offset only. Both offsets are required, and a section lacking one
  // gets the same answer as a section that does not exist.
  EXPECT_EQ(c.GetBPDataOffset(u"half.prn", &o1, &o2, &replace, name), -1002);
  EXPECT_EQ(c.GetBPDataOffset(u"missing.prn", &o1, &o2, &replace, name), -1002);
  EXPECT_EQ(c.GetBPDataOffset(u"x/bare.prn", &o1, &o2, &replace, name), 0);
  // The replace flag and the name are optional. After a success without them the outputs are false
  // and empty, so nothing of the nozzle pattern's values is left in the caller's variables.
  EXPECT_FALSE(replace);
  EXPECT_EQ(name[0], 0);
  // Section names compare without regard to case, as the profile functions do.
  EXPECT_EQ(c.GetBPDataOffset(u"LOWER.PRN", &o1, &o2, &replace, name), 0);
  // A null path has its own code, apart from the -1002 of a pattern without usable data.
  EXPECT_EQ(c.GetBPDataOffset(nullptr, &o1, &o2, &replace, name), -1004);
}

TEST_F(ServerConfig, FilePlacesFollowTheDataFolders) {
  CPrintServerConfig c(U(File()));
  fs::path data = zel::ProgramDataFolder() / "Norvo" / "Norvo QM-8200";
  EXPECT_EQ(c.GetMagazineListFilePath(7), U(data / "Controller" / "MagazineList_7.dat"));
  // The printer number is written as an unsigned 32-bit value, so -1 becomes 4294967295. The 7
  // above shows that small numbers get no leading zeros.
  EXPECT_EQ(c.GetOperationInfoFilePath(-1), U(data / "Controller" / "OperationInfo_4294967295.dat"));
  EXPECT_EQ(c.GetPrinterSettingsFilePath(12345678), U(data / "Controller" / "PrinterSettings_12345678.dat"));
  EXPECT_EQ(c.GetPrinterInfoFilePath(), U(data / "Controller" / "ZELPrinterInfo.ini"));
  EXPECT_EQ(c.GetWorkingRecordFilePath(7), U(data / "Controller" / "WorkingRecord" / "WorkingRecord_7.ini"));
  EXPECT_EQ(c.GetSoftCountRecordFilePath(7), U(data / "Controller" / "WorkingRecord" / "SoftCountRecord_7.ini"));
  // The folder path ends with a slash, so a file name can be appended directly.
  EXPECT_EQ(c.GetProductFolderPath(u"P1"), U(data / "Controller" / "Temporary" / "P1") + u"/");
  EXPECT_EQ(c.GetProductFilePath(u"P1"), U(data / "Controller" / "Temporary" / "P1" / "P1.pdct"));
  // These three are bare file names without a folder; the caller has to supply the place.
  EXPECT_EQ(c.GetNVRAMFilePath(u"SN01"), u"ZEL_NVRAM_SN01.dat");
  EXPECT_EQ(c.GetFirmwareFilePath(u"SN01"), u"ZEL_FW_SN01.dat");
  EXPECT_EQ(c.GetVersionFilePath(u"SN01"), u"ZEL_Version_SN01.ini");
  // The data folder lies under Backup, not in the Controller folder that holds the files above.
  EXPECT_EQ(c.GetDataFolderPath(), U(data / "Backup" / "Controller"));
}

TEST_F(ServerConfig, ProcessConfigurationIsModule50OfTheControllerSide) {
  fs::path controller = zel::InstallFolder() / "Controller";
  // The list maps the key ZELPssConfig to a file name beside it. Both files have to exist before
  // the first call of get(), since the instance is kept from then on. The other tests here build
  // their own objects and leave get() alone.
  WriteUtf16(controller / "ZELModules.ini", "[Controller]\r\nZELPssConfig=ZELPssConfig.ini\r\n");
  WriteUtf16(controller / "ZELPssConfig.ini",
             "[PrinterControl]\r\nBandOutHeight=128\r\n[TEST.PRN]\r\nBPDataOffset1=1\r\nBPDataOffset2=2\r\n");
  CPrintServerConfig& c = CPrintServerConfig::get();
  // 128 instead of the default 512 proves that the listed file was read.
  EXPECT_EQ(c.m_nBandOutHeight, 128);
  EXPECT_EQ(&c, &CPrintServerConfig::get());
  int o1 = 0, o2 = 0;
  bool replace = true;
  char16_t name[128];
  EXPECT_EQ(c.GetBPDataOffset(u"test.prn", &o1, &o2, &replace, name), 0);
  EXPECT_EQ(o2, 2);
}

}  // namespace
