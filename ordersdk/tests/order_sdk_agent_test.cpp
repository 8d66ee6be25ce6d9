// OrderSdk in the test's process against the real StationAgent program on a
// private root whose printer list names a printer of an absent control PC:
// connecting, the printer list, the checks of open and information, the
// agent gone and started again.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ordersdk/order_sdk.h"
#include "platform/root.h"
#include "platform/service_host.h"
#include "station/tests/printer_list_file.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"
#include "testsupport/wait_for.h"

namespace fs = std::filesystem;
using zel::test::Child;

namespace {

constexpr std::uint32_t kPrinter = 7001;

bool WaitFor(const std::function<bool()>& cond) { return zel::test::WaitFor(cond, std::chrono::seconds(60)); }

class OrderSdkAgent : public ::testing::Test {
 protected:
  void TearDown() override {
    ZELAPI_Terminate();
    StopAgent();
  }
  // Started once both endpoints serve and the alert program, which the
  // program starts once it is ready, runs.
  void StartAgent() {
    agent_ = std::make_unique<Child>(std::vector<std::string>{(zel::test::BinDir() / "StationAgent").string()});
    ASSERT_TRUE(WaitFor([&] {
      return fs::exists(zel::PipeFolder() / "ZELCPS_02") && fs::exists(zel::PipeFolder() / "QM8200_CLIENT_RPC_SERVER") &&
             fs::exists(zel::ServicePidFile("AlertCenter"));
    }));
  }
  void StopAgent() {
    if (!agent_) return;
    agent_->Signal(SIGTERM);
    EXPECT_EQ(agent_->Wait(std::chrono::seconds(60)), 0);
    agent_.reset();
    // The alert program stays after StationAgent, as it is resident.
    const fs::path pid_file = zel::ServicePidFile("AlertCenter");
    if (fs::exists(pid_file)) {
      const pid_t pid = std::stoi(zel::test::ReadFile(pid_file));
      if (pid > 0) ::kill(pid, SIGTERM);
      EXPECT_TRUE(WaitFor([&] { return !fs::exists(pid_file); }));
    }
  }

  zel::test::StagedRoot root_;
  std::unique_ptr<Child> agent_;
};

TEST_F(OrderSdkAgent, ConnectsListsAndChecksAndConnectsAnewAfterTheAgentCameBack) {
  ASSERT_NO_FATAL_FAILURE(stationtest::WritePrinterList(kPrinter, 0x7F000001u));
  EXPECT_EQ(ZELAPI_Initialize(), ZELAPI_ERROR_UNKNOWN) << "no agent yet";
  std::int32_t count = 3;
  EXPECT_EQ(ZELAPI_GetPrinterNum(&count), ZELAPI_ERROR_RPC);
  EXPECT_EQ(count, 0);

  ASSERT_NO_FATAL_FAILURE(StartAgent());
  ASSERT_EQ(ZELAPI_Initialize(), 0);
  EXPECT_TRUE(fs::exists(zel::PipeFolder() / "NPC_02_1")) << "the callback pipe of the first index";
  ASSERT_EQ(ZELAPI_GetPrinterNum(&count), 0);
  ASSERT_EQ(count, 1);
  SZELPrinterInfo list[1];
  ASSERT_EQ(ZELAPI_GetPrinterList(1, list), 0);
  EXPECT_EQ(list[0].nSerial, static_cast<std::int32_t>(kPrinter));
  ASSERT_EQ(ZELAPI_OpenPrinter(kPrinter, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ZELAPI_OpenPrinter(kPrinter, nullptr, nullptr, nullptr), ZELAPI_ERROR_PARAMETER);
  std::vector<std::uint8_t> info(700, 0xEE);
  EXPECT_EQ(ZELAPI_GetPrinterInfo(kPrinter, 1009, 607, info.data()), ZELAPI_ERROR_PARAMETER);
  EXPECT_EQ(ZELAPI_GetPrinterInfo(kPrinter, 1014, 700, info.data()), ZELAPI_ERROR_PARAMETER);
  EXPECT_EQ(info[0], 0xEE);
  EXPECT_EQ(ZELAPI_GetPrinterInfo(kPrinter + 1, 1009, 608, info.data()), -2000) << "a printer the agent does not know";
  EXPECT_EQ(std::count(info.begin(), info.begin() + 608, 0), 608) << "a failed call clears the buffer";
  std::uint32_t task = 0;
  ASSERT_EQ(ZELAPI_BeginTask(kPrinter, &task), 0);
  EXPECT_EQ(task, 1u);
  EXPECT_EQ(ZELAPI_EndTask(kPrinter, 0, task), 0);

  // The agent ends: every call fails, nothing reconnects by itself.
  StopAgent();
  EXPECT_EQ(ZELAPI_GetPrinterNum(&count), ZELAPI_ERROR_RPC);
  EXPECT_EQ(ZELAPI_BeginTask(kPrinter, &task), ZELAPI_ERROR_RPC);
  EXPECT_EQ(task, 0u);
  ASSERT_NO_FATAL_FAILURE(StartAgent());
  EXPECT_EQ(ZELAPI_GetPrinterNum(&count), ZELAPI_ERROR_PARAMETER) << "the new agent does not know the old index";
  // Terminate and Initialize connect anew; the new agent counts from 1.
  EXPECT_EQ(ZELAPI_Terminate(), 0);
  ASSERT_EQ(ZELAPI_Initialize(), 0);
  EXPECT_TRUE(fs::exists(zel::PipeFolder() / "NPC_02_1"));
  ASSERT_EQ(ZELAPI_GetPrinterNum(&count), 0);
  EXPECT_EQ(count, 1);
  // The registration of the callbacks outlived the connection; the new
  // agent never opened the printer for it, so the close it refuses keeps
  // the registration.
  EXPECT_EQ(ZELAPI_OpenPrinter(kPrinter, nullptr, nullptr, nullptr), ZELAPI_ERROR_PARAMETER);
  EXPECT_EQ(ZELAPI_ClosePrinter(kPrinter), -1000);
  EXPECT_EQ(ZELAPI_OpenPrinter(kPrinter, nullptr, nullptr, nullptr), ZELAPI_ERROR_PARAMETER);
  EXPECT_EQ(ZELAPI_Terminate(), 0);
}

}  // namespace
