#pragma once
// Basic types of the local RPC run time: status codes, interface identity
// and the limits every message is held to.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zel::rpc {

static_assert(std::endian::native == std::endian::little,
              "the wire format is little-endian and copied as it stands");

using RpcStatus = long;

// Status values (the numbers the system's callers print and compare).
enum : long {
  kRpcOk = 0,
  kRpcAccessDenied = 5,
  kRpcOutOfMemory = 14,
  kRpcInvalidStringBinding = 1700,
  kRpcInvalidBinding = 1702,
  kRpcProtseqNotSupported = 1703,
  kRpcInvalidEndpointFormat = 1706,
  kRpcTypeAlreadyRegistered = 1711,
  kRpcAlreadyListening = 1713,
  kRpcNotListening = 1715,
  kRpcUnknownInterface = 1717,
  kRpcServerUnavailable = 1722,
  kRpcServerTooBusy = 1723,
  kRpcNoCallActive = 1725,
  kRpcCallFailed = 1726,
  kRpcProtocolError = 1728,
  kRpcDuplicateEndpoint = 1740,
  kRpcProcnumOutOfRange = 1745,
  kRpcUnknownAuthnService = 1747,
  kRpcNullRefPointer = 1780,
  kRpcBadStubData = 1783,
};

// Largest request or reply body the run time sends or accepts.
inline constexpr std::uint32_t kRpcMaxMessage = 64u * 1024u * 1024u;

// Raised by client stubs that report a failed call as an exception, as the
// callers of those interfaces expect.
struct RpcException {
  RpcStatus code;
};

struct InterfaceId {
  std::array<std::uint8_t, 16> uuid{};
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
};

// Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" into the 16 bytes in the
// order the text shows them; false on a malformed text.
constexpr bool ParseUuid(std::string_view text, std::array<std::uint8_t, 16>* out) {
  if (text.size() != 36) return false;
  std::size_t k = 0;
  for (std::size_t i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return false;
      ++i;
      continue;
    }
    int v = 0;
    for (int j = 0; j < 2; ++j) {
      char c = text[i + j];
      int d = c >= '0' && c <= '9' ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    (*out)[k++] = static_cast<std::uint8_t>(v);
    i += 2;
  }
  return k == 16;
}

constexpr InterfaceId MakeInterfaceId(std::string_view uuid, std::uint16_t major, std::uint16_t minor) {
  InterfaceId id;
  if (!ParseUuid(uuid, &id.uuid)) throw "malformed interface uuid";
  id.major = major;
  id.minor = minor;
  return id;
}

}  // namespace zel::rpc
