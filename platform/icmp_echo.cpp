/*
 * Sends one ICMP echo request and waits for the reply that matches it. IcmpEcho opens a socket for
 * each call, builds the packet with its checksum, sends it and reads until a reply passes
 * IsEchoReplyTo or the deadline is reached. The kind of socket decides two things on the way:
 * where the identifier comes from, and whether received bytes start with an IP header. Calls share
 * nothing but the sequence counter.
 */
#include "platform/icmp_echo.h"

#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace zel {

namespace {

constexpr std::size_t kMaxPayload = 65507;  // an IPv4 datagram's room after both headers

// Owns the descriptor for one echo. The datagram kind is tried first because it needs no root
// rights; fd() stays negative when both kinds are refused, so users test it first.
class EchoSocket {
 public:
  EchoSocket() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd_ < 0) {
      fd_ = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
      raw_ = fd_ >= 0;
    }
  }
  ~EchoSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  EchoSocket(const EchoSocket&) = delete;
  EchoSocket& operator=(const EchoSocket&) = delete;
  int fd() const { return fd_; }
  bool raw() const { return raw_; }

 private:
  int fd_ = -1;
  bool raw_ = false;
};

// The Internet checksum: big-endian 16-bit words are added, carries folded back in, and the result
// inverted. An odd last byte counts as the high half of a word. The bytes 08 00 00 00 00 00 00 01
// add up to 0x0801 and give 0xF7FE. The largest packet has 32758 words, so the 32-bit sum cannot
// overflow.
std::uint16_t Checksum(const std::uint8_t* p, std::size_t n) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < n; i += 2) sum += static_cast<std::uint32_t>(p[i] << 8 | p[i + 1]);
  if (n & 1) sum += static_cast<std::uint32_t>(p[n - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// Atomic, so echoes running at once in several threads take different numbers; after 65535 it goes
// on with 0.
std::atomic<std::uint16_t> g_sequence{1};

}  // namespace

bool IsEchoReplyTo(const std::uint8_t* bytes, std::size_t length, bool with_ip_header, std::uint16_t id,
                   std::uint16_t sequence, const void* data, std::size_t size, int* ttl) {
  if (!bytes) return false;
  const std::uint8_t* icmp = bytes;
  if (with_ip_header) {
    if (length < 20) return false;
    // The low four bits give the header's length in 4-byte words: 0x45 means 5 * 4 = 20 bytes.
    // Options make it longer, so the ICMP part is not at a fixed place.
    const std::size_t header = static_cast<std::size_t>(bytes[0] & 0x0F) * 4;
    if (header < 20 || length < header) return false;
    // Written before the ICMP part is checked, so *ttl may change even when the answer is false.
    if (ttl) *ttl = bytes[8];
    icmp += header;
    length -= header;
  }
  // Only the reply to this request: its kind, numbers and data.
  if (length != 8 + size) return false;
  if (icmp[0] != ICMP_ECHOREPLY || icmp[1] != 0) return false;
  if (Get16(icmp + 4) != id || Get16(icmp + 6) != sequence) return false;
  return size == 0 || std::memcmp(icmp + 8, data, size) == 0;
}

// The temporary socket is closed again at the end of the expression; nothing is sent.
bool IcmpEchoAvailable() { return EchoSocket().fd() >= 0; }

int IcmpEcho(std::uint32_t address, const void* data, std::size_t size, unsigned timeout_ms, IcmpEchoResult* out) {
  if (!out || (size > 0 && !data) || size > kMaxPayload) return 0;
  EchoSocket s;
  if (s.fd() < 0) return 0;
  const int on = 1;
  // A datagram socket delivers no IP header, so the time-to-live has to be asked for as control
  // data.
  if (!s.raw()) ::setsockopt(s.fd(), IPPROTO_IP, IP_RECVTTL, &on, sizeof on);

  // A datagram socket's identifier is its port, which the system sets.
  const std::uint16_t id = s.raw() ? static_cast<std::uint16_t>(::getpid() ^ reinterpret_cast<std::uintptr_t>(&s))
                                   : 0;
  const std::uint16_t sequence = g_sequence.fetch_add(1);
  std::vector<std::uint8_t> packet(8 + size);
  packet[0] = ICMP_ECHO;
  packet[4] = static_cast<std::uint8_t>(id >> 8);
  packet[5] = static_cast<std::uint8_t>(id);
  packet[6] = static_cast<std::uint8_t>(sequence >> 8);
  packet[7] = static_cast<std::uint8_t>(sequence);
  if (size > 0) std::memcpy(packet.data() + 8, data, size);
  // Taken once everything else is filled in and while bytes 2 and 3 are still 0, since the sum
  // covers the whole packet including its own field.
  const std::uint16_t sum = Checksum(packet.data(), packet.size());
  packet[2] = static_cast<std::uint8_t>(sum >> 8);
  packet[3] = static_cast<std::uint8_t>(sum);

  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = address;
  const auto start = std::chrono::steady_clock::now();
  if (::sendto(s.fd(), packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) !=
      static_cast<ssize_t>(packet.size()))
    return 0;
  std::uint16_t expected_id = id;
  // Asked after sending, because the system gives an unbound socket its port only then. The port
  // is in network order and IsEchoReplyTo compares in host order.
  if (!s.raw()) {
    sockaddr_in self{};
    socklen_t length = sizeof self;
    if (::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&self), &length) != 0) return 0;
    expected_id = ntohs(self.sin_port);
  }

  // Room for the largest IPv4 datagram, 65535 bytes with its header.
  std::vector<std::uint8_t> reply(65536);
  // One fixed deadline for the whole wait, so unrelated packets that are skipped below do not
  // extend it.
  const auto limit = start + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= limit) return 0;
    pollfd p{s.fd(), POLLIN, 0};
    // Rounded up: with 0.4 ms left poll waits 1 ms, where 0 would make the loop spin until the
    // deadline.
    const int left = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(limit - now).count());
    const int ready = ::poll(&p, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return 0;
    sockaddr_in from{};
    iovec io{reply.data(), reply.size()};
    alignas(cmsghdr) char control[64];
    msghdr m{};
    m.msg_name = &from;
    m.msg_namelen = sizeof from;
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(s.fd(), &m, 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return 0;
    }
    int ttl = -1;
    if (!s.raw())
      for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
    // A raw socket also receives ICMP messages meant for others, so a mismatch here or below means
    // waiting on, not failing.
    if (from.sin_addr.s_addr != address) continue;
    if (!IsEchoReplyTo(reply.data(), static_cast<std::size_t>(n), s.raw(), expected_id, sequence, data, size, &ttl))
      continue;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    out->round_trip_ms = static_cast<std::uint32_t>(elapsed.count());
    // -1 means that no time-to-live came with the reply; it is reported as 0.
    out->time_to_live = static_cast<std::uint8_t>(ttl < 0 ? 0 : ttl);
    return 1;
  }
}

}  // namespace zel
