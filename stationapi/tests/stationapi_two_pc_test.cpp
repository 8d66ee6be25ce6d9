// An operator PC and a control PC as two computers: network namespaces of
// the test's own joined by a veth link, each computer with a machine root
// of its own (InstallOption 11 on both). The control PC runs the print
// server with the printer emulator and the event relay; the operator PC
// runs StationAgent, which hosts StationCore, and maintenance programs in
// processes of their own reach it through StationApi64: the printer
// search, the registration of a printer found, its checkup, the wake-up and
// the control PC's clock. Skipped where namespaces cannot be made.
#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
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

namespace fs = std::filesystem;
using apitest::ApiClient;
using apitest::Words;
using linktest::NetNamespace;
using stationtest::WaitFor;
using zel::test::Child;
using namespace std::chrono_literals;

namespace {

constexpr const char* kCtlAddress = "10.234.1.1";
constexpr const char* kOpAddress = "10.234.1.2";
const std::uint8_t kMac[6] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};

std::uint32_t Addr(const char* dotted) {
  in_addr a{};
  ::inet_pton(AF_INET, dotted, &a);
  return ntohl(a.s_addr);
}

std::string Bin(const char* name) { return (zel::test::BinDir() / name).string(); }

std::string TraceLog(const fs::path& logs) {
  std::string all;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(logs, ec)) all += zel::test::ReadFile(e.path());
  return all;
}

// The trace collector of the present root, writing into logs.
std::unique_ptr<Child> StartCollector(const fs::path& logs, const std::string& probe) {
  auto collector = std::make_unique<Child>(std::vector<std::string>{Bin("TraceCollector"), "-l", (logs / "T").string()});
  const bool up = WaitFor([&] {
    Child w({Bin("trace_test_writer"), "lines", "1", "1", probe});
    w.Wait();
    return TraceLog(logs).find(probe) != std::string::npos;
  });
  EXPECT_TRUE(up) << "the trace collector of " << logs;
  return collector;
}

void Stop(std::unique_ptr<Child>& child) {
  if (!child) return;
  child->Signal(SIGTERM);
  child->Wait(std::chrono::seconds(60));
  child.reset();
}

class TwoPcs : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string tag = std::to_string(::getpid());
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
    for (auto* ns : {ctl_.get(), op_.get()}) {
      bool ready = false;
      WaitFor([&] {
        ns->Inside([&] {
          std::uint32_t list[16];
          int count = 16;
          ready = LocalIPv4AddressList(list, &count) == 0 && count == 2;
        });
        return ready;
      });
      ASSERT_TRUE(ready) << ns->Name();
    }
    ASSERT_NO_FATAL_FAILURE(StartControlPc());
    ASSERT_NO_FATAL_FAILURE(StartOperatorPc());
  }

  void TearDown() override {
    a_.reset();
    b_.reset();
    if (op_root_) {
      apitest::StopAgent(agent_);
      Stop(op_collector_);
      op_root_.reset();
    }
    Stop(relay_);
    Stop(hub_);
    Stop(ctl_collector_);
    ctl_root_.reset();
  }

  // A program in a namespace, without the right to set the clock or power
  // the machine off.
  static std::unique_ptr<Child> In(const NetNamespace& ns, const std::string& program) {
    return std::make_unique<Child>(std::vector<std::string>{"ip", "netns", "exec", ns.Name(), "setpriv",
                                                            "--bounding-set=-sys_time,-sys_boot", program});
  }

  // The control PC's root: its printer queue, the printer information
  // file, the print server in emulator mode and the event relay.
  void StartControlPc() {
    ctl_root_ = std::make_unique<zel::test::StagedRoot>();
    ctl_logs_ = ctl_root_->path() / "logs";
    ctl_collector_ = StartCollector(ctl_logs_, "ctl-probe");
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
    printer_ = std::to_string(id);
    char16_t config[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetModulePath(1, 50, 1, config), 0);
    zel::test::WriteFile(zel::ToUtf8(config), "[PrinterControl]\r\nPrinterEmulatorMode=1\r\n");
    ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update([](qm_emu::ControlSettings& s) {
      s.checkup_ms = 4000;
    }));
    const std::string relay = (ctl_root_->InstallFolder() / "Controller" / "EventRelay").string();
    ASSERT_EQ(zel::RunProcess({Bin("PrintHub"), "/Service"}, nullptr, std::chrono::seconds(30)), 0);
    ASSERT_EQ(zel::RunProcess({relay, "/Service"}, nullptr, std::chrono::seconds(30)), 0);
    hub_ = In(*ctl_, Bin("PrintHub"));
    ASSERT_TRUE(WaitFor([] { return fs::exists(zel::PipeFolder() / "PrintHubE01"); }, std::chrono::seconds(60)));
    relay_ = In(*ctl_, relay);
    ASSERT_TRUE(WaitFor([] { return fs::exists(zel::ServicePidFile("EventRelayE01")); }, std::chrono::seconds(60)));
  }

  // The operator PC's root (from here on this process's): StationAgent in
  // the operator PC's namespace.
  void StartOperatorPc() {
    op_root_ = std::make_unique<zel::test::StagedRoot>();
    op_logs_ = op_root_->path() / "logs";
    op_collector_ = StartCollector(op_logs_, "op-probe");
    agent_ = In(*op_, Bin("StationAgent"));
    ASSERT_TRUE(WaitFor([&] {
      return fs::exists(zel::PipeFolder() / "QM8200_CLIENT_RPC_SERVER") && fs::exists(zel::ServicePidFile("AlertCenter"));
    }, std::chrono::seconds(60)));
    a_ = std::make_unique<ApiClient>();
    ASSERT_TRUE(a_->Ready());
    ASSERT_EQ(a_->AskCode("init 1"), 0);
  }

  std::string OpLines(const std::string& what) const { return Lines(op_logs_, what); }
  std::string CtlLines(const std::string& what) const { return Lines(ctl_logs_, what); }
  static std::string Lines(const fs::path& logs, const std::string& what) {
    std::string out, line;
    std::istringstream in(TraceLog(logs));
    while (std::getline(in, line))
      if (line.find(what) != std::string::npos) out += line + "\n";
    return out;
  }

  std::unique_ptr<NetNamespace> ctl_, op_;
  std::string ctl_dev_, op_dev_;
  std::unique_ptr<zel::test::StagedRoot> ctl_root_, op_root_;
  fs::path ctl_logs_, op_logs_;
  std::unique_ptr<Child> ctl_collector_, hub_, relay_, op_collector_, agent_;
  std::unique_ptr<ApiClient> a_, b_;
  std::string printer_;
  const std::string ctl_ip_ = std::to_string(Addr(kCtlAddress));
};

// UDP payloads leaving through a device, seen on the device; the socket is
// opened in the device's namespace.
class OutgoingUdp {
 public:
  OutgoingUdp(const NetNamespace& ns, const std::string& device) {
    ns.Inside([&] {
      fd_ = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
      if (fd_ < 0) return;
      sockaddr_ll at{};
      at.sll_family = AF_PACKET;
      at.sll_protocol = htons(ETH_P_ALL);
      at.sll_ifindex = static_cast<int>(::if_nametoindex(device.c_str()));
      timeval tv{0, 200000};
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        ::close(fd_);
        fd_ = -1;
      }
    });
  }
  ~OutgoingUdp() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Open() const { return fd_ >= 0; }
  // Every payload of the given size that left until the limit passed.
  std::vector<std::vector<std::uint8_t>> Payloads(std::size_t size, std::chrono::milliseconds limit) {
    std::vector<std::vector<std::uint8_t>> out;
    const auto end = std::chrono::steady_clock::now() + limit;
    std::vector<std::uint8_t> frame(2048);
    while (std::chrono::steady_clock::now() < end) {
      sockaddr_ll from{};
      socklen_t len = sizeof from;
      const ssize_t n = ::recvfrom(fd_, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n <= 0 || from.sll_pkttype != PACKET_OUTGOING) continue;
      if (n < 14 + 20 + 8 || frame[12] != 0x08 || frame[13] != 0x00) continue;
      const std::size_t ihl = static_cast<std::size_t>(frame[14] & 0x0F) * 4;
      if (frame[14 + 9] != IPPROTO_UDP || static_cast<std::size_t>(n) < 14 + ihl + 8) continue;
      const std::uint8_t* udp = frame.data() + 14 + ihl;
      const std::size_t udp_len = static_cast<std::size_t>(udp[4] << 8 | udp[5]);
      if (udp_len != size + 8 || 14 + ihl + udp_len > static_cast<std::size_t>(n)) continue;
      out.emplace_back(udp + 8, udp + udp_len);
    }
    return out;
  }

 private:
  int fd_ = -1;
};

TEST_F(TwoPcs, TheSearchFindsTheControlPcsUnsavedPrinterWhichIsThenRegisteredCheckedWokenAndItsClockSet) {
  // Not a whole second: refused at once.
  EXPECT_EQ(a_->AskCode("search 0"), -1004);

  // A second search while one waits for the control PCs' answers.
  b_ = std::make_unique<ApiClient>();
  ASSERT_TRUE(b_->Ready());
  ASSERT_EQ(b_->AskCode("init 1"), 0);
  auto first = std::async(std::launch::async, [&] { return a_->Ask("search 15", 180s); });
  ASSERT_TRUE(WaitFor([&] { return !OpLines("search CtrlPC start").empty(); }, std::chrono::seconds(60)))
      << OpLines("Search");
  EXPECT_EQ(b_->AskCode("search 2"), -5002);
  ASSERT_EQ(first.wait_for(std::chrono::seconds(180)), std::future_status::ready);
  EXPECT_EQ(first.get(), "0 1009 608 1 " + printer_) << OpLines("Search") << OpLines("NewPrinter");

  // The time of the control PC: its print server does not give it; setting
  // it is refused while this PC is not its registered terminal.
  EXPECT_EQ(a_->AskCode("time " + ctl_ip_ + " 1 0"), -1006);
  EXPECT_NE(a_->AskCode("time " + ctl_ip_ + " 0 1700000000"), 0);
  EXPECT_TRUE(CtlLines("PSC_SetTime").empty());

  // Registered, the printer is saved, polled and found no more.
  ASSERT_EQ(a_->AskCode("register " + printer_), 0) << OpLines("RegisterPrinter");
  const auto saved = Words(a_->Ask("printers 2"));
  ASSERT_EQ(saved.size(), 5u);
  EXPECT_EQ(saved[4], printer_);
  const auto again = Words(b_->Ask("search 2", 120s));
  ASSERT_GE(again.size(), 4u);
  EXPECT_EQ(again[0], "0");
  EXPECT_EQ(again[3], "0");
  // The checkup as a maintenance program runs it; then the printer is
  // polled printable.
  ASSERT_EQ(a_->AskCode("lock " + printer_ + " 0"), 0) << OpLines("Lock");
  ASSERT_EQ(a_->AskCode("checkup " + printer_ + " 0", 300s), 0) << OpLines("Checkup");
  ASSERT_EQ(a_->AskCode("unlock " + printer_ + " 0"), 0) << OpLines("Unlock");
  ASSERT_TRUE(WaitFor([&] {
    a_->Ask("connect " + printer_);
    return a_->Ask("status " + printer_ + " 1003") == "0 1003 4 1 16";
  }, std::chrono::seconds(120))) << OpLines("Polling");

  // The wake-up: one magic packet leaves, and the control PC answers.
  OutgoingUdp capture(*op_, op_dev_);
  ASSERT_TRUE(capture.Open()) << "no packet socket in the namespace";
  auto wake = std::async(std::launch::async, [&] {
    return a_->AskCode("wake " + ctl_ip_ + " 001b2c3d4e5f", 120s);
  });
  const auto packets = capture.Payloads(102, 5s);
  EXPECT_EQ(wake.get(), 0) << OpLines("StartCtrlPC");
  ASSERT_FALSE(packets.empty());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(packets[0][i], 0xFF) << i;
  for (int i = 6; i < 102; ++i) EXPECT_EQ(packets[0][i], kMac[(i - 6) % 6]) << i;

  // Polling a printer that is on, this PC registers as the control PC's
  // terminal: the setting then reaches the print server, which may not set
  // the clock there.
  // The checkup sent this PC's time already: one setting more is traced.
  auto settings = [&] {
    const std::string lines = CtlLines("SetLocalTime");
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
  };
  ASSERT_TRUE(WaitFor([&] { return settings() >= 1; }, std::chrono::seconds(30))) << CtlLines("SetTime");
  const std::size_t before = settings();
  int set = 0;
  EXPECT_TRUE(WaitFor([&] {
    set = a_->AskCode("time " + ctl_ip_ + " 0 1700000000");
    return set != -1000;
  }, std::chrono::seconds(60)));
  EXPECT_EQ(set, -1999);
  EXPECT_TRUE(WaitFor([&] { return settings() == before + 1; }, std::chrono::seconds(30))) << CtlLines("SetTime");
  EXPECT_EQ(a_->AskCode("release"), 0);
  EXPECT_EQ(b_->AskCode("release"), 0);
}

}  // namespace
