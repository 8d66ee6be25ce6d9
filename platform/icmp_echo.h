#pragma once
// The operating system's ICMP echo ("ping") service: one echo request of a
// given size to an IPv4 address, waiting for its own reply or a time-out,
// without IP options. Over a datagram ICMP socket where the system allows
// it, else a raw one (root or CAP_NET_RAW); with neither no request can go
// out and every echo fails.
#include <cstddef>
#include <cstdint>

namespace zel {

struct IcmpEchoResult {
  std::uint32_t round_trip_ms = 0;
  std::uint8_t time_to_live = 0;  // of the reply's IP header
};

// address: IPv4 in network byte order; data: size bytes sent as the echo's
// payload. 1 when the reply to this very request (same identifier,
// sequence and payload, from the address) came within timeout_ms, with its
// round-trip time and time-to-live; 0 otherwise.
int IcmpEcho(std::uint32_t address, const void* data, std::size_t size, unsigned timeout_ms, IcmpEchoResult* out);

// Whether bytes read from an echo socket are the reply to the request of
// that identifier and sequence with that payload. With the IP header (a raw
// socket's), its time-to-live goes to *ttl (when given).
bool IsEchoReplyTo(const std::uint8_t* bytes, std::size_t length, bool with_ip_header, std::uint16_t id,
                   std::uint16_t sequence, const void* data, std::size_t size, int* ttl);

// Whether an echo socket of either kind can be opened here.
bool IcmpEchoAvailable();

}  // namespace zel
