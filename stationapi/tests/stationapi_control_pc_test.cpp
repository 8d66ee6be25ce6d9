// StationApi64 in a maintenance program's place, with StationAgent hosting
// StationCore and a real control PC on this computer (the print server
// with the printer emulator and the event relay): the registered printer,
// its events and state changes on the library's threads, universal orders
// with and without a completion, and the lock rule between two processes.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/emulator_control.h"
#include "emulator/printed_pages.h"
#include "platform/root.h"
#include "platform/service_host.h"
#include "platform/system_control.h"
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

// A maintenance program shuts the control PC down: the mechanism's and the
// system's shut-down orders, then the unlock that ends the maintenance.
// Under this test's private machine root the power-off is only recorded,
// and the calls answer as on the real machine.
TEST_F(StationApiControlPc, AShutdownOrderUnderAPrivateRootRecordsThePowerOffAndAnswersSuccess) {
  ASSERT_TRUE(zel::IsPrivateMachineRoot());
  const fs::path request = zel::RunFolder() / "power.request";
  ASSERT_FALSE(fs::exists(request));
  // The printer information of a printer with a control PC: the power-off
  // follows the system's shut-down only there. The print server reads it
  // when it starts.
  {
    char16_t data[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetAppDataPath(2, data), 0);
    const std::u16string info = (fs::path(zel::ToUtf8(data)) / "ZELPrinterInfo.ini").u16string();
    CZELFileUtility file(info.c_str(), ZEL_FILE_READWRITEMODE, ZEL_FILE_OPTION_NONE);
    ASSERT_EQ(file.WriteInt(u"Printer", u"HasControlPC", 1), 0);
  }
  ASSERT_NO_FATAL_FAILURE(RestartPrintHub());
  WritePrinterList();
  StartAgent();
  ASSERT_EQ(Checkup(), 0) << last_client_output_;
  a_ = std::make_unique<ApiClient>();
  ASSERT_TRUE(a_->Ready());
  ASSERT_EQ(a_->AskCode("init 1"), 0);
  ASSERT_TRUE(WaitFor([&] {
    a_->Ask("connect " + Id());
    return a_->Ask("status " + Id() + " 1003") == "0 1003 4 1 16";
  }, std::chrono::seconds(90))) << Lines("Polling");

  ASSERT_EQ(a_->AskCode("lock " + Id() + " 3"), 0) << Lines("Lock");
  for (int id : {2, 3}) {
    SCOPED_TRACE(id);
    const auto answer = Words(a_->Ask("order " + Id() + " " + std::to_string(id) + " 0 0", 180s));
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer[0], "0") << Lines("SSS$") << Lines("MainteID");
  }
  EXPECT_FALSE(fs::exists(request)) << "the power goes only when the maintenance ends";
  EXPECT_EQ(a_->AskCode("unlock " + Id() + " 3"), 0) << Lines("TerminateMaintenance");
  EXPECT_NE(Lines("CMaintenanceFacade::StartShutdown").find("in:"), std::string::npos);
  // The test runs as root: the print server may power off, and records it.
  ASSERT_TRUE(zel::HasEffectiveCapability(CAP_SYS_BOOT)) << "run as root";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(request); }, std::chrono::seconds(30)))
      << Lines("CMaintenanceFacade::StartShutdown");
  EXPECT_EQ(zel::test::ReadFile(request), "poweroff\n");
  EXPECT_EQ(Count(Lines("CMaintenanceFacade::StartShutdown"), "power off:"), 0u) << "no failure traced";
  EXPECT_EQ(a_->AskCode("release"), 0);
}

// A maintenance program's checkup and pattern prints with the emulator's
// checkup and page below, at and above the print server's status poll
// (above: one and a half polls): each order completes, and the client
// unlocks at once. The poll and the maintenance end monitor's look go
// together: the print server's own two seconds, or half a second.
struct Timings {
  int page_ms, checkup_ms, poll_ms;
};

class StationApiPatternTimings : public StationApiControlPc, public ::testing::WithParamInterface<Timings> {
 protected:
  StationApiPatternTimings() {
    status_poll_ms_ = GetParam().poll_ms;
    // 0 leaves the print server's own two seconds.
    end_monitor_poll_ms_ = GetParam().poll_ms == 2000 ? 0 : GetParam().poll_ms;
    page_ms_ = GetParam().page_ms;
    checkup_ms_ = GetParam().checkup_ms;
  }
};

TEST_P(StationApiPatternTimings, TheCheckupAndThePatternOrdersCompleteAndTheClientUnlocksAtOnce) {
  WritePrinterList();
  StartAgent();
  a_ = std::make_unique<ApiClient>();
  ASSERT_TRUE(a_->Ready());
  ASSERT_EQ(a_->AskCode("init 1"), 0);
  // The printer polled, then its checkup through the library.
  std::string status;
  ASSERT_TRUE(WaitFor([&] {
    a_->Ask("connect " + Id());
    status = a_->Ask("status " + Id() + " 1003");
    return status.rfind("0 1003 ", 0) == 0;
  }, std::chrono::seconds(90))) << status << Lines("Polling");
  ASSERT_EQ(a_->AskCode("lock " + Id() + " 0"), 0) << Lines("Lock");
  ASSERT_EQ(a_->AskCode("checkup " + Id() + " 0"), 0) << Lines("Checkup");
  ASSERT_EQ(a_->AskCode("unlock " + Id() + " 0"), 0);
  ASSERT_TRUE(WaitFor([&] { return a_->Ask("status " + Id() + " 1003") == "0 1003 4 1 16"; },
                      std::chrono::seconds(90)));

  struct Order {
    int id, tag, value;
  };
  // The nozzle check pattern from the front roll, the paper-feed tilt
  // pattern from the rear roll.
  for (const Order o : {Order{21, 7113, 0}, Order{1004, 7159, 1}}) {
    SCOPED_TRACE(o.id);
    const std::uint32_t sheets = PrintedSheets();
    ASSERT_EQ(a_->AskCode("lock " + Id() + " 3"), 0);
    const auto answer = Words(a_->Ask("order " + Id() + " " + std::to_string(o.id) + " 0 " + std::to_string(o.tag) +
                                          " " + std::to_string(o.value),
                                      180s));
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer[0], "0") << Lines("SSS$") << Lines("MainteID");
    EXPECT_EQ(a_->AskCode("unlock " + Id() + " 3"), 0);
    EXPECT_EQ(PrintedSheets(), sheets + 1);  // the page came out
  }
  EXPECT_EQ(a_->AskCode("release"), 0);
}

INSTANTIATE_TEST_SUITE_P(StationApiControlPc, StationApiPatternTimings,
                         ::testing::Values(Timings{150, 250, 500}, Timings{375, 750, 500},
                                           Timings{500, 250, 500}, Timings{750, 750, 500},
                                           Timings{2000, 1000, 2000}),
                         [](const ::testing::TestParamInfo<Timings>& info) {
                           return "Page" + std::to_string(info.param.page_ms) + "msCheckup" +
                                  std::to_string(info.param.checkup_ms) + "msPoll" +
                                  std::to_string(info.param.poll_ms) + "ms";
                         });

// A printer that takes the pattern and never prints it: the synchronous
// call waits without a time-out of its own, and the print server's bound
// on the print wait ends the order with the print error; the client then
// unlocks at once. The bound is the configuration's: 3 s here, six of this
// fixture's half-second maintenance polls and one and a half of the print
// server's own 2-second ones, instead of the default five minutes.
TEST_F(StationApiControlPc, APatternTheEmulatorNeverPrintsEndsWithThePrintErrorWithinTheBound) {
  constexpr auto kBound = std::chrono::seconds(3);
  ASSERT_NO_FATAL_FAILURE(SetServerKey(u"Maintenance", u"PrintWaitTime", static_cast<int>(kBound.count())));
  ASSERT_NO_FATAL_FAILURE(RestartPrintHub());
  WritePrinterList();
  StartAgent();
  ASSERT_EQ(Checkup(), 0) << last_client_output_;
  a_ = std::make_unique<ApiClient>();
  ASSERT_TRUE(a_->Ready());
  ASSERT_EQ(a_->AskCode("init 1"), 0);
  ASSERT_TRUE(WaitFor([&] {
    a_->Ask("connect " + Id());
    return a_->Ask("status " + Id() + " 1003") == "0 1003 4 1 16";
  }, std::chrono::seconds(90))) << Lines("Polling");
  // A page of a day: nothing comes out within the bound.
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  ASSERT_TRUE(emulator.Update([](qm_emu::ControlSettings& s) { s.page_ms = 86400000; }));
  const auto printed = [&] { return qm_emu::PrintedPageRecord(emulator.Folder()).List().size(); };
  const std::size_t pages = printed();
  ASSERT_EQ(a_->AskCode("lock " + Id() + " 3"), 0);
  const auto start = std::chrono::steady_clock::now();
  const auto answer = Words(a_->Ask("order " + Id() + " 21 0 7113 0", std::chrono::minutes(9)));
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(answer.empty()) << Lines("CMaintenanceEndMonitor");
  EXPECT_EQ(answer[0], "-8013") << Lines("SSS$") << Lines("CMaintenanceEndMonitor") << Lines("CNotifyStatus")
                                << Lines("CComServer") << Lines("ZELCom") << Lines("LinkPeer") << Lines("Reachable");
  EXPECT_GE(waited, kBound) << "the bound";
  EXPECT_LE(waited, kBound + std::chrono::minutes(1));
  EXPECT_NE(Lines("print not over within " + std::to_string(kBound.count()) + " s").find("ePrinterInnerStatus"),
            std::string::npos)
      << Lines("CMaintenanceEndMonitor");
  const auto unlock = std::chrono::steady_clock::now();
  EXPECT_EQ(a_->AskCode("unlock " + Id() + " 3"), 0) << Lines("TerminateMaintenance");
  EXPECT_LE(std::chrono::steady_clock::now() - unlock, std::chrono::seconds(10));
  EXPECT_EQ(printed(), pages);
  EXPECT_EQ(a_->AskCode("release"), 0);
}

}  // namespace
