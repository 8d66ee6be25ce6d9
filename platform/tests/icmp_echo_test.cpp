// The echo service against this machine's own loopback address, which the
// system answers: sizes from none to the largest, the reply's numbers, and
// requests that cannot go out.
#include "platform/icmp_echo.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(IcmpEcho, TheLoopbackAnswersEverySize) {
  if (!zel::IcmpEchoAvailable()) GTEST_SKIP() << "neither a datagram nor a raw ICMP socket is allowed here";
  // The address is passed in network byte order, hence htonl.
  const std::uint32_t loopback = htonl(INADDR_LOOPBACK);
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{32}, std::size_t{1473}, std::size_t{65500}}) {
    SCOPED_TRACE(size);
    // For size 0 the vector's data() may be null, so a null pointer with no bytes has to be
    // accepted, unlike null with 32 bytes in the next test.
    std::vector<std::uint8_t> data(size, 0xAA);
    zel::IcmpEchoResult r{};
    // Preset above the 5000 ms limit, so the check below fails if the call leaves the field
    // unwritten.
    r.round_trip_ms = 77777;
    ASSERT_EQ(zel::IcmpEcho(loopback, data.data(), data.size(), 5000, &r), 1);
    EXPECT_LT(r.round_trip_ms, 5000u);
    EXPECT_GT(r.time_to_live, 0) << "the loopback's replies carry the system's time-to-live";
  }
}

TEST(IcmpEcho, RequestsThatCannotGoOutFail) {
  const std::uint32_t loopback = htonl(INADDR_LOOPBACK);
  // An IPv4 packet holds at most 65535 bytes; less 20 for the IP header and 8 for ICMP leaves
  // 65507, so this is one too many.
  std::vector<std::uint8_t> data(65508, 0xAA);
  zel::IcmpEchoResult r{};
  EXPECT_EQ(zel::IcmpEcho(loopback, data.data(), data.size(), 1000, &r), 0) << "larger than a datagram";
  EXPECT_EQ(zel::IcmpEcho(loopback, nullptr, 32, 1000, &r), 0) << "no data";
  EXPECT_EQ(zel::IcmpEcho(loopback, data.data(), 32, 1000, nullptr), 0) << "no result";
}

// What an echo socket hands back, judged against the request it answers.
TEST(IcmpEcho, OnlyTheEchoOfTheRequestCountsAsItsReply) {
  const std::vector<std::uint8_t> sent(4, 0xAA);
  // Builds the 8-byte ICMP header, with identifier and sequence high byte first, then n data
  // bytes. The checksum stays zero and "the echo" is still accepted, so the matching does not
  // depend on it.
  const auto icmp = [](std::uint8_t type, std::uint16_t id, std::uint16_t seq, std::uint8_t fill, std::size_t n) {
    std::vector<std::uint8_t> b{type, 0, 0, 0, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id),
                                static_cast<std::uint8_t>(seq >> 8), static_cast<std::uint8_t>(seq)};
    b.insert(b.end(), n, fill);
    return b;
  };
  // ihl counts 4-byte words: 5 gives a 20-byte header, 6 gives 24 with options, and 4 gives 16,
  // below the minimum. The time-to-live sits at byte 8.
  const auto with_ip = [](std::uint8_t ihl, std::uint8_t ttl, std::vector<std::uint8_t> body) {
    std::vector<std::uint8_t> b(static_cast<std::size_t>(ihl) * 4, 0);
    b[0] = static_cast<std::uint8_t>(0x40 | ihl);
    b[8] = ttl;
    b.insert(b.end(), body.begin(), body.end());
    return b;
  };
  // raw tells that the bytes begin with an IP header. For rows that are no reply, the ttl column
  // is not compared.
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool raw;
    bool reply;
    int ttl;
  } cases[] = {
      {"the echo", icmp(0, 7, 9, 0xAA, 4), false, true, -1},
      {"another sequence", icmp(0, 7, 10, 0xAA, 4), false, false, -1},
      {"another identifier", icmp(0, 8, 9, 0xAA, 4), false, false, -1},
      {"a request, not a reply", icmp(8, 7, 9, 0xAA, 4), false, false, -1},
      {"other data", icmp(0, 7, 9, 0x55, 4), false, false, -1},
      {"cut short", icmp(0, 7, 9, 0xAA, 3), false, false, -1},
      {"longer", icmp(0, 7, 9, 0xAA, 5), false, false, -1},
      {"under an IP header", with_ip(5, 64, icmp(0, 7, 9, 0xAA, 4)), true, true, 64},
      {"under an IP header with options", with_ip(6, 1, icmp(0, 7, 9, 0xAA, 4)), true, true, 1},
      {"an IP header too short", with_ip(4, 64, icmp(0, 7, 9, 0xAA, 4)), true, false, 64},
      {"an IP header alone", with_ip(5, 64, {}), true, false, 64},
      {"less than an IP header", std::vector<std::uint8_t>(19, 0x45), true, false, -1},
  };
  for (const auto& c : cases) {
    // Reset for each row: without an IP header there is no time-to-live to read, so an accepted
    // reply must leave -1 standing.
    int ttl = -1;
    EXPECT_EQ(zel::IsEchoReplyTo(c.bytes.data(), c.bytes.size(), c.raw, 7, 9, sent.data(), sent.size(), &ttl), c.reply)
        << c.what;
    if (c.reply) EXPECT_EQ(ttl, c.ttl) << c.what;
  }
  EXPECT_FALSE(zel::IsEchoReplyTo(nullptr, 12, false, 7, 9, sent.data(), sent.size(), nullptr));
}

}  // namespace
