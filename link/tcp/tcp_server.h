#pragma once
// One listening port: its worker threads take turns at accepting (one
// waits in accept, the others for work) and the one that accepted a
// connection serves it itself once another took its place, so a request
// costs no hand-over between threads. Connections stand in a bounded
// table of slots. A connection
// still waiting for its peer's bytes gives its slot up to a newer one (the
// oldest first, and first those of the newer one's address); when every
// slot is in a handler, the next connection waits until one ends and
// further clients wait in the system's backlog. Workers are started as they
// are needed and kept until the port stops.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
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

  // Starts the first worker; throws std::system_error when it cannot.
  void Start();
  // Stops accepting, ends every wait for a peer and waits for the threads;
  // sink calls in progress run to their end.
  void Stop();

  // Connections being served now.
  int Active();

 private:
  struct Slot {
    std::shared_ptr<CTcpConnection> connection;
    std::uint32_t address = 0;
  };

  void Work();
  // Without lock_ held: waits for the next connection and makes it ready
  // to serve; null once the port stops or after a failed accept (retried
  // after a pause).
  std::shared_ptr<CTcpConnection> Accept();
  // With lock_ held: makes room for a connection of address; false when
  // every slot is in a handler.
  bool MakeRoom(std::uint32_t address);
  // With lock_ held: the connection takes a slot and waits for a worker.
  void Admit(std::shared_ptr<CTcpConnection> connection, std::uint32_t address);
  // With lock_ held: another worker takes the accepting turn, started
  // when none waits and the pool has room; true when a waiting one is to
  // be woken (best once lock_ is free).
  bool HandOverAccepting();

  // Only the sockets' owner: nobody runs it, every wait is the workers'.
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  ZELComSocketOption options_{};
  CTcpLimits limits_;
  Handler handler_;
  int cancel_fd_ = -1;

  std::mutex lock_;
  std::condition_variable work_ready_;
  std::shared_ptr<CTcpPendingBytes> pending_;
  std::vector<Slot> slots_;  // admitted and not yet done, oldest first
  std::deque<std::shared_ptr<CTcpConnection>> queue_;  // admitted, without a worker yet
  Slot held_;                // accepted while every slot is in a handler
  int idle_ = 0;             // workers waiting for work or their turn
  bool accepting_ = false;   // a worker waits in accept
  bool paused_ = false;      // nobody accepts until held_ has a slot
  // Eviction traces: the last line's time and the evictions since it.
  std::chrono::steady_clock::time_point evictions_traced_{};
  int evictions_untraced_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};
