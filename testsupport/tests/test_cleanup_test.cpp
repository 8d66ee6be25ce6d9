// What a test leaves when it ends badly: the machine roots of tests that
// died are removed by the next root made, and the programs a port test
// started end with it, so that no one holds ctest's output pipe.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

// TMPDIR (where roots are made) set to a folder of the test's own.
class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (fs::temp_directory_path() / "cleanup.XXXXXX").string();
    if (mkdtemp(tmpl.data())) path_ = tmpl;
    if (const char* p = std::getenv("TMPDIR")) previous_ = p;
    setenv("TMPDIR", path_.c_str(), 1);
  }
  ~TempFolder() {
    if (previous_) setenv("TMPDIR", previous_->c_str(), 1);
    else unsetenv("TMPDIR");
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  std::optional<std::string> previous_;
};

// A process of its own that makes a root, says where, and waits to be killed.
struct RootHolder {
  pid_t pid = -1;
  fs::path root;

  RootHolder() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      ::close(fds[0]);
      zel::test::TempRoot held;
      const std::string line = held.path().string() + "\n";
      if (::write(fds[1], line.data(), line.size()) < 0) _exit(1);
      for (;;) pause();
    }
    ::close(fds[1]);
    std::string text;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') text += c;
    ::close(fds[0]);
    root = text;
  }
  void Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~RootHolder() { Kill(); }
};

std::vector<fs::path> Roots(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_directory() && e.path().filename().string().rfind("zelroot.", 0) == 0) out.push_back(e.path());
  return out;
}

TEST(TestCleanup, TheRootOfAKilledTestGoesWithTheNextRootAndALiveOneStays) {
  TempFolder tmp;
  RootHolder dead, alive;
  ASSERT_FALSE(dead.root.empty());
  ASSERT_FALSE(alive.root.empty());
  zel::test::WriteFile(dead.root / "logs" / "T.log", "a line");
  dead.Kill();
  ASSERT_TRUE(fs::exists(dead.root / "logs" / "T.log"));

  {
    zel::test::TempRoot next;
    EXPECT_FALSE(fs::exists(dead.root));
    EXPECT_FALSE(fs::exists(dead.root.string() + ".owner"));
    EXPECT_TRUE(fs::exists(alive.root));
    EXPECT_TRUE(fs::exists(next.path()));
  }
  alive.Kill();
  zel::test::TempRoot after;
  EXPECT_EQ(Roots(tmp.path()), std::vector<fs::path>{after.path()});
}

TEST(TestCleanup, ARootKeptForALookIsNeverRemovedByALaterOne) {
  TempFolder tmp;
  fs::path kept;
  setenv("ZEL_TEST_KEEP_ROOT", "1", 1);
  {
    zel::test::TempRoot root;
    kept = root.path();
  }
  unsetenv("ZEL_TEST_KEEP_ROOT");
  ASSERT_TRUE(fs::exists(kept));
  zel::test::TempRoot next;
  EXPECT_TRUE(fs::exists(kept));
  std::error_code ec;
  fs::remove_all(kept, ec);
}

// The ports launcher with its PID namespace, where this computer allows one.
class PortLauncher : public ::testing::Test {
 protected:
  void SetUp() override {
    launcher_ = (zel::test::SourceDir() / "scripts" / "netns-run").string();
    if (zel::RunProcess({"unshare", "--net", "--pid", "--fork", "--mount-proc", "--", "true"}, nullptr,
                        std::chrono::seconds(30)) != 0)
      GTEST_SKIP() << "no network and PID namespace can be made here: the launcher runs tests under the ports lock";
  }
  // All output up to its end, false when it has not ended within the time.
  static bool ReadToEnd(zel::test::Child& c, std::string* out, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      auto line = c.ReadLine(std::chrono::milliseconds(200));
      if (line) {
        *out += *line + "\n";
        continue;
      }
      // nullopt on a time-out as on the end: an ended child's pipe is at its end.
      if (c.Wait(std::chrono::milliseconds(0))) {
        while (auto rest = c.ReadLine(std::chrono::seconds(limit))) *out += *rest + "\n";
        return std::chrono::steady_clock::now() < until;
      }
    }
    return false;
  }
  std::string launcher_;
};

TEST_F(PortLauncher, ProgramsLeftByACrashedTestEndWithItAndItsFoldersGo) {
  TempFolder tmp;
  const fs::path shared = tmp.path() / "shared";
  setenv("ZEL_ROOT", shared.c_str(), 1);
  // A detached program keeps the output open for five minutes; the test
  // itself crashes.
  zel::test::Child c({launcher_, "--test", "bash", "-c",
                      "echo root=$ZEL_ROOT; echo tmp=$TMPDIR; touch $ZEL_ROOT/mark $TMPDIR/mark; "
                      "(setsid sleep 300 &); sleep 0.2; kill -SEGV $$"});
  std::string out;
  const auto started = std::chrono::steady_clock::now();
  const bool ended = ReadToEnd(c, &out, std::chrono::seconds(60));
  unsetenv("ZEL_ROOT");
  ASSERT_TRUE(ended) << out;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
  const auto value = [&](const std::string& key) {
    const auto at = out.find(key + "=");
    return at == std::string::npos ? fs::path() : fs::path(out.substr(at + key.size() + 1, out.find('\n', at) - at - key.size() - 1));
  };
  // A root and a temporary folder of the test's own, in one folder of the
  // system's temporary one, gone with the test.
  const fs::path root = value("root"), temp = value("tmp");
  ASSERT_FALSE(root.empty()) << out;
  ASSERT_FALSE(temp.empty()) << out;
  EXPECT_EQ(root.parent_path(), temp.parent_path()) << out;
  EXPECT_EQ(root.parent_path().parent_path(), tmp.path()) << out;
  EXPECT_EQ(root.parent_path().filename().string().rfind("zelns.", 0), 0u) << out;
  EXPECT_FALSE(fs::exists(root.parent_path())) << out;
  EXPECT_FALSE(fs::exists(root.parent_path().string() + ".owner"));
  EXPECT_FALSE(fs::exists(shared));
}

TEST_F(PortLauncher, TheFolderOfAKilledTestGoesWithTheNextTest) {
  TempFolder tmp;
  zel::test::Child c({launcher_, "--test", "bash", "-c", "echo tmp=$TMPDIR; sleep 300"});
  auto line = c.ReadLine(std::chrono::seconds(60));
  ASSERT_TRUE(line && line->rfind("tmp=", 0) == 0);
  const fs::path own = fs::path(line->substr(4)).parent_path();
  c.Signal(SIGKILL);
  c.Wait(std::chrono::seconds(60));
  ASSERT_TRUE(fs::exists(own));
  EXPECT_EQ(zel::RunProcess({launcher_, "--test", "true"}, nullptr, std::chrono::seconds(60)), 0);
  EXPECT_FALSE(fs::exists(own));
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST_F(PortLauncher, TheFolderOfARunningTestStaysWhileOthersStartAndEnd) {
  TempFolder tmp;
  zel::test::Child c({launcher_, "--test", "bash", "-c", "echo tmp=$TMPDIR; sleep 300"});
  auto line = c.ReadLine(std::chrono::seconds(60));
  ASSERT_TRUE(line && line->rfind("tmp=", 0) == 0);
  const fs::path own = fs::path(line->substr(4)).parent_path();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(zel::RunProcess({launcher_, "--test", "true"}, nullptr, std::chrono::seconds(60)), 0);
  EXPECT_TRUE(fs::exists(own / "tmp"));
  EXPECT_TRUE(fs::exists(own.string() + ".owner"));
  c.Signal(SIGKILL);
  c.Wait(std::chrono::seconds(60));
}

TEST_F(PortLauncher, ProgramsOfATestKilledOnItsTimeOutEndWithIt) {
  zel::test::Child c({launcher_, "--test", "bash", "-c", "(setsid sleep 300 &); echo started; sleep 300"});
  ASSERT_TRUE(c.WaitFor("started", std::chrono::seconds(60)));
  // ctest kills the launcher's process on the time-out.
  c.Signal(SIGKILL);
  std::string out;
  EXPECT_TRUE(ReadToEnd(c, &out, std::chrono::seconds(60))) << out;
}

TEST_F(PortLauncher, TheTestsExitCodeComesBack) {
  for (const int code : {0, 1, 3}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(zel::RunProcess({launcher_, "--test", "bash", "-c", "exit " + std::to_string(code)}, nullptr,
                              std::chrono::seconds(60)),
              code);
  }
}

}  // namespace
