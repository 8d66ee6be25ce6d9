// StationApi64 in a maintenance program's place, with StationAgent hosting
// StationCore and a real control PC on this computer (the print server
// with the printer emulator and the event relay): the registered printer,
// its events and state changes on the library's threads, universal orders
// with and without a completion, and the lock rule between two processes.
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
#include "station/tests/agent_control_pc_fixture.h"
#include "stationapi/tests/api_client.h"

namespace fs = std::filesystem;
using apitest::ApiClient;
using stationtest::WaitFor;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kStaticInfoOrder = 0x10000014;

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

class StationApiControlPc : public stationtest::AgentControlPcFixture {
 protected:
  void ReleaseModule() override {
    a_.reset();
    b_.reset();
  }

  std::string Id() const { return std::to_string(printer_); }

  std::unique_ptr<ApiClient> a_, b_;
};

TEST_F(StationApiControlPc, AMaintenanceProgramFollowsThePrinterOrdersAndLocksThroughTheLibrary) {
  WritePrinterList();
  StartAgent();
  ASSERT_EQ(Checkup(), 0) << last_client_output_;

  a_ = std::make_unique<ApiClient>();
  ASSERT_TRUE(a_->Ready());
  ASSERT_EQ(a_->AskCode("init 1"), 0) << Lines("CZELClientRpc");
  // The registered printers, as a list of tag 1009.
  std::vector<std::string> list;
  ASSERT_TRUE(WaitFor([&] {
    list = Words(a_->Ask("printers 1"));
    return list.size() == 5 && list[0] == "0" && list[4] == Id();
  }, std::chrono::seconds(90))) << (list.empty() ? "" : list[0]);
  EXPECT_EQ(list[1], "1009");
  EXPECT_EQ(list[3], "1");
  ASSERT_EQ(a_->AskCode("observe 0"), 0);
  ASSERT_EQ(a_->AskCode("observe 2"), 0);
  // The printer is polled once the status monitor finds it reachable.
  ASSERT_TRUE(WaitFor([&] {
    a_->Ask("connect " + Id());
    return a_->Ask("status " + Id() + " 1003") == "0 1003 4 1 16";
  }, std::chrono::seconds(90))) << Lines("Polling");

  // An error injected in the emulator: the event and the state change
  // reach the observers on the library's threads in this process.
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  ASSERT_TRUE(emulator.SetErrors({21}, 2));
  const auto event = a_->WaitNotice("event 0 " + Id() + " 1 ", std::chrono::seconds(90));
  ASSERT_TRUE(event) << a_->Unclaimed() << Lines("Notify() error") << Lines("SetEventReceiver")
                     << Lines("NotifyEventNotification");
  EXPECT_EQ(Words(*event), (std::vector<std::string>{"event", "0", Id(), "1", "1006", "48", "1", "ntf0.0", "0"}));
  const auto change = a_->WaitNotice("event 2 " + Id() + " ", std::chrono::seconds(90));
  ASSERT_TRUE(change);
  EXPECT_EQ(Words(*change).back(), "ntf0.2");
  ASSERT_TRUE(emulator.ClearFaults());

  // The universal order without and with a completion; PrintHub answers.
  const auto sync = Words(a_->Ask("universal " + Id() + " " + std::to_string(kStaticInfoOrder) + " 0", 120s));
  ASSERT_EQ(sync.size(), 4u);
  EXPECT_EQ(sync[0], "0") << Lines("niversal") << Lines("eachable");
  EXPECT_NE(sync[1], "0");
  EXPECT_NE(sync[3], "0");
  EXPECT_EQ(a_->Ask("universal " + Id() + " " + std::to_string(kStaticInfoOrder) + " 1"), "0 0 0 0");
  const auto done = a_->WaitNotice("complete 5 " + Id() + " ", std::chrono::seconds(120));
  ASSERT_TRUE(done) << Lines("OrderUniversal");
  EXPECT_EQ(Words(*done).back(), "ntf0.5");
  EXPECT_EQ(Words(*done)[3], sync[1]) << "the reply's tag";
  EXPECT_FALSE(a_->WaitNotice("complete 5 ", std::chrono::seconds(2))) << "the completion runs once";

  // A second order with a completion while one is pending; the first still
  // completes.
  EXPECT_EQ(a_->Ask("universal2 " + Id() + " " + std::to_string(kStaticInfoOrder)), "0 -5002");
  EXPECT_TRUE(a_->WaitNotice("complete 5 " + Id() + " ", std::chrono::seconds(120)));
  EXPECT_FALSE(a_->WaitNotice("complete 6 ", std::chrono::seconds(2)));

  // The lock key is the client index: another process can neither unlock
  // nor take the lock this one holds.
  b_ = std::make_unique<ApiClient>();
  ASSERT_TRUE(b_->Ready());
  ASSERT_EQ(b_->AskCode("init 1"), 0);
  ASSERT_EQ(a_->AskCode("lock " + Id() + " 1"), 0) << Lines("Lock");
  EXPECT_EQ(b_->AskCode("unlock " + Id() + " 1"), -5001);
  EXPECT_EQ(b_->AskCode("lock " + Id() + " 1"), -8004);
  // The holder's own unlock ends the reservation at the print server.
  EXPECT_EQ(a_->AskCode("unlock " + Id() + " 1"), 0);
  EXPECT_EQ(b_->AskCode("lock " + Id() + " 1"), 0) << Lines("Lock");
  EXPECT_EQ(b_->AskCode("unlock " + Id() + " 1"), 0);

  EXPECT_EQ(a_->AskCode("release"), 0);
  EXPECT_EQ(b_->AskCode("release"), 0);
}

}  // namespace
