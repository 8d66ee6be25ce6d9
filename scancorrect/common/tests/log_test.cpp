/*
 * Compares the exact bytes that the main log, the operation log and the CSV writer put on disk,
 * and checks how elapsed time is split into fields. Lines can be compared whole because
 * FixedClockLog replaces the clock the base class reads; the thread test runs on the real clock
 * and matches a pattern instead. The log's write calls hand back the caller's code unless the
 * write fails, while the CSV calls and the performance output return 1 for success.
 */
#include "scancorrect/common/log.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scancorrect/common/output_csv.h"
#include "scancorrect/common/performance.h"
#include "testsupport/temp_root.h"

using namespace scancorrect;
using zel::test::ReadFile;
using zel::test::TempRoot;
using zel::test::WriteFile;

namespace {

// A log whose clock stands at a chosen local time.
class FixedClockLog : public CLog {
 public:
  // In std::tm the year counts from 1900 and the month from 0, so 126 and 11 mean December 2026.
  // The weekday is set by hand, with Sunday as 0, because nothing here derives it from the date; 5
  // prints as "Fri".
  FixedClockLog(const std::string& folder, int hour, int minute) : CLog(folder.c_str()) {
    tm_.tm_year = 126;
    tm_.tm_mon = 11;
    tm_.tm_mday = 18;
    tm_.tm_wday = 5;
    tm_.tm_hour = hour;
    tm_.tm_min = minute;
    tm_.tm_sec = 5;
  }

 protected:
  bool Now(std::tm* local) const override {
    *local = tm_;
    return true;
  }

 private:
  std::tm tm_{};
};

// The log puts folder and file name together as they stand, so the folder has to bring its own
// slash.
std::string Folder(const TempRoot& root) { return root.path().string() + "/"; }

}  // namespace

TEST(Log, GoldenLines) {
  TempRoot root;
  // The hours cover the edges of the 12-hour clock: 12 stays 12 PM, 0 becomes 12 AM, 13 becomes 01
  // PM and 11 stays AM.
  struct Case {
    int hour;
    const char* time;
  } clocks[] = {{12, "Fri Dec 18 12:30:05 PM  "}, {0, "Fri Dec 18 12:30:05 AM  "}, {13, "Fri Dec 18 01:30:05 PM  "},
                {11, "Fri Dec 18 11:30:05 AM  "}};
  for (const auto& c : clocks) {
    FixedClockLog log(Folder(root), c.hour, 30);
    // Passing true empties the file, so each clock's comparison sees only its own three lines.
    ASSERT_EQ(log.OpenLog("main.log", true), 0);
    EXPECT_EQ(log.WriteLog("GetDataIntList", 512, "  Details : %s : %s", "SCAN", "PATTERN_COUNT"), 512);
    // Code 0 leaves the ErrorCode column blank and a null format adds no details. Other codes are
    // right-aligned to four places, as with 512 and 7.
    EXPECT_EQ(log.WriteLog("QSCN_Open", 0, nullptr), 0);
    EXPECT_EQ(log.WriteLog("QSCN_Scan", 7, "  Details : %s : %d", "sheet", 3), 7);
    log.CloseLog();
    const std::string t = c.time;
    EXPECT_EQ(ReadFile(root.path() / "main.log"),
              t + "Founction : GetDataIntList              ErrorCode :  512  Details : SCAN : PATTERN_COUNT\r\n" +
                  t + "Founction : QSCN_Open                                   \r\n" + t +
                  "Founction : QSCN_Scan                   ErrorCode :    7  Details : sheet : 3\r\n")
        << c.hour;
  }
}

TEST(Log, OpenModesAndFailures) {
  TempRoot root;
  FixedClockLog log(Folder(root), 9, 0);
  // Nothing open: the code comes back and nothing is written.
  EXPECT_EQ(log.WriteLog("F", 42, "  Details : %s", "x"), 42);
  EXPECT_EQ(log.WriteOpeLog("F", 0, nullptr), 0);
  WriteFile(root.path() / "ope.log", "old\r\n");
  ASSERT_EQ(log.OpenOpeLog("ope.log", false), 0);
  EXPECT_EQ(log.WriteOpeLog("Step", 0, "  Details : %s", "progress"), 0);
  EXPECT_EQ(log.CloseOpeLog(), 0);
  // Passing false appends, so the five old bytes must still come first.
  EXPECT_EQ(ReadFile(root.path() / "ope.log").substr(0, 5), "old\r\n");
  ASSERT_EQ(log.OpenOpeLog("ope.log", true), 0);
  log.CloseOpeLog();
  EXPECT_EQ(ReadFile(root.path() / "ope.log"), "");

  // The log does not create a missing folder; the open fails with a code that tells the two logs
  // apart.
  EXPECT_EQ(log.OpenLog("missing/main.log", false), kLogOpenFailed);
  EXPECT_EQ(log.OpenOpeLog("missing/ope.log", false), kOpeLogOpenFailed);
  // An overlong folder goes unreported by the constructor and shows up as a failed open.
  CLog no_folder(std::string(300, 'a').c_str());
  EXPECT_EQ(no_folder.OpenLog("x.log", true), kLogOpenFailed);

  // A write that cannot be made reports the file's write failure.
  CLog full("/dev/");
  // On Linux /dev/full opens normally but rejects each write for lack of space. Where it cannot be
  // opened the checks are skipped. The failure code takes the place of the caller's 3.
  if (full.OpenLog("full", false) == 0) {
    ASSERT_EQ(full.OpenOpeLog("full", false), 0);
    EXPECT_EQ(full.WriteLog("F", 3, nullptr), kLogWriteFailed);
    EXPECT_EQ(full.WriteOpeLog("F", 0, nullptr), kOpeLogWriteFailed);
  }
}

TEST(Log, LongDetailsStayWithinTheLine) {
  TempRoot root;
  FixedClockLog log(Folder(root), 9, 0);
  ASSERT_EQ(log.OpenLog("main.log", true), 0);
  const std::string big(3000, 'x');
  EXPECT_EQ(log.WriteLog("F", 1, "  Details : %s", big.c_str()), 1);
  const std::string text = ReadFile(root.path() / "main.log");
  // The details are cut so that the line, with its CR LF, is one byte short of kLineSize. Losing
  // the line end instead would run the next entry into this one.
  EXPECT_EQ(text.size(), CLog::kLineSize - 1);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(Log, ThreadsWriteWholeLines) {
  TempRoot root;
  CLog log(Folder(root).c_str());
  ASSERT_EQ(log.OpenLog("main.log", true), 0);
  constexpr int kLines = 400;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop goes on changing it; the log is
    // shared by reference and outlives the threads, which are joined below.
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kLines; ++i) log.WriteLog("Worker", t + 1, "  Details : %s : %d", "line", i);
    });
  }
  // All writers must have finished before the log is closed, or lines would be missing from the
  // count.
  for (auto& th : threads) th.join();
  log.CloseLog();
  std::istringstream in(ReadFile(root.path() / "main.log"));
  const std::regex line(
      R"(\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d [AP]M  Founction : Worker {20}  ErrorCode :    \d  Details : line : \d+\r)");
  int count = 0;
  // getline removes the LF but leaves the CR, which is why the pattern ends in \r. Mixed lines
  // fail the match and lost ones fail the count of 4 * 400 = 1600.
  for (std::string l; std::getline(in, l); ++count) ASSERT_TRUE(std::regex_match(l, line)) << l;
  EXPECT_EQ(count, 4 * kLines);
}

TEST(Performance, SplitsElapsedTime) {
  using std::chrono::milliseconds;
  // 3723004 ms is 3600000 + 120000 + 3000 + 4, hence 1 h, 2 min, 3 s and 4 ms.
  struct Case {
    long long ms;
    int h, m, s, milli;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {3723004, 1, 2, 3, 4},
      {(23 * 3600 + 59 * 60) * 1000LL + 999, 23, 59, 0, 999},
      {(25 * 3600) * 1000LL + 1, 1, 0, 0, 1},  // whole days are not reported
  };
  for (const auto& c : cases) {
    const ElapsedTime t = CPerformance::Split(milliseconds(c.ms));
    EXPECT_EQ(t.hours, c.h) << c.ms;
    EXPECT_EQ(t.minutes, c.m) << c.ms;
    EXPECT_EQ(t.seconds, c.s) << c.ms;
    EXPECT_EQ(t.milliseconds, c.milli) << c.ms;
  }
}

TEST(Performance, ReportsToTheOperationLog) {
  TempRoot root;
  FixedClockLog log(Folder(root), 9, 0);
  CPerformance perf;
  perf.Start();
  perf.Stop();
  EXPECT_EQ(perf.Output("Scan", log), 1);  // no file: the write still gives 0
  ASSERT_EQ(log.OpenOpeLog("ope.log", true), 0);
  EXPECT_EQ(perf.Output("Scan", log), 1);
  log.CloseOpeLog();
  const std::string text = ReadFile(root.path() / "ope.log");
  // Start and Stop run back to back, so only the milliseconds are left open. With code 0 the blank
  // column pads the 20-character name to 44 places before the details.
  EXPECT_TRUE(std::regex_match(
      text, std::regex(R"(Fri Dec 18 09:00:05 AM  Founction : OutputPerformanceLog {24}  Details : )"
                       R"(Performance\(Scan\):  0h00m00s\d{3}ms\r\n)")))
      << text;
}

TEST(OutputCsv, WritesValuesAndLineEnds) {
  TempRoot root;
  const std::string path = (root.path() / "values.csv").string();
  COutputCSV csv;
  EXPECT_EQ(csv.WriteInt(1), 0);  // no file open
  ASSERT_EQ(csv.Open(path.c_str(), false), 1);
  // 1.25 and 2.5 are exact in binary, so they are true ties and go to the even digit: "1.2" and
  // "2". A negative number of decimals counts as none, so 7.0 with -2 gives "7".
  struct Case {
    double v;
    int decimals;
  } reals[] = {{1.25, 1}, {2.5, 0}, {-3.14159, 3}, {7.0, -2}};
  EXPECT_EQ(csv.WriteInt(-42), 1);
  EXPECT_EQ(csv.WriteLineEnd(), 1);
  for (const auto& r : reals) {
    EXPECT_EQ(csv.WriteReal(r.v, r.decimals), 1);
    EXPECT_EQ(csv.WriteLineEnd(), 1);
  }
  csv.Close();
  EXPECT_EQ(ReadFile(path), "-42\r\n1.2\r\n2\r\n-3.142\r\n7\r\n");
  // Without create an existing file is not replaced; with it, it is.
  EXPECT_EQ(csv.Open(path.c_str(), false), 0);
  ASSERT_EQ(csv.Open(path.c_str(), true), 1);
  csv.Close();
  EXPECT_EQ(ReadFile(path), "");
  // A value merely held in a buffer would look written; the expected 0 means WriteInt has to reach
  // the device before it returns.
  if (csv.Open("/dev/full", true) == 1) {
    EXPECT_EQ(csv.WriteInt(5), 0);
  }
}
