#pragma once
// An in-process trace collector for the tests: takes each line the trace
// channel hands over.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/trace.h"
#include "platform/named_objects.h"

namespace zel::test {

class TraceLines {
 public:
  TraceLines()
      : mutex_(zel::NamedMutex::Create(kTraceMutexName)),
        ready_(zel::NamedEvent::Create(kTraceBufferReadyName, false, false)),
        data_(zel::NamedEvent::Create(kTraceDataReadyName, false, false)),
        buffer_(zel::SharedMemory::Create(kTraceBufferName, kTraceBufferSize)) {
    if (mutex_ && ready_ && data_ && buffer_) reader_ = std::thread([this] { Run(); });
  }
  ~TraceLines() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
  }
  bool Running() const { return reader_.joinable(); }

  // The lines taken since the last call; the writer has returned, so its
  // lines are taken once the reader has found the channel empty again.
  std::vector<std::string> Take() {
    std::unique_lock<std::mutex> lock(m_);
    const std::uint64_t idle = idle_;
    cv_.wait_for(lock, std::chrono::seconds(10), [&] { return idle_ > idle; });
    std::vector<std::string> lines;
    lines.swap(lines_);
    return lines;
  }

 private:
  void Run() {
    const auto* record = static_cast<const TraceRecord*>(buffer_->Data());
    ready_->Set();
    while (!stop_) {
      if (data_->Wait(20) == zel::WaitResult::Signaled) {
        {
          std::lock_guard<std::mutex> g(m_);
          lines_.emplace_back(record->text);
        }
        ready_->Set();
      } else {
        std::lock_guard<std::mutex> g(m_);
        ++idle_;
        cv_.notify_all();
      }
    }
  }

  std::unique_ptr<zel::NamedMutex> mutex_;
  std::unique_ptr<zel::NamedEvent> ready_, data_;
  std::unique_ptr<zel::SharedMemory> buffer_;
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
  std::uint64_t idle_ = 0;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

}  // namespace zel::test
