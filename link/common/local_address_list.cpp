#include "link/common/local_address_list.h"

#include <arpa/inet.h>

#include "common/errors.h"
#include "common/trace.h"
#include "link/common/zel_com_errors.h"
#include "platform/net_interfaces.h"

namespace {
// Operational states of a connected interface.
constexpr std::uint32_t kIfOperConnected = 4;
}  // namespace

int LocalIPv4AddressList(std::uint32_t* array, int* count) {
  if (!count) {
    ZEL_TRACE_CHECK("io_pCount != NULL", zel::ZELERROR_PARAMETER);
    return zel::ZELERROR_PARAMETER;
  }
  try {
    const int capacity = *count;
    int found = 0;
    for (const zel::Ipv4Address& row : zel::Ipv4AddressTable()) {
      const auto iface = zel::InterfaceByIndex(row.index);
      if (!iface || (iface->oper_status != kIfOperConnected && iface->oper_status != zel::kIfOperOperational))
        continue;
      if (array && found < capacity) array[found] = ntohl(row.address);
      ++found;
    }
    *count = found;
    if (found == 0) {
      ZEL_TRACE_CHECK("0 < nIPCount", ZELERROR_COM_NO_INTERFACE);
      return ZELERROR_COM_NO_INTERFACE;
    }
    return zel::ZELERROR_NO_ERROR;
  } catch (...) {
    return zel::ZELERROR_UNKNOWN;
  }
}
