// What LinkTcp and LinkUdp take from a peer before any handler runs: the
// 16-byte frame header, then a request, as the TCP text apart from its
// message or as one datagram, and the checks on the message inside it.
// A header reads back the same through Serialize; the message lies within
// what arrived; an accepted message holds its whole variant block.
//   byte 0: bit 0 a datagram, bits 1-2 the check level
//   bytes 1-16: the frame header
//   then, for TCP, the request text up to its NUL and the message after it;
//   for a datagram, the datagram.
#include <cstring>
#include <string>

#include "common/variant.h"
#include "fuzz/fuzz_support.h"
#include "link/common/com_request.h"
#include "link/tcp/frame_header.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 20;

void Header(const std::uint8_t* bytes) {
  const CFrameHeader h = CFrameHeader::Parse(bytes);
  const std::string_view kind = h.Kind();
  FUZZ_CHECK(kind.size() < sizeof h.kind);
  FUZZ_CHECK(kind.empty() || std::memcmp(kind.data(), bytes, kind.size()) == 0);
  std::uint8_t out[kFrameHeaderSize];
  h.Serialize(out);
  const CFrameHeader again = CFrameHeader::Parse(out);
  FUZZ_CHECK(again.Kind() == kind && again.length == h.length);
  FUZZ_CHECK(CFrameHeader::Make(std::string(kind).c_str(), h.length).Kind() == kind);
}

void Request(const char* text, const std::uint8_t* buffer, std::uint32_t length, ZELComCheck level) {
  const CParseRequest request(text, buffer, length);
  const std::uint8_t* message = request.Message();
  const std::uint32_t n = request.MessageLength();
  FUZZ_CHECK(message >= buffer && n <= length &&
             static_cast<std::size_t>(message - buffer) + n == static_cast<std::size_t>(length));
  const std::int32_t command = request.Command();
  const ZELComCommandInfo* info = ZELComFindCommand(command);
  const std::uint32_t tag = info ? info->tag : 0;

  CZELVariant variant;
  std::uint32_t version = 0;
  const int rc = ZELComCheckMessage(n ? message : nullptr, n, level, tag, &variant, &version);
  if (rc != 0) {
    FUZZ_CHECK(rc == -1004 || rc == -7013);
    return;
  }
  FUZZ_CHECK(n >= 12);
  std::uint32_t v = 0;
  std::memcpy(&v, message + 8, 4);
  FUZZ_CHECK(static_cast<std::uint64_t>(v) + 12 <= n);
  if (level == ZELComCheck::kTag) FUZZ_CHECK(variant.GetTag() == tag);
  if (variant.GetTag() == 0 && variant.GetDataCount() == 0) return;
  const int block = variant.GetBlockSize();
  FUZZ_CHECK(block >= 12 && static_cast<std::uint32_t>(block) <= v);
  FUZZ_CHECK(std::memcmp(variant.GetBlock(), message + 12, static_cast<std::size_t>(block)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 + kFrameHeaderSize || size > kMaxInput) return 0;
  const std::uint8_t mode = data[0];
  Header(data + 1);
  const std::uint8_t* rest = data + 1 + kFrameHeaderSize;
  const auto n = static_cast<std::uint32_t>(size - 1 - kFrameHeaderSize);
  const auto level = static_cast<ZELComCheck>((mode >> 1) % 3);
  if (mode & 1) {
    // A copy of its own, so that the sanitizer sees reads past the datagram.
    std::string datagram(reinterpret_cast<const char*>(rest), n);
    Request(nullptr, reinterpret_cast<const std::uint8_t*>(datagram.data()), n, level);
    return 0;
  }
  const void* nul = std::memchr(rest, 0, n);
  const std::size_t text_len = nul ? static_cast<const std::uint8_t*>(nul) - rest : n;
  const std::string text(reinterpret_cast<const char*>(rest), text_len);
  const std::size_t skip = nul ? text_len + 1 : n;
  std::string message(reinterpret_cast<const char*>(rest + skip), n - skip);
  Request(text.c_str(), reinterpret_cast<const std::uint8_t*>(message.data()),
          static_cast<std::uint32_t>(message.size()), level);
  return 0;
}
