#include "link/tcp/tcp_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/error.hpp>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "common/errors.h"
#include "common/trace.h"
#include "link/common/socket_error.h"
#include "link/common/socket_options.h"
#include "link/common/zel_com_errors.h"
#include "link/common/received_file.h"
#include "platform/byte_view.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kLargestCall = 1u << 30;
// Payload bytes of a connection not counted in the pending bytes, and the
// first step of a growing buffer.
constexpr std::uint64_t kUncountedBytes = 64u << 10;

// A receive time-out set longer than a wait's limit by at most this is
// left as it is: it ends that wait this much late at most.
constexpr std::chrono::milliseconds kTimeoutSlack{10};

// A non-blocking socket that moved nothing: each empty pass lasts 5 ms.
void Pace(Clock::time_point start) {
  const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (elapsed < 5.0) std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(5.0 - elapsed)));
}

int Eof() { return ZELComMapSocketError(boost::asio::error::eof); }

}  // namespace

bool CTcpPendingBytes::Take(std::uint32_t address, std::uint64_t bytes) {
  std::lock_guard lk(lock_);
  std::uint64_t& mine = by_address_[address];
  if (total_ + bytes > per_port_ || mine + bytes > per_address_) {
    if (mine == 0) by_address_.erase(address);
    return false;
  }
  total_ += bytes;
  mine += bytes;
  return true;
}

void CTcpPendingBytes::Give(std::uint32_t address, std::uint64_t bytes) {
  std::lock_guard lk(lock_);
  auto it = by_address_.find(address);
  if (it == by_address_.end()) return;
  const std::uint64_t back = std::min(bytes, it->second);
  it->second -= back;
  total_ -= back;
  if (it->second == 0) by_address_.erase(it);
}

CTcpConnection::~CTcpConnection() {
  ReleasePending();
  CloseSocket();
}

void CTcpConnection::CloseSocket() {
  std::lock_guard lk(fd_lock_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  receive_timeout_ = std::chrono::milliseconds(0);
}

void CTcpConnection::ReleasePending() {
  if (pending_ && held_) pending_->Give(pending_address_, held_);
  held_ = 0;
  grown_ = 0;
}

int CTcpConnection::ReadGrowing(std::string* bytes, std::uint64_t count) {
  bytes->clear();
  try {
    while (bytes->size() < count) {
      const std::uint64_t size = bytes->size();
      const std::uint64_t next = std::min<std::uint64_t>(count, std::max<std::uint64_t>(kUncountedBytes, size * 2));
      const std::uint64_t grown = grown_ + (next - size);
      const std::uint64_t counted = grown > kUncountedBytes ? grown - kUncountedBytes : 0;
      if (counted > held_) {
        if (pending_ && !pending_->Take(pending_address_, counted - held_)) {
          ZEL_TRACE_MSG("CTcpConnection::ReadGrowing", "COM$ no room for %llu more bytes of unfinished requests",
                        static_cast<unsigned long long>(counted - held_));
          return zel::ZELERROR_MEMORY;
        }
        held_ = counted;
      }
      grown_ = grown;
      bytes->resize(static_cast<std::size_t>(next));
      const int rc = ReadData(bytes->data() + size, next - size);
      if (rc) return rc;
    }
  } catch (const std::bad_alloc&) {
    ZEL_TRACE_CHECK("pRequest", zel::ZELERROR_MEMORY);
    return zel::ZELERROR_MEMORY;
  }
  return zel::ZELERROR_NO_ERROR;
}

bool CTcpConnection::BeginServing() {
  int expected = kWaiting;
  return phase_.compare_exchange_strong(expected, kServing);
}

void CTcpConnection::EndServing() {
  int expected = kServing;
  phase_.compare_exchange_strong(expected, kWaiting);
}

bool CTcpConnection::Evict() {
  int expected = kWaiting;
  if (!phase_.compare_exchange_strong(expected, kEvicted)) return false;
  // The descriptor stays open for the thread waiting on it; its wait ends.
  std::lock_guard lk(fd_lock_);
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  return true;
}

void CTcpConnection::Cancel() {
  cancelled_ = true;
  // Ends a receive under way; the sending direction stays.
  std::lock_guard lk(fd_lock_);
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RD);
}

void CTcpConnection::SetWaits(std::chrono::milliseconds idle, int cancel_fd) {
  idle_ = idle;
  cancel_fd_ = cancel_fd;
}

int CTcpConnection::Wait(short events, std::chrono::milliseconds limit) {
  pollfd fds[2] = {{fd_, events, 0}, {cancel_fd_, POLLIN, 0}};
  const nfds_t count = cancel_fd_ >= 0 ? 2 : 1;
  if (deadline_ != Clock::time_point::max()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
    if (left.count() <= 0) {
      ZEL_TRACE_MSG("CTcpConnection::Wait", "COM$ the request's time is up");
      return ZELERROR_COM_TIMEOUT;
    }
    if (limit.count() <= 0 || left < limit) limit = left;
  }
  const int timeout = limit.count() > 0 ? static_cast<int>(std::min<long long>(limit.count(), 0x7FFFFFFF)) : -1;
  for (;;) {
    int n = ::poll(fds, count, timeout);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ZELComMapErrno(errno);
    }
    if (n == 0) {
      ZEL_TRACE_MSG("CTcpConnection::Wait", "COM$ no data from the peer for %lld ms",
                    static_cast<long long>(limit.count()));
      return ZELERROR_COM_TIMEOUT;
    }
    if (count == 2 && fds[1].revents) return ZELERROR_COM_OTHER;  // the listener stops
    return zel::ZELERROR_NO_ERROR;
  }
}

int CTcpConnection::Connect(const ZELComSocketOption* options, std::uint32_t address, std::uint32_t port,
                            std::chrono::milliseconds limit) {
  CloseSocket();
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = htonl(address);
  peer.sin_port = htons(static_cast<std::uint16_t>(port));
  // Made close-on-exec at once.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int rc = 0;
  if (fd < 0) {
    rc = ZELComMapErrno(errno);
  } else {
    {
      std::lock_guard lk(fd_lock_);
      fd_ = fd;
    }
    rc = ConnectWithin(&peer, sizeof peer, limit);
  }
  if (rc) {
    ZEL_TRACE_MSG("CTcpConnection::Connect", "COM$ Connect Error (%d)", rc);
    CloseSocket();
    return rc;
  }
  SetPeer(address, port);
  SetNoDelay();
  ApplyOptions(options);
  return zel::ZELERROR_NO_ERROR;
}

int CTcpConnection::ConnectWithin(const void* peer, std::size_t size, std::chrono::milliseconds limit) {
  const auto begin = Clock::now();
  // A blocking connect ends within the socket's send time-out (the sends
  // never block: they are made not to wait).
  if (limit.count() > 0) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(limit.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
    if (::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0) return ZELComMapErrno(errno);
  }
  if (::connect(fd_, static_cast<const sockaddr*>(peer), static_cast<socklen_t>(size)) == 0) return 0;
  if (errno == EINPROGRESS && limit.count() > 0) {
    ZEL_TRACE_MSG("CTcpConnection::Wait", "COM$ no data from the peer for %lld ms",
                  static_cast<long long>(limit.count()));
    return ZELERROR_COM_TIMEOUT;
  }
  if (errno != EINTR) return ZELComMapErrno(errno);
  // Interrupted: the connection goes on being made; awaited for the rest.
  std::chrono::milliseconds left{0};
  if (limit.count() > 0) {
    left = limit - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin);
    if (left.count() <= 0) left = std::chrono::milliseconds(1);
  }
  const int saved_cancel = cancel_fd_;
  cancel_fd_ = -1;
  int rc = Wait(POLLOUT, left);
  cancel_fd_ = saved_cancel;
  int error = 0;
  socklen_t length = sizeof error;
  if (rc == 0 && ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  if (rc == 0 && error != 0) rc = ZELComMapErrno(error);
  return rc;
}

void CTcpConnection::SetNoDelay() {
  // Frames go out as they are written: a side that sends two frames in a
  // row (an answer, then a reply or the final answer) would otherwise wait
  // for the peer's delayed acknowledgement of the first.
  const int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void CTcpConnection::ApplyOptions(const ZELComSocketOption* options, bool keep_alive) {
  if (!options) return;
  const int fd = fd_;
  ZELComApplyIoMode(fd, *options);
  non_blocking_ = options->bIoModeSwitch && options->bNonBlocking;
  ZELComApplyBuffers(fd, *options);
  if (keep_alive) ZELComApplyKeepAlive(fd, *options);
}

int CTcpConnection::ReadHeader(CFrameHeader* header) {
  std::uint8_t bytes[kFrameHeaderSize];
  int rc = ReadData(bytes, sizeof bytes);
  if (rc == 0) {
    *header = CFrameHeader::Parse(bytes);
    if (!header->IsKnown()) {
      ZEL_TRACE_CHECK(
          "out_stHeader.IsBinary() || out_stHeader.IsFile() || out_stHeader.IsResult() || out_stHeader.IsString()",
          zel::ZELERROR_BAD_FRAME);
      rc = zel::ZELERROR_BAD_FRAME;
    }
  }
  if (rc && !Silent()) ZEL_TRACE_MSG("CTcpConnection::ReadHeader", "COM$ ReadHeader Error (%d)", rc);
  return rc;
}

int CTcpConnection::WriteHeader(const char* kind, std::uint64_t length) {
  if (!kind) return zel::ZELERROR_PARAMETER;
  std::uint8_t bytes[kFrameHeaderSize];
  CFrameHeader::Make(kind, length).Serialize(bytes);
  // A payload follows in the same segment.
  return WriteBytes(bytes, sizeof bytes, length > 0);
}

bool CTcpConnection::BoundReceive(std::chrono::milliseconds limit) {
  // Kept while it ends a wait little after its limit, and not so early
  // that waits wake often for nothing.
  if (receive_timeout_.count() > 0 && receive_timeout_ <= limit + kTimeoutSlack && receive_timeout_ * 32 >= limit)
    return true;
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(limit.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
  if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return false;
  receive_timeout_ = limit;
  return true;
}

int CTcpConnection::ReceiveSome(void* buffer, std::size_t want, std::chrono::milliseconds limit, std::size_t* got) {
  *got = 0;
  const auto begin = Clock::now();
  const auto idle_end = limit.count() > 0 ? begin + limit : Clock::time_point::max();
  for (;;) {
    if (cancelled_) return ZELERROR_COM_OTHER;  // the listener stops
    const auto start = Clock::now();
    const auto end = std::min(idle_end, deadline_);
    if (end != Clock::time_point::max()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - start);
      if (left.count() <= 0) {
        if (end == deadline_)
          ZEL_TRACE_MSG("CTcpConnection::Wait", "COM$ the request's time is up");
        else
          ZEL_TRACE_MSG("CTcpConnection::Wait", "COM$ no data from the peer for %lld ms",
                        static_cast<long long>(limit.count()));
        return ZELERROR_COM_TIMEOUT;
      }
      // Without a receive time-out the wait is a poll.
      if (!non_blocking_ && !BoundReceive(left)) {
        const int rc = Wait(POLLIN, left);
        if (rc) return rc;
      }
    }
    const ssize_t n = ::recv(fd_, buffer, want, 0);
    if (n >= 0) {
      *got = static_cast<std::size_t>(n);
      if (n == 0 && cancelled_) return ZELERROR_COM_OTHER;
      return zel::ZELERROR_NO_ERROR;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return ZELComMapErrno(errno);
    // The time-out passed (checked above), or a non-blocking socket had
    // nothing yet.
    if (non_blocking_) Pace(start);
  }
}

int CTcpConnection::ReadData(void* buffer, std::uint64_t count) {
  if (!buffer) return zel::ZELERROR_PARAMETER;
  auto* p = static_cast<std::uint8_t*>(buffer);
  std::uint64_t done = 0;
  int rc = 0;
  while (done < count) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, kLargestCall));
    std::size_t n = 0;
    rc = ReceiveSome(p + done, want, idle_, &n);
    if (rc) break;
    if (n == 0) {
      if (!heard_) ended_unheard_ = true;
      rc = Silent() ? static_cast<int>(ZELERROR_COM_OTHER) : Eof();
      break;
    }
    done += n;
    heard_ = true;
  }
  if (rc && !Silent()) ZEL_TRACE_MSG("CTcpConnection::ReadData", "COM$ ReadData Error (%d)", rc);
  return rc;
}

int CTcpConnection::WriteData(const void* buffer, std::uint64_t count) {
  if (!buffer) return zel::ZELERROR_PARAMETER;
  return WriteBytes(buffer, count, false);
}

int CTcpConnection::WriteBytes(const void* buffer, std::uint64_t count, bool more) {
  return WriteBytes(nullptr, 0, buffer, count, more);
}

int CTcpConnection::WriteFrame(const char* kind, const void* data, std::uint64_t size) {
  if (!kind || (size && !data)) return zel::ZELERROR_PARAMETER;
  std::uint8_t header[kFrameHeaderSize];
  CFrameHeader::Make(kind, size).Serialize(header);
  return WriteBytes(header, sizeof header, data, size, false);
}

// The head (a frame's header) and the payload go out in the same calls, so
// a small frame costs one system call.
int CTcpConnection::WriteBytes(const std::uint8_t* head, std::size_t head_size, const void* buffer,
                               std::uint64_t count, bool more) {
  const auto begin = Clock::now();
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  const int flags = MSG_DONTWAIT | MSG_NOSIGNAL | (more ? MSG_MORE : 0);
  const std::uint64_t total = head_size + count;
  std::uint64_t done = 0;
  std::uint32_t calls = 0;
  int rc = 0;
  bool wait_first = false;  // the last send filled the socket's buffer
  while (done < total) {
    const auto start = Clock::now();
    if (wait_first && !non_blocking_ && (rc = Wait(POLLOUT, idle_)) != 0) break;
    wait_first = false;
    iovec parts[2];
    std::size_t n_parts = 0;
    std::size_t want = 0;
    if (done < head_size) {
      parts[n_parts++] = {const_cast<std::uint8_t*>(head + done), static_cast<std::size_t>(head_size - done)};
      want += head_size - done;
    }
    const std::uint64_t from = done > head_size ? done - head_size : 0;
    if (from < count) {
      const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count - from, kLargestCall));
      parts[n_parts++] = {const_cast<std::uint8_t*>(p + from), chunk};
      want += chunk;
    }
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = n_parts;
    const ssize_t n = ::sendmsg(fd_, &message, flags);
    ++calls;
    if (n >= 0) {
      done += static_cast<std::uint64_t>(n);
      wait_first = static_cast<std::size_t>(n) < want;
    } else if (errno == EINTR) {
    } else if (errno == EAGAIN) {
      if (non_blocking_)
        Pace(start);
      else if ((rc = Wait(POLLOUT, idle_)) != 0)
        break;
    } else {
      rc = ZELComMapErrno(errno);
      break;
    }
  }
  if (rc) ZEL_TRACE_MSG("CTcpConnection::WriteData", "COM$ WriteData Error (%d)", rc);
  if (count > kFileReceiveBuffer)
    ZEL_TRACE_MSG("CTcpConnection::WriteData", "COM$ Function Time %.4f(ms) | Send Count %u Size %llu(byte)",
                  std::chrono::duration<double, std::milli>(Clock::now() - begin).count(), calls,
                  static_cast<unsigned long long>(count));
  return rc;
}

int CTcpConnection::ReadResult(std::int32_t* result) {
  CFrameHeader header;
  int rc = ReadHeader(&header);
  if (rc == 0 && !header.IsResult()) {
    ZEL_TRACE_CHECK("stHeader.IsResult()", zel::ZELERROR_BAD_FRAME);
    rc = zel::ZELERROR_BAD_FRAME;
  }
  std::uint8_t bytes[4];
  if (rc == 0) rc = ReadData(bytes, sizeof bytes);
  if (rc == 0) *result = static_cast<std::int32_t>(zel::LoadLe32(bytes));
  if (rc) ZEL_TRACE_MSG("CTcpConnection::ReadResult", "COM$ ReadResult Error (%d)", rc);
  return rc;
}

int CTcpConnection::WriteResult(std::int32_t result) {
  std::uint8_t bytes[4];
  zel::StoreLe32(bytes, static_cast<std::uint32_t>(result));
  int rc = WriteFrame(kFrameResult, bytes, sizeof bytes);
  if (rc) ZEL_TRACE_MSG("CTcpConnection::WriteResult", "COM$ WriteResult Error (%d)", rc);
  return rc;
}

int CTcpConnection::ReadDataToFile(const std::filesystem::path& path, std::uint64_t count) {
  TraceFormatA(512, "%s %s(%d): %s %s COM$ FileName = %s     Size = %llu\n", "[ZEL]", "tcp_connection.cpp",
               __LINE__, "CTcpConnection::ReadDataToFile", "in: ", path.c_str(),
               static_cast<unsigned long long>(count));
  if (path.empty()) return zel::ZELERROR_PARAMETER;
  const auto begin = Clock::now();
  CReceivedFile file;
  int rc = file.Open(path);
  if (rc) {
    ZEL_TRACE_CHECK("oStream.is_open()", rc);
    return rc;
  }
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kFileReceiveBuffer]);
  if (!buffer) {
    ZEL_TRACE_CHECK("pBuffer", zel::ZELERROR_MEMORY);
    return zel::ZELERROR_MEMORY;
  }
  std::uint64_t done = 0;
  std::uint32_t receives = 0, writes = 0;
  while (done < count) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, kFileReceiveBuffer));
    std::size_t n = 0;
    rc = ReceiveSome(buffer.get(), want, idle_, &n);
    ++receives;
    if (rc) break;
    if (n == 0) {
      rc = Eof();
      break;
    }
    ++writes;
    if (!file.Write(buffer.get(), n)) {
      rc = ZELERROR_COM_FILE_OPEN;
      break;
    }
    done += n;
  }
  ZEL_TRACE_MSG("CTcpConnection::ReadDataToFile",
                "COM$ Function Time %.4f(ms) | Recv Count %u | Write Count %u Size %llu(byte)",
                std::chrono::duration<double, std::milli>(Clock::now() - begin).count(), receives, writes,
                static_cast<unsigned long long>(done));
  if (rc == 0) rc = file.Commit();
  if (rc) {
    file.Discard();
    ZEL_TRACE_MSG("CTcpConnection::ReadDataToFile", "COM$ ReadDataToFile Error (%d)", rc);
  }
  return rc;
}

int CTcpConnection::Close() {
  if (fd_ < 0) return zel::ZELERROR_NO_ERROR;
  const int fd = fd_;
  int rc = 0;
  if (::shutdown(fd, SHUT_WR) != 0 && errno != ENOTCONN) rc = ZELComMapErrno(errno);
  // Wait for the peer's end (or its next bytes, which are dropped).
  bool peer_ended = false;
  if (rc == 0 && close_wait_.count() > 0) {
    char scratch[1000];
    std::size_t n = 0;
    const int got = ReceiveSome(scratch, sizeof scratch, close_wait_, &n);
    peer_ended = got == 0 && n == 0;
    if (got != 0 && got != ZELERROR_COM_TIMEOUT && !(got == ZELERROR_COM_OTHER && cancelled_)) {
      rc = got;
      ZEL_TRACE_MSG("CTcpConnection::Close", "COM$ read Error (%d)", rc);
    }
  }
  // Both directions ended already once the peer's end came.
  if (!peer_ended && ::shutdown(fd, SHUT_RDWR) != 0 && errno != ENOTCONN && rc == 0) rc = ZELComMapErrno(errno);
  std::lock_guard lk(fd_lock_);
  if (::close(fd_) != 0 && rc == 0) rc = ZELComMapErrno(errno);
  fd_ = -1;
  receive_timeout_ = std::chrono::milliseconds(0);
  return rc;
}

int CTcpConnection::SendText(std::string_view text) {
  int rc = WriteFrame(kFrameString, text.data(), text.size());
  return Answered(rc);
}

int CTcpConnection::SendBinary(const void* data, std::uint64_t size) {
  int rc = data ? WriteFrame(kFrameBinary, data, size) : static_cast<int>(zel::ZELERROR_PARAMETER);
  return Answered(rc);
}

int CTcpConnection::SendFile(const void* data, std::uint64_t size) {
  int rc = data ? WriteFrame(kFrameFile, data, size) : static_cast<int>(zel::ZELERROR_PARAMETER);
  return Answered(rc);
}

int CTcpConnection::Answered(int rc) {
  std::int32_t answer = 0;
  if (rc == 0) rc = ReadResult(&answer);
  if (rc == 0) rc = answer;
  if (rc) ZEL_TRACE_WORD("ZELERROR_NO_ERROR == nResult", "bail");
  return rc;
}

int CTcpConnection::ReceiveText(std::string* text) {
  CFrameHeader header;
  int rc = ReadHeader(&header);
  if (rc == 0 && !header.IsString()) {
    ZEL_TRACE_CHECK("stHeader.IsString()", zel::ZELERROR_BAD_FRAME);
    rc = zel::ZELERROR_BAD_FRAME;
  }
  if (rc == 0 && header.length > message_limit_) {
    ZEL_TRACE_MSG("CTcpConnection::ReceiveText", "COM$ frame of %llu bytes refused",
                  static_cast<unsigned long long>(header.length));
    rc = zel::ZELERROR_BAD_FRAME;
  }
  if (rc == 0) {
    std::string bytes;
    rc = ReadGrowing(&bytes, header.length);
    if (rc == 0) text->assign(bytes.c_str());
  }
  if (rc && Silent()) return rc;  // nobody to answer
  const int answer = WriteResult(rc);
  if (rc == 0) rc = answer;
  return rc;
}

int CTcpConnection::ReceiveBinary(void* buffer, std::uint64_t count) {
  int rc = ReadData(buffer, count);
  if (rc && Silent()) return rc;  // nobody to answer
  const int answer = WriteResult(rc);
  if (rc == 0) rc = answer;
  return rc;
}

void CTcpConnection::SetPeer(std::uint32_t address, std::uint32_t port) {
  peer_address_ = address;
  peer_port_ = port;
  peer_known_ = true;
}

namespace {

// IPv4 address and port of a socket's local or peer end; false otherwise.
bool EndOf(int fd, bool local, std::uint32_t* address, std::uint32_t* port) {
  sockaddr_in a{};
  socklen_t size = sizeof a;
  const int rc = local ? ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size)
                       : ::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &size);
  if (rc != 0 || a.sin_family != AF_INET) return false;
  *address = ntohl(a.sin_addr.s_addr);
  *port = ntohs(a.sin_port);
  return true;
}

}  // namespace

std::uint32_t CTcpConnection::PeerAddress() const {
  if (peer_known_) return peer_address_;
  std::uint32_t address = 0, port = 0;
  return EndOf(fd_, false, &address, &port) ? address : 0;
}

std::uint32_t CTcpConnection::PeerPort() const {
  if (peer_known_) return peer_port_;
  std::uint32_t address = 0, port = 0;
  return EndOf(fd_, false, &address, &port) ? port : 0;
}

std::uint32_t CTcpConnection::LocalAddress() const {
  std::uint32_t address = 0, port = 0;
  return EndOf(fd_, true, &address, &port) ? address : 0;
}
