#pragma once
// One TCP connection of one exchange: connecting, the frames of the
// exchanges (header, data, result), receiving a file and closing. Reads and
// writes wait for the socket; on the listening side each wait for the peer
// has a time-limit and ends at once when the listener stops.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "link/common/zel_com_module.h"
#include "link/tcp/frame_header.h"

class CTcpConnection {
 public:
  explicit CTcpConnection(boost::asio::io_context& io);
  explicit CTcpConnection(boost::asio::ip::tcp::socket socket);
  ~CTcpConnection();
  CTcpConnection(const CTcpConnection&) = delete;
  CTcpConnection& operator=(const CTcpConnection&) = delete;

  boost::asio::ip::tcp::socket& Socket() { return socket_; }

  // Each wait for the peer ends with -7011 after idle (0: no limit), and with
  // -7004 once cancel_fd (an eventfd, -1 for none) becomes readable.
  void SetWaits(std::chrono::milliseconds idle, int cancel_fd);
  // Longest wait for the peer's end while closing (0: none).
  void SetCloseWait(std::chrono::milliseconds wait) { close_wait_ = wait; }
  // The limit of the following waits for the peer, cancel descriptor kept.
  void SetWaitLimit(std::chrono::milliseconds idle) { idle_ = idle; }
  // Largest "str" or "bin" payload this side allocates.
  void SetMessageLimit(std::uint64_t bytes) { message_limit_ = bytes; }
  std::uint64_t MessageLimit() const { return message_limit_; }

  // Connects to an IPv4 address (host order) and port, then applies options.
  // A connection not made within limit (0: none) gives -7011.
  int Connect(const ZELComSocketOption* options, std::uint32_t address, std::uint32_t port,
              std::chrono::milliseconds limit = std::chrono::milliseconds(0));
  // Sends each frame at once, without waiting to fill a segment.
  void SetNoDelay();
  // I/O mode, buffer sizes, keep-alive; failures are traced, not returned.
  void ApplyOptions(const ZELComSocketOption* options);

  int ReadHeader(CFrameHeader* header);
  int WriteHeader(const char* kind, std::uint64_t length);
  int ReadData(void* buffer, std::uint64_t count);
  int WriteData(const void* buffer, std::uint64_t count);
  int ReadResult(std::int32_t* result);
  int WriteResult(std::int32_t result);
  // Receives count bytes into a new file of that path (see CReceivedFile).
  int ReadDataToFile(const std::filesystem::path& path, std::uint64_t count);
  int Close();

  // Frame exchanges: each sending one returns the peer's answer.
  int SendText(std::string_view text);
  int SendBinary(const void* data, std::uint64_t size);
  int SendFile(const void* data, std::uint64_t size);
  // Receives a "str" frame and answers it in every case (also after a
  // failed, wrong or oversized header).
  int ReceiveText(std::string* text);
  // Reads count bytes of a "bin" payload whose header was read, and answers.
  int ReceiveBinary(void* buffer, std::uint64_t count);

  // Peer and local IPv4 addresses in host order; 0 when not known.
  std::uint32_t PeerAddress() const;
  std::uint32_t PeerPort() const;
  std::uint32_t LocalAddress() const;

 private:
  // After a frame went out (rc 0): the peer's answer.
  int Answered(int rc);
  int Wait(short events, std::chrono::milliseconds limit);
  int ConnectWithin(const boost::asio::ip::tcp::endpoint& peer, std::chrono::milliseconds limit);
  int WriteBytes(const void* buffer, std::uint64_t count, bool more);

  boost::asio::ip::tcp::socket socket_;
  bool non_blocking_ = false;  // the caller asked for a non-blocking socket
  std::chrono::milliseconds idle_{0};
  std::chrono::milliseconds close_wait_{30000};
  int cancel_fd_ = -1;
  std::uint64_t message_limit_ = 16u << 20;
};

// Receive buffer of a file frame.
inline constexpr std::size_t kFileReceiveBuffer = 1048576;
