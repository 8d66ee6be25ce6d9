#pragma once
// The clock of the client module's long waits (retries, replies awaited
// from a control PC): the steady clock, or one a test drives so that the
// waits pass at once.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class IStationClock {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~IStationClock() = default;
  virtual Clock::time_point Now() = 0;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
  // Waits on cv (lk held) until ready() or the duration has passed; true
  // when ready() held.
  virtual bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lk,
                       std::chrono::milliseconds duration, const std::function<bool()>& ready) = 0;

  static IStationClock& Steady();
};

// The clock the module uses now; the steady one unless a test set another.
IStationClock& StationClock();
// Null restores the steady clock.
void SetStationClock(IStationClock* clock);
