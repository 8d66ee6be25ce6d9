#include "platform/rpc_wire.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>

#include "platform/root.h"
#include "platform/text.h"

namespace zel::rpc {

namespace {

int RemainingMs(Deadline deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return 0;
  if (left.count() > 1000 * 60 * 60) return 1000 * 60 * 60;
  return static_cast<int>(left.count());
}

bool WaitReady(int fd, short events, Deadline deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int ms = RemainingMs(deadline);
    int r = ::poll(&p, 1, ms);
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace

bool EndpointPath(std::u16string_view endpoint, std::filesystem::path* out) {
  static constexpr std::u16string_view kPrefix = u"\\pipe\\";
  if (endpoint.size() <= kPrefix.size() || !EqualsNoCase(endpoint.substr(0, kPrefix.size()), kPrefix))
    return false;
  std::u16string_view name = endpoint.substr(kPrefix.size());
  if (name.size() > 200 || name == u"." || name == u"..") return false;
  for (char16_t c : name)
    if (c == u'\\' || c == u'/' || c == 0 || c < 0x20) return false;
  *out = PipeFolder() / ToUtf8(name);
  return true;
}

bool SocketAddressPath(const std::filesystem::path& p, std::string* out, int* dir_fd) {
  *dir_fd = -1;
  const std::size_t cap = sizeof(sockaddr_un::sun_path) - 1;
  std::string s = p.string();
  if (s.size() <= cap) {
    *out = s;
    return true;
  }
  int fd = ::open(p.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string alt = "/proc/self/fd/" + std::to_string(fd) + "/" + p.filename().string();
  if (alt.size() > cap) {
    ::close(fd);
    return false;
  }
  *dir_fd = fd;
  *out = alt;
  return true;
}

bool WriteAll(int fd, const void* p, std::size_t n, Deadline deadline) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  while (n > 0) {
    ssize_t w = ::send(fd, b, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w > 0) {
      b += w;
      n -= static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitReady(fd, POLLOUT, deadline)) return false;
      continue;
    }
    return false;
  }
  return true;
}

std::size_t ReadAll(int fd, void* p, std::size_t n, Deadline deadline) {
  auto* b = static_cast<std::uint8_t*>(p);
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::recv(fd, b + got, n - got, MSG_DONTWAIT);
    if (r > 0) {
      got += static_cast<std::size_t>(r);
      continue;
    }
    if (r == 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitReady(fd, POLLIN, deadline)) break;
      continue;
    }
    break;
  }
  return got;
}

}  // namespace zel::rpc
