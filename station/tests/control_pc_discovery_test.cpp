// Control-PC discovery, wake-up and time of the maintenance manager against
// the session peer, in a network namespace of the test's own: a veth pair
// with the default route carries the discovery (looped back to the peer)
// and the wake-up packets, captured at its far end. Skipped where no namespace can
// be made. Waits of ten seconds and more pass at once and are recorded.
#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_utility.h"
#include "common/module_path.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "station/tests/session_peer_fixture.h"

namespace fs = std::filesystem;

namespace {

using namespace stationtest;

constexpr const char* kDummy = "zeld0";
constexpr const char* kFarEnd = "zeld1";
// This PC's address on the veth, from which the discovery leaves.
constexpr std::uint32_t kVethAddress = 0x0A4D0001u;
const std::uint8_t kMac[6] = {0x00, 0x1b, 0x21, 0x3c, 0x4d, 0x5e};

void InstallOption(const char16_t* value) {
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kZELInstallerKey, u"InstallOption",
                             zel::RegValue::String(value)),
            zel::RegResult::Ok);
}

std::uint32_t PrinterOf(const CZELVariant& v, int i) {
  return Get<std::uint32_t>(static_cast<const std::uint8_t*>(v.GetData()) + i * 608, 0);
}

class ControlPcDiscovery : public SessionPeer {
 protected:
  void SetUp() override {
    clock_ = &skip_clock_;
    // Before any thread: the module and the peer live in the namespace.
    if (unshare(CLONE_NEWNET) != 0) GTEST_SKIP() << "no network namespace here: " << std::strerror(errno);
    const std::string setup = std::string("ip link set lo up && ip link add ") + kDummy +
                              " type veth peer name zeld1 && ip addr add 10.77.0.1/24 dev " + kDummy + " && ip link set zeld1 up && " +
                              "ip link set " + kDummy + " up && ip route add default dev " + kDummy;
    if (std::system(setup.c_str()) != 0) GTEST_SKIP() << "the namespace's interfaces cannot be set up with ip";
    capture_ = socket(AF_PACKET, SOCK_DGRAM | SOCK_NONBLOCK, htons(ETH_P_IP));
    ASSERT_GE(capture_, 0) << std::strerror(errno);
    sockaddr_ll at{};
    at.sll_family = AF_PACKET;
    at.sll_protocol = htons(ETH_P_IP);
    at.sll_ifindex = static_cast<int>(if_nametoindex(kFarEnd));
    ASSERT_EQ(bind(capture_, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << std::strerror(errno);
    // A quarter of the probe's 5 seconds: a control PC that quit is soon
    // out of reach.
    ASSERT_TRUE(StationReachableChecks(1250));
    ASSERT_NO_FATAL_FAILURE(SessionPeer::SetUp());
  }
  void TearDown() override {
    if (capture_ >= 0) close(capture_);
    SessionPeer::TearDown();
  }

  // The UDP payloads of 102 bytes that reached the veth's far end so far.
  std::vector<std::vector<std::uint8_t>> WakePackets() {
    std::vector<std::vector<std::uint8_t>> out;
    std::uint8_t buffer[2048];
    for (;;) {
      const ssize_t n = recv(capture_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) break;
      const std::size_t ihl = static_cast<std::size_t>(buffer[0] & 0x0F) * 4;
      if (buffer[9] != IPPROTO_UDP || static_cast<std::size_t>(n) < ihl + 8) continue;
      const std::size_t length = static_cast<std::size_t>(buffer[ihl + 4]) << 8 | buffer[ihl + 5];
      if (length != 8 + 102 || static_cast<std::size_t>(n) < ihl + length) continue;
      out.emplace_back(buffer + ihl + 8, buffer + ihl + length);
    }
    return out;
  }
  static ZELComTargetInfo Target(std::uint32_t ip) {
    ZELComTargetInfo t{};
    t.nIP = ip;
    std::memcpy(t.byMac, kMac, 6);
    return t;
  }

  SkipClock skip_clock_;
  int capture_ = -1;
};

TEST_F(ControlPcDiscovery, ASearchFindsTheControlPcsUnsavedPrintersAndASecondSearchMeanwhileIsRefused) {
  ASSERT_NO_FATAL_FAILURE(InstallOption(u"11"));
  ASSERT_NO_FATAL_FAILURE(Tell("printer 32"));
  CZELVariant found;
  EXPECT_EQ(manager_->SearchNewPrinter(0, &found), -1004);
  auto first = std::async(std::launch::async, [&] { return manager_->SearchNewPrinter(3, &found); });
  ASSERT_TRUE(Expect("discovery " + std::to_string(kVethAddress))) << SessionPeer::Heard();
  ASSERT_TRUE(Expect("sent discovery 0"));
  // While the first waits, neither a second search nor a reachability
  // test runs, and the first one's findings stay.
  CZELVariant second;
  EXPECT_EQ(manager_->SearchNewPrinter(1, &second), -5002);
  EXPECT_EQ(manager_->IsReachableByUDP(kLoopback, kLoopback, 1), -5002);
  ASSERT_EQ(first.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  ASSERT_EQ(first.get(), 0);
  EXPECT_EQ(CountHeard("discovery "), 1u);
  // The saved printer 31 is not listed; printer 32 is, as its 608 bytes.
  ASSERT_EQ(found.GetTag(), 1009u);
  ASSERT_EQ(found.GetDataSize(), 608);
  ASSERT_EQ(found.GetDataCount(), 1);
  EXPECT_EQ(PrinterOf(found, 0), 32u);

  // Registered (which fetches its static information), it is no longer new.
  ASSERT_NO_FATAL_FAILURE(Tell("answer-universal 1"));
  ASSERT_EQ(CZELClientCoreFacade::GetInstance().RegisterPrinter(32), 0);
  EXPECT_EQ(manager_->SearchNewPrinter(1, &found), 0);
  EXPECT_EQ(found.GetDataCount(), 0);
  // The reachability test runs again once the search is over.
  EXPECT_EQ(manager_->IsReachableByUDP(kLoopback, kLoopback, 5), 0);
}

TEST_F(ControlPcDiscovery, NoControlPcAnsweringClearsTheList) {
  ASSERT_NO_FATAL_FAILURE(InstallOption(u"12"));
  ASSERT_NO_FATAL_FAILURE(Quit());
  CZELVariant found;
  const std::uint32_t stale = 7;
  ASSERT_EQ(found.Set(1009, 4, 1, &stale), 0);
  EXPECT_EQ(manager_->SearchCtrlPC(&found, 1), 0);
  EXPECT_EQ(found.GetDataCount(), 0);
}

TEST_F(ControlPcDiscovery, OnASinglePcInstallationTheSearchReadsThePrinterInformationFile) {
  char16_t folder[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetAppDataPath(2, folder), 0);
  const fs::path file = fs::path(zel::ToUtf8(folder)) / "ZELPrinterInfo.ini";
  fs::remove(file);
  CZELVariant found;
  EXPECT_EQ(manager_->SearchNewPrinter(0, &found), 0);
  EXPECT_EQ(found.GetDataCount(), 0);
  EXPECT_EQ(CountHeard("discovery"), 0u);

  ASSERT_NO_FATAL_FAILURE(Tell("printer 32"));
  fs::create_directories(file.parent_path());
  {
    CZELFileUtility f;
    ASSERT_EQ(f.ZEL_SetFilePath(zel::ToUtf16(file.string()).c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW),
              0);
    ASSERT_EQ(f.WriteInt(u"Printer", u"PrinterID", 32), 0);
    ASSERT_EQ(f.WriteString(u"Printer", u"USBPort", u"USB001"), 0);
    ASSERT_EQ(f.WriteBool(u"Printer", u"HasControlPC", true), 0);
    ASSERT_EQ(f.WriteString(u"Printer", u"IPAddress", u"127.0.0.1"), 0);
    for (int i = 0; i < 6; ++i)
      ASSERT_EQ(f.WriteInt(u"Printer", (u"MACAddress" + zel::ToUtf16(std::to_string(i))).c_str(), kMac[i]), 0);
  }
  CZELVariant local;
  ASSERT_EQ(manager_->ReadLocalCtrlPCInfo(&local), 0);
  ASSERT_EQ(local.GetTag(), 1008u);
  ASSERT_EQ(local.GetDataSize(), 172);
  const auto* record = static_cast<const std::uint8_t*>(local.GetData());
  EXPECT_EQ(Get<std::uint32_t>(record, 0), kLoopback);
  EXPECT_EQ(std::vector<std::uint8_t>(record + 4, record + 10), std::vector<std::uint8_t>(kMac, kMac + 6));
  EXPECT_EQ(record[10], 1);
  EXPECT_EQ(Get<std::uint32_t>(record, 140), 32u);
  EXPECT_EQ(Get<std::uint32_t>(record, 144), 0u);
  EXPECT_EQ(Get<char16_t>(record, 12), u'U');

  ASSERT_EQ(manager_->SearchNewPrinter(0, &found), 0);
  ASSERT_EQ(found.GetDataCount(), 1);
  EXPECT_EQ(PrinterOf(found, 0), 32u);
  EXPECT_EQ(CountHeard("discovery"), 0u);
}

TEST_F(ControlPcDiscovery, AWakeUpOfAReachableControlPcAnswersAfterOnePacket) {
  EXPECT_EQ(manager_->StartCtrlPC(nullptr), -1004);
  skip_clock_.Reset();
  const ZELComTargetInfo target = Target(kLoopback);
  EXPECT_EQ(manager_->StartCtrlPC(&target), 0);
  const auto packets = WakePackets();
  ASSERT_EQ(packets.size(), 1u);
  std::vector<std::uint8_t> expected(6, 0xFF);
  for (int i = 0; i < 16; ++i) expected.insert(expected.end(), kMac, kMac + 6);
  EXPECT_EQ(packets[0], expected);
  EXPECT_TRUE(skip_clock_.Skipped().empty());
}

TEST_F(ControlPcDiscovery, AControlPcThatNeverAnswersGetsThirteenPacketsAndTimesOut) {
  ASSERT_NO_FATAL_FAILURE(Quit());
  ASSERT_TRUE(WaitFor([] { return StatusCore_IsReachable(kPrinter) == 0; }, std::chrono::seconds(60)));
  skip_clock_.Reset();
  const ZELComTargetInfo target = Target(kLoopback);
  EXPECT_EQ(manager_->StartCtrlPC(&target), -7011);
  EXPECT_EQ(WakePackets().size(), 13u);
  EXPECT_EQ(skip_clock_.Skipped(), std::vector<long>(13, 20));
  // A control PC the status monitor does not know is not woken.
  const ZELComTargetInfo unknown = Target(0x0A4D0002u);
  EXPECT_NE(manager_->StartCtrlPC(&unknown), 0);
  EXPECT_TRUE(WakePackets().empty());
}

TEST_F(ControlPcDiscovery, TheControlPcsClockIsReadAndSet) {
  ASSERT_NO_FATAL_FAILURE(Tell("clock 1700000000"));
  std::int64_t time = 0;
  ASSERT_EQ(manager_->CtrlPCTime(kLoopback, 1, &time), 0);
  EXPECT_EQ(time, 1700000000);
  time = 1800000000;
  // The control PC takes a clock setting only from a registered operator PC.
  EXPECT_NE(manager_->CtrlPCTime(kLoopback, 0, &time), 0);
  EXPECT_EQ(CountHeard("time 0"), 0u);
  const ZELComTargetInfo target = Target(kLoopback);
  const ZELComClientRecord me{kLoopback};
  ASSERT_EQ(manager_->GetComClient()->ZELCom_CIRegistClient(&target, &me), 0);
  ASSERT_EQ(manager_->CtrlPCTime(kLoopback, 0, &time), 0);
  EXPECT_TRUE(Expect("time 0 1800000000")) << SessionPeer::Heard();
  EXPECT_EQ(manager_->CtrlPCTime(kLoopback, 1, nullptr), -1004);
}

}  // namespace
