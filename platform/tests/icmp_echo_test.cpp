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
  const std::uint32_t loopback = htonl(INADDR_LOOPBACK);
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{32}, std::size_t{1473}, std::size_t{65500}}) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> data(size, 0xAA);
    zel::IcmpEchoResult r{};
    r.round_trip_ms = 77777;
    ASSERT_EQ(zel::IcmpEcho(loopback, data.data(), data.size(), 5000, &r), 1);
    EXPECT_LT(r.round_trip_ms, 5000u);
    EXPECT_GT(r.time_to_live, 0) << "the loopback's replies carry the system's time-to-live";
  }
}

TEST(IcmpEcho, RequestsThatCannotGoOutFail) {
  const std::uint32_t loopback = htonl(INADDR_LOOPBACK);
  std::vector<std::uint8_t> data(65508, 0xAA);
  zel::IcmpEchoResult r{};
  EXPECT_EQ(zel::IcmpEcho(loopback, data.data(), data.size(), 1000, &r), 0) << "larger than a datagram";
  EXPECT_EQ(zel::IcmpEcho(loopback, nullptr, 32, 1000, &r), 0) << "no data";
  EXPECT_EQ(zel::IcmpEcho(loopback, data.data(), 32, 1000, nullptr), 0) << "no result";
}

}  // namespace
