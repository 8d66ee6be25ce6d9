/*
 * Picks one network adapter and reports its interface and address rows. The MAC and IPv4 getters
 * both start from that pick, and no result is kept here, so each call searches again and follows
 * changes in the network.
 */
#include "common/adapter_info.h"

#include <arpa/inet.h>

#include <cstring>

#include "common/errors.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "platform/net_interfaces.h"
#include "platform/text.h"

namespace {

// Keeps a counter modulo 2^32, as the 32-bit row fields need: 4294967301 becomes 5.
std::uint32_t Low32(std::uint64_t v) { return static_cast<std::uint32_t>(v); }

void FillInterfaceRow(const zel::NetInterface& n, ZELInterfaceRow* row) {
  zel::U16Copy(row->name, 256, zel::ToUtf16(n.name));
  row->index = n.index;
  row->type = n.type;
  row->mtu = n.mtu;
  row->speed = n.speed_bps;
  // A longer hardware address is left out whole: the length stays 0 from the caller's clearing,
  // and the MAC getter then copies nothing.
  if (n.hw_address.size() <= sizeof row->phys_addr) {
    row->phys_addr_len = static_cast<std::uint32_t>(n.hw_address.size());
    std::memcpy(row->phys_addr, n.hw_address.data(), n.hw_address.size());
  }
  row->admin_status = n.admin_up ? 1 : 2;
  row->oper_status = n.oper_status;
  row->in_octets = Low32(n.in_octets);
  row->in_unicast = Low32(n.in_unicast);
  row->in_non_unicast = Low32(n.in_multicast);
  row->in_discards = Low32(n.in_discards);
  row->in_errors = Low32(n.in_errors);
  row->out_octets = Low32(n.out_octets);
  row->out_unicast = Low32(n.out_packets);
  row->out_discards = Low32(n.out_discards);
  row->out_errors = Low32(n.out_errors);
  row->out_queue_length = n.out_queue_length;
  // Cuts at 255 bytes, so the last byte of the cleared field stays 0 as a terminator.
  std::size_t len = n.name.size() < sizeof row->description ? n.name.size() : sizeof row->description - 1;
  std::memcpy(row->description, n.name.data(), len);
  row->description_len = static_cast<std::uint32_t>(len);
}

}  // namespace

ZELAdapterInfo ZELUtilGetLocalAdapterInfo() {
  ZELAdapterInfo info;
  std::memset(&info, 0, sizeof info);
  // Exceptions are not reported: the rows go back as far as they were filled, all 0 if no address
  // had qualified yet.
  try {
    for (const auto& a : zel::Ipv4AddressTable()) {
      auto n = zel::InterfaceByIndex(a.index);
      if (!n || n->type == zel::kIfTypeLoopback) continue;
      if (n->oper_status != 4 && n->oper_status != zel::kIfOperOperational) continue;
      info.address_row.address = a.address;
      info.address_row.index = a.index;
      info.address_row.mask = a.mask;
      info.address_row.broadcast = a.broadcast;
      info.address_row.reassembly_size = 65535;
      info.address_row.type = 1;
      FillInterfaceRow(*n, &info.interface_row);
      break;
    }
  } catch (...) {
  }
  return info;
}

// Success does not mean an address was found: without a 6-byte one the field is left all 0. With
// one, the last two of the 8 bytes stay 0.
int ZELUtilGetLocalMacAddress(std::uint8_t* output) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(output != nullptr, zel::ZELERROR_PARAMETER);
    std::memset(output, 0, 8);
    ZELAdapterInfo info = ZELUtilGetLocalAdapterInfo();
    if (info.interface_row.phys_addr_len == 6) std::memcpy(output, info.interface_row.phys_addr, 6);
    return zel::ZELERROR_NO_ERROR;
  });
}

std::uint32_t ZELUtilGetLocalIPAddress() {
  bool control_pc = false;
  int rc = ZELUtilHasControlPC(control_pc);
  if (rc != zel::ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("ZELUtilHasControlPC(bHasControlPC) == ZELERROR_NO_ERROR", rc);
    return 0;
  }
  // Anything but a control PC gets loopback without a search of the adapters.
  if (!control_pc) return 0x7F000001;
  const std::uint32_t address = ntohl(ZELUtilGetLocalAdapterInfo().address_row.address);
  // A computer without a network serves only itself.
  return address != 0 ? address : 0x7F000001;
}
