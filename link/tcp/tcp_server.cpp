#include "link/tcp/tcp_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/socket_base.hpp>
#include <boost/system/system_error.hpp>
#include <cerrno>
#include <cstdint>

#include "common/trace.h"
#include "link/common/socket_options.h"

namespace asio = boost::asio;

CTcpServer::CTcpServer(int port, const ZELComSocketOption* options, const CTcpLimits& limits, Handler handler)
    : acceptor_(io_), limits_(limits), handler_(std::move(handler)) {
  if (options) options_ = *options;
  pending_ = std::make_shared<CTcpPendingBytes>(limits_.pending_bytes_per_port, limits_.pending_bytes_per_address);
  const asio::ip::tcp::endpoint local(asio::ip::address_v4::any(), static_cast<unsigned short>(port));
  acceptor_.open(local.protocol());
  ZELComSetCloseOnExec(acceptor_.native_handle());
  acceptor_.set_option(asio::socket_base::reuse_address(true));
  acceptor_.bind(local);
  acceptor_.listen(asio::socket_base::max_listen_connections);
  cancel_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (cancel_fd_ < 0)
    throw boost::system::system_error(boost::system::error_code(errno, boost::system::system_category()));
}

CTcpServer::~CTcpServer() {
  Stop();
  if (cancel_fd_ >= 0) ::close(cancel_fd_);
}

void CTcpServer::Start() {
  // The buffer sizes go to each accepted connection (below), not to the
  // listening socket: a receive buffer fixed on the listener before the
  // handshake leaves every connection without window scaling, its window
  // at 64 KiB whatever its buffer (a page image moved at two thirds of the
  // speed over loopback).
  // Keep-alive and the no-delay flag set on the listening socket pass to
  // every connection it accepts: set once here, not on each connection.
  const int listener = acceptor_.native_handle();
  const int one = 1;
  if (::setsockopt(listener, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0)
    ZEL_TRACE_MSG("CTcpServer::Start", "COM$ no-delay Error (%d)", errno);
  ZELComApplyKeepAlive(listener, options_);
  std::lock_guard lk(lock_);
  workers_.emplace_back([this] { Work(); });
  ++idle_;
}

void CTcpServer::Stop() {
  {
    std::lock_guard lk(lock_);
    if (stopping_) return;
    stopping_ = true;
    queue_.clear();  // accepted, not yet served: closed unanswered
    held_ = Slot{};
    // Ends every wait to receive from a peer.
    for (Slot& slot : slots_) slot.connection->Cancel();
  }
  // Ends every wait to send and the accepting worker's accept.
  const std::uint64_t one = 1;
  if (::write(cancel_fd_, &one, sizeof one) < 0) {
    // an eventfd write fails only on overflow; the waits are woken already
  }
  ::shutdown(acceptor_.native_handle(), SHUT_RD);
  work_ready_.notify_all();
  std::vector<std::thread> workers;
  {
    std::lock_guard lk(lock_);
    workers.swap(workers_);
  }
  for (std::thread& worker : workers) worker.join();
  boost::system::error_code ec;
  acceptor_.close(ec);
}

int CTcpServer::Active() {
  std::lock_guard lk(lock_);
  return static_cast<int>(slots_.size()) + (held_.connection ? 1 : 0);
}

std::shared_ptr<CTcpConnection> CTcpServer::Accept() {
  const int listener = acceptor_.native_handle();
  sockaddr_in peer{};
  int fd = -1;
  // The accept itself waits: Stop shuts the listening socket, which ends
  // it. A failed accept (no descriptors left) passes; the next turn tries
  // again shortly.
  while (fd < 0) {
    socklen_t size = sizeof peer;
    fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
    if (fd >= 0) break;
    if (errno == EINTR || errno == ECONNABORTED) continue;
    const int error = errno;
    {
      std::lock_guard lk(lock_);
      if (stopping_) return nullptr;
    }
    if (error == EAGAIN || error == EWOULDBLOCK) continue;
    ZEL_TRACE_MSG("CTcpServer::handle_accept", "error:%d", error);
    pollfd cancel{cancel_fd_, POLLIN, 0};
    ::poll(&cancel, 1, 100);
    return nullptr;
  }
  auto connection = std::make_shared<CTcpConnection>(fd);
  if (peer.sin_family == AF_INET) connection->SetPeer(ntohl(peer.sin_addr.s_addr), ntohs(peer.sin_port));
  connection->SetAccepted();
  connection->ApplyOptions(&options_, /*keep_alive=*/false);  // inherited from the listener
  connection->SetWaits(limits_.idle_timeout, cancel_fd_);
  connection->StartDeadline(limits_.idle_timeout);
  connection->SetCloseWait(std::min(limits_.idle_timeout, limits_.listener_close_wait));
  connection->SetMessageLimit(limits_.max_message);
  return connection;
}

bool CTcpServer::MakeRoom(std::uint32_t address) {
  auto evict_first = [&](auto&& which) {
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
      if (which(*it) && it->connection->Evict()) {
        // At most a line a second: a crowd of connections would hold the
        // accepting thread on the trace.
        const auto now = std::chrono::steady_clock::now();
        if (now - evictions_traced_ >= std::chrono::seconds(1)) {
          ZEL_TRACE_MSG("CTcpServer::handle_accept",
                        "COM$ connection of %08x waiting for bytes closed for a newer one (%d more untraced)",
                        it->address, evictions_untraced_);
          evictions_traced_ = now;
          evictions_untraced_ = 0;
        } else {
          ++evictions_untraced_;
        }
        slots_.erase(it);
        return true;
      }
    }
    return false;
  };
  int waiting = 0;
  for (const Slot& slot : slots_)
    if (slot.address == address && slot.connection->Waiting()) ++waiting;
  if (waiting >= limits_.max_waiting_per_address)
    evict_first([&](const Slot& slot) { return slot.address == address; });
  if (static_cast<int>(slots_.size()) < limits_.max_connections) return true;
  evict_first([](const Slot&) { return true; });
  return static_cast<int>(slots_.size()) < limits_.max_connections;
}

void CTcpServer::Admit(std::shared_ptr<CTcpConnection> connection, std::uint32_t address) {
  slots_.push_back(Slot{connection, address});
  queue_.push_back(std::move(connection));
  work_ready_.notify_one();
}

bool CTcpServer::HandOverAccepting() {
  if (idle_ > 0) return true;
  // Evicted connections end at once, so a few more workers than slots serve.
  const auto most_workers = static_cast<std::size_t>(2 * std::max(limits_.max_connections, 1) + 1);
  if (workers_.size() >= most_workers) return false;  // the next worker done takes the turn
  try {
    workers_.emplace_back([this] { Work(); });
    ++idle_;
  } catch (const std::system_error&) {
    ZEL_TRACE_MSG("CTcpServer::handle_accept", "COM$ no thread for a connection");
  }
  return false;
}

void CTcpServer::Work() {
  std::unique_lock lk(lock_);
  bool wake = false;
  for (;;) {
    work_ready_.wait(lk, [&] { return stopping_ || !queue_.empty() || (!accepting_ && !paused_); });
    if (stopping_) return;
    --idle_;
    std::shared_ptr<CTcpConnection> connection;
    if (!queue_.empty()) {
      connection = std::move(queue_.front());
      queue_.pop_front();
    } else {
      accepting_ = true;
      lk.unlock();
      std::shared_ptr<CTcpConnection> accepted = Accept();
      const std::uint32_t address = accepted ? accepted->PeerAddress() : 0;
      if (accepted) accepted->SetPendingBytes(pending_, address);
      lk.lock();
      accepting_ = false;
      if (stopping_) return;
      if (!accepted) {
        ++idle_;
        continue;
      }
      if (!MakeRoom(address)) {
        held_ = Slot{std::move(accepted), address};
        paused_ = true;
        ++idle_;
        continue;
      }
      slots_.push_back(Slot{accepted, address});
      connection = std::move(accepted);
      // Woken once the lock is free: woken under it, the worker would
      // only wait again for the lock.
      wake = HandOverAccepting();
    }
    lk.unlock();
    if (wake) work_ready_.notify_one();
    wake = false;
    if (handler_) handler_(connection);
    lk.lock();
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
      if (it->connection == connection) {
        slots_.erase(it);
        break;
      }
    }
    connection.reset();
    ++idle_;
    if (stopping_) continue;
    if (held_.connection && static_cast<int>(slots_.size()) < limits_.max_connections) {
      Slot held = std::move(held_);
      held_ = Slot{};
      Admit(std::move(held.connection), held.address);
    }
    if (paused_ && !held_.connection) {
      paused_ = false;
      if (!accepting_ && HandOverAccepting()) work_ready_.notify_one();
    }
  }
}
