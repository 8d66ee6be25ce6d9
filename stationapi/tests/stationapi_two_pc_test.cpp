// The operator PC's maintenance programs reach the control PC through
// StationApi64 across the two computers: the printer search, the
// registration of a printer found, its checkup, the wake-up and the
// control PC's clock.
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <future>

#include "stationapi/tests/two_pcs.h"

using apitest::ApiClient;
using apitest::kMac;
using apitest::NetNamespace;
using apitest::TwoPcs;
using apitest::Words;
using stationtest::WaitFor;
using namespace std::chrono_literals;

namespace {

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
  // The first payload of the given size that left before the limit passed
  // (none when none did).
  std::vector<std::vector<std::uint8_t>> Payloads(std::size_t size, std::chrono::milliseconds limit) {
    std::vector<std::vector<std::uint8_t>> out;
    const auto end = std::chrono::steady_clock::now() + limit;
    std::vector<std::uint8_t> frame(2048);
    while (out.empty() && std::chrono::steady_clock::now() < end) {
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

  // A second search while one waits its eight seconds for the control PCs'
  // answers (the print server answers once its core has started).
  b_ = std::make_unique<ApiClient>();
  ASSERT_TRUE(b_->Ready());
  ASSERT_EQ(b_->AskCode("init 1"), 0);
  auto first = std::async(std::launch::async, [&] { return a_->Ask("search 8", 180s); });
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
