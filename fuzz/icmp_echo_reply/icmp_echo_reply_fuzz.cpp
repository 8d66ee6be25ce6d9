// Bytes read from an echo socket (another machine's reply, with or without
// its IP header): taken as the reply only when they hold exactly the echo
// of the request's identifier, sequence and payload, and a raw reply's
// time-to-live is the IP header's.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/icmp_echo.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 17;

}  // namespace

// Input: flags byte (bit 0: with IP header), identifier and sequence (big
// endian), payload size (one byte), then the received bytes; the payload
// asked for is 0xAA bytes, as the connection check sends.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6 || size > kMaxInput) return 0;
  const bool raw = (data[0] & 1) != 0;
  const auto id = static_cast<std::uint16_t>(data[1] << 8 | data[2]);
  const auto sequence = static_cast<std::uint16_t>(data[3] << 8 | data[4]);
  const std::size_t payload = data[5];
  const std::vector<std::uint8_t> sent(payload, 0xAA);
  const std::vector<std::uint8_t> bytes(data + 6, data + size);  // exactly as long as received
  int ttl = -1;
  const bool reply =
      zel::IsEchoReplyTo(bytes.data(), bytes.size(), raw, id, sequence, sent.data(), sent.size(), &ttl);
  if (!reply) return 0;
  std::size_t header = 0;
  if (raw) {
    header = static_cast<std::size_t>(bytes[0] & 0x0F) * 4;
    FUZZ_CHECK(header >= 20 && ttl == bytes[8]);
  } else {
    FUZZ_CHECK(ttl == -1);
  }
  FUZZ_CHECK(bytes.size() == header + 8 + payload);
  const std::uint8_t* icmp = bytes.data() + header;
  FUZZ_CHECK(icmp[0] == 0 && icmp[1] == 0);
  FUZZ_CHECK((icmp[4] << 8 | icmp[5]) == id && (icmp[6] << 8 | icmp[7]) == sequence);
  FUZZ_CHECK(payload == 0 || std::memcmp(icmp + 8, sent.data(), payload) == 0);
  return 0;
}
