#include <signal.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "common/trace.h"
#include "services/tracecollector/trace_collector.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace fs = std::filesystem;
using zel::test::Child;

namespace {

std::string Bin(const char* name) { return (zel::test::BinDir() / name).string(); }

// The one log file under dir.
fs::path LogIn(const fs::path& dir) {
  fs::path found;
  zel::test::WaitFor([&] {
    if (fs::is_directory(dir))
      for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".log") {
          found = e.path();
          return true;
        }
    return false;
  }, std::chrono::seconds(4));
  return found;
}

std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> out;
  std::string all = zel::test::ReadFile(file);
  std::size_t pos = 0;
  while (pos < all.size()) {
    auto end = all.find("\r\n", pos);
    if (end == std::string::npos) {
      out.push_back(all.substr(pos));
      break;
    }
    out.push_back(all.substr(pos, end - pos));
    pos = end + 2;
  }
  return out;
}

}  // namespace

namespace {

// Writes lines until one arrives in the log, proving the channel is up.
bool WaitChannel(const fs::path& dir) {
  for (int i = 0; i < 100; ++i) {
    Child w({Bin("trace_test_writer"), "lines", "1", "1", "probe"});
    w.Wait();
    fs::path log = LogIn(dir);
    if (!log.empty() && zel::test::ReadFile(log).find("probe") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool Stop(Child& c) {
  c.Signal(SIGTERM);
  auto rc = c.Wait(std::chrono::seconds(20));
  return rc && *rc == 0;
}

TEST(TraceCollector, FormatsLinesBehindTheTag) {
  EXPECT_EQ(CTraceCollector::FormatLine(9, 5, 7, -9, 1234, "[ZEL] a.cpp(3): X::Y in: \n"),
            "09:05:07(-9) [1234]  a.cpp(3): X::Y in: \n\r\n");
  EXPECT_EQ(CTraceCollector::FormatLine(23, 59, 0, 1, 5, "[ZE"), "23:59:00(1) [5] \r\n");
}

TEST(TraceCollector, CollectsWholeLinesFromSeveralProcessesAndThreads) {
  zel::test::TempRoot root;
  fs::path dir = root.path() / "logs";
  Child collector({Bin("TraceCollector"), "-l", (dir / "ZEL_T").string()});
  ASSERT_TRUE(WaitChannel(dir));

  Child a({Bin("trace_test_writer"), "lines", "4", "50", "procA"});
  Child b({Bin("trace_test_writer"), "lines", "4", "50", "procB"});
  ASSERT_EQ(a.Wait(), 0);
  ASSERT_EQ(b.Wait(), 0);
  ASSERT_TRUE(Stop(collector));

  fs::path log = LogIn(dir);
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.filename().string().find("ZEL_T_"), std::string::npos);
  std::regex shape(
      R"(^\d\d:\d\d:\d\d\(-?\d+\) \[(\d+)\]  trace_test_writer\.cpp\(\d+\): Writer::Run in:  (proc[AB]) thread=(\d) line=(\d+) end\n$)");
  std::map<std::string, std::set<std::string>> seen;
  std::map<std::string, std::string> pid_of;
  for (const auto& line : Lines(log)) {
    if (line.find("Writer::Run") == std::string::npos || line.find("probe") != std::string::npos) continue;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
    seen[m[2]].insert(std::string(m[3]) + "/" + std::string(m[4]));
    if (pid_of.count(m[2])) {
      EXPECT_EQ(pid_of[m[2]], m[1]);
    }
    pid_of[m[2]] = m[1];
  }
  EXPECT_EQ(seen["procA"].size(), 200u);
  EXPECT_EQ(seen["procB"].size(), 200u);
  EXPECT_EQ(pid_of["procA"], std::to_string(a.Pid()));
  EXPECT_EQ(pid_of["procB"], std::to_string(b.Pid()));
}

TEST(TraceCollector, SecondCollectorLogsThatTheChannelExistsAndRuns) {
  zel::test::TempRoot root;
  fs::path dir1 = root.path() / "one";
  fs::path dir2 = root.path() / "two";
  Child first({Bin("TraceCollector"), "-l", (dir1 / "A").string()});
  ASSERT_TRUE(WaitChannel(dir1));
  Child second({Bin("TraceCollector"), "-l", (dir2 / "B").string()});
  fs::path log2 = LogIn(dir2);
  ASSERT_FALSE(log2.empty());
  EXPECT_TRUE(zel::test::WaitFor([&] {
    return zel::test::ReadFile(log2).find("] DBWIN_BUFFER_READY is exists\n\r\n") != std::string::npos;
  }, std::chrono::seconds(2)));
  EXPECT_FALSE(second.Wait(std::chrono::milliseconds(200)).has_value());  // still running
  EXPECT_TRUE(Stop(second));
  EXPECT_TRUE(Stop(first));
}

TEST(TraceCollector, WriterKilledHoldingTheMutexDoesNotBlockTheNext) {
  for (const char* mode : {"hold-mutex", "hold-mutex-taken"}) {
    zel::test::TempRoot root;
    fs::path dir = root.path() / "logs";
    Child collector({Bin("TraceCollector"), "-l", (dir / "K").string()});
    ASSERT_TRUE(WaitChannel(dir));
    {
      Child holder({Bin("trace_test_writer"), mode});
      ASSERT_TRUE(holder.WaitFor("ready")) << mode;
      holder.Signal(SIGKILL);
      holder.Wait();
    }
    Child next({Bin("trace_test_writer"), "lines", "1", "3", "afterkill"});
    ASSERT_TRUE(next.Wait(std::chrono::seconds(8)).has_value()) << mode;
    ASSERT_TRUE(Stop(collector));
    std::string log = zel::test::ReadFile(LogIn(dir));
    for (int i = 0; i < 3; ++i)
      EXPECT_NE(log.find("afterkill thread=0 line=" + std::to_string(i)), std::string::npos) << mode;
  }
}

TEST(TraceCollector, KilledCollectorLetsWritersGoAndIsReplaced) {
  zel::test::TempRoot root;
  fs::path dir1 = root.path() / "one";
  fs::path dir2 = root.path() / "two";
  {
    Child first({Bin("TraceCollector"), "-l", (dir1 / "A").string()});
    ASSERT_TRUE(WaitChannel(dir1));
    first.Signal(SIGKILL);
    first.Wait();
  }
  Child lost({Bin("trace_test_writer"), "lines", "2", "20", "lost"});
  // Writers find no channel and drop at once instead of waiting 10 s a line.
  ASSERT_TRUE(lost.Wait(std::chrono::seconds(5)).has_value());

  Child second({Bin("TraceCollector"), "-l", (dir2 / "B").string()});
  ASSERT_TRUE(WaitChannel(dir2));
  Child w({Bin("trace_test_writer"), "lines", "1", "5", "again"});
  ASSERT_EQ(w.Wait(), 0);
  ASSERT_TRUE(Stop(second));
  std::string log = zel::test::ReadFile(LogIn(dir2));
  EXPECT_NE(log.find("again thread=0 line=4"), std::string::npos);
  EXPECT_EQ(log.find("lost"), std::string::npos);
  EXPECT_EQ(log.find("DBWIN_BUFFER_READY is exists"), std::string::npos);
}

// This process writes on while its collector stops or is killed and another
// replaces it: a line written while none runs is dropped, and the next line
// after the new one started lands in the new one's log. The pauses lie below,
// about at and above the writer's own: it looks whether a collector it
// waits for lives after 100 ms, and for a channel it found absent at least
// once a second.
TEST(TraceCollector, AWriterThatLivesOnReachesTheCollectorThatReplacedItsLast) {
  struct Case {
    const char* name;
    int signal;  // how the first collector ends
    int pause_ms;
    bool line_between;  // lines while none runs
  };
  const Case cases[] = {
      {"stopped, replaced at once", SIGTERM, 0, false},
      {"stopped, a line between, replaced after the writer's liveness look", SIGTERM, 150, true},
      {"killed, replaced at once", SIGKILL, 0, false},
      {"killed, a line between, replaced at once", SIGKILL, 0, true},
      {"killed, a line between, replaced after the writer's liveness look", SIGKILL, 150, true},
      {"killed, a line between, replaced after the writer's absence recheck", SIGKILL, 1200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zel::test::TempRoot root;
    fs::path dir1 = root.path() / "one";
    fs::path dir2 = root.path() / "two";
    {
      Child first({Bin("TraceCollector"), "-l", (dir1 / "A").string()});
      ASSERT_TRUE(WaitChannel(dir1));
      ZEL_TRACE_MSG("Here::Run", "%s", "before the end");
      ASSERT_TRUE(zel::test::WaitFor([&] {
        return zel::test::ReadFile(LogIn(dir1)).find("Here::Run in:  before the end") != std::string::npos;
      }, std::chrono::seconds(10)));
      first.Signal(c.signal);
      ASSERT_TRUE(first.Wait(std::chrono::seconds(20)).has_value());
    }
    if (c.line_between) {
      // Dropped at once instead of after the wait for a collector (10 s a line).
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < 20; ++i) ZEL_TRACE_MSG("Here::Run", "%s", "while none runs");
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(c.pause_ms));
    Child second({Bin("TraceCollector"), "-l", (dir2 / "B").string()});
    ASSERT_TRUE(WaitChannel(dir2));
    ZEL_TRACE_MSG("Here::Run", "%s", "after the start");
    ZEL_TRACE_MSG("Here::Run", "%s", "and the next");
    ASSERT_TRUE(Stop(second));
    const std::string one = zel::test::ReadFile(LogIn(dir1));
    const std::string two = zel::test::ReadFile(LogIn(dir2));
    EXPECT_NE(two.find("Here::Run in:  after the start\n\r\n"), std::string::npos) << two;
    EXPECT_NE(two.find("Here::Run in:  and the next\n\r\n"), std::string::npos) << two;
    EXPECT_EQ(one.find("while none runs"), std::string::npos);
    EXPECT_EQ(two.find("while none runs"), std::string::npos);
    EXPECT_EQ(two.find("DBWIN_BUFFER_READY is exists"), std::string::npos);
  }
}

TEST(TraceCollector, DefaultLogLiesInTheDataLogFolder) {
  zel::test::TempRoot root;
  fs::path dir = root.path() / "ProgramData" / "Norvo" / "Norvo QM-8200" / "Log";
  Child c({Bin("TraceCollector")});
  ASSERT_TRUE(WaitChannel(dir));
  ASSERT_TRUE(Stop(c));
  fs::path log = LogIn(dir);
  ASSERT_FALSE(log.empty());
  std::regex name(R"(ZEL_S_\d{8}\.log)");
  EXPECT_TRUE(std::regex_match(log.filename().string(), name)) << log;
}

}  // namespace
