#include "link/tcp/tcp_server.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/socket_base.hpp>
#include <boost/system/system_error.hpp>
#include <cstdint>

#include "common/trace.h"
#include "link/common/socket_options.h"

namespace asio = boost::asio;

CTcpServer::CTcpServer(int port, const ZELComSocketOption* options, const CTcpLimits& limits, Handler handler)
    : work_(asio::make_work_guard(io_)), acceptor_(io_), retry_(io_), limits_(limits), handler_(std::move(handler)) {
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
  ZELComApplyBuffers(acceptor_.native_handle(), options_);
  PostAccept();
  thread_ = std::thread([this] { io_.run(); });
}

void CTcpServer::Stop() {
  {
    std::lock_guard lk(lock_);
    if (stopping_) return;
    stopping_ = true;
    queue_.clear();  // accepted, not yet served: closed unanswered
    held_ = Slot{};
  }
  work_ready_.notify_all();
  work_.reset();
  io_.stop();
  if (thread_.joinable()) thread_.join();
  boost::system::error_code ec;
  acceptor_.close(ec);
  const std::uint64_t one = 1;
  if (::write(cancel_fd_, &one, sizeof one) < 0) {
    // an eventfd write fails only on overflow; the waits are woken already
  }
  std::vector<std::thread> workers;
  {
    std::lock_guard lk(lock_);
    workers.swap(workers_);
  }
  for (std::thread& worker : workers) worker.join();
}

int CTcpServer::Active() {
  std::lock_guard lk(lock_);
  return static_cast<int>(slots_.size()) + (held_.connection ? 1 : 0);
}

void CTcpServer::PostAccept() {
  acceptor_.async_accept([this](const boost::system::error_code& error, asio::ip::tcp::socket socket) {
    OnAccept(error, std::move(socket));
  });
}

void CTcpServer::OnAccept(const boost::system::error_code& error, asio::ip::tcp::socket socket) {
  if (error) {
    if (error == asio::error::operation_aborted || error == asio::error::bad_descriptor) return;
    ZEL_TRACE_MSG("CTcpServer::handle_accept", "error:%d", error.value());
    // A failed accept (no descriptors left, a connection gone before it
    // was taken) passes; try again shortly.
    retry_.expires_after(std::chrono::milliseconds(100));
    retry_.async_wait([this](const boost::system::error_code& e) {
      if (!e) PostAccept();
    });
    return;
  }
  ZELComSetCloseOnExec(socket.native_handle());
  auto connection = std::make_shared<CTcpConnection>(std::move(socket));
  connection->SetAccepted();
  connection->SetNoDelay();
  connection->ApplyOptions(&options_);
  connection->SetWaits(limits_.idle_timeout, cancel_fd_);
  connection->StartDeadline(limits_.idle_timeout);
  connection->SetCloseWait(std::min(limits_.idle_timeout, limits_.listener_close_wait));
  connection->SetMessageLimit(limits_.max_message);
  const std::uint32_t address = connection->PeerAddress();
  connection->SetPendingBytes(pending_, address);

  std::unique_lock lk(lock_);
  if (stopping_) return;
  if (!MakeRoom(address)) {
    held_ = Slot{std::move(connection), address};
    paused_ = true;
    return;
  }
  Admit(std::move(connection), address);
  lk.unlock();
  PostAccept();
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
  // Evicted connections end at once, so a few more workers than slots serve.
  const auto most_workers = static_cast<std::size_t>(2 * std::max(limits_.max_connections, 1));
  if (idle_ < static_cast<int>(queue_.size()) && workers_.size() < most_workers) {
    try {
      workers_.emplace_back([this] { Work(); });
      ++idle_;
    } catch (const std::system_error&) {
      ZEL_TRACE_MSG("CTcpServer::handle_accept", "COM$ no thread for a connection");
      if (workers_.empty()) {  // nobody to serve it
        queue_.pop_back();
        slots_.pop_back();
      }
    }
  }
  work_ready_.notify_one();
}

void CTcpServer::Work() {
  std::unique_lock lk(lock_);
  for (;;) {
    work_ready_.wait(lk, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    std::shared_ptr<CTcpConnection> connection = std::move(queue_.front());
    queue_.pop_front();
    --idle_;
    lk.unlock();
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
      asio::post(io_, [this] { PostAccept(); });
    }
  }
}
