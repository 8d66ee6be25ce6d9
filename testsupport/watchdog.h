#pragma once
// Ends the test program when the object is not destroyed within the limit:
// for calls that would hang the whole run if they deadlock. It prints what
// hung and exits with the code.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace zel::test {

class Watchdog {
 public:
  Watchdog(std::chrono::seconds limit, std::string what, int code = 3)
      : thread_([this, limit, what = std::move(what), code] {
          std::unique_lock<std::mutex> lock(m_);
          if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "%s (no end within %llds)\n", what.c_str(), static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::_Exit(code);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(m_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace zel::test
