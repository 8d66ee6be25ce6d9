#include "platform/bidi_port.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/byte_view.h"

namespace zel::bidi_port {

namespace {

bool MakeAddress(const std::string& path, sockaddr_un* addr) {
  *addr = sockaddr_un{};
  addr->sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Milliseconds left until the deadline, rounded up, 0 when passed.
int MsLeft(Clock::time_point deadline) {
  auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms);
}

Status SendAll(int fd, const std::uint8_t* p, std::size_t n, Clock::time_point deadline) {
  while (n > 0) {
    ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w > 0) {
      p += w;
      n -= static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pf{fd, POLLOUT, 0};
      int left = MsLeft(deadline);
      if (left == 0) return Status::kTimeout;
      int r = ::poll(&pf, 1, left);
      if (r < 0 && errno != EINTR) return Status::kFailed;
      continue;
    }
    return (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN) ? Status::kOffline
                                                                        : Status::kFailed;
  }
  return Status::kOk;
}

}  // namespace

std::string SocketPath(const std::string& port) {
  if (port.rfind("unix:", 0) != 0 || port.size() == 5) return {};
  return port.substr(5) + kSocketSuffix;
}

int Connect(const std::string& socket_path, Status* status) {
  Status dummy;
  if (!status) status = &dummy;
  sockaddr_un addr;
  if (!MakeAddress(socket_path, &addr)) {
    *status = Status::kFailed;
    return -1;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *status = Status::kFailed;
    return -1;
  }
  int r;
  do {
    r = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } while (r != 0 && errno == EINTR);
  if (r == 0) {
    *status = Status::kOk;
    return fd;
  }
  int e = errno;
  ::close(fd);
  if (e == EAGAIN || e == EWOULDBLOCK)
    *status = Status::kBusy;  // the printer's backlog is full
  else if (e == ENOENT || e == ECONNREFUSED || e == ENOTDIR)
    *status = Status::kOffline;
  else
    *status = Status::kFailed;
  return -1;
}

int Listen(const std::string& socket_path, int backlog) {
  sockaddr_un addr;
  if (!MakeAddress(socket_path, &addr)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  ::unlink(socket_path.c_str());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::chmod(socket_path.c_str(), 0660) != 0 || ::listen(fd, backlog) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

Clock::time_point DeadlineIn(std::uint32_t ms) {
  return Clock::now() + std::chrono::milliseconds(ms);
}

Status WriteFrame(int fd, const void* data, std::uint32_t size, Clock::time_point deadline) {
  if (size > kMaxFrame || (size && !data)) return Status::kBadFrame;
  FrameHeader h{{static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                 static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)}};
  Status s = SendAll(fd, h.length, sizeof h, deadline);
  if (s != Status::kOk) return s;
  return SendAll(fd, static_cast<const std::uint8_t*>(data), size, deadline);
}

namespace {

constexpr std::size_t kReceive = 65536;  // bytes asked of one receive

// The receive buffer of the thread, made once: a buffer on the stack of
// every wait costs more than the receive (the sanitizers mark it each time).
std::uint8_t* ReceiveBuffer() {
  thread_local const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kReceive]);
  return buffer.get();
}

}  // namespace

bool FrameReader::HasFrame() const {
  return Held() >= sizeof(FrameHeader) && Held() - sizeof(FrameHeader) >= LoadLe32(Front());
}

std::uint32_t FrameReader::FrameSize() const {
  return Held() >= sizeof(FrameHeader) ? LoadLe32(Front()) : 0;
}

void FrameReader::Drop() {
  if (!HasFrame()) return;
  begin_ += sizeof(FrameHeader) + FrameSize();
  if (begin_ == buffer_.size()) {
    buffer_.clear();
    begin_ = 0;
  }
}

Status FrameReader::Wait(int fd, Clock::time_point deadline, int cancel_fd) {
  for (;;) {
    if (HasFrame()) return Status::kOk;
    if (Held() >= sizeof(FrameHeader) && FrameSize() > kMaxFrame) return Status::kBadFrame;
    pollfd pf[2] = {{fd, POLLIN, 0}, {cancel_fd, POLLIN, 0}};
    int r = ::poll(pf, cancel_fd >= 0 ? 2 : 1, MsLeft(deadline));
    if (r < 0) {
      if (errno == EINTR) continue;
      return Status::kFailed;
    }
    if (cancel_fd >= 0 && (pf[1].revents & POLLIN)) return Status::kCancelled;
    if (r == 0) return Status::kTimeout;
    // A closed descriptor is answered at once, again and again.
    if ((pf[0].revents & POLLNVAL) || (cancel_fd >= 0 && (pf[1].revents & POLLNVAL))) return Status::kFailed;
    if (!(pf[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    std::uint8_t* chunk = ReceiveBuffer();
    ssize_t n = ::recv(fd, chunk, kReceive, MSG_DONTWAIT);
    if (n > 0) {
      // Given-out frames before the held bytes go before the buffer grows.
      if (begin_ > 0 && buffer_.size() + static_cast<std::size_t>(n) > buffer_.capacity()) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(begin_));
        begin_ = 0;
      }
      buffer_.insert(buffer_.end(), chunk, chunk + n);
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    return n == 0 || errno == ECONNRESET ? Status::kOffline : Status::kFailed;
  }
}

Status ReadFrame(int fd, FrameReader* reader, std::vector<std::uint8_t>* frame,
                 Clock::time_point deadline) {
  Status s = reader->Wait(fd, deadline);
  if (s != Status::kOk) return s;
  if (frame) frame->assign(reader->FrameData(), reader->FrameData() + reader->FrameSize());
  reader->Drop();
  return Status::kOk;
}

}  // namespace zel::bidi_port
