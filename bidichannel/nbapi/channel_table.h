#pragma once
// The open channels of the NBAPI library: one connection to a printer's
// bidirectional port each, by handle.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/bidi_port.h"

namespace qm_nbapi {

class Channel {
 public:
  Channel(int fd, int cancel_fd) : fd_(fd), cancel_fd_(cancel_fd) {}
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  int Send(const void* data, std::uint32_t size);
  // One receive at a time per channel.
  int Receive(void* buffer, std::uint32_t* size, std::uint32_t timeout_ms);
  void CancelReceive();
  int Status(std::uint32_t* state, std::uint32_t* pending) const;
  int SetOption(std::uint32_t option, std::uint32_t value);
  int GetOption(std::uint32_t option, void* buffer, std::uint32_t* size) const;

 private:
  void DrainCancel();

  int fd_;
  int cancel_fd_;  // eventfd that ends a waiting receive
  zel::bidi_port::FrameReader reader_;
  std::atomic<bool> receiving_{false};
  std::atomic<bool> lost_{false};
  std::atomic<std::size_t> held_{0};  // reply bytes in reader_
  std::atomic<std::uint32_t> send_timeout_ms_{10000};
};

class ChannelTable {
 public:
  static ChannelTable& Instance();

  void AddUser();
  // The last user closes every channel.
  void RemoveUser();
  // A handle of 1 or more, or a negative code.
  int Open(const char* printer_name, std::uint32_t kind);
  int Close(int handle);
  std::shared_ptr<Channel> Find(int handle);

 private:
  ChannelTable() = default;

  std::mutex mutex_;
  std::map<int, std::shared_ptr<Channel>> channels_;
  int next_ = 1;
  int users_ = 0;
};

}  // namespace qm_nbapi
