#include "link/tcp/tcp_server.h"

#include <sys/eventfd.h>
#include <unistd.h>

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
  return active_;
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
  connection->SetNoDelay();
  connection->ApplyOptions(&options_);
  connection->SetWaits(limits_.idle_timeout, cancel_fd_);
  connection->SetCloseWait(limits_.idle_timeout);
  connection->SetMessageLimit(limits_.max_message);

  std::unique_lock lk(lock_);
  if (stopping_) return;
  queue_.push_back(std::move(connection));
  ++active_;
  if (idle_ < static_cast<int>(queue_.size())) {
    try {
      workers_.emplace_back([this] { Work(); });
      ++idle_;
    } catch (const std::system_error&) {
      ZEL_TRACE_MSG("CTcpServer::handle_accept", "COM$ no thread for a connection");
      if (workers_.empty()) {  // nobody to serve it
        queue_.pop_back();
        --active_;
      }
    }
  }
  lk.unlock();
  work_ready_.notify_one();
  lk.lock();
  if (active_ < limits_.max_connections)
    PostAccept();
  else
    paused_ = true;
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
    connection.reset();
    lk.lock();
    ++idle_;
    --active_;
    if (paused_ && !stopping_) {
      paused_ = false;
      asio::post(io_, [this] { PostAccept(); });
    }
  }
}
