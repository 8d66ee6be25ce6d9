#pragma once
// The thread of one session operation. The thread has its message queue
// and its identifier is published before its body runs, so scanner events
// and the stop request posted to Id() always arrive, even from threads the
// body starts before Start has returned to its caller.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace scancorrect {

class CWorkerThread {
 public:
  CWorkerThread() = default;
  ~CWorkerThread();
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  // Runs body on a new thread; false when it cannot be created.
  bool Start(std::function<void()> body);
  // The thread's identifier in the message layer (0 before a start and
  // after the join); any thread may read it.
  std::uint32_t Id() const { return id_.load(); }
  // True when the thread has ended within timeout_ms.
  bool WaitEnd(std::int64_t timeout_ms);
  // Waits for the end without a limit and gives the thread back.
  void Join();
  bool Started() const { return thread_.joinable(); }

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool ready_ = false;
  bool ended_ = false;
  std::atomic<std::uint32_t> id_{0};
};

}  // namespace scancorrect
