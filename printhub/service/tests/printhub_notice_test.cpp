// PrintHub as a process with the real LinkHost: a printer event raised in
// the emulator reaches an operator PC's LinkPeer in this process, which is
// registered in the terminal table as EventRelay would register it.
#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "emulator/emulator_control.h"
#include "link/linkhost/terminal_table.h"
#include "link/linkhost/tests/peer_host_test.h"
#include "platform/process.h"
#include "platform/root.h"
#include "printhub/tests/helper/test_printer.h"
#include "printhub/tests/helper/unit_printer.h"
#include "testsupport/child.h"
#include "testsupport/printer_queue.h"
#include "testsupport/staged_root.h"
#include "testsupport/wait_for.h"

namespace fs = std::filesystem;
using zel::test::Child;

namespace {

std::string Bin(const char* name) { return (zel::test::BinDir() / name).string(); }

// Hides the helper's time argument: a condition gets ten seconds, and the result is false if it
// never holds.
bool WaitFor(const std::function<bool()>& cond) { return zel::test::WaitFor(cond, std::chrono::seconds(10)); }

// The order matters: printer data, emulator mode and queue exist before PrintHub starts, and the
// peer listens and is registered before the event is raised, so the notice has somewhere to go.
TEST(PrintHubToLinkPeer, PrinterEventReachesTheRegisteredOperatorPc) {
  zel::test::StagedRoot root;
  printhub_test::WritePrinterInfo(1);
  printhub_test::WriteEmulatorModeConfig();
  auto queue = zel::test::CreatePrinterQueue(u"QM-8200 Queue");
  // With the switch the program registers itself and ends; the serving process is the child
  // started further down without one.
  ASSERT_EQ(zel::RunProcess({Bin("PrintHub"), "/Service"}, nullptr, std::chrono::seconds(30)), 0);

  linktest::RecordingPeer peer;
  ASSERT_EQ(peer.Listen(zel::ToUtf16((root.path() / "peer").string())), 0);
  CZELComTerminalMgr terminals;
  ASSERT_EQ(terminals.RegistIPaddr(0x7F000001), 0);

  auto hub = std::make_unique<Child>(std::vector<std::string>{Bin("PrintHub")});
  // The client can connect only once the endpoint exists.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(zel::PipeFolder() / "PrintHubE01"); }));
  // This first call makes PrintHub start its core. Waiting for the client to end keeps the cover
  // event from coming earlier.
  Child starter({Bin("printhub_test_client"), "time"});
  ASSERT_EQ(starter.Wait(), 0);

  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200 Queue");
  ASSERT_TRUE(emulator.SetStatus(std::nullopt));
  ASSERT_TRUE(emulator.SetCoverOpen({32}));
  linktest::Notice n;
  ASSERT_TRUE(peer.WaitFor(ZELCOM_CMD_NOTIFY_EVENT_OCCURRED, &n, std::chrono::seconds(60)));
  EXPECT_EQ(n.value, 1u);  // the printer ID
  emulator.ClearFaults();
  hub->Signal(SIGTERM);
  hub->Wait();
}

}  // namespace
