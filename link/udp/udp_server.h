#pragma once
// One listening UDP port: a socket bound to every local address, and a
// network thread that calls the handler whenever a datagram is waiting.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <chrono>
#include <functional>
#include <thread>

#include "link/common/zel_com_module.h"

class CUdpServer {
 public:
  // The handler takes the waiting datagram from the socket.
  using Handler = std::function<void(boost::asio::ip::udp::socket&)>;

  // Opens and binds (no address reuse); throws boost::system::system_error
  // when that fails. Then buffer sizes, group membership and hop limit as
  // the options ask; their failures are traced only. A failed join is
  // tried again after join_pause, 11 attempts in all.
  CUdpServer(int port, const ZELComSocketOption* options, Handler handler,
             std::chrono::milliseconds join_pause = std::chrono::milliseconds(1000));
  ~CUdpServer();
  CUdpServer(const CUdpServer&) = delete;
  CUdpServer& operator=(const CUdpServer&) = delete;

  // Starts the network thread; throws std::system_error when it cannot.
  void Start();
  void Stop();

 private:
  void PostWait();
  int JoinMulticastGroup(std::chrono::milliseconds pause);

  boost::asio::io_context io_;
  boost::asio::ip::udp::socket socket_;
  ZELComSocketOption options_{};
  Handler handler_;
  std::thread thread_;
  bool stopped_ = false;
};
