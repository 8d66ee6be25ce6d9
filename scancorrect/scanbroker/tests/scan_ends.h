#pragma once
// The end of a scan as the scanner libraries see it: the last event other
// than progress that the scanner-manager library's callback delivered.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "scancorrect/scanbroker/scan_broker.h"

namespace scanbroker::test {

struct Ends {
  std::mutex mu;
  std::condition_variable cv;
  std::uint32_t last = 0;
  static void Callback(std::uint32_t event, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                       std::uintptr_t context) {
    auto* e = reinterpret_cast<Ends*>(context);
    if (event == kEventProgress) return;
    std::lock_guard lock(e->mu);
    e->last = event;
    e->cv.notify_all();
  }
  // False when no end came within 20 s.
  bool Wait() {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return last != 0; });
  }
};

}  // namespace scanbroker::test
