#pragma once
// An operator PC and a control PC as two computers: network namespaces of
// the test's own joined by a veth link, each computer with a machine root
// of its own (InstallOption 11 on both). The control PC runs the print
// server with the printer emulator and the event relay; the operator PC
// runs StationAgent, which hosts StationCore, and a StationApi test client.
// Skipped where namespaces cannot be made.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_utility.h"
#include "common/module_path.h"
#include "emulator/emulator_control.h"
#include "link/common/local_address_list.h"
#include "link/common/tests/netns.h"
#include "platform/process.h"
#include "platform/queue/stand_in_queue.h"
#include "platform/root.h"
#include "platform/service_host.h"
#include "platform/text.h"
#include "station/tests/host_support.h"
#include "stationapi/tests/agent_support.h"
#include "stationapi/tests/api_client.h"
#include "testsupport/child.h"
#include "testsupport/installed_printer.h"
#include "testsupport/staged_root.h"

namespace apitest {

namespace fs = std::filesystem;
using linktest::NetNamespace;
using zel::test::Child;

inline constexpr const char* kCtlAddress = "10.234.1.1";
inline constexpr const char* kOpAddress = "10.234.1.2";
inline constexpr std::uint8_t kMac[6] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};

inline std::uint32_t Addr(const char* dotted) {
  in_addr a{};
  ::inet_pton(AF_INET, dotted, &a);
  return ntohl(a.s_addr);
}

inline std::string Bin(const char* name) { return (zel::test::BinDir() / name).string(); }

inline std::string TraceLog(const fs::path& logs) {
  std::string all;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(logs, ec)) all += zel::test::ReadFile(e.path());
  return all;
}

// The trace collector of the present root, writing into logs.
inline std::unique_ptr<Child> StartCollector(const fs::path& logs, const std::string& probe) {
  auto collector = std::make_unique<Child>(std::vector<std::string>{Bin("TraceCollector"), "-l", (logs / "T").string()});
  const bool up = WaitFor([&] {
    Child w({Bin("trace_test_writer"), "lines", "1", "1", probe});
    w.Wait();
    return TraceLog(logs).find(probe) != std::string::npos;
  });
  EXPECT_TRUE(up) << "the trace collector of " << logs;
  return collector;
}

inline void Stop(std::unique_ptr<Child>& child) {
  if (!child) return;
  child->Signal(SIGTERM);
  child->Wait(std::chrono::seconds(60));
  child.reset();
}

// A program in a namespace, without the right to set the clock or power
// the machine off.
inline std::unique_ptr<Child> In(const NetNamespace& ns, const std::string& program,
                                 const std::vector<std::string>& args = {}) {
  std::vector<std::string> argv{"ip", "netns", "exec", ns.Name(), "setpriv", "--bounding-set=-sys_time,-sys_boot",
                                program};
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<Child>(argv);
}

// Waits until the namespace's addresses (loopback and its link) are up.
inline void WaitForAddresses(const NetNamespace& ns) {
  bool ready = false;
  WaitFor([&] {
    ns.Inside([&] {
      std::uint32_t list[16];
      int count = 16;
      ready = LocalIPv4AddressList(list, &count) == 0 && count == 2;
    });
    return ready;
  });
  ASSERT_TRUE(ready) << ns.Name();
}

inline std::string Lines(const fs::path& logs, const std::string& what) {
  std::string out, line;
  std::istringstream in(TraceLog(logs));
  while (std::getline(in, line))
    if (line.find(what) != std::string::npos) out += line + "\n";
  return out;
}

// The control PC's root: its printer queue, the printer information file,
// the print server in emulator mode and the event relay. Its root is this
// process's present one once Start returns.
struct ControlPc {
  void Start(const NetNamespace& ns) {
    root = std::make_unique<zel::test::StagedRoot>();
    logs = root->path() / "logs";
    collector = StartCollector(logs, "ctl-probe");
    std::string error;
    ASSERT_EQ(zel::standin::CreatePrinterQueue(u"QM-8200", u"", zel::test::LibDir(), nullptr, &error), 0) << error;
    zel::test::RunPrinterInfoWriter(std::chrono::seconds(60));
    char16_t data[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetAppDataPath(2, data), 0);
    CZELFileUtility file((fs::path(zel::ToUtf8(data)) / "ZELPrinterInfo.ini").u16string().c_str(), ZEL_FILE_READMODE,
                         ZEL_FILE_OPTION_NONE);
    int id = 0;
    ASSERT_EQ(file.GetInt(u"Printer", u"PrinterID", 0, id), 0);
    ASSERT_NE(id, 0);
    printer = std::to_string(id);
    char16_t config[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetModulePath(1, 50, 1, config), 0);
    // Status polls every half second and looks for a product to join 0.3 s
    // apart unless set: a quarter of the print server's 2 and 1.2 seconds.
    // The image monitor's round (2 s), the hold of the status notices and
    // the looks for a sorter request (500 ms), the splice after a paper end
    // (3 s) and the wait for an idle printer at a maintenance print's end
    // (2 s) keep the shares they have of its own 2-second poll. The
    // checkup's orders end on a look at the printer every quarter second,
    // an eighth of its 2 seconds, as on the control-PC fixture, with the
    // settle after a reboot's data step at its share (1 s) of that look.
    const auto key = [](const char* name, int value) {
      return std::string(name) + "=" + std::to_string(value) + "\r\n";
    };
    zel::test::WriteFile(zel::ToUtf8(config),
                         "[PrinterControl]\r\n" + key("PrinterEmulatorMode", 1) +
                             key("StatusPollInterval", status_poll_ms) + key("ImageMonitorRoundTime", status_poll_ms) +
                             key("JoinRetryWaitTime", join_retry_ms) + key("StatusNotifyHoldTime", status_poll_ms / 4) +
                             key("SorterRequestRetryTime", status_poll_ms / 4) +
                             key("SpliceWaitTime", status_poll_ms * 3 / 2) + "[Maintenance]\r\n" +
                             key("EndMonitorPollInterval", 250) + key("WaitStateDelay", status_poll_ms) +
                             key("DataStepSettleTime", 125));
    const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
    emulator_folder = emulator.Folder();
    ASSERT_TRUE(emulator.Update([](qm_emu::ControlSettings& s) { s.checkup_ms = 300; }));
    const std::string relay_program = (root->InstallFolder() / "Controller" / "EventRelay").string();
    ASSERT_EQ(zel::RunProcess({Bin("PrintHub"), "/Service"}, nullptr, std::chrono::seconds(30)), 0);
    ASSERT_EQ(zel::RunProcess({relay_program, "/Service"}, nullptr, std::chrono::seconds(30)), 0);
    hub = In(ns, Bin("PrintHub"));
    ASSERT_TRUE(WaitFor([] { return fs::exists(zel::PipeFolder() / "PrintHubE01"); }, std::chrono::seconds(60)));
    relay = In(ns, relay_program);
    ASSERT_TRUE(WaitFor([] { return fs::exists(zel::ServicePidFile("EventRelayE01")); }, std::chrono::seconds(60)));
  }
  // With the control PC's root present.
  void Stop() {
    apitest::Stop(relay);
    apitest::Stop(hub);
    apitest::Stop(collector);
    root.reset();
  }

  std::unique_ptr<zel::test::StagedRoot> root;
  fs::path logs;
  std::unique_ptr<Child> collector, hub, relay;
  std::string printer;
  fs::path emulator_folder;  // the printer emulator's state
  // The print server's status poll (StatusPollInterval) and its looks for
  // a product to join (JoinRetryWaitTime); set before Start.
  int status_poll_ms = 500;
  int join_retry_ms = 300;
};

// An operator PC's root (this process's present one once Start returns):
// StationAgent, which hosts StationCore and starts AlertCenter, in the
// operator PC's namespace.
struct OperatorPcRoot {
  void Start(const NetNamespace& ns) {
    ASSERT_NO_FATAL_FAILURE(Launch(ns));
    ASSERT_NO_FATAL_FAILURE(WaitServing());
  }
  // Start in two steps, so that several PCs' programs start side by side:
  // the root made and StationAgent started, then, with this PC's root
  // present, the wait until it serves and has started the alert program.
  void Launch(const NetNamespace& ns) {
    root = std::make_unique<zel::test::StagedRoot>();
    logs = root->path() / "logs";
    collector = StartCollector(logs, "op-probe");
    // StationCore's status polls at an eighth of its 5 and 2 seconds and
    // StationAgent's idle round at a quarter second, as on the control-PC
    // fixture's one computer.
    ASSERT_TRUE(stationtest::StationPolls(625, 250));
    ASSERT_TRUE(stationtest::AgentIdleWait(250));
    agent = In(ns, Bin("StationAgent"));
  }
  void WaitServing() const {
    ASSERT_TRUE(WaitFor([&] {
      return fs::exists(zel::PipeFolder() / "QM8200_CLIENT_RPC_SERVER") && fs::exists(zel::ServicePidFile("AlertCenter"));
    }, std::chrono::seconds(60)));
  }
  // With this operator PC's root present.
  void Stop() {
    if (!root) return;
    apitest::StopAgent(agent);
    apitest::Stop(collector);
    root.reset();
  }

  std::unique_ptr<zel::test::StagedRoot> root;
  fs::path logs;
  std::unique_ptr<Child> collector, agent;
};

class TwoPcs : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string tag = linktest::NamespaceTag();
    ctl_ = std::make_unique<NetNamespace>("zels" + tag + "c");
    if (!ctl_->Made()) GTEST_SKIP() << "this process may not create network namespaces (ip netns add failed)";
    op_ = std::make_unique<NetNamespace>("zels" + tag + "o");
    ASSERT_TRUE(op_->Made());
    ctl_dev_ = "zsc" + tag;
    op_dev_ = "zso" + tag;
    ASSERT_TRUE(ctl_->Run({"link", "add", ctl_dev_, "type", "veth", "peer", "name", op_dev_, "netns", op_->Name()}));
    ASSERT_TRUE(ctl_->Run({"addr", "add", std::string(kCtlAddress) + "/24", "dev", ctl_dev_}));
    ASSERT_TRUE(op_->Run({"addr", "add", std::string(kOpAddress) + "/24", "dev", op_dev_}));
    for (auto [ns, dev] : {std::pair{ctl_.get(), ctl_dev_}, std::pair{op_.get(), op_dev_}}) {
      ASSERT_TRUE(ns->Run({"link", "set", dev, "up"}));
      ASSERT_TRUE(ns->Run({"link", "set", "lo", "up"}));
      // Multicast and broadcast leave through the link.
      ASSERT_TRUE(ns->Run({"route", "add", "default", "dev", dev}));
    }
    for (auto* ns : {ctl_.get(), op_.get()}) ASSERT_NO_FATAL_FAILURE(WaitForAddresses(*ns));
    ASSERT_NO_FATAL_FAILURE(ctl_pc_.Start(*ctl_));
    printer_ = ctl_pc_.printer;
    emulator_folder_ = ctl_pc_.emulator_folder;
    ctl_logs_ = ctl_pc_.logs;
    ASSERT_NO_FATAL_FAILURE(op_pc_.Start(*op_));
    op_logs_ = op_pc_.logs;
    a_ = std::make_unique<ApiClient>();
    ASSERT_TRUE(a_->Ready());
    ASSERT_EQ(a_->AskCode("init 1"), 0);
  }

  void TearDown() override {
    a_.reset();
    b_.reset();
    op_pc_.Stop();
    ctl_pc_.Stop();
  }

  std::string OpLines(const std::string& what) const { return Lines(op_logs_, what); }
  std::string CtlLines(const std::string& what) const { return Lines(ctl_logs_, what); }

  std::unique_ptr<NetNamespace> ctl_, op_;
  std::string ctl_dev_, op_dev_;
  ControlPc ctl_pc_;
  OperatorPcRoot op_pc_;
  fs::path ctl_logs_, op_logs_;
  std::unique_ptr<ApiClient> a_, b_;
  std::string printer_;
  fs::path emulator_folder_;  // the printer emulator's state on the control PC
  const std::string ctl_ip_ = std::to_string(Addr(kCtlAddress));
};

}  // namespace apitest
