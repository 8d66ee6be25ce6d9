#pragma once
// One listening port: its network thread accepts connections and hands
// each one to a worker thread, up to a bounded number at once; further
// clients wait in the system's backlog until a worker is free. Workers are
// started as they are needed and kept until the port stops.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "link/common/zel_com_module.h"
#include "link/tcp/tcp_connection.h"
#include "link/tcp/tcp_limits.h"

class CTcpServer {
 public:
  using Handler = std::function<int(const std::shared_ptr<CTcpConnection>&)>;

  // Opens, binds (every local address, address reuse on) and listens;
  // throws boost::system::system_error when that fails.
  CTcpServer(int port, const ZELComSocketOption* options, const CTcpLimits& limits, Handler handler);
  ~CTcpServer();
  CTcpServer(const CTcpServer&) = delete;
  CTcpServer& operator=(const CTcpServer&) = delete;

  // Starts the network thread; throws std::system_error when it cannot.
  void Start();
  // Stops accepting, ends every wait for a peer and waits for the threads;
  // sink calls in progress run to their end.
  void Stop();

  // Connections being served now.
  int Active();

 private:
  void PostAccept();
  void OnAccept(const boost::system::error_code& error, boost::asio::ip::tcp::socket socket);
  void Work();

  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retry_;
  ZELComSocketOption options_{};
  CTcpLimits limits_;
  Handler handler_;
  int cancel_fd_ = -1;
  std::thread thread_;

  std::mutex lock_;
  std::condition_variable work_ready_;
  std::deque<std::shared_ptr<CTcpConnection>> queue_;
  int active_ = 0;  // accepted and not yet done
  int idle_ = 0;    // workers waiting for a connection
  bool paused_ = false;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};
