#pragma once
// The local network adapter: its interface and address rows, MAC address and
// IPv4 address.
#include <cstddef>
#include <cstdint>

// One network interface, in the layout of the system's interface row.
struct ZELInterfaceRow {
  char16_t name[256];
  std::uint32_t index;
  std::uint32_t type;
  std::uint32_t mtu;
  std::uint32_t speed;            // bits per second
  std::uint32_t phys_addr_len;
  std::uint8_t phys_addr[8];
  std::uint32_t admin_status;     // 1 up, 2 down
  std::uint32_t oper_status;      // 4 connected, 5 operational, 2 disconnected
  std::uint32_t last_change;
  std::uint32_t in_octets;
  std::uint32_t in_unicast;
  std::uint32_t in_non_unicast;
  std::uint32_t in_discards;
  std::uint32_t in_errors;
  std::uint32_t in_unknown_protocols;
  std::uint32_t out_octets;
  std::uint32_t out_unicast;
  std::uint32_t out_non_unicast;
  std::uint32_t out_discards;
  std::uint32_t out_errors;
  std::uint32_t out_queue_length;
  std::uint32_t description_len;
  std::uint8_t description[256];
};
static_assert(sizeof(ZELInterfaceRow) == 860);
static_assert(offsetof(ZELInterfaceRow, index) == 512);
static_assert(offsetof(ZELInterfaceRow, phys_addr) == 532);
static_assert(offsetof(ZELInterfaceRow, admin_status) == 540);
static_assert(offsetof(ZELInterfaceRow, description) == 604);

// One IPv4 address of an interface, in the layout of the system's address row.
struct ZELAddressRow {
  std::uint32_t address;      // network byte order
  std::uint32_t index;
  std::uint32_t mask;         // network byte order
  std::uint32_t broadcast;    // network byte order
  std::uint32_t reassembly_size;
  std::uint16_t unused;
  std::uint16_t type;         // the record's last word: 1 primary address
};
static_assert(sizeof(ZELAddressRow) == 24);

struct ZELAdapterInfo {
  ZELInterfaceRow interface_row;
  ZELAddressRow address_row;
};
static_assert(sizeof(ZELAdapterInfo) == 884);

// The first IPv4 address whose interface is connected or operational, with
// its interface; all 0 when none qualifies. Loopback interfaces are no
// adapters and never qualify.
ZELAdapterInfo ZELUtilGetLocalAdapterInfo();

// Clears the 8-byte field and copies the adapter's 6-byte physical address
// into it. -1004 for null.
int ZELUtilGetLocalMacAddress(std::uint8_t* output);

// The adapter's IPv4 address, first octet most significant; 0x7F000001 when
// this computer is not a control PC, 0 when that cannot be told.
std::uint32_t ZELUtilGetLocalIPAddress();
