// The setup log's file: its mark and lines, its move to the company's
// folder and its removal, and lines written by several threads at once.
#include "setup/driverwizard/log/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "setup/driverwizard/common/fs_path.h"
#include "testsupport/temp_root.h"

namespace driverwizard {
namespace {

namespace fs = std::filesystem;

// Decodes the log by hand and returns its lines without their stamps. The stamp is 27 characters:
// 10 for the date, 8 for the time, 3 for the milliseconds, 3 for ">> " and 3 spaces between them.
// A shorter line makes substr throw and fails the test.
std::vector<std::string> Lines(const fs::path& file) {
  const std::string bytes = zel::test::ReadFile(file);
  EXPECT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  std::u16string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(u"\r\n", start)) != std::u16string::npos; start = at + 2)
    out.push_back(zel::ToUtf8(text.substr(start, at - start)).substr(27));  // after the time stamp and ">> "
  // The last line must end in CR LF with nothing behind it, which catches a line cut short.
  EXPECT_EQ(start, text.size());
  return out;
}

class LogFileTest : public ::testing::Test {
 protected:
  zel::test::TempRoot root_;
  // CLogFile keeps pointers to these two, so they live in the fixture and outlast the logs of a
  // test.
  int level_ = 0;
  std::uint32_t switches_ = 0;
};

// Makes the same seven calls at each level and compares the complete list of lines, so a line too
// many fails as well as one missing.
TEST_F(LogFileTest, WritersByLevel) {
  struct Case {
    int level;
    std::vector<std::string> lines;
  } cases[] = {
      {0, {}},
      {1, {"*** start 7 ***"}},
      {2, {"*** start 7 ***", "<<< CMainWnd::OnCheckSetup:step 1 >>>"}},
      {4,
       {"*** start 7 ***", "<<< CMainWnd::OnCheckSetup:step 1 >>>", "@@public  CSetupApp::CreateSetupFlags(/P)",
        "@@public  => CSetupApp::CreateSetupFlags:return = 1", "##private CMainWnd::ExitWnd(bSts=1)",
        "##private => CMainWnd::ExitWnd:return = 0", "@@public  CSetupApp::InitInstance()"}},
  };
  for (const Case& c : cases) {
    CLogFile log(&level_, &switches_);
    // Open returns false because switches_ lacks bit 0x10000, and so it takes the case's level.
    // Each round also turns the previous round's log into the ".bak" checked at the end.
    ASSERT_FALSE(log.Open(PathText(root_.path()), c.level));
    EXPECT_EQ(level_, c.level);
    log.Message("start %d", 7);
    log.Step("CMainWnd", "OnCheckSetup", "step %d", 1);
    log.PublicIn("CSetupApp", "CreateSetupFlags", "%s", "/P");
    log.PublicOut("CSetupApp", "CreateSetupFlags", "%d", 1);
    log.PrivateIn("CMainWnd", "ExitWnd", "bSts=%d", 1);
    log.PrivateOut("CMainWnd", "ExitWnd", "%d", 0);
    log.PublicIn("CSetupApp", "InitInstance");
    EXPECT_EQ(Lines(root_.path() / "nvstplog.txt"), c.lines) << c.level;
  }
  // The earlier log survives as ".bak".
  EXPECT_TRUE(fs::exists(root_.path() / "nvstplog.bak"));
}

// With the switch bit set, the 3 passed to Open is ignored and the 4 already there stays.
TEST_F(LogFileTest, SwitchLevelIsKept) {
  level_ = 4;
  switches_ = 0x10000;
  CLogFile log(&level_, &switches_);
  EXPECT_TRUE(log.Open(PathText(root_.path()), 3));
  EXPECT_EQ(level_, 4);
}

TEST_F(LogFileTest, MoveKeepsTheEarlierLogAndRemovalTakesTheFolders) {
  const fs::path appdata = root_.path() / "ProgramData";
  // The second run finds the first run's log at the target, and its move must turn that one into
  // ".bak".
  for (int run = 0; run < 2; ++run) {
    CLogFile log(&level_, &switches_);
    log.Open(PathText(appdata), 1);
    log.Message("run %d", run);
    EXPECT_EQ(log.MoveLogFile(PathText(appdata), u"NORVO"), 0);
    EXPECT_EQ(log.Path(), appdata / "NORVO" / "Setup" / "nvstplog.txt");
    log.Message("moved %d", run);
  }
  EXPECT_FALSE(fs::exists(appdata / "nvstplog.txt"));
  const auto lines = Lines(appdata / "NORVO" / "Setup" / "nvstplog.txt");
  // The line before the move, the LogFilePath line and the line after it. MoveLogFile's own entry
  // and exit lines are level 3 and do not appear at level 1.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "*** run 1 ***");
  EXPECT_EQ(lines[1].rfind("*** LogFilePath=", 0), 0u);
  EXPECT_EQ(lines[2], "*** moved 1 ***");
  const auto earlier = Lines(appdata / "NORVO" / "Setup" / "nvstplog.bak");
  ASSERT_FALSE(earlier.empty());
  EXPECT_EQ(earlier[0], "*** run 0 ***");

  // Removal: the log, its ".bak" and the emptied folders go; another file
  // in the company's folder keeps that folder.
  zel::test::WriteFile(appdata / "NORVO" / "keep.ini", "x");
  CLogFile log(&level_, &switches_);
  log.Open(PathText(appdata), 1);
  log.MoveLogFile(PathText(appdata), u"NORVO");
  // The company is given in another case on purpose: the folder names are compared without regard
  // to case.
  log.Remove(u"norvo");
  EXPECT_FALSE(fs::exists(appdata / "NORVO" / "Setup"));
  EXPECT_TRUE(fs::exists(appdata / "NORVO" / "keep.ini"));
  fs::remove(appdata / "NORVO" / "keep.ini");
  CLogFile again(&level_, &switches_);
  again.Open(PathText(appdata), 1);
  again.MoveLogFile(PathText(appdata), u"NORVO");
  again.Remove(u"NORVO");
  EXPECT_FALSE(fs::exists(appdata / "NORVO"));
  // A folder not named as the company stays.
  CLogFile other(&level_, &switches_);
  // This log is never moved, so its folder is not called "Setup" and Remove stops after deleting
  // the files.
  other.Open(PathText(appdata / "Elsewhere"), 1);
  other.Remove(u"NORVO");
  EXPECT_FALSE(fs::exists(appdata / "Elsewhere" / "nvstplog.txt"));
  EXPECT_TRUE(fs::exists(appdata / "Elsewhere"));
}

// 4 threads with 200 lines each must give 800 lines. The count finds lost lines, and the set finds
// a line written twice or overwritten by another.
TEST_F(LogFileTest, LinesOfSeveralThreadsAreAllKept) {
  CLogFile log(&level_, &switches_);
  log.Open(PathText(root_.path()), 1);
  constexpr int kThreads = 4, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) log.Message("thread %d line %d", t, i);
    });
  for (auto& t : threads) t.join();
  const auto lines = Lines(root_.path() / "nvstplog.txt");
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
  std::set<std::string> unique(lines.begin(), lines.end());
  EXPECT_EQ(unique.size(), lines.size());
}

// An empty folder is refused, so the log stays closed and a message goes nowhere. The move then
// reports an error before it makes any folder.
TEST_F(LogFileTest, ClosedLogWritesNothing) {
  CLogFile log(&level_, &switches_);
  EXPECT_FALSE(log.Open(u"", 4));
  EXPECT_FALSE(log.IsOpen());
  log.Message("nothing");
  EXPECT_NE(log.MoveLogFile(PathText(root_.path()), u"NORVO"), 0);
  EXPECT_FALSE(fs::exists(root_.path() / "NORVO" / "Setup" / "nvstplog.txt"));
}

}  // namespace
}  // namespace driverwizard
