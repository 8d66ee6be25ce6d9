// EventRelay as a program on a staged installation: registration, start,
// the requests of an operator PC on this computer while the print server
// is down, the stop control, and a start that cannot find LinkHost.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "eventrelay/relay_registration.h"
#include "eventrelay/tests/operator_pc.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/service_host.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"
#include "testsupport/trace_lines.h"
#include "testsupport/wait_for.h"

namespace fs = std::filesystem;
using zel::test::Child;

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001u;

bool WaitFor(const std::function<bool()>& cond, std::chrono::seconds limit = std::chrono::seconds(60)) {
  return zel::test::WaitFor(cond, limit);
}

// False also when no status can be read, so a check for Stopped passes only if a status is on
// record.
bool IsState(zel::ServiceState state) {
  const auto s = zel::ReadServiceStatus(eventrelay::kServiceName);
  return s && s->state == state;
}

// gtest builds a new fixture for each test, so no registration or log carries over and every test
// has to register the program itself.
class RelayProcess : public ::testing::Test {
 protected:
  fs::path Program() const { return root_.InstallFolder() / "Controller" / "EventRelay"; }
  // A log not yet written reads as empty text; searching it for a message then finds nothing, just
  // as in a log without that message.
  std::string EventLog() const {
    const fs::path log = root_.path() / "EventLog" / (std::string(eventrelay::kServiceName) + ".log");
    return fs::exists(log) ? zel::test::ReadFile(log) : std::string();
  }

  // Outlives the Child in a test body: the body's locals are destroyed before the fixture's
  // members.
  zel::test::StagedRoot root_;
};

TEST_F(RelayProcess, RunsAsAServiceForwardsAndStopsOnSigterm) {
  ASSERT_TRUE(fs::exists(Program()));
  ASSERT_EQ(zel::RunProcess({Program().string(), "/Service"}, nullptr, std::chrono::seconds(30)), 0);
  zel::RegValue v;
  ASSERT_EQ(zel::RegGetValue(zel::RegHive::LocalMachine, eventrelay::kAppIdKey, u"LocalService", &v),
            zel::RegResult::Ok);
  EXPECT_EQ(v.AsString().value_or(u""), u"EventRelayE01");

  Child relay({Program().string()});
  // The child starts asynchronously, so the state is polled for up to 60 seconds; the requests
  // below need a running service.
  ASSERT_TRUE(WaitFor([] { return IsState(zel::ServiceState::Running); }));
  EXPECT_NE(EventLog().find("Service started"), std::string::npos);

  // An operator PC on this computer, over the local transport.
  relaytest::OperatorPc pc;
  ASSERT_EQ(pc->ZELCom_CIInitialize(nullptr, nullptr), 0);
  const ZELComTargetInfo target{kLoopback, {}, {}};
  const ZELComClientRecord me{kLoopback};
  // The print server is not running: its requests answer -7000.
  std::uint8_t info[172] = {};
  EXPECT_EQ(pc->ZELCom_CIGetCtrlPCInfo(&target, info), -7000);
  // The last argument decides the answer: 0 gives -7000 like the request above, while the same
  // call with 2 gives -1006.
  EXPECT_EQ(pc->ZELCom_CILock(&target, &me, 1, 0), -7000);
  // Requests served without the print server.
  EXPECT_EQ(pc->ZELCom_CILock(&target, &me, 1, 2), -1006);
  std::uint8_t versions[152] = {};
  EXPECT_EQ(pc->ZELCom_CIGetSoftwareVersionInfo(&target, &me, versions), 0);
  // Setting the clock: not before this computer is a registered terminal.
  std::uint64_t time = 1700000000;
  // Sent twice with the same arguments around the registration: -1000 before it, -7000 after it.
  // The changed code shows that the terminal check now passes and the print server is what is
  // lacking.
  EXPECT_EQ(pc->ZELCom_CICtrlPCTime(&target, 0, &time), -1000);
  ASSERT_EQ(pc->ZELCom_CIRegistClient(&target, &me), 0);
  EXPECT_EQ(pc->ZELCom_CICtrlPCTime(&target, 0, &time), -7000);

  relay.Signal(SIGTERM);
  // The exit is awaited before the state and the log are read, since both are written while the
  // service is stopping.
  EXPECT_EQ(relay.Wait(), 0);
  EXPECT_TRUE(IsState(zel::ServiceState::Stopped));
  EXPECT_NE(EventLog().find("Service stopped"), std::string::npos);
  // Gone: the local transport finds nobody.
  EXPECT_NE(pc->ZELCom_CIGetCtrlPCInfo(&target, info), 0);
}

TEST_F(RelayProcess, WithoutTheModuleDirectoryTheStartFails) {
  ASSERT_EQ(zel::RunProcess({Program().string(), "/Service"}, nullptr, std::chrono::seconds(30)), 0);
  // Removed only after the registration has succeeded, so the start alone meets the missing file.
  fs::remove(root_.InstallFolder() / "Controller" / "ZELModules.ini");
  Child relay({Program().string()});
  const auto rc = relay.Wait();
  // An empty result means no exit code was obtained; the assertion must come before the
  // dereference.
  ASSERT_TRUE(rc.has_value());
  EXPECT_NE(*rc, 0);
  EXPECT_TRUE(IsState(zel::ServiceState::Stopped));
  EXPECT_EQ(EventLog().find("Service started"), std::string::npos);
  EXPECT_FALSE(fs::exists(zel::ServicePidFile(eventrelay::kServiceName)));
}

TEST_F(RelayProcess, AStartWhileAnotherProgramHoldsItsPortEndsAndTracesThePort) {
  ASSERT_EQ(zel::RunProcess({Program().string(), "/Service"}, nullptr, std::chrono::seconds(30)), 0);
  // Close-on-exec keeps the relay from inheriting this socket, so the port is held by the test
  // process alone.
  const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(other, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(33200);
  // Bound on all interfaces, so the port is taken whichever local IPv4 address the relay would
  // listen on.
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(other, 1), 0);
  // Collecting must be under way before the relay starts, or the line about the port could be
  // missed.
  zel::test::TraceLines trace;
  ASSERT_TRUE(trace.Running());
  Child relay({Program().string()});
  const auto rc = relay.Wait(std::chrono::seconds(60));
  ASSERT_TRUE(rc.has_value()) << "it runs deaf";
  EXPECT_NE(*rc, 0);
  EXPECT_TRUE(IsState(zel::ServiceState::Stopped));
  EXPECT_EQ(EventLog().find("Service started"), std::string::npos);
  bool traced = false;
  for (const std::string& line : trace.Take())
    if (line.find("Port 33200 Listen Error") != std::string::npos) traced = true;
  EXPECT_TRUE(traced);
  ::close(other);
}

TEST_F(RelayProcess, UnregServerRemovesTheRegistration) {
  // Lower case with a dash here, "/Service" in the other tests: both spellings register the
  // service.
  ASSERT_EQ(zel::RunProcess({Program().string(), "-service"}, nullptr, std::chrono::seconds(30)), 0);
  EXPECT_TRUE(eventrelay::IsRegisteredAsService());
  // Registering as a plain program takes back the service registration made above.
  ASSERT_EQ(zel::RunProcess({Program().string(), "/RegServer"}, nullptr, std::chrono::seconds(30)), 0);
  EXPECT_FALSE(eventrelay::IsRegisteredAsService());
  ASSERT_EQ(zel::RunProcess({Program().string(), "/UnregServer"}, nullptr, std::chrono::seconds(30)), 0);
  zel::RegValue v;
  // Anything but Ok passes, so a missing key and a missing value count alike.
  EXPECT_NE(zel::RegGetValue(zel::RegHive::LocalMachine, eventrelay::kExeAppIdKey, u"AppID", &v),
            zel::RegResult::Ok);
}

}  // namespace
