// StationAgent as a program with StationCore against a real control PC on
// this computer (the print server with the printer emulator and the event
// relay), and SDK clients in processes of their own: the printer from the
// printer list file, made printable by the checkup, reaches both clients
// with its information, its events and its state changes; an event
// reaction reaches the print server at once, or, while the control PC
// cannot be reached, once it is back; a client that dies is dropped.
#include <signal.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/emulator_control.h"
#include "platform/root.h"
#include "platform/service_host.h"
#include "station/tests/control_pc_fixture.h"
#include "stationagent/tests/sdk_client.h"

namespace fs = std::filesystem;
using cpstest::SdkClient;
using stationtest::WaitFor;

namespace {

// The print server's event for the printer's error code 21; it waits for
// a reply.
constexpr int kEvent = 2132;
constexpr std::uint32_t kEventOccurs = 0x80000000u;

// The words of a callback line after its name.
std::vector<long long> Values(const std::string& line) {
  std::istringstream in(line);
  std::string name;
  in >> name;
  std::vector<long long> out;
  long long v = 0;
  while (in >> v) out.push_back(v);
  return out;
}

class StationAgentControlPc : public stationtest::ControlPcFixture {
 protected:
  void TearDown() override {
    a_.reset();
    b_.reset();
    if (agent_) {
      agent_->Signal(SIGTERM);
      agent_->Wait(std::chrono::seconds(60));
    }
    // The alert program stays after StationAgent, as it is resident.
    const fs::path pid_file = zel::ServicePidFile("AlertCenter");
    if (fs::exists(pid_file)) {
      const pid_t pid = std::stoi(zel::test::ReadFile(pid_file));
      if (pid > 0) ::kill(pid, SIGTERM);
      WaitFor([&] { return !fs::exists(pid_file); });
    }
    ControlPcFixture::TearDown();
  }

  // Started once both endpoints serve and the alert program runs.
  void StartAgent() {
    agent_ = Start({Bin("StationAgent")});
    ASSERT_TRUE(WaitFor([&] {
      return fs::exists(zel::PipeFolder() / "ZELCPS_02") && fs::exists(zel::PipeFolder() / "QM8200_CLIENT_RPC_SERVER") &&
             fs::exists(zel::ServicePidFile("AlertCenter"));
    }, std::chrono::seconds(60)));
  }

  std::unique_ptr<SdkClient> Connect(int expected) {
    auto c = std::make_unique<SdkClient>();
    const auto id = c->Connected(std::chrono::seconds(60));
    EXPECT_EQ(id, expected) << Lines("CZELCPSFacade") << Lines("PSC$");
    return c;
  }

  std::string P(int proc, int connection, const std::string& rest = "") {
    return "p " + std::to_string(proc) + " " + std::to_string(connection) + (rest.empty() ? "" : " " + rest);
  }
  std::string Id() const { return std::to_string(printer_); }

  // A state change of the printer whose new and previous state words pass.
  static bool Change(SdkClient& c, std::uint32_t printer, bool (*test)(std::uint32_t now, std::uint32_t before)) {
    return c
        .WaitCallbackWhere(
            [&](const std::string& line) {
              if (line.rfind("cb2 ", 0) != 0) return false;
              const auto v = Values(line);
              return v.size() == 3 && v[0] == printer &&
                     test(static_cast<std::uint32_t>(v[1]), static_cast<std::uint32_t>(v[2]));
            },
            std::chrono::seconds(90))
        .has_value();
  }
  // A printer event of the printer going on or off.
  static bool Event(SdkClient& c, std::uint32_t printer, bool on, int event) {
    return c
        .WaitCallbackWhere(
            [&](const std::string& line) {
              if (line.rfind("cb1 ", 0) != 0) return false;
              const auto v = Values(line);
              return v.size() == 4 && v[0] == printer && v[1] == (on ? 1 : 0) && v[2] == event;
            },
            std::chrono::seconds(90))
        .has_value();
  }

  std::unique_ptr<zel::test::Child> agent_;
  std::unique_ptr<SdkClient> a_, b_;
};

TEST_F(StationAgentControlPc, TwoClientsOfAPrintablePrinterGetItsEventsAndStateChangesAndItsEventReactionsArrive) {
  WritePrinterList();
  StartAgent();
  ASSERT_EQ(Checkup(), 0) << last_client_output_;

  a_ = Connect(1);
  b_ = Connect(2);
  ASSERT_FALSE(HasFailure());
  for (auto [c, id] : {std::pair{a_.get(), 1}, std::pair{b_.get(), 2}}) {
    SCOPED_TRACE("client " + std::to_string(id));
    EXPECT_EQ(c->Run(P(9, id)), "0 1");
    EXPECT_EQ(c->Run(P(10, id, "0")), "0 " + Id());
    EXPECT_EQ(c->Result(P(10, id, "1")), -1004) << "an index equal to the count";
    ASSERT_EQ(c->Result(P(4, id, Id() + " 0")), 0);
  }
  // The printer is polled once the status monitor finds it reachable.
  ASSERT_TRUE(WaitFor([&] {
    a_->Run(P(22, 1, Id()));
    return a_->Run(P(21, 1, Id() + " 1003 4")) == "0 16";
  }, std::chrono::seconds(90))) << Lines("PollingReachableCheck") << Lines("Polling");
  for (auto [c, id] : {std::pair{a_.get(), 1}, std::pair{b_.get(), 2}}) {
    SCOPED_TRACE("client " + std::to_string(id));
    EXPECT_EQ(c->Result(P(20, id, Id() + " 1009 607")), -1004);
    EXPECT_EQ(c->Run(P(20, id, Id() + " 1009 608")), "0 " + Id());
    EXPECT_EQ(c->Run(P(21, id, Id() + " 1003 4")), "0 16") << "the state word";
  }
  ASSERT_TRUE(WaitFor([&] { return RegisteredOnce(); }));

  // An error in the printer: both clients get the event and the change.
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  ASSERT_TRUE(emulator.SetErrors({21}, 2));
  for (SdkClient* c : {a_.get(), b_.get()}) {
    EXPECT_TRUE(Event(*c, printer_, true, kEvent)) << Lines("fatalCode");
    EXPECT_TRUE(Change(*c, printer_, [](std::uint32_t now, std::uint32_t before) {
      return (now & kEventOccurs) && !(before & kEventOccurs);
    }));
  }

  // The reaction reaches the print server from this PC, and the event goes
  // off at both clients.
  const std::string replied = "Reply Event=" + std::to_string(kEvent) + ", bSelfReply=0";
  ASSERT_EQ(a_->Result(P(12, 1, Id() + " " + std::to_string(kEvent) + " 1")), 0);
  ASSERT_TRUE(emulator.ClearFaults());
  EXPECT_TRUE(WaitFor([&] { return Count(TraceLog(), replied + ", nClientIP=2130706433") == 1; }))
      << Lines("ReplyEvent");
  for (SdkClient* c : {a_.get(), b_.get()}) EXPECT_TRUE(Event(*c, printer_, false, kEvent));

  // A client that dies is found by the next request-monitor round; the
  // other one gets every notice still.
  b_->Kill();
  ASSERT_TRUE(WaitFor([&] { return Count(TraceLog(), "PSC$ Client Connection Lost. ConnectionID[2]") == 1; },
                      std::chrono::seconds(60)));

  // The control PC out of reach: the printer goes off line, and a reaction
  // is filed with success.
  StopRelay();
  ASSERT_TRUE(Change(*a_, printer_, [](std::uint32_t now, std::uint32_t before) { return now == 0 && before != 0; }));
  EXPECT_TRUE(Event(*a_, printer_, true, 5002)) << "the network error";
  ASSERT_EQ(a_->Result(P(12, 1, Id() + " " + std::to_string(kEvent) + " 1")), 0);
  const std::string filed = "AddEventReactionInfoAsync() in_nConnectionID[1] in_stEventReplyInfo.eEventID[" +
                            std::to_string(kEvent) + "] in_stEventReplyInfo.eReplyButtonID[1]";
  ASSERT_TRUE(WaitFor([&] { return Count(TraceLog(), filed) == 1; })) << Lines("PSC$");
  EXPECT_EQ(Count(TraceLog(), replied), 1u);

  // Back: the request monitor sends it once.
  StartRelay();
  EXPECT_TRUE(Change(*a_, printer_, [](std::uint32_t now, std::uint32_t before) { return now != 0 && before == 0; }));
  EXPECT_TRUE(Event(*a_, printer_, false, 5002));
  ASSERT_TRUE(WaitFor([&] { return Count(TraceLog(), "RemoveFirstEventReactionInfoAsync remainCount[0]") == 1; },
                      std::chrono::seconds(90)))
      << Lines("EventReaction");
  EXPECT_TRUE(WaitFor([&] { return Count(TraceLog(), replied) == 2; })) << Lines("ReplyEvent");
  EXPECT_EQ(Count(TraceLog(), "SendEventReactionInfoAsync Fail"), 0u) << Lines("EventReaction");
}

}  // namespace
