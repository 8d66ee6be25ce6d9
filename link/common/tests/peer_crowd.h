#pragma once
// Crowds of bad TCP peers on plain sockets: idle ones, ones stopped inside
// a frame header, and ones sending a frame a byte about every second.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "link/tcp/frame_header.h"

namespace linktest {

class PeerCrowd {
 public:
  enum Kind { kIdle, kHalfHeader, kTrickling };
  // count peers connected to address:port (host order); from(i), when
  // given, is the address peer i binds to.
  PeerCrowd(std::uint32_t address, int port, int count, Kind kind,
            const std::function<std::uint32_t(int)>& from = nullptr) {
    for (int i = 0; i < count; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) continue;
      sockaddr_in own{};
      own.sin_family = AF_INET;
      if (from) own.sin_addr.s_addr = htonl(from(i));
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(static_cast<std::uint16_t>(port));
      to.sin_addr.s_addr = htonl(address);
      if ((from && ::bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0) ||
          ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        continue;
      }
      fds_.push_back(fd);
      std::uint8_t h[kFrameHeaderSize];
      CFrameHeader::Make(kFrameString, 1000).Serialize(h);
      if (kind == kHalfHeader) ::send(fd, h, 3, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (kind == kTrickling) ::send(fd, h, sizeof h, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    if (kind == kTrickling) trickle_ = std::thread([this] {
        const auto gap = std::chrono::microseconds(1000000 / (fds_.size() + 1));
        while (!stop_)
          for (int fd : fds_) {
            if (stop_) break;
            ::send(fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(gap);
          }
      });
  }
  ~PeerCrowd() {
    stop_ = true;
    if (trickle_.joinable()) trickle_.join();
    for (int fd : fds_) ::close(fd);
  }
  PeerCrowd(const PeerCrowd&) = delete;
  PeerCrowd& operator=(const PeerCrowd&) = delete;
  std::size_t Connected() const { return fds_.size(); }

 private:
  std::vector<int> fds_;
  std::atomic<bool> stop_{false};
  std::thread trickle_;
};

}  // namespace linktest
