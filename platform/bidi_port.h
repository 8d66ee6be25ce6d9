#pragma once
// The bidirectional side of a printer port. Beside the job socket of a port
// "unix:<path>" the printer listens on "<path>.bidi". A client sends printer
// commands as frames {u32 little-endian length; bytes}; the printer answers
// each command with one frame of the same form. Sockets are non-blocking and
// every wait ends at a deadline.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zel::bidi_port {

using Clock = std::chrono::steady_clock;

inline constexpr const char* kSocketSuffix = ".bidi";
// Largest frame either side accepts.
inline constexpr std::uint32_t kMaxFrame = 16u << 20;

struct FrameHeader {
  std::uint8_t length[4];  // little-endian byte count of what follows
};
static_assert(sizeof(FrameHeader) == 4);

enum class Status {
  kOk,
  kOffline,    // nobody listens, or the other side hung up
  kBusy,       // the printer takes no more connections
  kTimeout,    // the deadline passed
  kCancelled,  // the cancel descriptor became readable
  kBadFrame,   // a length above kMaxFrame
  kFailed,     // any other failure of the system
};

// "<path>.bidi" for a port "unix:<path>"; empty for a device or file port.
std::string SocketPath(const std::string& port);

// Connects without waiting; -1 with the reason in status.
int Connect(const std::string& socket_path, Status* status);

// The printer's listening socket (an old socket file is replaced; owner and
// group only). -1 on failure.
int Listen(const std::string& socket_path, int backlog);

// Deadline for a wait of ms milliseconds from now.
Clock::time_point DeadlineIn(std::uint32_t ms);

Status WriteFrame(int fd, const void* data, std::uint32_t size, Clock::time_point deadline);

// Collects the bytes of one connection and splits them into frames.
class FrameReader {
 public:
  // Reads until a whole frame is held, the deadline passes or cancel_fd
  // (when not -1) becomes readable. A held frame answers at once.
  Status Wait(int fd, Clock::time_point deadline, int cancel_fd = -1);

  bool HasFrame() const;
  // The held frame (valid while HasFrame()).
  const std::uint8_t* FrameData() const { return Front() + sizeof(FrameHeader); }
  std::uint32_t FrameSize() const;
  // Removes the held frame.
  void Drop();
  // Bytes received and not yet given out.
  std::size_t Buffered() const { return buffer_.size() - begin_; }

 private:
  std::size_t Held() const { return buffer_.size() - begin_; }
  const std::uint8_t* Front() const { return buffer_.data() + begin_; }

  // Received bytes from begin_ on: a frame given out moves begin_ past it.
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0;
};

// Reads one whole frame (blocking callers such as the printer side).
Status ReadFrame(int fd, FrameReader* reader, std::vector<std::uint8_t>* frame,
                 Clock::time_point deadline);

}  // namespace zel::bidi_port
