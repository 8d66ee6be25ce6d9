// A print task through the real program: StationAgent with StationCore on a
// private root whose printer list names a printer of an absent control PC,
// and an SDK client in a process of its own. Nothing can reach the print
// server, so the task's pages wait; a cancel ends them locally and the
// client hears of each page and of the task.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/root.h"
#include "platform/service_host.h"
#include "platform/text.h"
#include "station/tests/host_support.h"
#include "station/tests/printer_list_file.h"
#include "stationagent/tests/sdk_client.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"
#include "testsupport/wait_for.h"

namespace fs = std::filesystem;
using zel::test::Child;

namespace {

constexpr int kPrinter = 7001;

std::string Bin(const char* name) { return (zel::test::BinDir() / name).string(); }

bool WaitFor(const std::function<bool()>& cond) { return zel::test::WaitFor(cond, std::chrono::seconds(60)); }

class PrintTaskProcess : public ::testing::Test {
 protected:
  void TearDown() override {
    // The alert program stays after StationAgent, as it is resident.
    const fs::path pid_file = zel::ServicePidFile("AlertCenter");
    if (fs::exists(pid_file)) {
      const pid_t pid = std::stoi(zel::test::ReadFile(pid_file));
      if (pid > 0) ::kill(pid, SIGTERM);
      WaitFor([&] { return !fs::exists(pid_file); });
    }
  }
  // One printer of a control PC on this computer, where no print server
  // runs.
  void WritePrinterList() { stationtest::WritePrinterList(kPrinter, 0x7F000001u); }
  std::unique_ptr<Child> StartAgent() {
    auto agent = std::make_unique<Child>(std::vector<std::string>{Bin("StationAgent")});
    EXPECT_TRUE(WaitFor([&] {
      return fs::exists(zel::PipeFolder() / "ZELCPS_02") &&
             fs::exists(zel::PipeFolder() / "QM8200_CLIENT_RPC_SERVER") &&
             fs::exists(zel::ServicePidFile("AlertCenter"));
    }));
    return agent;
  }

  zel::test::StagedRoot root_;
};

TEST_F(PrintTaskProcess, ATaskCanceledBeforeItsPagesLeftEndsWithItsNotices) {
  WritePrinterList();
  // StationAgent's workers take a round every 100 ms, idle or busy.
  ASSERT_TRUE(stationtest::AgentIdleWait(100));
  ASSERT_TRUE(stationtest::AgentBusyWait(100));
  auto agent = StartAgent();
  cpstest::SdkClient client;
  const auto connected = client.Connected();
  ASSERT_TRUE(connected.has_value());
  const std::string id = std::to_string(*connected);
  const std::string printer = std::to_string(kPrinter);
  ASSERT_EQ(client.Result("p 4 " + id + " " + printer + " 0"), 0);
  ASSERT_EQ(client.Run("p 7 " + id + " " + printer), "0 1");
  ASSERT_EQ(client.Run("p 13 " + id + " " + printer + " 1"), "0 1");
  ASSERT_EQ(client.Run("p 13 " + id + " " + printer + " 1"), "0 2");
  // Both pages wait on this side: the first in its product, the second
  // held back as the working page.
  EXPECT_EQ(client.Run("p 11 " + id + " " + printer), "0 2 0 0 2");
  ASSERT_EQ(client.Result("p 14 " + id + " " + printer + " 1 0"), 0);
  EXPECT_EQ(client.Result("p 13 " + id + " " + printer + " 1"), -1004) << "a canceled task takes no pages";
  ASSERT_EQ(client.Result("p 8 " + id + " " + printer + " 1"), 0);
  for (const std::string& line : {"cb0 " + printer + " 4 1 1", "cb0 " + printer + " 4 1 2", "cb0 " + printer + " 6 1 0"})
    EXPECT_TRUE(client.WaitCallback(line, std::chrono::seconds(60))) << line;
  EXPECT_FALSE(client.HasCallback("cb0 " + printer + " 0 1 1")) << "no page went to the print server";
  // The task is gone: the printer can be closed again.
  EXPECT_TRUE(WaitFor([&] { return client.Result("p 5 " + id + " " + printer) == 0; }));
  agent->Signal(SIGTERM);
  EXPECT_EQ(agent->Wait(), 0);
}

}  // namespace
