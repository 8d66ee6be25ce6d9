// The exports of libChartScanner.so, loaded as the maintenance program
// loads it, against the stand-in scanner.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

#include "scancorrect/chartscanner/tests/library_fixture.h"

using namespace scancorrect::test;
namespace fs = std::filesystem;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// The structs passed here are zeroed or valid rather than null. With a session open a null struct
// gives 1, so the 12 expected from these calls comes from the missing session and not from the
// argument.
TEST(ChartScannerSession, EveryExportButOpenAndTheSettersNeedsASession) {
  LibraryFixture f;
  ASSERT_TRUE(f.WriteParams());
  ASSERT_TRUE(f.Load());
  QSCN_SCAN_PARAM scan{0};
  QSCN_SCANID_PARAM id{0, 0};
  QSCN_DUSTLIMIT_PARAM dust{};
  QSCN_LINELIMIT_PARAM line{};
  QSCN_SCANIMAGE_PARAM image{};
  QSCN_STATUS st{};
  QSCN_RESULT result{};
  QSCN_DEBUG_PARAM debug{};
  QSCN_CONFIG_PARAM config{1, 1};
  char text[24];
  QSCN_UINT32 size = 0;
  EXPECT_EQ(f.ParamSet(&config), 12u);
  EXPECT_EQ(f.SetDebugParam(&debug), 12u);
  EXPECT_EQ(f.Scan(&scan), 12u);
  EXPECT_EQ(f.ScanScale(), 12u);
  EXPECT_EQ(f.CheckCorrect(&scan), 12u);
  EXPECT_EQ(f.ScanID(&id), 12u);
  EXPECT_EQ(f.GetID(text), 12u);
  EXPECT_EQ(f.CalcDustLimit(&dust), 12u);
  EXPECT_EQ(f.GetDustLimit(nullptr, &size), 12u);
  EXPECT_EQ(f.ScanImage(&image), 12u);
  EXPECT_EQ(f.CalcLineLimit(&line), 12u);
  EXPECT_EQ(f.GetLineLimit(nullptr, &size), 12u);
  EXPECT_EQ(f.ScanSts(&st), 12u);
  EXPECT_EQ(f.Get(&result), 12u);
  EXPECT_EQ(f.Close(), 12u);
  // Without a record: 106 and no session.
  EXPECT_EQ(f.Open(nullptr), 106u);
  EXPECT_EQ(f.ScanSts(&st), 12u);
}

TEST(ChartScannerSession, OpenTwiceAndTheSettersWhileOpenGive11) {
  LibraryFixture f;
  ASSERT_TRUE(f.OpenSession());
  // The second open gets a record with ids in range, so 11 can only mean that a session exists;
  // ids out of range would give 201.
  const QSCN_CONFIG_PARAM config{1, 1};
  EXPECT_EQ(f.Open(&config), 11u);
  EXPECT_EQ(f.SetLogFolderA(f.logs.c_str(), 260), 11u);
  EXPECT_EQ(f.SetTempFolderA(f.work.c_str(), 260), 11u);
  EXPECT_EQ(LibraryFixture::SetFolderW(f.SetLogFolderW, f.logs), 11u);
  EXPECT_EQ(LibraryFixture::SetFolderW(f.SetTempFolderW, f.work), 11u);
  // The first session is kept.
  EXPECT_EQ(f.Status().state, 0u);
  EXPECT_TRUE(Contains(f.SessionLog(), "Scanner Configuration ID : 1"));
  EXPECT_TRUE(Contains(f.SessionLog(), "Ink Configuration ID     : 1"));
  EXPECT_EQ(f.Close(), 0u);
  EXPECT_EQ(f.Close(), 12u);
}

TEST(ChartScannerSession, AMissingFolderGives57AndKeepsTheOldOne) {
  LibraryFixture f;
  ASSERT_TRUE(f.WriteParams());
  ASSERT_TRUE(f.Load());
  ASSERT_EQ(LibraryFixture::SetFolderW(f.SetLogFolderW, f.logs), 0u);
  const std::string missing = (f.root.path() / "nowhere").string();
  EXPECT_EQ(LibraryFixture::SetFolderW(f.SetLogFolderW, missing), 57u);
  EXPECT_EQ(f.SetLogFolderA(missing.c_str(), 260), 57u);
  // An empty name and a null pointer get the same 57 as a folder that does not exist, so a caller
  // can't tell these cases apart by the code.
  EXPECT_EQ(f.SetTempFolderA("", 260), 57u);
  EXPECT_EQ(f.SetTempFolderA(nullptr, 260), 57u);
  // A folder that does not fit with its separator is refused, not cut.
  const std::string deep = f.logs + std::string(255, 'd');
  EXPECT_EQ(f.SetLogFolderA(deep.c_str(), 0x7FFFFFFF), 57u);
  // The narrow length bounds the text.
  const std::string longer = f.logs + "more";
  // The length, not the terminator, ends the text. Cutting four characters from the work folder
  // leaves the name of a folder that does not exist; cutting one drops only the closing separator,
  // and that is accepted.
  EXPECT_EQ(f.SetTempFolderA(longer.c_str(), QSCN_UINT32(f.work.size() - 4)), 57u);
  EXPECT_EQ(f.SetTempFolderA(f.work.c_str(), QSCN_UINT32(f.work.size() - 1)), 0u);
  // The log goes into the folder set first.
  const QSCN_CONFIG_PARAM config{1, 1};
  ASSERT_EQ(f.Open(&config), 0u);
  EXPECT_TRUE(Contains(f.SessionLog(), "Scanner Configuration ID"));
}

TEST(ChartScannerSession, ConfigIdsOutOfRange) {
  LibraryFixture f;
  ASSERT_TRUE(f.OpenSession());
  // Each id is tested alone, with the other one valid. 0 is refused as too small and 8 as too
  // large, both with 201, so the log text is what tells the two apart.
  for (auto [config, text] : {std::pair{QSCN_CONFIG_PARAM{0, 1}, "Config ID is too small ..."},
                              std::pair{QSCN_CONFIG_PARAM{1, 0}, "Config ID is too small ..."},
                              std::pair{QSCN_CONFIG_PARAM{8, 1}, "Config ID is too large ..."},
                              std::pair{QSCN_CONFIG_PARAM{1, 8}, "Config ID is too large ..."}}) {
    EXPECT_EQ(f.ParamSet(&config), 201u);
    EXPECT_TRUE(Contains(f.SessionLog(), std::string("SetParam") )) << text;
    EXPECT_TRUE(Contains(f.SessionLog(), text));
  }
  EXPECT_EQ(f.ParamSet(nullptr), 1u);
  // Still open; out of range at open leaves no session.
  EXPECT_EQ(f.Close(), 0u);
  const QSCN_CONFIG_PARAM bad{9, 1};
  EXPECT_EQ(f.Open(&bad), 201u);
  QSCN_STATUS st{};
  EXPECT_EQ(f.ScanSts(&st), 12u);
}

TEST(ChartScannerSession, AnOverLongLogNameFailsTheOpening) {
  LibraryFixture f;
  f.SetText("QSCNINITLRS", "FLG", "LOG_FILE_PREFIX", std::string(250, 'L'));
  // OpenSession only tells that the opening failed, so Open is called again for the code. A
  // session left over from the first attempt would turn the 55 into 11.
  ASSERT_TRUE(f.OpenSession() == false);
  const QSCN_CONFIG_PARAM config{1, 1};
  EXPECT_EQ(f.Open(&config), 55u);
  QSCN_STATUS st{};
  EXPECT_EQ(f.ScanSts(&st), 12u);
}

TEST(ChartScannerSession, QueriesBeforeAnyRun) {
  LibraryFixture f;
  ASSERT_TRUE(f.OpenSession());
  char id[24];
  // Filling the buffer with 'x' makes the string check cover the terminator too: the export has to
  // write 18 zeros and the closing null itself.
  std::memset(id, 'x', sizeof id);
  EXPECT_EQ(f.GetID(id), 0u);
  EXPECT_STREQ(id, "000000000000000000");
  EXPECT_EQ(f.GetID(nullptr), 1u);
  QSCN_UINT32 size = 0;
  unsigned char buffer[64];
  // Having no data is reported with a null buffer as well as with a real one, so asking for the
  // size first gives 1302 too.
  EXPECT_EQ(f.GetDustLimit(nullptr, &size), 1302u);
  EXPECT_EQ(f.GetDustLimit(buffer, &size), 1302u);
  EXPECT_EQ(f.GetLineLimit(buffer, &size), 1502u);
  EXPECT_TRUE(Contains(f.SessionLog(), "Not created dust limit data."));
  EXPECT_TRUE(Contains(f.SessionLog(), "Not created Line limit data."));
  // No correction result waits: the table answers as having none.
  QSCN_RESULT result{buffer, sizeof buffer};
  EXPECT_EQ(f.Get(&result), 501u);
  EXPECT_EQ(f.Get(nullptr), 1u);
  EXPECT_EQ(f.ScanSts(nullptr), 1u);
  QSCN_DEBUG_PARAM debug{0, 1};
  EXPECT_EQ(f.SetDebugParam(&debug), 0u);
  EXPECT_EQ(f.SetDebugParam(nullptr), 1u);
}

TEST(ChartScannerSession, RefusalsBeforeAnyWork) {
  LibraryFixture f;
  ASSERT_TRUE(f.OpenSession());
  // Id 2 is refused by the call itself, with no worker started. Id 1 is accepted in
  // OperationsOfLaterWorkersEndWithTheirCode, where the error arrives through the status.
  const QSCN_SCANID_PARAM id{2, 0};
  EXPECT_EQ(f.ScanID(&id), 1001u);
  EXPECT_EQ(f.ScanID(nullptr), 1u);
  EXPECT_EQ(f.Scan(nullptr), 1u);
  EXPECT_EQ(f.CheckCorrect(nullptr), 1u);
  EXPECT_EQ(f.CalcDustLimit(nullptr), 1u);
  EXPECT_EQ(f.CalcLineLimit(nullptr), 1u);
  EXPECT_EQ(f.ScanImage(nullptr), 1u);
  // Scan index at or past SCAN_COUNT (2 in configuration 1).
  EXPECT_EQ(f.StartImage(2), 1u);
  // The largest index matters because the log counts scans from one (index 1 is logged as 2):
  // adding one to 0xFFFFFFFF wraps to 0, which would pass a check against the scan count.
  EXPECT_EQ(f.StartImage(0xFFFFFFFFu), 1u);
  EXPECT_TRUE(Contains(f.SessionLog(), "ScanImage"));
  EXPECT_TRUE(Contains(f.SessionLog(), "Scan index is out of range : 2"));
  // Names that would leave the work folder.
  for (const char* name : {"", "/tmp/x.bmp", "../x.bmp", "a/../../x.bmp", "C:x.bmp"}) EXPECT_EQ(f.StartImage(1, name), 1u) << name;
  const QSCN_SCAN_PARAM source{4};
  EXPECT_EQ(f.CheckCorrect(&source), 301u);
  // A refusal must not look like a failed worker, which would leave state 255 and its code in the
  // status.
  EXPECT_EQ(f.Status().state, 0u);
  EXPECT_EQ(f.Status().error, 0u);
}

TEST(ChartScannerSession, ScaleScanWithoutLocationStartsNothing) {
  LibraryFixture f;
  // Both the definition and the check file of every configuration get their location switch
  // cleared before the session opens.
  for (int n = 1; n <= scanparams::kConfigCount; ++n) {
    f.SetNumber(scanparams::DefFileName(n), "LOCATION", "LOCATION_SWITCH", 0);
    f.SetNumber(scanparams::ChkFileName(n), "LOCATION", "CHK_LOCATION_SWITCH", 0);
  }
  ASSERT_TRUE(f.OpenSession());
  // The call reports success although it has no work to do, so a caller must not wait for the
  // progress to move after it.
  EXPECT_EQ(f.ScanScale(), 0u);
  // Nothing runs: the next start is not busy and the status stays.
  const auto st = f.Status();
  EXPECT_EQ(st.state, 0u);
  EXPECT_EQ(st.total, 0u);
  EXPECT_EQ(f.StartImage(), 0u);
  // State 0 is also the state before the start, so waiting for it alone could end before the
  // worker has done anything. Progress 100 marks the real end.
  EXPECT_TRUE(f.WaitFor([](const QSCN_STATUS& s) { return s.state == 0 && s.progress == 100; }));
}

TEST(ChartScannerSession, ImageScanGivesThePageOfItsArea) {
  LibraryFixture f;
  ASSERT_TRUE(f.OpenSession());
  ASSERT_EQ(f.StartImage(1, "IMAGE1.BMP"), 0u);
  // If the wait runs out, a zeroed status is used and the progress check below fails on 0 instead
  // of 100.
  const QSCN_STATUS st = f.WaitFor([](const QSCN_STATUS& s) { return s.state != 1 && s.progress == 100; })
                             ? f.Status()
                             : QSCN_STATUS{};
  EXPECT_EQ(st.state, 0u);
  EXPECT_EQ(st.progress, 100u);
  EXPECT_EQ(st.total, 4u);
  EXPECT_EQ(st.done, 4u);
  EXPECT_EQ(st.error, 0u);
  // Area at 720 dpi: left = top = 142, 567 x 425 pixels and one more.
  scansim::GreyPage image;
  ASSERT_TRUE(scansim::LoadPage(f.work + "IMAGE1.BMP", kScanDpi, &image));
  ASSERT_EQ(image.width, 568u);
  ASSERT_EQ(image.height, 426u);
  // Wrong pixels are counted and checked once, as a check on each would mean 241,968 of them (568
  // x 426). The offset of 142 makes a page shifted by a single pixel show up.
  std::size_t wrong = 0;
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x) wrong += image.At(x, y) != PagePixel(142 + x, 142 + y);
  EXPECT_EQ(wrong, 0u);
  // The operation log tells the area.
  std::string ope;
  // The operation log is found by the start of its name, so the test does not depend on the rest
  // of it.
  for (const auto& e : fs::directory_iterator(f.logs))
    if (e.path().filename().string().rfind("QSCNCOR_", 0) == 0) ope = zel::test::ReadFile(e.path());
  EXPECT_TRUE(Contains(ope, "Scan BRS Pattern Image - Start"));
  EXPECT_TRUE(Contains(ope, "Scan Left: : 142"));
  // The right edge is the first column past the area: 142 + 568 = 710.
  EXPECT_TRUE(Contains(ope, "Scan Right: : 710"));
  EXPECT_TRUE(Contains(ope, "Scan Start Scan Image Index : 2"));
  EXPECT_TRUE(Contains(ope, "ScanCorrectThread Exit"));
}

TEST(ChartScannerSession, ProgressIsThinnedToThreeMessagesAndCloseStopsTheScan) {
  LibraryFixture f;
  // The finished event would add a fourth weight of 6 and bring the progress to 24. Holding it
  // back keeps the worker waiting at 18.
  f.WriteBed("[Fail]\r\nNeverFinish=1\r\n");
  ASSERT_TRUE(f.OpenSession());
  ASSERT_EQ(f.StartImage(), 0u);
  // Three progress messages of weight 6 (two scans): 18, and no more.
  ASSERT_TRUE(f.WaitFor([](const QSCN_STATUS& s) { return s.progress >= 18; }));
  const QSCN_STATUS st = f.Status();
  EXPECT_EQ(st.state, 1u);
  EXPECT_EQ(st.progress, 18u);
  // A start while it runs: 22 within the busy wait, nothing changed.
  const auto begun = std::chrono::steady_clock::now();
  EXPECT_EQ(f.StartImage(), 22u);
  const QSCN_SCAN_PARAM scan{0};
  EXPECT_EQ(f.Scan(&scan), 22u);
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(2));
  const QSCN_STATUS after = f.Status();
  // The whole record is compared, so a refused start may not reset the progress, the counts or the
  // error of the running scan.
  EXPECT_EQ(std::memcmp(&after, &st, sizeof st), 0);
  // A close during the scan returns once the worker has ended.
  EXPECT_EQ(f.Close(), 0u);
  // The close has already waited for the worker, so the file can be looked for at once. A stopped
  // scan must leave no page behind.
  EXPECT_FALSE(fs::exists(f.work + "IMAGE.BMP"));
}

TEST(ChartScannerSession, ScannerFailuresEndTheWorkerWithTheirCode) {
  struct Case {
    const char* control;
    std::uint32_t code;
  };
  // The first case makes the scan call fail, the second reports an error at 40 per cent. The start
  // returns 0 in both, and the failure shows only as state 255 with the translated code.
  for (const Case& c : {Case{"[Fail]\r\nScan=0x5007\r\n", 202}, Case{"[Fail]\r\nErrorAtPercent=40\r\nErrorCode=0x5003\r\n", 4}}) {
    // The fixture is made anew for each case, and its bed is written before the session opens.
    LibraryFixture f;
    f.WriteBed(c.control);
    ASSERT_TRUE(f.OpenSession());
    ASSERT_EQ(f.StartImage(), 0u);
    ASSERT_TRUE(f.WaitFor([](const QSCN_STATUS& s) { return s.state == 255; })) << c.control;
    const QSCN_STATUS st = f.Status();
    EXPECT_EQ(st.state, 255u) << c.control;
    EXPECT_EQ(st.error, c.code) << c.control;
  }
}

TEST(ChartScannerSession, OperationsOfLaterWorkersEndWithTheirCode) {
  LibraryFixture f;
  // Configuration 3 has the location scans on, so the scale scan starts.
  ASSERT_TRUE(f.OpenSession(3));
  const QSCN_SCAN_PARAM scan{0};
  const QSCN_SCANID_PARAM id{1, 0};
  // The wrappers give exports with different arguments one signature. Each entry belongs to the
  // code at the same index below, so the two arrays must be kept in the same order.
  const std::function<std::uint32_t()> starts[] = {
      [&] { return f.CheckCorrect(&scan); },
      [&] { return f.ScanID(&id); }, [&] { return f.ScanScale(); }};
  // The fixture's test page holds no chart: the check finds no location
  // data (15), the ID scan a line too thick (24), the scale scan no scale
  // (203).
  const std::uint32_t codes[] = {15, 24, 203};
  for (std::size_t k = 0; k < std::size(starts); ++k) {
    // From the second round on, the start follows a worker that failed. It must still be accepted,
    // so a failure does not use up the session.
    ASSERT_EQ(starts[k](), 0u);
    ASSERT_TRUE(f.WaitFor([](const QSCN_STATUS& s) { return s.state == 255; }));
    EXPECT_EQ(f.Status().error, codes[k]) << k;
  }
}

TEST(ChartScannerSession, CloseReturnsInEveryState) {
  // Idle after open, after a failed worker, after a finished image scan, and
  // while the worker waits for a scan that never ends.
  for (int step = 0; step < 4; ++step) {
    LibraryFixture f;
    if (step == 3) f.WriteBed("[Fail]\r\nNeverFinish=1\r\n");
    if (step == 1) f.WriteBed("[Fail]\r\nScan=0x5007\r\n");
    ASSERT_TRUE(f.OpenSession());
    if (step >= 1) {
      ASSERT_EQ(f.StartImage(), 0u);
      // Step 3 is left out of the wait because its scan reaches neither state 255 nor progress
      // 100. Its close may therefore come at any point of the worker's run.
      if (step < 3) {
        ASSERT_TRUE(f.WaitFor([](const QSCN_STATUS& s) { return s.state == 255 || s.progress == 100; }));
      }
    }
    EXPECT_EQ(f.Close(), 0u) << step;
    // The scanner is free again: another session opens.
    const QSCN_CONFIG_PARAM config{1, 1};
    // A session that had survived the close would answer 11 here.
    EXPECT_EQ(f.Open(&config), 0u) << step;
  }
}

TEST(ChartScannerSession, AnEncryptedLogIsNoPlainText) {
  LibraryFixture f;
  f.SetNumber("QSCNINITLRS", "FLG", "LOG_ENCRYPT_SWITCH", 1);
  ASSERT_TRUE(f.OpenSession());
  // The session is closed before its log is read, so the text is complete.
  EXPECT_EQ(f.Close(), 0u);
  const std::string log = f.SessionLog();
  // An empty log would also pass the next check, so it has to be ruled out first. The text
  // searched for is one that a plain log holds after opening.
  EXPECT_FALSE(log.empty());
  EXPECT_FALSE(Contains(log, "Configuration ID"));
}
