/*
 * Runs the built LogPruner program as a child process on a log folder under a temporary root, and
 * judges it by its exit code and the file names that remain. Where files are needed, a test makes
 * the root, fills the folder through MakeFiles() and then calls Prune(). The order of the names
 * given to MakeFiles() is the age of the files, oldest first, and the expected results rest on it.
 */
#include <signal.h>

#include <filesystem>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

// Exit codes are the results' low eight bits.
constexpr int kParameter = 255;  // -1
constexpr int kNoFile = 206;     // -50
constexpr int kFatal = 157;      // -99

// The program is given no path, so this has to be the folder it works out for itself.
fs::path LogFolder(const zel::test::TempRoot& r) {
  return r.path() / "ProgramData" / "Norvo" / "Norvo QM-8200" / "Log";
}

int Prune(std::vector<std::string> args = {}) {
  std::vector<std::string> argv{(zel::test::BinDir() / "LogPruner").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return zel::RunProcess(argv, nullptr, std::chrono::seconds(30));
}

// Files created in the given order, a little apart in time.
void MakeFiles(const fs::path& dir, const std::vector<std::string>& names) {
  for (const auto& n : names) {
    zel::test::WriteFile(dir / n, n);
    // Without the pause, files could get equal creation times and their order would no longer be
    // certain.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
}

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> s;
  for (const auto& e : fs::directory_iterator(dir)) s.insert(e.path().filename().string());
  return s;
}

TEST(LogPruner, KeepsTheNewestByCreationNotName) {
  zel::test::TempRoot root;
  fs::path dir = LogFolder(root);
  // The names run against the age: h.log is the oldest and a.log the newest. Sorting by name would
  // keep d to h, while sorting by age keeps a to e.
  MakeFiles(dir, {"h.log", "g.log", "f.log", "e.log", "d.log", "c.log", "b.log", "a.log",
                  "old.nlog", "new.nlog"});
  EXPECT_EQ(Prune({"5"}), 0);
  EXPECT_EQ(Names(dir), (std::set<std::string>{"e.log", "d.log", "c.log", "b.log", "a.log",
                                               "new.nlog"}));
}

TEST(LogPruner, DefaultKeepsFive) {
  zel::test::TempRoot root;
  fs::path dir = LogFolder(root);
  MakeFiles(dir, {"1.log", "2.log", "3.log", "4.log", "5.log", "6.log", "x.nlog"});
  EXPECT_EQ(Prune(), 0);
  EXPECT_FALSE(fs::exists(dir / "1.log"));
  EXPECT_TRUE(fs::exists(dir / "2.log"));
}

TEST(LogPruner, MissingNlogIsAWarningAfterPruning) {
  zel::test::TempRoot root;
  fs::path dir = LogFolder(root);
  MakeFiles(dir, {"1.log", "2.log", "3.log"});
  EXPECT_EQ(Prune({"1"}), kNoFile);
  EXPECT_EQ(Names(dir), std::set<std::string>{"3.log"});
}

TEST(LogPruner, BadCountsAreParameterErrors) {
  zel::test::TempRoot root;
  fs::path dir = LogFolder(root);
  MakeFiles(dir, {"1.log", "2.log", "x.nlog"});
  // Covers zero, a negative count, plain text, characters after and before the digits, an empty
  // argument and a number too large for a long.
  for (const char* n : {"0", "word", "-3", "3x", "", " 3", "99999999999999999999"}) EXPECT_EQ(Prune({n}), kParameter) << n;
  // All three files are still there, so the count is checked before anything is deleted.
  EXPECT_EQ(Names(dir).size(), 3u);
}

TEST(LogPruner, MissingFolderIsAParameterError) {
  zel::test::TempRoot root;
  EXPECT_EQ(Prune({"5"}), kParameter);
}

TEST(LogPruner, SecondRunAtOnceEndsFatal) {
  zel::test::TempRoot root;
  fs::path dir = LogFolder(root);
  MakeFiles(dir, {"1.log", "x.nlog"});
  {
    zel::test::Child holder({(zel::test::BinDir() / "platform_test_helper").string(), "hold-mutex",
                             "Global\\NORVO_LOGPRUNER_E01"});
    // The helper must hold the mutex before the pruner starts, or the pruner could get it first
    // and succeed.
    ASSERT_TRUE(holder.WaitFor("ready"));
    EXPECT_EQ(Prune({"5"}), kFatal);
    // A killed instance leaves nothing that stops the next run.
    holder.Signal(SIGKILL);
    // Waiting makes sure that the killed process is gone before the next run asks for the mutex.
    holder.Wait();
  }
  EXPECT_EQ(Prune({"5"}), 0);
}

}  // namespace
