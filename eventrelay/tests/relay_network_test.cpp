// The control PC and an operator PC in network namespaces of the test's
// own: the Wake-on-LAN packet as it leaves the operator PC, and PrintHub
// with EventRelay on a staged installation serving an operator PC's
// discovery, checkup and print data through LinkPeer, LinkHost and the
// transports.
#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/maintenance_parser.h"
#include "common/page_info.h"
#include "common/product.h"
#include "common/variant.h"
#include "emulator/emulator_control.h"
#include "eventrelay/relay_registration.h"
#include "eventrelay/tests/operator_pc.h"
#include "link/common/com_request.h"
#include "link/tcp/tcp_limits.h"
#include "link/common/local_address_list.h"
#include "link/common/tests/netns.h"
#include "link/common/tests/peer_crowd.h"
#include "platform/root.h"
#include "platform/service_host.h"
#include "platform/text.h"
#include "printhub/tests/helper/test_printer.h"
#include "testsupport/child.h"
#include "testsupport/printer_queue.h"
#include "testsupport/staged_root.h"
#include "testsupport/wait_for.h"

namespace fs = std::filesystem;
using linktest::NetNamespace;
using relaytest::OperatorPc;
using relaytest::PeerNotice;
using zel::test::Child;

namespace {

constexpr std::int32_t kPrinter = 1;

std::uint32_t Addr(const char* dotted) {
  in_addr a{};
  ::inet_pton(AF_INET, dotted, &a);
  return ntohl(a.s_addr);
}

bool WaitFor(const std::function<bool()>& cond, std::chrono::seconds limit = std::chrono::seconds(60)) {
  return zel::test::WaitFor(cond, limit);
}

// The control PC (C) and the operator PC (O) on one link.
class TwoComputers : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string tag = linktest::NamespaceTag();
    ctl_ = std::make_unique<NetNamespace>("zelr" + tag + "c");
    if (!ctl_->Made()) GTEST_SKIP() << "this process may not create network namespaces (ip netns add failed)";
    op_ = std::make_unique<NetNamespace>("zelr" + tag + "o");
    ASSERT_TRUE(op_->Made());
    ctl_dev_ = "zrc" + tag;
    op_dev_ = "zro" + tag;
    ASSERT_TRUE(ctl_->Run({"link", "add", ctl_dev_, "type", "veth", "peer", "name", op_dev_, "netns", op_->Name()}));
    ASSERT_TRUE(ctl_->Run({"addr", "add", "10.233.1.1/24", "dev", ctl_dev_}));
    ASSERT_TRUE(op_->Run({"addr", "add", "10.233.1.2/24", "dev", op_dev_}));
    for (auto [ns, dev] : {std::pair{ctl_.get(), ctl_dev_}, std::pair{op_.get(), op_dev_}}) {
      ASSERT_TRUE(ns->Run({"link", "set", dev, "up"}));
      ASSERT_TRUE(ns->Run({"link", "set", "lo", "up"}));
      // Multicast and broadcast leave and are joined through the link.
      ASSERT_TRUE(ns->Run({"route", "add", "default", "dev", dev}));
    }
    for (auto* ns : {ctl_.get(), op_.get()}) {
      bool ready = false;
      for (int i = 0; i < 200 && !ready; ++i) {
        ns->Inside([&] {
          std::uint32_t list[16];
          int count = 16;
          ready = LocalIPv4AddressList(list, &count) == 0 && count == 2;
        });
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      ASSERT_TRUE(ready);
    }
  }

  // Runs f on a thread inside the operator PC's namespace.
  int InOp(const std::function<int()>& f) {
    int rc = -1;
    EXPECT_TRUE(op_->Inside([&] { rc = f(); }));
    return rc;
  }

  std::unique_ptr<NetNamespace> ctl_, op_;
  std::string ctl_dev_, op_dev_;
  const std::uint32_t ctl_ip_ = Addr("10.233.1.1");
  const std::uint32_t op_ip_ = Addr("10.233.1.2");
};

// UDP datagrams that leave through a device, seen on the device itself.
class OutgoingCapture {
 public:
  explicit OutgoingCapture(const std::string& device) {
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
  }
  ~OutgoingCapture() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Open() const { return fd_ >= 0; }

  struct Datagram {
    std::uint8_t eth_dst[6];
    std::uint32_t ip_dst;
    std::uint16_t port;
    std::vector<std::uint8_t> payload;
  };
  // The next outgoing UDP datagram; nullopt after 10 s without one.
  std::optional<Datagram> Next() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::uint8_t> frame(2048);
    while (std::chrono::steady_clock::now() < end) {
      sockaddr_ll from{};
      socklen_t len = sizeof from;
      const ssize_t n = ::recvfrom(fd_, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n <= 0 || from.sll_pkttype != PACKET_OUTGOING) continue;
      if (n < 14 + 20 + 8 || frame[12] != 0x08 || frame[13] != 0x00) continue;
      const std::size_t ihl = static_cast<std::size_t>(frame[14] & 0x0F) * 4;
      if (frame[14 + 9] != IPPROTO_UDP || static_cast<std::size_t>(n) < 14 + ihl + 8) continue;
      Datagram d{};
      std::memcpy(d.eth_dst, frame.data(), 6);
      std::uint32_t dst = 0;
      std::memcpy(&dst, frame.data() + 14 + 16, 4);
      d.ip_dst = ntohl(dst);
      const std::uint8_t* udp = frame.data() + 14 + ihl;
      d.port = static_cast<std::uint16_t>(udp[2] << 8 | udp[3]);
      const std::size_t udp_len = static_cast<std::size_t>(udp[4] << 8 | udp[5]);
      if (udp_len < 8 || 14 + ihl + udp_len > static_cast<std::size_t>(n)) continue;
      d.payload.assign(udp + 8, udp + udp_len);
      return d;
    }
    return std::nullopt;
  }

 private:
  int fd_ = -1;
};

TEST_F(TwoComputers, WakeOnLanPacketLeavesAsOneBroadcastDatagram) {
  zel::test::StagedRoot root;
  const std::uint8_t mac[6] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
  std::unique_ptr<OutgoingCapture> capture;
  std::optional<OutgoingCapture::Datagram> wake, marker;
  ASSERT_TRUE(op_->Inside([&] {
    capture = std::make_unique<OutgoingCapture>(op_dev_);
    if (!capture->Open()) return;
    OperatorPc pc;
    ASSERT_EQ(pc->ZELCom_CIInitialize(nullptr, nullptr), 0);
    // The own computer is not woken: nothing leaves.
    ZELComTargetInfo self{0x7F000001u, {}, {}};
    std::memcpy(self.byMac, mac, 6);
    EXPECT_EQ(pc->ZELCom_CIStartCtrlPC(&self), 0);
    ZELComTargetInfo target{0xFFFFFFFFu, {}, {}};
    std::memcpy(target.byMac, mac, 6);
    EXPECT_EQ(pc->ZELCom_CIStartCtrlPC(&target), 0);
    wake = capture->Next();
    // A marker proves nothing else left in between.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    to.sin_addr.s_addr = htonl(Addr("10.233.1.1"));
    ::sendto(fd, "END", 3, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
    marker = capture->Next();
  }));
  ASSERT_TRUE(capture && capture->Open()) << "no packet socket in the namespace";
  ASSERT_TRUE(wake.has_value());
  EXPECT_EQ(wake->ip_dst, 0xFFFFFFFFu);
  EXPECT_EQ(wake->port, kZELComServerPort);
  for (std::uint8_t b : wake->eth_dst) EXPECT_EQ(b, 0xFF);
  ASSERT_EQ(wake->payload.size(), 102u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(wake->payload[i], 0xFF) << i;
  for (int i = 6; i < 102; ++i) EXPECT_EQ(wake->payload[i], mac[(i - 6) % 6]) << i;
  ASSERT_TRUE(marker.has_value());
  EXPECT_EQ(marker->payload, (std::vector<std::uint8_t>{'E', 'N', 'D'}));
}

// PrintHub and EventRelay run in the control PC's namespace; the operator
// PC's LinkPeer lives in this process, inside its own namespace.
class ControlPcOnTheNetwork : public TwoComputers {
 protected:
  void SetUp() override {
    TwoComputers::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    root_ = std::make_unique<zel::test::StagedRoot>();
    printhub_test::WritePrinterInfo(kPrinter);
    WriteEmulatorModeConfig();
    queue_ = zel::test::CreatePrinterQueue(u"QM-8200 Queue");
    // The printer's start-up lasts longer than a status poll interval: two
    // and a half of them.
    qm_emu::EmulatorControl::ForPrinter(u"QM-8200 Queue").Update([](qm_emu::ControlSettings& s) {
      s.checkup_ms = kServerPollMs * 5 / 2;
    });
    const fs::path controller = root_->InstallFolder() / "Controller";
    // Without the right to set the clock or power the machine off.
    hub_ = InControlPc(controller / "PrintHub");
    ASSERT_TRUE(WaitFor([] { return fs::exists(zel::PipeFolder() / "PrintHubE01"); }));
    relay_ = InControlPc(controller / "EventRelay");
    ASSERT_TRUE(WaitFor([] { return fs::exists(zel::ServicePidFile(eventrelay::kServiceName)); }));

    pc_ = std::make_unique<OperatorPc>();
    ASSERT_EQ(InOp([&] { return pc_->Listen(zel::ToUtf16((root_->path() / "operator").string())); }), 0);
    ASSERT_EQ(InOp([&] { return (*pc_)->ZELCom_CIRegistClient(&target_, &me_); }), 0);
  }
  void TearDown() override {
    for (auto* child : {relay_.get(), hub_.get()})
      if (child) {
        child->Signal(SIGTERM);
        child->Wait();
      }
  }

  std::unique_ptr<Child> InControlPc(const fs::path& program) {
    return std::make_unique<Child>(std::vector<std::string>{
        "ip", "netns", "exec", ctl_->Name(), "setpriv", "--bounding-set=-sys_time,-sys_boot", program.string()});
  }
  static void WriteEmulatorModeConfig() {
    char16_t path[1024] = {};
    ASSERT_EQ(ZELUtilGetModulePath(1, 50, 1, path), 0);
    const fs::path file = zel::ToUtf8(path);
    fs::create_directories(file.parent_path());
    // The print server's status polls and its checkup's looks every half
    // second, a quarter of its 2 seconds.
    std::ofstream(file) << "[PrinterControl]\r\nPrinterEmulatorMode=1\r\nStatusPollInterval=" << kServerPollMs
                        << "\r\n[Maintenance]\r\nEndMonitorPollInterval=" << kServerPollMs << "\r\n";
  }
  static constexpr int kServerPollMs = 500;
  // The printer's status through EventRelay; the first call starts the core.
  std::int32_t Status(std::uint32_t* state) {
    return InOp([&] { return StatusInOp(state); });
  }
  // The same from a thread already inside the operator PC's namespace.
  std::int32_t StatusInOp(std::uint32_t* state) {
    std::vector<std::uint8_t> status(2992, 0);
    const int rc = (*pc_)->ZELCom_CIGetPrinterStatus(&target_, &me_, kPrinter, status.data(), 0);
    if (rc == 0) std::memcpy(state, status.data() + 16, 4);
    return rc;
  }
  // Lock for the checkup, run it, wait for its completion notice, unlock.
  void Checkup() {
    std::uint32_t state = 0;
    ASSERT_TRUE(WaitFor([&] { return Status(&state) == 0; }, std::chrono::seconds(180)));
    ASSERT_EQ(InOp([&] { return (*pc_)->ZELCom_CILock(&target_, &me_, kPrinter, 0); }), 0);
    CZELVariant request;
    const std::int32_t value = 0;
    ASSERT_EQ(request.Set(1, sizeof value, 1, &value), 0);
    ASSERT_EQ(InOp([&] { return (*pc_)->ZELCom_CICheckup(&target_, &me_, kPrinter, &request); }), 0);
    PeerNotice done;
    ASSERT_TRUE(pc_->WaitFor([](const PeerNotice& n) { return n.command == ZELCOM_CMD_NOTIFY_MAINTENANCE; }, &done,
                            std::chrono::seconds(120)));
    ZELMaintenanceHeader header{};
    CZELVariant data;
    ASSERT_EQ(CZELMaintenanceParser().ParseMaintenanceInfo(&done.variant, &header, &data), 0);
    EXPECT_EQ(header.printer_number, kPrinter);
    ASSERT_EQ(header.result, 0);
    ASSERT_EQ(InOp([&] { return (*pc_)->ZELCom_CIUnlock(&target_, &me_, kPrinter, 0); }), 0);
    ASSERT_EQ(Status(&state), 0);
    EXPECT_EQ(state, 0x10u);  // printable
  }

  std::unique_ptr<zel::test::StagedRoot> root_;
  zel::test::StandInPrinter queue_;
  std::unique_ptr<Child> hub_, relay_;
  std::unique_ptr<OperatorPc> pc_;  // made once the staged root is in place
  ZELComTargetInfo target_{Addr("10.233.1.1"), {}, {}};
  ZELComClientRecord me_{Addr("10.233.1.2")};
};

TEST_F(ControlPcOnTheNetwork, MulticastDiscoveryIsAnsweredByThePrintServer) {
  const ZELComTargetInfo group{kZELComDiscoveryGroup, {}, {}};
  ASSERT_EQ(InOp([&] { return (*pc_)->ZELCom_CIDiscoveryServer(&group, &me_); }), 0);
  PeerNotice answer;
  ASSERT_TRUE(pc_->WaitFor([](const PeerNotice& n) { return n.command == ZELCOM_CMD_NOTIFY_DISCOVERY_SERVER; },
                          &answer, std::chrono::seconds(180)));
  ASSERT_EQ(answer.bytes.size(), 172u);
  std::uint32_t ip = 0;
  std::memcpy(&ip, answer.bytes.data(), 4);
  EXPECT_EQ(ip, ctl_ip_);
}

TEST_F(ControlPcOnTheNetwork, CheckedPrinterTakesAProductWithItsPages) {
  // Before the checkup the printer takes no print data.
  std::uint32_t state = 0;
  ASSERT_TRUE(WaitFor([&] { return Status(&state) == 0; }, std::chrono::seconds(180)));
  EXPECT_EQ(InOp([&] { return (*pc_)->ZELCom_CILock(&target_, &me_, kPrinter, 1); }), -8004);
  ASSERT_NO_FATAL_FAILURE(Checkup());

  const std::u16string id = u"NET-0001";
  ASSERT_EQ(InOp([&] { return (*pc_)->ZELCom_CILock(&target_, &me_, kPrinter, 1); }), 0);
  CZELProduct product(false);
  product.SetProductID(id);
  product.SetSenderIP(static_cast<int>(op_ip_));
  product.SetOrderID(42);
  product.SetPaperSize(SZELSize{2154, 1800});
  product.SetResolution(360);
  product.SetPaperKind(-1);
  product.SetPaperSource(127);
  product.SetMagazineID(0);
  SZELProductInfo record{};
  ASSERT_EQ(product.GetProductInfo(record), 0);
  ASSERT_EQ(InOp([&] { return (*pc_)->ZELCom_CISendProductData(&target_, &me_, kPrinter, 0, &record); }), 0);
  const fs::path client = root_->path() / "client";
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE(page);
    const fs::path info = printhub_test::WritePage(client, id, {.page = page, .last = page == 2});
    CZELPageInfo loaded;
    ASSERT_EQ(loaded.LoadPageInfo(zel::ToUtf16(info.string())), 0);
    SZELPageInfo rec{};
    ASSERT_EQ(loaded.GetPageRecord(rec), 0);
    const std::u16string image = zel::ToUtf16(fs::path(info).replace_extension(".img").string());
    ASSERT_EQ(InOp([&] {
                return (*pc_)->ZELCom_CISendPrintData(&target_, &me_, kPrinter, id.c_str(), 0, &rec, 1, image.c_str(),
                                                   0);
              }),
              0);
  }
  // The product file LinkHost stored is in the work folder the print server
  // reads; looked at while the lock holds the product back (once printed,
  // the print server removes it).
  const fs::path work = printhub_test::DataFolder(3) / zel::ToUtf8(id);
  EXPECT_TRUE(WaitFor([&] { return fs::exists(work / (zel::ToUtf8(id) + ".pdct")); }));
  ASSERT_EQ(InOp([&] { return (*pc_)->ZELCom_CIUnlock(&target_, &me_, kPrinter, 1); }), 0);

  // The print job took the product from the queue: its job-start notice
  // reaches the operator PC.
  EXPECT_TRUE(pc_->WaitFor(
      [&](const PeerNotice& n) {
        return n.command == ZELCOM_CMD_NOTIFY_PRINTING && n.kind == 0 && n.product_id == id;
      },
      nullptr, std::chrono::seconds(120)));
  // The printer's status names the product, and both pages count as
  // received (waiting, sent or printed).
  std::vector<std::uint8_t> status(2992, 0);
  EXPECT_TRUE(WaitFor([&] {
    if (InOp([&] { return (*pc_)->ZELCom_CIGetPrinterStatus(&target_, &me_, kPrinter, status.data(), 0); }) != 0)
      return false;
    const std::uint8_t* progress = status.data() + 1568;
    std::int32_t counts[3] = {};
    std::memcpy(counts, progress + 256, sizeof counts);
    return zel::U16Field(reinterpret_cast<const char16_t*>(progress), 64) == id &&
           counts[0] + counts[1] + counts[2] == 2;
  }));
}

// Setting the clock, the shut-down order and cancelling a product reach the
// print server only from a registered terminal; others are refused with
// -1000, which the operator side does not take for a network failure.
TEST_F(ControlPcOnTheNetwork, OnlyARegisteredTerminalChangesTheControlPc) {
  std::uint32_t state = 0;
  ASSERT_TRUE(WaitFor([&] { return Status(&state) == 0; }, std::chrono::seconds(180)));
  auto set_time = [&] {
    std::uint64_t time = 1700000000;
    return InOp([&] { return (*pc_)->ZELCom_CICtrlPCTime(&target_, 0, &time); });
  };
  auto shut_down = [&] {
    CZELVariant order;
    EXPECT_EQ(CZELMaintenanceParser().BuildRequestInfo(kPrinter, 3, 0, nullptr, &order), 0);
    return InOp([&] { return (*pc_)->ZELCom_CISendMaintenanceOrder(&target_, &me_, &order); });
  };
  auto cancel = [&] {
    return InOp([&] {
      return (*pc_)->ZELCom_CICtrlPrintingStatus(&target_, &me_, kPrinter, u"NET-0002", 0, 0, u"");
    });
  };
  // Registered: each reaches the print server, which answers for itself.
  for (const auto& [what, request] : std::vector<std::pair<const char*, std::function<int()>>>{
           {"set the time", set_time}, {"shut down", shut_down}, {"cancel", cancel}}) {
    SCOPED_TRACE(what);
    const int rc = request();
    EXPECT_NE(rc, -1000);
    EXPECT_FALSE(rc <= -7000 && rc >= -7011) << rc;
  }
  auto read_time = [&] {
    std::uint64_t now = 0;
    return InOp([&] { return (*pc_)->ZELCom_CICtrlPCTime(&target_, 1, &now); });
  };
  const int read = read_time();
  EXPECT_NE(read, -1000);

  ASSERT_EQ(InOp([&] { return (*pc_)->ZELCom_CIUnRegistClient(&target_, &me_); }), 0);
  EXPECT_EQ(set_time(), -1000);
  EXPECT_EQ(shut_down(), -1000);
  EXPECT_EQ(cancel(), -1000);
  // Reading the time changes nothing: answered as before.
  EXPECT_EQ(read_time(), read);
}

// A thousand idle, half-header or trickling peers on other hosts of the
// operator PC's network at the relay's port: the median of 20 status
// calls of the operator PC stays within 5 times its median without them,
// taken just before the crowd came (on a shared machine the load of the
// moment weighs on both alike), and none fails. The 20 calls come one
// after another from one thread of the operator PC, as its program makes
// them: a thread started for each call would wait for a processor on a
// busy machine (up to a scheduler tick, several times the call) and time
// that wait as well.
TEST_F(ControlPcOnTheNetwork, AThousandBadPeersAtTheRelaysPortHardlySlowAnOperatorPc) {
  std::uint32_t state = 0;
  ASSERT_TRUE(WaitFor([&] { return Status(&state) == 0; }, std::chrono::seconds(180)));
  constexpr int kHosts = 10;
  for (int h = 0; h < kHosts; ++h)
    ASSERT_TRUE(op_->Run({"addr", "add", "10.233.1." + std::to_string(100 + h) + "/24", "dev", op_dev_}));
  auto median_of_20 = [&] {
    std::vector<double> ms;
    EXPECT_TRUE(op_->Inside([&] {
      for (int i = 0; i < 20; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(StatusInOp(&state), 0);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
      }
    }));
    if (ms.size() < 20) {
      ADD_FAILURE() << "no calls from the operator PC";
      return 0.0;
    }
    std::sort(ms.begin(), ms.end());
    return (ms[9] + ms[10]) / 2;
  };
  median_of_20();  // warm
  const std::pair<const char*, linktest::PeerCrowd::Kind> cases[] = {
      {"idle", linktest::PeerCrowd::kIdle},
      {"half headers", linktest::PeerCrowd::kHalfHeader},
      {"trickling", linktest::PeerCrowd::kTrickling},
  };
  for (const auto& [what, kind] : cases) {
    SCOPED_TRACE(what);
    // The last crowd's connections closed and handled.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double alone = median_of_20();
    RecordProperty(std::string(what) + " alone ms", std::to_string(alone));
    std::unique_ptr<linktest::PeerCrowd> crowd;
    ASSERT_TRUE(op_->Inside([&, kind = kind] {
      crowd = std::make_unique<linktest::PeerCrowd>(Addr("10.233.1.1"), kZELComServerPort, 1000, kind,
                                                    [](int i) { return Addr("10.233.1.100") + i % kHosts; });
    }));
    ASSERT_EQ(crowd->Connected(), 1000u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double beside = median_of_20();
    RecordProperty(std::string(what) + " ms", std::to_string(beside));
    EXPECT_LE(beside, 5 * alone) << "alone " << alone << " ms, beside " << beside << " ms";
  }
}

// A datagram from any address, as a spoofing host sends it: the IPv4 and
// UDP headers made here (no UDP checksum), sent on a raw socket of the
// calling thread's namespace. False when it cannot be sent.
bool SendSpoofed(std::uint32_t from, std::uint32_t to, std::uint16_t port, const std::vector<std::uint8_t>& payload) {
  const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_RAW);
  if (fd < 0) return false;
  std::vector<std::uint8_t> packet(sizeof(iphdr) + sizeof(udphdr) + payload.size());
  iphdr ip{};
  ip.version = 4;
  ip.ihl = 5;
  ip.tot_len = htons(static_cast<std::uint16_t>(packet.size()));
  ip.ttl = 64;
  ip.protocol = IPPROTO_UDP;
  ip.saddr = htonl(from);
  ip.daddr = htonl(to);
  udphdr udp{};
  udp.source = htons(static_cast<std::uint16_t>(kZELComClientPort));
  udp.dest = htons(port);
  udp.len = htons(static_cast<std::uint16_t>(sizeof udp + payload.size()));
  std::memcpy(packet.data(), &ip, sizeof ip);
  std::memcpy(packet.data() + sizeof ip, &udp, sizeof udp);
  std::memcpy(packet.data() + sizeof ip + sizeof udp, payload.data(), payload.size());
  sockaddr_in dst{};
  dst.sin_family = AF_INET;
  dst.sin_addr.s_addr = htonl(to);
  const bool sent = ::sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&dst), sizeof dst) ==
                    static_cast<ssize_t>(packet.size());
  ::close(fd);
  return sent;
}

// A discovery request as LinkPeer sends it, naming the client.
std::vector<std::uint8_t> DiscoveryDatagram(std::uint32_t client) {
  CZELVariant payload;
  const ZELComClientRecord rec{client};
  EXPECT_EQ(payload.Set(ZELCOM_TAG_CLIENT, sizeof rec, 1, &rec), 0);
  std::string text;
  EXPECT_EQ(ZELComBuildRequestText(ZELCOM_CMD_DISCOVERY_SERVER, &text), 0);
  std::vector<std::uint8_t> out;
  EXPECT_EQ(ZELComBuildMessage(ZELCOM_PROTOCOL_UDP, text, kZELComStructureVersion, payload, &out), 0);
  return out;
}

// Discovery datagrams naming a host that accepts the answer's connection
// and never reads, or a host that is gone, sent before each of an operator
// PC's discoveries: the median of 20 answers to the operator PC stays
// within 5 times its median without them (same run), and each comes.
TEST_F(ControlPcOnTheNetwork, DiscoveryAnswersToAnOperatorPcHardlyWaitForABadOrVanishedPeer) {
  // A third computer on a link of its own to the control PC.
  const std::string tag = linktest::NamespaceTag();
  NetNamespace bad("zelr" + tag + "b");
  ASSERT_TRUE(bad.Made());
  const std::string ctl_side = "zbc" + tag, bad_side = "zbb" + tag;
  ASSERT_TRUE(ctl_->Run({"link", "add", ctl_side, "type", "veth", "peer", "name", bad_side, "netns", bad.Name()}));
  ASSERT_TRUE(ctl_->Run({"addr", "add", "10.233.2.1/24", "dev", ctl_side}));
  ASSERT_TRUE(bad.Run({"addr", "add", "10.233.2.2/24", "dev", bad_side}));
  ASSERT_TRUE(ctl_->Run({"link", "set", ctl_side, "up"}));
  ASSERT_TRUE(bad.Run({"link", "set", bad_side, "up"}));
  ASSERT_TRUE(bad.Run({"link", "set", "lo", "up"}));
  // The silent peer: the kernel accepts its connections, nothing reads them.
  int silent = -1;
  ASSERT_TRUE(bad.Inside([&] {
    silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(kZELComClientPort));
    at.sin_addr.s_addr = htonl(Addr("10.233.2.2"));
    if (::bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(silent, 64) != 0) {
      ::close(silent);
      silent = -1;
    }
  }));
  ASSERT_GE(silent, 0);

  const ZELComTargetInfo group{kZELComDiscoveryGroup, {}, {}};
  std::size_t answers = 0;
  auto discover = [&](std::chrono::seconds limit) {
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(InOp([&] { return (*pc_)->ZELCom_CIDiscoveryServer(&group, &me_); }), 0);
    const bool answered = pc_->WaitForCount(ZELCOM_CMD_NOTIFY_DISCOVERY_SERVER, ++answers, limit);
    EXPECT_TRUE(answered) << "answer " << answers;
    if (!answered) answers = pc_->Count(ZELCOM_CMD_NOTIFY_DISCOVERY_SERVER);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  };
  auto median_of_20 = [&](const std::function<void()>& before_each) {
    std::vector<double> ms;
    for (int i = 0; i < 20; ++i) {
      before_each();
      ms.push_back(discover(std::chrono::seconds(30)));
    }
    std::sort(ms.begin(), ms.end());
    return (ms[9] + ms[10]) / 2;
  };
  discover(std::chrono::seconds(180));  // the print server's core starts
  const double alone = median_of_20([] {});
  RecordProperty("alone ms", std::to_string(alone));
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"a peer that never reads", Addr("10.233.2.2")},
      {"a vanished host", Addr("10.233.2.3")},
  };
  for (const auto& [what, host] : cases) {
    SCOPED_TRACE(what);
    const std::vector<std::uint8_t> datagram = DiscoveryDatagram(host);
    const double beside = median_of_20([&, host = host] {
      bool sent = false;
      ASSERT_TRUE(bad.Inside([&] { sent = SendSpoofed(host, Addr("10.233.2.1"), kZELComServerPort, datagram); }));
      ASSERT_TRUE(sent);
    });
    RecordProperty(std::string(what) + " ms", std::to_string(beside));
    EXPECT_LE(beside, 5 * alone) << "alone " << alone << " ms, beside " << beside << " ms";
  }
  // The bad peer did get the answers' connections.
  bool connected = false;
  ASSERT_TRUE(bad.Inside([&] {
    const int fd = ::accept4(silent, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    connected = fd >= 0;
    if (fd >= 0) ::close(fd);
  }));
  EXPECT_TRUE(connected);
  ::close(silent);
}

// Resident memory of a process in bytes; 0 when it cannot be read.
std::uint64_t ResidentBytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  return 0;
}

// A peer that sends a request text, then a message frame of the largest
// size and all its bytes but the last; true when every byte it sent went
// out (the relay holds them), false when the relay refused or closed.
bool StallOneByteShort(std::uint32_t from, std::uint32_t to, std::uint64_t length, int* fd_out) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  *fd_out = fd;
  if (fd < 0) return false;
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in own{};
  own.sin_family = AF_INET;
  own.sin_addr.s_addr = htonl(from);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<std::uint16_t>(kZELComServerPort));
  at.sin_addr.s_addr = htonl(to);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
    return false;
  auto send_all = [&](const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (n > 0) {
      const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
      if (k <= 0) return false;
      p += k;
      n -= static_cast<std::size_t>(k);
    }
    return true;
  };
  const std::string text = "GET /wwwroot/NORVO/Heron/GetPrinterStatus.aspx";
  std::uint8_t h[kFrameHeaderSize];
  CFrameHeader::Make(kFrameString, text.size()).Serialize(h);
  if (!send_all(h, sizeof h) || !send_all(text.data(), text.size())) return false;
  std::uint8_t answer[kFrameHeaderSize + 4];
  std::size_t got = 0;
  while (got < sizeof answer) {
    const ssize_t k = ::recv(fd, answer + got, sizeof answer - got, 0);
    if (k <= 0) return false;
    got += static_cast<std::size_t>(k);
  }
  std::int32_t result = -1;
  std::memcpy(&result, answer + kFrameHeaderSize, 4);
  if (result != 0) return false;
  CFrameHeader::Make(kFrameBinary, length).Serialize(h);
  if (!send_all(h, sizeof h)) return false;
  const std::string block(1u << 20, 'p');
  for (std::uint64_t left = length - 1; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
    if (!send_all(block.data(), n)) return false;
    left -= n;
  }
  return true;
}

// Sixteen peers of their own addresses, each stalled one byte short of the
// largest message at the relay's port: the relay's resident memory, sampled
// while they send, grows by at most the port's bound of unfinished requests
// (with the copies of growing buffers), and an operator PC's status calls
// are still answered.
TEST_F(ControlPcOnTheNetwork, SixteenPeersStalledOneByteShortOfTheLargestMessageRaiseTheRelaysMemoryByItsBound) {
  // The address sanitizer's quarantine keeps freed blocks resident, which
  // the service without it gives back: the relay runs here without one.
  relay_->Signal(SIGTERM);
  relay_->Wait();
  ASSERT_TRUE(WaitFor([] { return !fs::exists(zel::ServicePidFile(eventrelay::kServiceName)); }));
  const char* options = std::getenv("ASAN_OPTIONS");
  const std::string saved = options ? options : "";
  ::setenv("ASAN_OPTIONS", (saved.empty() ? std::string() : saved + ":").append("quarantine_size_mb=0").c_str(), 1);
  relay_ = InControlPc(root_->InstallFolder() / "Controller" / "EventRelay");
  if (options) ::setenv("ASAN_OPTIONS", saved.c_str(), 1); else ::unsetenv("ASAN_OPTIONS");
  ASSERT_TRUE(WaitFor([] { return fs::exists(zel::ServicePidFile(eventrelay::kServiceName)); }));
  std::uint32_t state = 0;
  ASSERT_TRUE(WaitFor([&] { return Status(&state) == 0; }, std::chrono::seconds(180)));
  const pid_t relay = std::stoi(zel::test::ReadFile(zel::ServicePidFile(eventrelay::kServiceName)));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Status(&state), 0);
  const std::uint64_t before = ResidentBytes(relay);
  ASSERT_GT(before, 0u);

  constexpr int kPeers = 16;
  const CTcpLimits limits;
  for (int h = 0; h < kPeers; ++h)
    ASSERT_TRUE(op_->Run({"addr", "add", "10.233.1." + std::to_string(100 + h) + "/24", "dev", op_dev_}));
  std::vector<int> fds(kPeers, -1);
  std::vector<int> stalled(kPeers, 0);
  // The largest resident size while the peers send, sampled.
  std::atomic<bool> sending{true};
  std::uint64_t peak = before;
  std::thread sampler([&] {
    while (sending) {
      peak = std::max(peak, ResidentBytes(relay));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  std::vector<std::thread> peers;
  for (int i = 0; i < kPeers; ++i)
    peers.emplace_back([&, i] {
      op_->Inside([&] {
        stalled[i] = StallOneByteShort(Addr("10.233.1.100") + i, ctl_ip_, limits.max_message, &fds[i]) ? 1 : 0;
      });
    });
  for (auto& t : peers) t.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  sending = false;
  sampler.join();
  const std::uint64_t during = std::max(peak, ResidentBytes(relay));
  EXPECT_EQ(Status(&state), 0);
  RecordProperty("before MiB", std::to_string(before >> 20));
  RecordProperty("during MiB", std::to_string(during >> 20));
  // Two such requests fit the port's bound; the others were refused.
  EXPECT_LE(std::count(stalled.begin(), stalled.end(), 1), 2);
  // A buffer that grows holds its old bytes beside the new ones while they
  // are copied (at most half the bound at once), and the sanitizer's shadow
  // an eighth of what is allocated.
  EXPECT_LE(during - std::min(during, before), limits.pending_bytes_per_port * 3 / 2 + (4u << 20))
      << "before " << (before >> 20) << " MiB, during " << (during >> 20) << " MiB";
  for (int fd : fds)
    if (fd >= 0) ::close(fd);
}

}  // namespace
