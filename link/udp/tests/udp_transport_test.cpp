// The UDP transport: datagrams to a listener over loopback, and broadcast
// and multicast sends from every connected interface address, inside
// network namespaces the test makes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "link/common/zel_com_command.h"
#include "link/common/tests/inheritable_sockets.h"
#include "link/common/tests/recording_sink.h"
#include "link/common/local_address_list.h"
#include "link/common/tests/netns.h"
#include "link/udp/udp_communication.h"

using namespace linktest;
using namespace std::chrono_literals;

namespace {

ZELComEndpoint UdpTo(std::uint32_t address, int port) {
  ZELComEndpoint e{};
  e.nAddress = address;
  e.nProtocol = 17;
  e.nPort = static_cast<std::uint32_t>(port);
  return e;
}

int FreeUdpPort() {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// A plain datagram socket bound to every address and a port, optionally a
// member of a group on one interface address.
int Receiver(int port, std::uint32_t group = 0, std::uint32_t interface_address = 0) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  if (group) {
    ip_mreq m{};
    m.imr_multiaddr.s_addr = htonl(group);
    m.imr_interface.s_addr = htonl(interface_address);
    if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) != 0) {
      ::close(fd);
      return -1;
    }
  }
  return fd;
}

struct Datagram {
  std::uint32_t source;
  std::string bytes;
};

// Datagrams that arrive until one equal to marker (not included); gives up
// after 5 s without one.
std::vector<Datagram> Until(int fd, const std::string& marker) {
  std::vector<Datagram> got;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) {
      ADD_FAILURE() << "no marker";
      return got;
    }
    char buf[2048];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) continue;
    std::string bytes(buf, static_cast<std::size_t>(n));
    if (bytes == marker) return got;
    got.push_back({ntohl(from.sin_addr.s_addr), bytes});
  }
}

void SendPlain(std::uint32_t to, int port, const std::string& bytes) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(to);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::close(fd);
}

std::uint32_t Addr(const char* dotted) { return ntohl(::inet_addr(dotted)); }

class UdpListener : public ::testing::Test {
 protected:
  void SetUp() override {
    udp_.ZELComIFRegistNotify(&sink_);
    ZELComSocketOption options = ZELComDefaultSocketOption(17);
    for (int attempt = 0; attempt < 20; ++attempt) {
      port_ = FreeUdpPort();
      if (udp_.ZELComIFStartListen(port_, &options) == 0) return;
    }
    FAIL() << "no port";
  }
  int Send(const std::string& bytes, std::uint32_t to = kLoopback) {
    const ZELComSocketOption options = ZELComDefaultSocketOption(17);
    return udp_.ZELComIFSendReceive(UdpTo(0, 0), UdpTo(to, port_), "ignored",
                                    reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                    static_cast<std::uint32_t>(bytes.size()), nullptr, nullptr, &options);
  }

  RecordingSink sink_;  // outlives the transport and its listeners
  CUDPCommunication udp_;
  int port_ = 0;
};

TEST_F(UdpListener, DatagramsUpTo1024BytesReachTheSinksWhole) {
  std::string full(1024, '\0');
  for (std::size_t i = 0; i < full.size(); ++i) full[i] = static_cast<char>(i);
  ASSERT_EQ(Send(full), 0);
  ASSERT_EQ(Send(full + "x"), 0);  // one byte too long: dropped
  ASSERT_EQ(Send("DiscoveryServer"), 0);
  ASSERT_TRUE(sink_.WaitUntil([&] { return sink_.CountLocked() == 2; }));
  auto got = sink_.Requests();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(std::string(got[0].data.begin(), got[0].data.end()), full);
  EXPECT_EQ(std::string(got[1].data.begin(), got[1].data.end()), "DiscoveryServer");
  for (const auto& r : got) {
    EXPECT_TRUE(r.text_null);
    EXPECT_FALSE(r.reply_pointers);
    EXPECT_EQ(r.from.nAddress, kLoopback);
    EXPECT_NE(r.from.nPort, 0u);
    EXPECT_EQ(r.to.nAddress, 0u);  // bound to every address
    EXPECT_EQ(r.to.nPort, 0u);
  }
}

TEST_F(UdpListener, NoSocketOfTheListenerOrASenderIsInherited) {
  std::vector<int> inheritable{-1};
  sink_.SetDuring([&] { inheritable = InheritableSockets(); });
  ASSERT_EQ(Send("DiscoveryServer"), 0);
  ASSERT_TRUE(sink_.WaitUntil([&] { return sink_.CountLocked() == 1 && sink_.InsideLocked() == 0; }));
  EXPECT_EQ(inheritable, std::vector<int>{});
  EXPECT_EQ(InheritableSockets(), std::vector<int>{});
}

TEST_F(UdpListener, SinkResultsGoNowhere) {
  sink_.SetResult(-1004);
  ASSERT_EQ(Send("one"), 0);
  ASSERT_EQ(Send("two"), 0);
  ASSERT_TRUE(sink_.WaitUntil([&] { return sink_.CountLocked() == 2; }));
}

TEST_F(UdpListener, ListenersAndWhatUdpDoesNotOffer) {
  const ZELComSocketOption options = ZELComDefaultSocketOption(17);
  EXPECT_EQ(udp_.ZELComIFStartListen(port_, &options), 0);
  CUDPCommunication other;
  EXPECT_EQ(other.ZELComIFStartListen(port_, &options), -7009);
  EXPECT_EQ(other.ZELComIFStopListen(port_), 0);
  EXPECT_EQ(udp_.ZELComIFSendDataAsFile(UdpTo(0, 0), UdpTo(kLoopback, port_), nullptr, 5, nullptr, nullptr), -1006);
  EXPECT_EQ(udp_.ZELComIFSetReceiveFolder(u"/tmp/x/"), -1006);
  int protocol = 0;
  EXPECT_EQ(udp_.ZELComIFGetSuportProtocol(&protocol), 0);
  EXPECT_EQ(protocol, 17);
  // The reply arguments stay as the caller set them.
  std::uint8_t marker = 0;
  std::uint8_t* reply = &marker;
  std::uint32_t size = 77;
  const std::string bytes = "x";
  EXPECT_EQ(udp_.ZELComIFSendReceive(UdpTo(0, 0), UdpTo(kLoopback, port_), nullptr,
                                     reinterpret_cast<const std::uint8_t*>(bytes.data()), 1, &reply, &size, nullptr),
            0);
  EXPECT_EQ(reply, &marker);
  EXPECT_EQ(size, 77u);
  EXPECT_EQ(udp_.ZELComIFStopListen(port_), 0);
  EXPECT_EQ(other.ZELComIFStartListen(port_, &options), 0);
}

TEST_F(UdpListener, ListenerJoinsTheGroup) {
  RecordingSink sink;
  CUDPCommunication member;
  member.ZELComIFRegistNotify(&sink);
  member.SetJoinRetryPause(10ms);
  ZELComSocketOption options = ZELComDefaultSocketOption(17);
  options.bJoinSwitch = 1;
  options.nGroup = kZELComDiscoveryGroup;
  const int port = FreeUdpPort();
  ASSERT_EQ(member.ZELComIFStartListen(port, &options), 0);
  EXPECT_EQ(member.ZELComIFStopListen(port), 0);
}

TEST(LocalAddressList, CountsBeyondCapacity) {
  EXPECT_EQ(LocalIPv4AddressList(nullptr, nullptr), -1004);
  int count = 0;
  const int rc = LocalIPv4AddressList(nullptr, &count);
  if (rc == -1015) GTEST_SKIP() << "no connected interface here";
  ASSERT_EQ(rc, 0);
  ASSERT_GE(count, 1);
  std::vector<std::uint32_t> all(static_cast<std::size_t>(count));
  int again = count;
  ASSERT_EQ(LocalIPv4AddressList(all.data(), &again), 0);
  EXPECT_EQ(again, count);
  EXPECT_NE(std::find(all.begin(), all.end(), kLoopback), all.end());  // loopback is connected
}

// Namespaces: S sends; A and B each sit on one link of S.
class UdpNamespaces : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string tag = linktest::NamespaceTag();
    s_ = std::make_unique<NetNamespace>("zelu" + tag + "s");
    if (!s_->Made()) GTEST_SKIP() << "this process may not create network namespaces (ip netns add failed)";
    a_ = std::make_unique<NetNamespace>("zelu" + tag + "a");
    b_ = std::make_unique<NetNamespace>("zelu" + tag + "b");
    ASSERT_TRUE(a_->Made() && b_->Made());
    const std::string sa = "zs" + tag + "a", as = "za" + tag + "s";
    const std::string sb = "zs" + tag + "b", bs = "zb" + tag + "s";
    ASSERT_TRUE(s_->Run({"link", "add", sa, "type", "veth", "peer", "name", as, "netns", a_->Name()}));
    ASSERT_TRUE(s_->Run({"link", "add", sb, "type", "veth", "peer", "name", bs, "netns", b_->Name()}));
    ASSERT_TRUE(s_->Run({"addr", "add", "10.231.1.1/24", "dev", sa}));
    ASSERT_TRUE(s_->Run({"addr", "add", "10.231.2.1/24", "dev", sb}));
    ASSERT_TRUE(a_->Run({"addr", "add", "10.231.1.2/24", "dev", as}));
    ASSERT_TRUE(b_->Run({"addr", "add", "10.231.2.2/24", "dev", bs}));
    const std::vector<std::pair<NetNamespace*, std::string>> links = {
        {s_.get(), sa}, {s_.get(), sb}, {a_.get(), as}, {b_.get(), bs}};
    for (const auto& [ns, dev] : links) ASSERT_TRUE(ns->Run({"link", "set", dev, "up"}));
    // Receivers take datagrams from sources they have no route back to.
    for (const auto& [ns, dev] : std::vector<std::pair<NetNamespace*, std::string>>{{a_.get(), as}, {b_.get(), bs}})
      ns->Inside([&] {
        for (const std::string& conf : {std::string("all"), dev}) {
          std::ofstream out("/proc/sys/net/ipv4/conf/" + conf + "/rp_filter");
          out << 0;
        }
      });
    for (auto* ns : {s_.get(), a_.get(), b_.get()}) ASSERT_TRUE(ns->Run({"link", "set", "lo", "up"}));
    sa_ = sa;
    // Wait until both links of S are connected.
    bool ready = false;
    for (int i = 0; i < 100 && !ready; ++i) {
      s_->Inside([&] {
        std::uint32_t list[16];
        int count = 16;
        ready = LocalIPv4AddressList(list, &count) == 0 && count == 3;
      });
      if (!ready) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(ready);
    port_ = 33200;  // namespaces of their own: the real port is free
    a_->Inside([&] { fa_ = Receiver(port_, kZELComDiscoveryGroup, Addr("10.231.1.2")); });
    b_->Inside([&] { fb_ = Receiver(port_, kZELComDiscoveryGroup, Addr("10.231.2.2")); });
    s_->Inside([&] { fs_ = Receiver(port_); });
    ASSERT_GE(fa_, 0);
    ASSERT_GE(fb_, 0);
    ASSERT_GE(fs_, 0);
  }
  void TearDown() override {
    for (int fd : {fa_, fb_, fs_})
      if (fd >= 0) ::close(fd);
  }
  int SendFromS(std::uint32_t to, const std::string& bytes, ZELComSocketOption options) {
    int rc = 1;
    EXPECT_TRUE(s_->Inside([&] {
      CUDPCommunication udp;
      rc = udp.ZELComIFSendReceive(UdpTo(0, 0), UdpTo(to, port_), nullptr,
                                   reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   static_cast<std::uint32_t>(bytes.size()), nullptr, nullptr, &options);
    }));
    return rc;
  }
  // What reached A, B and S itself before the markers.
  void Collect(std::vector<Datagram>* a, std::vector<Datagram>* b, std::vector<Datagram>* s) {
    s_->Inside([&] {
      SendPlain(Addr("10.231.1.2"), port_, "END");
      SendPlain(Addr("10.231.2.2"), port_, "END");
      SendPlain(kLoopback, port_, "END");
    });
    *a = Until(fa_, "END");
    *b = Until(fb_, "END");
    *s = Until(fs_, "END");
  }
  static std::multiset<std::uint32_t> Sources(const std::vector<Datagram>& list) {
    std::multiset<std::uint32_t> out;
    for (const auto& d : list) out.insert(d.source);
    return out;
  }

  std::unique_ptr<NetNamespace> s_, a_, b_;
  std::string sa_;
  int port_ = 0;
  int fa_ = -1, fb_ = -1, fs_ = -1;
};

TEST_F(UdpNamespaces, MulticastAndBroadcastLeaveOnceFromEveryInterfaceAddress) {
  struct Case {
    const char* what;
    std::uint32_t to;
    bool broadcast_option;
  };
  const Case cases[] = {
      {"multicast group", kZELComDiscoveryGroup, false},
      {"limited broadcast", 0xFFFFFFFFu, false},
      {"broadcast asked by the caller", kZELComDiscoveryGroup, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZELComSocketOption options = ZELComDefaultSocketOption(17);
    if (c.broadcast_option) {
      options.bBroadcastSwitch = 1;
      options.bBroadcast = 1;
    }
    ASSERT_EQ(SendFromS(c.to, "hello", options), 0);
    std::vector<Datagram> a, b, s;
    Collect(&a, &b, &s);
    EXPECT_EQ(Sources(a), (std::multiset<std::uint32_t>{Addr("10.231.1.1")}));
    EXPECT_EQ(Sources(b), (std::multiset<std::uint32_t>{Addr("10.231.2.1")}));
    for (const auto& d : a) EXPECT_EQ(d.bytes, "hello");
    // Nothing went out from 127.0.0.1.
    EXPECT_EQ(Sources(s).count(kLoopback), 0u);
  }
}

TEST_F(UdpNamespaces, UnicastLeavesOnceUnbound) {
  ASSERT_EQ(SendFromS(Addr("10.231.1.2"), "direct", ZELComDefaultSocketOption(17)), 0);
  std::vector<Datagram> a, b, s;
  Collect(&a, &b, &s);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].source, Addr("10.231.1.1"));
  EXPECT_TRUE(b.empty());
}

TEST_F(UdpNamespaces, AtMostSixteenInterfaceAddresses) {
  // 18 more addresses on S's first link: the table then holds 21 rows.
  for (int i = 1; i <= 18; ++i)
    ASSERT_TRUE(s_->Run({"addr", "add", "10.231.3." + std::to_string(i) + "/32", "dev", sa_}));
  int count = 0;
  s_->Inside([&] { LocalIPv4AddressList(nullptr, &count); });
  ASSERT_EQ(count, 21);
  ASSERT_EQ(SendFromS(kZELComDiscoveryGroup, "many", ZELComDefaultSocketOption(17)), 0);
  std::vector<Datagram> a, b, s;
  Collect(&a, &b, &s);
  // The first 16 rows, less 127.0.0.1: 15 datagrams.
  EXPECT_EQ(a.size() + b.size(), 15u);
}

TEST(UdpNamespace, NoConnectedInterface) {
  NetNamespace ns("zelu" + linktest::NamespaceTag() + "e");
  if (!ns.Made()) GTEST_SKIP() << "this process may not create network namespaces (ip netns add failed)";
  const std::string bytes = "wake";
  int rc = 1;
  auto send = [&] {
    CUDPCommunication udp;
    rc = udp.ZELComIFSendReceive(UdpTo(0, 0), UdpTo(Addr("192.168.1.255"), 9), nullptr,
                                 reinterpret_cast<const std::uint8_t*>(bytes.data()), 4, nullptr, nullptr, nullptr);
  };
  ASSERT_TRUE(ns.Inside(send));  // loopback down: no connected interface
  EXPECT_EQ(rc, -1015);
  ASSERT_TRUE(ns.Run({"link", "set", "lo", "up"}));
  ASSERT_TRUE(ns.Inside(send));  // only 127.0.0.1, which is skipped
  EXPECT_EQ(rc, 0);
}

}  // namespace
