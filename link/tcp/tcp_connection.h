#pragma once
// One TCP connection of one exchange: connecting, the frames of the
// exchanges (header, data, result), receiving a file and closing. Reads
// block in the receive itself, bounded by the socket's receive time-out;
// writes that find the socket full wait for it. Each wait for the peer has
// a time-limit, and on the listening side ends at once when the listener
// stops.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "link/common/zel_com_module.h"
#include "link/tcp/frame_header.h"

// Bytes of unfinished requests one listening port holds, in total and per
// peer address.
class CTcpPendingBytes {
 public:
  CTcpPendingBytes(std::uint64_t per_port, std::uint64_t per_address)
      : per_port_(per_port), per_address_(per_address) {}
  bool Take(std::uint32_t address, std::uint64_t bytes);
  void Give(std::uint32_t address, std::uint64_t bytes);

 private:
  const std::uint64_t per_port_;
  const std::uint64_t per_address_;
  std::mutex lock_;
  std::uint64_t total_ = 0;
  std::map<std::uint32_t, std::uint64_t> by_address_;
};

class CTcpConnection {
 public:
  using Clock = std::chrono::steady_clock;

  CTcpConnection() = default;
  // Takes over a connected socket's descriptor.
  explicit CTcpConnection(int fd) : fd_(fd) {}
  ~CTcpConnection();
  CTcpConnection(const CTcpConnection&) = delete;
  CTcpConnection& operator=(const CTcpConnection&) = delete;

  int Handle() const { return fd_; }

  // Each wait for the peer ends with -7011 after idle (0: no limit), and with
  // -7004 once cancel_fd (an eventfd, -1 for none) becomes readable.
  void SetWaits(std::chrono::milliseconds idle, int cancel_fd);
  // Longest wait for the peer's end while closing (0: none).
  void SetCloseWait(std::chrono::milliseconds wait) { close_wait_ = wait; }
  // The limit of the following waits for the peer, cancel descriptor kept.
  void SetWaitLimit(std::chrono::milliseconds idle) { idle_ = idle; }
  // One deadline for the following waits (each also within its own
  // limit): now plus limit; ExtendDeadline moves it later.
  void StartDeadline(std::chrono::milliseconds limit) { deadline_ = Clock::now() + limit; }
  void ExtendDeadline(std::chrono::milliseconds more) { deadline_ += more; }
  // Received payloads beyond the connection's first 64 KiB are counted in
  // bytes, under the peer's address, until ReleasePending.
  void SetPendingBytes(std::shared_ptr<CTcpPendingBytes> bytes, std::uint32_t address) {
    pending_ = std::move(bytes);
    pending_address_ = address;
  }
  void ReleasePending();
  // Reads count bytes, the buffer growing as they arrive (-1003 past the
  // pending bytes' bounds).
  int ReadGrowing(std::string* bytes, std::uint64_t count);

  // A listening side's connection waits for its peer until it is handed
  // to its handler, and again from its end. BeginServing is false once the
  // connection was evicted; Evict (any thread) ends a waiting connection's
  // waits at once and is false when it is being served.
  bool BeginServing();
  void EndServing();
  bool Evict();
  bool Waiting() const { return phase_.load() == kWaiting; }
  // The listener stops (any thread): every later wait to receive, and one
  // under way, ends at once with -7004; answers may still go out.
  void Cancel();
  // A listening side's connection that was evicted, or whose peer ended it
  // without sending a byte, is silent: it ends without answers and without
  // tracing its failures, so that a crowd of peers that connect and say
  // nothing floods neither the trace (each line waits for its collector)
  // nor the workers.
  void SetAccepted() { accepted_ = true; }
  bool Silent() const { return accepted_ && (phase_.load() == kEvicted || ended_unheard_); }

  // Largest "str" or "bin" payload this side allocates.
  void SetMessageLimit(std::uint64_t bytes) { message_limit_ = bytes; }
  std::uint64_t MessageLimit() const { return message_limit_; }

  // Connects to an IPv4 address (host order) and port, then applies options.
  // A connection not made within limit (0: none) gives -7011.
  int Connect(const ZELComSocketOption* options, std::uint32_t address, std::uint32_t port,
              std::chrono::milliseconds limit = std::chrono::milliseconds(0));
  // Sends each frame at once, without waiting to fill a segment.
  void SetNoDelay();
  // I/O mode, buffer sizes, keep-alive (unless the socket has it from its
  // listener); failures are traced, not returned.
  void ApplyOptions(const ZELComSocketOption* options, bool keep_alive = true);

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

  // The peer's IPv4 address (host order) and port as accept or connect
  // gave them; the queries below then ask the socket nothing.
  void SetPeer(std::uint32_t address, std::uint32_t port);
  // Peer and local IPv4 addresses in host order; 0 when not known.
  std::uint32_t PeerAddress() const;
  std::uint32_t PeerPort() const;
  std::uint32_t LocalAddress() const;

 private:
  // After a frame went out (rc 0): the peer's answer.
  int Answered(int rc);
  int Wait(short events, std::chrono::milliseconds limit);
  int ConnectWithin(const void* peer, std::size_t size, std::chrono::milliseconds limit);
  // One receive of up to want bytes (*got; 0 at the peer's end), its wait
  // for the first of them within limit (0: none) and the deadline.
  int ReceiveSome(void* buffer, std::size_t want, std::chrono::milliseconds limit, std::size_t* got);
  // The socket's receive time-out bounds one receive by about limit.
  bool BoundReceive(std::chrono::milliseconds limit);
  void CloseSocket();
  int WriteBytes(const void* buffer, std::uint64_t count, bool more);
  int WriteBytes(const std::uint8_t* head, std::size_t head_size, const void* buffer, std::uint64_t count,
                 bool more);
  // A frame's header and payload in one go.
  int WriteFrame(const char* kind, const void* data, std::uint64_t size);

  enum { kWaiting, kServing, kEvicted };

  int fd_ = -1;
  // Held while closing the descriptor and while another thread shuts it
  // down (Evict, Cancel), so that never reaches a number reused since.
  std::mutex fd_lock_;
  std::atomic<bool> cancelled_{false};
  // The socket's receive time-out now (0: none set, receives wait on).
  std::chrono::milliseconds receive_timeout_{0};
  std::atomic<int> phase_{kWaiting};
  Clock::time_point deadline_ = Clock::time_point::max();
  std::shared_ptr<CTcpPendingBytes> pending_;
  std::uint32_t pending_address_ = 0;
  std::uint64_t grown_ = 0;  // bytes of payload buffers since the last release
  std::uint64_t held_ = 0;   // of them, counted in pending_
  bool accepted_ = false;  // the listening side's
  bool heard_ = false;     // a byte came from the peer
  bool ended_unheard_ = false;  // its end came before any byte
  bool non_blocking_ = false;  // the caller asked for a non-blocking socket
  bool peer_known_ = false;
  std::uint32_t peer_address_ = 0;
  std::uint32_t peer_port_ = 0;
  std::chrono::milliseconds idle_{0};
  std::chrono::milliseconds close_wait_{30000};
  int cancel_fd_ = -1;
  std::uint64_t message_limit_ = 16u << 20;
};

// Receive buffer of a file frame.
inline constexpr std::size_t kFileReceiveBuffer = 1048576;
