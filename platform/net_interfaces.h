#pragma once
// The local network interfaces and their IPv4 addresses, as the address
// table and interface rows of the system's IP helper give them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zel {

// Interface type numbers (IANA ifType).
inline constexpr std::uint32_t kIfTypeOther = 1;
inline constexpr std::uint32_t kIfTypeEthernet = 6;
inline constexpr std::uint32_t kIfTypeLoopback = 24;
inline constexpr std::uint32_t kIfTypeWireless = 71;

// Operational states of an interface row.
inline constexpr std::uint32_t kIfOperDisconnected = 2;
inline constexpr std::uint32_t kIfOperOperational = 5;

struct NetInterface {
  std::string name;
  std::uint32_t index = 0;
  std::uint32_t type = kIfTypeOther;
  std::uint32_t mtu = 0;
  std::uint32_t speed_bps = 0;
  std::vector<std::uint8_t> hw_address;
  bool admin_up = false;
  std::uint32_t oper_status = kIfOperDisconnected;
  std::uint64_t in_octets = 0, in_unicast = 0, in_multicast = 0, in_discards = 0, in_errors = 0;
  std::uint64_t out_octets = 0, out_packets = 0, out_discards = 0, out_errors = 0;
  std::uint32_t out_queue_length = 0;
};

struct Ipv4Address {
  std::uint32_t address = 0;    // network byte order, as it lies in memory
  std::uint32_t mask = 0;       // network byte order
  std::uint32_t broadcast = 0;  // network byte order
  std::uint32_t index = 0;      // interface index
};

// Every IPv4 address of the computer, in the system's order. Empty when the
// table cannot be read.
std::vector<Ipv4Address> Ipv4AddressTable();

// The interface row of an index; nullopt when there is none.
std::optional<NetInterface> InterfaceByIndex(std::uint32_t index);

}  // namespace zel
