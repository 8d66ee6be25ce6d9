// The printer port's framing as the spooler and the printer side read it:
// bytes from the other end of a connection, arriving in pieces, split into
// frames {u32 little-endian length; bytes}. The frames given out are those
// of the stream in order, a length above the largest frame is refused as a
// bad frame, and the end of the connection leaves only a partial frame held.
//
// Input: a byte choosing the piece sizes, then the bytes of the stream.
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/bidi_port.h"

namespace bp = zel::bidi_port;

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;

struct Pair {
  int fd[2] = {-1, -1};
  Pair() { FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd) == 0); }
  ~Pair() {
    ::close(fd[0]);
    ::close(fd[1]);
  }
};

std::uint32_t LengthAt(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  const std::size_t piece = 1 + data[0] * 7u;
  const std::uint8_t* stream = data + 1;
  const std::size_t length = size - 1;

  Pair pair;
  bp::FrameReader reader;
  std::size_t sent = 0, taken = 0;  // stream bytes sent, and given out as frames
  bool bad = false;
  // Takes every frame held; false once the stream was refused.
  auto take = [&](bp::Status s) {
    while (s == bp::Status::kOk) {
      FUZZ_CHECK(reader.HasFrame());
      const std::uint32_t n = reader.FrameSize();
      FUZZ_CHECK(n <= bp::kMaxFrame && taken + 4 + n <= sent);
      FUZZ_CHECK(LengthAt(stream + taken) == n);
      FUZZ_CHECK(n == 0 || std::memcmp(reader.FrameData(), stream + taken + 4, n) == 0);
      reader.Drop();
      taken += 4 + n;
      FUZZ_CHECK(reader.Buffered() <= sent - taken);
      s = reader.Wait(pair.fd[0], bp::DeadlineIn(0));
    }
    if (s == bp::Status::kBadFrame) {
      FUZZ_CHECK(taken + 4 <= sent && LengthAt(stream + taken) > bp::kMaxFrame);
      bad = true;
    }
    return s;
  };

  while (sent < length && !bad) {
    const std::size_t n = std::min(piece, length - sent);
    FUZZ_CHECK(::send(pair.fd[1], stream + sent, n, MSG_NOSIGNAL) == static_cast<ssize_t>(n));
    sent += n;
    const bp::Status s = take(reader.Wait(pair.fd[0], bp::DeadlineIn(0)));
    FUZZ_CHECK(s == bp::Status::kTimeout || s == bp::Status::kBadFrame);
  }
  if (bad) return 0;
  ::shutdown(pair.fd[1], SHUT_WR);
  std::vector<std::uint8_t> frame;
  bp::Status s;
  while ((s = bp::ReadFrame(pair.fd[0], &reader, &frame, bp::DeadlineIn(1000))) == bp::Status::kOk) {
    FUZZ_CHECK(taken + 4 + frame.size() <= length && LengthAt(stream + taken) == frame.size());
    FUZZ_CHECK(frame.empty() || std::memcmp(frame.data(), stream + taken + 4, frame.size()) == 0);
    taken += 4 + frame.size();
  }
  if (s == bp::Status::kBadFrame) {
    FUZZ_CHECK(taken + 4 <= length && LengthAt(stream + taken) > bp::kMaxFrame);
    return 0;
  }
  FUZZ_CHECK(s == bp::Status::kOffline);
  // What is left is a partial frame: a partial header or a short body.
  const std::size_t left = length - taken;
  FUZZ_CHECK(reader.Buffered() == left);
  FUZZ_CHECK(left < 4 || LengthAt(stream + taken) > left - 4);
  return 0;
}
