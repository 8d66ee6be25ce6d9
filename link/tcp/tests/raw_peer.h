#pragma once
// Test helpers: a peer that speaks the frame protocol byte by byte (to send
// what a well-behaved transport never sends) and a free port.
#include <boost/asio.hpp>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "link/common/zel_com_module.h"
#include "link/common/tests/recording_sink.h"
#include "link/tcp/frame_header.h"

namespace linktest {

// A port that nothing listened on a moment ago.
inline int FreePort() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor a(io, boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::any(), 0));
  return a.local_endpoint().port();
}

inline ZELComEndpoint To(int port, std::uint32_t address = kLoopback) {
  ZELComEndpoint e{};
  e.nAddress = address;
  e.nProtocol = 6;
  e.nPort = static_cast<std::uint32_t>(port);
  return e;
}

class RawPeer {
 public:
  explicit RawPeer(int port) : socket_(io_) {
    socket_.connect({boost::asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)});
  }
  // Connects from a loopback address of its own (127.0.0.0/8).
  RawPeer(int port, const char* from) : socket_(io_) {
    socket_.open(boost::asio::ip::tcp::v4());
    socket_.bind({boost::asio::ip::make_address_v4(from), 0});
    socket_.connect({boost::asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)});
  }
  explicit RawPeer(boost::asio::ip::tcp::socket&& s) : socket_(std::move(s)) {}

  void Header(const char* kind, std::uint64_t length) {
    std::uint8_t b[kFrameHeaderSize];
    CFrameHeader::Make(kind, length).Serialize(b);
    Send(b, sizeof b);
  }
  void RawHeader(const std::uint8_t (&b)[kFrameHeaderSize]) { Send(b, sizeof b); }
  void Send(const void* p, std::size_t n) { boost::asio::write(socket_, boost::asio::buffer(p, n)); }
  void Send(const std::string& s) { Send(s.data(), s.size()); }
  void Frame(const char* kind, const std::string& payload) {
    Header(kind, payload.size());
    Send(payload);
  }
  void Result(std::int32_t r) {
    Header("ret", 4);
    Send(&r, 4);
  }

  // Reads a header; false on end of stream or error.
  bool ReadHeader(CFrameHeader* h) {
    std::uint8_t b[kFrameHeaderSize];
    boost::system::error_code ec;
    boost::asio::read(socket_, boost::asio::buffer(b), ec);
    if (ec) return false;
    *h = CFrameHeader::Parse(b);
    return true;
  }
  bool ReadBytes(void* p, std::size_t n) {
    boost::system::error_code ec;
    boost::asio::read(socket_, boost::asio::buffer(p, n), ec);
    return !ec;
  }
  // The next frame is "ret"; its value, or INT32_MIN when it is not there.
  std::int32_t ReadResult() {
    CFrameHeader h;
    if (!ReadHeader(&h) || !h.IsResult()) return INT32_MIN;
    std::int32_t r;
    if (!ReadBytes(&r, 4)) return INT32_MIN;
    return r;
  }
  // True when the peer has ended the connection (nothing more to read).
  bool AtEnd() {
    std::uint8_t b;
    boost::system::error_code ec;
    socket_.read_some(boost::asio::buffer(&b, 1), ec);
    return ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset;
  }
  // Ends with a reset instead of an orderly close.
  void Reset() {
    socket_.set_option(boost::asio::socket_base::linger(true, 0));
    socket_.close();
  }
  boost::asio::ip::tcp::socket& Socket() { return socket_; }

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
};

}  // namespace linktest
