// StationAgent as a program on a private root, with StationCore and the
// trace collector: one instance per user, a start that fails without the
// alert program, its ends by SIGTERM and by log-off, and its ports as a
// control PC in another process reaches them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/common/tests/peer_crowd.h"
#include "platform/root.h"
#include "platform/service_host.h"
#include "stationagent/tests/sdk_client.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"
#include "testsupport/trace_collector.h"
#include "testsupport/wait_for.h"

namespace fs = std::filesystem;
using zel::test::Child;

namespace {

std::string Bin(const char* name) { return (zel::test::BinDir() / name).string(); }

bool WaitFor(const std::function<bool()>& cond) { return zel::test::WaitFor(cond, std::chrono::seconds(60)); }

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

// True when a socket of the type can be bound to the port on every
// address, as a starting StationAgent does.
bool PortFree(int type, int port) {
  const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (ok && type == SOCK_STREAM) ok = ::listen(fd, 1) == 0;
  ::close(fd);
  return ok;
}

// True when a connection to the port on this computer is taken.
bool Listening(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// A control PC's calls to this computer's operator PC by TCP (127.0.0.2
// is this computer but not the address the local transport takes): each
// call's code and microseconds, from LinkHost in a process of its own.
// "notify-reachable" reaches port 32200, "send-file" port 32201.
struct Calls {
  std::vector<int> codes;
  std::vector<double> ms;
  double Median() const {
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    if (sorted.empty()) return 0;
    const std::size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
};
constexpr std::uint32_t kOtherLoopback = 0x7F000002u;

Calls ControlPcCalls(const std::string& mode, int count) {
  Child host({Bin("link_host_child"), mode, std::to_string(kOtherLoopback), std::to_string(count)});
  Calls calls;
  while (auto line = host.ReadLine(std::chrono::seconds(60))) {
    int code = 0;
    long long us = 0;
    if (std::sscanf(line->c_str(), "call %d %lld", &code, &us) == 2) {
      calls.codes.push_back(code);
      calls.ms.push_back(static_cast<double>(us) / 1000.0);
    }
    if (line->rfind("result ", 0) == 0) break;
  }
  host.Wait();
  return calls;
}

int NotifyIsReachable() {
  const Calls calls = ControlPcCalls("notify-reachable", 1);
  return calls.codes.size() == 1 ? calls.codes[0] : -99999;
}

class StationAgentProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    collector_ = std::make_unique<zel::test::TraceCollectorRun>(root_.path() / "logs");
    ASSERT_TRUE(WaitFor([&] { return collector_->Probed("probe"); }));
  }
  void TearDown() override {
    // The alert program stays after StationAgent, as it is resident.
    const fs::path pid_file = zel::ServicePidFile("AlertCenter");
    if (fs::exists(pid_file)) {
      const pid_t pid = std::stoi(zel::test::ReadFile(pid_file));
      if (pid > 0) ::kill(pid, SIGTERM);
      WaitFor([&] { return !fs::exists(pid_file); });
    }
    collector_.reset();
  }
  std::string TraceLog() const { return collector_->Log(); }
  fs::path SdkPipe() const { return zel::PipeFolder() / "ZELCPS_02"; }
  fs::path CorePipe() const { return zel::PipeFolder() / "QM8200_CLIENT_RPC_SERVER"; }
  // Started once both endpoints serve and the alert program runs.
  std::unique_ptr<Child> StartAgent() {
    auto agent = std::make_unique<Child>(std::vector<std::string>{Bin("StationAgent")});
    EXPECT_TRUE(WaitFor([&] {
      return fs::exists(SdkPipe()) && fs::exists(CorePipe()) && fs::exists(zel::ServicePidFile("AlertCenter"));
    }));
    return agent;
  }

  zel::test::StagedRoot root_;
  std::unique_ptr<zel::test::TraceCollectorRun> collector_;
};

TEST_F(StationAgentProcess, ASecondInstanceEndsAtOnceAndTheFirstRunsOn) {
  auto first = StartAgent();
  ASSERT_TRUE(fs::exists(SdkPipe()));
  Child second({Bin("StationAgent")});
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_EQ(first->Wait(std::chrono::milliseconds(0)), std::nullopt) << "the first runs on";
  EXPECT_TRUE(fs::exists(SdkPipe()));
  first->Signal(SIGTERM);
  EXPECT_EQ(first->Wait(), 0);
}

TEST_F(StationAgentProcess, WithoutTheAlertProgramItEndsRightAfterTheFacadeStarted) {
  fs::remove(root_.InstallFolder() / "Maintenance" / "AlertCenter");
  Child agent({Bin("StationAgent")});
  EXPECT_EQ(agent.Wait(), 1);
  EXPECT_TRUE(WaitFor([&] { return Count(TraceLog(), "bRet == TRUE") == 1; }));
  const std::string trace = TraceLog();
  EXPECT_EQ(Count(trace, "PSC$ OK Setup RPC."), 1u);
  EXPECT_EQ(Count(trace, "PSC$ OK InitializeClientIF."), 1u);
  EXPECT_FALSE(fs::exists(SdkPipe()));
  EXPECT_FALSE(fs::exists(CorePipe()));
}

TEST_F(StationAgentProcess, SigtermEndsItCleanly) {
  auto agent = StartAgent();
  ASSERT_TRUE(fs::exists(SdkPipe()));
  ASSERT_TRUE(fs::exists(CorePipe()));
  agent->Signal(SIGTERM);
  EXPECT_EQ(agent->Wait(), 0);
  EXPECT_FALSE(fs::exists(SdkPipe()));
  EXPECT_FALSE(fs::exists(CorePipe()));
  EXPECT_TRUE(WaitFor([&] { return Count(TraceLog(), "CZELVovudiRiridodUri::~CZELVovudiRiridodUri") == 1; }));
  EXPECT_EQ(Count(TraceLog(), "CZELCPSFacade::Terminate in: "), 1u);
  // The instance is free again.
  auto again = StartAgent();
  again->Signal(SIGINT);
  EXPECT_EQ(again->Wait(), 0);
}

TEST_F(StationAgentProcess, TheAlertProgramKeepsNoneOfItsPortsOnceItEnds) {
  auto agent = StartAgent();
  ASSERT_TRUE(WaitFor([] { return Listening(32200) && Listening(32201); }));
  EXPECT_EQ(NotifyIsReachable(), 0);
  agent->Signal(SIGTERM);
  ASSERT_EQ(agent->Wait(), 0);
  // The alert program, started by it, runs on.
  ASSERT_TRUE(fs::exists(zel::ServicePidFile("AlertCenter")));
  EXPECT_FALSE(Listening(32200));
  EXPECT_FALSE(Listening(32201));
  for (int type : {SOCK_STREAM, SOCK_DGRAM}) EXPECT_TRUE(PortFree(type, 32200)) << type;
  EXPECT_TRUE(PortFree(SOCK_STREAM, 32201));
  // Nobody answers at once, rather than a port held unanswered.
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_NE(NotifyIsReachable(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
  // A new StationAgent beside it gets its ports and answers on them.
  agent = StartAgent();
  EXPECT_TRUE(WaitFor([] { return Listening(32200) && Listening(32201); }));
  EXPECT_EQ(NotifyIsReachable(), 0);
  agent->Signal(SIGTERM);
  EXPECT_EQ(agent->Wait(), 0);
}

// A thousand idle, half-header or trickling peers, each of a loopback
// address of its own, at the notice port 32200 and at the file port 32201:
// the median of 20 calls of a control PC to that port stays within 5 times
// its median without them (same run), and none fails.
TEST_F(StationAgentProcess, AThousandBadPeersAtItsPortsHardlySlowAControlPc) {
  auto agent = StartAgent();
  ASSERT_TRUE(WaitFor([] { return Listening(32200) && Listening(32201); }));
  const std::pair<int, const char*> ports[] = {{32200, "notify-reachable"}, {32201, "send-file"}};
  const std::pair<const char*, linktest::PeerCrowd::Kind> kinds[] = {
      {"idle", linktest::PeerCrowd::kIdle},
      {"half headers", linktest::PeerCrowd::kHalfHeader},
      {"trickling", linktest::PeerCrowd::kTrickling},
  };
  for (const auto& [port, mode] : ports) {
    SCOPED_TRACE(port);
    ControlPcCalls(mode, 5);  // warm
    const Calls alone = ControlPcCalls(mode, 20);
    ASSERT_EQ(alone.codes, std::vector<int>(20, 0));
    RecordProperty(std::to_string(port) + " alone ms", std::to_string(alone.Median()));
    for (const auto& [what, kind] : kinds) {
      SCOPED_TRACE(what);
      linktest::PeerCrowd crowd(INADDR_LOOPBACK, port, 1000, kind, [](int i) { return 0x7F140001u + i; });
      ASSERT_EQ(crowd.Connected(), 1000u);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const Calls beside = ControlPcCalls(mode, 20);
      EXPECT_EQ(beside.codes, std::vector<int>(20, 0));
      RecordProperty(std::to_string(port) + " " + what + " ms", std::to_string(beside.Median()));
      EXPECT_LE(beside.Median(), 5 * alone.Median())
          << "alone " << alone.Median() << " ms, beside " << beside.Median() << " ms";
    }
  }
  agent->Signal(SIGTERM);
  EXPECT_EQ(agent->Wait(), 0);
}

TEST_F(StationAgentProcess, ALogOffReleasesTheServiceAndEndsTheProgram) {
  auto agent = StartAgent();
  agent->Signal(SIGHUP);
  EXPECT_EQ(agent->Wait(), 0);
  EXPECT_FALSE(fs::exists(SdkPipe()));
  EXPECT_FALSE(fs::exists(CorePipe()));
}

TEST_F(StationAgentProcess, ProceduresWithConnectionIDsNeverRegisteredAreRefused) {
  auto agent = StartAgent();
  cpstest::SdkClient client;
  // With no printer in the client module's list the client connects.
  ASSERT_TRUE(client.child().Started());
  EXPECT_EQ(client.Connected(), 1) << TraceLog();
  EXPECT_EQ(client.Run("p 9 1"), "0 0");
  for (int proc : {4, 5, 6, 7, 9, 11, 16, 17, 18}) {
    const std::string call = "p " + std::to_string(proc) + (proc == 18 ? " 77 0 5" : " 77 5");
    EXPECT_EQ(client.Result(call), -1004) << call;
  }
  EXPECT_EQ(client.Result("p 20 77 5 1009 608"), -1004);
  EXPECT_EQ(client.Result("p 2 77"), -1000);
  agent->Signal(SIGTERM);
  EXPECT_EQ(agent->Wait(), 0);
}

}  // namespace
