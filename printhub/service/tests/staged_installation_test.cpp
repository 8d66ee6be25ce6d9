// A staged installation stands alone: copied away from the build tree, its
// PrintHub starts with the libraries of the installation and takes a client
// through the checkup.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/rpc_binding_info.h"
#include "common/rpc_client.h"
#include "link/linkhost/tests/peer_host_test.h"
#include "platform/process.h"
#include "platform/root.h"
#include "platform/rpc_types.h"
#include "printhub/service/print_server_interface.h"
#include "printhub/tests/helper/checkup.h"
#include "printhub/tests/helper/test_printer.h"
#include "printhub/tests/helper/unit_printer.h"
#include "testsupport/child.h"
#include "testsupport/printer_queue.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using zel::test::Child;

namespace {

constexpr std::int32_t kPrinter = 1;

bool WaitFor(const std::function<bool()>& cond, std::chrono::seconds limit = std::chrono::seconds(60)) {
  return printhub_test::WaitUntil(cond, limit);
}

// Where the process has mapped a library of this name from; empty when it has not.
std::string MappedFrom(pid_t pid, const std::string& name) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    const auto slash = line.find('/');
    if (slash == std::string::npos) continue;
    const fs::path file = line.substr(slash);
    if (file.filename() == name) return file.string();
  }
  return {};
}

class StagedInstallation : public ::testing::Test {
 protected:
  void SetUp() override {
    // Staged beside the machine root, then copied into it as files; the
    // staging goes before anything starts.
    const fs::path staging = root_.path().parent_path() / (root_.path().filename().string() + "-staging");
    ASSERT_TRUE(zel::test::StageInto(staging));
    fs::copy(staging, root_.path(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::remove_all(staging);
    install_ = root_.path() / "Norvo" / "Norvo QM-8200";

    printhub_test::WritePrinterInfo(kPrinter);
    // The print server polls quickly; the start-up spans its polls.
    printhub_test::QuickStatusPolls();
    printhub_test::WriteEmulatorModeConfig(printhub_test::kQuickPollMs);
    queue_ = zel::test::CreatePrinterQueue(u"QM-8200 Queue");
    printhub_test::SlowPrinterStartUp();
    // The client's operator PC, which the print server tells of the checkup.
    ASSERT_EQ(operator_pc_.Listen(zel::ToUtf16((root_.path() / "operator").string())), 0);
  }
  void TearDown() override {
    client_.Finalize(true);
    if (hub_) {
      hub_->Signal(SIGTERM);
      hub_->Wait();
    }
    printhub_test::QuickStatusPolls(2000);
  }

  std::int32_t Status(PSPrinterStatus* status) {
    return ZEL_PS_GetPrinterStatus(kPrinter, &requester_, status, PS_STATUS_ALL);
  }

  zel::test::TempRoot root_;
  fs::path install_;
  zel::test::StandInPrinter queue_;
  std::unique_ptr<Child> hub_;
  CRpcBindingInfo info_;
  CRpcClient client_;
  linktest::RecordingPeer operator_pc_;
  PSRequester requester_{0x7F000001};
};

TEST_F(StagedInstallation, ACopiedRootStartsPrintHubAndPassesItsCheckup) {
  const fs::path program = install_ / "Controller" / "PrintHub";
  ASSERT_TRUE(fs::exists(program));
  ASSERT_EQ(zel::RunProcess({program.string(), "/Service"}, nullptr, std::chrono::seconds(30)), 0);
  hub_ = std::make_unique<Child>(std::vector<std::string>{program.string()});
  ASSERT_TRUE(WaitFor([&] { return fs::exists(zel::PipeFolder() / "PrintHubE01"); }));
  // Every library of the project it loads comes from the installation.
  const std::string phototune = MappedFrom(hub_->Pid(), "libPhotoTune.so");
  EXPECT_EQ(phototune, (install_ / "Controller" / "libPhotoTune.so").string());

  info_.Set(u"ncacn_np", u"", printserver::kEndpoint);
  ASSERT_EQ(client_.Binding(info_, &g_hPrintServerBinding), 1);
  // Its endpoint is made before it listens: the wait is for an answer.
  ASSERT_TRUE(WaitFor([&] {
    try {
      PSPrinterStatus any{};
      ZEL_PS_GetPrinterStatus(kPrinter, &requester_, &any, PS_STATUS_STATE);
      return true;
    } catch (const zel::rpc::RpcException&) {
      return false;
    }
  }));
  ASSERT_EQ(ZEL_PS_StartCheckup(kPrinter, &requester_), 0);
  ASSERT_EQ(ZEL_PS_ExecuteCheckup(kPrinter, &requester_, 0), 0);
  // The printer's start-up, then the printer back up once the checkup is complete.
  PSPrinterStatus status{};
  ASSERT_TRUE(WaitFor([&] { return Status(&status) == 0 && status.nInnerState == 5; }));
  ASSERT_TRUE(WaitFor([&] { return Status(&status) == 0 && status.nInnerState == 0; }));
  EXPECT_EQ(status.nServerState, 0x2u);  // still in the checkup
  ASSERT_EQ(ZEL_PS_TerminateCheckup(kPrinter, &requester_), 0);
  ASSERT_EQ(Status(&status), 0);
  EXPECT_EQ(status.nServerState, 0x10u);  // printable

  // The libraries the print server loaded on its way.
  for (const char* lib : {"libMechDriver.so", "libMechEmulator.so"}) {
    const std::string from = MappedFrom(hub_->Pid(), lib);
    EXPECT_EQ(from, (install_ / "Controller" / lib).string()) << lib;
  }
}

}  // namespace
