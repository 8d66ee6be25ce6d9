#pragma once
// Waiting on state in tests: a condition asked again and again, with a
// pause between, until it holds or the limit has passed. It is asked once
// more after the limit, so a condition that holds by then counts.
#include <chrono>
#include <thread>

namespace zel::test {

inline constexpr std::chrono::milliseconds kWaitPoll{20};

template <class Cond>
bool WaitFor(Cond&& cond, std::chrono::milliseconds limit = std::chrono::seconds(30),
             std::chrono::milliseconds poll = kWaitPoll) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (cond()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(poll);
  }
}

}  // namespace zel::test
