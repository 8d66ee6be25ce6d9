#pragma once
// Test helpers of the transports: a sink that records what reaches it, and
// a gate that sink calls can wait at.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "link/common/zel_com_module.h"

namespace linktest {

inline constexpr std::uint32_t kLoopback = 0x7F000001;

// Records every request; answers with result and, when set, a reply.
class RecordingSink : public IZELComNotify {
 public:
  struct Request {
    std::string text;
    bool text_null = false;
    std::vector<std::uint8_t> data;
    ZELComEndpoint from{};
    ZELComEndpoint to{};
    bool reply_pointers = false;
  };

  // What the sink answers; set at any time, read under the lock.
  void SetResult(int result) {
    std::lock_guard lk(lock_);
    result_ = result;
  }
  void SetReply(std::string reply) {
    std::lock_guard lk(lock_);
    reply_ = std::move(reply);
  }
  // Runs inside the sink call before it returns (may block).
  void SetDuring(std::function<void()> during) {
    std::lock_guard lk(lock_);
    during_ = std::move(during);
  }

  int ZELComNotifyReceive(IZELCommunicationModuleIF* transport, ZELComEndpoint from, ZELComEndpoint to,
                          const char* request, const std::uint8_t* data, std::uint32_t size, std::uint8_t** out,
                          std::uint32_t* out_size) override {
    Request r;
    r.text_null = request == nullptr;
    if (request) r.text = request;
    r.data.assign(data, data + size);
    r.from = from;
    r.to = to;
    r.reply_pointers = out != nullptr && out_size != nullptr;
    int result;
    std::string reply;
    std::function<void()> during;
    {
      std::lock_guard lk(lock_);
      requests_.push_back(std::move(r));
      ++inside_;
      result = result_;
      reply = reply_;
      during = during_;
    }
    changed_.notify_all();
    if (during) during();
    if (out && out_size && !reply.empty()) {
      *out = transport->ZELComIFAllocate(static_cast<std::uint32_t>(reply.size()));
      std::memcpy(*out, reply.data(), reply.size());
      *out_size = static_cast<std::uint32_t>(reply.size());
    }
    {
      std::lock_guard lk(lock_);
      --inside_;
    }
    changed_.notify_all();
    return result;
  }
  int ZELComNotifyCommunicationError(const std::uint32_t* peer) override {
    {
      std::lock_guard lk(lock_);
      errors_.push_back(*peer);
    }
    changed_.notify_all();
    return 0;
  }

  std::vector<Request> Requests() {
    std::lock_guard lk(lock_);
    return requests_;
  }
  std::vector<std::uint32_t> Errors() {
    std::lock_guard lk(lock_);
    return errors_;
  }
  // Waits until pred holds (checked under the lock); false after 10 s.
  bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lk(lock_);
    return changed_.wait_for(lk, limit, pred);
  }
  std::size_t CountLocked() const { return requests_.size(); }
  int InsideLocked() const { return inside_; }
  std::size_t ErrorsLocked() const { return errors_.size(); }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Request> requests_;
  std::vector<std::uint32_t> errors_;
  int inside_ = 0;
  int result_ = 0;
  std::string reply_;
  std::function<void()> during_;
};

// A gate that sink calls wait at until it opens.
class Gate {
 public:
  void Wait() {
    std::unique_lock lk(m_);
    cv_.wait(lk, [&] { return open_; });
  }
  void Open() {
    {
      std::lock_guard lk(m_);
      open_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

}  // namespace linktest
