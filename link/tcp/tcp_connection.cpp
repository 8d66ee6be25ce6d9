#include "link/tcp/tcp_connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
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

CTcpConnection::CTcpConnection(boost::asio::io_context& io) : socket_(io) {}

CTcpConnection::CTcpConnection(boost::asio::ip::tcp::socket socket) : socket_(std::move(socket)) {}

CTcpConnection::~CTcpConnection() {
  ReleasePending();
  boost::system::error_code ec;
  socket_.close(ec);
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
  ::shutdown(socket_.native_handle(), SHUT_RDWR);
  return true;
}

void CTcpConnection::SetWaits(std::chrono::milliseconds idle, int cancel_fd) {
  idle_ = idle;
  cancel_fd_ = cancel_fd;
}

int CTcpConnection::Wait(short events, std::chrono::milliseconds limit) {
  pollfd fds[2] = {{socket_.native_handle(), events, 0}, {cancel_fd_, POLLIN, 0}};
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
  const boost::asio::ip::tcp::endpoint peer(boost::asio::ip::address_v4(address),
                                            static_cast<unsigned short>(port));
  boost::system::error_code ec;
  socket_.close(ec);
  // Made close-on-exec, and for a limited wait non-blocking, at once.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (limit.count() > 0 ? SOCK_NONBLOCK : 0), 0);
  int rc = 0;
  if (fd < 0) {
    rc = ZELComMapErrno(errno);
  } else {
    socket_.assign(peer.protocol(), fd, ec);
    if (ec) {
      ::close(fd);
      rc = ZELComMapSocketError(ec);
    } else {
      rc = ConnectWithin(peer, limit);
    }
  }
  if (rc) {
    ZEL_TRACE_MSG("CTcpConnection::Connect", "COM$ Connect Error (%d)", rc);
    socket_.close(ec);
    return rc;
  }
  SetPeer(address, port);
  SetNoDelay();
  ApplyOptions(options);
  return zel::ZELERROR_NO_ERROR;
}

int CTcpConnection::ConnectWithin(const boost::asio::ip::tcp::endpoint& peer, std::chrono::milliseconds limit) {
  boost::system::error_code ec;
  if (limit.count() <= 0) {
    socket_.connect(peer, ec);
    return ec ? ZELComMapSocketError(ec) : 0;
  }
  // Started without blocking (the socket was made so), then awaited for at
  // most the limit.
  const int fd = socket_.native_handle();
  int rc = 0;
  if (::connect(fd, peer.data(), static_cast<socklen_t>(peer.size())) != 0) {
    if (errno != EINPROGRESS && errno != EINTR) {
      rc = ZELComMapErrno(errno);
    } else {
      const int saved_cancel = cancel_fd_;
      cancel_fd_ = -1;
      rc = Wait(POLLOUT, limit);
      cancel_fd_ = saved_cancel;
      int error = 0;
      socklen_t size = sizeof error;
      if (rc == 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
      if (rc == 0 && error != 0) rc = ZELComMapErrno(error);
    }
  }
  // Back to blocking: a socket's only status flags are these two.
  if (::fcntl(fd, F_SETFL, O_RDWR) != 0 && rc == 0) rc = ZELComMapErrno(errno);
  return rc;
}

void CTcpConnection::SetNoDelay() {
  // Frames go out as they are written: a side that sends two frames in a
  // row (an answer, then a reply or the final answer) would otherwise wait
  // for the peer's delayed acknowledgement of the first.
  boost::system::error_code ec;
  socket_.set_option(boost::asio::ip::tcp::no_delay(true), ec);
}

void CTcpConnection::ApplyOptions(const ZELComSocketOption* options, bool keep_alive) {
  if (!options) return;
  const int fd = socket_.native_handle();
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

int CTcpConnection::ReadData(void* buffer, std::uint64_t count) {
  if (!buffer) return zel::ZELERROR_PARAMETER;
  auto* p = static_cast<std::uint8_t*>(buffer);
  std::uint64_t done = 0;
  int rc = 0;
  // Right after this side sent, and after a read that emptied the socket,
  // the next bytes are not there yet: wait before reading.
  bool wait_first = sent_last_;
  sent_last_ = false;
  while (done < count) {
    const auto start = Clock::now();
    if (wait_first && !non_blocking_ && (rc = Wait(POLLIN, idle_)) != 0) break;
    wait_first = false;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, kLargestCall));
    const ssize_t n = ::recv(socket_.native_handle(), p + done, want, MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::uint64_t>(n);
      heard_ = true;
      wait_first = static_cast<std::size_t>(n) < want;
    } else if (n == 0) {
      if (!heard_) ended_unheard_ = true;
      rc = Silent() ? static_cast<int>(ZELERROR_COM_OTHER) : Eof();
      break;
    } else if (errno == EINTR) {
    } else if (errno == EAGAIN) {
      if (non_blocking_)
        Pace(start);
      else if ((rc = Wait(POLLIN, idle_)) != 0)
        break;
    } else {
      rc = ZELComMapErrno(errno);
      break;
    }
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
    const ssize_t n = ::sendmsg(socket_.native_handle(), &message, flags);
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
  sent_last_ = rc == 0;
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
  bool wait_first = sent_last_;  // as in ReadData
  sent_last_ = false;
  while (done < count) {
    const auto start = Clock::now();
    if (wait_first && !non_blocking_ && (rc = Wait(POLLIN, idle_)) != 0) break;
    wait_first = false;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, kFileReceiveBuffer));
    const ssize_t n = ::recv(socket_.native_handle(), buffer.get(), want, MSG_DONTWAIT);
    ++receives;
    if (n > 0) {
      ++writes;
      wait_first = static_cast<std::size_t>(n) < want;
      if (!file.Write(buffer.get(), static_cast<std::size_t>(n))) {
        rc = ZELERROR_COM_FILE_OPEN;
        break;
      }
      done += static_cast<std::uint64_t>(n);
    } else if (n == 0) {
      rc = Eof();
      break;
    } else if (errno == EINTR) {
    } else if (errno == EAGAIN) {
      if (non_blocking_)
        Pace(start);
      else if ((rc = Wait(POLLIN, idle_)) != 0)
        break;
    } else {
      rc = ZELComMapErrno(errno);
      break;
    }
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
  if (!socket_.is_open()) return zel::ZELERROR_NO_ERROR;
  const int fd = socket_.native_handle();
  int rc = 0;
  if (::shutdown(fd, SHUT_WR) != 0 && errno != ENOTCONN) rc = ZELComMapErrno(errno);
  // Wait for the peer's end (or its next bytes, which are dropped).
  bool peer_ended = false;
  if (rc == 0 && close_wait_.count() > 0 && Wait(POLLIN, close_wait_) == 0) {
    char scratch[1000];
    const ssize_t n = ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
    peer_ended = n == 0;
    if (n < 0 && errno != EAGAIN && errno != ESHUTDOWN) {
      rc = ZELComMapErrno(errno);
      ZEL_TRACE_MSG("CTcpConnection::Close", "COM$ read Error (%d)", rc);
    }
  }
  // Both directions ended already once the peer's end came.
  if (!peer_ended && ::shutdown(fd, SHUT_RDWR) != 0 && errno != ENOTCONN && rc == 0) rc = ZELComMapErrno(errno);
  boost::system::error_code ec;
  socket_.close(ec);
  if (ec && rc == 0) rc = ZELComMapSocketError(ec);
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

std::uint32_t CTcpConnection::PeerAddress() const {
  if (peer_known_) return peer_address_;
  boost::system::error_code ec;
  auto ep = socket_.remote_endpoint(ec);
  return !ec && ep.address().is_v4() ? ep.address().to_v4().to_uint() : 0;
}

std::uint32_t CTcpConnection::PeerPort() const {
  if (peer_known_) return peer_port_;
  boost::system::error_code ec;
  auto ep = socket_.remote_endpoint(ec);
  return ec ? 0 : ep.port();
}

std::uint32_t CTcpConnection::LocalAddress() const {
  boost::system::error_code ec;
  auto ep = socket_.local_endpoint(ec);
  return !ec && ep.address().is_v4() ? ep.address().to_v4().to_uint() : 0;
}
