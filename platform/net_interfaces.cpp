#include "platform/net_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace zel {

namespace fs = std::filesystem;

namespace {

std::uint64_t SysValue(const std::string& ifname, const char* item) {
  std::ifstream in(fs::path("/sys/class/net") / ifname / item);
  long long v = 0;
  if (!(in >> v) || v < 0) return 0;
  return static_cast<std::uint64_t>(v);
}

std::uint32_t Low32(std::uint64_t v) { return static_cast<std::uint32_t>(v); }

}  // namespace

std::vector<Ipv4Address> Ipv4AddressTable() {
  std::vector<Ipv4Address> rows;
  struct ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return rows;
  for (struct ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    Ipv4Address r;
    r.address = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
    if (a->ifa_netmask) r.mask = reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr;
    if ((a->ifa_flags & IFF_BROADCAST) && a->ifa_broadaddr)
      r.broadcast = reinterpret_cast<const sockaddr_in*>(a->ifa_broadaddr)->sin_addr.s_addr;
    r.index = if_nametoindex(a->ifa_name);
    rows.push_back(r);
  }
  freeifaddrs(list);
  return rows;
}

std::optional<NetInterface> InterfaceByIndex(std::uint32_t index) {
  char name[IF_NAMESIZE] = {};
  if (index == 0 || !if_indextoname(index, name)) return std::nullopt;
  NetInterface n;
  n.name = name;
  n.index = index;

  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return std::nullopt;
  struct ifreq req;
  std::memset(&req, 0, sizeof req);
  std::strncpy(req.ifr_name, name, IF_NAMESIZE - 1);
  unsigned short hw_family = 0;
  if (ioctl(s, SIOCGIFFLAGS, &req) == 0) {
    n.admin_up = req.ifr_flags & IFF_UP;
    n.oper_status = (req.ifr_flags & IFF_UP) && (req.ifr_flags & IFF_RUNNING) ? kIfOperOperational
                                                                              : kIfOperDisconnected;
    if (req.ifr_flags & IFF_LOOPBACK) n.type = kIfTypeLoopback;
  }
  if (ioctl(s, SIOCGIFMTU, &req) == 0) n.mtu = static_cast<std::uint32_t>(req.ifr_mtu);
  if (ioctl(s, SIOCGIFHWADDR, &req) == 0) {
    hw_family = req.ifr_hwaddr.sa_family;
    if (hw_family == ARPHRD_ETHER || hw_family == ARPHRD_IEEE802) {
      auto* b = reinterpret_cast<const std::uint8_t*>(req.ifr_hwaddr.sa_data);
      n.hw_address.assign(b, b + 6);
    }
  }
  ::close(s);

  if (n.type != kIfTypeLoopback && (hw_family == ARPHRD_ETHER || hw_family == ARPHRD_IEEE802)) {
    std::error_code ec;
    n.type = fs::exists(fs::path("/sys/class/net") / name / "wireless", ec) ? kIfTypeWireless
                                                                            : kIfTypeEthernet;
  }
  std::uint64_t mbit = SysValue(name, "speed");
  n.speed_bps = mbit * 1000000 > 0xFFFFFFFFull ? 0xFFFFFFFFu : Low32(mbit * 1000000);
  n.in_octets = SysValue(name, "statistics/rx_bytes");
  n.in_multicast = SysValue(name, "statistics/multicast");
  std::uint64_t rx_packets = SysValue(name, "statistics/rx_packets");
  n.in_unicast = rx_packets > n.in_multicast ? rx_packets - n.in_multicast : 0;
  n.in_discards = SysValue(name, "statistics/rx_dropped");
  n.in_errors = SysValue(name, "statistics/rx_errors");
  n.out_octets = SysValue(name, "statistics/tx_bytes");
  n.out_packets = SysValue(name, "statistics/tx_packets");
  n.out_discards = SysValue(name, "statistics/tx_dropped");
  n.out_errors = SysValue(name, "statistics/tx_errors");
  n.out_queue_length = Low32(SysValue(name, "tx_queue_len"));
  return n;
}

}  // namespace zel
